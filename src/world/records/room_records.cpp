/*
 * Reads and writes room templates in versions 541, 810 and 811. The file also holds the saved-game
 * forms of layers, views and tiles and the packed flag and colour words. Version 810 adds scale
 * and a packed blend/alpha word to instances and tiles, and 811 adds an instance angle. The
 * template writers round real positions, depths and speeds to integers. The saved-game writers
 * keep them as reals and add scale, blend and alpha. A layer's stretch flag is only read here;
 * ApplyStretch turns it into a scale once background sizes are known.
 */
#include "world/records/room_records.h"

#include <new>
#include <algorithm>
#include <cmath>

#include "script/value.h"
#include "world/records/record_io.h"

namespace brindle {

namespace {

// Byte size of one stored layer: four booleans and six integers, at four bytes each, give 40.
constexpr int32_t kBackBytes = 40;
// One stored view is a boolean and thirteen integers: 14 × 4 = 56.
constexpr int32_t kViewBytes = 56;

// Minimum size of one placed instance by version: 541 has four integers plus a string (20). 810
// adds two reals and a colour word (40), and 811 adds the angle real (48).
int32_t InstanceBytes(int32_t version) {
    return version >= kRoomVersion811 ? 48 : version >= kRoomVersion810 ? 40 : 20;
}
// A 541 tile is nine integers (36); 810 adds two reals and a colour word (56).
int32_t TileBytes(int32_t version) {
    return version >= kRoomVersion810 ? 56 : 36;
}

void ReadBack(CStream& str, CBack& b) {
    // Reset first so fields the template never stores (scales, blend, alpha) take their defaults.
    b = CBack();
    b.visible = str.ReadBoolean();
    b.foreground = str.ReadBoolean();
    b.index = str.ReadInteger();
    b.x = str.ReadInteger();
    b.y = str.ReadInteger();
    b.htiled = str.ReadBoolean();
    b.vtiled = str.ReadBoolean();
    b.hspeed = str.ReadInteger();
    b.vspeed = str.ReadInteger();
    b.stretch = str.ReadBoolean();
}

void WriteBack(CStream& str, const CBack& b) {
    str.WriteBoolean(b.visible);
    str.WriteBoolean(b.foreground);
    str.WriteInteger(b.index);
    str.WriteInteger(Real_RoundInt(b.x));
    str.WriteInteger(Real_RoundInt(b.y));
    str.WriteBoolean(b.htiled);
    str.WriteBoolean(b.vtiled);
    str.WriteInteger(Real_RoundInt(b.hspeed));
    str.WriteInteger(Real_RoundInt(b.vspeed));
    str.WriteBoolean(b.stretch);
}

void ReadViewRect(CStream& str, CView& v) {
    v.visible = str.ReadBoolean();
    v.xview = str.ReadInteger();
    v.yview = str.ReadInteger();
    v.wview = str.ReadInteger();
    v.hview = str.ReadInteger();
    v.xport = str.ReadInteger();
    v.yport = str.ReadInteger();
    v.wport = str.ReadInteger();
    v.hport = str.ReadInteger();
}

void ReadViewFollow(CStream& str, CView& v) {
    v.hborder = str.ReadInteger();
    v.vborder = str.ReadInteger();
    v.hspeed = str.ReadInteger();
    v.vspeed = str.ReadInteger();
    v.index = str.ReadInteger();
}

void WriteViewRect(CStream& str, const CView& v) {
    str.WriteBoolean(v.visible);
    for (int32_t f : {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport})
        str.WriteInteger(f);
}

void WriteViewFollow(CStream& str, const CView& v) {
    for (int32_t f : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.index}) str.WriteInteger(f);
}

// Fields that the version lacks keep the defaults from the reset, so a 541 instance has scale 1,
// white blend, alpha 1 and angle 0.
void ReadInstance(CStream& str, int32_t version, RRoomInstance& in) {
    in = RRoomInstance();
    in.x = str.ReadInteger();
    in.y = str.ReadInteger();
    in.objectindex = str.ReadInteger();
    in.id = str.ReadInteger();
    in.initcode = str.ReadString();
    if (version >= kRoomVersion810) {
        in.xscale = str.ReadReal();
        in.yscale = str.ReadReal();
        Colour_Unpack(str.ReadInteger(), in.blend, in.alpha);
    }
    if (version >= kRoomVersion811) in.angle = str.ReadReal();
}

// Must skip exactly the fields that ReadInstance skips for the same version, or every later record
// in the stream shifts.
void WriteInstance(CStream& str, int32_t version, const RRoomInstance& in) {
    str.WriteInteger(Real_RoundInt(in.x));
    str.WriteInteger(Real_RoundInt(in.y));
    str.WriteInteger(in.objectindex);
    str.WriteInteger(in.id);
    str.WriteString(in.initcode);
    if (version >= kRoomVersion810) {
        str.WriteReal(in.xscale);
        str.WriteReal(in.yscale);
        str.WriteInteger(Colour_Pack(in.blend, in.alpha));
    }
    if (version >= kRoomVersion811) str.WriteReal(in.angle);
}

void ReadTile(CStream& str, int32_t version, RTile& t) {
    t = RTile();
    t.x = str.ReadInteger();
    t.y = str.ReadInteger();
    t.index = str.ReadInteger();
    t.xo = str.ReadInteger();
    t.yo = str.ReadInteger();
    t.w = str.ReadInteger();
    t.h = str.ReadInteger();
    t.depth = str.ReadInteger();
    t.id = str.ReadInteger();
    if (version >= kRoomVersion810) {
        t.xscale = str.ReadReal();
        t.yscale = str.ReadReal();
        Colour_Unpack(str.ReadInteger(), t.blend, t.alpha);
    }
}

void WriteTile(CStream& str, int32_t version, const RTile& t) {
    str.WriteInteger(Real_RoundInt(t.x));
    str.WriteInteger(Real_RoundInt(t.y));
    for (int32_t f : {t.index, t.xo, t.yo, t.w, t.h}) str.WriteInteger(f);
    str.WriteInteger(Real_RoundInt(t.depth));
    str.WriteInteger(t.id);
    if (version >= kRoomVersion810) {
        str.WriteReal(t.xscale);
        str.WriteReal(t.yscale);
        str.WriteInteger(Colour_Pack(t.blend, t.alpha));
    }
}

}  // namespace

