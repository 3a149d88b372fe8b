// The player's dialogs: every name of the family, the message dialog's layout and keys, menus,
// the highscore table in the registry store (its entry text written by hand), scripted answers
// and the damaged store.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../library_fixture.h"
#include "host/host.h"
#include "runner/families.h"
#include "ui/dialog_state.h"
#include "ui/dialog_ui.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"

namespace brindle::test {
namespace {

namespace fs = std::filesystem;
using platform::Event;
using platform::EventKind;

// Looks up each name among the built-ins and checks its declared argument count. A name that is
// not registered stops the test at once, so the count is never read from index -1.
TEST(DialogNames, EveryFunctionOfTheFamilyIsRegistered) {
    const struct {
        const char* name;
        int32_t args;
    } names[] = {
        {"splash_set_caption", 1}, {"splash_set_fullscreen", 1}, {"splash_set_border", 1},
        {"splash_set_size", 2}, {"splash_set_position", 2}, {"splash_set_adapt", 1}, {"splash_set_top", 1},
        {"splash_set_color", 1}, {"splash_set_main", 1}, {"splash_set_scale", 1}, {"splash_set_cursor", 1},
        {"splash_set_interrupt", 1}, {"splash_set_stop_key", 1}, {"splash_set_close_button", 1},
        {"splash_set_stop_mouse", 1}, {"splash_show_video", 2}, {"splash_show_image", 2},
        {"splash_show_text", 2}, {"splash_show_web", 2}, {"show_image", 3}, {"show_video", 3},
        {"show_text", 4},
        {"show_message", 1}, {"show_question", 1}, {"show_error", 2}, {"show_message_ext", 4},
        {"message_background", 1}, {"message_button", 1}, {"message_alpha", 1}, {"message_text_font", 4},
        {"message_button_font", 4}, {"message_input_font", 4}, {"message_text_charset", 2},
        {"message_mouse_color", 1}, {"message_input_color", 1}, {"message_position", 2}, {"message_size", 2},
        {"message_caption", 2}, {"get_integer", 2}, {"get_string", 2},
        {"show_menu", 2}, {"show_menu_pos", 4}, {"get_color", 1}, {"get_open_filename", 2},
        {"get_save_filename", 2}, {"get_directory", 1}, {"get_directory_alt", 2},
        {"show_info", 0}, {"load_info", 1},
        {"highscore_show", 1}, {"highscore_set_background", 1}, {"highscore_set_border", 1},
        {"highscore_set_font", 3}, {"highscore_set_strings", 3}, {"highscore_set_colors", 3},
        {"highscore_show_ext", 7}, {"highscore_clear", 0}, {"highscore_add", 2}, {"highscore_add_current", 0},
        {"highscore_value", 1}, {"highscore_name", 1}, {"draw_highscore", 4},
    };
    FunctionRegistry registry;
    Functions_RegisterAll(registry);
    for (const auto& n : names) {
        const int32_t index = registry.FindBuiltIn(n.name);
        ASSERT_GE(index, 0) << n.name;
        EXPECT_EQ(registry.At(index).f_argnumb, n.args) << n.name;
    }
}

// ---- the entry text, written by hand

TEST(HighscoreEntry, TextOfScoreOneWithoutNameForGameZero) {
    // Byte p (from 1) is stored as (byte + p + 0) mod 256: 1 + 1 = 2, then 2, 3, ..., 16.
    const std::string want = "ACACADAEAFAGAHAIAJAKALAMANAOAPBA";
    // Encoding with score 1, an empty name and game 0 must give exactly the hand-written text.
    // Decoding it for the same game must give the name and score back.
    EXPECT_EQ(Highscore_Encode("", 1, 0), want);
    HighscoreEntry e;
    ASSERT_TRUE(Highscore_Decode(want, 0, e));
    EXPECT_EQ(e.name, "");
    EXPECT_EQ(e.score, 1);
}

TEST(HighscoreEntry, NamesScoresAndGameIdsRoundTrip) {
    const struct {
        const char* name;
        int32_t score;
        int32_t game;
    } cases[] = {{"Ann", 100, 7}, {"", -5, 1234567}, {"caf\xC3\xA9", INT32_MAX, -3}, {"Z", INT32_MIN, 255}};
    for (const auto& c : cases) {
        const std::string text = Highscore_Encode(c.name, c.score, c.game);
        // Each stored byte becomes two letters, and 16 bytes come before the name. The name counts
        // in characters, so "caf\xC3\xA9" counts 4, not 5, which is what the subtraction for the
        // name starting with 'c' accounts for.
        EXPECT_EQ(text.size(), 2 * (16 + std::string(c.name).size() - (c.name[0] == 'c' ? 1 : 0)));
        HighscoreEntry e;
        // Decoding uses the same game id as encoding; the texts carry scores at both INT32
        // extremes and ids that are negative or above 255.
        ASSERT_TRUE(Highscore_Decode(text, c.game, e));
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.score, c.score);
    }
    // Byte 17 of "A" for game 0: 65 + 17 = 82 = 0x52, the letters "F" and "C".
    EXPECT_EQ(Highscore_Encode("A", 0, 0).substr(32), "FC");
    // Characters above 255 keep their low eight bits; names stop at 240 characters.
    HighscoreEntry e;
    // Decoding the UTF-8 text for U+0100 must give one zero byte, since only the low eight bits of
    // the character are kept.
    ASSERT_TRUE(Highscore_Decode(Highscore_Encode("\xC4\x80", 0, 0), 0, e));  // U+0100
    EXPECT_EQ(e.name, std::string(1, '\0'));
    // A 300-character name comes back cut to its first 240 characters.
    ASSERT_TRUE(Highscore_Decode(Highscore_Encode(std::string(300, 'x'), 9, 0), 0, e));
    EXPECT_EQ(e.name, std::string(240, 'x'));
}

TEST(HighscoreEntry, DamagedTextsDoNotDecode) {
    HighscoreEntry e;
    // The empty text, odd lengths, lower-case letters, spaces and texts too short for the fixed
    // part all make Decode return false.
    for (const char* bad : {"", "ACA", "ACACAZAC", "acacacac", "AC AC AC", "ACAC"}) EXPECT_FALSE(Highscore_Decode(bad, 0, e)) << bad;
}

// ---- the widgets

Event Key(int32_t key, EventKind kind = EventKind::KeyDown) {
    Event e;
    e.kind = kind;
    e.key = key;
    return e;
}

Event Char(char32_t c) {
    Event e;
    e.kind = EventKind::Char;
    e.ch = c;
    return e;
}

Event Mouse(EventKind kind, double x, double y) {
    Event e;
    e.kind = kind;
    e.button = platform::kMouseLeft;
    e.x = x;
    e.y = y;
    return e;
}

// Builds a message dialog with default settings and no input box, laid out on a 640×480 screen,
// for the widget tests below.
MessageDialog Message(std::array<std::string, 3> buttons, std::string text = "Go?") {
    MessageDialog d(MessageSettings{}, MessagePictures{}, std::move(text), std::move(buttons), false, {});
    d.Layout(640, 480);
    return d;
}

TEST(MessageDialog, LayoutOfTheBuiltInPictures) {
    MessageDialog d = Message({"", "OK", ""}, "one line");
    const UiRect w = d.Window();
    const int32_t lineH = UiFace::For(MessageSettings{}.textFont).LineHeight();
    // With the built-in pictures the window is 348 wide and line height + 73 tall, centred, so x =
    // (640 − 348) / 2 = 146.
    EXPECT_EQ(w.w, 348);
    EXPECT_EQ(w.h, lineH + 25 + 48);
    EXPECT_EQ(w.x, (640 - 348) / 2);
    EXPECT_EQ(w.y, (480 - w.h) / 2);
    // Buttons are 80×25: the first sits 24 in from the left and 41 up from the bottom, the middle
    // one is centred, and the last is 24 in from the right.
    EXPECT_EQ(d.ButtonRect(0), (UiRect{w.x + 24, w.y + w.h - 41, 80, 25}));
    EXPECT_EQ(d.ButtonRect(1).x, w.x + (348 - 80) / 2);
    EXPECT_EQ(d.ButtonRect(2).x, w.x + 348 - 80 - 24);
    MessageSettings fixed;
    fixed.fixedLeft = 10;
    fixed.fixedTop = 20;
    fixed.fixedWidth = 200;
    fixed.fixedHeight = 150;
    // The fixed position and size replace the centred layout.
    MessageDialog f(fixed, MessagePictures{}, "x", {"", "OK", ""}, true, "");
    f.Layout(640, 480);
    EXPECT_EQ(f.Window(), (UiRect{10, 20, 200, 150}));
    // The input box sits 16 pixels above the buttons' row.
    EXPECT_EQ(f.InputRect().y, f.ButtonRect(1).y - f.InputRect().h - 16);
}

TEST(MessageDialog, KeysAndClicks) {
    const struct {
        std::array<std::string, 3> buttons;
        std::vector<Event> events;
        int32_t result;
    } cases[] = {
        {{"", "&Yes", ""}, {Char('y')}, 2},
        {{"", "&Yes", ""}, {Char('n')}, -1},
        {{"Yes", "", "No"}, {Key(27)}, 0},
        {{"", "", "Last"}, {Key(13)}, 3},
        {{"", "b", "c"}, {Key(32)}, 2},
        {{"&a", "&b", "&a"}, {Char('A')}, 1},
        {{"&Save", "", "&Quit"}, {Key(18), Key('Q')}, 3},
        {{"Yes", "", "No"}, {}, -1},
    };
    for (const auto& c : cases) {
        MessageDialog d = Message(c.buttons);
        for (const Event& e : c.events) d.OnEvent(e);
        EXPECT_EQ(d.Done() ? d.Result() : -1, c.result) << c.buttons[0] << c.buttons[1] << c.buttons[2];
    }
    MessageDialog d = Message({"Yes", "", "No"});
    const UiRect no = d.ButtonRect(2);
    // A press alone does not choose; the button is chosen on release inside it.
    d.OnEvent(Mouse(EventKind::MouseDown, no.x + 5, no.y + 5));
    EXPECT_FALSE(d.Done());
    d.OnEvent(Mouse(EventKind::MouseUp, no.x + 5, no.y + 5));
    EXPECT_EQ(d.Result(), 3);
    MessageDialog hidden = Message({"", "OK", ""});
    // Slot 0 has an empty label, so it is hidden, yet ButtonRect still gives a rectangle for it.
    const UiRect b1 = hidden.ButtonRect(0);  // hidden buttons take no clicks
    hidden.OnEvent(Mouse(EventKind::MouseDown, b1.x + 5, b1.y + 5));
    hidden.OnEvent(Mouse(EventKind::MouseUp, b1.x + 5, b1.y + 5));
    EXPECT_FALSE(hidden.Done());
}

TEST(MessageDialog, InputBoxReplacesTheSelectedDefault) {
    MessageDialog d(MessageSettings{}, MessagePictures{}, "Name?", {"", "OK", ""}, true, "Ann");
    d.Layout(640, 480);
    // The default "Ann" starts out selected, so the first typed character replaces it. "Bob" then
    // loses its last letter to Backspace (8), leaving "Bo".
    d.OnEvent(Char('B'));
    d.OnEvent(Char('o'));
    d.OnEvent(Char('b'));
    d.OnEvent(Key(8));
    d.OnEvent(Key(27));  // Escape closes too; the text is what the box holds
    EXPECT_TRUE(d.Done());
    EXPECT_EQ(d.InputText(), "Bo");
}

TEST(MessageDialog, EmptyAndHugeTextsStayInsideTheWindow) {
    MessageDialog empty = Message({"", "OK", ""}, "");
    EXPECT_GT(empty.Window().h, 0);
    std::string huge;
    // The text is about 100 KB, followed by one 1000-letter word that must be cut to fit a line.
    for (int i = 0; i < 20000; ++i) huge += "word ";  // 100 KB
    huge += std::string(1000, 'x');
    MessageDialog d = Message({"", "OK", ""}, huge);
    // However long the text, the window and the middle button stay within the 480-pixel screen and
    // some lines are kept.
    EXPECT_GE(d.Window().y, 0);
    EXPECT_LE(d.Window().y + d.Window().h, 480);
    EXPECT_LE(d.ButtonRect(1).y + d.ButtonRect(1).h, 480);
    EXPECT_FALSE(d.Lines().empty());
}

TEST(PopupMenu, SeparatorsAreNotCounted) {
    // The "-" entry is a separator: entries are numbered from 0 without it, so "b" is entry 1 and
    // its result is 1.
    PopupMenu m("a|-|b", 10, 10);
    m.Layout(640, 480);
    EXPECT_EQ(m.Entries(), 2);
    const UiRect b = m.EntryRect(1);
    m.OnEvent(Mouse(EventKind::MouseMove, b.x + 2, b.y + 2));
    m.OnEvent(Mouse(EventKind::MouseUp, b.x + 2, b.y + 2));
    EXPECT_EQ(m.Result(), 1);
    PopupMenu outside("a|b", 10, 10);
    outside.Layout(640, 480);
    // A press outside the menu closes it with -1.
    outside.OnEvent(Mouse(EventKind::MouseDown, 600, 400));
    EXPECT_EQ(outside.Result(), -1);
    PopupMenu keys("Open|Options|Quit", 0, 0);  // automatic hot keys: O, P, Q
    keys.Layout(640, 480);
    // Hot keys are picked per entry, skipping letters already taken, so 'p' chooses "Options".
    keys.OnEvent(Char('p'));
    EXPECT_EQ(keys.Result(), 1);
}

TEST(FileChooser, ListsMatchingFilesAndOpensFolders) {
    const fs::path dir = fs::temp_directory_path() / ("brindle_chooser_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    for (const char* f : {"b.txt", "A.TXT", "c.png", "sub/d.txt"}) std::ofstream(dir / f) << "x";
    // FirstPatterns takes the ';'-separated patterns of the first filter only. An empty filter
    // gives none.
    EXPECT_EQ(FileChooser::FirstPatterns("Text|*.txt;*.log|All|*.*"), (std::vector<std::string>{"*.txt", "*.log"}));
    EXPECT_TRUE(FileChooser::FirstPatterns("").empty());
    FileChooser c("Open", dir.string(), "", FileChooser::FirstPatterns("Text|*.txt"), false);
    c.Layout(640, 480);
    // The list has "..", the folder, then only the files matching *.txt; A.TXT matches despite its
    // case, and c.png is left out.
    ASSERT_EQ(c.Entries(), 4u);  // "..", the folder, then the files by name
    EXPECT_EQ(c.EntryName(0), "..");
    EXPECT_EQ(c.EntryName(1), "sub");
    EXPECT_EQ(c.EntryName(2), "A.TXT");
    EXPECT_EQ(c.EntryName(3), "b.txt");
    auto click = [&c](size_t row) {
        const UiRect r = c.RowRect(row);
        Event e = Mouse(EventKind::MouseUp, r.x + 3, r.y + 3);
        c.OnEvent(e);
    };
    click(1);
    // The first click selects the folder and the second opens it, after which only ".." and d.txt
    // are listed.
    click(1);  // a folder chosen twice opens
    EXPECT_EQ(fs::path(c.Folder()), dir / "sub");
    ASSERT_EQ(c.Entries(), 2u);
    click(1);
    // Enter with d.txt selected returns its full path inside the opened folder.
    c.OnEvent(Key(13));
    EXPECT_EQ(c.Result(), (dir / "sub" / "d.txt").string());
    FileChooser typed("Save", dir.string(), "new", {}, false);
    typed.Layout(640, 480);
    typed.OnEvent(Char('!'));
    // Escape gives an empty result even though the name box holds text.
    typed.OnEvent(Key(27));
    EXPECT_EQ(typed.Result(), "");
    fs::remove_all(dir);
}

TEST(RichText, PlainTextOfRtf) {
    // Text that is not RTF is returned unchanged, braces included.
    EXPECT_EQ(RichText_ToPlain("no rich text {here}"), "no rich text {here}");
    // Control words and the font and colour tables are dropped. \par becomes a newline, \'e9 is
    // read in the code page and returned as UTF-8, and escaped braces stay as text.
    EXPECT_EQ(RichText_ToPlain("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                               "\\f0\\fs20 Hello \\b world\\b0\\par Caf\\'e9 \\{x\\}\\par}"),
              "Hello world\nCaf\xC3\xA9 {x}");
    EXPECT_EQ(RichText_ToPlain("{\\rtf1{\\*\\generator x;}A\\u8364?B}"), "A\xE2\x82\xAC" "B");
    // Groups that are never closed still yield their text.
    EXPECT_EQ(RichText_ToPlain("{\\rtf1 unclosed {\\b bold"), "unclosed bold");
}

TEST(DialogScript, ReadsAnswersAndNamesBadLines) {
    std::deque<DialogAnswer> answers;
    std::string error;
    // Each line is a step number, a kind and its words. The "key down" line is not a dialog answer
    // and adds nothing, so six lines give five answers.
    ASSERT_TRUE(DialogScript_Parse("0 key down a\n2 dialog button 3\n2 dialog text hello # world\n"
                                   "3 dialog menu -1 # dismissed\n4 dialog color 0xFF\n5 dialog cancel\n",
                                   answers, error))
        << error;
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers[0].number, 3);
    // A text answer keeps everything after "text", '#' included, while after a number "# ..." is a
    // comment.
    EXPECT_EQ(answers[1].text, "hello # world");
    EXPECT_EQ(answers[2].number, -1);
    // Colours may be written in hex: 0xFF reads as 255.
    EXPECT_EQ(answers[3].number, 255);
    EXPECT_EQ(answers[4].kind, DialogAnswer::Kind::Cancel);
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"1 dialog button 4", "line 1: dialog button needs"},
        {"\nx dialog cancel", "line 2: a dialog answer needs a step"},
        {"1 dialog shout", "line 1: dialog answer must be"},
        {"1 dialog cancel now", "line 1: unexpected 'now'"},
        {"1 dialog color red", "line 1: dialog color needs"},
    };
    for (const auto& b : bad) {
        answers.clear();
        EXPECT_FALSE(DialogScript_Parse(b.text, answers, error)) << b.text;
        // Each error must begin with the line number and its message; rfind at position 0 tests
        // for that prefix.
        EXPECT_EQ(error.rfind(b.error, 0), 0u) << error;
    }
}

