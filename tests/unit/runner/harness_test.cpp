/*
 * Tests the run harness: InputScript_Parse turns lines of "step device action arguments" into the
 * events of each step and reports bad lines with their numbers, key names have aliases, and
 * Harness_Run runs a TestWorld game for a bounded number of frames with scripted input and returns
 * an exit status. The run tests check which events fired, at which step, and how many steps ran.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../world/world_fixture.h"
#include "runner/harness.h"

namespace brindle::test {
namespace {

TEST(InputScript, ParsesEventsAndReportsBadLines) {
    std::string error;
    auto script = InputScript_Parse(
        "# comment\n0 key down left\n2 key tap a   # a tap is down now, up next step\n"
        "3 mouse move 10 20.5\n3 mouse down right\n4 mouse wheel up\n5 key up 37\n",
        error);
    ASSERT_TRUE(script) << error;
    using platform::EventKind;
    // "left" becomes 37, and the letter a becomes the code of upper-case 'A'.
    EXPECT_EQ(script->at(0)[0].key, 37);
    EXPECT_EQ(script->at(2)[0].kind, EventKind::KeyDown);
    EXPECT_EQ(script->at(2)[0].key, 'A');
    // A tap is a press at its own step and a release at the next, and that release comes before
    // the step's own events: at step 3 the KeyUp, then the move, then the right button as button
    // 2.
    EXPECT_EQ(script->at(3)[0].kind, EventKind::KeyUp);  // the tap's release comes first at step 3
    // Mouse coordinates keep their fraction.
    EXPECT_EQ(script->at(3)[1].y, 20.5);
    EXPECT_EQ(script->at(3)[2].button, 2);
    EXPECT_EQ(script->at(4)[0].kind, EventKind::MouseWheel);
    EXPECT_EQ(script->at(4)[0].wheel, 1);
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"x key down a", "line 1: a step number"},
        {"\n1 key down nosuchkey", "line 2: unknown key 'nosuchkey'"},
        {"1 key down rigth", "line 1: unknown key 'rigth' (did you mean 'right'?)"},
        {"1 key down escpe", "line 1: unknown key 'escpe' (did you mean 'escape'?)"},
        {"1 joystick down a", "line 1: device must be key, mouse, window or dialog"},
        {"1 mouse down left extra", "line 1: unexpected 'extra'"},
        {"1 mouse move 3", "line 1: mouse move needs x and y"},
        {"-1 key down a", "line 1: a step number"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(InputScript_Parse(b.text, error)) << b.text;
        // rfind at position 0 checks only that the error starts with the expected text; a
        // near-miss key name adds a suggestion, and a negative step is refused like a non-number.
        EXPECT_EQ(error.rfind(b.error, 0), 0u) << error;
    }
}

TEST(InputScript, KeyNamesPeopleTypeAreAliases) {
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {{"esc", 27}, {"Escape", 27}, {"ctrl", 17}, {"CONTROL", 17}, {"return", 13},
                 {"enter", 13}, {"space", 32}, {"del", 46}, {"pgdn", 34}};
    // Aliases match in any letter case, so "Escape" and "CONTROL" work as well as "esc" and
    // "ctrl".
    for (const auto& c : cases) {
        std::string error;
        auto script = InputScript_Parse(std::string("0 key down ") + c.name, error);
        ASSERT_TRUE(script) << c.name << ": " << error;
        EXPECT_EQ(script->at(0)[0].key, c.code) << c.name;
    }
}

TEST(Harness, BoundedRunFeedsScriptedInputAndEndsTheGame) {
    TestWorld t;
    int32_t a = t.AddObject("a");
    t.On(a, ev_keypress, 'A',
         [&](CInstance*, CInstance*) { t.log.push_back("press@" + std::to_string(t.w.Run_StepCount)); });
    t.On(a, ev_keyrelease, 'A',
         [&](CInstance*, CInstance*) { t.log.push_back("release@" + std::to_string(t.w.Run_StepCount)); });
    t.Log(a, ev_other, ev_game_end, "gameend");
    CRoomRecord rec;
    rec.r_instances = {TestWorld::Placed(a, 100001)};
    t.AddRoom("r", rec);
    const std::string path = testing::TempDir() + "/harness_input.txt";
    std::ofstream(path) << "1 key tap a\n";
    HarnessOptions opts;
    opts.headless = true;
    opts.frames = 4;
    opts.seed = 7;
    opts.inputFile = path;
    EXPECT_EQ(Harness_Run(t.game, opts), kExitClean);
    // The tap at step 1 gives a press at step 1 and a release at step 2, and the game end event
    // still runs once the four frames are done.
    EXPECT_EQ(t.Joined(), "press@1 release@2 gameend@100001");
    EXPECT_EQ(t.w.Run_StepCount, 4);
    opts.inputFile = testing::TempDir() + "/no_such_input.txt";
    testing::internal::CaptureStderr();
    // A missing input file gives the usage status; stderr is captured only to keep the message out
    // of the test output.
    EXPECT_EQ(Harness_Run(t.game, opts), kExitUsage);
    testing::internal::GetCapturedStderr();
}

TEST(Harness, FatalErrorGivesItsOwnExitStatusAfterTheEndEvents) {
    TestWorld t;
    int32_t a = t.AddObject("a");
    // Only one room is added, so requesting room 99 from the step event fails during the first
    // step.
    t.On(a, ev_step, 0, [&](CInstance*, CInstance*) { Run_RoomRequest(t.game, 99, 0); });
    t.Log(a, ev_other, ev_room_end, "roomend");
    CRoomRecord rec;
    rec.r_instances = {TestWorld::Placed(a, 100001)};
    t.AddRoom("r", rec);
    HarnessOptions opts;
    opts.frames = 10;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Harness_Run(t.game, opts), kExitFatal);
    testing::internal::GetCapturedStderr();
    // Even on the fatal path the room end event runs before the harness returns, and the step
    // count stays 0 because the first step never completed.
    EXPECT_EQ(t.Joined(), "roomend@100001");
    EXPECT_EQ(t.w.Run_StepCount, 0);
}

}  // namespace
}  // namespace brindle::test
