// The tile_ family: the tiles of the current room, found by id, by position or by layer (depth).
// Tiles made here are drawn by the room drawing like the room's own.
#include <algorithm>
#include <cmath>

#include "game/game.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/lib/tile_args.h"
#include "world/room.h"

namespace brindle {

namespace {

CRoom* Room(CallContext& ctx) {
    // The room being played, which may be null; every function here checks for that.
    return ctx.game.world.room;
}

bool BackgroundExists(CallContext& ctx, const RValue& v) {
    // Shows an error for a missing background and returns false so the caller can stop.
    if (ctx.game.world.backgrounds.Exists(Arg_Int32(v))) return true;
    Error_ShowAction(ctx, "Background does not exist.", false);
    return false;
}

// The tile with the id of a[0], or null after the error.
RTile* Tile(CallContext& ctx, Args a) {
    // Having no room counts as a missing tile. The returned pointer goes into r_tile and holds
    // only until that vector changes.
    CRoom* room = Room(ctx);
    const int32_t ind = room ? room->FindTile(Arg_Int32(a[0])) : -1;
    if (ind < 0) {
        Error_ShowAction(ctx, "Tile does not exist.", false);
        return nullptr;
    }
    return &room->r_tile[static_cast<size_t>(ind)];
}

void F_tile_add(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(-1);
    // Returns -1 when there is no room (with no error) or the background is missing (with an
    // error).
    CRoom* room = Room(ctx);
    if (!room || !BackgroundExists(ctx, a[0])) return;
    // AddTile returns the new tile's index, and the id is read back from the room at that index.
    const int32_t ind = room->AddTile(ctx.game, Tile_FromArgs(a));
    r.setReal(room->r_tile[static_cast<size_t>(ind)].id);
}

void F_tile_delete(CallContext& ctx, int, Args a, RValue&) {
    // Tile shows the error for a missing tile; the index is then looked up again for DeleteTile.
    if (!Tile(ctx, a)) return;
    CRoom* room = Room(ctx);
    room->DeleteTile(room->FindTile(Arg_Int32(a[0])));
}

void F_tile_exists(CallContext& ctx, int, Args a, RValue& r) {
    CRoom* room = Room(ctx);
    // A plain test: no error is shown, and the answer is 0 when there is no room.
    r.setReal(room && room->FindTile(Arg_Int32(a[0])) >= 0 ? 1 : 0);
}

// Getters: the field, or 0 after the error.
template <double (*Get)(const RTile&)>
void Getter(CallContext& ctx, int, Args a, RValue& r) {
    // Each accessor below is a template argument, so every tile_get_ entry is its own
    // instantiation sharing this lookup.
    const RTile* t = Tile(ctx, a);
    r.setReal(t ? Get(*t) : 0);
}
double X(const RTile& t) { return t.x; }
double Y(const RTile& t) { return t.y; }
double Left(const RTile& t) { return t.xo; }
double Top(const RTile& t) { return t.yo; }
double Width(const RTile& t) { return t.w; }
double Height(const RTile& t) { return t.h; }
double Depth(const RTile& t) { return t.depth; }
// Returns the visible flag as 1 or 0.
double Visible(const RTile& t) { return t.visible ? 1 : 0; }
double XScale(const RTile& t) { return t.xscale; }
double YScale(const RTile& t) { return t.yscale; }
double Blend(const RTile& t) { return t.blend; }
double Alpha(const RTile& t) { return t.alpha; }
double Background(const RTile& t) { return t.index; }

void F_tile_set_visible(CallContext& ctx, int, Args a, RValue&) {
    if (RTile* t = Tile(ctx, a)) t->visible = Arg_Flag(a[1]);
}

void F_tile_set_background(CallContext& ctx, int, Args a, RValue&) {
    RTile* t = Tile(ctx, a);
    // The tile is checked first; if it is missing, the background is never checked, so only one
    // error is shown.
    if (t && BackgroundExists(ctx, a[1])) t->index = Arg_Int32(a[1]);
}

void F_tile_set_region(CallContext& ctx, int, Args a, RValue&) {
    RTile* t = Tile(ctx, a);
    if (!t) return;
    // Left, top, width and height are stored as integers, while the position and depth setters
    // keep reals.
    t->xo = Arg_Int32(a[1]);
    t->yo = Arg_Int32(a[2]);
    t->w = Arg_Int32(a[3]);
    t->h = Arg_Int32(a[4]);
}

void F_tile_set_position(CallContext& ctx, int, Args a, RValue&) {
    RTile* t = Tile(ctx, a);
    if (!t) return;
    t->x = Arg_Real(a[1]);
    t->y = Arg_Real(a[2]);
}

void F_tile_set_depth(CallContext& ctx, int, Args a, RValue&) {
    if (RTile* t = Tile(ctx, a)) t->depth = Arg_Real(a[1]);
}

void F_tile_set_scale(CallContext& ctx, int, Args a, RValue&) {
    RTile* t = Tile(ctx, a);
    if (!t) return;
    t->xscale = Arg_Real(a[1]);
    t->yscale = Arg_Real(a[2]);
}

void F_tile_set_blend(CallContext& ctx, int, Args a, RValue&) {
    if (RTile* t = Tile(ctx, a)) t->blend = Arg_Int32(a[1]);
}

void F_tile_set_alpha(CallContext& ctx, int, Args a, RValue&) {
    if (RTile* t = Tile(ctx, a)) t->alpha = Arg_Real(a[1]);
}

// The id of the tile at index ind of the room, or -1.
double IdAt(const CRoom* room, int32_t ind) {
    // room must be non-null whenever ind is 0 or more.
    return ind >= 0 ? room->r_tile[static_cast<size_t>(ind)].id : -1;
}

void F_tile_find(CallContext& ctx, int, Args a, RValue& r) {
    CRoom* room = Room(ctx);
    // The coordinates are rounded and a[2] is passed as a flag to FindTileAt; the result is -1
    // when there is no room or no tile is found.
    r.setReal(room ? IdAt(room, room->FindTileAt(Arg_Rounded(a[0]), Arg_Rounded(a[1]), Arg_Flag(a[2]))) : -1);
}

void F_tile_delete_at(CallContext& ctx, int, Args a, RValue&) {
    // Without a room nothing is deleted.
    if (CRoom* room = Room(ctx)) room->DeleteTilesAt(Arg_Rounded(a[0]), Arg_Rounded(a[1]), Arg_Flag(a[2]));
}

void F_tile_layer_hide(CallContext& ctx, int, Args a, RValue&) {
    // The layer functions pick tiles by the depth value in a[0] and do nothing when there is no
    // room.
    if (CRoom* room = Room(ctx)) room->HideTilesDepth(Arg_Real(a[0]));
}

void F_tile_layer_show(CallContext& ctx, int, Args a, RValue&) {
    if (CRoom* room = Room(ctx)) room->ShowTilesDepth(Arg_Real(a[0]));
}

void F_tile_layer_delete(CallContext& ctx, int, Args a, RValue&) {
    if (CRoom* room = Room(ctx)) room->DeleteTilesDepth(Arg_Real(a[0]));
}

void F_tile_layer_shift(CallContext& ctx, int, Args a, RValue&) {
    // ShiftTilesDepth gets the depth and then a[1] and a[2] as reals.
    if (CRoom* room = Room(ctx)) room->ShiftTilesDepth(Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]));
}

