// The action functions of the drag-and-drop library called as the action runner calls them: on an
// instance of a running room, with the relative option on or off.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../world/world_fixture.h"
#include "runner/families.h"
#include "script/functions.h"
#include "ui/dialog_state.h"
#include "world/lib/builtin_vars.h"

namespace brindle::test {
namespace {

// Fixture with one object, obj, and one 100 by 80 room holding a single instance of it, id 100001
// at (10, 20); create and no-more-lives events are logged, and each test calls action functions on
// that instance through Call.
class ActionFunctions : public ::testing::Test {
  protected:
    // The built-ins are registered before the world starts, and the log is cleared after Start, so
    // only events raised by a test's own calls remain in it.
    ActionFunctions() {
        Functions_RegisterAll(world.game.script.functions);
        obj = world.AddObject("obj");
        CRoomRecord rec;
        rec.r_width = 100;
        rec.r_height = 80;
        rec.r_instances.push_back(TestWorld::Placed(obj, 100001, 10, 20));
        world.AddRoom("room", rec);
        world.Log(obj, ev_create, 0, "create");
        world.Log(obj, ev_other, ev_no_more_lives, "nolives");
        // With last_instance_id at 100100, instances created by a test get 100101, then 100102.
        world.w.last_instance_id = 100100;
        world.Start();
        world.log.clear();
        // Found by its id; most tests assert it is not null before using it.
        self = Instance_FindId(world.game, 100001);
    }

    // Calls a built-in by name, as the action runner would, on self and with the relative flag set
    // for that call only; standard error is captured into errors so a test can look for the
    // message an action reports. An unknown name fails the test and returns a default RValue.
    RValue Call(const char* name, std::initializer_list<RValue> args, bool relative = false) {
        const FunctionRegistry& registry = world.game.script.functions;
        const int32_t index = registry.FindBuiltIn(name);
        EXPECT_GE(index, 0) << name;
        RValue result;
        if (index < 0) return result;
        std::vector<RValue> argv(args);
        // The routine gets the real count separately, while argv is padded with default values up
        // to kMaxArguments.
        argv.resize(kMaxArguments);
        world.game.script.relative = relative ? 1 : 0;
        // Self and other are both the fixture's instance.
        CallContext ctx{world.game, self, self};
        ::testing::internal::CaptureStderr();
        registry.At(index).f_routine(ctx, static_cast<int>(args.size()), argv.data(), result);
        // errors holds only the last call's output, so each check on it follows the call that
        // should report.
        errors = ::testing::internal::GetCapturedStderr();
        // Reset so that a relative call never carries over to the next one.
        world.game.script.relative = 0;
        return result;
    }

