// The external function table on a real shared library built with the tests
// (tests/native/testlib.c): every argument count, strings in and out, freeing, the name search
// and the rule for libraries that came with the game data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "extensions/native.h"
#include "platform/trace.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

// Each test copies the built test library into a scratch folder as game/libtestlib.so and makes
// that folder the game directory. Defines by the name "testlib.dll" then reach it through the
// lib-prefixed .so candidate that SearchOrder lists.
class NativeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the folder name keeps parallel runs apart. remove_all first clears
        // anything a crashed earlier run left behind.
        dir_ = fs::temp_directory_path() / ("brindle_native_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "game");
        fs::copy_file(BRINDLE_TESTLIB, dir_ / "game" / "libtestlib.so");
        table_.search.gameDir = (dir_ / "game").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The fixed 0 is passed through as is. In these tests type 1 marks a string argument and 0 a
    // real, so the all-zero default means all reals.
    int32_t Define(const std::string& name, int32_t argc, std::array<int32_t, 17> types = {}, bool text = false,
                   const std::string& dll = "testlib.dll") {
        return table_.Define(dll, name, 0, text, types, argc);
    }
    // The argument count comes from the vector's size, so passing fewer values than were defined
    // exercises the count check. On failure the result stays default-constructed (val 0), and the
    // error text is copied out only when a pointer is given.
    RValue Call(int32_t id, std::vector<RValue> args, std::string* error = nullptr) {
        RValue r;
        std::string e;
        table_.Call(id, static_cast<int32_t>(args.size()), args.data(), r, e);
        if (error) *error = e;
        return r;
    }

    fs::path dir_;
    NativeTable table_;
};

TEST_F(NativeTest, RealsOfEveryCountTheFormsReach) {
    struct Case {
        const char* name;
        int32_t argc;
        double want;
    };
    const Case cases[] = {
        {"t_zero", 0, 42}, {"t_one", 1, 2}, {"t_four", 4, 1234}, {"t_eight", 8, 120}, {"t_sixteen", 16, 1015},
    };
    for (const Case& c : cases) {
        const int32_t id = Define(c.name, c.argc);
        ASSERT_GE(id, 0) << c.name;
        std::vector<RValue> args;
        // Four arguments get 1,2,3,4 and eight get 8 down to 1. Every other count gets all 1.0.
        // The expected values are what the test library returns for those inputs.
        for (int32_t i = 0; i < c.argc; ++i) args.emplace_back(c.argc == 4 ? i + 1.0 : (c.argc == 8 ? 8.0 - i : 1.0));
        EXPECT_EQ(Call(id, args).val, c.want) << c.name;
    }
}

TEST_F(NativeTest, StringsInAndOut) {
    // The first and third arguments are declared strings and the second and fourth reals, and the
    // return is a string (text = true).
    std::array<int32_t, 17> mix{1, 0, 1, 0};
    const int32_t m = Define("t_mix", 4, mix, true);
    EXPECT_EQ(Call(m, {RValue(std::string("é→")), RValue(1.5), RValue(2.0), RValue(std::string("x"))}).str(),
              "é→|1.5||0");  // a value of the other kind passes its other field
    const int32_t bytes = Define("t_bytes", 1, {1});
    // é is two UTF-8 bytes and → three, so the library sees 5.
    EXPECT_EQ(Call(bytes, {RValue(std::string("é→"))}).val, 5);  // UTF-8 bytes
    EXPECT_EQ(Call(bytes, {RValue(std::string("a\0b", 3))}).val, 1);  // the C string ends at a NUL
    // A function that returns no string still gives a string value, empty.
    const int32_t null = Define("t_null", 0, {}, true);
    RValue r = Call(null, {});
    EXPECT_TRUE(r.isString());
    EXPECT_EQ(r.str(), "");
    const int32_t echo = Define("t_echo", 1, {1}, true);
    RValue first = Call(echo, {RValue(std::string("first"))});
    Call(echo, {RValue(std::string("second"))});
    EXPECT_EQ(first.str(), "first");  // copied before the library reused its buffer
}

TEST_F(NativeTest, RefusedDefinesAndCalls) {
    // Every refusal returns -1: a symbol the library lacks, a library found under no candidate
    // name, string arguments with more than four arguments, and 17 arguments, one past the 16 the
    // tests reach.
    EXPECT_EQ(Define("no_such_symbol", 0), -1);
    EXPECT_EQ(Define("t_zero", 0, {}, false, "missing.dll"), -1);
    EXPECT_EQ(Define("t_eight", 5, {1}), -1);  // strings only up to 4 arguments
    EXPECT_EQ(Define("t_zero", 17), -1);
    std::string e;
    // -1 is the id a refused Define returns, so calling it reports the lookup failure.
    Call(-1, {}, &e);
    EXPECT_EQ(e, "Unable to find DLL function with id=-1");
    const int32_t one = Define("t_one", 1);
    RValue r = Call(one, {}, &e);
    EXPECT_EQ(e, "Calling DLL function with wrong number of arguments.");
    EXPECT_EQ(r.val, 0);
}

