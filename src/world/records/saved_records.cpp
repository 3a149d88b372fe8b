/*
 * Writes and reads the saved-game form of a live room: the header fields and the layers and views
 * (through the room_records writers), then the active and deactivated instance lists, then the
 * tiles. The stream carries no field tags. Instance_SaveGame and Instance_LoadGame must list the
 * same fields in the same order and types. Room_LoadGame builds a fresh CRoom, links each loaded
 * instance to its object by index, and rebuilds the room's object lists last. A damaged instance
 * variable list makes loading throw StreamError.
 */
#include "world/records/saved_records.h"

#include "game/game.h"
#include "world/records/record_io.h"
#include "world/room.h"

namespace brindle {

namespace {

// The fixed part of a saved instance: everything but the creation code and the variables.
constexpr int32_t kSavedInstanceMinBytes = 4 * 2 + 8 * 6 + 4 * 2 + 8 * 14 + 4 * 4 + 4 * 3 + 4 + 4 * 12 +
                                           4 * 2 + 4 + 8 * 5 + 4 + 8 * 2 + 4 + 8 * 2 + 4 * 2 + 4 + 4;

}  // namespace

void Instance_SaveGame(const CInstance& i, CStream& str) {
    str.WriteInteger(i.i_id);
    str.WriteInteger(i.i_spriteindex);
    for (double d :
         {i.i_imageindex, i.i_imagespeed, i.i_imagescalex, i.i_imagescaley, i.i_imageangle, i.i_imagealpha})
        str.WriteReal(d);
    // The blend is stored through int32 and cast back to uint32 on load, so its bits are kept as
    // they are.
    str.WriteInteger(static_cast<int32_t>(i.i_imageblend));
    str.WriteInteger(i.i_maskindex);
    for (double d :
         {i.i_depth, i.i_x, i.i_y, i.i_xstart, i.i_ystart, i.i_xprevious, i.i_yprevious, i.i_direction,
          i.i_speed, i.i_friction, i.i_gravitydir, i.i_gravity, i.i_hspeed, i.i_vspeed})
        str.WriteReal(d);
    for (int32_t b : {i.i_bbox.Left, i.i_bbox.Right, i.i_bbox.Top, i.i_bbox.Bottom}) str.WriteInteger(b);
    str.WriteBoolean(i.i_visible);
    str.WriteBoolean(i.i_solid);
    str.WriteBoolean(i.i_persistent);
    str.WriteInteger(i.i_objectindex);
    // The timer array's length comes from its type, so no count is written; both sides walk the
    // same array.
    for (int32_t t : i.i_timer) str.WriteInteger(t);
    str.WriteBoolean(i.i_marked);
    str.WriteBoolean(i.i_deactivated);
    str.WriteInteger(i.i_pathindex);
    for (double d :
         {i.i_pathposition, i.i_pathpositionprevious, i.i_pathspeed, i.i_pathscale, i.i_pathorientation})
        str.WriteReal(d);
    str.WriteInteger(i.i_pathend);
    str.WriteReal(i.i_pathxstart);
    str.WriteReal(i.i_pathystart);
    str.WriteInteger(i.i_timelineindex);
    str.WriteReal(i.i_timelineposition);
    str.WriteReal(i.i_timelinespeed);
    str.WriteBoolean(i.i_timelinerunning);
    str.WriteBoolean(i.i_timelineloop);
    // The creation code and variables come last because their length varies;
    // kSavedInstanceMinBytes covers only the fields before them.
    str.WriteString(i.i_initcode);
    i.i_vars.SaveToStream(str);
}

void Instance_LoadGame(CInstance& i, CStream& str, Game& game) {
    // The instance keeps a pointer to the game it was loaded into.
    i.i_game = &game;
    i.i_id = str.ReadInteger();
    i.i_spriteindex = str.ReadInteger();
    for (double* d : {&i.i_imageindex, &i.i_imagespeed, &i.i_imagescalex, &i.i_imagescaley, &i.i_imageangle,
                      &i.i_imagealpha})
        *d = str.ReadReal();
    i.i_imageblend = static_cast<uint32_t>(str.ReadInteger());
    i.i_maskindex = str.ReadInteger();
    for (double* d :
         {&i.i_depth, &i.i_x, &i.i_y, &i.i_xstart, &i.i_ystart, &i.i_xprevious, &i.i_yprevious,
          &i.i_direction, &i.i_speed, &i.i_friction, &i.i_gravitydir, &i.i_gravity, &i.i_hspeed, &i.i_vspeed})
        *d = str.ReadReal();
    for (int32_t* b : {&i.i_bbox.Left, &i.i_bbox.Right, &i.i_bbox.Top, &i.i_bbox.Bottom})
        *b = str.ReadInteger();
    i.i_visible = str.ReadBoolean();
    i.i_solid = str.ReadBoolean();
    i.i_persistent = str.ReadBoolean();
    i.i_objectindex = str.ReadInteger();
    // The object pointer comes from the current world's object list, so objects must be loaded
    // before a save is read.
    i.i_object = game.world.objects.Data(i.i_objectindex);
    for (int32_t& t : i.i_timer) t = str.ReadInteger();
    i.i_marked = str.ReadBoolean();
    i.i_deactivated = str.ReadBoolean();
    i.i_pathindex = str.ReadInteger();
    for (double* d :
         {&i.i_pathposition, &i.i_pathpositionprevious, &i.i_pathspeed, &i.i_pathscale, &i.i_pathorientation})
        *d = str.ReadReal();
    i.i_pathend = str.ReadInteger();
    i.i_pathxstart = str.ReadReal();
    i.i_pathystart = str.ReadReal();
    i.i_timelineindex = str.ReadInteger();
    i.i_timelineposition = str.ReadReal();
    i.i_timelinespeed = str.ReadReal();
    i.i_timelinerunning = str.ReadBoolean();
    i.i_timelineloop = str.ReadBoolean();
    i.i_initcode = str.ReadString();
    // A damaged variable list fails the whole load: the running game must not get half a save.
    if (!i.i_vars.LoadFromStream(str)) throw StreamError("instance variables");
}

// Always tags the record with kSavedRoomVersion, which Room_LoadGame checks first.
void Room_SaveGame(const CRoom& r, CStream& str) {
    str.WriteInteger(kSavedRoomVersion);
    str.WriteString(r.r_caption);
    str.WriteInteger(r.r_width);
    str.WriteInteger(r.r_height);
    str.WriteInteger(r.r_speed);
    str.WriteBoolean(r.r_persistent);
    str.WriteInteger(r.r_color);
    str.WriteInteger(Room_PackFlags(r.r_showcolor, r.r_clearViewBackground));
    str.WriteString(r.r_code);
    str.WriteInteger(kRoomLayers);
    for (const CBack& b : r.r_background) Back_SaveGame(str, b);
    str.WriteBoolean(r.r_enableviews);
    str.WriteInteger(kRoomViews);
    for (const CView& v : r.r_view) View_SaveGame(str, v);
    // Active instances come before deactivated ones, each list with its own count; the loader
    // fills the lists in the same order.
    for (const auto* list : {&r.r_instance, &r.r_instance_deact}) {
        str.WriteInteger(static_cast<int32_t>(list->size()));
        for (const auto& inst : *list) Instance_SaveGame(*inst, str);
    }
    str.WriteInteger(r.TileNumber());
    for (const RTile& t : r.r_tile) Tile_SaveGame(str, t);
}

// The room is held by a unique_ptr, so if any reader throws, the partly built room and its
// instances are freed with it.
std::unique_ptr<CRoom> Room_LoadGame(CStream& str, Game& game) {
    Record_ExpectVersion(str, kSavedRoomVersion);
    auto r = std::make_unique<CRoom>();
    r->r_caption = str.ReadString();
    r->r_width = str.ReadInteger();
    r->r_height = str.ReadInteger();
    r->r_speed = str.ReadInteger();
    r->r_persistent = str.ReadBoolean();
    r->r_color = str.ReadInteger();
    Room_UnpackFlags(str.ReadInteger(), r->r_showcolor, r->r_clearViewBackground);
    r->r_code = str.ReadString();
    // Bounded by the eight layers and checked against the saved layer size, not the template's.
    int32_t nb = Record_ReadBoundedCount(str, kSavedBackBytes, kRoomLayers);
    for (int32_t i = 0; i < nb; ++i) r->r_background[static_cast<size_t>(i)] = Back_LoadGame(str);
    r->r_enableviews = str.ReadBoolean();
    int32_t nv = Record_ReadBoundedCount(str, kSavedViewBytes, kRoomViews);
    for (int32_t i = 0; i < nv; ++i) r->r_view[static_cast<size_t>(i)] = View_LoadGame(str);
    for (auto* list : {&r->r_instance, &r->r_instance_deact}) {
        // Each count is checked against the fixed part of an instance; the creation code and
        // variables can only add to it.
        int32_t n = Record_ReadCount(str, kSavedInstanceMinBytes);
        for (int32_t i = 0; i < n; ++i) {
            auto inst = std::make_unique<CInstance>();
            Instance_LoadGame(*inst, str, game);
            list->push_back(std::move(inst));
        }
    }
    int32_t nt = Record_ReadCount(str, kSavedTileBytes);
    for (int32_t i = 0; i < nt; ++i) r->r_tile.push_back(Tile_LoadGame(str));
    // Runs once, after both instance lists and the tiles are in place.
    r->RebuildObjectLists(game);
    return r;
}

}  // namespace brindle
