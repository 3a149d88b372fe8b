// Built-in variable handlers: every table entry has them, their access matches the table, and the
// rules of the trickier ones hold.
#include <gtest/gtest.h>

#include "game/game.h"
#include "world/events.h"
#include "world/lib/builtin_vars.h"
#include "world/lib/builtin_vars_table.h"
#include "world/run.h"

namespace brindle {
namespace {

// A started game with one instance of object 0 at (10, 20). Get and Set look handlers up by name
// and act on that instance. They fail the test if a handler reports failure or a variable being
// set has no setter.
struct VarWorld {
    Game g;
    CInstance* inst = nullptr;
    VarWorld() {
        g.world.objects.Set(0, std::make_unique<CObject>(), "o");
        auto room = std::make_unique<CRoomRecord>();
        room->r_instances.push_back({10, 20, 0, 100001, "", 1, 1, 0xFFFFFF, 1, 0});
        g.world.rooms.Set(0, std::move(room), "r");
        g.world.room_order = {0};
        Run_GameStart(g);
        inst = g.world.room->Instance(0);
    }
    // arr is the array index, 0 for plain variables.
    RValue Get(const char* name, int64_t arr = 0) {
        RValue v;
        EXPECT_TRUE(BuiltinVars_Find(name)->get(g, inst, arr, v)) << name;
        return v;
    }
    void Set(const char* name, double v, int64_t arr = 0) {
        ASSERT_NE(BuiltinVars_Find(name)->set, nullptr) << name;
        EXPECT_TRUE(BuiltinVars_Find(name)->set(g, inst, arr, RValue(v))) << name;
    }
};

// Every entry in both tables must have a getter, and a setter exactly when the table marks it
// settable. An unknown name gives null.
TEST(BuiltinVars, EveryEntryHasHandlersMatchingItsAccess) {
    for (auto table : {BuiltinVars_InstanceTable(), BuiltinVars_GlobalTable()})
        for (const auto& spec : table) {
            const BuiltinVarSpec* h = BuiltinVars_Find(spec.name);
            ASSERT_NE(h, nullptr) << spec.name;
            EXPECT_NE(h->get, nullptr) << spec.name;
            EXPECT_EQ(h->set != nullptr, spec.canset) << spec.name;
        }
    EXPECT_EQ(BuiltinVars_Find("not_a_variable"), nullptr);
}

// Registration gives indices in table order, instance table first. Index n in the registry is
// therefore the n-th entry across both tables, with the same getter, setter and canset.
TEST(BuiltinVars, RegistrationFollowsTheTable) {
    BuiltInVariableRegistry registry;
    BuiltinVars_Register(registry);
    int32_t index = 0;
    for (auto table : {BuiltinVars_InstanceTable(), BuiltinVars_GlobalTable()})
        for (const auto& spec : table) {
            const RBuiltInVariable* v = registry.At(index++);
            ASSERT_NE(v, nullptr) << spec.name;
            EXPECT_EQ(v->name, spec.name);
            EXPECT_EQ(v->getter, spec.get) << spec.name;
            EXPECT_EQ(v->setter, spec.set) << spec.name;
            EXPECT_EQ(v->canset, spec.canset) << spec.name;
        }
    EXPECT_EQ(registry.Count(), index);
}

TEST(BuiltinVars, Rules) {
    VarWorld w;
    w.Set("alarm", 10, 15);  // outside 0..11: alarm 0
    EXPECT_EQ(w.inst->GetAlarm(0), 10);
    // A fractional value 4.5 is stored in alarm 3 and reads back as 4.
    w.Set("alarm", 4.5, 3);
    EXPECT_EQ(w.Get("alarm", 3).val, 4);
    // solid needs more than 0.5 to become true, unlike RValue truth, where 0.5 already counts as
    // true.
    w.Set("solid", 0.5);
    EXPECT_FALSE(w.inst->i_solid);
    w.Set("solid", 0.6);
    EXPECT_TRUE(w.inst->i_solid);
    // timeline_running follows the same rule as solid, so 0.5 leaves it false.
    w.Set("timeline_running", 0.5);
    EXPECT_FALSE(w.inst->i_timelinerunning);
    w.Set("timeline_index", 2.5);
    EXPECT_EQ(w.inst->i_timelineindex, 2);
    // speed is derived from both components: sqrt(3*3 + 4*4) = 5.
    w.Set("hspeed", 3);
    w.Set("vspeed", -4);
    EXPECT_EQ(w.Get("speed").val, 5);
    // Setting x leaves y at the 20 the room record gave the instance.
    w.Set("x", 50);
    EXPECT_EQ(w.inst->i_x, 50);
    EXPECT_EQ(w.inst->i_y, 20);
    EXPECT_EQ(w.Get("instance_count").val, 1);
    // Index 0 is the one instance's id; index 1 is past the instance count of 1 and reads -4.
    EXPECT_EQ(w.Get("instance_id", 0).val, 100001);
    EXPECT_EQ(w.Get("instance_id", 1).val, -4);
    w.Set("view_xview", 7, 9);  // outside 0..7: view 0
    EXPECT_EQ(w.g.world.room->r_view[0].xview, 7);
    EXPECT_EQ(w.Get("brindle_version").val, 810);
    // event_type reads the world's current event state rather than a stored copy.
    EXPECT_EQ(w.Get("event_type").val, w.g.world.ev.event_type);
    // Script arguments, and variables of subsystems that keep no state yet, hold what was stored.
    w.Set("argument3", 7);
    EXPECT_EQ(w.Get("argument3").val, 7);
    // argument4 was never written in this world and reads 0.
    EXPECT_EQ(w.Get("argument4").val, 0);
    w.Set("show_score", 1);
    w.Set("caption_score", 5);
    EXPECT_EQ(w.Get("show_score").val, 1);
    EXPECT_EQ(w.Get("caption_score").val, 5);
    EXPECT_EQ(w.Get("show_lives").val, 0);
}

// A zero speed is refused with a message on stderr, and the room keeps its speed of 30. An
// accepted fractional speed of 60.4 is stored as 60.
TEST(BuiltinVars, RoomSpeedRefusesNonPositive) {
    VarWorld w;
    testing::internal::CaptureStderr();
    w.Set("room_speed", 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Trying to set the room speed to a value <= 0."), std::string::npos);
    EXPECT_EQ(w.g.world.room->r_speed, 30);
    w.Set("room_speed", 60.4);
    EXPECT_EQ(w.g.world.room->r_speed, 60);
}

TEST(BuiltinVars, KeyAndButtonWritesOutsideTheirRangeAreIgnored) {
    struct Case {
        const char* name;
        double value;
        double expected;  // what reads back after the variable held 2
    };
    const Case cases[] = {
        {"keyboard_lastkey", 0, 0},   {"keyboard_lastkey", 255, 255}, {"keyboard_lastkey", 65.4, 65},
        {"keyboard_lastkey", 256, 2}, {"keyboard_lastkey", 300, 2},   {"keyboard_lastkey", -1, 2},
        {"keyboard_key", 0, 0},       {"keyboard_key", 255, 255},     {"keyboard_key", 256, 2},
        {"keyboard_key", -1, 2},      {"mouse_lastbutton", 1, 1},     {"mouse_lastbutton", 3, 3},
        {"mouse_lastbutton", 0, 2},   {"mouse_lastbutton", -1, 2},    {"mouse_lastbutton", 4, 2},
        {"mouse_lastbutton", 7, 2},   {"mouse_button", 1, 1},         {"mouse_button", 3, 3},
        {"mouse_button", 0, 2},       {"mouse_button", -1, 2},        {"mouse_button", 4, 2},
    };
    // Each case gets a fresh world, so no write from one case can affect another.
    for (const Case& c : cases) {
        VarWorld w;
        w.Set(c.name, 2);
        w.Set(c.name, c.value);
        EXPECT_EQ(w.Get(c.name).val, c.expected) << c.name << " = " << c.value;
    }
}

// Object 0 gets a no-more-lives event, and the object lists are rebuilt after it. run_event is
// replaced to count performs, so dropping lives from 2 to 0 must perform the event exactly once.
TEST(BuiltinVars, LosingTheLastLifePerformsTheEvent) {
    VarWorld w;
    int events = 0;
    w.g.world.objects.Data(0)->CreateEvent(ev_other, ev_no_more_lives)->AddCodeAction("x");
    ObjectLists_Build(w.g);
    w.g.world.hooks.run_event = [&](Game&, CInstance*, CInstance*, const CEvent&) { ++events; };
    w.Set("lives", 2);
    w.Set("lives", 0);
    EXPECT_EQ(events, 1);
    w.Set("lives", -1);  // already at 0 or below: nothing
    EXPECT_EQ(events, 1);
}

}  // namespace
}  // namespace brindle
