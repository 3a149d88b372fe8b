// Extension packages in a game: unpacking that never leaves the package's folder, the rule for
// the native libraries a package carries, init and final failures, compile failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "extensions/extensions.h"
#include "game/game.h"
#include "script/scripts.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; gives an empty vector when the file cannot be opened.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Builds a function record from name, id, argument count and external name; other fields keep
// their defaults.
CExtensionFunction Fn(std::string name, int32_t id, int32_t argc, std::string ext = {}) {
    CExtensionFunction f;
    f.s_name = std::move(name);
    f.s_extname = std::move(ext);
    f.s_id = id;
    f.s_argcount = argc;
    return f;
}

// Builds a file record of the given kind whose data is a byte copy of the string.
CExtensionFile File(std::string name, int32_t kind, std::string bytes = {}) {
    CExtensionFile f;
    f.s_filename = std::move(name);
    f.s_kind = kind;
    f.s_data.assign(bytes.begin(), bytes.end());
    return f;
}

// Game with a temporary folder and script state made in the constructor. Add writes the package
// with key 321 into the game's package streams, the form Extension_Load reads.
class PackagesTest : public ::testing::Test {
  protected:
    PackagesTest() {
        game.tempDir.Create(TempDirOptions{});
        Script_Init(game);
    }
    void Add(const CExtensionPackage& pkg) {
        CStream s;
        ExtensionPackage_Write(s, pkg, 321);
        game.data.extensionPackages.push_back(s);
    }
    bool Prepare() {
        ::testing::internal::CaptureStderr();
        // Because of &&, Extension_Prepare runs only after a successful load. Messages printed on
        // stderr meanwhile are kept in stderr_ rather than shown.
        const bool ok = Extension_Load(game) && Extension_Prepare(game);
        stderr_ = ::testing::internal::GetCapturedStderr();
        return ok;
    }
    RValue CallName(const std::string& name) {
        std::array<RValue, 16> args;
        RValue r;
        const int32_t f = game.script.Function_Find(name);
        EXPECT_GE(f, kExtensionIndexBase) << name;
        game.script.Extension_Call(game, nullptr, nullptr, f, 0, args.data(), r);
        return r;
    }

    Game game;
    std::string stderr_;
};

// One native file carrying the built test library's bytes, whose function nat_zero calls the
// library's t_zero with no arguments.
CExtensionPackage NativePackage() {
    CExtensionPackage pkg;
    pkg.s_name = "Natives";
    pkg.s_folder = "natives";
    CExtensionFile lib = File("testlib.so", kExtFileNative);
    lib.s_data = FileBytes(BRINDLE_TESTLIB);
    lib.s_functions.push_back(Fn("nat_zero", 0, 0, "t_zero"));
    pkg.s_includes.push_back(lib);
    return pkg;
}

TEST_F(PackagesTest, APackagedLibraryLoadsOnlyWithThePlayersPermission) {
    // Each pass builds its own Game so the first pass's refusal cannot carry into the second. When
    // refused, the native define fails and the call reaches id -1. The call itself still returns
    // true, with result 0 and the lookup message in errmsg.
    for (bool allow : {false, true}) {
        Game g;
        g.tempDir.Create(TempDirOptions{});
        Script_Init(g);
        CStream s;
        ExtensionPackage_Write(s, NativePackage(), 5);
        g.data.extensionPackages.push_back(s);
        NativeOptions o;
        o.allowGameCode = [allow](const std::string&) { return allow; };
        Extensions_SetNativeOptions(g, o);
        ASSERT_TRUE(Extension_Load(g) && Extension_Prepare(g));
        std::array<RValue, 16> args;
        RValue r;
        // Cleared so only this call's message is compared.
        g.script.errmsg.clear();
        EXPECT_TRUE(g.script.Extension_Call(g, nullptr, nullptr, g.script.Function_Find("nat_zero"), 0, args.data(), r));
        EXPECT_EQ(r.val, allow ? 42 : 0);
        EXPECT_EQ(g.script.errmsg, allow ? "" : "Unable to find DLL function with id=-1");
    }
}

TEST_F(PackagesTest, FilesNeverLeaveThePackagesFolder) {
    CExtensionPackage pkg;
    pkg.s_name = "Files";
    pkg.s_folder = "files";
    // Absolute names, names that climb out and the empty name are not written. "sub/a/../ok.txt"
    // stays inside and lands at files/sub/ok.txt. Preparation still succeeds.
    for (const char* name : {"../escape.txt", "..\\..\\escape2.txt", "/tmp/brindle_abs_escape.txt", "sub/a/../ok.txt", ""})
        pkg.s_includes.push_back(File(name, kExtFileOther, "x"));
    Add(pkg);
    CExtensionPackage up;
    up.s_name = "Up";
    // A package folder that climbs out is refused the same way, so nothing appears beside the
    // temporary folder.
    up.s_folder = "../up";
    up.s_includes.push_back(File("ok.txt", kExtFileOther, "x"));
    Add(up);
    ASSERT_TRUE(Prepare());
    const fs::path temp = game.tempDir.Path();
    EXPECT_TRUE(fs::exists(temp / "files" / "sub" / "ok.txt"));
    EXPECT_FALSE(fs::exists(temp / "escape.txt"));
    EXPECT_FALSE(fs::exists(temp.parent_path() / "escape2.txt"));
    EXPECT_FALSE(fs::exists("/tmp/brindle_abs_escape.txt"));
    EXPECT_FALSE(fs::exists(temp.parent_path() / "up"));
    // Each name here either leaves its base, is absolute in Unix or drive form, or names no file,
    // so each gives an empty result.
    for (const char* name : {"..", "a/../../b", "/x", "C:\\x", "", "."})
        EXPECT_EQ(Extension_SafeRelativeName(name), "") << name;
    EXPECT_EQ(Extension_SafeRelativeName("dir\\lib.dll"), "dir/lib.dll");
}

