#pragma once
// TMask: the collision mask of one sprite image, built in the image's own untransformed pixels,
// with its stream record and the tests of a placed mask against another mask, a point, a
// rectangle, an ellipse and a line. Scaling and rotation are applied at test time by mapping each
// tested room pixel back into the mask.
#include <cstdint>
#include <vector>

#include "world/bitmap32.h"

namespace brindle {

class CStream;

constexpr int32_t kMaskVersion = 800;

// Mask kinds and bounding-box modes of the sprite settings.
enum MaskKind : int32_t { kMaskPrecise = 0, kMaskRectangle = 1, kMaskEllipse = 2, kMaskDiamond = 3 };
enum BBoxMode : int32_t { kBBoxAutomatic = 0, kBBoxFull = 1, kBBoxManual = 2 };

// Where a mask stands in the room: the owner's box in room pixels, its position rounded to
// integers, the sprite origin, the scales and the angle in degrees.
struct MaskPose {
    TRect bb;
    int32_t x = 0;
    int32_t y = 0;
    int32_t xo = 0;
    int32_t yo = 0;
    double sx = 1;
    double sy = 1;
    double angle = 0;
};

class TMask {
  public:
    TMask() = default;
    // Builds the mask of bm (an empty mask when bm is null or empty).
    TMask(const TBitmap32* bm, int32_t bbmode, TRect bbox, int32_t kind, int32_t tolerance);
    // Adds another image to a shared mask: the box becomes the union of both.
    void Merge(const TBitmap32* bm, int32_t bbmode, TRect bbox, int32_t kind, int32_t tolerance);

    // Mask record; false on a wrong version or a size that disagrees with the bytes. Throws
    // StreamError when the record runs past the end.
    bool LoadFromStream(CStream& str);
    void SaveToStream(CStream& str) const;

    int32_t Width() const { return i_w; }
    int32_t Height() const { return i_h; }
    const TRect& Box() const { return i_bbox; }
    bool Get(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < i_w && y < i_h && bits_[static_cast<size_t>(x) * i_h + y] != 0;
    }
    void Set(int32_t x, int32_t y, bool v) {
        if (x >= 0 && y >= 0 && x < i_w && y < i_h) bits_[static_cast<size_t>(x) * i_h + y] = v ? 1 : 0;
    }
    bool operator==(const TMask&) const = default;

    // Tests of this mask placed at p against the other shapes (room pixels, inclusive).
    bool CollisionMask(const MaskPose& p, const TMask& other, const MaskPose& q) const;
    bool CollisionPoint(const MaskPose& p, int32_t x, int32_t y) const;
    bool CollisionRectangle(const MaskPose& p, TRect rr) const;
    bool CollisionEllipse(const MaskPose& p, TRect rr) const;
    bool CollisionLine(const MaskPose& p, int32_t xl, int32_t yl, int32_t xr, int32_t yr) const;

  private:
    void Fill(TRect box, int32_t kind, const TBitmap32* bm, int32_t tolerance);

    int32_t i_w = 0;
    int32_t i_h = 0;
    std::vector<uint8_t> bits_;  // column by column: (x, y) at x * i_h + y
    TRect i_bbox;
};

}  // namespace brindle
