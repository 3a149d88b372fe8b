// The debug lines of the input format: the commands they give and the lines that are refused.
#include <gtest/gtest.h>

#include "runner/debug_run.h"
#include "runner/harness.h"

namespace brindle {
namespace {

TEST(DebugScript, LinesGiveCommandsByRound) {
    std::string error;
    auto script = DebugScript_Parse(
        "0 key down left\n2 debug pause   # hold\n4 debug step\n5 debug exec s = \"#\" + string(x)\n"
        "5 debug watch  x * 2 \n6 debug select obj_ball\n7 debug run\n",
        error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->size(), 6u);
    auto it = script->begin();
    EXPECT_EQ(it->first, 2);
    EXPECT_EQ(it->second.action, DebugAction::Pause);
    ++it;
    EXPECT_EQ(it->second.action, DebugAction::Step);
    ++it;
    EXPECT_EQ(it->second.text, "s = \"#\" + string(x)");  // code keeps its '#'
    ++it;
    EXPECT_EQ(it->second.text, "x * 2");
    ++it;
    EXPECT_EQ(it->second.text, "obj_ball");
    // The other readers of the file leave debug lines alone.
    EXPECT_TRUE(InputScript_Parse("3 debug exec a = 1 # not a comment\n", error)) << error;
}

TEST(DebugScript, BadLinesAreRefusedWithTheirNumber) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 debug\n", "line 1: debug needs an action"},
        {"\n1 debug jump\n",
         "line 2: debug action must be pause, step, run, restart, end, exec, watch or select"},
        {"1 debug exec   \n", "line 1: debug exec needs its text"},
        {"1 debug watch\n", "line 1: debug watch needs its text"},
        {"1 debug pause now\n", "line 1: unexpected 'now' at the end of the line"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DebugScript_Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace brindle