// Names match regardless of case, so both ids share one handle. After Free, neither id reloads the
// library on its own; only a new Define loads it again.
TEST_F(NativeTest, FreeReleasesOnceAndDefineLoadsAgain) {
    const int32_t a = Define("t_zero", 0);
    const int32_t b = Define("t_one", 1, {}, false, "TESTLIB.DLL");  // the same library, by case
    EXPECT_EQ(table_.At(a).dll_handle, table_.At(b).dll_handle);
    table_.Free("testlib.dll");
    std::string e;
    Call(a, {}, &e);
    EXPECT_EQ(e, "Calling DLL function - unable to load DLL");
    Call(b, {RValue(1.0)}, &e);
    EXPECT_EQ(e, "Calling DLL function - unable to load DLL");
    const int32_t c = Define("t_zero", 0);
    EXPECT_EQ(Call(c, {}, &e).val, 42);
    EXPECT_EQ(e, "");
}

// For each folder in turn (game, each package folder in order, user), the candidates are the name
// as given, then .so in place of .dll, then a lib prefix with .so.
TEST_F(NativeTest, SearchOrder) {
    table_.search.gameDir = "/g";
    table_.search.packageDirs = {"/t/p1", "/t/p2"};
    table_.search.userDir = "/u";
    const std::vector<std::string> want = {
        "/g/My.dll",     "/g/My.so",     "/g/libMy.so",     "/t/p1/My.dll", "/t/p1/My.so", "/t/p1/libMy.so",
        "/t/p2/My.dll",  "/t/p2/My.so",  "/t/p2/libMy.so",  "/u/My.dll",    "/u/My.so",    "/u/libMy.so",
    };
    EXPECT_EQ(table_.Candidates("My.dll", nullptr), want);
    const std::string own = "/t/p2";
    // Index 3 comes right after the three game-folder entries, where /t/p1 would stand without an
    // owning folder.
    EXPECT_EQ(table_.Candidates("My.dll", &own)[3], "/t/p2/My.dll");  // a package's own folder only
    // A name with a folder part is tried as a relative path with slashes for backslashes, and no
    // search folder goes in front.
    EXPECT_EQ(table_.Candidates("sub\\My.dll", nullptr), (std::vector<std::string>{"sub/My.dll", "sub/My.so", "sub/libMy.so"}));
}

TEST_F(NativeTest, WindowsLibraryIsRefusedAndALinuxBuildBesideItLoads) {
    // After the rename, the only loadable build for "win.dll" is libwin.so, found beside the
    // refused win.dll.
    fs::rename(dir_ / "game" / "libtestlib.so", dir_ / "game" / "libwin.so");
    std::ofstream(dir_ / "game" / "win.dll") << "MZ\x90";
    EXPECT_TRUE(Native_IsWindowsLibrary((dir_ / "game" / "win.dll").string()));
    EXPECT_GE(Define("t_zero", 0, {}, false, "win.dll"), 0);
    fs::remove(dir_ / "game" / "libwin.so");
    // With libwin.so removed, nothing in the game folder answers to "other.dll".
    EXPECT_EQ(Define("t_zero", 0, {}, false, "other.dll"), -1);
}

TEST_F(NativeTest, TheTraceLogSaysWhatWasTriedAndWhy) {
    const fs::path log = dir_ / "Trace.log";
    // Tracing goes into the file until Trace_Setup(false, "") ends it, so the log is complete
    // before it is read. Each line is searched anywhere in the text, so their order does not
    // matter.
    Trace_Setup(true, log.string());
    std::ofstream(dir_ / "game" / "win.dll") << "MZ";
    Define("t_zero", 0, {}, false, "win.dll");
    Define("no_such_symbol", 0);
    Trace_Setup(false, "");
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string game = (dir_ / "game").string();
    for (const std::string& line : {
             "Native library " + game + "/win.dll: " + game + "/win.dll is a Windows library; a Linux build of it is needed",
             "Native library " + game + "/win.so: no such file",
             "LoadLibrary on DLL win.dll failed - error - " + game + "/win.dll is a Windows library; a Linux build of it is needed",
             "Native library " + game + "/libtestlib.so: loaded",
             std::string("GetProcAddress for no_such_symbol on DLL testlib.dll failed - error - "),
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(NativeTest, LibrariesFromTheGameDataNeedThePlayersPermission) {
    fs::create_directories(dir_ / "temp" / "pkg");
    // The library now sits in a package folder under the temporary folder, which counts as game
    // data. Every Define that finds it there asks allowGameCode with the path and loads only on
    // true.
    fs::rename(dir_ / "game" / "libtestlib.so", dir_ / "temp" / "pkg" / "libtestlib.so");
    table_.search.tempDir = (dir_ / "temp").string();
    const std::string pkg = (dir_ / "temp" / "pkg").string();
    std::vector<std::string> asked;
    bool allow = false;
    table_.search.allowGameCode = [&](const std::string& path) {
        asked.push_back(path);
        return allow;
    };
    EXPECT_EQ(table_.Define("testlib.dll", "t_zero", 0, false, {}, 0, &pkg), -1);
    allow = true;
    EXPECT_GE(table_.Define("testlib.dll", "t_zero", 0, false, {}, 0, &pkg), 0);
    // One question per Define: the refusal is not remembered, so the second Define asks again.
    EXPECT_EQ(asked.size(), 2u);
    // A link beside the game that points into the temporary folder is the game's too.
    fs::create_symlink(dir_ / "temp" / "pkg" / "libtestlib.so", dir_ / "game" / "liblinked.so");
    allow = false;
    // The link resolves into the temporary folder, so the question is asked and the refusal holds.
    EXPECT_EQ(table_.Define("linked.dll", "t_zero", 0, false, {}, 0), -1);
}

}  // namespace
}  // namespace brindle
