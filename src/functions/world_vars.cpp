/*
 * Maps the names of built-in world variables to getter and setter functions, which WorldVars_Find
 * looks up by a linear pass over one table. Written values are coerced: Num reads any non-real as
 * 0, Int rounds with Real_RoundInt, and Flag tests the rounded value. Instance variables read 0
 * and ignore writes when there is no instance. Room and view variables read 0, or an empty
 * caption, and ignore writes when no room is current. Every handler returns true.
 */
#include "functions/world_vars.h"

#include "runner/game.h"
#include "script/errors.h"
#include "world/events.h"
#include "world/run.h"

namespace brindle {

namespace {

// Any non-real, a string for one, counts as 0.
double Num(const RValue& v) {
    return v.isReal() ? v.val : 0.0;
}
int32_t Int(const RValue& v) {
    return Real_RoundInt(Num(v));
}
// Flags are true when the value rounded to an integer is above 0.5.
bool Flag(const RValue& v) {
    return Real_Round(Num(v)) > 0;
}
// Stores v and returns true, so each getter ends in a single return.
bool Out(RValue& out, double v) {
    out.setReal(v);
    return true;
}
// Arrays of eight (views) and twelve (alarms) read and write entry 0 outside their range.
size_t Index(int64_t i, int64_t n) {
    // n is kAlarmCount or kRoomViews, so alarm[-1], like any index past the end, reaches alarm[0].
    return (i >= 0 && i < n) ? static_cast<size_t>(i) : 0;
}

// Getter for an instance field: the array index is ignored, and a null instance reads 0.
#define INST_GET(name, expr)                                  \
    bool name(Game&, CInstance* inst, int64_t, RValue& out) { \
        if (!inst) return Out(out, 0);                        \
        return Out(out, (expr));                              \
    }
// Setter for an instance field: a null instance means nothing is written, and the setter still
// returns true.
#define INST_SET(name, stmt)                                        \
    bool name(Game&, CInstance* inst, int64_t, const RValue& val) { \
        if (inst) stmt;                                             \
        return true;                                                \
    }

// x, y, hspeed, vspeed, direction and speed are written through the instance's Set methods, with x
// and y each passing the other's current value; the other fields are stored directly. The booleans
// read back as 1 or 0, and object_index and id get no setter in the table.
INST_GET(Get_x, inst->i_x)
INST_SET(Set_x, inst->SetPosition(Num(val), inst->i_y))
INST_GET(Get_y, inst->i_y)
INST_SET(Set_y, inst->SetPosition(inst->i_x, Num(val)))
INST_GET(Get_xprevious, inst->i_xprevious)
INST_SET(Set_xprevious, inst->i_xprevious = Num(val))
INST_GET(Get_yprevious, inst->i_yprevious)
INST_SET(Set_yprevious, inst->i_yprevious = Num(val))
INST_GET(Get_xstart, inst->i_xstart)
INST_SET(Set_xstart, inst->i_xstart = Num(val))
INST_GET(Get_ystart, inst->i_ystart)
INST_SET(Set_ystart, inst->i_ystart = Num(val))
INST_GET(Get_hspeed, inst->i_hspeed)
INST_SET(Set_hspeed, inst->SetHSpeed(Num(val)))
INST_GET(Get_vspeed, inst->i_vspeed)
INST_SET(Set_vspeed, inst->SetVSpeed(Num(val)))
INST_GET(Get_direction, inst->i_direction)
INST_SET(Set_direction, inst->SetDirection(Num(val)))
INST_GET(Get_speed, inst->i_speed)
INST_SET(Set_speed, inst->SetSpeed(Num(val)))
INST_GET(Get_friction, inst->i_friction)
INST_SET(Set_friction, inst->i_friction = Num(val))
INST_GET(Get_gravity, inst->i_gravity)
INST_SET(Set_gravity, inst->i_gravity = Num(val))
INST_GET(Get_gravity_direction, inst->i_gravitydir)
INST_SET(Set_gravity_direction, inst->i_gravitydir = Num(val))
INST_GET(Get_object_index, inst->i_objectindex)
INST_GET(Get_id, inst->i_id)
INST_GET(Get_solid, inst->i_solid ? 1 : 0)
INST_SET(Set_solid, inst->i_solid = Flag(val))
INST_GET(Get_visible, inst->i_visible ? 1 : 0)
INST_SET(Set_visible, inst->i_visible = Flag(val))
INST_GET(Get_persistent, inst->i_persistent ? 1 : 0)
INST_SET(Set_persistent, inst->i_persistent = Flag(val))
INST_GET(Get_depth, inst->i_depth)
INST_SET(Set_depth, inst->i_depth = Num(val))

bool Get_alarm(Game&, CInstance* inst, int64_t i, RValue& out) {
    // Without an instance an alarm reads -1, not the 0 the other instance getters give; writes are
    // rounded to an integer.
    return Out(out, inst ? inst->i_timer[Index(i, kAlarmCount)] : -1);
}
bool Set_alarm(Game&, CInstance* inst, int64_t i, const RValue& val) {
    if (inst) inst->i_timer[Index(i, kAlarmCount)] = Int(val);
    return true;
}

bool Get_instance_count(Game& game, CInstance*, int64_t, RValue& out) {
    // The number of instances in the current room, or 0 when no room is current.
    return Out(out, game.world.room ? game.world.room->Number() : 0);
}
bool Get_instance_id(Game& game, CInstance*, int64_t i, RValue& out) {
    const CRoom* room = game.world.room;
    // instance_id[i] is the i-th instance in the room's order. A missing room, or an index outside
    // 0..count-1, reads kNoone.
    const CInstance* inst =
        (room && i >= 0 && i < room->Number()) ? room->Instance(static_cast<int32_t>(i)) : nullptr;
    return Out(out, inst ? inst->i_id : kNoone);
}

bool Get_room(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.room_index);
}
bool Set_room(Game& game, CInstance*, int64_t, const RValue& val) {
    // Passes the rounded room index to Run_RoomRequest together with the current transition_kind,
    // so transition_kind must be set before room for it to apply.
    Run_RoomRequest(game, Int(val), game.world.transition_kind);
    return true;
}
bool Get_room_first(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, Room_First(game));
}
bool Get_room_last(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, Room_Last(game));
}