    TestWorld world;
    int32_t obj = -1;
    CInstance* self = nullptr;
    std::string errors;
};

// Shorthands for real and string arguments.
RValue R(double v) {
    return RValue(v);
}
RValue S(const char* s) {
    return RValue(std::string(s));
}

TEST_F(ActionFunctions, MoveByTheNineButtons) {
    ASSERT_NE(self, nullptr);
    self->SetDirection(90);
    self->SetSpeed(3);
    // Nine zeros select no button: speed and direction stay as they were.
    Call("action_move", {S("000000000"), R(4)});
    EXPECT_EQ(self->i_speed, 3);
    EXPECT_EQ(self->i_direction, 90);
    // Only the middle button: the instance stops.
    Call("action_move", {S("000010000"), R(4)});
    EXPECT_EQ(self->i_speed, 0);
    EXPECT_EQ(self->i_direction, 0);
    // The first button gives direction 225 at the given speed 4.
    Call("action_move", {S("100000000"), R(4)});
    EXPECT_EQ(self->i_direction, 225);
    EXPECT_EQ(self->i_speed, 4);
    // Relative: the speed 1 is added to the current 4, giving 5, and the last button gives
    // direction 45.
    Call("action_move", {S("000000001"), R(1)}, true);
    EXPECT_EQ(self->i_direction, 45);
    EXPECT_EQ(self->i_speed, 5);
    // A string shorter than nine characters is reported as a wrong argument.
    Call("action_move", {S("1"), R(4)});
    EXPECT_NE(errors.find("Wrong argument to action_move()."), std::string::npos);
}

TEST_F(ActionFunctions, RelativeValuesAndPositions) {
    ASSERT_NE(self, nullptr);
    // Relative: (5, -5) is added to (10, 20), giving (15, 15).
    Call("action_move_to", {R(5), R(-5)}, true);
    EXPECT_EQ(self->i_x, 15);
    EXPECT_EQ(self->i_y, 15);
    // Back to the start position, so x is 10 again.
    Call("action_move_start", {});
    EXPECT_EQ(self->i_x, 10);
    Call("action_set_hspeed", {R(2)});
    // Absolute 2, then a relative 2 added to it, gives 4.
    Call("action_set_hspeed", {R(2)}, true);
    EXPECT_EQ(self->i_hspeed, 4);
    // Reverses the sign of hspeed, from 4 to -4.
    Call("action_reverse_xdir", {});
    EXPECT_EQ(self->i_hspeed, -4);
    // An alarm only grows by a relative action while it is set.
    self->SetAlarm(0, -1);
    Call("action_set_alarm", {R(10), R(0)}, true);
    EXPECT_EQ(self->GetAlarm(0), 10);
    self->SetAlarm(0, 5);
    Call("action_set_alarm", {R(10), R(0)}, true);
    EXPECT_EQ(self->GetAlarm(0), 15);
}

TEST_F(ActionFunctions, QuestionsAnswerOneOrZero) {
    ASSERT_NE(self, nullptr);
    // The cases show the comparison codes: 0 equal, 1 smaller, 2 larger, so 3 against 4 with code
    // 2 answers 0. The position (10, 20) is aligned to a 5 by 10 grid but not with 4 and 0, and
    // the single room has neither a previous nor a next room.
    struct Case {
        const char* name;
        std::initializer_list<RValue> args;
        double answer;
    } cases[] = {
        {"action_if_dice", {R(1)}, 1},
        {"action_if_dice", {R(0.5)}, 1},
        {"action_if_number", {R(obj), R(1), R(0)}, 1},
        {"action_if_number", {R(obj), R(2), R(1)}, 1},
        {"action_if_variable", {S("b"), S("a"), R(2)}, 1},
        {"action_if_variable", {R(3), R(3), R(0)}, 1},
        {"action_if_variable", {R(3), R(4), R(2)}, 0},
        {"action_if", {R(0.7)}, 1},
        {"action_if_aligned", {R(5), R(10)}, 1},
        {"action_if_aligned", {R(4), R(0)}, 0},
        {"action_if_previous_room", {}, 0},
        {"action_if_next_room", {}, 0},
    };
    // Each answer is 1 or 0 as a real.
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, c.args).val, c.answer) << c.name;
    // A string compared with a real answers 0 and reports an error.
    EXPECT_EQ(Call("action_if_variable", {S("a"), R(1), R(0)}).val, 0);
    EXPECT_NE(errors.find("Cannot compare arguments."), std::string::npos);
    // A dice of two sides answers yes about half the time.
    int yes = 0;
    // 1000 throws expected to give about 500 yes answers; the bounds 400 and 600 leave a wide
    // margin.
    for (int i = 0; i < 1000; ++i) yes += Call("action_if_dice", {R(2)}).val >= 0.5;
    EXPECT_GT(yes, 400);
    EXPECT_LT(yes, 600);
}

TEST_F(ActionFunctions, LivesRaiseTheirEventOnce) {
    ASSERT_NE(self, nullptr);
    world.game.world.lives = 1;
    Call("action_set_life", {R(-1)}, true);
    EXPECT_EQ(world.game.world.lives, 0);
    // After both calls, lives are -1 and the log holds the no-more-lives event once, for instance
    // 100001.
    Call("action_set_life", {R(-1)}, true);
    EXPECT_EQ(world.game.world.lives, -1);
    EXPECT_EQ(world.Joined(), "nolives@100001");
    // The score stays whole: 2.5 is stored as 2, and a relative 3.5 on top of that 2 ends as 6.
    Call("action_set_score", {R(2.5)});
    EXPECT_EQ(world.game.world.score, 2);
    Call("action_set_score", {R(3.5)}, true);
    EXPECT_EQ(world.game.world.score, 6);
}

