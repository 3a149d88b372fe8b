/*
 * Checks the file, folder, INI, registry and program functions of the script library. Each test
 * runs in a scratch folder that the fixture makes current and deletes afterward, with the registry
 * store placed inside it. Script functions run by name through Call, Real and Str. errors holds
 * what the latest call reported, so each call's message is checked right after it. Files are
 * handed out as numbered handles from 1 to 32 for each kind. In secure mode, writing is refused
 * for any name with a folder part.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../library_fixture.h"
#include "host/files.h"
#include "host/host.h"
#include "host/ini.h"
#include "host/registry.h"
#include "platform/signals.h"

namespace brindle::test {
namespace {

namespace fs = std::filesystem;

// Every test runs in a fresh folder of its own, which is the current folder meanwhile.
class Files : public LibraryTest {
  protected:
    // The folder name joins the process id and the test name, so no two tests or concurrent runs
    // share one. remove_all clears anything already there under that name.
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("brindle_files_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        // With registryDir inside the scratch folder, registry writes stay in the folder and
        // TearDown removes them with it.
        Host_Of(game).files.registryDir = (dir_ / "registry").string();
    }
    void TearDown() override {
        // The old folder is made current again before the scratch folder is deleted.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Reads every byte of a file in binary mode, so \r\n comes back as written. A file that cannot
    // be opened gives "", which the secure-mode INI test relies on.
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Put(const std::string& path, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the next line runs.
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path old_, dir_;
};

TEST_F(Files, BinaryFileRoundTripWithPositions) {
    // With mode 2 the file can be both written and read, and the first handle given is 1.
    RValue f = Call("file_bin_open", {S("data.bin"), R(2)});
    EXPECT_EQ(f.val, 1);
    // 259 is 256 + 3, so only its low byte, 3, is stored.
    for (int b : {1, 2, 259}) Call("file_bin_write_byte", {f, R(b)});
    EXPECT_EQ(Real("file_bin_position", {f}), 3);
    EXPECT_EQ(Real("file_bin_size", {f}), 3);
    Call("file_bin_seek", {f, R(1)});
    EXPECT_EQ(Real("file_bin_read_byte", {f}), 2);
    EXPECT_EQ(Real("file_bin_read_byte", {f}), 3);  // the low 8 bits of 259
    // Reading past the end returns 0 and reports an error instead of stopping the script.
    EXPECT_EQ(Real("file_bin_read_byte", {f}), 0);
    EXPECT_NE(errors.find("Error reading byte."), std::string::npos);
    // Seeking back and writing overwrites in place, so the bytes become 1, 9, 3.
    Call("file_bin_seek", {f, R(1)});
    Call("file_bin_write_byte", {f, R(9)});
    Call("file_bin_close", {f});
    EXPECT_EQ(Slurp("data.bin"), std::string("\x01\x09\x03", 3));
    RValue g = Call("file_bin_open", {S("data.bin"), R(0)});
    EXPECT_EQ(Real("file_bin_size", {g}), 3);  // opening keeps the content
    Call("file_bin_close", {g});
    // Mode 1 opens for writing, and file_bin_rewrite then cuts the file to 0 bytes.
    g = Call("file_bin_open", {S("data.bin"), R(1)});
    Call("file_bin_rewrite", {g});
    EXPECT_EQ(Real("file_bin_size", {g}), 0);
    Call("file_bin_close", {g});
    // None of these handles is open: 1 was closed above, and 0 and 33 lie outside 1 to 32. Each
    // function must report its own message.
    const struct {
        const char* name;
        std::initializer_list<RValue> args;
        const char* message;
    } closed[] = {
        {"file_bin_read_byte", {R(1)}, "File is not opened."},
        {"file_bin_size", {R(0)}, "File is not opened."},
        {"file_bin_seek", {R(33), R(0)}, "File is not opened."},
        {"file_bin_close", {R(1)}, "Trying to close unopened file."},
        {"file_bin_rewrite", {R(1)}, "Trying to rewrite unopened file."},
    };
    for (const auto& c : closed) {
        Call(c.name, c.args);
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name;
    }
}

// Handles of the two kinds are counted apart: the text loop again gets 1 to 32 while all the
// binary files are still open. The 33rd open gives -1, and closing handle 5 makes the next open
// reuse 5.
TEST_F(Files, ThirtyTwoFilesOfEachKindAtMost) {
    for (const char* open : {"file_bin_open", "file_text_open_write"}) {
        bool bin = std::string(open) == "file_bin_open";
        for (int i = 1; i <= 32; ++i) {
            std::string name = "f" + std::to_string(i);
            RValue id = bin ? Call(open, {S(name.c_str()), R(1)}) : Call(open, {S(name.c_str())});
            ASSERT_EQ(id.val, i);
        }
        RValue extra = bin ? Call(open, {S("x"), R(1)}) : Call(open, {S("x")});
        EXPECT_EQ(extra.val, -1);
        EXPECT_NE(errors.find("Cannot open another file (maximum exceeded)."), std::string::npos);
        Call(bin ? "file_bin_close" : "file_text_close", {R(5)});
        RValue again = bin ? Call(open, {S("x"), R(1)}) : Call(open, {S("x")});
        EXPECT_EQ(again.val, 5);
    }
}

TEST_F(Files, TextFileWritesAndReadsNumbersAndLines) {
    RValue f = Call("file_text_open_write", {S("t.txt")});
    Call("file_text_write_string", {f, S("  -12.5x")});
    Call("file_text_writeln", {f});
    // A real is written with a leading blank, and with six decimals only when it has a fraction:
    // -1.5 gives " -1.500000" and 2 gives " 2". Each writeln adds \r\n.
    Call("file_text_write_real", {f, R(-1.5)});
    Call("file_text_write_real", {f, R(2)});
    Call("file_text_writeln", {f});
    Call("file_text_write_string", {f, S("3.14.15")});
    Call("file_text_writeln", {f});
    EXPECT_EQ(errors, "");
    // Written at once: the file holds everything before it is closed.
    EXPECT_EQ(Slurp("t.txt"), "  -12.5x\r\n -1.500000 2\r\n3.14.15\r\n");
    Call("file_text_close", {f});
    f = Call("file_text_open_read", {S("t.txt")});
    // Reading a real skips leading blanks and stops at the first character that cannot continue
    // the number.
    EXPECT_EQ(Real("file_text_read_real", {f}), -12.5);
    EXPECT_EQ(Real("file_text_eoln", {f}), 1);  // the "x" was used up
    Call("file_text_readln", {f});
    EXPECT_EQ(Real("file_text_read_real", {f}), -1.5);
    EXPECT_EQ(Real("file_text_read_real", {f}), 2);
    Call("file_text_readln", {f});
    // "3.14.15" reads as 3.14, the second dot is used up, and read_string returns the rest, "15".
    EXPECT_DOUBLE_EQ(Real("file_text_read_real", {f}), 3.14);
    EXPECT_EQ(Str("file_text_read_string", {f}), "15");
    // eof stays 0 until readln has passed the last line end.
    EXPECT_EQ(Real("file_text_eof", {f}), 0);
    Call("file_text_readln", {f});
    EXPECT_EQ(Real("file_text_eof", {f}), 1);
    EXPECT_EQ(errors, "");
    Call("file_text_close", {f});
    // Appending writes after the old text without adding a line end first.
    RValue a = Call("file_text_open_append", {S("t.txt")});
    Call("file_text_write_string", {a, S("more")});
    Call("file_text_close", {a});
    EXPECT_EQ(Slurp("t.txt"), "  -12.5x\r\n -1.500000 2\r\n3.14.15\r\nmore");
}

// A very long line is not read to its end once the game is told to end (a signal): the read stops
// at the next million characters, and the game then ends as usual.
TEST_F(Files, LongLineReadStopsAtAnEndRequest) {
    // The line holds 3 << 20 characters; with an end request pending, the read returns only the
    // first 1 << 20 = 1048576.
    Put("long.txt", std::string(size_t{3} << 20, 'x') + "\r\nnext\r\n");
    // The handlers are installed first, so raise records SIGTERM instead of ending the test
    // process.
    platform::Signals_Install();
    std::raise(SIGTERM);
    ASSERT_EQ(platform::Signals_EndRequested(), SIGTERM);
    RValue f = Call("file_text_open_read", {S("long.txt")});
    EXPECT_EQ(Str("file_text_read_string", {f}).size(), size_t{1} << 20);
    // Once the request is cleared, readln skips the rest of the long line and the next line reads
    // whole.
    platform::Signals_Reset();
    Call("file_text_readln", {f});
    EXPECT_EQ(Str("file_text_read_string", {f}), "next");
    Call("file_text_close", {f});
}

TEST_F(Files, NumberTextCutsAfterSixDecimals) {
    // Digits past the sixth decimal are cut, not rounded: 1.0000019 gives 1.000001. A value that
    // is cut to a whole number is written without decimals, as 0.0000004 gives " 0".
    const std::pair<double, const char*> cases[] = {
        {3.25, " 3.250000"}, {-0.5, " -0.500000"}, {7, " 7"}, {0.0000004, " 0"}, {1.0000019, " 1.000001"}};
    for (const auto& [x, text] : cases) {
        RValue f = Call("file_text_open_write", {S("n.txt")});
        Call("file_text_write_real", {f, R(x)});
        Call("file_text_close", {f});
        EXPECT_EQ(Slurp("n.txt"), text) << x;
    }
}

TEST_F(Files, TextFileMisuseIsReported) {
    // A missing file gives -1 with no error message.
    EXPECT_EQ(Real("file_text_open_read", {S("missing.txt")}), -1);
    EXPECT_EQ(errors, "");
    RValue w = Call("file_text_open_write", {S("w.txt")});
    Put("r.txt", "line");
    RValue r = Call("file_text_open_read", {S("r.txt")});
    // w is open only for writing and r only for reading, while 0 and 40 are no valid handles. The
    // file_ functions without a handle act on the single legacy file, which is not open here.
    const struct {
        const char* name;
        std::initializer_list<RValue> args;
        const char* message;
    } cases[] = {
        {"file_text_eof", {w}, "File is not opened for reading."},
        {"file_text_read_string", {w}, "File is not opened for reading."},
        {"file_text_write_string", {r, S("x")}, "File not opened for writing."},
        {"file_text_writeln", {R(0)}, "File not opened for writing."},
        {"file_text_close", {R(40)}, "Trying to close unexisting text file."},
        {"file_read_string", {}, "File not opened for reading."},
        {"file_eof", {}, "File is not opened for reading."},
        {"file_write_string", {S("x")}, "File not opened for writing."},
    };
    for (const auto& c : cases) {
        Call(c.name, c.args);
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name;
    }
    // Handle 7 is in range but not open, so closing it is passed over silently, unlike handle 40.
    Call("file_text_close", {R(7)});  // in range but closed: nothing
    EXPECT_EQ(errors, "");
}

// Opening a FIFO waits for its other end, perhaps forever: the file functions never wait. A FIFO
// without a writer reads as an empty file; one without a reader fails to open for writing, as an
// unwritable file does. The alarm ends the test (a failure) should an open or read still wait.
TEST_F(Files, FifosOpenWithoutWaiting) {
    // The FIFO is made in the scratch folder, with nothing at either end.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    ::alarm(10);
    // With no writer, the open still succeeds with handle 1, and the file reads as empty.
    RValue t = Call("file_text_open_read", {S("pipe")});
    EXPECT_EQ(t.val, 1);
    EXPECT_EQ(Real("file_text_eof", {t}), 1);
    EXPECT_EQ(Str("file_text_read_string", {t}), "");
    Call("file_text_close", {t});
    Call("file_open_read", {S("pipe")});
    EXPECT_EQ(Real("file_eof", {}), 1);
    Call("file_close", {});
    RValue b = Call("file_bin_open", {S("pipe"), R(0)});
    EXPECT_EQ(b.val, 1);
    Call("file_bin_close", {b});
    EXPECT_EQ(errors, "");
    const struct {
        const char* function;
        std::initializer_list<RValue> args;
        const char* message;
    } writes[] = {
        {"file_text_open_write", {S("pipe")}, "Error opening file for writing."},
        {"file_text_open_append", {S("pipe")}, "Error opening file for appending."},
        {"file_bin_open", {S("pipe"), R(1)}, "Error opening binary file."},
    };
    // Each open for writing must give -1 and its own message instead of waiting for a reader.
    for (const auto& c : writes) {
        EXPECT_EQ(Real(c.function, c.args), -1) << c.function;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.function;
    }
    ::alarm(0);
    EXPECT_TRUE(fs::is_fifo("pipe")) << "the FIFO itself is left alone";
}

TEST_F(Files, LegacyFileReadsBlanksInsideNumbers) {
    Call("file_open_write", {S("l.txt")});
    Call("file_write_string", {S("1 000")});
    Call("file_writeln", {});
    Call("file_write_real", {R(-2)});
    Call("file_close", {});
    // file_write_real puts a blank before -2, and the file has no final line end because no
    // writeln followed.
    EXPECT_EQ(Slurp("l.txt"), "1 000\r\n -2");
    Call("file_open_read", {S("l.txt")});
    // The blank inside "1 000" is skipped rather than ending the number, so the value read is
    // 1000.
    EXPECT_EQ(Real("file_read_real", {}), 1000);
    EXPECT_EQ(Real("file_eoln", {}), 1);
    Call("file_readln", {});
    EXPECT_EQ(Real("file_read_real", {}), -2);
    EXPECT_EQ(Real("file_eof", {}), 1);
    Call("file_open_read", {S("nothing.txt")});  // closes the old one, opens nothing, says nothing
    EXPECT_EQ(errors, "");
    // No legacy file is open after the failed open, so file_eof must report an error.
    Call("file_eof", {});
    EXPECT_NE(errors, "");
}

TEST_F(Files, FilesAndFoldersWithBackslashNames) {
    // Backslashes act as folder separators, and every missing level is created.
    Call("directory_create", {S("a\\b\\c")});
    EXPECT_TRUE(fs::is_directory("a/b/c"));
    EXPECT_EQ(Real("directory_exists", {S("a\\b")}), 1);
    // file_exists answers 0 for a folder.
    EXPECT_EQ(Real("file_exists", {S("a\\b")}), 0);
    Put("a/b/x.txt", "x");
    EXPECT_EQ(Real("file_exists", {S("a\\b\\x.txt")}), 1);
    Call("file_copy", {S("a\\b\\x.txt"), S("y.txt")});
    EXPECT_EQ(Slurp("y.txt"), "x");
    Put("z.txt", "z");
    Call("file_rename", {S("y.txt"), S("z.txt")});  // the new name exists: nothing happens
    EXPECT_EQ(Slurp("z.txt"), "z");
    Call("file_rename", {S("y.txt"), S("w.txt")});
    EXPECT_FALSE(fs::exists("y.txt"));
    EXPECT_EQ(Slurp("w.txt"), "x");
    Call("file_delete", {S("w.txt")});
    EXPECT_FALSE(fs::exists("w.txt"));
    EXPECT_EQ(errors, "");
}

TEST_F(Files, FileSearchPassesOverHiddenEntriesAndFolders) {
    for (const char* n : {"b.txt", "a.TXT", ".hidden", "c.dat"}) Put(n, "");
    fs::create_directory("sub");
    // The pattern ignores case and results come in name order, "a.TXT" before "b.txt". The hidden
    // entry and the folder are passed over.
    EXPECT_EQ(Str("file_find_first", {S("*.txt"), R(0)}), "a.TXT");
    EXPECT_EQ(Str("file_find_next", {}), "b.txt");
    // After the last match, file_find_next keeps returning "".
    EXPECT_EQ(Str("file_find_next", {}), "");
    EXPECT_EQ(Str("file_find_next", {}), "");
    std::vector<std::string> all;
    // With attribute 16 the folder "sub" is listed too, while ".hidden" still stays out.
    for (std::string n = Str("file_find_first", {S("*.*"), R(16)}); !n.empty(); n = Str("file_find_next", {})) {
        all.push_back(n);
    }
    EXPECT_EQ(all, (std::vector<std::string>{"a.TXT", "b.txt", "c.dat", "sub"}));
    // With attribute 2 ".hidden" is returned, here first by name order.
    EXPECT_EQ(Str("file_find_first", {S(".\\*"), R(2)}), ".hidden");
    Call("file_find_close", {});
    EXPECT_EQ(Str("file_find_next", {}), "");
    // A search in a folder that does not exist gives "".
    EXPECT_EQ(Str("file_find_first", {S("none\\*"), R(0)}), "");
    EXPECT_EQ(Real("file_attributes", {S("missing"), R(255)}), -1);
    ::chmod("c.dat", 0444);
    // After chmod 0444, attribute 1 answers 1 for c.dat and 0 for the writable b.txt.
    EXPECT_EQ(Real("file_attributes", {S("c.dat"), R(1)}), 1);
    EXPECT_EQ(Real("file_attributes", {S("b.txt"), R(1)}), 0);
    EXPECT_EQ(Real("file_attributes", {S("sub"), R(16)}), 1);
}

TEST_F(Files, FileNames) {
    // Both slash kinds split a name. filename_dir drops the last separator but keeps it after a
    // drive root, as in "C:\\". A "\\\\server\\share" prefix counts as the drive. The extension is
    // looked for only in the last part, so "C:\\old.dir\\file" has none, and an empty new
    // extension removes the old one.
    const StrCase cases[] = {
        {"filename_name", {S("C:\\game\\a.txt")}, "a.txt"},
        {"filename_name", {S("plain")}, "plain"},
        {"filename_name", {S("/home/u/a.txt")}, "a.txt"},
        {"filename_path", {S("C:\\game\\a.txt")}, "C:\\game\\"},
        {"filename_path", {S("a.txt")}, ""},
        {"filename_dir", {S("C:\\game\\a.txt")}, "C:\\game"},
        {"filename_dir", {S("C:\\a.txt")}, "C:\\"},
        {"filename_dir", {S("C:\\")}, "C:\\"},
        {"filename_dir", {S("C:a.txt")}, "C:"},
        {"filename_drive", {S("C:\\x")}, "C:"},
        {"filename_drive", {S("\\\\server\\share\\x")}, "\\\\server\\share"},
        {"filename_drive", {S("x\\y")}, ""},
        {"filename_ext", {S("C:\\old.dir\\file")}, ""},
        {"filename_ext", {S("a.tar.gz")}, ".gz"},
        {"filename_change_ext", {S("a.txt"), S(".dat")}, "a.dat"},
        {"filename_change_ext", {S("dir.x\\a"), S(".dat")}, "dir.x\\a.dat"},
        {"filename_change_ext", {S("a.txt"), S("")}, "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Str(c.name, c.args), c.expect) << c.name << " " << c.args.begin()->str();
}

TEST_F(Files, ProgramsCommandLineEnvironmentDisks) {
    // The quoted "made here.txt" stays one argument and "second" becomes another, as the two files
    // made show.
    Call("execute_program", {S("touch"), S("\"made here.txt\" second"), R(1)});
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(fs::exists("made here.txt"));
    EXPECT_TRUE(fs::exists("second"));
    Call("execute_program", {S("no-such-program-here"), S(""), R(0)});
    EXPECT_NE(errors.find("Cannot execute no-such-program-here"), std::string::npos);
    // Entry 0 is the program and is not counted, so the count is 2. Index 3 lies past the end and
    // gives "".
    Host_Of(game).files.commandLine = {"/games/g", "-a", "two words"};
    EXPECT_EQ(Real("parameter_count", {}), 2);
    EXPECT_EQ(Str("parameter_string", {R(2)}), "two words");
    EXPECT_EQ(Str("parameter_string", {R(0)}), "/games/g");
    EXPECT_EQ(Str("parameter_string", {R(3)}), "");
    ::setenv("BRINDLE_TEST_VAR", "value", 1);
    EXPECT_EQ(Str("environment_get_variable", {S("BRINDLE_TEST_VAR")}), "value");
    EXPECT_EQ(Str("environment_get_variable", {S("BRINDLE_NOT_SET_VAR")}), "");
    EXPECT_GT(Real("disk_size", {S("")}), 0);
    // Both names mean the disk of the current folder; other programs may write between the calls.
    EXPECT_NEAR(Real("disk_free", {S("c")}), Real("disk_free", {S("C:\\games")}), 256.0 * 1024 * 1024);
    EXPECT_GT(Real("disk_free", {}), 0);
}

TEST_F(Files, SecureModeRefusesWritingOutsideTheFolder) {
    // Secure mode limits writing, deleting, copying, creating and running.
    game.secureMode = true;
    fs::create_directory("data");
    Put("data/in.bin", "z");
    RValue ok = Call("file_text_open_write", {S("save.txt")});
    EXPECT_GE(ok.val, 1);
    EXPECT_EQ(Real("file_bin_open", {S("data\\in.bin"), R(0)}), 2 - 1);  // reading: any name
    // Messages from the file_text and file_bin functions say "secure", the others "Secure", so
    // each is matched as written.
    const struct {
        const char* name;
        std::initializer_list<RValue> args;
        const char* message;
    } cases[] = {
        {"file_text_open_write", {S("data\\save.txt")}, "In secure mode you cannot write file data\\save.txt"},
        {"file_text_open_append", {S("../x")}, "In secure mode you cannot append to file ../x"},
        {"file_open_write", {S("data/x")}, "In secure mode you cannot write file data/x"},
        {"file_bin_open", {S("data\\x"), R(1)}, "In secure mode you cannot write file data\\x"},
        {"file_delete", {S("../x")}, "In Secure mode you cannot delete file ../x"},
        {"file_rename", {S("a"), S("b\\c")}, "In Secure mode you cannot rename file a into b\\c"},
        {"file_copy", {S("a\\b"), S("c")}, "In Secure mode you cannot copy file a\\b to c"},
        {"directory_create", {S("x\\y")}, "In Secure mode you cannot create directory x\\y"},
        {"execute_program", {S("true"), S(""), R(1)}, "In Secure mode you cannot execute program true"},
        {"execute_shell", {S("true"), S("")}, "In Secure mode you cannot execute program true"},
        {"registry_write_string_ext", {S("Software\\X"), S("n"), S("v")},
         "In Secure mode you cannot write registry entries in Software\\X"},
        {"registry_write_real_ext", {S("K"), S("n"), R(1)}, "In Secure mode you cannot write registry entries in K"},
    };
    for (const auto& c : cases) {
        RValue r = Call(c.name, c.args);
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
    }
    // The refused calls leave no file or folder behind.
    EXPECT_FALSE(fs::exists("data/save.txt"));
    EXPECT_FALSE(fs::exists("x"));
    Call("registry_write_string", {S("n"), S("v")});  // the game's own key stays allowed
    EXPECT_EQ(Str("registry_read_string", {S("n")}), "v");
}

TEST_F(Files, IniFileIsWrittenInItsTextLayout) {
    Call("ini_open", {S("t.ini")});
    // A file that does not exist yet reads as the default.
    EXPECT_EQ(Real("ini_read_real", {S("s"), S("k"), R(2.5)}), 2.5);
    Call("ini_write_string", {S("s"), S("k"), S("v")});
    Call("ini_write_real", {S("s"), S("n"), R(1.5)});
    Call("ini_write_string", {S("Other"), S("a"), S("b")});
    Call("ini_write_string", {S("S"), S("K"), S("w")});  // names ignore case
    // Each change reaches the disk before ini_close. Sections keep the order they were made in,
    // each followed by a blank line. "S" and "K" update [s] and k and keep their first spelling.
    EXPECT_EQ(Slurp("t.ini"), "[s]\r\nk=w\r\nn=1.5\r\n\r\n[Other]\r\na=b\r\n\r\n");
    Call("ini_close", {});
    Call("ini_open", {S("t.ini")});
    EXPECT_EQ(Str("ini_read_string", {S("OTHER"), S("A"), S("d")}), "b");
    EXPECT_EQ(Str("ini_read_string", {S("other"), S("z"), S("d")}), "d");
    EXPECT_EQ(Real("ini_read_real", {S("s"), S("n"), R(0)}), 1.5);
    EXPECT_EQ(Real("ini_key_exists", {S("s"), S("n")}), 1);
    EXPECT_EQ(Real("ini_section_exists", {S("nope")}), 0);
    Call("ini_key_delete", {S("s"), S("n")});
    // Deleting ignores case too, so "other" removes [Other].
    Call("ini_section_delete", {S("other")});
    EXPECT_EQ(Slurp("t.ini"), "[s]\r\nk=w\r\n\r\n");
    Call("ini_close", {});
    EXPECT_EQ(errors, "");
    // Opening and closing a new name still leaves an empty file.
    Call("ini_open", {S("empty.ini")});
    Call("ini_close", {});
    EXPECT_TRUE(fs::exists("empty.ini"));
    EXPECT_EQ(Slurp("empty.ini"), "");
}

TEST_F(Files, IniReadingToleratesLineEndsCommentsAndStrayLines) {
    // The first line comes before any section, the section name has blanks around it, and one line
    // is a comment. A lone \r ends the key line, and "flag" has no =.
    Put("in.ini", "stray=1\n[ main ]\r\n ; comment\r\n  key =  some value  \rflag\n\n[two]\nx=1,5e2\ny==z");
    Call("ini_open", {S("in.ini")});
    EXPECT_EQ(Str("ini_read_string", {S("main"), S("key"), S("")}), "some value");
    // The comma in "1,5e2" is taken as a decimal point, giving 150.
    EXPECT_EQ(Real("ini_read_real", {S("two"), S("x"), R(0)}), 150);
    // Only the first = splits the line, so "y==z" gives "=z".
    EXPECT_EQ(Str("ini_read_string", {S("two"), S("y"), S("")}), "=z");
    EXPECT_EQ(Real("ini_key_exists", {S("main"), S("stray")}), 0);
    Call("ini_close", {});
    // Closing rewrites the file in order: the names are trimmed, every line ends in \r\n, and the
    // comment and stray line are gone, but "flag" is kept.
    EXPECT_EQ(Slurp("in.ini"), "[main]\r\nkey=some value\r\nflag\r\n\r\n[two]\r\nx=1,5e2\r\ny==z\r\n\r\n");
    // The encoding found is kept: UTF-16 with its mark stays UTF-16.
    Put("u16.ini", std::string("\xFF\xFE[\0s\0]\0\n\0k\0=\0\xE9\0", 16));
    Call("ini_open", {S("u16.ini")});
    // The UTF-16 value E9 00 is returned as its two-byte UTF-8 form.
    EXPECT_EQ(Str("ini_read_string", {S("s"), S("k"), S("")}), "\xC3\xA9");
    Call("ini_close", {});
    // The 26 bytes are the 2-byte mark plus 12 characters of 2 bytes each.
    EXPECT_EQ(Slurp("u16.ini"), std::string("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0\r\0\n\0", 26));
}

TEST_F(Files, IniWithAHugeLine) {
    // 10 << 20 is 10485760 characters, which must be read back whole.
    std::string big(10 << 20, 'v');
    Put("big.ini", "[s]\nk=" + big + "\n");
    Call("ini_open", {S("big.ini")});
    EXPECT_EQ(Str("ini_read_string", {S("s"), S("k"), S("")}).size(), big.size());
    Call("ini_close", {});
}

TEST_F(Files, IniErrors) {
    const struct {
        const char* name;
        std::initializer_list<RValue> args;
        const char* message;
    } cases[] = {
        {"ini_read_string", {S("s"), S("k"), S("d")}, "Trying to read from undefined INI file"},
        {"ini_read_real", {S("s"), S("k"), R(1)}, "Trying to read from undefined INI file"},
        {"ini_key_exists", {S("s"), S("k")}, "Trying to read from undefined INI file"},
        {"ini_section_exists", {S("s")}, "Trying to read from undefined INI file"},
        {"ini_write_string", {S("s"), S("k"), S("v")}, "Trying to write to undefined INI file"},
        {"ini_write_real", {S("s"), S("k"), R(1)}, "Trying to write to undefined INI file"},
        {"ini_key_delete", {S("s"), S("k")}, "Trying to change undefined INI file"},
        {"ini_section_delete", {S("s")}, "Trying to change undefined INI file"},
    };
    // Before any ini_open, each call reports its message and returns the real 0.
    for (const auto& c : cases) {
        RValue r = Call(c.name, c.args);
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name;
        EXPECT_TRUE(r.isReal() && r.val == 0) << c.name;
    }
    // The folder does not exist, so the open fails with the full path in the message, the
    // backslash turned into /. After that no INI file is open.
    Call("ini_open", {S("nofolder\\x.ini")});
    EXPECT_NE(errors.find("Error directory does not exist when opening ini file - " + (dir_ / "nofolder/x.ini").string()),
              std::string::npos)
        << errors;
    Call("ini_read_string", {S("s"), S("k"), S("d")});
    EXPECT_NE(errors.find("Trying to read from undefined INI file"), std::string::npos);
    // ini_close with nothing open reports nothing.
    Call("ini_close", {});
    EXPECT_EQ(errors, "");
}

TEST(IniNumbers, ReadAndWrite) {
    // Only the start of the text is read: "12abc" gives 12 and "1.2.3" gives 1.2, while a leading
    // blank or + gives 0 and "--4" gives 4. A comma works as a decimal point.
    const std::pair<const char*, double> reads[] = {
        {"1.5E3", 1500}, {"-2,25", -2.25}, {"12abc", 12}, {"", 0},       {" 7", 0},
        {"1,5e2", 150},  {"--4", 4},       {"2e-2", 0.02}, {"1.2.3", 1.2}, {"+5", 0},
    };
    for (const auto& [text, x] : reads) EXPECT_DOUBLE_EQ(IniReadReal(text), x) << text;
    // At most 15 significant digits are written, so 0.1 + 0.2 gives "0.3" and 1/3 ends after 15
    // threes. From 1e15 up and at 1.5e-7 an E form with a capital E and no plus sign is used,
    // while 0.00001 stays plain.
    const std::pair<double, const char*> writes[] = {
        {1.5, "1.5"},         {0, "0"},          {-3, "-3"},
        {1e15, "1E15"},       {1.5e-7, "1.5E-7"}, {0.00001, "0.00001"},
        {0.1 + 0.2, "0.3"},   {123456789012345678.0, "1.23456789012346E17"},
        {999999999999999.0, "999999999999999"}, {1.0 / 3, "0.333333333333333"},
    };
    for (const auto& [x, text] : writes) EXPECT_EQ(IniRealToText(x), text) << x;
}

TEST_F(Files, RegistryKeepsValuesPerGame) {
    // The game id picks the key folder brindle/4242.
    game.gameId = 4242;
    EXPECT_EQ(Str("registry_read_string", {S("name")}), "");
    EXPECT_EQ(Real("registry_read_real", {S("name")}), 0);
    // Reading creates nothing on disk.
    EXPECT_FALSE(fs::exists(dir_ / "registry"));  // reading creates nothing
    EXPECT_EQ(Real("registry_exists", {S("name")}), 0);
    EXPECT_TRUE(fs::is_directory(dir_ / "registry/hkey_current_user/software/brindle/4242"));  // but this does
    Call("registry_write_string", {S("name"), S("Ann")});
    Call("registry_write_real", {S("Score"), R(12.5)});
    // Value names ignore case.
    EXPECT_EQ(Str("registry_read_string", {S("NAME")}), "Ann");
    EXPECT_EQ(Real("registry_read_real", {S("score")}), 12.5);
    // A value keeps its kind: a string read as a real gives 0, and a real read as a string gives
    // "".
    EXPECT_EQ(Real("registry_read_real", {S("name")}), 0);  // a string is no real
    EXPECT_EQ(Str("registry_read_string", {S("score")}), "");
    EXPECT_EQ(Real("registry_exists", {S("score")}), 1);
    // Free access goes through the root that is selected.
    Call("registry_set_root", {R(1)});
    // Root 1 stores under hkey_local_machine, as the folder checked below shows. The leading
    // backslash and the case of the key name do not matter, so "software\\other" later reaches
    // this value.
    Call("registry_write_string_ext", {S("\\Software\\Other"), S("v"), S("lm")});
    Call("registry_set_root", {R(7)});
    EXPECT_EQ(Str("registry_read_string_ext", {S("Software\\Other"), S("v")}), "");
    Call("registry_write_real_ext", {S("Software\\Brindle\\4242"), S("x"), R(3)});
    EXPECT_EQ(Real("registry_read_real", {S("x")}), 3);  // the game key lies under the current user
    Call("registry_set_root", {R(1)});
    EXPECT_EQ(Str("registry_read_string_ext", {S("software\\other"), S("v")}), "lm");
    EXPECT_EQ(Real("registry_exists_ext", {S("Software\\New"), S("v")}), 0);
    EXPECT_TRUE(fs::is_directory(dir_ / "registry/hkey_local_machine/software/new"));
    EXPECT_EQ(errors, "");
    // Key names cannot leave the store.
    Call("registry_write_string_ext", {S("..\\..\\..\\escape"), S("v"), S("x")});
    EXPECT_FALSE(fs::exists(dir_ / "escape"));
    // The value is still stored and read back under the same name.
    EXPECT_EQ(Str("registry_read_string_ext", {S("..\\..\\..\\escape"), S("v")}), "x");
}

TEST_F(Files, DamagedOrUnwritableRegistryStoreLosesNothing) {
    game.gameId = 1;
    Call("registry_write_string", {S("a"), S("1")});
    const fs::path file = dir_ / "registry/hkey_current_user/software/brindle/1/values.json";
    ASSERT_TRUE(fs::exists(file));
    // The store is replaced with broken JSON.
    Put(file.string(), "{not json");
    RValue r = Call("registry_read_string", {S("a")});
    EXPECT_NE(errors.find("damaged"), std::string::npos);  // named on standard error
    // The read reports "damaged" and gives "". The write that follows leaves the broken file
    // unchanged rather than replacing it.
    Call("registry_write_string", {S("b"), S("2")});
    EXPECT_EQ(r.str(), "");
    EXPECT_EQ(Slurp(file.string()), "{not json");  // left in place
    // No folder can be made under /dev/null, so nothing is stored and the read gives "".
    Host_Of(game).files.registryDir = "/dev/null/registry";
    Call("registry_write_string", {S("a"), S("1")});
    EXPECT_EQ(Str("registry_read_string", {S("a")}), "");
}

TEST_F(Files, AnEndlessLineStopsAtTheStringLimit) {
    // /dev/zero never ends a line: reading it obeys the limit of every string, in secure mode too.
    game.secureMode = true;
    RValue f = Call("file_text_open_read", {S("/dev/zero")});
    // read_string gives "" and reports the too-long message, and readln reports it again.
    EXPECT_EQ(Str("file_text_read_string", {f}), "");
    EXPECT_NE(errors.find(kStringTooLongMessage), std::string::npos) << errors;
    Call("file_text_readln", {f});
    EXPECT_NE(errors.find(kStringTooLongMessage), std::string::npos) << errors;
    Call("file_text_close", {f});
}

TEST_F(Files, SecureModeWritesNoIniFileOutsideTheFolder) {
    // Such an INI may be read, but no change is made or saved, and closing it writes nothing.
    game.secureMode = true;
    fs::create_directories("sub");
    Put("sub/read.ini", "[s]\r\nk=v\r\n");
    // The names are a relative path with a slash, an absolute path inside the scratch folder, and
    // a backslash name whose file does not exist. Secure mode refuses all three, even though each
    // lies inside the folder.
    for (const std::string& name : {std::string("sub/read.ini"), (dir_ / "sub/abs.ini").string(), std::string("sub\\b.ini")}) {
        SCOPED_TRACE(name);
        // before holds the file's bytes, or "" when there is no file, so the checks below cover
        // both cases.
        const std::string before = Slurp(Files_PlatformName(name));
        Call("ini_open", {RValue(name)});
        const RealCase changes[] = {{"ini_write_string", {S("s"), S("k"), S("new")}, 0},
                                    {"ini_write_real", {S("s"), S("n"), R(1)}, 0},
                                    {"ini_key_delete", {S("s"), S("k")}, 0},
                                    {"ini_section_delete", {S("s")}, 0}};
        for (const RealCase& c : changes) {
            Call(c.name, c.args);
            EXPECT_NE(errors.find("In secure mode you cannot write file " + name), std::string::npos) << c.name << errors;
        }
        // Reading still works: "v" where the file existed, and the default otherwise.
        EXPECT_EQ(Str("ini_read_string", {S("s"), S("k"), S("none")}), before.empty() ? "none" : "v");
        Call("ini_close", {});
        EXPECT_EQ(Slurp(Files_PlatformName(name)), before);
        // Closing does not create the file that was missing.
        EXPECT_EQ(fs::exists(Files_PlatformName(name)), !before.empty());
    }
    // A plain name is written as ever.
    Call("ini_open", {S("plain.ini")});
    Call("ini_write_string", {S("s"), S("k"), S("v")});
    EXPECT_TRUE(errors.empty()) << errors;
    Call("ini_close", {});
    EXPECT_EQ(Slurp("plain.ini"), "[s]\r\nk=v\r\n\r\n");
}

}  // namespace
}  // namespace brindle::test
