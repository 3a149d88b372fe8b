// Time lines and triggers inside the world's step: moments run as events of the instance, triggers
// fire at their moment for the instances whose object has the trigger event.
#include <gtest/gtest.h>

#include <sstream>

#include "game/game.h"
#include "world/events.h"
#include "world/records/records_hooks.h"
#include "world/run.h"

namespace brindle {
namespace {

// Actions are code actions whose text names what happened; running one logs it with the context.
struct StepWorld {
    Game game;
    std::ostringstream log;

    StepWorld() {
        auto obj = std::make_unique<CObject>();
        obj->CreateEvent(ev_trigger, 0)->AddCodeAction("trig0");
        obj->CreateEvent(ev_trigger, 1)->AddCodeAction("trig1");
        obj->CreateEvent(ev_step, ev_step_begin)->AddCodeAction("begin");
        game.world.objects.Set(0, std::move(obj), "obj");
        game.world.objects.Set(1, std::make_unique<CObject>(), "plain");
        auto room = std::make_unique<CRoomRecord>();
        room->r_instances.push_back({0, 0, 0, 100001, "", 1, 1, 0xFFFFFF, 1, 0});
        room->r_instances.push_back({5, 0, 0, 100002, "", 1, 1, 0xFFFFFF, 1, 0});
        room->r_instances.push_back({9, 0, 1, 100003, "", 1, 1, 0xFFFFFF, 1, 0});
        game.world.rooms.Set(0, std::move(room), "r");
        game.world.room_order = {0};
        game.world.last_instance_id = 100003;

        CTrigger t0;
        t0.i_name = "far";
        t0.i_moment = kMomentBeginStep;
        CTrigger t1;
        t1.i_name = "bad";
        t1.i_moment = kMomentEndStep;
        game.records.triggers.Set(0, t0);
        game.records.triggers.Set(1, t1);
        // A condition "compiled" to a marker; running it answers x > 3, and trigger 1 fails.
        for (int n : {0, 1})
            game.records.triggers.Get(n)->i_code = std::shared_ptr<CCode>(
                reinterpret_cast<CCode*>(new int(n)), [](CCode* p) { delete reinterpret_cast<int*>(p); });
        game.records.runQuiet = [](Game&, CInstance* inst, const CCode& code, RValue& result,
                                   std::string& error) {
            if (*reinterpret_cast<const int*>(&code) == 1) {
                error = "unknown variable";
                return false;
            }
            result.setReal(inst->i_x > 3 ? 1 : 0);
            return true;
        };
        game.world.hooks.run_event = [this](Game& g, CInstance* self, CInstance*, const CEvent& e) {
            const EventContext& ev = g.world.ev;
            log << e.e_actions[0].act_argstring[0] << '(' << self->i_id << ' ' << ev.event_object << ' '
                << ev.event_type << ' ' << ev.event_number << ") ";
        };
        Records_InstallHooks(game);
        Run_GameStart(game);
    }
};

TEST(RecordsWorld, TriggersFireAtTheirMoment) {
    StepWorld w;
    testing::internal::CaptureStderr();
    Run_Step(w.game);
    std::string err = testing::internal::GetCapturedStderr();
    // The begin-step trigger fires for the instance with x > 3 before the begin step events.
    EXPECT_EQ(w.log.str(), "trig0(100002 0 11 0) begin(100001 0 3 1) begin(100002 0 3 1) ");
    // The failing end-step trigger reports for each instance of the object that has it.
    // Standard error shows each message as the error dialog would: one line per CR, LF dropped.
    EXPECT_EQ(err, "ERROR in trigger bad\nunknown variable\nERROR in trigger bad\nunknown variable\n");
}

TEST(RecordsWorld, TimeLineMomentsRunAsEventsOfTheInstance) {
    StepWorld w;
    w.game.records.triggers.Clear();
    TimeLineTable& t = w.game.records.timelines;
    t.Add();
    t.Add();
    CTimeLine* tl = t.Get(1);
    tl->MomentEvent(tl->AddMoment(0))->AddCodeAction("m0");
    tl->MomentEvent(tl->AddMoment(2))->AddCodeAction("m2");
    CInstance* inst = w.game.world.room->Instance(2);
    inst->i_timelineindex = 1;
    inst->i_timelinerunning = true;
    inst->i_timelineloop = true;
    for (int s = 0; s < 4; ++s) Run_Step(w.game);
    // Moment 0, then moment 2 in the third step (position back to 0), then moment 0 again.
    std::string moments, word;
    std::istringstream all(w.log.str());
    while (std::getline(all, word, ')'))
        if (word.find('m') != std::string::npos) moments += word.substr(word.find('m')) + ") ";
    EXPECT_EQ(moments, "m0(100003 1 100000 0) m2(100003 1 100000 2) m0(100003 1 100000 0) ");
    EXPECT_EQ(inst->i_timelineposition, 1);
}

}  // namespace
}  // namespace brindle