TEST_F(ActionFunctions, WrapLeavesByOneSideAndEntersByTheOther) {
    ASSERT_NE(self, nullptr);
    self->SetHSpeed(3);
    self->SetPosition(101, 20);
    // Argument 0 with the instance moving right: x 101, past the right edge of the 100-wide room,
    // becomes 101 - 100 = 1.
    Call("action_wrap", {R(0)});
    EXPECT_EQ(self->i_x, 1);
    self->SetPosition(-1, 20);
    Call("action_wrap", {R(0)});
    EXPECT_EQ(self->i_x, -1);  // moving right: only the right edge wraps
    self->SetVSpeed(-2);
    self->SetPosition(10, -1);
    // Moving up from y -1, above the top of the 80-high room, gives -1 + 80 = 79.
    Call("action_wrap", {R(2)});
    EXPECT_EQ(self->i_y, 79);
}

TEST_F(ActionFunctions, InstancesAndMessages) {
    ASSERT_NE(self, nullptr);
    // Relative to (10, 20), the new instance gets x 15 and the next id, 100101, and its create
    // event is logged.
    Call("action_create_object", {R(obj), R(5), R(5)}, true);
    EXPECT_EQ(world.Joined(), "create@100101");
    CInstance* made = Instance_FindId(world.game, 100101);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->i_x, 15);
    // Object 7 does not exist: the error is reported, and the next instance still gets id 100102.
    Call("action_create_object", {R(7), R(0), R(0)});
    EXPECT_NE(errors.find("Creating instance for non-existing object: 7"), std::string::npos);
    // Speed 3 in direction 180 gives hspeed -3.
    Call("action_create_object_motion", {R(obj), R(0), R(0), R(3), R(180)});
    CInstance* moving = Instance_FindId(world.game, 100102);
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(moving->i_hspeed, -3);
    Call("action_partemit_burst", {R(3), R(0), R(10)});
    EXPECT_NE(errors.find("The particle emitter must first be created."), std::string::npos);
    Call("action_set_sprite", {R(4), R(1)});
    EXPECT_NE(errors.find("Setting instance to non-existing sprite: 4"), std::string::npos);
    // Killing only marks the instance, so self can still be read.
    Call("action_kill_object", {});
    EXPECT_TRUE(self->i_marked);
}

TEST_F(ActionFunctions, MotionGoesThroughTheMotionEngine) {
    ASSERT_NE(self, nullptr);
    // (10, 20) towards (13, 24) at speed 5.
    Call("action_move_point", {R(3), R(4), R(5)}, true);
    EXPECT_DOUBLE_EQ(self->i_hspeed, 3);
    EXPECT_DOUBLE_EQ(self->i_vspeed, 4);
    // Halves round to even.
    Call("action_snap", {R(4), R(8)});
    // 10 / 4 = 2.5 rounds to 2, so x is 8; 20 / 8 = 2.5 rounds to 2, so y is 16.
    EXPECT_EQ(self->i_x, 8);
    EXPECT_EQ(self->i_y, 16);
    // Nothing in the room to meet.
    EXPECT_EQ(Call("action_if_empty", {R(0), R(0), R(1)}, true).val, 1);
    EXPECT_EQ(Call("action_if_collision", {R(0), R(0), R(0)}, true).val, 0);
    EXPECT_EQ(Call("action_if_object", {R(obj), R(0), R(0)}, true).val, 0);
}

// The world has no sounds, sprites or backgrounds, so each call reports its own message, and
// errors is checked right after each call.
TEST_F(ActionFunctions, MissingResourcesAreReported) {
    Call("action_sound", {R(3), R(0)});
    EXPECT_NE(errors.find("Trying to play non-existing sound."), std::string::npos);
    Call("action_end_sound", {R(3)});
    EXPECT_NE(errors.find("Trying to stop non-existing sound."), std::string::npos);
    // Asking whether a missing sound plays answers 0 rather than reporting.
    EXPECT_EQ(Call("action_if_sound", {R(3)}).val, 0);
    Call("action_replace_sprite", {R(0), S("nothing.png"), R(1)});
    EXPECT_NE(errors.find("Trying to replace non-existing resource."), std::string::npos);
    Call("action_draw_sprite", {R(0), R(0), R(0), R(-1)});
    EXPECT_NE(errors.find("Trying to draw a non-existing sprite."), std::string::npos);
    Call("action_draw_background", {R(0), R(0), R(0), R(0)});
    EXPECT_NE(errors.find("Trying to draw a non-existing background."), std::string::npos);
    // There is no CD drive.
    EXPECT_EQ(Call("action_cd_present", {}).val, 0);
}