// Room getter: the expression is converted to a real, and 0 is read when no room is current.
#define ROOM_GET(name, expr)                                     \
    bool name(Game& game, CInstance*, int64_t, RValue& out) {    \
        const CRoom* room = game.world.room;                     \
        return Out(out, room ? static_cast<double>(expr) : 0.0); \
    }
ROOM_GET(Get_room_width, room->r_width)
ROOM_GET(Get_room_height, room->r_height)
ROOM_GET(Get_room_speed, room->r_speed)
ROOM_GET(Get_room_persistent, room->r_persistent ? 1 : 0)
ROOM_GET(Get_view_enabled, room->r_enableviews ? 1 : 0)

bool Get_room_caption(Game& game, CInstance*, int64_t, RValue& out) {
    out.setString(game.world.room ? game.world.room->r_caption : std::string());
    return true;
}
bool Set_room_caption(Game& game, CInstance*, int64_t, const RValue& val) {
    // A non-string caption is stored as an empty string.
    if (game.world.room) game.world.room->r_caption = val.isString() ? val.str() : std::string();
    return true;
}
bool Set_room_speed(Game& game, CInstance* inst, int64_t, const RValue& val) {
    const int32_t speed = Int(val);
    // The speed is rounded first. A result of 0 or less, such as -5, raises a runtime error
    // through Error_ShowAction and leaves the speed unchanged. The context names this game, with
    // the setting instance in both instance places.
    if (speed <= 0) {
        CallContext ctx{&game, inst, inst};
        Error_ShowAction(ctx, "Trying to set the room speed to a value <= 0.", false);
        return true;
    }
    if (game.world.room) game.world.room->r_speed = speed;
    return true;
}
bool Set_room_persistent(Game& game, CInstance*, int64_t, const RValue& val) {
    if (game.world.room) game.world.room->r_persistent = Flag(val);
    return true;
}
bool Set_view_enabled(Game& game, CInstance*, int64_t, const RValue& val) {
    if (game.world.room) game.world.room->r_enableviews = Flag(val);
    return true;
}
bool Get_view_current(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.view_current);
}

