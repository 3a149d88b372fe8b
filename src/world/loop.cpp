// The main loop and one step, in its fixed order of phases.
#include <chrono>
#include <cmath>
#include <exception>

#include "game/game.h"
#include "script/value.h"
#include "world/events.h"
#include "world/instances.h"
#include "world/mouse_map.h"
#include "world/retired.h"
#include "world/run.h"

namespace brindle {

namespace {

// Runs the game loop. Run_Game starts the game when needed and calls Run_Loop, which handles any
// pending request and then repeats LoopRound until the game stops, is paused or a round returns
// false. Each round calls Run_Step. Run_Step runs the phases in a fixed order and returns early
// whenever game.Run_NewRoom holds a pending request; after end step it removes, draws, scrolls and
// animates. The round then waits out the frame, counts fps, presents and applies the request. Time
// and platform work go through optional clock and hooks, and each is skipped when unset.
int64_t Now(Game& game) {
    WorldClock& c = game.world.clock;
    return c.now ? c.now() : c.virtual_now;
}

void Pump(Game& game) {
    if (game.world.hooks.pump_messages) game.world.hooks.pump_messages(game);
}

// Calls fn for every unmarked instance of every object that has event (etype, enumb), objects in
// ascending order, each object's instances in order of addition. Counts are taken as each loop
// starts, so instances created meanwhile join only through objects not yet reached.
template <class Fn>
void ForEachEventInstance(Game& game, int32_t etype, int32_t enumb, Fn&& fn) {
    const size_t objCount = game.world.object_lists.Get(etype, enumb).size();
    for (size_t o = 0; o < objCount; ++o) {
        CRoom* room = game.world.room;
        const std::vector<int32_t>& objs = game.world.object_lists.Get(etype, enumb);
        // Once a room change or end is pending, no further instance of this room gets the event.
        if (!room || game.Run_NewRoom.Pending() || o >= objs.size()) return;
        const int32_t objind = objs[o];
        // The count is taken before the inner loop, so instances added by fn are not visited in
        // this pass.
        const int32_t count = room->Obj_Number(objind);
        for (int32_t i = 0; i < count; ++i) {
            CInstance* inst = room->Obj_Instance(objind, i);
            if (inst && !inst->i_marked) fn(inst, objind);
        }
    }
}

// The trigger check for a moment runs before the step events of that same moment (begin, normal or
// end).
void PerformStep(Game& game, int32_t moment) {
    if (game.world.hooks.trigger_check) game.world.hooks.trigger_check(game, moment);
    Event_PerformObjects(game, ev_step, moment);
}

void StepAlarms(Game& game) {
    for (int32_t a = 0; a < kAlarmCount && !game.Run_NewRoom.Pending(); ++a) {
        ForEachEventInstance(game, ev_alarm, a, [&game, a](CInstance* inst, int32_t objind) {
            // A negative alarm is off. Any other value is counted down by one, and the event fires
            // only when it reaches exactly 0. So 1 fires this step, while 0 becomes -1 and
            // switches the alarm off without firing.
            int32_t t = inst->GetAlarm(a);
            if (t < 0) return;
            inst->SetAlarm(a, --t);
            if (t == 0) Event_Perform(game, inst, inst, objind, ev_alarm, a);
        });
    }
}

// One of the three keyboard passes: every qualifying key, then "no key" (0) or "any key" (1).
template <class Pred>
void KeyPass(Game& game, int32_t etype, Pred&& qualifies) {
    bool any = false;
    // Codes below 8 are never tested, which leaves event numbers 0 and 1 free for "no key" and
    // "any key".
    for (int32_t k = 8; k < kKeyCount; ++k) {
        if (!qualifies(static_cast<size_t>(k))) continue;
        any = true;
        Event_PerformObjects(game, etype, k);
    }
    Event_PerformObjects(game, etype, any ? 1 : 0);
}

void StepKeyboard(Game& game) {
    const InputState& in = game.world.input;
    // A key counts for the keyboard event when it is down or pressed, so a key pressed this step
    // takes part even if the down flag is not set.
    KeyPass(game, ev_keyboard, [&in](size_t k) { return in.key_down[k] || in.key_pressed[k]; });
    KeyPass(game, ev_keypress, [&in](size_t k) { return in.key_pressed[k]; });
    KeyPass(game, ev_keyrelease, [&in](size_t k) { return in.key_released[k]; });
}

void StepJoysticks(Game& game) {
    if (!game.world.hooks.read_joystick) return;
    for (int32_t j = 1; j <= 2; ++j) {
        // Both axes start at the middle of the range, and buttons start empty, in case the hook
        // leaves them untouched. A failed read skips that joystick.
        int32_t x = 32768, y = 32768;
        uint32_t buttons = 0;
        if (!game.world.hooks.read_joystick(game, j, x, y, buttons)) continue;
        const int32_t base = j == 1 ? ev_joystick1_left : ev_joystick2_left;
        const int32_t buttonBase = j == 1 ? ev_joystick1_button1 : ev_joystick2_button1;
        // An axis value between 20000 and 44000 gives no event. For example, x = 10000 and y =
        // 32768 fires only base, while y = 50000 would add base + 3.
        if (x < 20000) Event_PerformObjects(game, ev_mouse, base);
        if (x > 44000) Event_PerformObjects(game, ev_mouse, base + 1);
        if (y < 20000) Event_PerformObjects(game, ev_mouse, base + 2);
        if (y > 44000) Event_PerformObjects(game, ev_mouse, base + 3);
        // Bit b of the mask maps to buttonBase + b, for bits 0 to 7.
        for (int32_t b = 0; b < 8; ++b)
            if (buttons & (1u << b)) Event_PerformObjects(game, ev_mouse, buttonBase + b);
    }
}

bool UnderMouse(Game& game, CInstance& inst, double mx, double my) {
    const auto& hook = game.world.hooks.collision_point;
    // The position is rounded to whole pixels. Without a collision_point hook nothing is ever
    // under the mouse, so no under-mouse, enter or leave event fires.
    return hook && hook(game, inst, Real_RoundInt(mx), Real_RoundInt(my), true);
}

void PerformUnderMouse(Game& game, int32_t enumb) {
    const double mx = game.world.input.mouse_x, my = game.world.input.mouse_y;
    ForEachEventInstance(game, ev_mouse, enumb, [&](CInstance* inst, int32_t objind) {
        if (UnderMouse(game, *inst, mx, my)) Event_Perform(game, inst, inst, objind, ev_mouse, enumb);
    });
}

// This is set through World_SetMouseRoomMap. When it returns true it has already written mouse_x
// and mouse_y.
MouseRoomMap g_mouseRoomMap = nullptr;

// The mouse in room coordinates: through the display's mapping, or else through the first
// visible view whose port holds it.
void TakeMousePosition(Game& game) {
    InputState& in = game.world.input;
    // The old position is saved first so that the enter and leave tests in StepMouse can compare
    // it with the new one.
    in.mouse_xprevious = in.mouse_x;
    in.mouse_yprevious = in.mouse_y;
    if (g_mouseRoomMap && g_mouseRoomMap(game, in.window_mouse_x, in.window_mouse_y, in.mouse_x, in.mouse_y)) return;
    // Window coordinates are used unchanged when views are off or no visible port holds the mouse.
    in.mouse_x = in.window_mouse_x;
    in.mouse_y = in.window_mouse_y;
    const CRoom* room = game.world.room;
    if (!room || !room->r_enableviews) return;
    for (const CView& v : room->r_view) {
        if (!v.visible || v.wport <= 0 || v.hport <= 0) continue;
        const double px = in.window_mouse_x - v.xport, py = in.window_mouse_y - v.yport;
        if (px < 0 || py < 0 || px >= v.wport || py >= v.hport) continue;
        // Port at (100, 50) sized 200x100 showing view (0, 0) sized 400x200: window (150, 75)
        // gives px 50 and py 25, so the mouse is at (100, 50).
        in.mouse_x = v.xview + px * v.wview / v.wport;
        in.mouse_y = v.yview + py * v.hview / v.hport;
        return;
    }
}

void StepMouse(Game& game) {
    TakeMousePosition(game);
    const InputState& in = game.world.input;
    bool any = false;
    // Button numbers start at 1. Held button b fires the under-mouse event b - 1 and the global
    // event 49 + b; for example b = 1 fires 0 and 50.
    for (int32_t b = 1; b < kMouseButtons; ++b) {
        if (!in.mouse_down[static_cast<size_t>(b)] && !in.mouse_pressed[static_cast<size_t>(b)]) continue;
        any = true;
        PerformUnderMouse(game, b - 1);
        Event_PerformObjects(game, ev_mouse, 49 + b);
    }
    // The no-button event fires only when no button was down or pressed.
    if (!any) PerformUnderMouse(game, ev_no_button);
    for (int32_t b = 1; b < kMouseButtons; ++b) {
        if (!in.mouse_pressed[static_cast<size_t>(b)]) continue;
        // Press uses 3 + b under the mouse and 52 + b globally. ev_global_press fires once for
        // each pressed button, not once per step.
        PerformUnderMouse(game, 3 + b);
        Event_PerformObjects(game, ev_mouse, ev_global_press);
        Event_PerformObjects(game, ev_mouse, 52 + b);
    }
    for (int32_t b = 1; b < kMouseButtons; ++b) {
        if (!in.mouse_released[static_cast<size_t>(b)]) continue;
        // Release follows the same scheme with 6 + b and 55 + b.
        PerformUnderMouse(game, 6 + b);
        Event_PerformObjects(game, ev_mouse, ev_global_release);
        Event_PerformObjects(game, ev_mouse, 55 + b);
    }
    for (int32_t e : {ev_mouse_enter, ev_mouse_leave}) {
        ForEachEventInstance(game, ev_mouse, e, [&](CInstance* inst, int32_t objind) {
            // Both positions are tested against the instance as it stands now. So an instance that
            // moves under a still mouse also counts as entered.
            const bool now = UnderMouse(game, *inst, in.mouse_x, in.mouse_y);
            const bool before = UnderMouse(game, *inst, in.mouse_xprevious, in.mouse_yprevious);
            if (e == ev_mouse_enter ? (now && !before) : (before && !now))
                Event_Perform(game, inst, inst, objind, ev_mouse, e);
        });
    }
    if (in.wheel_up) Event_PerformObjects(game, ev_mouse, ev_mouse_wheel_up);
    if (in.wheel_down) Event_PerformObjects(game, ev_mouse, ev_mouse_wheel_down);
}

void StepMotion(Game& game) {
    CRoom* room = game.world.room;
    if (!room) return;
    // The count is fixed at the start. The room is read again for each instance because an
    // end-of-path event may take it away.
    const int32_t count = room->Number();
    for (int32_t i = 0; i < count; ++i) {
        CInstance* inst = game.world.room ? game.world.room->Instance(i) : nullptr;
        if (!inst) continue;
        inst->Adapt_Speed();
        // Speed is adapted before the path hook, and the position is moved by hspeed and vspeed
        // after it.
        if (game.world.hooks.adapt_path && game.world.hooks.adapt_path(game, *inst))
            Event_PerformSelf(game, inst, inst, ev_other, ev_end_of_path);
        inst->SetPosition(inst->i_x + inst->i_hspeed, inst->i_y + inst->i_vspeed);
    }
}

// "Outside" (inside == false) or "not wholly inside" of a rectangle, for a box or a point.
bool Outside(const CInstance& inst, bool box, double l, double t, double r, double b) {
    if (box)
        return !(inst.i_bbox.Right >= l && inst.i_bbox.Left <= r && inst.i_bbox.Bottom >= t &&
                 inst.i_bbox.Top <= b);
    // Edges are inclusive, so a point with x equal to the room width is still inside.
    return !(l <= inst.i_x && inst.i_x <= r && t <= inst.i_y && inst.i_y <= b);
}

bool NotWithin(const CInstance& inst, bool box, double l, double t, double r, double b) {
    if (box)
        return !(inst.i_bbox.Left >= l && inst.i_bbox.Right <= r && inst.i_bbox.Top >= t &&
                 inst.i_bbox.Bottom <= b);
    return Outside(inst, false, l, t, r, b);
}

void BoundaryEvent(Game& game, int32_t enumb, bool whole, double l, double t, double r, double b) {
    ForEachEventInstance(game, ev_other, enumb, [&](CInstance* inst, int32_t objind) {
        // Instances with a shape are tested by their bounding box, and the rest by their position
        // point.
        const bool box = Instance_HasShape(*inst);
        if (whole ? NotWithin(*inst, box, l, t, r, b) : Outside(*inst, box, l, t, r, b))
            Event_Perform(game, inst, inst, objind, ev_other, enumb);
    });
}

void StepBoundaries(Game& game) {
    const CRoom* room = game.world.room;
    if (!room) return;
    const double W = room->r_width, H = room->r_height;
    // ev_outside fires when the instance has left the room rectangle entirely. ev_boundary fires
    // as soon as it is no longer wholly inside.
    BoundaryEvent(game, ev_outside, false, 0, 0, W, H);
    BoundaryEvent(game, ev_boundary, true, 0, 0, W, H);
    // The room is checked again because the events above may have changed it.
    if (!game.world.room || !game.world.room->r_enableviews) return;
    for (int32_t i = 0; i < kRoomLayers; ++i) {
        if (!game.world.room) return;
        // The view is copied, so both events of this view use the same rectangle even if one of
        // them moves the view.
        const CView v = game.world.room->r_view[static_cast<size_t>(i)];
        if (!v.visible) continue;
        const double l = v.xview, t = v.yview, r = v.xview + v.wview, b = v.yview + v.hview;
        BoundaryEvent(game, ev_outside_view0 + i, false, l, t, r, b);
        BoundaryEvent(game, ev_boundary_view0 + i, true, l, t, r, b);
    }
}

void StepAnimation(Game& game) {
    CRoom* room = game.world.room;
    if (!room) return;
    const int32_t count = room->Number();
    for (int32_t i = 0; i < count; ++i) {
        CInstance* inst = game.world.room ? game.world.room->Instance(i) : nullptr;
        if (!inst) continue;
        // The index wraps once by the image count. For example, with 4 images, index 3.5 and speed
        // 0.5 gives 4.0, which wraps to 0.0 and fires animation end.
        inst->i_imageindex += inst->i_imagespeed;
        const int32_t n = inst->ImageNumber();
        if (std::floor(inst->i_imageindex) >= n) {
            inst->i_imageindex -= n;
            Event_PerformSelf(game, inst, inst, ev_other, ev_animation_end);
        }
    }
}

}  // namespace

void World_SetMouseRoomMap(MouseRoomMap map) {
    // A null map makes TakeMousePosition fall back to window coordinates and views.
    g_mouseRoomMap = map;
}

int64_t World_WallMicros(const Game& game) {
    const WorldClock& c = game.world.clock;
    if (c.wall_us) return c.wall_us();
    using namespace std::chrono;
    // Without a hook, this is system time in microseconds since the epoch.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t World_TickMs(const Game& game) {
    const WorldClock& c = game.world.clock;
    if (c.tick_ms) return c.tick_ms();
    using namespace std::chrono;
    // Without a hook, this uses the steady clock, which does not jump when the wall time is
    // changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::tm World_LocalTime(const Game& game) {
    // Floor division keeps times before 1970 on the right second.
    const int64_t us = World_WallMicros(game);
    // For example, us = -1 gives t = -((1 + 999999) / 1000000) = -1, the second before the epoch,
    // where plain division would give 0.
    std::time_t t = static_cast<std::time_t>(us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

void Run_DrawRoom(Game& game) {
    Run_FollowViews(game);
    // The room keeps its instances and tiles in drawing order (deepest first). `with (all)`,
    // instance_find and instance_id see that order too, so it is kept even with nothing to draw.
    if (CRoom* room = game.world.room) {
        room->SortInstances();
        room->SortTiles();
    }
    if (game.world.hooks.draw_room) game.world.hooks.draw_room(game);
}

void Run_Step(Game& game) {
    World& w = game.world;
    // A frozen, inactive game does nothing at all this step, not even counting it.
    if (w.options.opt_freeze && !w.options.window_active) return;
    if (w.hooks.standard_keys) w.hooks.standard_keys(game);
    // While the window is inactive, input is cleared at the start of every step.
    if (!w.options.window_active) Input_ClearAll(w.input);
    if (CRoom* room = w.room) {
        // Previous positions are taken before any event, so they hold the start of the step even
        // if events move the instance.
        for (const auto& inst : room->r_instance) {
            inst->i_xprevious = inst->i_x;
            inst->i_yprevious = inst->i_y;
            inst->i_pathpositionprevious = inst->i_pathposition;
        }
    }
    // Each phase may request a room change or the end; the rest of the step is then skipped.
    PerformStep(game, ev_step_begin);
    if (game.Run_NewRoom.Pending()) return;
    if (w.hooks.timelines_step) w.hooks.timelines_step(game);
    if (game.Run_NewRoom.Pending()) return;
    StepAlarms(game);
    if (game.Run_NewRoom.Pending()) return;
    StepKeyboard(game);
    if (game.Run_NewRoom.Pending()) return;
    StepJoysticks(game);
    if (game.Run_NewRoom.Pending()) return;
    StepMouse(game);
    if (game.Run_NewRoom.Pending()) return;
    PerformStep(game, ev_step_normal);
    if (game.Run_NewRoom.Pending()) return;
    // No check sits between motion and boundaries. ForEachEventInstance checks the request itself,
    // so boundary events stop once one is pending.
    StepMotion(game);
    StepBoundaries(game);
    if (game.Run_NewRoom.Pending()) return;
    if (w.hooks.collision_step) w.hooks.collision_step(game);
    if (game.Run_NewRoom.Pending()) return;
    PerformStep(game, ev_step_end);
    if (game.Run_NewRoom.Pending()) return;
    // The remaining work runs unconditionally: particles, removal of the instances that event
    // passes skipped as marked, drawing, background scrolling, animation and the step count.
    if (w.hooks.particles_step) w.hooks.particles_step(game);
    if (w.room) w.room->RemoveMarked(game);
    if (w.Run_AutoDraw) Run_DrawRoom(game);
    if (w.room) w.room->ScrollBackground();
    StepAnimation(game);
    w.Run_StepCount += 1;
    if (w.hooks.step_done) w.hooks.step_done(game);
    // Flags that belong to one step are cleared last, so every phase above saw them.
    Input_ClearStep(w.input);
}

void Run_Wait(Game& game, int64_t us) {
    // Zero or negative waits return without pumping.
    if (us <= 0) return;
    WorldClock& c = game.world.clock;
    if (c.wait) {
        c.wait(game, us);
        return;
    }
    // Virtual time: the wait passes at once.
    c.virtual_now += us;
    Pump(game);
}

bool Run_HandleRequest(Game& game) {
    using Kind = RunRequest::Kind;
    // A copy is taken because the handlers below may change game.Run_NewRoom.
    const RunRequest req = game.Run_NewRoom;
    switch (req.kind) {
        case Kind::kNone:
            break;
        case Kind::kRoom:
            Run_GotoRoom(game, req.room);
            break;
        case Kind::kEnd:
        case Kind::kAbort:
            // Only end and abort return false, after clearing Run_Running.
            game.Run_Running = false;
            return false;
        case Kind::kRestart:
            Run_GameEnd(game);
            // The request is cleared between end and start, so the new start does not see the old
            // restart.
            game.Run_NewRoom = kRequestNone;
            Run_GameStart(game);
            break;
        case Kind::kLoad:
            game.Run_NewRoom = kRequestNone;
            Input_ClearAll(game.world.input);
            // The load context is put in place before the load hook runs.
            game.world.ev = game.world.load_context;
            if (game.world.hooks.load_game) game.world.hooks.load_game(game);
            break;
    }
    return true;
}

namespace {

// The body of one loop round after the step: timing, fps, presenting, requests.
struct LoopTiming {
    int64_t u = 0;  // reference time of the current frame
    int64_t v = 0;  // start of the current counting second
    // The number of rounds counted since v.
    int32_t count = 0;
    int64_t base = 0;  // the clock when the loop started: every time above counts from here
};

bool LoopRound(Game& game, LoopTiming& t) {
    World& w = game.world;
    if (w.hooks.before_step) w.hooks.before_step(game);
    // The debug window may have paused the game just now: the loop returns before the step.
    if (game.Run_Paused) return true;
    w.steps_run += 1;
    Run_Step(game);
    if (w.hooks.audio_step) w.hooks.audio_step(game);
    // Times are relative to base. If the clock went backwards, u is pulled back to now.
    const int64_t now = Now(game) - t.base;
    if (now < t.u) t.u = now;
    if (w.room && w.room->r_speed < 1) w.room->r_speed = 1;
    const int64_t frame = 1000000 / (w.room ? w.room->r_speed : 30);
    // The wait is the time left until u + frame. At speed 30 with u = 0 and now = 10000, the frame
    // is 33333 and the wait 23333, so u becomes 33333. A late round waits 0 and sets u = now, so
    // lost time is not made up.
    int64_t wait = frame + t.u - now;
    if (wait < 0) wait = 0;
    // The wait is capped at one second.
    if (wait > 999999) wait = 1000000;
    Run_Wait(game, wait);
    t.u = now + wait;
    if (t.u < t.v) t.v = t.u;
    // When u crosses into a new whole second, fps takes the count of rounds since v.
    if (t.u / 1000000 > t.v / 1000000) {
        w.fps = t.count;
        t.count = 0;
        t.v = t.u;
    }
    t.count += 1;
    // Nothing is presented while a room change or end is pending. The request is handled only
    // after presenting.
    if (!game.Run_NewRoom.Pending() && w.Run_AutoDraw && w.hooks.present_frame) w.hooks.present_frame(game);
    // A bounded run (headless) ends as game_end would once its steps are done, whatever room
    // change or restart is pending; only the abort after a fatal error keeps its meaning.
    if (w.max_steps >= 0 && w.steps_run >= w.max_steps && game.Run_NewRoom != kRequestAbort)
        game.Run_NewRoom = kRequestEnd;
    const bool going = Run_HandleRequest(game);
    // No event runs between rounds: what game code took away from resources can go now.
    World_FreeRetired(game);
    if (!going) return false;
    Pump(game);
    return true;
}

}  // namespace

void Run_Loop(Game& game) {
    // A request that is already pending, such as the first room, is applied before the timing
    // starts.
    if (!Run_HandleRequest(game)) return;
    LoopTiming t;
    t.base = Now(game);
    t.u = t.v = 0;
    game.world.fps = 0;
    Pump(game);
    // Run_Pause makes the loop exit with Run_Running still true, so Run_Game does not end the
    // game.
    while (game.Run_Running && !game.Run_Paused) {
        try {
            if (!LoopRound(game, t)) return;
        } catch (const std::exception&) {
            // A failure inside a round must not end the game: the next round goes on. A bounded
            // run still ends on time.
            World& w = game.world;
            if (w.max_steps >= 0 && w.steps_run >= w.max_steps) {
                game.Run_NewRoom = kRequestEnd;
                if (!Run_HandleRequest(game)) return;
            }
        }
    }
}

void Run_Game(Game& game) {
    // Start runs only when the game is not already running, so resuming after a pause skips it.
    if (!game.Run_Running) {
        game.Run_Running = true;
        Run_GameStart(game);
    }
    game.Run_Running = true;
    game.Run_Paused = false;
    Run_Loop(game);
    // The game ends only when the loop stopped through an end or abort request, not through a
    // pause.
    if (!game.Run_Running) Run_GameEnd(game);
}

void Run_Pause(Game& game) {
    game.Run_Paused = true;
}

void Run_Stop(Game& game) {
    // Stopping acts only on a paused game.
    if (!game.Run_Paused) return;
    Run_GameEnd(game);
    game.Run_Running = false;
    game.Run_Paused = false;
}

void Run_DebugStep(Game& game) {
    // This is a single step while paused, without frame timing, waiting or fps counting.
    if (!game.Run_Running || !game.Run_Paused) return;
    Pump(game);
    World& w = game.world;
    w.steps_run += 1;
    Run_Step(game);
    if (!game.Run_NewRoom.Pending() && w.Run_AutoDraw && w.hooks.present_frame) w.hooks.present_frame(game);
    // An end or abort request here ends the game at once.
    if (!Run_HandleRequest(game)) Run_GameEnd(game);
    Pump(game);
}

}  // namespace brindle
