// Opening beneath a folder: links and ".." that lead out of it are refused, with openat2 and with
// the walk used where the kernel lacks it.
#include "platform/confined.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace brindle::platform {
namespace {

namespace fs = std::filesystem;

// Each name is opened for writing, with creation, beneath base/in. Names that stay inside open;
// links, a link to a folder, a dangling link, '..' past the top and an absolute path are refused.
TEST(Confined, LinksOutOfTheFolderAreRefusedByBothWays) {
    const fs::path base = fs::temp_directory_path() / ("brindle_confined_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "in/sub");
    fs::create_directories(base / "out");
    std::ofstream(base / "out/target") << "outside";
    fs::create_symlink("../out/target", base / "in/link");
    fs::create_symlink("../../out/target", base / "in/sub/link");
    fs::create_symlink("../out", base / "in/outdir");
    fs::create_symlink("../out/missing", base / "in/dangling");
    const std::string dir = (base / "in").string();
    const struct {
        const char* name;
        bool opens;
    } cases[] = {
        {"plain", true},         {"sub/file", true},     {"./sub/./x", true},    {"link", false},
        {"sub/link", false},     {"outdir/new", false},  {"dangling", false},    {"../out/new", false},
        {"sub/../../out/x", false}, {"/tmp/brindle_x", false},
    };
    using Open = int (*)(const std::string&, const std::string&, int, unsigned);
    // OpenBeneath and OpenBeneathByWalk must agree on every case.
    for (Open open : {Open{OpenBeneath}, Open{OpenBeneathByWalk}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            errno = 0;
            // O_CREAT makes the dangling link a real test, since following it would create
            // out/missing.
            const int fd = open(dir, c.name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
            EXPECT_EQ(fd >= 0, c.opens);
            if (fd >= 0) ::close(fd);
            if (!c.opens) {
                // A refusal must set an errno that LinkRefused accepts, not just fail.
                EXPECT_TRUE(LinkRefused(errno)) << errno;
            }
        }
        // After each pass the outside file keeps its text, and no file has been created outside
        // through a link or '..'.
        std::ifstream in(base / "out/target");
        std::string text;
        in >> text;
        EXPECT_EQ(text, "outside");
        EXPECT_FALSE(fs::exists(base / "out/missing"));
        EXPECT_FALSE(fs::exists(base / "out/new"));
        EXPECT_FALSE(fs::exists(base / "out/x"));
    }
    fs::remove_all(base);
}

}  // namespace
}  // namespace brindle::platform