// ---- through the functions, headless: scripted answers or defaults

class DialogFunctions : public LibraryTest {
  protected:
    void SetUp() override {
        // A separate folder per test and process keeps the registry store of one test away from
        // the others.
        dir_ = fs::temp_directory_path() / ("brindle_dialogs_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Host_Of(game).files.registryDir = (dir_ / "registry").string();
        // Highscore entries are encoded with this game id, as DamagedHighscoreStore relies on when
        // it writes an entry for game 42.
        game.gameId = 42;
    }
    void TearDown() override { fs::remove_all(dir_); }
    void Answer(const char* line) {
        std::string error;
        // Each answer is queued at step 0, ahead of the next dialog call.
        ASSERT_TRUE(DialogScript_Parse(std::string("0 dialog ") + line, Dialogs_Of(game).answers, error)) << error;
    }
    fs::path dir_;
};

TEST_F(DialogFunctions, ScriptedAnswersAndDefaults) {
    const struct {
        const char* answer;  // nullptr: none
        const char* name;
        std::initializer_list<RValue> args;
        double want;
    } cases[] = {
        {"cancel", "show_question", {S("q")}, 0},
        {nullptr, "show_question", {S("q")}, 1},
        {"button 3", "show_question", {S("q")}, 0},
        {"button 2", "show_message_ext", {S("Go?"), S(""), S("&Yes"), S("")}, 2},
        {"button 1", "show_message_ext", {S("Go?"), S(""), S("&Yes"), S("")}, 2},  // hidden: the default
        {"text 12x", "get_integer", {S("n"), R(7)}, 7},
        {"text 42", "get_integer", {S("n"), R(7)}, 42},
        {nullptr, "get_integer", {S("n"), R(6.5)}, 6},
        {"menu 1", "show_menu", {S("a|-|b"), R(9)}, 1},
        {"cancel", "show_menu", {S("a|-|b"), R(9)}, 9},
        {"menu 5", "show_menu_pos", {R(0), R(0), S("a|-|b"), R(9)}, 9},
        {"color 255", "get_color", {R(0)}, 255},
        {"cancel", "get_color", {R(0)}, -1},
        {nullptr, "get_color", {R(0xFF0000)}, 0xFF0000},
    };
    for (const auto& c : cases) {
        if (c.answer) Answer(c.answer);
        EXPECT_EQ(Real(c.name, c.args), c.want) << c.name << " " << (c.answer ? c.answer : "-");
    }
    // Every queued answer has been used by one call each.
    EXPECT_TRUE(Dialogs_Of(game).answers.empty());
    Answer("text Bob");
    EXPECT_EQ(Str("get_string", {S("Name?"), S("Ann")}), "Bob");
    Answer("cancel");
    EXPECT_EQ(Str("get_open_filename", {S("Text|*.txt"), S("a.txt")}), "");
    Answer("text b.txt");
    // A relative file name is resolved against the current folder.
    EXPECT_EQ(Str("get_save_filename", {S("Text|*.txt"), S("a.txt")}), (fs::current_path() / "b.txt").string());
    // Enter in a folder chooser chooses the folder it shows.
    EXPECT_EQ(Str("get_directory", {RValue(dir_.string())}), dir_.string());
    Answer("cancel");
    EXPECT_EQ(Str("get_directory_alt", {S("Where?"), S("")}), "");
}

TEST_F(DialogFunctions, RecordedOutcomesGiveTheSameAnswersAgain) {
    std::vector<DialogAnswer> recorded;
    // onAnswered receives one DialogAnswer for each dialog the calls show. The test then queues
    // those answers again to check that replaying them gives the same results.
    Dialogs_Of(game).onAnswered = [&recorded](const DialogAnswer& a) { recorded.push_back(a); };
    const struct {
        const char* answer;
        const char* name;
        std::initializer_list<RValue> args;
    } cases[] = {
        {"button 3", "show_question", {S("q")}},
        {"cancel", "show_message", {S("m")}},
        {"text 42", "get_integer", {S("n"), R(7)}},
        {"menu 1", "show_menu", {S("a|b"), R(9)}},
        {"cancel", "get_color", {R(0)}},
        {"color 77", "get_color", {R(0)}},
        {"cancel", "get_open_filename", {S(""), S("x")}},
    };
    auto shown = [](const RValue& v) { return v.isReal() ? std::to_string(v.val) : v.str(); };
    std::vector<std::string> first;
    for (const auto& c : cases) {
        Answer(c.answer);
        first.push_back(shown(Call(c.name, c.args)));
    }
    // Each of the seven calls reported exactly one answer.
    ASSERT_EQ(recorded.size(), std::size(cases));
    const std::vector<DialogAnswer> replay = recorded;
    recorded.clear();
    for (const DialogAnswer& a : replay) Dialogs_Of(game).answers.push_back(a);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(shown(Call(cases[i].name, cases[i].args)), first[i]) << cases[i].name;
        ASSERT_LT(i, recorded.size());
        // The answers recorded during the replay must read the same as the ones queued.
        EXPECT_EQ(DialogAnswer_Text(recorded[i]), DialogAnswer_Text(replay[i]));
    }
}