TEST_F(ActionFunctions, CaptionAndSplashSettings) {
    // The arguments come in pairs of a show flag and a caption, for score, lives and health, read
    // back below through the built-in variables.
    Call("action_set_caption", {R(1), S("Score: "), R(0), S("Lives: "), R(1), S("Health: ")});
    RValue v;
    ASSERT_TRUE(BuiltinVars_Find("show_score")->get(world.game, nullptr, 0, v));
    EXPECT_EQ(v.val, 1);
    ASSERT_TRUE(BuiltinVars_Find("show_lives")->get(world.game, nullptr, 0, v));
    EXPECT_EQ(v.val, 0);
    ASSERT_TRUE(BuiltinVars_Find("caption_health")->get(world.game, nullptr, 0, v));
    EXPECT_EQ(v.str(), "Health: ");
    // The numeric arguments become the splash flags read back below, where fullscreen is on and
    // the main-window flag is off.
    Call("action_splash_settings", {S("About"), R(2), R(0), R(1), R(0)});
    const SplashSettings& splash = Dialogs_Of(world.game).splash;
    EXPECT_EQ(splash.caption, "About");
    EXPECT_TRUE(splash.fullscreen);
    EXPECT_FALSE(splash.main);
    EXPECT_TRUE(splash.closeButton);
    EXPECT_FALSE(splash.stopKey);
    EXPECT_TRUE(splash.stopMouse);
}

TEST_F(ActionFunctions, GameRequests) {
    Call("action_load_game", {S("slot1.sav")});
    // The action does not load anything itself; it leaves a load request in Run_NewRoom and
    // records the file name.
    EXPECT_EQ(world.game.Run_NewRoom, kRequestLoad);
    EXPECT_EQ(world.game.world.load_file, "slot1.sav");
    Call("action_end_game", {});
    EXPECT_EQ(world.game.Run_NewRoom, kRequestEnd);
}

TEST_F(ActionFunctions, RoomsAtTheEndsOfTheOrderAreFatal) {
    // The single room is both first and last, so asking for the next room leaves the abort
    // request.
    Call("action_next_room", {R(0)});
    EXPECT_EQ(world.game.Run_NewRoom, kRequestAbort);
}

