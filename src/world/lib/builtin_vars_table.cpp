/*
 * Builds, at compile time, the two tables of built-in variables that game code reads and writes:
 * one for per-instance variables and one for global ones. Each Row names a variable, whether it
 * can be set, and whether it is indexed. It also names a getter and setter built from the GET/SET
 * lambdas or the field macros, and its constructor refuses to compile a row whose setter does not
 * match its access. Specs then copies each row into a BuiltinVarSpec, giving PLAIN rows the
 * PlainGet/PlainSet handlers of the slot equal to their position. The two exported functions hand
 * out the finished arrays as spans.
 */
#include "world/lib/builtin_vars_table.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

#include "game/game.h"
#include "script/builtin_vars.h"
#include "script/errors.h"
#include "script/lib/args.h"
#include "world/events.h"
#include "world/run.h"

namespace brindle {

namespace {

using G = Game;
using I = CInstance;

// Converts through Arg_Real and then Real_RoundInt, so every integer field, and every Flag, sees
// the value after that conversion rather than the raw real.
int32_t Int(const RValue& v) {
    return Real_RoundInt(Arg_Real(v));
}
// True when Int(v) is positive, so a flag follows the integer conversion of the written value, not
// the raw real.
bool Flag(const RValue& v) {
    return Int(v) > 0.5;
}
// Array variables with a fixed number of entries read and write entry 0 outside the range.
size_t Entry(int64_t arr, int32_t count) {
    // For a count of 8, index 3 gives 3 while -1 and 8 both give 0, so no array index reaches
    // outside the fixed-size array.
    return arr >= 0 && arr < count ? static_cast<size_t>(arr) : 0;
}

// Wraps a statement list into a getter with the handler signature; the void casts keep unused
// parameters quiet, and falling off the end reports success with true. The parameter a carries the
// combined array index.
#define GET(body)                                  \
    [](G& g, I* i, int64_t a, RValue& o) -> bool { \
        (void)g, (void)i, (void)a;                 \
        body;                                      \
        return true;                               \
    }
// Setter counterpart of GET, receiving the written value as v and also reporting success with
// true.
#define SET(body)                                        \
    [](G& g, I* i, int64_t a, const RValue& v) -> bool { \
        (void)g, (void)i, (void)a, (void)v;              \
        body;                                            \
        return true;                                     \
    }
// Per-instance handlers fail with false when called without an instance, instead of dereferencing
// a null pointer.
#define NEED_INST \
    if (!i) return false
// Room handlers fail with false while there is no current room.
#define NEED_ROOM \
    if (!g.world.room) return false

// Each of these gives a getter and a setter (null for read-only variables).
// Instance fields
#define INST_REAL(field) GET(NEED_INST; o.setReal(i->field)), SET(NEED_INST; i->field = Arg_Real(v))
// Reads the field directly but writes through the instance's setter method, so whatever that
// method does beyond the store runs on every write.
#define INST_SETTER(field, setter) GET(NEED_INST; o.setReal(i->field)), SET(NEED_INST; i->setter(Arg_Real(v)))
// Stores the result of Int, so the field holds the rounded integer, not the real that was written.
#define INST_INT(field) GET(NEED_INST; o.setReal(i->field)), SET(NEED_INST; i->field = Int(v))
// Reads back 1 or 0 whatever the stored value, and writes through Flag.
#define INST_FLAG(field) GET(NEED_INST; o.setReal(i->field ? 1 : 0)), SET(NEED_INST; i->field = Flag(v))
#define INST_READ(expr) GET(NEED_INST; o.setReal(expr)), nullptr
// Room fields of the current room
#define ROOM_READ(expr) GET(NEED_ROOM; o.setReal(expr)), nullptr
// Indexes the current room's background layers by the array index, sent to entry 0 by Entry when
// out of range, and converts the written value with conv (Flag, Int or Arg_Real).
#define BACK(field, conv)                                                               \
    GET(NEED_ROOM; o.setReal(g.world.room->r_background[Entry(a, kRoomLayers)].field)), \
        SET(NEED_ROOM; g.world.room->r_background[Entry(a, kRoomLayers)].field = conv(v))
// Same scheme as BACK, applied to the room's views and bounded by kRoomViews.
#define VIEW(field, conv)                                                        \
    GET(NEED_ROOM; o.setReal(g.world.room->r_view[Entry(a, kRoomViews)].field)), \
        SET(NEED_ROOM; g.world.room->r_view[Entry(a, kRoomViews)].field = conv(v))
// Fields of g.world need neither an instance nor a room, so these handlers never fail.
#define WORLD_REAL(field) GET(o.setReal(g.world.field)), SET(g.world.field = Arg_Real(v))
#define WORLD_INT(field) GET(o.setReal(g.world.field)), SET(g.world.field = Int(v))
// Integer world fields that take only values in lo .. hi; other writes are ignored
#define WORLD_INT_IN(field, lo, hi) \
    GET(o.setReal(g.world.field)),  \
        SET(const int32_t n = Int(v); if (n >= (lo) && n <= (hi)) g.world.field = n)
#define READ(expr) GET(o.setReal(expr)), nullptr
// What the window caption shows of the score, lives and health, as the game set it
#define CAPTION(field) GET(o = g.world.caption_display.field), SET(g.world.caption_display.field = v)
// The language's own script arguments
#define ARG(n) \
    { "argument" #n, RW, ONE, Variables_GetArgument<n>, Variables_SetArgument<n> }

// Variables whose owners keep no state yet hold a plain value, kept per game in one slot per
// position of the global group. A row marks them with PLAIN (or PLAIN_READ: the value takes no
// writes); the row's position gives the slot.
struct PlainValue {};
// A tag value only: a Row built from kPlain gets no function pointers of its own, and Specs fills
// them in later from the row's position.
constexpr PlainValue kPlain;
#define PLAIN kPlain, kPlain
#define PLAIN_READ kPlain, nullptr

double FlagOf(bool b) {
    return b ? 1 : 0;
}

// Null when there is no instance, the instance has no sprite (negative index), or no sprite_shape
// hook is installed; the sprite_ readers then report 0.
const SpriteShape* Shape(G& g, const I* i) {
    if (!i || i->i_spriteindex < 0 || !g.world.hooks.sprite_shape) return nullptr;
    return g.world.hooks.sprite_shape(g, i->i_spriteindex);
}

// Lives and health: falling to 0 or less from above 0 performs the matching event for everyone.
void SetWithEvent(G& g, double& field, double value, int32_t event) {
    // The old value is kept so that only a crossing from above 0 fires: lives going from 1 to 0 or
    // from 3 to -2 performs the event, but 0 to -1 does not.
    const double old = field;
    field = value;
    if (value <= 0 && old > 0) Event_PerformAll(g, ev_other, event);
}

template <int32_t Slot>
bool PlainGet(G& g, I*, int64_t, RValue& o) {
    auto& plain = g.records.plainVars;
    o = static_cast<size_t>(Slot) < plain.size() ? plain[static_cast<size_t>(Slot)] : RValue();
    return true;
}

template <int32_t Slot>
bool PlainSet(G& g, I*, int64_t, const RValue& v) {
    auto& plain = g.records.plainVars;
    // The vector grows on the first write to a high slot, so lower slots that were never set also
    // hold default RValues.
    if (static_cast<size_t>(Slot) >= plain.size()) plain.resize(static_cast<size_t>(Slot) + 1);
    plain[static_cast<size_t>(Slot)] = v;
    return true;
}

// A non-positive speed shows an error action but still returns true, so the write counts as
// handled and r_speed keeps its old value. With no room it fails with false, like the other room
// handlers.
bool SetRoomSpeed(G& g, I* i, int64_t, const RValue& v) {
    if (!g.world.room) return false;
    if (Int(v) <= 0) {
        CallContext ctx{g, i, nullptr};
        Error_ShowAction(ctx, "Trying to set the room speed to a value <= 0.", false);
        return true;
    }
    g.world.room->r_speed = Int(v);
    return true;
}

// A row of the table. Every row names a getter (or PLAIN), and a setter exactly when the variable
// can be set: anything else does not compile.
struct Row {
    BuiltinVarSpec spec{};
    // Set for PLAIN rows, whose spec keeps null handlers until Specs replaces them.
    bool plain = false;

    // Because this is consteval, the throw is not a runtime exception: any row that reaches it,
    // like any failed static_assert, stops compilation. canset must agree with whether set is
    // nullptr, and a PLAIN getter needs a PLAIN setter or, for PLAIN_READ, a null one.
    template <class Get, class Set>
    consteval Row(const char* name, bool canset, bool array, Get get, Set set)
        : spec{name, canset, array, nullptr, nullptr} {
        static_assert(!std::is_null_pointer_v<Get>, "every variable has a getter");
        constexpr bool hasSetter = !std::is_null_pointer_v<Set>;
        if (canset != hasSetter) throw "a variable has a setter exactly when it can be set";
        if constexpr (std::is_same_v<Get, PlainValue>) {
            static_assert(std::is_same_v<Set, PlainValue> || !hasSetter, "PLAIN stands for both handlers");
            plain = true;
        } else {
            static_assert(!std::is_same_v<Set, PlainValue>, "PLAIN stands for both handlers");
            spec.get = get;
            if constexpr (hasSetter) spec.set = set;
        }
    }
};

// Readable names for the two bool columns of a Row: access (R or RW) and shape (ARR or ONE).
constexpr bool R = false, RW = true, ARR = true, ONE = false;

// Per-instance variables: every handler here needs the instance and fails with false without one.
// No row may be PLAIN, which InstanceSpecs enforces.
constexpr Row kInstanceRows[] = {
    {"x", RW, ONE, GET(NEED_INST; o.setReal(i->i_x)), SET(NEED_INST; i->SetPosition(Arg_Real(v), i->i_y))},
    {"y", RW, ONE, GET(NEED_INST; o.setReal(i->i_y)), SET(NEED_INST; i->SetPosition(i->i_x, Arg_Real(v)))},
    {"xprevious", RW, ONE, INST_REAL(i_xprevious)},
    {"yprevious", RW, ONE, INST_REAL(i_yprevious)},
    {"xstart", RW, ONE, INST_REAL(i_xstart)},
    {"ystart", RW, ONE, INST_REAL(i_ystart)},
    {"hspeed", RW, ONE, INST_SETTER(i_hspeed, SetHSpeed)},
    {"vspeed", RW, ONE, INST_SETTER(i_vspeed, SetVSpeed)},
    {"direction", RW, ONE, INST_SETTER(i_direction, SetDirection)},
    {"speed", RW, ONE, INST_SETTER(i_speed, SetSpeed)},
    {"friction", RW, ONE, INST_REAL(i_friction)},
    {"gravity", RW, ONE, INST_REAL(i_gravity)},
    {"gravity_direction", RW, ONE, INST_REAL(i_gravitydir)},
    {"object_index", R, ONE, INST_READ(i->i_objectindex)},
    {"id", R, ONE, INST_READ(i->i_id)},
    {"alarm", RW, ARR, GET(NEED_INST; o.setReal(i->i_timer[Entry(a, kAlarmCount)])),
     SET(NEED_INST; i->i_timer[Entry(a, kAlarmCount)] = Int(v))},
    {"solid", RW, ONE, INST_FLAG(i_solid)},
    {"visible", RW, ONE, INST_FLAG(i_visible)},
    {"persistent", RW, ONE, INST_FLAG(i_persistent)},
    {"depth", RW, ONE, INST_REAL(i_depth)},
    {"bbox_left", R, ONE, INST_READ(i->i_bbox.Left)},
    {"bbox_right", R, ONE, INST_READ(i->i_bbox.Right)},
    {"bbox_top", R, ONE, INST_READ(i->i_bbox.Top)},
    {"bbox_bottom", R, ONE, INST_READ(i->i_bbox.Bottom)},
    {"sprite_index", RW, ONE, GET(NEED_INST; o.setReal(i->i_spriteindex)),
     SET(NEED_INST; i->SetSpriteIndex(Int(v)))},
    {"image_index", RW, ONE, INST_REAL(i_imageindex)},
    // -1 while animating; a subimage number shows that subimage still.
    {"image_single", RW, ONE, GET(NEED_INST; o.setReal(i->i_imagespeed == 0 ? i->i_imageindex : -1)),
     SET(
         NEED_INST; if (Arg_Real(v) < 0) { i->i_imagespeed = 1; } else {
             // A non-negative write freezes the animation on that subimage. A negative write (for
             // example -1) restarts it at speed 1, after which the getter reads -1 again.
             i->i_imageindex = Arg_Real(v);
             i->i_imagespeed = 0;
         })},
    {"image_number", R, ONE, INST_READ(i->ImageNumber())},
    {"sprite_width", R, ONE,
     GET(NEED_INST; const SpriteShape* s = Shape(g, i); o.setReal(s ? s->bbox.Right - s->bbox.Left + 1 : 0)),
     nullptr},
    {"sprite_height", R, ONE,
     GET(NEED_INST; const SpriteShape* s = Shape(g, i); o.setReal(s ? s->bbox.Bottom - s->bbox.Top + 1 : 0)),
     nullptr},
    {"sprite_xoffset", R, ONE,
     GET(NEED_INST; const SpriteShape* s = Shape(g, i); o.setReal(s ? s->xorig : 0)), nullptr},
    {"sprite_yoffset", R, ONE,
     GET(NEED_INST; const SpriteShape* s = Shape(g, i); o.setReal(s ? s->yorig : 0)), nullptr},
    {"image_xscale", RW, ONE, INST_SETTER(i_imagescalex, SetImageScaleX)},
    {"image_yscale", RW, ONE, INST_SETTER(i_imagescaley, SetImageScaleY)},
    {"image_angle", RW, ONE, INST_SETTER(i_imageangle, SetImageAngle)},
    {"image_alpha", RW, ONE, INST_REAL(i_imagealpha)},
    {"image_blend", RW, ONE, GET(NEED_INST; o.setReal(i->i_imageblend)),
     SET(NEED_INST; i->i_imageblend = static_cast<uint32_t>(Int(v)))},
    {"image_speed", RW, ONE, INST_REAL(i_imagespeed)},
    {"mask_index", RW, ONE, GET(NEED_INST; o.setReal(i->i_maskindex)),
     SET(NEED_INST; i->SetMaskIndex(Int(v)))},
    {"path_index", R, ONE, INST_READ(i->i_pathindex)},
    {"path_position", RW, ONE, INST_SETTER(i_pathposition, SetPathPosition)},
    {"path_positionprevious", RW, ONE, INST_SETTER(i_pathpositionprevious, SetPathPositionPrevious)},
    {"path_speed", RW, ONE, INST_REAL(i_pathspeed)},
    {"path_scale", RW, ONE, INST_REAL(i_pathscale)},
    {"path_orientation", RW, ONE, INST_REAL(i_pathorientation)},
    {"path_endaction", RW, ONE, INST_INT(i_pathend)},
    {"timeline_index", RW, ONE, INST_INT(i_timelineindex)},
    {"timeline_position", RW, ONE, INST_REAL(i_timelineposition)},
    {"timeline_speed", RW, ONE, INST_REAL(i_timelinespeed)},
    {"timeline_running", RW, ONE, INST_FLAG(i_timelinerunning)},
    {"timeline_loop", RW, ONE, INST_FLAG(i_timelineloop)},
};

// Global variables in registration order. A row's position here is also its plain-value slot, so
// inserting or moving rows shifts the slots of background_width, background_height and display_aa;
// the argument0 .. argument15 rows must stay consecutive.
constexpr Row kGlobalRows[] = {
    // Script arguments
    {"argument_relative", R, ONE, Variables_GetArgRelative, nullptr},
    ARG(0),
    ARG(1),
    ARG(2),
    ARG(3),
    ARG(4),
    ARG(5),
    ARG(6),
    ARG(7),
    ARG(8),
    ARG(9),
    ARG(10),
    ARG(11),
    ARG(12),
    ARG(13),
    ARG(14),
    ARG(15),
    {"argument", RW, ARR, Variables_GetArgumentArray, Variables_SetArgumentArray},
    {"argument_count", R, ONE, Variables_GetArgCount, nullptr},
    // Rooms
    {"room", RW, ONE, GET(o.setReal(g.world.room_index)),
     SET(Run_RoomRequest(g, Int(v), g.world.transition_kind))},
    {"room_first", R, ONE, READ(Room_First(g))},
    {"room_last", R, ONE, READ(Room_Last(g))},
    // Transitions
    {"transition_kind", RW, ONE, WORLD_INT(transition_kind)},
    {"transition_steps", RW, ONE, GET(o.setReal(g.world.transition_steps)),
     SET(g.world.transition_steps = std::max(1, Int(v)))},
    // Score, lives and health
    {"score", RW, ONE, WORLD_REAL(score)},
    {"lives", RW, ONE, GET(o.setReal(g.world.lives)),
     SET(SetWithEvent(g, g.world.lives, Arg_Real(v), ev_no_more_lives))},
    {"health", RW, ONE, GET(o.setReal(g.world.health)),
     SET(SetWithEvent(g, g.world.health, Arg_Real(v), ev_no_more_health))},
    // Game and files
    {"game_id", R, ONE, READ(g.data.gameId)},
    {"working_directory", R, ONE,
     GET(std::error_code ec; o.setString(std::filesystem::current_path(ec).string())), nullptr},
    {"temp_directory", R, ONE, GET(o.setString(g.tempDir.Path())), nullptr},
    {"program_directory", R, ONE,
     GET(std::error_code ec; auto p = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
         o.setString(p.string())),
     nullptr},
    // Instances
    {"instance_count", R, ONE, READ(g.world.room ? g.world.room->Number() : 0)},
    {"instance_id", R, ARR,
     GET(const I* inst =
             g.world.room
                 ? (a >= 0 && a < INT32_MAX ? g.world.room->Instance(static_cast<int32_t>(a)) : nullptr)
                 : nullptr;
         o.setReal(inst ? inst->i_id : kNoone)),
     nullptr},
    // Rooms
    {"room_width", R, ONE, ROOM_READ(g.world.room->r_width)},
    {"room_height", R, ONE, ROOM_READ(g.world.room->r_height)},
    {"room_caption", RW, ONE, GET(NEED_ROOM; o.setString(g.world.room->r_caption)),
     SET(NEED_ROOM; g.world.room->r_caption = v.str())},
    {"room_speed", RW, ONE, GET(NEED_ROOM; o.setReal(g.world.room->r_speed)), SetRoomSpeed},
    {"room_persistent", RW, ONE, GET(NEED_ROOM; o.setReal(FlagOf(g.world.room->r_persistent))),
     SET(NEED_ROOM; g.world.room->r_persistent = Flag(v))},
    // Backgrounds
    {"background_color", RW, ONE, GET(NEED_ROOM; o.setReal(g.world.room->r_color)),
     SET(NEED_ROOM; g.world.room->r_color = Int(v))},
    {"background_showcolor", RW, ONE, GET(NEED_ROOM; o.setReal(FlagOf(g.world.room->r_showcolor))),
     SET(NEED_ROOM; g.world.room->r_showcolor = Flag(v))},
    {"background_visible", RW, ARR, BACK(visible, Flag)},
    {"background_foreground", RW, ARR, BACK(foreground, Flag)},
    {"background_index", RW, ARR, BACK(index, Int)},
    {"background_x", RW, ARR, BACK(x, Arg_Real)},
    {"background_y", RW, ARR, BACK(y, Arg_Real)},
    {"background_width", R, ARR, PLAIN_READ},
    {"background_height", R, ARR, PLAIN_READ},
    {"background_htiled", RW, ARR, BACK(htiled, Flag)},
    {"background_vtiled", RW, ARR, BACK(vtiled, Flag)},
    {"background_xscale", RW, ARR, BACK(xscale, Arg_Real)},
    {"background_yscale", RW, ARR, BACK(yscale, Arg_Real)},
    {"background_hspeed", RW, ARR, BACK(hspeed, Arg_Real)},
    {"background_vspeed", RW, ARR, BACK(vspeed, Arg_Real)},
    {"background_blend", RW, ARR, BACK(blend, Int)},
    {"background_alpha", RW, ARR, BACK(alpha, Arg_Real)},
    // Views
    {"view_enabled", RW, ONE, GET(NEED_ROOM; o.setReal(FlagOf(g.world.room->r_enableviews))),
     SET(NEED_ROOM; g.world.room->r_enableviews = Flag(v))},
    {"view_current", R, ONE, READ(g.world.view_current)},
    {"view_visible", RW, ARR, VIEW(visible, Flag)},
    {"view_xview", RW, ARR, VIEW(xview, Int)},
    {"view_yview", RW, ARR, VIEW(yview, Int)},
    {"view_wview", RW, ARR, VIEW(wview, Int)},
    {"view_hview", RW, ARR, VIEW(hview, Int)},
    {"view_xport", RW, ARR, VIEW(xport, Int)},
    {"view_yport", RW, ARR, VIEW(yport, Int)},
    {"view_wport", RW, ARR, VIEW(wport, Int)},
    {"view_hport", RW, ARR, VIEW(hport, Int)},
    {"view_angle", RW, ARR, VIEW(angle, Arg_Real)},
    {"view_hborder", RW, ARR, VIEW(hborder, Int)},
    {"view_vborder", RW, ARR, VIEW(vborder, Int)},
    {"view_hspeed", RW, ARR, VIEW(hspeed, Int)},
    {"view_vspeed", RW, ARR, VIEW(vspeed, Int)},
    {"view_object", RW, ARR, VIEW(index, Int)},
    // Input
    {"mouse_x", R, ONE, READ(g.world.input.mouse_x)},
    {"mouse_y", R, ONE, READ(g.world.input.mouse_y)},
    // Keys are the codes 0 .. 255 and buttons 1 .. 3; other values are not stored
    {"mouse_button", RW, ONE, WORLD_INT_IN(input.mouse_button, 1, 3)},
    {"mouse_lastbutton", RW, ONE, WORLD_INT_IN(input.mouse_lastbutton, 1, 3)},
    {"keyboard_key", RW, ONE, WORLD_INT_IN(input.keyboard_key, 0, 255)},
    {"keyboard_lastkey", RW, ONE, WORLD_INT_IN(input.keyboard_lastkey, 0, 255)},
    {"keyboard_lastchar", RW, ONE, GET(o.setString(g.world.input.keyboard_lastchar)),
     SET(g.world.input.keyboard_lastchar = v.str())},
    {"keyboard_string", RW, ONE, GET(o.setString(g.world.input.keyboard_string)),
     SET(g.world.input.keyboard_string = v.str())},
    {"cursor_sprite", RW, ONE, WORLD_INT(cursor_sprite)},
    // Score, lives and health display
    {"show_score", RW, ONE, GET(o = g.world.caption_display.show_score),
     SET(g.world.caption_display.show_score = v; g.world.caption_display.score_set = true)},
    {"show_lives", RW, ONE, CAPTION(show_lives)},
    {"show_health", RW, ONE, CAPTION(show_health)},
    {"caption_score", RW, ONE, CAPTION(caption_score)},
    {"caption_lives", RW, ONE, CAPTION(caption_lives)},
    {"caption_health", RW, ONE, CAPTION(caption_health)},
    // Time
    {"fps", R, ONE, READ(g.world.fps)},
    {"current_time", R, ONE, GET(o.setReal(static_cast<double>(World_TickMs(g)))), nullptr},
    {"current_year", R, ONE, READ(World_LocalTime(g).tm_year + 1900)},
    {"current_month", R, ONE, READ(World_LocalTime(g).tm_mon + 1)},
    {"current_day", R, ONE, READ(World_LocalTime(g).tm_mday)},
    {"current_weekday", R, ONE, READ(World_LocalTime(g).tm_wday + 1)},
    {"current_hour", R, ONE, READ(World_LocalTime(g).tm_hour)},
    {"current_minute", R, ONE, READ(World_LocalTime(g).tm_min)},
    {"current_second", R, ONE, READ(World_LocalTime(g).tm_sec)},
    // Events
    {"event_type", R, ONE, READ(g.world.ev.event_type)},
    {"event_number", R, ONE, READ(g.world.ev.event_number)},
    {"event_object", R, ONE, READ(g.world.ev.event_object)},
    {"event_action", R, ONE, READ(g.world.ev.event_action)},
    // Modes and errors
    {"secure_mode", R, ONE, READ(FlagOf(g.secureMode))},
    {"debug_mode", R, ONE, READ(FlagOf(g.Run_Debug))},
    {"error_occurred", RW, ONE, Variables_GetErrorOccurred, Variables_SetErrorOccurred},
    {"error_last", RW, ONE, Variables_GetErrorLast, Variables_SetErrorLast},
    // System
    {"brindle_version", R, ONE, READ(810)},
    {"os_type", R, ONE, READ(0)},
    {"os_device", R, ONE, READ(0)},
    {"os_browser", R, ONE, READ(-1)},
    {"os_version", R, ONE, READ(-1)},
    {"browser_width", R, ONE, READ(-1)},
    {"browser_height", R, ONE, READ(-1)},
    {"async_load", R, ONE, READ(-1)},
    {"display_aa", R, ONE, PLAIN_READ},
};

// The rows as the table hands them out, the plain ones with the handlers of their slots.
template <size_t N, int32_t... Slot>
consteval std::array<BuiltinVarSpec, N> Specs(const Row (&rows)[N], std::integer_sequence<int32_t, Slot...>) {
    // One PlainGet/PlainSet instantiation per row position, so gets[k] reads and writes slot k.
    // For the instance table the sequence is empty and these arrays have no entries; InstanceSpecs
    // has already rejected plain rows, so they are never indexed.
    constexpr std::array<TVarGetter, sizeof...(Slot)> gets = {PlainGet<Slot>...};
    constexpr std::array<TVarSetter, sizeof...(Slot)> sets = {PlainSet<Slot>...};
    std::array<BuiltinVarSpec, N> out{};
    for (size_t k = 0; k < N; ++k) {
        out[k] = rows[k].spec;
        if (rows[k].plain) {
            out[k].get = gets[k];
            // A PLAIN_READ row keeps a null setter, matching canset false.
            if (out[k].canset) out[k].set = sets[k];
        }
    }
    return out;
}

template <size_t N>
consteval std::array<BuiltinVarSpec, N> InstanceSpecs(const Row (&rows)[N]) {
    for (const Row& r : rows)
        if (r.plain) throw "per-instance variables keep their values in the instance";
    return Specs(rows, std::integer_sequence<int32_t>());
}

template <size_t N>
consteval std::array<BuiltinVarSpec, N> GlobalSpecs(const Row (&rows)[N]) {
    // Supplies slots 0 .. N-1, one for each global row.
    return Specs(rows, std::make_integer_sequence<int32_t, static_cast<int32_t>(N)>());
}

// Evaluated entirely at compile time, so any rule broken by the Row constructor or by
// InstanceSpecs stops the build here.
constexpr auto kInstance = InstanceSpecs(kInstanceRows);
constexpr auto kGlobal = GlobalSpecs(kGlobalRows);

}  // namespace

// Both spans cover static arrays and stay valid for the whole run.
std::span<const BuiltinVarSpec> BuiltinVars_InstanceTable() {
    return kInstance;
}
std::span<const BuiltinVarSpec> BuiltinVars_GlobalTable() {
    return kGlobal;
}

}  // namespace brindle