// View arrays: one getter and setter per field, an index outside 0..7 meaning view 0.
template <auto Field>
bool GetView(Game& game, CInstance*, int64_t i, RValue& out) {
    const CRoom* room = game.world.room;
    if (!room) return Out(out, 0);
    // Field is a pointer to a CView member, one per table entry; its value is converted to a real,
    // so a bool reads 1 or 0.
    const auto v = room->r_view[Index(i, kRoomViews)].*Field;
    return Out(out, static_cast<double>(v));
}
template <auto Field>
bool SetView(Game& game, CInstance*, int64_t i, const RValue& val) {
    CRoom* room = game.world.room;
    if (!room) return true;
    auto& field = room->r_view[Index(i, kRoomViews)].*Field;
    using T = std::remove_reference_t<decltype(field)>;
    // The value is coerced by the field's type: a bool through Flag, a double through Num, and
    // every other type through Int.
    if constexpr (std::is_same_v<T, bool>)
        field = Flag(val);
    else if constexpr (std::is_same_v<T, double>)
        field = Num(val);
    else
        field = Int(val);
    return true;
}

bool Get_score(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.score);
}
bool Set_score(Game& game, CInstance*, int64_t, const RValue& val) {
    game.world.score = Num(val);
    return true;
}
// Running out of lives or health raises the matching event once, when the value drops to 0.
bool Get_lives(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.lives);
}
bool Set_lives(Game& game, CInstance*, int64_t, const RValue& val) {
    const double old = game.world.lives;
    game.world.lives = Num(val);
    // Example: lives from 1 to 0 raises ev_no_more_lives. From 0 to -1 nothing is raised, since
    // the old value was not above 0. Rising to 2 and dropping again raises it once more.
    if (game.world.lives <= 0 && old > 0) Event_PerformAll(game, ev_other, ev_no_more_lives);
    return true;
}
bool Get_health(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.health);
}
bool Set_health(Game& game, CInstance*, int64_t, const RValue& val) {
    const double old = game.world.health;
    game.world.health = Num(val);
    // Same crossing rule as lives, raising ev_no_more_health.
    if (game.world.health <= 0 && old > 0) Event_PerformAll(game, ev_other, ev_no_more_health);
    return true;
}
bool Get_transition_kind(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.transition_kind);
}
bool Set_transition_kind(Game& game, CInstance*, int64_t, const RValue& val) {
    // Stored rounded; Set_room reads it whenever a room change is requested.
    game.world.transition_kind = Int(val);
    return true;
}
bool Get_transition_steps(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.transition_steps);
}
bool Set_transition_steps(Game& game, CInstance*, int64_t, const RValue& val) {
    game.world.transition_steps = Int(val);
    return true;
}

bool Get_fps(Game& game, CInstance*, int64_t, RValue& out) {
    // fps and the four event variables are read-only; the event ones come from game.world.ev.
    return Out(out, game.world.fps);
}
bool Get_event_type(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.ev.event_type);
}
bool Get_event_number(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.ev.event_number);
}
bool Get_event_object(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.ev.event_object);
}
bool Get_event_action(Game& game, CInstance*, int64_t, RValue& out) {
    return Out(out, game.world.ev.event_action);
}

