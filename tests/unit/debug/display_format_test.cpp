// The debug window's display format of values and its fixed pages of built-in variables.
#include <gtest/gtest.h>

#include <string>

#include "debug/debugger.h"
#include "game/game.h"
#include "script/scripts.h"

namespace brindle {
namespace {

// One real paired with the text the debug display must show for it.
struct FormatCase {
    double value;
    const char* expect;
};

// Fractional reals use the fewest decimals in steps of two, up to ten: 0.125 needs three and gets
// four, and 1/3 is cut at ten. Values that round to a whole number at that precision print without
// decimals, and −0 prints as "0".
TEST(DebugDisplay, RealsTakeTheFewestDecimalsThatHoldThem) {
    const FormatCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {3.0, "3"},
        {-42.0, "-42"},
        {2.9999999999999, "3"},
        {1e-13, "0"},
        {1.5, "1.50"},
        {-2.25, "-2.25"},
        {0.125, "0.1250"},
        {0.015625, "0.015625"},
        {1.0 / 256, "0.00390625"},
        {1.0 / 3, "0.3333333333"},
        {1234567.5, "1234567.50"},
        {1e15 + 0.5, "1000000000000000.50"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Debug_FormatReal(c.value), c.expect) << c.value;
    // Strings pass through unchanged, while reals go through the same real formatting.
    EXPECT_EQ(Debug_FormatValue(RValue(std::string("x: 1.5"))), "x: 1.5");
    EXPECT_EQ(Debug_FormatValue(RValue(7.5)), "7.50");
}

// Names are padded so values start at column 20: "mouse_x:" is 8 characters, then 12 spaces. Lines
// end in CR LF, and groups are split by 32 underscores.
TEST(DebugDisplay, PagesPadNamesAndSeparateGroups) {
    Game game;
    Script_Init(game);
    game.world.score = 12.5;
    const std::string page = Debug_GlobalPage(game);
    EXPECT_EQ(page.substr(0, 22), "mouse_x:            0\r");
    EXPECT_NE(
        page.find("keyboard_string:    \r\n" + std::string(32, '_') + "\r\nscore:              12.50\r\n"),
        std::string::npos);
    EXPECT_NE(page.find("\r\nerror_last:         \r\n"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 2), "\r\n");
    // An unknown instance id and an unknown object name both give the same message.
    EXPECT_EQ(Debug_InstancePage(game, "100001"), "NO SUCH INSTANCE EXISTS");
    EXPECT_EQ(Debug_InstancePage(game, "nosuchobject"), "NO SUCH INSTANCE EXISTS");
}

}  // namespace
}  // namespace brindle