TEST_F(DialogFunctions, EmptyAndHugeMessages) {
    // The 100 KB text gets a '#' at index 500, so it also holds a character that scripts treat as
    // a comment.
    std::string huge(100 * 1024, 'a');
    huge[500] = '#';
    Call("show_message", {S("")});
    Call("show_message", {RValue(huge)});
    // A menu of nothing but separators, or an empty one, has no entries, so the default -7 is
    // returned.
    EXPECT_EQ(Real("show_menu", {RValue(std::string(100 * 1024, '|')), R(-7)}), -7);
    EXPECT_EQ(Real("show_menu", {S(""), R(-7)}), -7);
    Answer("text x");
    EXPECT_EQ(Str("get_string", {RValue(huge), RValue(huge)}), "x");
}

TEST_F(DialogFunctions, HighscoreTable) {
    // A cleared table has ten places, each "<nobody>" with 0.
    Call("highscore_clear", {});
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(Str("highscore_name", {R(i)}), "<nobody>");
        EXPECT_EQ(Real("highscore_value", {R(i)}), 0);
    }
    // Ten scores from 100 down to 10 fill every place.
    for (int i = 0; i < 10; ++i) Call("highscore_add", {RValue("p" + std::to_string(i)), R(100 - 10 * i)});
    // The new 100 goes after the existing 100, so p9 with 10 drops off and place 10 becomes p8's
    // 20.
    Call("highscore_add", {S("A"), R(100)});  // an equal score stays ahead
    EXPECT_EQ(Str("highscore_name", {R(1)}), "p0");
    EXPECT_EQ(Str("highscore_name", {R(2)}), "A");
    EXPECT_EQ(Real("highscore_value", {R(10)}), 20);
    Call("highscore_add", {S("low"), R(5)});
    // 5 is below place 10 and leaves the table as it was.
    EXPECT_EQ(Real("highscore_value", {R(10)}), 20);
    // Places 0 and 11 lie outside the table and read as empty.
    EXPECT_EQ(Str("highscore_name", {R(0)}), "<nobody>");
    EXPECT_EQ(Real("highscore_value", {R(11)}), 0);
    // highscore_add_current asks only for a score above place 10.
    game.world.score = 20;
    Call("highscore_add_current", {});
    // 20 only equals place 10's score, so no name is asked for and nothing is written to the error
    // stream.
    EXPECT_EQ(errors, "");
    game.world.score = 21;
    Answer("text Zed");
    Call("highscore_add_current", {});
    // 21 is higher, so the congratulation is shown, through the error stream in a headless run,
    // and the typed name takes place 10.
    EXPECT_NE(errors.find("You reached a place in the highscore table."), std::string::npos);
    EXPECT_EQ(Str("highscore_name", {R(10)}), "Zed");
    // The window: the new place is named with the typed text.
    Answer("text Winner");
    // highscore_show with 1000 places the score first and names it with the queued text.
    Call("highscore_show", {R(1000)});
    EXPECT_EQ(Str("highscore_name", {R(1)}), "Winner");
    EXPECT_EQ(Real("highscore_value", {R(1)}), 1000);
    Call("highscore_set_strings", {S("T"), S("-"), S("x")});
    Call("highscore_clear", {});
    // The second string of highscore_set_strings is the name that empty places now show.
    EXPECT_EQ(Str("highscore_name", {R(3)}), "-");
}

