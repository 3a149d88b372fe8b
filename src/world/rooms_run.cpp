// Game start and end, entering and leaving rooms, room requests and the room order.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "game/game.h"
#include "script/errors.h"
#include "script/value.h"
#include "world/events.h"
#include "world/random.h"
#include "world/run.h"

namespace brindle {

namespace {

void ReportCodeError(Game& game, const std::string& message) {
    // The context carries no self or other instance.
    CallContext ctx{game, nullptr, nullptr};
    Error_Show(ctx, message, false);
}

// Runs a piece of creation code; where and what failed is put into the caller's texts.
void RunCreationCode(Game& game, CInstance* self, const std::string& code, const std::string& where) {
    // Nothing runs for empty code, or when no code runner hook is attached.
    if (code.empty() || !game.world.hooks.run_code) return;
    CodeRunResult r = game.world.hooks.run_code(game, self, self, code);
    // A compile failure and a run failure are reported under different headings, both naming where
    // the code came from.
    if (!r.compiled)
        ReportCodeError(game, fmt::format("COMPILATION ERROR in {}\r{}", where, r.message));
    else if (!r.ran)
        ReportCodeError(game, fmt::format("EXECUTION ERROR in {}\r{}", where, r.message));
}

void CreateOwnInstance(Game& game, CInstance* inst, const std::string& roomName) {
    const std::string where = fmt::format("creation code for instance {} in room {}", inst->i_id, roomName);
    // opt_createfirst decides whether the create event runs before or after the instance's own
    // creation code.
    if (game.world.options.opt_createfirst) {
        Event_PerformSelf(game, inst, inst, ev_create, 0);
        RunCreationCode(game, inst, inst->i_initcode, where);
    } else {
        RunCreationCode(game, inst, inst->i_initcode, where);
        Event_PerformSelf(game, inst, inst, ev_create, 0);
    }
}

// Persistent instances that followed the player replace the room's stored copies of themselves.
void PlaceCarried(Game& game, CRoom& room) {
    World& w = game.world;
    for (auto& carried : w.carried) {
        for (const auto& inst : room.r_instance)
            if (inst->i_id == carried->i_id) inst->i_marked = true;
        // AddInstance takes a fresh id from the counter; Assign then fills the new instance from
        // the carried one, and i_game is set to this game.
        CInstance* inst = room.AddInstance(game, carried->i_x, carried->i_y, carried->i_objectindex);
        inst->Assign(*carried);
        inst->i_game = &game;
    }
    // Emptied so each carried instance is placed only once.
    w.carried.clear();
}

}  // namespace

void Run_Fatal(Game& game, std::string_view message) {
    CallContext ctx{game, nullptr, nullptr};
    Error_ShowAction(ctx, message, true);
    // The abort request makes the loop end through its normal shutdown.
    game.Run_NewRoom = kRequestAbort;
}

void Run_GameStart(Game& game) {
    World& w = game.world;
    ObjectLists_Build(game);
    if (w.hooks.clear_globals) w.hooks.clear_globals(game);
    w.score = 0;
    w.lives = -1;
    w.cursor_sprite = -1;
    w.Run_StepCount = 0;
    w.transition_kind = 0;
    Random_GameStart(game);
    if (w.hooks.library_init) w.hooks.library_init(game);
    // A library init that reported a fatal error stops the start here; a failed extension init
    // stops it too, without entering any room.
    if (game.Run_NewRoom == kRequestAbort) return;
    if (w.hooks.extension_init && !w.hooks.extension_init(game)) return;
    w.live_rooms.clear();
    // One empty slot per room, so the first entry into any room is a first visit.
    w.live_rooms.resize(static_cast<size_t>(w.rooms.Count()));
    w.carried.clear();
    const int32_t first = Room_First(game);
    // An empty room order gives -1 from Room_First.
    if (first < 0) {
        Run_Fatal(game, "The game has no rooms to start in.");
        return;
    }
    Run_EnterRoom(game, first, true);
}

void Run_GameEnd(Game& game) {
    World& w = game.world;
    // Leaving with gameend true also runs the game end event.
    Run_LeaveRoom(game, true);
    w.live_rooms.clear();
    w.room = nullptr;
    if (w.hooks.extension_final) w.hooks.extension_final(game);
}

void Run_LeaveRoom(Game& game, bool gameend) {
    World& w = game.world;
    CRoom* room = w.room;
    if (!room) return;
    // Only a room change captures a picture (at the game's end nothing would show it); without a
    // transition kind the call only drops a capture that the last room change never played.
    if (!gameend && w.hooks.transition_capture) w.hooks.transition_capture(game, w.transition_kind);
    // Instances marked earlier are removed first, so they get no room end event.
    room->RemoveMarked(game);
    // Event runners stop while a request is pending, so the request is cleared for the end events
    // and restored after them for the loop to act on.
    const RunRequest saved = game.Run_NewRoom;
    game.Run_NewRoom = kRequestNone;
    Event_PerformAll(game, ev_other, ev_room_end);
    if (gameend) Event_PerformAll(game, ev_other, ev_game_end);
    game.Run_NewRoom = saved;

    w.carried.clear();
    // Each unmarked persistent instance is copied into carried and its original marked, so it
    // leaves with the player.
    for (const auto& inst : room->r_instance) {
        if (inst->i_marked || !inst->i_persistent) continue;
        auto copy = std::make_unique<CInstance>();
        copy->Create(&game, inst->i_x, inst->i_y, inst->i_id, inst->i_objectindex);
        copy->Assign(*inst);
        w.carried.push_back(std::move(copy));
        inst->i_marked = true;
    }
    // A non-persistent room's live copy is dropped, so the next entry is a first visit; a
    // persistent room keeps its state.
    if (!room->r_persistent && w.room_index >= 0 && static_cast<size_t>(w.room_index) < w.live_rooms.size())
        w.live_rooms[static_cast<size_t>(w.room_index)].reset();
    w.room = nullptr;
}

void Run_EnterRoom(Game& game, int32_t index, bool gamestart) {
    World& w = game.world;
    game.Run_NewRoom = kRequestNone;
    Input_ClearAll(w.input);
    // The request and input are cleared even for a negative index, which enters no room.
    if (index < 0) return;
    if (static_cast<size_t>(index) >= w.live_rooms.size())
        w.live_rooms.resize(static_cast<size_t>(index) + 1);
    w.room_index = index;
    auto& slot = w.live_rooms[static_cast<size_t>(index)];
    const bool firstVisit = !slot;
    if (firstVisit) {
        slot = std::make_unique<CRoom>();
        // When no record exists for the index, the room keeps its defaults.
        if (const CRoomRecord* res = w.rooms.Data(index)) slot->AssignRecord(*res, game);
    }
    CRoom& room = *slot;
    w.room = &room;
    if (w.hooks.room_entered) w.hooks.room_entered(game, gamestart);

    // Counted before PlaceCarried appends, so the loop below creates only the room's own
    // instances.
    const int32_t own = room.Number();
    PlaceCarried(game, room);
    const std::string roomName(w.rooms.Name(index));
    if (firstVisit) {
        for (int32_t i = 0; i < own; ++i) {
            CInstance* inst = room.Instance(i);
            // Marked instances are the stored copies that carried instances replaced.
            if (inst && !inst->i_marked) CreateOwnInstance(game, inst, roomName);
        }
    }
    // On a first visit the order is instance creation, game start event, room creation code, then
    // room start.
    if (gamestart) Event_PerformAll(game, ev_other, ev_game_start);
    if (firstVisit && !room.r_code.empty()) {
        CInstance temp;
        // The room code runs with a temporary instance at 0,0 as self.
        temp.Create(&game, 0, 0, 0, 0);
        RunCreationCode(game, &temp, room.r_code, "creation code of room " + roomName);
    }
    Event_PerformAll(game, ev_other, ev_room_start);
    // When room start asked for another room, nothing is drawn and the transition kind is kept for
    // the next change.
    if (!game.Run_NewRoom.Pending() && w.Run_AutoDraw) {
        Run_DrawRoom(game);
        if (w.hooks.transition_run) w.hooks.transition_run(game);
        w.transition_kind = 0;
    }
}

void Run_GotoRoom(Game& game, int32_t index) {
    Run_LeaveRoom(game, false);
    Run_EnterRoom(game, index, false);
}

void Run_RoomRequest(Game& game, int32_t index, int32_t kind) {
    game.Run_NewRoom = RunRequest::Room(index);
    game.world.transition_kind = kind;
    // The room request is recorded first; for a room that does not exist Run_Fatal then replaces
    // it with an abort.
    if (!game.world.rooms.Exists(index)) Run_Fatal(game, fmt::format("Unexisting room number: {}", index));
}

void Run_RequestEnd(Game& game) {
    game.Run_NewRoom = kRequestEnd;
}

void Run_RequestRestart(Game& game) {
    game.Run_NewRoom = kRequestRestart;
}

void Run_RequestLoad(Game& game, const std::string& fname) {
    game.world.load_file = fname;
    // The event context is kept with the file name for use when the load is carried out.
    game.world.load_context = game.world.ev;
    game.Run_NewRoom = kRequestLoad;
}

void Run_SaveGame(Game& game, const std::string& fname) {
    if (game.world.hooks.save_game) game.world.hooks.save_game(game, fname);
}

int32_t Room_First(const Game& game) {
    const auto& order = game.world.room_order;
    return order.empty() ? -1 : order.front();
}

int32_t Room_Last(const Game& game) {
    const auto& order = game.world.room_order;
    return order.empty() ? -1 : order.back();
}

int32_t Room_Previous(const Game& game, int32_t r) {
    const auto& o = game.world.room_order;
    const size_t n = o.size();
    // Fewer than two rooms leave no previous room; for order {3, 1, 4}, the previous of 1 is 3 and
    // of 3 is -1.
    if (n < 2) return -1;
    for (size_t i = 0; i < n; ++i)
        if (o[i] == r) return i == 0 ? -1 : o[i - 1];
    return o[n - 2];
}

int32_t Room_Next(const Game& game, int32_t r) {
    const auto& o = game.world.room_order;
    const size_t n = o.size();
    // For order {3, 1, 4}, the next of 3 is 1 and of 1 is 4.
    if (n < 2) return -1;
    for (size_t i = n - 1; i-- > 0;)
        if (o[i] == r) return o[i + 1];
    return o[1];
}

namespace {

CInstance* FollowedInstance(const Game& game, int32_t index) {
    const CRoom* room = game.world.room;
    // Values from kFirstInstanceId up are instance ids; lower values name an object, whose first
    // unmarked instance, its own or a descendant's, is followed.
    if (index >= kFirstInstanceId) {
        for (const auto& inst : room->r_instance)
            if (inst->i_id == index && !inst->i_marked) return inst.get();
        return nullptr;
    }
    if (!game.world.objects.Exists(index)) return nullptr;
    const int32_t count = room->Obj_Number_Recursive(index);
    for (int32_t i = 0; i < count; ++i)
        if (CInstance* inst = room->Obj_Instance_Recursive(index, i); inst && !inst->i_marked) return inst;
    return nullptr;
}

// One axis of view following: border test, clamp to the room, then the speed limit. Worked in
// 64 bits, since game code may set views and rooms to any size.
int32_t FollowAxis(int64_t pos, int64_t border, int64_t view, int64_t size, int64_t roomSize, int64_t speed) {
    int64_t next;
    // When both borders fit in the view, it moves only once the target comes within border of an
    // edge; otherwise it centers on the target. View 0, size 640, border 32, position 650: 682 >
    // 640, so next is 42.
    if (2 * border < size) {
        if (pos - border < view)
            next = pos - border;
        else if (pos + border > view + size)
            next = pos + border - size;
        else
            next = view;
    } else {
        next = pos - size / 2;
    }
    // Kept inside the room: the lower bound is applied first, then the upper one.
    if (next < 0) next = 0;
    if (next + size > roomSize) next = roomSize - size;
    // A negative speed means no limit; with speed 5 the move from 0 toward 42 stops at 5.
    if (speed >= 0 && std::abs(next - view) > speed) next = view + (next > view ? speed : -speed);
    return static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
}

}  // namespace

void Run_FollowViews(Game& game) {
    CRoom* room = game.world.room;
    // Nothing moves while views are disabled.
    if (!room || !room->r_enableviews) return;
    for (CView& v : room->r_view) {
        if (!v.visible) continue;
        CInstance* inst = FollowedInstance(game, v.index);
        // A view whose target has no unmarked instance stays where it is.
        if (!inst) continue;
        const int32_t x = Real_RoundInt(inst->i_x), y = Real_RoundInt(inst->i_y);
        v.xview = FollowAxis(x, v.hborder, v.xview, v.wview, room->r_width, v.hspeed);
        v.yview = FollowAxis(y, v.vborder, v.yview, v.hview, room->r_height, v.vspeed);
    }
}

}  // namespace brindle
