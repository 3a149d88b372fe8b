/*
 * Tests the included data file records. The record must round-trip through a stream, and Prepare
 * exports it to the temporary folder (action 1), the working folder (2) or its export folder (3)
 * under the overwrite, free-data and secure-mode rules. Remove deletes only what an export wrote,
 * and the three script functions act on the game's list. Other tests create the temporary folder
 * from tempdir.txt or TMPDIR, and check that deleting it never follows a link out of it. Each test
 * runs in its own scratch folder, which is also the working directory, and errors are collected
 * through the environment's callback.
 */
#include "game/datafile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/game.h"
#include "game/tempdir.h"
#include "script/functions.h"

namespace brindle {

// Declared here so the test can fill its own registry with the include-file functions.
void Functions_RegisterIncludeFiles(FunctionRegistry& registry);

namespace {

namespace fs = std::filesystem;

// Returns the whole file as bytes in a string; empty when it cannot be opened.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Binary mode keeps line endings exactly as given.
void WriteFile(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Each test works in its own scratch folder, which is also the working directory.
class DataFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name in the path keep tests and runs from sharing a folder.
        root_ = fs::temp_directory_path() / ("brindle_df_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "tmp");
        old_ = fs::current_path();
        // Relative export paths such as "a.txt" land in the scratch folder from here on.
        fs::current_path(root_);
        env_.tempdir = (root_ / "tmp").string();
        env_.error = [this](std::string_view m) { errors_.emplace_back(m); };
    }
    void TearDown() override {
        // The old working directory is restored before the scratch folder it points into is
        // removed.
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    // The record is marked as existing and stored, with text as its data and size; overwrite and
    // export folder keep their defaults.
    static CDataFile File(std::string name, int32_t action, std::string text = "new") {
        CDataFile f;
        f.s_filename = std::move(name);
        f.s_exportaction = action;
        f.s_exists = f.s_store = true;
        f.s_data.assign(text.begin(), text.end());
        f.s_size = static_cast<int32_t>(text.size());
        return f;
    }
    fs::path root_, old_;
    DataFileEnv env_;
    std::vector<std::string> errors_;
};

TEST_F(DataFileTest, RecordRoundTripsAndRefusesOtherVersions) {
    CDataFile f = File("a.txt", 3, "xyz");
    f.s_exportdir = "out";
    f.s_overwrite = true;
    f.s_removeend = false;
    CStream s;
    f.SaveToStream(s);
    s.SetPosition(0);
    CDataFile g;
    ASSERT_TRUE(g.LoadFromStream(s));
    EXPECT_EQ(g.s_data, f.s_data);
    EXPECT_EQ(g.s_exportdir, "out");
    EXPECT_TRUE(g.s_overwrite);
    EXPECT_FALSE(g.s_removeend);
    // Nothing is left unread after a load, so records placed back to back stay in step.
    EXPECT_EQ(s.Remaining(), 0u);
    s.Data()[0] = 0x1F;  // version 799
    s.SetPosition(0);
    EXPECT_FALSE(g.LoadFromStream(s));
}

TEST_F(DataFileTest, OverwriteOffKeepsAnExistingFileAndRemoveLeavesIt) {
    WriteFile("a.txt", "old");
    CDataFile f = File("a.txt", 2);
    f.s_freedata = false;
    // Without overwrite, an existing file is kept and Prepare returns false.
    EXPECT_FALSE(f.Prepare(env_));
    EXPECT_EQ(ReadFile("a.txt"), "old");
    EXPECT_FALSE(f.Remove(env_));  // not ours: never deleted
    EXPECT_TRUE(fs::exists("a.txt"));
    f.s_overwrite = true;
    EXPECT_TRUE(f.Prepare(env_));
    EXPECT_EQ(ReadFile("a.txt"), "new");
    // Once this record has written the file, Remove deletes it.
    EXPECT_TRUE(f.Remove(env_));
    EXPECT_FALSE(fs::exists("a.txt"));
}

TEST_F(DataFileTest, FreeDataDropsTheContentsAfterExport) {
    for (bool freedata : {true, false}) {
        CDataFile f = File("b.txt", 1);
        f.s_freedata = freedata;
        EXPECT_TRUE(f.Prepare(env_));
        EXPECT_EQ(ReadFile(root_ / "tmp" / "b.txt"), "new");
        fs::remove(root_ / "tmp" / "b.txt");
        // With freedata set, the contents are dropped after the first export, so a second Prepare
        // fails and writes nothing.
        EXPECT_EQ(f.Prepare(env_), !freedata);
        EXPECT_EQ(fs::exists(root_ / "tmp" / "b.txt"), !freedata);
        fs::remove(root_ / "tmp" / "b.txt");
    }
}

TEST_F(DataFileTest, SecureModeRefusesFolderParts) {
    fs::create_directories(root_ / "tmp" / "sub");
    env_.secure = true;
    CDataFile f = File("sub\\c.txt", 1);
    f.s_freedata = false;
    // Secure mode refuses a name with a folder part: one error quoting the name as given, no file,
    // and Remove then has nothing of its own to delete.
    EXPECT_FALSE(f.Prepare(env_));
    EXPECT_FALSE(fs::exists(root_ / "tmp" / "sub" / "c.txt"));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "In secure mode you cannot export a data file to sub\\c.txt");
    EXPECT_FALSE(f.Remove(env_));
    // Outside secure mode the backslash is a folder separator.
    env_.secure = false;
    EXPECT_TRUE(f.Prepare(env_));
    EXPECT_EQ(ReadFile(root_ / "tmp" / "sub" / "c.txt"), "new");
    EXPECT_TRUE(f.Remove(env_));
    EXPECT_FALSE(fs::exists(root_ / "tmp" / "sub" / "c.txt"));
}

TEST_F(DataFileTest, ExportDirectoryIsCreatedAndRefusedInSecureMode) {
    CDataFile f = File("d.txt", 3);
    f.s_exportdir = "deep\\er\\dir";
    f.s_freedata = false;
    env_.secure = true;
    // The refusal comes before any folder is made, so "deep" never appears.
    EXPECT_FALSE(f.Prepare(env_));
    EXPECT_EQ(errors_.at(0), "In secure mode you cannot export a data file to an indicated directory.");
    EXPECT_FALSE(fs::exists("deep"));
    env_.secure = false;
    // Backslashes in the export folder become separators, and every missing level is created under
    // the working folder.
    EXPECT_TRUE(f.Prepare(env_));
    EXPECT_EQ(ReadFile("deep/er/dir/d.txt"), "new");
    f.s_exportaction = 0;
    EXPECT_TRUE(f.Prepare(env_));
    f.s_exportaction = 7;
    // Action 0 is accepted and 7 refused.
    EXPECT_FALSE(f.Prepare(env_));
}

TEST_F(DataFileTest, TheThreeFunctions) {
    FunctionRegistry reg;
    Functions_RegisterIncludeFiles(reg);
    Game game;
    game.dataFiles.push_back(File("e.txt", 2));
    game.dataFiles[0].s_freedata = false;
    CallContext ctx{game};
    auto call = [&](const char* name, std::vector<RValue> args) {
        RValue result;
        // Padding to 16 slots lets the routine read any argument slot. The count passed is always
        // 2, whatever the function.
        args.resize(16);
        reg.At(reg.FindBuiltIn(name)).f_routine(ctx, 2, args.data(), result);
    };
    call("export_include_file", {RValue::Str("e.txt")});
    EXPECT_EQ(ReadFile("e.txt"), "new");
    call("export_include_file_location", {RValue::Str("e.txt"), RValue::Str("copy.txt")});
    EXPECT_EQ(ReadFile("copy.txt"), "new");
    game.secureMode = true;
    call("export_include_file_location", {RValue::Str("e.txt"), RValue::Str("copy2.txt")});
    EXPECT_FALSE(fs::exists("copy2.txt"));
    game.secureMode = false;
    call("export_include_file", {RValue::Str("missing.txt")});  // reported, nothing else
    call("discard_include_file", {RValue::Str("e.txt")});
    call("export_include_file_location", {RValue::Str("e.txt"), RValue::Str("copy3.txt")});
    // After discard, an export has no contents to write.
    EXPECT_FALSE(fs::exists("copy3.txt"));  // contents are gone
    // After discard, a lookup by the upper-case name finds no record.
    EXPECT_EQ(DataFile_Find(game.dataFiles, "E.TXT"), -1);
}

TEST_F(DataFileTest, TempDirFromTempdirTxtAndEnvironment) {
    fs::create_directories(root_ / "exe");
    fs::create_directories(root_ / "base");
    // Only the first line of tempdir.txt is used, with its CR dropped; the second line is ignored.
    WriteFile(root_ / "exe" / "tempdir.txt", (root_ / "base").string() + "\r\nignored\n");
    TempDir dir;
    TempDirOptions options;
    options.exeDir = (root_ / "exe").string();
    ASSERT_TRUE(dir.Create(options));
    std::string prefix = (root_ / "base" / "bd_ttt_").string();
    EXPECT_EQ(dir.Path().rfind(prefix, 0), 0u) << dir.Path();
    EXPECT_TRUE(fs::is_directory(dir.Path()));
    std::string first = dir.Path();
    dir.Delete();
    EXPECT_FALSE(fs::exists(first));

    options.exeDir = (root_ / "base").string();  // no tempdir.txt there
    options.getenv = [this](const char* name) {
        return std::string(name) == "TMPDIR" ? (root_ / "tmp").string() : std::string();
    };
    ASSERT_TRUE(dir.Create(options));
    // With no tempdir.txt in exeDir, TMPDIR from the getenv hook gives the base.
    EXPECT_EQ(dir.Path().rfind((root_ / "tmp" / "bd_ttt_").string(), 0), 0u);
    // The name is inside the folder and starts with "a", and the file itself is not created.
    std::string unique = dir.UniqueFile(".wav");
    EXPECT_EQ(unique.rfind(dir.Path() + "/a", 0), 0u);
    EXPECT_EQ(unique.substr(unique.size() - 4), ".wav");
    EXPECT_FALSE(fs::exists(unique));
}

TEST_F(DataFileTest, TempDirDeleteNeverLeavesItsFolder) {
    fs::create_directories(root_ / "outside");
    WriteFile(root_ / "outside" / "keep.txt", "keep");
    std::string path;
    {
        TempDir dir;
        TempDirOptions options;
        options.getenv = [this](const char* name) {
            return std::string(name) == "TMPDIR" ? (root_ / "tmp").string() : std::string();
        };
        ASSERT_TRUE(dir.Create(options));
        path = dir.Path();
        fs::create_directories(fs::path(path) / "a" / "b");
        WriteFile(fs::path(path) / "a" / "b" / "f.txt", "x");
        fs::create_directory_symlink(root_ / "outside", fs::path(path) / "link");
    }  // the owner going away removes the folder
    // Leaving the scope destroys the TempDir, which removes the folder and its nested contents.
    EXPECT_FALSE(fs::exists(path));
    // The link inside was removed as a link; the folder it led to keeps its file.
    EXPECT_EQ(ReadFile(root_ / "outside" / "keep.txt"), "keep");
}

// A folder swapped for a link (or another folder) while the game runs is left alone at the end:
// cleanup never deletes what the link leads to.
TEST_F(DataFileTest, TempDirReplacedByLinkIsNotFollowed) {
    fs::create_directories(root_ / "victim" / "sub");
    WriteFile(root_ / "victim" / "keep.txt", "keep");
    WriteFile(root_ / "victim" / "sub" / "deep.txt", "deep");
    for (bool swapForFolder : {false, true}) {
        TempDir dir;
        TempDirOptions options;
        options.getenv = [this](const char* name) {
            return std::string(name) == "TMPDIR" ? (root_ / "tmp").string() : std::string();
        };
        ASSERT_TRUE(dir.Create(options));
        const fs::path path = dir.Path();
        // The folder is created for its owner only.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        // The real folder is moved away and a link or a new folder takes its place under the same
        // path.
        fs::rename(path, root_ / "moved");
        if (swapForFolder) {
            fs::create_directory(path);
            WriteFile(path / "other.txt", "other");
        } else {
            fs::create_directory_symlink(root_ / "victim", path);
        }
        // Delete leaves both the link's target and the replacement folder's file untouched.
        dir.Delete();
        EXPECT_EQ(ReadFile(root_ / "victim" / "keep.txt"), "keep");
        EXPECT_EQ(ReadFile(root_ / "victim" / "sub" / "deep.txt"), "deep");
        if (swapForFolder) {
            EXPECT_EQ(ReadFile(path / "other.txt"), "other");
        }
        // The test clears the swapped path and the moved folder itself, since Delete left them.
        fs::remove_all(path);
        fs::remove_all(root_ / "moved");
    }
}

}  // namespace
}  // namespace brindle