// Every function of the action library, with its argument count, as the action records name them.
TEST(ActionLibrary, EveryActionFunctionIsRegistered) {
    // Each name is paired with the argument count the registry must report in f_argnumb.
    const struct {
        const char* name;
        int32_t args;
    } kNames[] = {
        {"action_path_old", 3},
        {"action_draw_font", 1},
        {"action_draw_font_old", 6},
        {"action_fill_color", 1},
        {"action_line_color", 1},
        {"action_highscore", 0},
        {"action_set_sprite", 2},
        {"action_move", 2},
        {"action_set_motion", 2},
        {"action_set_hspeed", 1},
        {"action_set_vspeed", 1},
        {"action_set_gravity", 2},
        {"action_set_friction", 1},
        {"action_move_point", 3},
        {"action_move_to", 2},
        {"action_move_start", 0},
        {"action_move_random", 2},
        {"action_snap", 2},
        {"action_wrap", 1},
        {"action_reverse_xdir", 0},
        {"action_reverse_ydir", 0},
        {"action_move_contact", 3},
        {"action_bounce", 2},
        {"action_path", 4},
        {"action_path_end", 0},
        {"action_path_position", 1},
        {"action_path_speed", 1},
        {"action_linear_step", 4},
        {"action_potential_step", 4},
        {"action_kill_object", 0},
        {"action_create_object", 3},
        {"action_create_object_motion", 5},
        {"action_create_object_random", 6},
        {"action_change_object", 2},
        {"action_kill_position", 2},
        {"action_sprite_set", 3},
        {"action_sprite_transform", 4},
        {"action_sprite_color", 2},
        {"action_sound", 2},
        {"action_end_sound", 1},
        {"action_if_sound", 1},
        {"action_another_room", 2},
        {"action_current_room", 1},
        {"action_previous_room", 1},
        {"action_next_room", 1},
        {"action_if_previous_room", 0},
        {"action_if_next_room", 0},
        {"action_set_alarm", 2},
        {"action_sleep", 2},
        {"action_set_timeline", 2},
        {"action_timeline_set", 4},
        {"action_timeline_start", 0},
        {"action_timeline_pause", 0},
        {"action_timeline_stop", 0},
        {"action_set_timeline_position", 1},
        {"action_set_timeline_speed", 1},
        {"action_message", 1},
        {"action_show_info", 0},
        {"action_show_video", 3},
        {"action_splash_video", 2},
        {"action_splash_text", 1},
        {"action_splash_image", 1},
        {"action_splash_web", 2},
        {"action_splash_settings", 5},
        {"action_end_game", 0},
        {"action_restart_game", 0},
        {"action_save_game", 1},
        {"action_load_game", 1},
        {"action_replace_sprite", 3},
        {"action_replace_sound", 2},
        {"action_replace_background", 2},
        {"action_if_empty", 3},
        {"action_if_collision", 3},
        {"action_if", 1},
        {"action_if_number", 3},
        {"action_if_object", 3},
        {"action_if_question", 1},
        {"action_if_dice", 1},
        {"action_if_mouse", 1},
        {"action_if_aligned", 2},
        {"action_execute_script", 6},
        {"action_inherited", 0},
        {"action_if_variable", 3},
        {"action_draw_variable", 3},
        {"action_set_score", 1},
        {"action_if_score", 2},
        {"action_draw_score", 3},
        {"action_highscore_show", 5},
        {"action_highscore_clear", 0},
        {"action_set_life", 1},
        {"action_if_life", 2},
        {"action_draw_life", 3},
        {"action_draw_life_images", 3},
        {"action_set_health", 1},
        {"action_if_health", 2},
        {"action_draw_health", 6},
        {"action_set_caption", 6},
        {"action_partsyst_create", 1},
        {"action_partsyst_destroy", 0},
        {"action_partsyst_clear", 0},
        {"action_parttype_create_old", 6},
        {"action_parttype_create", 6},
        {"action_parttype_color", 6},
        {"action_parttype_life", 3},
        {"action_parttype_speed", 6},
        {"action_parttype_gravity", 3},
        {"action_parttype_secondary", 5},
        {"action_partemit_create", 6},
        {"action_partemit_destroy", 1},
        {"action_partemit_burst", 3},
        {"action_partemit_stream", 3},
        {"action_cd_play", 2},
        {"action_cd_stop", 0},
        {"action_cd_pause", 0},
        {"action_cd_resume", 0},
        {"action_cd_present", 0},
        {"action_cd_playing", 0},
        {"action_set_cursor", 2},
        {"action_webpage", 1},
        {"action_draw_sprite", 4},
        {"action_draw_background", 4},
        {"action_draw_text", 3},
        {"action_draw_text_transformed", 6},
        {"action_draw_rectangle", 5},
        {"action_draw_gradient_hor", 6},
        {"action_draw_gradient_vert", 6},
        {"action_draw_ellipse", 5},
        {"action_draw_ellipse_gradient", 6},
        {"action_draw_line", 4},
        {"action_draw_arrow", 5},
        {"action_color", 1},
        {"action_font", 2},
        {"action_fullscreen", 1},
        {"action_snapshot", 1},
        {"action_effect", 6},
    };
    // A fresh registry, not the fixture's, so the check needs no running game.
    FunctionRegistry registry;
    Functions_RegisterAll(registry);
    for (const auto& n : kNames) {
        const int32_t index = registry.FindBuiltIn(n.name);
        // ASSERT stops here, since At would otherwise be called with a negative index.
        ASSERT_GE(index, 0) << n.name;
        EXPECT_EQ(registry.At(index).f_argnumb, n.args) << n.name;
    }
}

}  // namespace
}  // namespace brindle::test