// Bit 1 is set when the view background is not cleared: showcolor true and clearing true pack to
// 1; both false pack to 2.
int32_t Room_PackFlags(bool showcolor, bool clearViewBackground) {
    return (showcolor ? 1 : 0) | (clearViewBackground ? 0 : 2);
}

void Room_UnpackFlags(int32_t flags, bool& showcolor, bool& clearViewBackground) {
    showcolor = (flags & 1) != 0;
    clearViewBackground = (flags & 2) == 0;
}

// Alpha is clamped to 0..1 and scaled to a byte in the top eight bits, and blend keeps its low 24
// bits. For example, blend 0xFFFFFF with alpha 1 gives 0xFFFFFFFF, which is -1 as an int32.
int32_t Colour_Pack(int32_t blend, double alpha) {
    double a = std::clamp(alpha, 0.0, 1.0) * 255.0;
    uint32_t high = static_cast<uint32_t>(Real_Round(a)) & 0xFF;
    return static_cast<int32_t>((static_cast<uint32_t>(blend) & 0xFFFFFF) | (high << 24));
}

// Inverse of Colour_Pack: -1 gives blend 0xFFFFFF and alpha 255/255 = 1. Alpha comes back only in
// steps of 1/255.
void Colour_Unpack(int32_t word, int32_t& blend, double& alpha) {
    uint32_t w = static_cast<uint32_t>(word);
    blend = static_cast<int32_t>(w & 0xFFFFFF);
    alpha = static_cast<double>(w >> 24) / 255.0;
}

bool CRoomRecord::LoadFromStream(CStream& str) {
    *this = CRoomRecord();
    try {
        int32_t version = str.ReadInteger();
        if (version != kRoomVersion541 && version != kRoomVersion810 && version != kRoomVersion811)
            throw RecordError("room version");
        r_version = version;
        r_caption = str.ReadString();
        r_width = str.ReadInteger();
        r_height = str.ReadInteger();
        r_speed = str.ReadInteger();
        r_persistent = str.ReadBoolean();
        r_color = str.ReadInteger();
        Room_UnpackFlags(str.ReadInteger(), r_showcolor, r_clearViewBackground);
        r_code = str.ReadString();
        // The count is bounded by the eight layers and checked against the 40-byte entry size
        // before any layer is read.
        int32_t nb = Record_ReadBoundedCount(str, kBackBytes, kRoomLayers);
        for (int32_t i = 0; i < nb; ++i) ReadBack(str, r_background[static_cast<size_t>(i)]);
        r_enableviews = str.ReadBoolean();
        int32_t nv = Record_ReadBoundedCount(str, kViewBytes, kRoomViews);
        for (int32_t i = 0; i < nv; ++i) {
            CView& v = r_view[static_cast<size_t>(i)];
            ReadViewRect(str, v);
            // Templates store no view angle, so it is set to 0 between the two halves.
            v.angle = 0;
            ReadViewFollow(str, v);
        }
        // Unlike layers and views, the instance and tile counts have no upper bound, only the
        // per-entry size check for this version.
        r_instances.resize(static_cast<size_t>(Record_ReadCount(str, InstanceBytes(version))));
        for (auto& in : r_instances) ReadInstance(str, version, in);
        r_tiles.resize(static_cast<size_t>(Record_ReadCount(str, TileBytes(version))));
        for (auto& t : r_tiles) ReadTile(str, version, t);
        return true;
    } catch (const std::bad_alloc&) {
        throw;  // not a bad record: loading reports it as out of memory
    } catch (const std::exception&) {
        *this = CRoomRecord();
        return false;
    }
}