TEST_F(PackagesTest, InitAndFinalFailuresAreFatalWithTheirMessages) {
    struct Case {
        const char* init;
        const char* final;
        bool secure;
        bool init_ok;
        const char* message;
    };
    const Case cases[] = {
        {"nothere", "", false, false, "Could not locate initialization function nothere"},
        {"", "gone", false, true, "Could not locate finalization function gone"},
        {"ok_init", "", true, false, "In secure mode you cannot use extension packages."},
        {"bad_init", "", false, false, "In extension function bad_init:"},
    };
    // A fresh game per case. The cases are an init name with no function, a final name with no
    // function (init then succeeds), secure mode refusing init, and a script error inside bad_init
    // reported with its function name.
    for (const Case& c : cases) {
        Game g;
        g.tempDir.Create(TempDirOptions{});
        Script_Init(g);
        CExtensionPackage pkg;
        pkg.s_name = "P";
        pkg.s_folder = "p";
        CExtensionFile code = File("p.bscript", kExtFileCode,
                                   "#define ok_init\r\nreturn 1;\r\n#define bad_init\r\nreturn undefined_variable;");
        code.s_init = c.init;
        code.s_final = c.final;
        code.s_functions = {Fn("ok_init", 0, 0), Fn("bad_init", 1, 0)};
        pkg.s_includes.push_back(code);
        CStream s;
        ExtensionPackage_Write(s, pkg, 1);
        g.data.extensionPackages.push_back(s);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(Extension_Load(g) && Extension_Prepare(g));
        // Set after preparation, so secure mode affects only Extension_RunInit.
        g.secureMode = c.secure;
        EXPECT_EQ(Extension_RunInit(g), c.init_ok) << c.message;
        if (c.init_ok) {
            EXPECT_FALSE(Extension_RunFinal(g)) << c.message;
        }
        ::testing::internal::GetCapturedStderr();
        // rfind(message, 0) == 0 means error_last starts with the message; anything after it is
        // not compared.
        EXPECT_EQ(g.script.error_last.rfind(c.message, 0), 0u) << g.script.error_last;
    }
}

TEST_F(PackagesTest, ACompileErrorStopsThePreparation) {
    CExtensionPackage pkg;
    pkg.s_name = "Broken";
    pkg.s_folder = "broken";
    CExtensionFile code = File("b.bscript", kExtFileCode, "#define f\r\nreturn (;");
    code.s_functions = {Fn("f", 0, 0)};
    pkg.s_includes.push_back(code);
    Add(pkg);
    // The syntax error in section f makes Prepare return false, naming the package on the first
    // line.
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(game.script.error_last.rfind("COMPILATION ERROR in extension package Broken\r", 0), 0u)
        << game.script.error_last;
}

TEST_F(PackagesTest, ManyFunctionsAndIdsOutsideTheIndexSpace) {
    CExtensionPackage pkg;
    pkg.s_name = "Many";
    pkg.s_folder = "many";
    CExtensionFile code = File("m.bscript", kExtFileCode, "#define f\r\nreturn argument_count;");
    // Ids 0 to 99999 become kExtensionIndexBase plus the id. For example, g99999 sits at base +
    // 99999.
    for (int32_t i = 0; i < 100000; ++i) code.s_functions.push_back(Fn("g" + std::to_string(i), i, -1, "none"));
    code.s_functions.push_back(Fn("f", 2147000000, -1));  // past the index space: left out
    code.s_functions.push_back(Fn("h", -5, -1));
    // Of the two "f" records, only this one is registered: the first has an id past the index
    // space, and "h" with a negative id gets no extension slot.
    code.s_functions.push_back(Fn("f", 100000, -1));
    pkg.s_includes.push_back(code);
    Add(pkg);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(game.script.Function_Find("g99999"), kExtensionIndexBase + 99999);
    EXPECT_EQ(game.script.Function_Find("h"), game.script.functions.FindBuiltIn("h"));
    EXPECT_EQ(game.script.Function_Find("f"), kExtensionIndexBase + 100000);
    // -1 marks a variable argument count. Base + 100001 holds no function, and its lookup gives
    // -100.
    EXPECT_EQ(game.script.Function_ArgCount(kExtensionIndexBase + 5), -1);
    EXPECT_EQ(game.script.Function_ArgCount(kExtensionIndexBase + 100001), -100);
}

}  // namespace
}  // namespace brindle
