#include "world/lib/builtin_vars.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/game.h"
#include "script/errors.h"
#include "world/events.h"
#include "world/lib/builtin_vars_table.h"
#include "world/run.h"

namespace brindle {

namespace {

using G = Game;
using I = CInstance;

double Num(const RValue& v) {
    return v.isReal() ? v.val : 0.0;
}
int32_t Int(const RValue& v) {
    return Real_RoundInt(Num(v));
}
bool Flag(const RValue& v) {
    return Int(v) > 0.5;
}
// Array variables with a fixed number of entries read and write entry 0 outside the range.
size_t Entry(int64_t arr, int32_t count) {
    return arr >= 0 && arr < count ? static_cast<size_t>(arr) : 0;
}

#define GET(body)                                  \
    [](G& g, I* i, int64_t a, RValue& o) -> bool { \
        (void)g, (void)i, (void)a;                 \
        body;                                      \
        return true;                               \
    }
#define SET(body)                                        \
    [](G& g, I* i, int64_t a, const RValue& v) -> bool { \
        (void)g, (void)i, (void)a, (void)v;              \
        body;                                            \
        return true;                                     \
    }
#define NEED_INST \
    if (!i) return false
#define NEED_ROOM \
    if (!g.world.room) return false

// Instance fields
#define INST_REAL(field) \
    { GET(NEED_INST; o.setReal(i->field)), SET(NEED_INST; i->field = Num(v)) }
#define INST_SETTER(field, setter) \
    { GET(NEED_INST; o.setReal(i->field)), SET(NEED_INST; i->setter(Num(v))) }
#define INST_INT(field) \
    { GET(NEED_INST; o.setReal(i->field)), SET(NEED_INST; i->field = Int(v)) }
#define INST_FLAG(field) \
    { GET(NEED_INST; o.setReal(i->field ? 1 : 0)), SET(NEED_INST; i->field = Flag(v)) }
#define INST_READ(expr) \
    { GET(NEED_INST; o.setReal(expr)), nullptr }
// Room fields of the current room
#define ROOM_READ(expr) \
    { GET(NEED_ROOM; o.setReal(expr)), nullptr }
#define BACK(field, conv)                                                                     \
    {                                                                                         \
        GET(NEED_ROOM; o.setReal(g.world.room->r_background[Entry(a, kRoomLayers)].field)),   \
            SET(NEED_ROOM; g.world.room->r_background[Entry(a, kRoomLayers)].field = conv(v)) \
    }
#define VIEW(field, conv)                                                              \
    {                                                                                  \
        GET(NEED_ROOM; o.setReal(g.world.room->r_view[Entry(a, kRoomViews)].field)),   \
            SET(NEED_ROOM; g.world.room->r_view[Entry(a, kRoomViews)].field = conv(v)) \
    }
#define WORLD_REAL(field) \
    { GET(o.setReal(g.world.field)), SET(g.world.field = Num(v)) }
#define WORLD_INT(field) \
    { GET(o.setReal(g.world.field)), SET(g.world.field = Int(v)) }
#define READ(expr) \
    { GET(o.setReal(expr)), nullptr }

double FlagOf(bool b) {
    return b ? 1 : 0;
}

const SpriteShape* Shape(G& g, const I* i) {
    if (!i || i->i_spriteindex < 0 || !g.world.hooks.sprite_shape) return nullptr;
    return g.world.hooks.sprite_shape(g, i->i_spriteindex);
}

// Lives and health: falling to 0 or less from above 0 performs the matching event for everyone.
void SetWithEvent(G& g, double& field, double value, int32_t event) {
    const double old = field;
    field = value;
    if (value <= 0 && old > 0) Event_PerformAll(g, ev_other, event);
}


bool PlainGet(G& g, int32_t slot, RValue& o) {
    auto& plain = g.records.plainVars;
    o = static_cast<size_t>(slot) < plain.size() ? plain[static_cast<size_t>(slot)] : RValue();
    return true;
}

bool PlainSet(G& g, int32_t slot, const RValue& v) {
    auto& plain = g.records.plainVars;
    if (static_cast<size_t>(slot) >= plain.size()) plain.resize(static_cast<size_t>(slot) + 1);
    plain[static_cast<size_t>(slot)] = v;
    return true;
}

bool SetRoomSpeed(G& g, I* i, int64_t, const RValue& v) {
    if (!g.world.room) return false;
    if (Int(v) <= 0) {
        CallContext ctx{&g, i, nullptr};
        Error_ShowAction(ctx, "Trying to set the room speed to a value <= 0.", false);
        return true;
    }
    g.world.room->r_speed = Int(v);
    return true;
}

const std::unordered_map<std::string_view, BuiltinVarHandlers>& Handlers() {
    static const std::unordered_map<std::string_view, BuiltinVarHandlers> table = {
        // Instances: position and motion
        {"x", {GET(NEED_INST; o.setReal(i->i_x)), SET(NEED_INST; i->SetPosition(Num(v), i->i_y))}},
        {"y", {GET(NEED_INST; o.setReal(i->i_y)), SET(NEED_INST; i->SetPosition(i->i_x, Num(v)))}},
        {"xprevious", INST_REAL(i_xprevious)},
        {"yprevious", INST_REAL(i_yprevious)},
        {"xstart", INST_REAL(i_xstart)},
        {"ystart", INST_REAL(i_ystart)},
        {"hspeed", INST_SETTER(i_hspeed, SetHSpeed)},
        {"vspeed", INST_SETTER(i_vspeed, SetVSpeed)},
        {"direction", INST_SETTER(i_direction, SetDirection)},
        {"speed", INST_SETTER(i_speed, SetSpeed)},
        {"friction", INST_REAL(i_friction)},
        {"gravity", INST_REAL(i_gravity)},
        {"gravity_direction", INST_REAL(i_gravitydir)},
        {"object_index", INST_READ(i->i_objectindex)},
        {"id", INST_READ(i->i_id)},
        {"alarm",
         {GET(NEED_INST; o.setReal(i->i_timer[Entry(a, kAlarmCount)])),
          SET(NEED_INST; i->i_timer[Entry(a, kAlarmCount)] = Int(v))}},
        {"solid", INST_FLAG(i_solid)},
        {"visible", INST_FLAG(i_visible)},
        {"persistent", INST_FLAG(i_persistent)},
        {"depth", INST_REAL(i_depth)},
        {"bbox_left", INST_READ(i->i_bbox.Left)},
        {"bbox_right", INST_READ(i->i_bbox.Right)},
        {"bbox_top", INST_READ(i->i_bbox.Top)},
        {"bbox_bottom", INST_READ(i->i_bbox.Bottom)},
        // Sprite, image and mask
        {"sprite_index",
         {GET(NEED_INST; o.setReal(i->i_spriteindex)), SET(NEED_INST; i->SetSpriteIndex(Int(v)))}},
        {"image_index", INST_REAL(i_imageindex)},
        // -1 while animating; a subimage number shows that subimage still.
        {"image_single",
         {GET(NEED_INST; o.setReal(i->i_imagespeed == 0 ? i->i_imageindex : -1)),
          SET(
              NEED_INST; if (Num(v) < 0) { i->i_imagespeed = 1; } else {
                  i->i_imageindex = Num(v);
                  i->i_imagespeed = 0;
              })}},
        {"image_number", INST_READ(i->ImageNumber())},
        {"sprite_width",
         {GET(NEED_INST; const SpriteShape* s = Shape(g, i);
              o.setReal(s ? s->bbox.Right - s->bbox.Left + 1 : 0)),
          nullptr}},
        {"sprite_height",
         {GET(NEED_INST; const SpriteShape* s = Shape(g, i);
              o.setReal(s ? s->bbox.Bottom - s->bbox.Top + 1 : 0)),
          nullptr}},
        {"sprite_xoffset",
         {GET(NEED_INST; const SpriteShape* s = Shape(g, i); o.setReal(s ? s->xorig : 0)), nullptr}},
        {"sprite_yoffset",
         {GET(NEED_INST; const SpriteShape* s = Shape(g, i); o.setReal(s ? s->yorig : 0)), nullptr}},
        {"image_xscale", INST_SETTER(i_imagescalex, SetImageScaleX)},
        {"image_yscale", INST_SETTER(i_imagescaley, SetImageScaleY)},
        {"image_angle", INST_SETTER(i_imageangle, SetImageAngle)},
        {"image_alpha", INST_REAL(i_imagealpha)},
        {"image_blend",
         {GET(NEED_INST; o.setReal(i->i_imageblend)),
          SET(NEED_INST; i->i_imageblend = static_cast<uint32_t>(Int(v)))}},
        {"image_speed", INST_REAL(i_imagespeed)},
        {"mask_index", {GET(NEED_INST; o.setReal(i->i_maskindex)), SET(NEED_INST; i->SetMaskIndex(Int(v)))}},
        // Paths
        {"path_index", INST_READ(i->i_pathindex)},
        {"path_position", INST_SETTER(i_pathposition, SetPathPosition)},
        {"path_positionprevious", INST_SETTER(i_pathpositionprevious, SetPathPositionPrevious)},
        {"path_speed", INST_REAL(i_pathspeed)},
        {"path_scale", INST_REAL(i_pathscale)},
        {"path_orientation", INST_REAL(i_pathorientation)},
        {"path_endaction", INST_INT(i_pathend)},
        // Time lines
        {"timeline_index", INST_INT(i_timelineindex)},
        {"timeline_position", INST_REAL(i_timelineposition)},
        {"timeline_speed", INST_REAL(i_timelinespeed)},
        {"timeline_running", INST_FLAG(i_timelinerunning)},
        {"timeline_loop", INST_FLAG(i_timelineloop)},

        // Rooms
        {"room",
         {GET(o.setReal(g.world.room_index)), SET(Run_RoomRequest(g, Int(v), g.world.transition_kind))}},
        {"room_first", READ(Room_First(g))},
        {"room_last", READ(Room_Last(g))},
        {"transition_kind", WORLD_INT(transition_kind)},
        {"transition_steps",
         {GET(o.setReal(g.world.transition_steps)), SET(g.world.transition_steps = std::max(1, Int(v)))}},
        {"score", WORLD_REAL(score)},
        {"lives",
         {GET(o.setReal(g.world.lives)), SET(SetWithEvent(g, g.world.lives, Num(v), ev_no_more_lives))}},
        {"health",
         {GET(o.setReal(g.world.health)), SET(SetWithEvent(g, g.world.health, Num(v), ev_no_more_health))}},
        {"game_id", READ(g.data.gameId)},
        {"working_directory",
         {GET(std::error_code ec; o.setString(std::filesystem::current_path(ec).string())), nullptr}},
        {"program_directory",
         {GET(std::error_code ec; auto p = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
              o.setString(p.string())),
          nullptr}},
        {"instance_count", READ(g.world.room ? g.world.room->Number() : 0)},
        {"instance_id",
         {GET(const I* inst =
                  g.world.room
                      ? (a >= 0 && a < INT32_MAX ? g.world.room->Instance(static_cast<int32_t>(a)) : nullptr)
                      : nullptr;
              o.setReal(inst ? inst->i_id : kNoone)),
          nullptr}},
        {"room_width", ROOM_READ(g.world.room->r_width)},
        {"room_height", ROOM_READ(g.world.room->r_height)},
        {"room_caption",
         {GET(NEED_ROOM; o.setString(g.world.room->r_caption)),
          SET(NEED_ROOM; g.world.room->r_caption = v.str())}},
        {"room_speed", {GET(NEED_ROOM; o.setReal(g.world.room->r_speed)), SetRoomSpeed}},
        {"room_persistent",
         {GET(NEED_ROOM; o.setReal(FlagOf(g.world.room->r_persistent))),
          SET(NEED_ROOM; g.world.room->r_persistent = Flag(v))}},
        // Backgrounds of the current room
        {"background_color",
         {GET(NEED_ROOM; o.setReal(g.world.room->r_color)), SET(NEED_ROOM; g.world.room->r_color = Int(v))}},
        {"background_showcolor",
         {GET(NEED_ROOM; o.setReal(FlagOf(g.world.room->r_showcolor))),
          SET(NEED_ROOM; g.world.room->r_showcolor = Flag(v))}},
        {"background_visible", BACK(visible, Flag)},
        {"background_foreground", BACK(foreground, Flag)},
        {"background_index", BACK(index, Int)},
        {"background_x", BACK(x, Num)},
        {"background_y", BACK(y, Num)},
        {"background_htiled", BACK(htiled, Flag)},
        {"background_vtiled", BACK(vtiled, Flag)},
        {"background_xscale", BACK(xscale, Num)},
        {"background_yscale", BACK(yscale, Num)},
        {"background_hspeed", BACK(hspeed, Num)},
        {"background_vspeed", BACK(vspeed, Num)},
        {"background_blend", BACK(blend, Int)},
        {"background_alpha", BACK(alpha, Num)},
        // Views of the current room
        {"view_enabled",
         {GET(NEED_ROOM; o.setReal(FlagOf(g.world.room->r_enableviews))),
          SET(NEED_ROOM; g.world.room->r_enableviews = Flag(v))}},
        {"view_current", READ(g.world.view_current)},
        {"view_visible", VIEW(visible, Flag)},
        {"view_xview", VIEW(xview, Int)},
        {"view_yview", VIEW(yview, Int)},
        {"view_wview", VIEW(wview, Int)},
        {"view_hview", VIEW(hview, Int)},
        {"view_xport", VIEW(xport, Int)},
        {"view_yport", VIEW(yport, Int)},
        {"view_wport", VIEW(wport, Int)},
        {"view_hport", VIEW(hport, Int)},
        {"view_angle", VIEW(angle, Num)},
        {"view_hborder", VIEW(hborder, Int)},
        {"view_vborder", VIEW(vborder, Int)},
        {"view_hspeed", VIEW(hspeed, Int)},
        {"view_vspeed", VIEW(vspeed, Int)},
        {"view_object", VIEW(index, Int)},
        // Input
        {"mouse_x", READ(g.world.input.mouse_x)},
        {"mouse_y", READ(g.world.input.mouse_y)},
        {"mouse_button", WORLD_INT(input.mouse_button)},
        {"mouse_lastbutton", WORLD_INT(input.mouse_lastbutton)},
        {"keyboard_key", WORLD_INT(input.keyboard_key)},
        {"keyboard_lastkey", WORLD_INT(input.keyboard_lastkey)},
        {"keyboard_lastchar",
         {GET(o.setString(g.world.input.keyboard_lastchar)), SET(g.world.input.keyboard_lastchar = v.str())}},
        {"keyboard_string",
         {GET(o.setString(g.world.input.keyboard_string)), SET(g.world.input.keyboard_string = v.str())}},
        {"cursor_sprite", WORLD_INT(cursor_sprite)},
        // Time
        {"fps", READ(g.world.fps)},
        {"current_time",
         {GET(o.setReal(static_cast<double>(World_TickMs(g)))), nullptr}},
        {"current_year", READ(World_LocalTime(g).tm_year + 1900)},
        {"current_month", READ(World_LocalTime(g).tm_mon + 1)},
        {"current_day", READ(World_LocalTime(g).tm_mday)},
        {"current_weekday", READ(World_LocalTime(g).tm_wday + 1)},
        {"current_hour", READ(World_LocalTime(g).tm_hour)},
        {"current_minute", READ(World_LocalTime(g).tm_min)},
        {"current_second", READ(World_LocalTime(g).tm_sec)},
        // Events
        {"event_type", READ(g.world.ev.event_type)},
        {"event_number", READ(g.world.ev.event_number)},
        {"event_object", READ(g.world.ev.event_object)},
        {"event_action", READ(g.world.ev.event_action)},
        {"secure_mode", READ(FlagOf(g.secureMode))},
        {"debug_mode", READ(FlagOf(g.Run_Debug))},
        // System
        {"brindle_version", READ(810)},
        {"os_type", READ(0)},
        {"os_device", READ(0)},
        {"os_browser", READ(-1)},
        {"os_version", READ(-1)},
        {"browser_width", READ(-1)},
        {"browser_height", READ(-1)},
        {"async_load", READ(-1)},
    };
    return table;
}

// Plain values for the variables whose owners keep no state yet, one slot per global position.
template <int32_t Slot>
constexpr BuiltinVarHandlers Plain() {
    return {[](G& g, I*, int64_t, RValue& o) { return PlainGet(g, Slot, o); },
            [](G& g, I*, int64_t, const RValue& v) { return PlainSet(g, Slot, v); }};
}

template <int32_t... S>
constexpr std::array<BuiltinVarHandlers, sizeof...(S)> PlainTable(std::integer_sequence<int32_t, S...>) {
    return {Plain<S>()...};
}

constexpr auto kPlain = PlainTable(std::make_integer_sequence<int32_t, 128>());

}  // namespace

int32_t BuiltinVars_GlobalSlot(std::string_view name) {
    auto table = BuiltinVars_GlobalTable();
    for (size_t k = 0; k < table.size(); ++k)
        if (table[k].name == name) return static_cast<int32_t>(k);
    return -1;
}

const BuiltinVarHandlers* BuiltinVars_Find(std::string_view name) {
    const auto& h = Handlers();
    if (auto it = h.find(name); it != h.end()) return &it->second;
    int32_t slot = BuiltinVars_GlobalSlot(name);
    if (slot < 0 || static_cast<size_t>(slot) >= kPlain.size()) return nullptr;
    // Read-only variables keep their plain value but take no writes.
    static const auto readOnly = [] {
        std::array<BuiltinVarHandlers, kPlain.size()> r{};
        for (size_t k = 0; k < r.size(); ++k) r[k] = {kPlain[k].get, nullptr};
        return r;
    }();
    const bool canset = BuiltinVars_GlobalTable()[static_cast<size_t>(slot)].canset;
    return canset ? &kPlain[static_cast<size_t>(slot)] : &readOnly[static_cast<size_t>(slot)];
}

std::span<const VarHandlerDef> Variables_WorldHandlers() {
    static const std::vector<VarHandlerDef> defs = [] {
        std::vector<VarHandlerDef> v;
        for (auto table : {BuiltinVars_InstanceTable(), BuiltinVars_GlobalTable()})
            for (const BuiltinVarSpec& spec : table)
                if (const BuiltinVarHandlers* h = BuiltinVars_Find(spec.name))
                    v.push_back({spec.name, h->get, h->set});
        return v;
    }();
    return defs;
}

}  // namespace brindle