TEST_F(DialogFunctions, DamagedHighscoreStore) {
    Call("highscore_add", {S("kept"), R(50)});
    ASSERT_EQ(Str("highscore_name", {R(1)}), "kept");
    // Find the key's values file and damage it.
    fs::path values;
    // The registry store keeps each key's values in a values.json file, found here under the
    // store's folder.
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "registry")) {
        if (e.path().filename() == "values.json") values = e.path();
    }
    ASSERT_FALSE(values.empty());
    // Overwriting the file with truncated JSON makes every place read as empty.
    std::ofstream(values, std::ios::binary) << "{\"Rank1\": {\"string\": ";
    EXPECT_EQ(Str("highscore_name", {R(1)}), "<nobody>");
    EXPECT_EQ(Real("highscore_value", {R(1)}), 0);
    // While the file cannot be read, adding and clearing leave it byte for byte as it was.
    Call("highscore_add", {S("new"), R(70)});  // nothing is written over the damaged file
    Call("highscore_clear", {});
    std::ifstream in(values, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\"Rank1\": {\"string\": ");
    // Values that are not entry texts read as empty places.
    std::ofstream(values, std::ios::binary)
        << "{\"Rank1\": {\"string\": \"ZZZZ\"}, \"Rank2\": {\"binary\": \"00ff\"}, \"Rank3\": {\"string\": \""
        << Highscore_Encode("ok", 3, 42) << "\"}}";
    EXPECT_EQ(Str("highscore_name", {R(1)}), "<nobody>");
    EXPECT_EQ(Str("highscore_name", {R(2)}), "<nobody>");
    EXPECT_EQ(Str("highscore_name", {R(3)}), "ok");
    EXPECT_EQ(Real("highscore_value", {R(3)}), 3);
}

