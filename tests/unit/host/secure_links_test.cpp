// Secure mode and symbolic links planted in the current folder: a game may only write beneath the
// folder, so a link that leads out of it is refused, whatever function writes through it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../library_fixture.h"
#include "game/datafile.h"
#include "host/host.h"

namespace brindle::test {
namespace {

namespace fs = std::filesystem;

// The current folder is base/work; base/outside holds the file the links aim at.
class SecureLinks : public LibraryTest {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        base_ = fs::temp_directory_path() / ("brindle_links_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "work");
        fs::create_directories(base_ / "outside");
        fs::current_path(base_ / "work");
        std::ofstream(base_ / "outside/target", std::ios::binary) << "untouched";
        std::ofstream("source.txt", std::ios::binary) << "game bytes";
        fs::create_symlink("../outside/target", "link");          // relative, out of the folder
        fs::create_symlink(base_ / "outside/target", "abslink");  // absolute
        fs::create_symlink("../outside/missing", "dangling");     // would create its target
        game.secureMode = true;
        Host_Of(game).files.registryDir = (base_ / "registry").string();
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(base_);
    }
    std::string Outside(const char* name) const {
        std::ifstream in(base_ / "outside" / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path old_, base_;
};

struct LinkCase {
    const char* function;
    std::vector<const char*> args;  // "$" stands for the link's name
    double mode;                    // file_bin_open's mode; < 0: no second argument
    const char* message;            // the refusal, followed by the link's name (and more)
};

TEST_F(SecureLinks, EveryWriteThroughALinkOutOfTheFolderIsRefused) {
    const LinkCase cases[] = {
        {"file_text_open_write", {"$"}, -1, "In secure mode you cannot write file $"},
        {"file_text_open_append", {"$"}, -1, "In secure mode you cannot append to file $"},
        {"file_open_write", {"$"}, -1, "In secure mode you cannot write file $"},
        {"file_open_append", {"$"}, -1, "In secure mode you cannot append to file $"},
        {"file_bin_open", {"$"}, 1, "In secure mode you cannot write file $"},
        {"file_bin_open", {"$"}, 2, "In secure mode you cannot write file $"},
        {"file_copy", {"source.txt", "$"}, -1, "In Secure mode you cannot copy file source.txt to $"},
    };
    for (const char* link : {"link", "abslink", "dangling"}) {
        for (const LinkCase& c : cases) {
            SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.mode) + " " + link);
            std::vector<RValue> args;
            for (const char* a : c.args) args.push_back(RValue(std::string(a) == "$" ? link : a));
            if (c.mode >= 0) args.push_back(R(c.mode));
            RValue r = args.size() == 1 ? Call(c.function, {args[0]}) : Call(c.function, {args[0], args[1]});
            std::string want = c.message;
            want.replace(want.find('$'), 1, link);
            EXPECT_NE(errors.find(want), std::string::npos) << errors;
            if (std::string(c.function).starts_with("file_text") || c.mode >= 0) {
                EXPECT_EQ(r.val, -1);
            }
            Call("file_close", {});
            EXPECT_EQ(Outside("target"), "untouched");
            EXPECT_FALSE(fs::exists(base_ / "outside/missing"));
        }
    }
}

TEST_F(SecureLinks, RenameDeleteAndCreateFolderActOnTheLinkItself) {
    // These never follow a final link: they replace, remove or fail on the link, not its target.
    Call("file_rename", {S("source.txt"), S("link")});
    Call("file_rename", {S("source.txt"), S("dangling")});
    Call("directory_create", {S("dangling")});
    Call("file_delete", {S("link")});
    EXPECT_EQ(Outside("target"), "untouched");
    EXPECT_FALSE(fs::exists(base_ / "outside/missing"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("link")));
    EXPECT_TRUE(fs::exists("source.txt"));
}

TEST_F(SecureLinks, ReadingThroughALinkAndPlainFilesStillWork) {
    // Reading is not confined; creating a missing file to read is.
    RValue f = Call("file_bin_open", {S("link"), R(0)});
    EXPECT_EQ(Real("file_bin_read_byte", {f}), 'u');
    Call("file_bin_close", {f});
    EXPECT_EQ(Real("file_bin_open", {S("dangling"), R(0)}), -1);
    EXPECT_FALSE(fs::exists(base_ / "outside/missing"));
    // A plain name in the folder is written as ever; a copy onto itself keeps the file.
    RValue t = Call("file_text_open_write", {S("plain.txt")});
    Call("file_text_write_string", {t, S("x")});
    Call("file_text_close", {t});
    Call("file_copy", {S("source.txt"), S("copy.txt")});
    Call("file_copy", {S("source.txt"), S("source.txt")});
    std::ifstream copy("copy.txt"), self("source.txt");
    std::string a, b;
    std::getline(copy, a);
    std::getline(self, b);
    EXPECT_EQ(a, "game bytes");
    EXPECT_EQ(b, "game bytes");
    EXPECT_TRUE(errors.empty()) << errors;
}

TEST_F(SecureLinks, IncludedFilesAreNotExportedThroughALink) {
    for (const char* link : {"link", "dangling"}) {
        SCOPED_TRACE(link);
        CDataFile file;
        file.s_filename = link;
        file.s_exists = true;
        file.s_data = {'g', 'a', 'm', 'e'};
        file.s_exportaction = 2;
        file.s_overwrite = true;
        game.dataFiles = {file};
        Call("export_include_file", {S(link)});
        EXPECT_NE(errors.find(std::string("In secure mode you cannot export a data file to ") + link),
                  std::string::npos)
            << errors;
        EXPECT_EQ(Outside("target"), "untouched");
        EXPECT_FALSE(fs::exists(base_ / "outside/missing"));
    }
}

}  // namespace
}  // namespace brindle::test
