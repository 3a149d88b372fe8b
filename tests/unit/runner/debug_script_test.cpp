// The debug lines of the input format: the commands they give and the lines that are refused.
#include <gtest/gtest.h>

#include "runner/debug_run.h"
#include "runner/harness.h"

namespace brindle {
namespace {

TEST(DebugScript, LinesGiveCommandsByRound) {
    std::string error;
    // Only debug lines are kept, so the key line drops out and seven lines give six commands,
    // keyed by round in line order; both commands at round 5 are kept.
    auto script = DebugScript_Parse(
        "0 key down left\n2 debug pause   # hold\n4 debug step\n5 debug exec s = \"#\" + string(x)\n"
        "5 debug watch  x * 2 \n6 debug select obj_ball\n7 debug run\n",
        error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->size(), 6u);
    auto it = script->begin();
    // The "# hold" after pause is a comment and is stripped.
    EXPECT_EQ(it->first, 2);
    EXPECT_EQ(it->second.action, DebugAction::Pause);
    ++it;
    EXPECT_EQ(it->second.action, DebugAction::Step);
    ++it;
    // Inside exec text a '#' is part of the code, not the start of a comment.
    EXPECT_EQ(it->second.text, "s = \"#\" + string(x)");  // code keeps its '#'
    ++it;
    // Surrounding spaces are trimmed from the watch text.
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
         "line 2: debug action must be pause, step, run, restart, end, exec, watch, edit or select"},
        {"1 debug exec   \n", "line 1: debug exec needs its text"},
        {"1 debug watch\n", "line 1: debug watch needs its text"},
        {"1 debug pause now\n", "line 1: unexpected 'now' at the end of the line"},
        {"1 debug edit x + 1\n", "line 1: debug edit needs a watch number and its text"},
        {"1 debug edit 0 x\n", "line 1: debug edit needs a watch number and its text"},
        {"1 debug edit 2\n", "line 1: debug edit needs a watch number and its text"},
        {"1 debug edit 2+x\n", "line 1: debug edit needs a watch number and its text"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DebugScript_Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// A recorded command reads back as the same command at the same loop round.
TEST(DebugScript, WrittenLinesReadBackTheSameCommand) {
    const DebugCommand commands[] = {
        {DebugAction::Pause, "", 0},      {DebugAction::Step, "", 0},
        {DebugAction::Run, "", 0},        {DebugAction::Restart, "", 0},
        {DebugAction::End, "", 0},        {DebugAction::Exec, "s = \"# not a comment\"", 0},
        {DebugAction::Watch, "x * 2", 0}, {DebugAction::Select, "100001", 0},
        {DebugAction::Edit, "12 - y", 3},
    };
    for (const DebugCommand& c : commands) {
        // Each command is written at round 41 and parsed back, so the line format and the parser
        // must stay in step, including exec text that holds a quoted '#'.
        const std::string line = DebugScript_Line(41, c);
        std::string error;
        auto script = DebugScript_Parse(line + "\n", error);
        ASSERT_TRUE(script && script->size() == 1) << line << ": " << error;
        EXPECT_EQ(script->begin()->first, 41) << line;
        EXPECT_EQ(script->begin()->second.action, c.action) << line;
        EXPECT_EQ(script->begin()->second.text, c.text) << line;
        EXPECT_EQ(script->begin()->second.watch, c.watch) << line;
    }
    // Shows the written layout: round, "debug", the action, the watch number for edit, then the
    // text.
    EXPECT_EQ(DebugScript_Line(7, {DebugAction::Edit, "a", 2}), "7 debug edit 2 a");
}

}  // namespace
}  // namespace brindle