TEST_F(DialogFunctions, SettingsFailuresAndSplashFiles) {
    Call("message_background", {R(3)});
    // Out-of-range choices of background and button are reported, not applied.
    EXPECT_NE(errors.find("Trying to set a non-existing message background"), std::string::npos);
    Call("message_button", {R(-1)});
    EXPECT_NE(errors.find("Trying to set a non-existing message button"), std::string::npos);
    Call("splash_show_image", {S("missing.png"), R(0)});
    EXPECT_NE(errors.find("Image file not found."), std::string::npos);
    Call("splash_show_text", {S("missing.rtf"), R(0)});
    EXPECT_NE(errors.find("Text file not found."), std::string::npos);
    // A 130-character name is refused with the message about the name's length.
    Call("splash_show_video", {RValue(std::string(130, 'v')), R(0)});
    EXPECT_NE(errors.find("Video file not found (or name too long)."), std::string::npos);
    Call("splash_show_web", {S("http://example.invalid/"), R(0)});
    EXPECT_NE(errors.find("Failed to display the webpage"), std::string::npos);
    const fs::path text = dir_ / "t.rtf";
    std::ofstream(text) << "{\\rtf1 Hello\\par there}";
    Call("splash_show_text", {RValue(text.string()), R(0)});
    // A splash of RTF text is shown in a headless run as its plain text in the error stream.
    EXPECT_NE(errors.find("Hello\nthere"), std::string::npos);
    // load_info gives 0 for a missing file and 1 once a file is read; show_info then shows that
    // file's text.
    EXPECT_EQ(Real("load_info", {S("missing.txt")}), 0);
    EXPECT_EQ(Real("load_info", {RValue(text.string())}), 1);
    Call("show_info", {});
    EXPECT_NE(errors.find("Hello\nthere"), std::string::npos);
    // Splash flags are rounded first: 0.5 is false.
    Call("splash_set_stop_key", {R(0.5)});
    EXPECT_FALSE(Dialogs_Of(game).splash.stopKey);
    Call("splash_set_stop_key", {R(0.6)});
    EXPECT_TRUE(Dialogs_Of(game).splash.stopKey);
    Call("show_image", {S("missing.png"), R(1), R(0)});
    // show_image's second argument sets the splash to full screen, and the call clears the
    // main-window flag.
    EXPECT_TRUE(Dialogs_Of(game).splash.fullscreen);
    EXPECT_FALSE(Dialogs_Of(game).splash.main);
    Call("message_alpha", {R(0.5)});
    // Alpha is kept in steps of 1/255: 0.5 × 255 = 127.5 is stored as 128.
    EXPECT_DOUBLE_EQ(Dialogs_Of(game).message.alpha, 128 / 255.0);
    Call("message_text_font", {S(""), R(-1), R(255), R(7)});
    EXPECT_EQ(Dialogs_Of(game).message.textFont.color, 255);
    // An empty name and a size of -1 leave the default size of 10, while style 7 leaves the style
    // at 0 and the colour 255 is taken.
    EXPECT_EQ(Dialogs_Of(game).message.textFont.size, 10);
    EXPECT_EQ(Dialogs_Of(game).message.textFont.style, 0);
}

}  // namespace
}  // namespace brindle::test
