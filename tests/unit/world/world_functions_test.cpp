/*
 * Calls built-in script functions on a small started world and checks their results and their
 * effects on instances, events and room requests. Caller finds each function by name in a registry
 * filled by Functions_RegisterAll and calls it with real arguments. Fixture gives most tests one
 * room with three instances of object a and one of its child b, plus a second, empty room.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "runner/families.h"
#include "script/functions.h"
#include "world_fixture.h"

namespace brindle::test {
namespace {

struct Caller {
    TestWorld& t;
    FunctionRegistry registry;
    explicit Caller(TestWorld& tw) : t(tw) { Functions_RegisterAll(registry); }
    double operator()(const char* name, CInstance* self, std::initializer_list<double> args,
                      CInstance* other = nullptr) {
        const int32_t f = registry.FindBuiltIn(name);
        EXPECT_GE(f, 0) << name;
        if (f < 0) return -999;
        std::vector<RValue> values;
        for (double a : args) values.emplace_back(a);
        // Unused slots up to kMaxArguments get default values, so a routine may read past the
        // count it is given.
        values.resize(kMaxArguments);
        // Without an explicit other instance, self serves as other.
        CallContext ctx{t.game, self, other ? other : self};
        RValue result;
        registry.At(f).f_routine(ctx, static_cast<int>(args.size()), values.data(), result);
        return result.val;
    }
};

// Room 0 with three instances of object a (ids 100001..100003 at x 10, 20, 30) and one of b.
struct Fixture {
    TestWorld t;
    Caller call{t};
    int32_t a = t.AddObject("a");
    int32_t b = t.AddObject("b", a);
    Fixture() {
        CRoomRecord rec;
        rec.r_instances = {TestWorld::Placed(a, 100001, 10), TestWorld::Placed(a, 100002, 20),
                           TestWorld::Placed(a, 100003, 30), TestWorld::Placed(b, 100004, 10)};
        t.AddRoom("r0", rec);
        t.AddRoom("r1");
        t.w.last_instance_id = 100010;
        t.Start();
    }
    // The i-th instance in the room's list, marked ones included.
    CInstance* I(int32_t i) { return t.w.room->Instance(i); }
};

TEST(InstanceFunctions, FindNumberNearestAndExists) {
    Fixture f;
    // Marking 100002 hides it: the second instance of a is then 100003, a counts 3 with b's
    // 100004, and id 100002 counts 0.
    f.I(1)->i_marked = true;
    EXPECT_EQ(f.call("instance_find", f.I(0), {double(f.a), 1}), 100003);
    EXPECT_EQ(f.call("instance_number", f.I(0), {double(f.a)}), 3);  // b descends from a
    EXPECT_EQ(f.call("instance_number", f.I(0), {double(f.b)}), 1);
    EXPECT_EQ(f.call("instance_number", f.I(0), {100002}), 0);
    EXPECT_EQ(f.call("instance_find", f.I(0), {100003, 0}), 100003);
    EXPECT_EQ(f.call("instance_find", f.I(0), {100003, 1}), kNoone);
    // 100001 and 100004 both sit at x 10; the one earlier in the list wins.
    EXPECT_EQ(f.call("instance_nearest", f.I(0), {10, 0, double(f.a)}), 100001);  // tie: list order
    EXPECT_EQ(f.call("instance_furthest", f.I(0), {0, 0, kAll}), 100003);
    EXPECT_EQ(f.call("instance_nearest", f.I(0), {200000, 0, double(f.a)}), kNoone);  // too far
    // The marked instance no longer exists, while other refers to I(2).
    EXPECT_EQ(f.call("instance_exists", f.I(1), {kSelf}), 0);
    EXPECT_EQ(f.call("instance_exists", f.I(0), {kOther}, f.I(2)), 1);
    EXPECT_EQ(f.call("instance_exists", f.I(0), {99}), 0);
}

TEST(InstanceFunctions, ChangeKeepsIdCopyTakesANewOne) {
    Fixture f;
    f.I(0)->SetAlarm(1, 4);
    // The copy takes the id after last_instance_id and keeps the alarms.
    EXPECT_EQ(f.call("instance_copy", f.I(0), {0}), 100011);
    EXPECT_EQ(Instance_FindId(f.t.game, 100011)->GetAlarm(1), 4);
    // The old instance is marked, yet an instance with id 100001, now of object b, keeps alarm 1;
    // b then counts it and 100004.
    f.call("instance_change", f.I(0), {double(f.b), 0});
    EXPECT_TRUE(f.I(0)->i_marked);
    CInstance* changed = Instance_FindId(f.t.game, 100001);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->i_objectindex, f.b);
    EXPECT_EQ(changed->GetAlarm(1), 4);
    EXPECT_EQ(f.t.w.room->Obj_Number(f.b), 2);
    testing::internal::CaptureStderr();
    // A missing object yields noone and a message on stderr, even without self.
    EXPECT_EQ(f.call("instance_create", nullptr, {0, 0, 42}), kNoone);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Creating instance for non-existing object: 42"),
              std::string::npos);
}

TEST(InstanceFunctions, DeactivationTakesEffectAtOnce) {
    Fixture f;
    // Region x 15..25: 100003 at x 30 and 100004 at x 10 go, 100002 inside stays, and the caller
    // is spared although it is outside.
    f.call("instance_deactivate_region", f.I(0), {15, -5, 10, 10, 0, 1});  // outside x 15..25, not me
    EXPECT_EQ(f.t.w.room->Number(), 2);                                    // 100001 (me) and 100002
    EXPECT_EQ(f.t.w.room->Number_Deact(), 2);
    EXPECT_EQ(f.call("instance_number", f.I(0), {double(f.a)}), 2);
    f.call("instance_activate_object", f.I(0), {double(f.b)});
    EXPECT_EQ(f.t.w.room->Number(), 3);
    // With 0 as argument the caller is deactivated too.
    f.call("instance_deactivate_all", f.I(0), {0});
    EXPECT_EQ(f.t.w.room->Number(), 0);
    f.call("instance_activate_all", nullptr, {});
    EXPECT_EQ(f.t.w.room->Number(), 4);
    EXPECT_EQ(f.t.w.room->Obj_Number_Recursive(f.a), 4);
}

TEST(EventFunctions, InheritedUserAndCollisionParents) {
    TestWorld t;
    Caller call(t);
    int32_t o0 = t.AddObject("o0");
    int32_t o1 = t.AddObject("o1", o0);
    int32_t o2 = t.AddObject("o2", o1);
    int32_t p = t.AddObject("p");
    int32_t q = t.AddObject("q", p);
    t.On(o0, ev_step, 0,
         [&](CInstance*, CInstance*) { t.log.push_back("o0 ctx=" + std::to_string(t.w.ev.event_object)); });
    t.On(o2, ev_other, ev_user0 + 2, [&](CInstance* self, CInstance*) {
        t.log.push_back("user2");
        call("event_inherited", self, {});  // o1 has no user event 2 and neither has o0: nothing
    });
    t.On(o1, ev_step, 0, [&](CInstance* self, CInstance*) {
        t.log.push_back("o1");
        call("event_inherited", self, {});
    });
    t.On(o0, ev_collision, p, [&](CInstance*, CInstance*) {
        t.log.push_back("hit-p ctx=" + std::to_string(t.w.ev.event_object));
    });
    CRoomRecord rec;
    rec.r_instances = {TestWorld::Placed(o2, 100001)};
    t.AddRoom("r", rec);
    t.Start();
    CInstance* inst = t.w.room->Instance(0);
    // User event 2 runs o2's own handler; event_perform finds no step 0 on o2 and runs o1's, whose
    // event_inherited runs o0's; the collision with q runs o0's handler for q's parent p.
    call("event_user", inst, {2});
    call("event_perform", inst, {ev_step, 0});
    Event_PerformSelf(t.game, inst, inst, ev_collision, q);
    // event_object is 0, o0's index, inside both o0 handlers, although the instance is of o2.
    EXPECT_EQ(t.Joined(), "user2 o1 o0 ctx=0 hit-p ctx=0");
    EXPECT_EQ(t.w.ev.event_object, 0);  // restored after the events
    t.w.object_lists.Build(t.w.objects, 0);
    // o1 and o2 inherit o0's step event, so all three are listed.
    EXPECT_EQ(t.w.object_lists.Get(ev_step, 0), (std::vector<int32_t>{o0, o1, o2}));
}

// Out-of-range objects, counts and event numbers are clamped, never wrapped round to 32 bits, so
// none of them can come out as a valid object, owner code or event.
TEST(InstanceFunctions, HugeNumbersNeverWrapToValidOnes) {
    Fixture f;
    const double two32 = 4294967296.0;
    // Cut to 32 bits, 2^32 + a would be a; the clamped value matches no object.
    EXPECT_EQ(f.call("instance_number", f.I(0), {two32 + f.a}), 0);            // not object a
    EXPECT_EQ(f.call("instance_exists", f.I(0), {two32 + kAll}), 0);           // not all
    EXPECT_EQ(f.call("instance_find", f.I(0), {double(f.a), two32}), kNoone);  // not the first one
    EXPECT_EQ(f.call("instance_nearest", f.I(0), {0, 0, -two32 + kAll}), kNoone);
    f.t.Log(f.a, ev_other, ev_user0 - 1, "other9");
    f.t.Log(f.a, ev_other, ev_user0, "user0");
    // Each of these numbers would land on one of the two logged events if it wrapped or saturated
    // to 32 bits; none does, so the log stays empty.
    f.call("event_user", f.I(0), {1e300});   // not user event -1
    f.call("event_user", f.I(0), {-1e300});  // not user event 0
    f.call("event_user", f.I(0), {2147483647});
    f.call("event_perform", f.I(0), {ev_other, two32 + int32_t{ev_user0}});
    EXPECT_EQ(f.t.Joined(), "");
    f.call("event_user", f.I(0), {0});
    EXPECT_EQ(f.t.Joined(), "user0@100001");
}

TEST(RoomFunctions, NavigationAndFatalEnds) {
    Fixture f;
    // r0 has no previous room and r1 no next one, both giving -1.
    EXPECT_EQ(f.call("room_previous", nullptr, {0}), -1);
    EXPECT_EQ(f.call("room_next", nullptr, {0}), 1);
    EXPECT_EQ(f.call("room_next", nullptr, {1}), -1);
    f.call("room_goto_next", nullptr, {});
    // Going to the next room only records a request for room 1.
    EXPECT_EQ(f.t.game.Run_NewRoom, RunRequest::Room(1));
    f.t.game.Run_NewRoom = kRequestNone;
    testing::internal::CaptureStderr();
    // From the first room this is an error on stderr, and the request becomes an abort.
    f.call("room_goto_previous", nullptr, {});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Moving to previous room before the first room."),
              std::string::npos);
    EXPECT_EQ(f.t.game.Run_NewRoom, kRequestAbort);
}

}  // namespace
}  // namespace brindle::test
