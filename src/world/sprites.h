#pragma once
// Sprites: ordered lists of equally sized 32-bit images (subimages) sharing one origin, one
// collision bounding box and one or more collision masks; and the sprite list of a game.
//
// For the renderer: a sprite's subimages are `i_bitmap` (TBitmap32: b, g, r, a bytes per pixel,
// top row first), its size GetWidth() × GetHeight(), its origin (i_xorig, i_yorig). `i_tex` has
// one slot per subimage for the renderer's texture ids (-1 when none); `i_generation` changes
// whenever the images change, so a renderer can tell when to make its textures again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "world/bitmap32.h"
#include "world/instance.h"
#include "world/mask.h"
#include "world/named_list.h"

namespace brindle {

class CStream;
struct ResourceList;

// What a sprite tells the world: subimage count, mask box and origin.
struct SpriteShape {
    int32_t imagenumber = 0;
    BBox bbox;
    int32_t xorig = 0;
    int32_t yorig = 0;
};

constexpr int32_t kSpriteVersion = 800;
constexpr int32_t kSpriteVersionReserved = 810;  // carries one more int32 after the images
constexpr int32_t kSpriteFileMagic = 1234321;

// How masks are built from the images (the sprite editor's settings).
struct MaskSettings {
    bool sepmasks = false;
    int32_t bbmode = kBBoxAutomatic;
    TRect bbox;
    int32_t kind = kMaskPrecise;
    int32_t tolerance = 0;
};

class CSprite {
  public:
    void Clear();
    int32_t GetWidth() const { return i_bitmap.empty() ? 1 : i_bitmap[0].Width(); }
    int32_t GetHeight() const { return i_bitmap.empty() ? 1 : i_bitmap[0].Height(); }
    int32_t Count() const { return static_cast<int32_t>(i_bitmap.size()); }

    // Sprite record (version 800 or 810). False for another version, subimages of different
    // sizes, or a bad bitmap or mask record; throws StreamError when it runs past the end.
    bool LoadFromStream(CStream& str);
    // Writes version 800, or 810 with `reserved` after the images.
    void SaveToStream(CStream& str, int32_t version = kSpriteVersion, int32_t reserved = 0) const;

    // An image file: ".gif" (any case) as an animation, anything else as a strip of imgnumb
    // subimages side by side. removeback, smooth: the preparation steps.
    bool LoadFromFile(const std::string& fname, int32_t imgnumb, bool removeback, bool smooth, int32_t xo, int32_t yo);
    bool LoadFromSpriteFile(const std::string& fname);
    // One subimage from a picture; removeback -1 makes it opaque, 2 skips the opaque test.
    void CreateFromBitmap(const TBitmap32& bbb, int32_t removeback, bool smooth, int32_t xo, int32_t yo);
    void AddFromBitmap(const TBitmap32& bbb, bool removeback, bool smooth);
    void AddFromSprite(const CSprite& spr);
    void SetAlphaFromSprite(const CSprite& spr);

    void ComputeMask(const MaskSettings& s);
    void ComputeBoundingBox();
    void FreeMask() { i_mask.clear(); }

    // Copy of subimage ind, or none when out of range.
    std::optional<TBitmap32> GetBitmap(int32_t ind) const;
    TRect GetBoundingBoxImg(int32_t ind) const;
    // Index of the texture slot for subimage ind (wrapped), -1 without subimages.
    int32_t WrapIndex(int32_t ind) const;

    // The mask tests for an owner at pose (the origin is filled in here).
    bool CheckCollision(int32_t img1, MaskPose p, const CSprite& spr, int32_t img2, MaskPose q) const;
    bool CheckCollisionPoint(int32_t img, MaskPose p, int32_t x, int32_t y) const;
    bool CheckCollisionRectangle(int32_t img, MaskPose p, TRect rr) const;
    bool CheckCollisionEllipse(int32_t img, MaskPose p, TRect rr) const;
    bool CheckCollisionLine(int32_t img, MaskPose p, int32_t xl, int32_t yl, int32_t xr, int32_t yr) const;

    const SpriteShape& Shape() const { return shape_; }
    // Call after changing images, origin or masks directly.
    void Changed();

    std::vector<TBitmap32> i_bitmap;
    int32_t i_xorig = 0;
    int32_t i_yorig = 0;
    TRect i_bbox;
    std::vector<TMask> i_mask;
    bool i_sepmasks = false;
    std::vector<int32_t> i_tex;
    uint64_t i_generation = 0;

  private:
    const TMask* MaskFor(int32_t img) const;
    void Prepare(TBitmap32& bm, bool removeback, bool smooth) const;
    void Finish(bool keepSepmasks);
    bool LoadStrip(const std::string& fname, int32_t imgnumb, bool removeback, bool smooth);
    bool LoadGif(const std::string& fname, bool removeback, bool smooth);

    SpriteShape shape_;
};

// The sprite list: sprites by index (empty slots allowed) with their names.
class SpriteList {
  public:
    // Reads every sprite record of the game data's sprite list; the failure text names the first
    // bad record.
    std::optional<std::string> LoadAll(const ResourceList& list);
    void ClearAll() { list_.Clear(); }
    bool Exists(int32_t ind) const { return list_.Exists(ind); }
    CSprite* Data(int32_t ind) const { return list_.Data(ind); }
    std::string_view Name(int32_t ind) const { return list_.Name(ind); }
    int32_t Find(std::string_view name) const { return list_.Find(name); }
    int32_t Count() const { return list_.Count(); }
    const SpriteShape* Shape(int32_t ind) const {
        const CSprite* s = list_.Data(ind);
        return s ? &s->Shape() : nullptr;
    }

    int32_t Add(const std::string& fname, int32_t imgnumb, bool removeback, bool smooth, int32_t xo, int32_t yo);
    bool Replace(int32_t ind, const std::string& fname, int32_t imgnumb, bool removeback, bool smooth, int32_t xo,
                 int32_t yo);
    int32_t AddSprite(const std::string& fname);
    bool ReplaceSprite(int32_t ind, const std::string& fname);
    bool Delete(int32_t ind);
    int32_t Duplicate(int32_t ind);
    bool Assign(int32_t dest, int32_t src);
    int32_t AddEmpty();

  private:
    CSprite* Slot(int32_t ind);
    NamedList<CSprite> list_;
};

}  // namespace brindle
