/*
 * Checks that show_debug_message writes each value as a line on standard output and hands the same
 * text, without the line feed, to game.onDebugMessage. Whole reals print bare, others with two
 * decimals (1/3 gives 0.33), and an empty string gives an empty line.
 */
#include "../library_fixture.h"

namespace brindle::test {
namespace {

using Debug = LibraryTest;

TEST_F(Debug, MessagesGoToStandardOutputAndTheListener) {
    std::vector<std::string> heard;
    game.onDebugMessage = [&](std::string_view m) { heard.emplace_back(m); };
    ::testing::internal::CaptureStdout();
    for (RValue v : {S("hi there"), R(5), R(-2.5), R(1.0 / 3), S("")}) Call("show_debug_message", {v});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hi there\n5\n-2.50\n0.33\n\n");
    EXPECT_EQ(heard, (std::vector<std::string>{"hi there", "5", "-2.50", "0.33", ""}));
}

}  // namespace
}  // namespace brindle::test
