/*
 * Connects trigger and time-line records to the running world by setting function hooks on the
 * world and the game. WorldTriggerHost adapts the game to the TriggerHost interface:
 * Trigger_CheckConditions uses it to find objects with a trigger event, walk the current room's
 * instances, run a trigger's condition code through records.runQuiet, perform the event and report
 * errors. TimeLine_StepAll builds a cursor from each live instance's time-line fields. It runs
 * each reached moment through the run_event hook, with the event context switched to the time-line
 * event for that moment.
 */
#include "world/records/records_hooks.h"

#include "game/game.h"
#include "script/errors.h"
#include "world/events.h"
#include "world/savegame_game.h"

namespace brindle {

namespace {

// Holds only a reference to the game; Trigger_CheckMoment builds one on the stack for each check.
class WorldTriggerHost : public TriggerHost {
  public:
    explicit WorldTriggerHost(Game& game) : game_(game) {}
    std::vector<int32_t> ObjectsWithEvent(int32_t etype, int32_t enumb) override {
        return game_.world.object_lists.Get(etype, enumb);
    }
    // The instance count is taken once before the loop, so instances created by a visit are not
    // reached; marked instances are skipped.
    void ForEachInstanceOf(int32_t obj, const std::function<void(CInstance*)>& visit) override {
        CRoom* room = game_.world.room;
        if (!room) return;
        const int32_t n = room->Obj_Number(obj);
        // The room comparison ends the walk as soon as a visit has switched the world to another
        // room.
        for (int32_t i = 0; i < n && game_.world.room == room; ++i) {
            CInstance* inst = room->Obj_Instance(obj, i);
            if (inst && !inst->i_marked) visit(inst);
        }
    }
    bool RunCondition(CInstance* inst, const CTrigger& t, RValue& result, std::string& error) override {
        const auto& run = game_.records.runQuiet;
        // With no quiet runner set, or no condition code, the trigger counts as met; otherwise the
        // runner's return value, result and error pass straight through.
        if (!run || !t.i_code) return true;
        return run(game_, inst, *t.i_code, result, error);
    }
    void PerformEvent(CInstance* inst, int32_t etype, int32_t enumb) override {
        // The instance is both self and other, and its own object index picks the event.
        Event_Perform(game_, inst, inst, inst->i_objectindex, etype, enumb);
    }
    void ReportError(const std::string& message) override {
        CallContext ctx{game_, nullptr, nullptr};
        Error_Show(ctx, message, false);
    }

  private:
    Game& game_;
};

}  // namespace

void TimeLine_StepAll(Game& game) {
    CRoom* room = game.world.room;
    if (!room) return;
    const int32_t count = room->Number();
    // The count is fixed at the start; the walk also stops once the room changes or a room change
    // is pending.
    for (int32_t i = 0; i < count && game.world.room == room && !game.Run_NewRoom.Pending(); ++i) {
        CInstance* inst = room->Instance(i);
        if (!inst || inst->i_marked) continue;
        TimeLineCursor c{inst->i_timelineindex, inst->i_timelineposition, inst->i_timelinespeed,
                         inst->i_timelinerunning, inst->i_timelineloop};
        TimeLine_AdvanceOne(
            game.records.timelines, c,
            [&](int32_t tlindex, int32_t moment, const CEvent& actions) {
                EventContext& ev = game.world.ev;
                const EventContext saved = ev;
                ev.event_object = tlindex;
                ev.event_type = kTimelineEventType;
                ev.event_number = moment;
                if (game.world.hooks.run_event) game.world.hooks.run_event(game, inst, inst, actions);
                // Only these three fields are put back, so any other context field changed by the
                // actions stays changed.
                ev.event_object = saved.event_object;
                ev.event_type = saved.event_type;
                ev.event_number = saved.event_number;
            },
            [&] { return game.Run_NewRoom.Pending(); });
    }
}

void Trigger_CheckMoment(Game& game, int32_t moment) {
    WorldTriggerHost host(game);
    Trigger_CheckConditions(game.records.triggers, host, moment);
}

void Records_InstallHooks(Game& game) {
    WorldHooks& h = game.world.hooks;
    h.trigger_check = Trigger_CheckMoment;
    h.timelines_step = TimeLine_StepAll;
    h.load_game = [](Game& g) { Game_Load(g, g.world.load_file); };
    h.save_game = [](Game& g, const std::string& fname) { Game_Save(g, fname); };
    // F5 and F6 save and load at once (not after the step, as game_load does).
    game.run_hooks.saveGame = [&game](const std::string& fname) { Game_Save(game, fname); };
    game.run_hooks.loadGame = [&game](const std::string& fname) { Game_Load(game, fname); };
    // The count is copied at install time; Records_ReadResources sets it again when triggers are
    // reread.
    game.world.trigger_count = game.records.triggers.Count();
}

}  // namespace brindle
