// The library seen from game code: programs compiled and run as brindle exec runs them, with the
// debug messages they print joined by "|".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "script/constant_eval.h"
#include "script/constants.h"
#include "script/scripts.h"

namespace brindle {
namespace {

// Runs whole programs as the runner would and joins each show_debug_message text into out, using
// "|" between messages but not before the first.
class Snippets : public ::testing::Test {
  protected:
    Snippets() {
        game.onDebugMessage = [this](std::string_view m) {
            if (!out.empty()) out += "|";
            out += m;
        };
    }

    // Clears the previous run's messages, silences stdout and stderr while the program runs, and
    // keeps stderr so a nonzero status reports the program's own diagnostics.
    std::string Run(const std::string& code) {
        out.clear();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = Script_RunProgram(game, code, false, {});
        ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0) << code << "\n" << err;
        return out;
    }

    Game game;
    std::string out;
};

// Defines the constants as the preparing stage does, collecting the message boxes.
bool Define(Game& game, std::vector<std::string>& boxes) {
    // Routes each constant's text through Constant_Evaluate and collects message boxes in place of
    // showing them, so tests can assert on the exact messages.
    ConstantHooks hooks;
    hooks.evaluate = [&game](std::string_view text, RValue& out) {
        return Constant_Evaluate(game, text, out);
    };
    hooks.messageBox = [&boxes](std::string_view m) { boxes.emplace_back(m); };
    return Constant_DefineAll(game, hooks);
}

// string() of a non-integer prints two decimals, so pi shows as 3.14 and 1/3 as 0.33.
// string_length counts the two-byte é as one character.
TEST_F(Snippets, LibraryFromGameCode) {
    const struct {
        const char* code;
        const char* out;
    } cases[] = {
        {"show_debug_message(string(7.126)); show_debug_message(1/3); show_debug_message(-17)",
         "7.13|0.33|-17"},
        {"random_set_seed(0); show_debug_message(irandom(99))", "0"},
        {"show_debug_message(string_copy(\"hello\", 0, 2) + string_char_at(\"hello\", 6) + \"!\")", "he!"},
        {"show_debug_message(max(\"apple\", \"Banana\")); show_debug_message(median(4, 1, 3, 2))", "apple|2"},
        {"show_debug_message(point_direction(0, 0, -1, 0)); show_debug_message(lengthdir_x(10, 90))",
         "180|0"},
        {"show_debug_message(c_red); show_debug_message(vk_enter + ev_user0); show_debug_message(pi)",
         "255|23|3.14"},
        {"show_debug_message(real(\"  12.5 \") * 2); show_debug_message(string_format(3.14159, 8, 3))",
         "25|   3.142"},
        {"show_debug_message(string_length(\"h\u00E9llo\")); show_debug_message(round(2.5) + round(3.5))",
         "5|6"},
        {"s = \"\"; for (i = 1; i <= string_length(\"abc\"); i += 1) s = string_char_at(\"abc\", i) + s; "
         "show_debug_message(s)",
         "cba"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.code), c.out) << c.code;
}

TEST_F(Snippets, SameSeedSameNumbers) {
    const std::string code =
        "random_set_seed(2024); s = \"\"; repeat (5) s += string(irandom_range(1, 6)) + string(choose(\"a\", "
        "\"b\")); show_debug_message(s)";
    // Five dice values of one digit each plus five one-letter choices make exactly 10 characters.
    std::string first = Run(code);
    EXPECT_EQ(first.size(), 10u);
    EXPECT_EQ(Run(code), first);
}

// The game's own definitions override built-in names (c_red becomes 1), and a constant may use one
// defined before it: base is 21, so twice is 42.
TEST_F(Snippets, GameConstantsAreCompiledValues) {
    game.constantDefs = {
        {"c_red", "1"}, {"base", "20 + 1"}, {"twice", "base * 2"}, {"joined", "\"ab\" + \"cd\""}};
    std::vector<std::string> boxes;
    ASSERT_TRUE(Define(game, boxes));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Run("show_debug_message(c_red); show_debug_message(twice); show_debug_message(joined)"),
              "1|42|abcd");
}

// Without onMessageBox the message goes to stderr. With it, the same text goes to the box, double
// space included.
TEST_F(Snippets, PreparingStageDefinesTheGameConstants) {
    game.constantDefs = {{"speed", "4 * 2"}};
    ASSERT_TRUE(Constant_PrepareAll(game));
    EXPECT_EQ(Run("show_debug_message(speed)"), "8");
    Game bad;
    bad.constantDefs = {{"1x", "1"}};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Constant_PrepareAll(bad));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Constant name 1x  is not valid."),
              std::string::npos);
    // A runner shows the message in its message box.
    Game boxed;
    boxed.constantDefs = {{"1x", "1"}};
    std::string shown;
    boxed.onMessageBox = [&shown](std::string_view m) { shown = m; };
    EXPECT_FALSE(Constant_PrepareAll(boxed));
    EXPECT_EQ(shown, "Constant name 1x  is not valid.");
}

// Definitions are evaluated in order, so "later" fails because "early" is not yet defined. Each
// case uses a fresh Game and expects exactly one box, with the script error flag left clear.
TEST_F(Snippets, BadGameConstantsStopWithTheirMessage) {
    const struct {
        std::vector<GameConstant> defs;
        const char* box;
    } cases[] = {
        {{{"later", "early * 2"}, {"early", "1"}}, "Value for constant later  is not valid."},
        {{{"x", "1 +"}}, "Value for constant x  is not valid."},
        {{{"y", "sqrt(\"a\" + 1)"}}, "Value for constant y  is not valid."},
        {{{"my-const", "1"}}, "Constant name my-const  is not valid."},
    };
    for (const auto& c : cases) {
        Game fresh;
        std::vector<std::string> shown;
        fresh.constantDefs = c.defs;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Define(fresh, shown)) << c.box;
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown, std::vector<std::string>{c.box});
        EXPECT_FALSE(fresh.script.errflag);
    }
}

}  // namespace
}  // namespace brindle
