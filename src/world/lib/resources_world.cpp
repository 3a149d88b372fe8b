// The script_, object_ and room_ resource families: names and properties of scripts, object
// templates and their events, room templates with their layers, views, instances and tiles.
// Changing a template changes what is made from it later, never what already exists.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/events.h"
#include "world/lib/tile_args.h"
#include "world/retired.h"

namespace brindle {

namespace {

// The highest event number object_event_add makes (above the object count for collisions), so
// that one call cannot ask for billions of event slots.
constexpr int32_t kMaxEventNumber = 65535;

// Reports the message through Error_ShowAction with false as its flag and returns void, so a void
// caller can report and leave in one statement: return Fail(ctx, ...).
void Fail(CallContext& ctx, const char* message) {
    Error_ShowAction(ctx, message, false);
}

// --- scripts --------------------------------------------------------------------------------------

void F_script_exists(CallContext& ctx, int, Args a, RValue& r) {
    // Script values are reals, so the existence test is returned as 1 or 0.
    r.setReal(ctx.game.script.Script_Exists(Arg_Int32(a[0])) ? 1 : 0);
}

void F_script_get_name(CallContext& ctx, int, Args a, RValue& r) {
    // The index goes to Script_Name unchecked, so what an unknown index yields is up to
    // Script_Name.
    r.setString(ctx.game.script.Script_Name(Arg_Int32(a[0])));
}

void F_script_get_text(CallContext& ctx, int, Args a, RValue& r) {
    const int32_t ind = Arg_Int32(a[0]);
    // The scripts vector is indexed only after Script_Exists accepts ind; any index it rejects
    // gives an empty string.
    r.setString(ctx.game.script.Script_Exists(ind)
                    ? ctx.game.script.scripts[static_cast<size_t>(ind)].s_text
                    : std::string());
}

// --- objects --------------------------------------------------------------------------------------

CObject* Obj(CallContext& ctx, const RValue& v) {
    // Looks the object template up by index in the world's object list; every caller treats a null
    // result as a missing object.
    return ctx.game.world.objects.Data(Arg_Int32(v));
}

void F_object_exists(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(Obj(ctx, a[0]) ? 1 : 0);
}

void F_object_get_name(CallContext& ctx, int, Args a, RValue& r) {
    // No existence check here; the name for an unknown index is whatever objects.Name gives.
    r.setString(std::string(ctx.game.world.objects.Name(Arg_Int32(a[0]))));
}

// Shared by the object_get_ readers: get picks one field, the lambdas turn flags into 1 or 0, and
// a missing object yields -1. A cleared parent is stored as -1, so object_get_parent returns -1
// both for no parent and for a missing object.
template <class Get>
void ObjectRead(CallContext& ctx, Args a, RValue& r, Get&& get) {
    const CObject* o = Obj(ctx, a[0]);
    r.setReal(o ? static_cast<double>(get(*o)) : -1.0);
}

void F_object_get_sprite(CallContext& c, int, Args a, RValue& r) {
    ObjectRead(c, a, r, [](const CObject& o) { return o.o_spriteindex; });
}
void F_object_get_solid(CallContext& c, int, Args a, RValue& r) {
    ObjectRead(c, a, r, [](const CObject& o) { return o.o_solid ? 1 : 0; });
}
void F_object_get_visible(CallContext& c, int, Args a, RValue& r) {
    ObjectRead(c, a, r, [](const CObject& o) { return o.o_visible ? 1 : 0; });
}
void F_object_get_depth(CallContext& c, int, Args a, RValue& r) {
    ObjectRead(c, a, r, [](const CObject& o) { return o.o_depth; });
}
void F_object_get_persistent(CallContext& c, int, Args a, RValue& r) {
    ObjectRead(c, a, r, [](const CObject& o) { return o.o_persistent ? 1 : 0; });
}
void F_object_get_mask(CallContext& c, int, Args a, RValue& r) {
    ObjectRead(c, a, r, [](const CObject& o) { return o.o_mask; });
}
void F_object_get_parent(CallContext& c, int, Args a, RValue& r) {
    ObjectRead(c, a, r, [](const CObject& o) { return o.o_parent; });
}

// Whether anc occurs in the parent chain of ind (ind itself not counted).
bool InParentChain(const ObjectList& objects, int32_t ind, int32_t anc) {
    // Walks the links from ind's parent and stops at the first index that does not exist, such as
    // -1. ind must exist, because its Data is dereferenced at once. The guard allows at most
    // Count()+1 steps, so even a cycle in the links ends the loop. Exists is tested first, so only
    // existing links use up the guard. Example: 3's parent is 1 and 1's parent is -1; asking for
    // anc 1 is true on the first step, and anc 3 is false.
    int32_t guard = objects.Count();
    for (int32_t o = objects.Data(ind)->o_parent; objects.Exists(o) && guard-- >= 0; o = objects.Data(o)->o_parent)
        if (o == anc) return true;
    return false;
}

void F_object_is_ancestor(CallContext& ctx, int, Args a, RValue& r) {
    // -1 marks a missing first object. anc is not checked, and only existing indexes are compared,
    // so an anc that does not exist gives 0.
    r.setReal(-1);
    if (!Obj(ctx, a[0])) return;
    r.setReal(InParentChain(ctx.game.world.objects, Arg_Int32(a[0]), Arg_Int32(a[1])) ? 1 : 0);
}

// Setters run only on an existing object. A missing one is ignored without an error, and the value
// in a[1] is stored without range checks.
template <class Set>
void ObjectWrite(CallContext& ctx, Args a, Set&& set) {
    if (CObject* o = Obj(ctx, a[0])) set(*o, a[1]);
}

void F_object_set_sprite(CallContext& c, int, Args a, RValue&) {
    ObjectWrite(c, a, [](CObject& o, const RValue& v) { o.o_spriteindex = Arg_Int32(v); });
}
void F_object_set_solid(CallContext& c, int, Args a, RValue&) {
    ObjectWrite(c, a, [](CObject& o, const RValue& v) { o.o_solid = Arg_Flag(v); });
}
void F_object_set_visible(CallContext& c, int, Args a, RValue&) {
    ObjectWrite(c, a, [](CObject& o, const RValue& v) { o.o_visible = Arg_Flag(v); });
}
void F_object_set_depth(CallContext& c, int, Args a, RValue&) {
    ObjectWrite(c, a, [](CObject& o, const RValue& v) { o.o_depth = Arg_Int32(v); });
}
void F_object_set_persistent(CallContext& c, int, Args a, RValue&) {
    ObjectWrite(c, a, [](CObject& o, const RValue& v) { o.o_persistent = Arg_Flag(v); });
}
void F_object_set_mask(CallContext& c, int, Args a, RValue&) {
    ObjectWrite(c, a, [](CObject& o, const RValue& v) { o.o_mask = Arg_Int32(v); });
}

void F_object_set_parent(CallContext& ctx, int, Args a, RValue&) {
    CObject* o = Obj(ctx, a[0]);
    if (!o) return;
    const int32_t ind = Arg_Int32(a[0]), parent = Arg_Int32(a[1]);
    // Any negative parent, such as -5, clears the link to -1.
    if (parent < 0) {
        o->o_parent = -1;
    } else {
        const ObjectList& objects = ctx.game.world.objects;
        if (!objects.Exists(parent)) return Fail(ctx, "Setting a non-existing parent.");
        // Rejects a parent that is the object itself or one of its descendants. Example: if 2's
        // parent is 1, setting 1's parent to 2 finds 1 in 2's chain and fails.
        if (parent == ind || InParentChain(objects, parent, ind))
            return Fail(ctx, "Creating a cycle in the parent relation.");
        o->o_parent = parent;
    }
    // The lists are rebuilt after either accepted change, clear or set. The early returns above
    // leave the links as they were and skip the rebuild.
    ObjectLists_Build(ctx.game);
}

void F_object_add(CallContext& ctx, int, Args, RValue& r) {
    // The index of the new empty object is returned.
    r.setReal(ctx.game.world.objects.AddEmpty());
}

// The event runner may be inside the object's events: they are retired, not freed.
void F_object_delete(CallContext& ctx, int, Args a, RValue& r) {
    // The result stays 0 until the delete has happened.
    r.setReal(0);
    CObject* o = Obj(ctx, a[0]);
    if (!o) return Fail(ctx, "Trying to delete non-existing object.");
    // o points into the object list, so its contents are moved into the retired copy before Delete
    // frees the slot; o is not used after that.
    World_Retire(ctx.game, std::make_shared<CObject>(std::move(*o)));
    ctx.game.world.objects.Delete(Arg_Int32(a[0]));
    r.setReal(1);
}

// Replaces an event's action list by a fresh copy, keeping the old one (which a running event
// may be walking) alive until the step ends.
std::vector<CAction>& FreshActions(Game& game, CEvent& ev) {
    // The move leaves the old buffer inside the shared vector, and the assignment gives the event
    // a new buffer with the same actions. The returned reference is that new copy, which callers
    // then change.
    auto old = std::make_shared<std::vector<CAction>>(std::move(ev.e_actions));
    ev.e_actions = *old;
    World_Retire(game, std::move(old));
    return ev.e_actions;
}

void F_object_event_clear(CallContext& ctx, int, Args a, RValue&) {
    CObject* o = Obj(ctx, a[0]);
    if (!o) return;
    // Unknown objects are ignored silently, and a null from GetEventDirect means the event is
    // absent, so nothing changes.
    CEvent* ev = o->GetEventDirect(Arg_Int32(a[1]), Arg_Int32(a[2]));
    if (!ev) return;
    FreshActions(ctx.game, *ev).clear();
    ObjectLists_Build(ctx.game);
}

void F_object_event_add(CallContext& ctx, int, Args a, RValue&) {
    CObject* o = Obj(ctx, a[0]);
    if (!o) return;
    Game& game = ctx.game;
    const int32_t etype = Arg_Int32(a[1]), enumb = Arg_Int32(a[2]);
    // etype must lie in 0 … kEventTypes-1 and enumb must not be negative; anything else is ignored
    // without an error.
    if (etype < 0 || etype >= kEventTypes || enumb < 0) return;
    // The cap is the larger of 65535 and the object count: with 10 objects enumb may reach 65535,
    // and with 70000 objects it may reach 70000.
    if (enumb > std::max(kMaxEventNumber, game.world.objects.Count())) return;
    // Growing the type's event list moves its events: keep the old list for a running event.
    std::vector<CEvent>& list = o->o_events[static_cast<size_t>(etype)];
    // Only a number past the end replaces the list; a number that already fits uses the list in
    // place. CreateEvent works on the copy made here, while the old storage goes to World_Retire.
    if (static_cast<size_t>(enumb) >= list.size()) {
        auto old = std::make_shared<std::vector<CEvent>>(std::move(list));
        list = *old;
        World_Retire(game, std::move(old));
    }
    // FreshActions keeps the event's existing actions, so calling this again on the same event
    // appends another code action rather than replacing the first.
    CEvent* ev = o->CreateEvent(etype, enumb);
    std::vector<CAction>& actions = FreshActions(game, *ev);
    actions.push_back(CAction::CreateCode(Arg_Str(a[3])));
    // compileAction is an optional hook; without it the action stays as stored code.
    if (game.records.compileAction) game.records.compileAction(game, actions.back());
    ObjectLists_Build(game);
}

// --- rooms ----------------------------------------------------------------------------------------

CRoomRecord* Room(CallContext& ctx, const RValue& v) {
    // Looks up a room template by index, not the room being played.
    return ctx.game.world.rooms.Data(Arg_Int32(v));
}

void F_room_exists(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(Room(ctx, a[0]) ? 1 : 0);
}

void F_room_get_name(CallContext& ctx, int, Args a, RValue& r) {
    r.setString(std::string(ctx.game.world.rooms.Name(Arg_Int32(a[0]))));
}

// Same pattern as ObjectWrite, but the setters capture a and read their own arguments; a missing
// room is ignored without an error.
template <class Set>
void RoomWrite(CallContext& ctx, Args a, Set&& set) {
    if (CRoomRecord* room = Room(ctx, a[0])) set(*room);
}

void F_room_set_width(CallContext& c, int, Args a, RValue&) {
    RoomWrite(c, a, [&](CRoomRecord& r) { r.r_width = Arg_Int32(a[1]); });
}
void F_room_set_height(CallContext& c, int, Args a, RValue&) {
    RoomWrite(c, a, [&](CRoomRecord& r) { r.r_height = Arg_Int32(a[1]); });
}
void F_room_set_caption(CallContext& c, int, Args a, RValue&) {
    RoomWrite(c, a, [&](CRoomRecord& r) { r.r_caption = Arg_Str(a[1]); });
}
void F_room_set_persistent(CallContext& c, int, Args a, RValue&) {
    RoomWrite(c, a, [&](CRoomRecord& r) { r.r_persistent = Arg_Flag(a[1]); });
}
void F_room_set_code(CallContext& c, int, Args a, RValue&) {
    RoomWrite(c, a, [&](CRoomRecord& r) { r.r_code = Arg_Str(a[1]); });
}
void F_room_set_background_color(CallContext& c, int, Args a, RValue&) {
    RoomWrite(c, a, [&](CRoomRecord& r) {
        // The color and its show flag are set together from a[1] and a[2].
        r.r_color = Arg_Int32(a[1]);
        r.r_showcolor = Arg_Flag(a[2]);
    });
}
void F_room_set_view_enabled(CallContext& c, int, Args a, RValue&) {
    RoomWrite(c, a, [&](CRoomRecord& r) { r.r_enableviews = Arg_Flag(a[1]); });
}

void F_room_set_background(CallContext& c, int, Args a, RValue&) {
    const int32_t layer = Arg_Int32(a[1]);
    // The layer is checked before the room, so an out-of-range layer is ignored even for a room
    // that exists.
    if (layer < 0 || layer >= kRoomLayers) return;
    RoomWrite(c, a, [&](CRoomRecord& r) {
        CBack& b = r.r_background[static_cast<size_t>(layer)];
        // Arguments a[2] to a[11] fill the layer in order: visible, foreground, background index,
        // position, tiling, speeds and alpha.
        b.visible = Arg_Flag(a[2]);
        b.foreground = Arg_Flag(a[3]);
        b.index = Arg_Int32(a[4]);
        b.x = Arg_Real(a[5]);
        b.y = Arg_Real(a[6]);
        b.htiled = Arg_Flag(a[7]);
        b.vtiled = Arg_Flag(a[8]);
        b.hspeed = Arg_Real(a[9]);
        b.vspeed = Arg_Real(a[10]);
        b.alpha = Arg_Real(a[11]);
        // The scale is not an argument, so any earlier scale of the layer is reset to 1.
        b.xscale = b.yscale = 1;
        b.stretch = false;  // the scale is now the one given
    });
}

void F_room_set_view(CallContext& c, int, Args a, RValue&) {
    const int32_t view = Arg_Int32(a[1]);
    // As with layers, a bad view index is ignored before the room is looked up.
    if (view < 0 || view >= kRoomViews) return;
    RoomWrite(c, a, [&](CRoomRecord& r) {
        CView& v = r.r_view[static_cast<size_t>(view)];
        v.visible = Arg_Flag(a[2]);
        // The thirteen fields take a[3] to a[15] in this order, so a[3] is xview and a[15] is
        // index. Together with the room, the view and the visible flag, that makes the 16
        // registered arguments.
        int32_t* fields[] = {&v.xview, &v.yview, &v.wview,   &v.hview,   &v.xport,  &v.yport, &v.wport,
                             &v.hport, &v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.index};
        for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = Arg_Int32(a[3 + i]);
    });
}

// Appends a copy of rec at index Count() under a generated name: with 5 rooms the new one is room
// 5, named __newroom5. The new index is returned.
int32_t AppendRoom(Game& game, const CRoomRecord& rec) {
    NamedList<CRoomRecord>& rooms = game.world.rooms;
    const int32_t n = rooms.Count();
    rooms.Set(n, std::make_unique<CRoomRecord>(rec), "__newroom" + std::to_string(n));
    return n;
}

void F_room_add(CallContext& ctx, int, Args, RValue& r) {
    // Adds a default-constructed record.
    r.setReal(AppendRoom(ctx.game, CRoomRecord()));
}

void F_room_duplicate(CallContext& ctx, int, Args a, RValue& r) {
    // Returns -1, with an error, when the source room is missing.
    r.setReal(-1);
    const CRoomRecord* room = Room(ctx, a[0]);
    if (!room) return Fail(ctx, "Trying to duplicate non-existing room.");
    r.setReal(AppendRoom(ctx.game, *room));
}

void F_room_assign(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(0);
    NamedList<CRoomRecord>& rooms = ctx.game.world.rooms;
    const int32_t dest = Arg_Int32(a[0]), src = Arg_Int32(a[1]);
    // Both indexes must lie in 0 … Count()-1, but a slot in that range may still be empty.
    if (dest < 0 || dest >= rooms.Count() || src < 0 || src >= rooms.Count())
        return Fail(ctx, "Error assigning a room.");
    // Assigning a room to itself leaves it unchanged and still reports success.
    if (dest != src) {
        const CRoomRecord* from = rooms.Data(src);
        // An empty source slot copies a default record.
        auto copy = std::make_unique<CRoomRecord>(from ? *from : CRoomRecord());
        // The name is copied into a string before Set, because the view from Name points into the
        // entry that Set replaces. An empty destination slot gets an empty name.
        std::string name(rooms.Exists(dest) ? rooms.Name(dest) : std::string_view());
        rooms.Set(dest, std::move(copy), std::move(name));
    }
    r.setReal(1);
}

void F_room_instance_add(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(-1);
    CRoomRecord* room = Room(ctx, a[0]);
    // A missing room returns -1 without touching the id counter.
    if (!room) return;
    RRoomInstance inst;
    inst.x = Arg_Real(a[1]);
    inst.y = Arg_Real(a[2]);
    // The object index is stored without checking that the object exists.
    inst.objectindex = Arg_Int32(a[3]);
    // Ids come from the world's instance counter, so each call gets a new one: with
    // last_instance_id at 100000, the instance gets 100001.
    inst.id = ++ctx.game.world.last_instance_id;
    room->r_instances.push_back(inst);
    r.setReal(inst.id);
}

// The id counter is not reset, so this code never hands out the ids of cleared instances again.
void F_room_instance_clear(CallContext& c, int, Args a, RValue&) {
    RoomWrite(c, a, [](CRoomRecord& r) { r.r_instances.clear(); });
}

void F_room_tile_clear(CallContext& c, int, Args a, RValue&) {
    RoomWrite(c, a, [](CRoomRecord& r) { r.r_tiles.clear(); });
}

// Both tile adders: the background is tested first, then the room.
void AddTile(CallContext& ctx, Args a, double xscale, double yscale, double alpha, double failure, RValue& r) {
    // The failure value is -1 for room_tile_add and 0 for room_tile_add_ext. It is set before the
    // checks, so each early return leaves it in place.
    r.setReal(failure);
    // A missing background shows an error, while a missing room below just returns.
    if (!ctx.game.world.backgrounds.Exists(Arg_Int32(a[1]))) return Fail(ctx, "Background does not exist.");
    CRoomRecord* room = Room(ctx, a[0]);
    if (!room) return;
    // a + 1 skips the room, so a[1] … a[8] give background, left, top, width, height, x, y and
    // depth.
    RTile t = Tile_FromArgs(a + 1);
    t.xscale = xscale;
    t.yscale = yscale;
    t.alpha = alpha;
    t.id = ++ctx.game.world.last_tile_id;
    room->r_tiles.push_back(t);
    r.setReal(t.id);
}

void F_room_tile_add(CallContext& ctx, int, Args a, RValue& r) {
    AddTile(ctx, a, 1, 1, 1, -1, r);
}

void F_room_tile_add_ext(CallContext& ctx, int, Args a, RValue& r) {
    // The extended form reads xscale, yscale and alpha from a[9], a[10] and a[11]; the plain form
    // uses 1 for all three.
    AddTile(ctx, a, Arg_Real(a[9]), Arg_Real(a[10]), Arg_Real(a[11]), 0, r);
}

// Each entry gives the script name, the handler and the argument count. script_name, object_name
// and room_name are second names for the get_name handlers.
constexpr FunctionDef kWorldResourceFunctions[] = {
    {"script_exists", F_script_exists, 1},
    {"script_get_name", F_script_get_name, 1},
    {"script_name", F_script_get_name, 1},
    {"script_get_text", F_script_get_text, 1},
    {"object_exists", F_object_exists, 1},
    {"object_get_name", F_object_get_name, 1},
    {"object_name", F_object_get_name, 1},
    {"object_get_sprite", F_object_get_sprite, 1},
    {"object_get_solid", F_object_get_solid, 1},
    {"object_get_visible", F_object_get_visible, 1},
    {"object_get_depth", F_object_get_depth, 1},
    {"object_get_persistent", F_object_get_persistent, 1},
    {"object_get_mask", F_object_get_mask, 1},
    {"object_get_parent", F_object_get_parent, 1},
    {"object_is_ancestor", F_object_is_ancestor, 2},
    {"object_set_sprite", F_object_set_sprite, 2},
    {"object_set_solid", F_object_set_solid, 2},
    {"object_set_visible", F_object_set_visible, 2},
    {"object_set_depth", F_object_set_depth, 2},
    {"object_set_persistent", F_object_set_persistent, 2},
    {"object_set_mask", F_object_set_mask, 2},
    {"object_set_parent", F_object_set_parent, 2},
    {"object_add", F_object_add, 0},
    {"object_delete", F_object_delete, 1},
    {"object_event_clear", F_object_event_clear, 3},
    {"object_event_add", F_object_event_add, 4},
    {"room_exists", F_room_exists, 1},
    {"room_get_name", F_room_get_name, 1},
    {"room_name", F_room_get_name, 1},
    {"room_set_width", F_room_set_width, 2},
    {"room_set_height", F_room_set_height, 2},
    {"room_set_caption", F_room_set_caption, 2},
    {"room_set_persistent", F_room_set_persistent, 2},
    {"room_set_code", F_room_set_code, 2},
    {"room_set_background_color", F_room_set_background_color, 3},
    {"room_set_background", F_room_set_background, 12},
    {"room_set_view", F_room_set_view, 16},
    {"room_set_view_enabled", F_room_set_view_enabled, 2},
    {"room_add", F_room_add, 0},
    {"room_duplicate", F_room_duplicate, 1},
    {"room_assign", F_room_assign, 2},
    {"room_instance_add", F_room_instance_add, 4},
    {"room_instance_clear", F_room_instance_clear, 1},
    {"room_tile_add", F_room_tile_add, 9},
    {"room_tile_add_ext", F_room_tile_add_ext, 12},
    {"room_tile_clear", F_room_tile_clear, 1},
};

}  // namespace

void Functions_RegisterWorldResources(FunctionRegistry& registry) {
    // Adds every entry of the table to the registry.
    registry.AddTable(kWorldResourceFunctions);
}

}  // namespace brindle