// Writes all eight layers and eight views whatever count was read. The counts written match the
// bounds the reader uses.
void CRoomRecord::WriteToStream(CStream& str, int32_t version) const {
    str.WriteInteger(version);
    str.WriteString(r_caption);
    str.WriteInteger(r_width);
    str.WriteInteger(r_height);
    str.WriteInteger(r_speed);
    str.WriteBoolean(r_persistent);
    str.WriteInteger(r_color);
    str.WriteInteger(Room_PackFlags(r_showcolor, r_clearViewBackground));
    str.WriteString(r_code);
    str.WriteInteger(kRoomLayers);
    for (const auto& b : r_background) WriteBack(str, b);
    str.WriteBoolean(r_enableviews);
    str.WriteInteger(kRoomViews);
    for (const auto& v : r_view) {
        WriteViewRect(str, v);
        WriteViewFollow(str, v);
    }
    str.WriteInteger(static_cast<int32_t>(r_instances.size()));
    for (const auto& in : r_instances) WriteInstance(str, version, in);
    str.WriteInteger(static_cast<int32_t>(r_tiles.size()));
    for (const auto& t : r_tiles) WriteTile(str, version, t);
}

// Only layers with stretch set change. A 640×480 room with a 320×240 background gets scales 2 and
// 2. A width or height of 0 or less leaves that axis at its stored scale.
void CRoomRecord::ApplyStretch(const std::function<int32_t(int32_t)>& bgWidth,
                               const std::function<int32_t(int32_t)>& bgHeight) {
    for (auto& b : r_background) {
        if (!b.stretch) continue;
        int32_t w = bgWidth(b.index);
        int32_t h = bgHeight(b.index);
        if (w > 0) b.xscale = static_cast<double>(r_width) / w;
        if (h > 0) b.yscale = static_cast<double>(r_height) / h;
    }
}

// Seven reals, two integers and four booleans, matching kSavedBackBytes; the stretch flag is not
// saved, so a loaded layer has stretch false.
void Back_SaveGame(CStream& str, const CBack& b) {
    str.WriteBoolean(b.visible);
    str.WriteBoolean(b.foreground);
    str.WriteInteger(b.index);
    str.WriteReal(b.x);
    str.WriteReal(b.y);
    str.WriteBoolean(b.htiled);
    str.WriteBoolean(b.vtiled);
    str.WriteReal(b.xscale);
    str.WriteReal(b.yscale);
    str.WriteReal(b.hspeed);
    str.WriteReal(b.vspeed);
    str.WriteInteger(b.blend);
    str.WriteReal(b.alpha);
}

// Reads in exactly Back_SaveGame's order; any change to one must be made to the other.
CBack Back_LoadGame(CStream& str) {
    CBack b;
    b.visible = str.ReadBoolean();
    b.foreground = str.ReadBoolean();
    b.index = str.ReadInteger();
    b.x = str.ReadReal();
    b.y = str.ReadReal();
    b.htiled = str.ReadBoolean();
    b.vtiled = str.ReadBoolean();
    b.xscale = str.ReadReal();
    b.yscale = str.ReadReal();
    b.hspeed = str.ReadReal();
    b.vspeed = str.ReadReal();
    b.blend = str.ReadInteger();
    b.alpha = str.ReadReal();
    return b;
}

// Unlike the template, the saved view keeps its angle, written between the rectangle and the
// follow fields.
void View_SaveGame(CStream& str, const CView& v) {
    WriteViewRect(str, v);
    str.WriteReal(v.angle);
    WriteViewFollow(str, v);
}

CView View_LoadGame(CStream& str) {
    CView v;
    ReadViewRect(str, v);
    v.angle = str.ReadReal();
    ReadViewFollow(str, v);
    return v;
}

// Fields must stay in step with Tile_LoadGame and kSavedTileBytes: eight four-byte values (seven
// integers and the boolean) and six reals.
void Tile_SaveGame(CStream& str, const RTile& t) {
    str.WriteReal(t.x);
    str.WriteReal(t.y);
    for (int32_t f : {t.index, t.xo, t.yo, t.w, t.h}) str.WriteInteger(f);
    str.WriteReal(t.depth);
    str.WriteInteger(t.id);
    str.WriteReal(t.xscale);
    str.WriteReal(t.yscale);
    str.WriteInteger(t.blend);
    str.WriteReal(t.alpha);
    str.WriteBoolean(t.visible);
}

RTile Tile_LoadGame(CStream& str) {
    RTile t;
    t.x = str.ReadReal();
    t.y = str.ReadReal();
    t.index = str.ReadInteger();
    t.xo = str.ReadInteger();
    t.yo = str.ReadInteger();
    t.w = str.ReadInteger();
    t.h = str.ReadInteger();
    t.depth = str.ReadReal();
    t.id = str.ReadInteger();
    t.xscale = str.ReadReal();
    t.yscale = str.ReadReal();
    t.blend = str.ReadInteger();
    t.alpha = str.ReadReal();
    t.visible = str.ReadBoolean();
    return t;
}

}  // namespace brindle
