/*
 * Reads and writes built-in world variables through the handlers that WorldVars_Find returns, and
 * checks how each treats its index, its value and the room. Vars pairs a lookup with a get or set
 * on the test game; the test has one instance at (1, 2) in a single room.
 */
#include <gtest/gtest.h>

#include "functions/world_vars.h"
#include "world_fixture.h"

namespace brindle::test {
namespace {

struct Vars {
    TestWorld& t;
    double Get(const char* name, CInstance* inst, int64_t i = 0) {
        RValue out;
        const WorldVarHandler* h = WorldVars_Find(name);
        EXPECT_NE(h, nullptr) << name;
        if (h) h->get(t.game, inst, i, out);
        return out.val;
    }
    void Set(const char* name, CInstance* inst, double v, int64_t i = 0) {
        const WorldVarHandler* h = WorldVars_Find(name);
        ASSERT_NE(h, nullptr) << name;
        ASSERT_NE(h->set, nullptr) << name;
        h->set(t.game, inst, i, RValue(v));
    }
};

TEST(WorldVars, InstanceAndRoomVariablesFollowTheirRules) {
    TestWorld t;
    int32_t a = t.AddObject("a");
    t.Log(a, ev_other, ev_no_more_lives, "nolives");
    CRoomRecord rec;
    rec.r_instances = {TestWorld::Placed(a, 100001, 1, 2)};
    t.AddRoom("r", rec);
    t.Start();
    CInstance* inst = t.w.room->Instance(0);
    Vars v{t};
    // Index 15 writes alarm 0 and index -3 reads it back.
    v.Set("alarm", inst, 10, 15);
    EXPECT_EQ(inst->GetAlarm(0), 10);
    EXPECT_EQ(v.Get("alarm", inst, -3), 10);
    const struct {
        double in;
        bool want;
    } flags[] = {{0.5, false}, {0.6, true}, {1.5, true}, {-3, false}};
    for (const auto& f : flags) {
        v.Set("solid", inst, f.in);
        EXPECT_EQ(inst->i_solid, f.want) << f.in;
    }
    v.Set("hspeed", inst, 3);
    v.Set("vspeed", inst, -4);
    // speed is the length of (3, -4).
    EXPECT_EQ(v.Get("speed", inst), 5);
    v.Set("x", inst, 9);
    EXPECT_EQ(inst->i_x, 9);
    EXPECT_EQ(inst->i_y, 2);
    // Index 1 is past the room's only instance.
    EXPECT_EQ(v.Get("instance_id", nullptr, 1), kNoone);
    EXPECT_EQ(v.Get("instance_id", nullptr, 0), 100001);
    testing::internal::CaptureStderr();
    v.Set("room_speed", nullptr, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Trying to set the room speed to a value <= 0."),
              std::string::npos);
    EXPECT_EQ(v.Get("room_speed", nullptr), 30);
    v.Set("view_xview", nullptr, 12.6, 9);  // outside 0..7: view 0
    // 12.6 is rounded to 13.
    EXPECT_EQ(t.w.room->r_view[0].xview, 13);
    v.Set("lives", nullptr, 3);
    // Reaching 0 fires the no-more-lives event for the instance.
    v.Set("lives", nullptr, 0);
    v.Set("lives", nullptr, -1);  // already out: no second event
    EXPECT_EQ(t.Joined(), "nolives@100001");
}

}  // namespace
}  // namespace brindle::test