// A null setter marks a variable read-only. The view entries share the two templates, with one
// instantiation per CView field, and view_object uses the index field.
constexpr WorldVarHandler kHandlers[] = {
    {"x", Get_x, Set_x},
    {"y", Get_y, Set_y},
    {"xprevious", Get_xprevious, Set_xprevious},
    {"yprevious", Get_yprevious, Set_yprevious},
    {"xstart", Get_xstart, Set_xstart},
    {"ystart", Get_ystart, Set_ystart},
    {"hspeed", Get_hspeed, Set_hspeed},
    {"vspeed", Get_vspeed, Set_vspeed},
    {"direction", Get_direction, Set_direction},
    {"speed", Get_speed, Set_speed},
    {"friction", Get_friction, Set_friction},
    {"gravity", Get_gravity, Set_gravity},
    {"gravity_direction", Get_gravity_direction, Set_gravity_direction},
    {"object_index", Get_object_index, nullptr},
    {"id", Get_id, nullptr},
    {"alarm", Get_alarm, Set_alarm},
    {"solid", Get_solid, Set_solid},
    {"visible", Get_visible, Set_visible},
    {"persistent", Get_persistent, Set_persistent},
    {"depth", Get_depth, Set_depth},
    {"room", Get_room, Set_room},
    {"room_first", Get_room_first, nullptr},
    {"room_last", Get_room_last, nullptr},
    {"transition_kind", Get_transition_kind, Set_transition_kind},
    {"transition_steps", Get_transition_steps, Set_transition_steps},
    {"score", Get_score, Set_score},
    {"lives", Get_lives, Set_lives},
    {"health", Get_health, Set_health},
    {"instance_count", Get_instance_count, nullptr},
    {"instance_id", Get_instance_id, nullptr},
    {"room_width", Get_room_width, nullptr},
    {"room_height", Get_room_height, nullptr},
    {"room_caption", Get_room_caption, Set_room_caption},
    {"room_speed", Get_room_speed, Set_room_speed},
    {"room_persistent", Get_room_persistent, Set_room_persistent},
    {"view_enabled", Get_view_enabled, Set_view_enabled},
    {"view_current", Get_view_current, nullptr},
    {"view_visible", GetView<&CView::visible>, SetView<&CView::visible>},
    {"view_xview", GetView<&CView::xview>, SetView<&CView::xview>},
    {"view_yview", GetView<&CView::yview>, SetView<&CView::yview>},
    {"view_wview", GetView<&CView::wview>, SetView<&CView::wview>},
    {"view_hview", GetView<&CView::hview>, SetView<&CView::hview>},
    {"view_xport", GetView<&CView::xport>, SetView<&CView::xport>},
    {"view_yport", GetView<&CView::yport>, SetView<&CView::yport>},
    {"view_wport", GetView<&CView::wport>, SetView<&CView::wport>},
    {"view_hport", GetView<&CView::hport>, SetView<&CView::hport>},
    {"view_angle", GetView<&CView::angle>, SetView<&CView::angle>},
    {"view_hborder", GetView<&CView::hborder>, SetView<&CView::hborder>},
    {"view_vborder", GetView<&CView::vborder>, SetView<&CView::vborder>},
    {"view_hspeed", GetView<&CView::hspeed>, SetView<&CView::hspeed>},
    {"view_vspeed", GetView<&CView::vspeed>, SetView<&CView::vspeed>},
    {"view_object", GetView<&CView::index>, SetView<&CView::index>},
    {"fps", Get_fps, nullptr},
    {"event_type", Get_event_type, nullptr},
    {"event_number", Get_event_number, nullptr},
    {"event_object", Get_event_object, nullptr},
    {"event_action", Get_event_action, nullptr},
};

}  // namespace

std::span<const WorldVarHandler> WorldVars_Handlers() {
    // The whole table in declared order, for the registry to register.
    return kHandlers;
}

const WorldVarHandler* WorldVars_Find(std::string_view name) {
    // An exact, case-sensitive match scanned in table order; null when no entry has that name.
    for (const WorldVarHandler& h : kHandlers)
        if (name == h.name) return &h;
    return nullptr;
}

}  // namespace brindle