void F_tile_layer_find(CallContext& ctx, int, Args a, RValue& r) {
    CRoom* room = Room(ctx);
    // Like tile_find, but only tiles at the depth in a[0] are searched.
    r.setReal(room ? IdAt(room, room->FindTileAtDepth(Arg_Real(a[0]), Arg_Rounded(a[1]), Arg_Rounded(a[2])))
                   : -1);
}

void F_tile_layer_delete_at(CallContext& ctx, int, Args a, RValue&) {
    if (CRoom* room = Room(ctx))
        room->DeleteTilesAtDepth(Arg_Real(a[0]), Arg_Rounded(a[1]), Arg_Rounded(a[2]));
}

void F_tile_layer_depth(CallContext& ctx, int, Args a, RValue&) {
    if (CRoom* room = Room(ctx)) room->ChangeTilesDepth(Arg_Real(a[0]), Arg_Real(a[1]));
}

// Each entry gives the script name, the handler and the argument count; tile_add takes the eight
// placement arguments.
constexpr FunctionDef kTileFunctions[] = {
    {"tile_add", F_tile_add, 8},
    {"tile_delete", F_tile_delete, 1},
    {"tile_exists", F_tile_exists, 1},
    {"tile_get_x", Getter<X>, 1},
    {"tile_get_y", Getter<Y>, 1},
    {"tile_get_left", Getter<Left>, 1},
    {"tile_get_top", Getter<Top>, 1},
    {"tile_get_width", Getter<Width>, 1},
    {"tile_get_height", Getter<Height>, 1},
    {"tile_get_depth", Getter<Depth>, 1},
    {"tile_get_visible", Getter<Visible>, 1},
    {"tile_get_xscale", Getter<XScale>, 1},
    {"tile_get_yscale", Getter<YScale>, 1},
    {"tile_get_blend", Getter<Blend>, 1},
    {"tile_get_alpha", Getter<Alpha>, 1},
    {"tile_get_background", Getter<Background>, 1},
    {"tile_set_visible", F_tile_set_visible, 2},
    {"tile_set_background", F_tile_set_background, 2},
    {"tile_set_region", F_tile_set_region, 5},
    {"tile_set_position", F_tile_set_position, 3},
    {"tile_set_depth", F_tile_set_depth, 2},
    {"tile_set_scale", F_tile_set_scale, 3},
    {"tile_set_blend", F_tile_set_blend, 2},
    {"tile_set_alpha", F_tile_set_alpha, 2},
    {"tile_find", F_tile_find, 3},
    {"tile_delete_at", F_tile_delete_at, 3},
    {"tile_layer_hide", F_tile_layer_hide, 1},
    {"tile_layer_show", F_tile_layer_show, 1},
    {"tile_layer_delete", F_tile_layer_delete, 1},
    {"tile_layer_shift", F_tile_layer_shift, 3},
    {"tile_layer_find", F_tile_layer_find, 3},
    {"tile_layer_delete_at", F_tile_layer_delete_at, 3},
    {"tile_layer_depth", F_tile_layer_depth, 2},
};

}  // namespace

void Functions_RegisterTiles(FunctionRegistry& registry) {
    // Adds every entry of the tile table to the registry.
    registry.AddTable(kTileFunctions);
}

}  // namespace brindle
