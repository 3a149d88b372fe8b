/*
 * Runs the world through whole steps and checks, by a log that event callbacks and hooks append
 * to, what happens and in which order. Each test builds a TestWorld, gives objects logging events,
 * starts the game and steps it, either with TestWorld::Step, which also acts on a pending request,
 * or with Run_Step alone. The tests cover the phase order, instances made mid-phase, destruction
 * in the begin step, alarms, room requests and the bounded Run_Game loop.
 */
#include <gtest/gtest.h>

#include "world_fixture.h"

namespace brindle::test {
namespace {

// One room holding the given placed instances, entered at game start.
void OneRoom(TestWorld& t, std::vector<RRoomInstance> placed) {
    CRoomRecord rec;
    rec.r_instances = std::move(placed);
    t.AddRoom("room0", rec);
    // Instances created later take the ids after this one, so the first is 100101 and the second
    // 100102, as the mid-phase test expects.
    t.w.last_instance_id = 100100;
}

TEST(Step, PhasesRunInTheirFixedOrder) {
    TestWorld t;
    int32_t a = t.AddObject("a");
    // Alarm 0 set to 1 at creation reaches 0 in the first step, so the alarm event shows in the
    // first expected log and not in the second.
    t.On(a, ev_create, 0, [](CInstance* self, CInstance*) { self->SetAlarm(0, 1); });
    const std::pair<int32_t, int32_t> logged[] = {{ev_step, ev_step_begin},
                                                  {ev_alarm, 0},
                                                  {ev_keyboard, 'A'},
                                                  {ev_keyboard, 1},
                                                  {ev_keypress, 'A'},
                                                  {ev_keypress, 1},
                                                  {ev_keyrelease, 0},
                                                  {ev_mouse, ev_no_button},
                                                  {ev_mouse, ev_global_left_button},
                                                  {ev_step, ev_step_normal},
                                                  {ev_other, ev_outside},
                                                  {ev_other, ev_boundary},
                                                  {ev_step, ev_step_end},
                                                  {ev_other, ev_animation_end}};
    // Each event logs its own type and number as "type.numb", so the expected string reads as the
    // sequence of phases; registered events that don't fire are simply absent.
    for (auto [type, numb] : logged) t.Log(a, type, numb, std::to_string(type) + "." + std::to_string(numb));
    // These hooks log only their name, and the moment for triggers, to show where each one runs
    // between the event phases.
    t.w.hooks.trigger_check = [&t](Game&, int32_t m) { t.log.push_back("trigger" + std::to_string(m)); };
    t.w.hooks.timelines_step = [&t](Game&) { t.log.push_back("timelines"); };
    t.w.hooks.collision_step = [&t](Game&) { t.log.push_back("collisions"); };
    t.w.hooks.draw_room = [&t](Game&) { t.log.push_back("draw"); };
    t.w.hooks.collision_point = [](Game&, CInstance&, double, double, bool) { return true; };
    OneRoom(t, {TestWorld::Placed(a, 100001, -50, 10)});
    t.Start();
    // Drops the start-up output so only the step is compared.
    t.log.clear();
    // Holding 'A' before the step fires the keyboard and key-press events for 'A' and those
    // registered under number 1.
    Input_KeyDown(t.w.input, 'A');
    t.Step();
    // The order reads: begin trigger check and begin step, time lines, alarm, keyboard, key press,
    // key release, mouse, normal trigger check and step, two other events, collisions, end trigger
    // check and end step, drawing, then animation end.
    EXPECT_EQ(t.Joined(),
              "trigger1 3.1@100001 timelines 2.0@100001 5.65@100001 5.1@100001 9.65@100001 9.1@100001 "
              "10.0@100001 6.3@100001 trigger0 3.0@100001 7.0@100001 7.1@100001 collisions trigger2 "
              "3.2@100001 draw 7.7@100001");
    // The pressed flag is cleared at the end of the step; the key is still held.
    t.log.clear();
    // In the second step the alarm has already fired and the key-press events are gone, while the
    // held key still gives keyboard events.
    t.Step();
    EXPECT_EQ(t.Joined(),
              "trigger1 3.1@100001 timelines 5.65@100001 5.1@100001 10.0@100001 6.3@100001 "
              "trigger0 3.0@100001 7.0@100001 7.1@100001 collisions trigger2 3.2@100001 draw 7.7@100001");
    EXPECT_EQ(t.w.Run_StepCount, 2);
}

TEST(Step, InstancesMadeMidPhaseJoinOnlyLaterObjects) {
    TestWorld t;
    int32_t low = t.AddObject("low");
    int32_t maker = t.AddObject("maker");
    int32_t high = t.AddObject("high");
    for (int32_t o : {low, high}) {
        t.Log(o, ev_step, ev_step_normal, "step" + std::to_string(o));
        t.Log(o, ev_step, ev_step_end, "end" + std::to_string(o));
    }
    t.On(maker, ev_step, ev_step_normal, [&](CInstance*, CInstance*) {
        // Creates one low and one high instance, in the first step only, while Run_StepCount is
        // still 0.
        if (t.w.Run_StepCount > 0) return;
        Instance_Create(t.game, 0, 0, low);
        Instance_Create(t.game, 0, 0, high);
    });
    OneRoom(t, {TestWorld::Placed(maker, 100001)});
    t.Start();
    t.Step();
    // The new high instance still gets this normal step because its object comes after maker; the
    // low one's object was already passed. Both take part in the end step.
    EXPECT_EQ(t.Joined(), "step2@100102 end0@100101 end2@100102");
}

TEST(Step, DestroyedInBeginStepSkipsEventsButStillMoves) {
    TestWorld t;
    int32_t a = t.AddObject("a");
    t.On(a, ev_step, ev_step_begin, [&](CInstance* self, CInstance*) { Instance_Destroy(t.game, self); });
    t.Log(a, ev_destroy, 0, "destroy");
    t.Log(a, ev_step, ev_step_normal, "step");
    t.On(a, ev_step, ev_step_end, [&](CInstance* self, CInstance*) {
        t.log.push_back("end x=" + std::to_string(static_cast<int>(self->i_x)));
    });
    OneRoom(t, {TestWorld::Placed(a, 100001)});
    t.Start();
    CInstance* inst = t.w.room->Instance(0);
    inst->SetHSpeed(3);
    double seenX = -1;
    // The expected 3 shows this hook runs after the motion phase has applied the horizontal speed.
    t.w.hooks.particles_step = [&](Game&) { seenX = t.w.room->Instance(0)->i_x; };
    t.Step();
    // Only the destroy event runs; the marked instance's normal and end step events are skipped.
    EXPECT_EQ(t.Joined(), "destroy@100001");
    EXPECT_EQ(seenX, 3);  // moved in the motion phase although marked
    EXPECT_EQ(t.w.room->Number(), 0);
}

TEST(Step, AlarmsCountDownOnlyWithAnEvent) {
    TestWorld t;
    int32_t withAlarm = t.AddObject("with");
    int32_t without = t.AddObject("without");
    t.On(withAlarm, ev_alarm, 3, [&](CInstance* self, CInstance*) {
        t.log.push_back("alarm@" + std::to_string(t.w.Run_StepCount));
        if (t.w.Run_StepCount < 3) self->SetAlarm(3, 0);  // set to 0: off next step, no event
    });
    OneRoom(t, {TestWorld::Placed(withAlarm, 100001), TestWorld::Placed(without, 100002)});
    t.Start();
    t.w.room->Instance(0)->SetAlarm(3, 2);
    t.w.room->Instance(1)->SetAlarm(3, 2);
    // Instance 0: step one counts 2 to 1, step two reaches 0 and fires with Run_StepCount 1 and
    // the handler sets 0, which step three turns to -1 without an event. Instance 1 has no alarm 3
    // event, so its alarm stays 2.
    for (int i = 0; i < 4; ++i) t.Step();
    EXPECT_EQ(t.Joined(), "alarm@1");
    EXPECT_EQ(t.w.room->Instance(0)->GetAlarm(3), -1);
    EXPECT_EQ(t.w.room->Instance(1)->GetAlarm(3), 2);
}

TEST(Step, RoomRequestInBeginStepSkipsTheRestOfTheStep) {
    TestWorld t;
    int32_t a = t.AddObject("a");
    t.On(a, ev_step, ev_step_begin, [&](CInstance*, CInstance*) { Run_RoomRequest(t.game, 1, 0); });
    t.Log(a, ev_step, ev_step_normal, "step");
    t.Log(a, ev_other, ev_room_end, "roomend");
    t.Log(a, ev_other, ev_room_start, "roomstart");
    OneRoom(t, {TestWorld::Placed(a, 100001)});
    t.AddRoom("room1");
    t.Start();
    t.log.clear();
    // Run_Step alone leaves the request pending: nothing after the begin step runs and the step
    // count is not raised.
    Run_Step(t.game);
    EXPECT_EQ(t.Joined(), "");
    EXPECT_EQ(t.w.Run_StepCount, 0);
    // Handling the request runs room end for room 0's instance, moves to the empty room 1, so no
    // room start is logged, and clears the request.
    EXPECT_TRUE(Run_HandleRequest(t.game));
    EXPECT_EQ(t.Joined(), "roomend@100001");
    EXPECT_EQ(t.w.room_index, 1);
    EXPECT_EQ(t.game.Run_NewRoom, kRequestNone);
}

TEST(Step, RequestForAMissingRoomIsFatal) {
    TestWorld t;
    OneRoom(t, {});
    t.Start();
    testing::internal::CaptureStderr();
    // Only room 0 exists, so room 7 is reported on stderr and the request becomes an abort.
    Run_RoomRequest(t.game, 7, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unexisting room number: 7"), std::string::npos);
    EXPECT_EQ(t.game.Run_NewRoom, kRequestAbort);
}

TEST(Loop, BoundedRunEndsLikeGameEndAndCountsFps) {
    TestWorld t;
    int32_t a = t.AddObject("a");
    t.Log(a, ev_other, ev_room_end, "roomend");
    t.Log(a, ev_other, ev_game_end, "gameend");
    CRoomRecord rec;
    rec.r_speed = 0;  // raised to 1
    rec.r_instances = {TestWorld::Placed(a, 100001)};
    t.AddRoom("r", rec);
    t.w.max_steps = 5;
    // Run_Game starts the game itself, stops after five steps and ends as game end does: room end,
    // game end, Run_Running false.
    Run_Game(t.game);
    EXPECT_EQ(t.w.Run_StepCount, 5);
    EXPECT_EQ(t.Joined(), "roomend@100001 gameend@100001");
    EXPECT_FALSE(t.game.Run_Running);
    EXPECT_EQ(t.w.clock.virtual_now, 5 * 1000000);  // one second per step at speed 1
    // Five steps in five virtual seconds give 1 frame per second.
    EXPECT_EQ(t.w.fps, 1);
}

}  // namespace
}  // namespace brindle::test
