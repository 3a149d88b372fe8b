#pragma once
// Room templates as stored in the game data: size, speed, colours, the eight background layers,
// the eight views, creation code, the instances placed in the room and its tiles. Playing a room
// works on a live copy made from this template (world/room.h); the live copy's saved-game record
// reuses the layer, view and tile writers below.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stream/stream.h"

namespace brindle {

constexpr int32_t kRoomLayers = 8;
constexpr int32_t kRoomViews = 8;
constexpr int32_t kRoomVersion541 = 541;
constexpr int32_t kRoomVersion810 = 810;
constexpr int32_t kRoomVersion811 = 811;

struct CBack {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    double x = 0, y = 0;
    bool htiled = true, vtiled = true;
    double hspeed = 0, vspeed = 0;
    double xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    double alpha = 1;
    bool stretch = false;  // from the game data; turned into xscale/yscale once backgrounds are known
};

struct CView {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    double angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t index = -1;
};

struct RTile {
    double x = 0, y = 0;
    int32_t index = -1;
    int32_t xo = 0, yo = 0, w = 0, h = 0;
    double depth = 0;
    int32_t id = 0;
    double xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    double alpha = 1;
    bool visible = true;
};

// An instance placed in the room by the editor.
struct RRoomInstance {
    double x = 0, y = 0;
    int32_t objectindex = 0;
    int32_t id = 0;
    std::string initcode;
    double xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    double alpha = 1;
    double angle = 0;
};

struct CRoomRecord {
    int32_t r_version = kRoomVersion811;  // the version it was read with, written back by tools
    std::string r_caption;
    int32_t r_speed = 30;
    int32_t r_width = 640, r_height = 480;
    bool r_persistent = false;
    int32_t r_color = 0xC0C0C0;
    bool r_showcolor = true;
    bool r_clearViewBackground = true;
    std::string r_code;
    std::array<CBack, kRoomLayers> r_background;
    bool r_enableviews = false;
    std::array<CView, kRoomViews> r_view;
    std::vector<RRoomInstance> r_instances;
    std::vector<RTile> r_tiles;

    bool LoadFromStream(CStream& str);
    // Writes the record in the given version (541, 810 or 811); fields a version lacks are left
    // out, exactly as the reader expects them.
    void WriteToStream(CStream& str, int32_t version) const;
    void WriteToStream(CStream& str) const { WriteToStream(str, r_version); }

    // Stretched layers take the scale that fits the background to the room; width and height
    // give a background's size (0 or less when it does not exist).
    void ApplyStretch(const std::function<int32_t(int32_t)>& bgWidth,
                      const std::function<int32_t(int32_t)>& bgHeight);
};

// Room flags word: bit 0 shows the colour, bit 1 keeps the window uncleared before views.
int32_t Room_PackFlags(bool showcolor, bool clearViewBackground);
void Room_UnpackFlags(int32_t flags, bool& showcolor, bool& clearViewBackground);

// Colour words that carry alpha in their high byte.
int32_t Colour_Pack(int32_t blend, double alpha);
void Colour_Unpack(int32_t word, int32_t& blend, double& alpha);

// The saved-game forms of layers, views and tiles (every field, reals where the game keeps them).
void Back_SaveGame(CStream& str, const CBack& b);
CBack Back_LoadGame(CStream& str);
void View_SaveGame(CStream& str, const CView& v);
CView View_LoadGame(CStream& str);
void Tile_SaveGame(CStream& str, const RTile& t);
RTile Tile_LoadGame(CStream& str);
constexpr int32_t kSavedBackBytes = 4 * 6 + 8 * 7;
constexpr int32_t kSavedViewBytes = 4 * 14 + 8;
constexpr int32_t kSavedTileBytes = 4 * 8 + 8 * 6;

}  // namespace brindle
