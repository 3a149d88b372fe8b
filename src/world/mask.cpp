/*
 * Builds collision masks from sprite images and tests them against other masks and room shapes. A
 * mask is a bit grid the size of the image, stored column by column, plus a bounding box. The
 * constructor chooses the box with BoxFor, Fill sets the bits by mask kind, and Merge folds a
 * further image into an existing mask. Each collision test clips its scan to the pose's room box
 * and the other shape, maps every room pixel back into the mask through Mapper, and stops at the
 * first set bit. Load and save share one field order, with the box written as left, right, bottom,
 * top.
 */
#include "world/mask.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "stream/stream.h"

namespace brindle {

namespace {

// Shape of kind 2 (ellipse) or 3 (diamond) over box, tested at pixel (x, y).
bool InShape(const TRect& box, int32_t kind, int32_t x, int32_t y) {
    const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
    // The radii reach half a pixel past the centre of the edge pixels. A box from 0 to 9 gives cx
    // 4.5 and rx 5, so pixel 0 lies at dx -0.9.
    const double rx = cx - box.Left + 0.5, ry = cy - box.Top + 0.5;
    if (!(rx > 0 && ry > 0)) return false;
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    // Both shapes use a strict test, so points exactly on the outline stay clear.
    if (kind == kMaskEllipse) return dx * dx + dy * dy < 1;
    return std::fabs(dx) + std::fabs(dy) < 1;
}

TRect BoxFor(const TBitmap32& bm, int32_t bbmode, TRect bbox, int32_t tolerance) {
    const int32_t w = bm.Width(), h = bm.Height();
    if (bbmode == kBBoxAutomatic) return bm.BoundingBox(tolerance);
    if (bbmode == kBBoxFull) return {0, 0, w - 1, h - 1};
    // A manual box is clipped to the image edges.
    return {std::max(bbox.Left, 0), std::max(bbox.Top, 0), std::min(bbox.Right, w - 1), std::min(bbox.Bottom, h - 1)};
}

TRect Intersect(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

// A mapped coordinate as an index; anything not finite or far outside reads as "not in the mask"
// (a scale of 0 divides by zero).
int32_t ToIndex(double v) {
    // NaN fails both comparisons, so it also becomes -1, which Get reads as unset.
    if (!(v > -1e9 && v < 1e9)) return -1;
    return static_cast<int32_t>(std::floor(v));
}

// Maps room pixels into the mask of one placed owner.
class Mapper {
  public:
    enum Form { kInteger, kScaled, kRotated };
    Mapper(const MaskPose& p, Form form) : p_(p), form_(form) {
        // The angle is negated and converted from degrees to radians for the inverse rotation.
        const double u = -p.angle * kPi / 180.0;
        c_ = std::cos(u);
        s_ = std::sin(u);
    }
    bool Hit(const TMask& m, double px, double py) const {
        if (form_ == kInteger) {
            // Room x minus the owner's x plus the origin: with x 100 and origin 16, room pixel 90
            // reads mask column 6.
            return m.Get(static_cast<int32_t>(px) - p_.x + p_.xo, static_cast<int32_t>(py) - p_.y + p_.yo);
        }
        const double dx = px - p_.x, dy = py - p_.y;
        if (form_ == kScaled) return m.Get(ToIndex(dx / p_.sx + p_.xo), ToIndex(dy / p_.sy + p_.yo));
        // The offset from the owner is rotated back by the angle first, then divided by the
        // scales.
        return m.Get(ToIndex(p_.xo + (dx * c_ + dy * s_) / p_.sx), ToIndex(p_.yo + (dy * c_ - dx * s_) / p_.sy));
    }

  private:
    MaskPose p_;
    Form form_;
    // With angle 0 these stay 1 and 0, so the rotated form also covers pure scaling.
    double c_ = 1, s_ = 0;
};

bool Unit(const MaskPose& p) {
    return p.sx == 1 && p.sy == 1 && p.angle == 0;
}

}  // namespace

TMask::TMask(const TBitmap32* bm, int32_t bbmode, TRect bbox, int32_t kind, int32_t tolerance) {
    // A null or empty image leaves a 0x0 mask, for which Get is false everywhere.
    if (!bm || bm->Empty()) return;
    i_w = bm->Width();
    i_h = bm->Height();
    // All bits start clear. Only the box is filled, so nothing outside it is ever set.
    bits_.assign(static_cast<size_t>(i_w) * static_cast<size_t>(i_h), 0);
    i_bbox = BoxFor(*bm, bbmode, bbox, tolerance);
    Fill(i_bbox, kind, bm, tolerance);
}

void TMask::Fill(TRect box, int32_t kind, const TBitmap32* bm, int32_t tolerance) {
    // The fill is clipped to the image. The ellipse and diamond shapes still use the full box for
    // their centre and radii.
    const TRect area = Intersect(box, {0, 0, i_w - 1, i_h - 1});
    for (int32_t x = area.Left; x <= area.Right; ++x) {
        for (int32_t y = area.Top; y <= area.Bottom; ++y) {
            switch (kind) {
                case kMaskPrecise:
                    // A pixel counts when its alpha is strictly above the tolerance. With no
                    // image, which is how Merge calls it, precise filling clears the box.
                    Set(x, y, bm && bm->GetPixel(x, y).a > tolerance);
                    break;
                case kMaskRectangle:
                    Set(x, y, true);
                    break;
                case kMaskEllipse:
                case kMaskDiamond:
                    Set(x, y, InShape(box, kind, x, y));
                    break;
                default:
                    break;
            }
        }
    }
}

void TMask::Merge(const TBitmap32* bm, int32_t bbmode, TRect bbox, int32_t kind, int32_t tolerance) {
    // The image is built into a temporary mask with the same settings, and only its box and bits
    // are used.
    const TMask t(bm, bbmode, bbox, kind, tolerance);
    i_bbox = {std::min(i_bbox.Left, t.i_bbox.Left), std::min(i_bbox.Top, t.i_bbox.Top),
              std::max(i_bbox.Right, t.i_bbox.Right), std::max(i_bbox.Bottom, t.i_bbox.Bottom)};
    if (kind == kMaskPrecise) {
        // Precise kind takes the OR of both masks over the sizes they share.
        for (int32_t x = 0; x < std::min(i_w, t.i_w); ++x)
            for (int32_t y = 0; y < std::min(i_h, t.i_h); ++y)
                if (t.Get(x, y)) Set(x, y, true);
    } else if (kind >= kMaskRectangle && kind <= kMaskDiamond) {
        // Shape kinds redraw the shape over the union box. Bits inside that box are overwritten,
        // including clear ones outside an ellipse or diamond.
        Fill(i_bbox, kind, nullptr, 0);
    }
}

bool TMask::LoadFromStream(CStream& str) {
    *this = TMask();
    if (str.ReadInteger() != kMaskVersion) return false;
    const int32_t w = str.ReadInteger();
    const int32_t h = str.ReadInteger();
    TRect box;
    box.Left = str.ReadInteger();
    box.Right = str.ReadInteger();
    box.Bottom = str.ReadInteger();
    box.Top = str.ReadInteger();
    if (w < 0 || h < 0) return false;
    const uint64_t cells = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    if (cells * 4 > str.Remaining()) return false;  // the bytes are not there: refuse before allocating
    i_w = w;
    i_h = h;
    // The box lies on the mask: a box reaching past it (up to ±2^31 in a hostile record) would
    // make precise tests scan billions of pixels that cannot be set.
    const int32_t maxX = std::max(w - 1, 0), maxY = std::max(h - 1, 0);
    // The box is clamped to the mask. With w = 10 a stored right edge of 50 becomes 9, and with w
    // = 0 every edge becomes 0.
    i_bbox = {std::clamp(box.Left, 0, maxX), std::clamp(box.Top, 0, maxY), std::clamp(box.Right, 0, maxX),
              std::clamp(box.Bottom, 0, maxY)};
    bits_.assign(static_cast<size_t>(cells), 0);
    if (cells == 0) return true;  // 0 × 2^31 has no bits: no two billion empty rows to walk
    // The stream holds the bits row by row, while storage is column by column; Set handles the
    // index.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) Set(x, y, str.ReadBoolean());
    return true;
}

void TMask::SaveToStream(CStream& str) const {
    str.WriteInteger(kMaskVersion);
    str.WriteInteger(i_w);
    str.WriteInteger(i_h);
    str.WriteInteger(i_bbox.Left);
    str.WriteInteger(i_bbox.Right);
    str.WriteInteger(i_bbox.Bottom);
    str.WriteInteger(i_bbox.Top);
    for (int32_t y = 0; y < i_h; ++y)
        for (int32_t x = 0; x < i_w; ++x) str.WriteBoolean(Get(x, y));
}

bool TMask::CollisionMask(const MaskPose& p, const TMask& other, const MaskPose& q) const {
    const TRect r = Intersect(p.bb, q.bb);
    Mapper::Form form = Mapper::kRotated;
    // The cheapest form both poses allow is chosen, and both mappers share it: integer when
    // neither pose is scaled or rotated, scaled when neither is rotated, rotated otherwise.
    if (Unit(p) && Unit(q))
        form = Mapper::kInteger;
    else if (p.angle == 0 && q.angle == 0)
        form = Mapper::kScaled;
    const Mapper a(p, form), b(q, form);
    // Edges are inclusive. An empty intersection, where Left is greater than Right, runs no pass
    // at all.
    for (int32_t x = r.Left; x <= r.Right; ++x)
        for (int32_t y = r.Top; y <= r.Bottom; ++y)
            if (a.Hit(*this, x, y) && b.Hit(other, x, y)) return true;
    return false;
}

bool TMask::CollisionPoint(const MaskPose& p, int32_t x, int32_t y) const {
    return Mapper(p, p.angle == 0 ? Mapper::kScaled : Mapper::kRotated).Hit(*this, x, y);
}

bool TMask::CollisionRectangle(const MaskPose& p, TRect rr) const {
    const TRect r = Intersect(p.bb, rr);
    // Any scale or angle uses the rotated form, which gives the scaled result when the angle is 0.
    const Mapper m(p, Unit(p) ? Mapper::kInteger : Mapper::kRotated);
    for (int32_t x = r.Left; x <= r.Right; ++x)
        for (int32_t y = r.Top; y <= r.Bottom; ++y)
            if (m.Hit(*this, x, y)) return true;
    return false;
}

bool TMask::CollisionEllipse(const MaskPose& p, TRect rr) const {
    // The rectangle's centre and half extents define the ellipse. For example, 0 to 10 gives
    // centre 5 and radius 5.
    const double ecx = (rr.Left + rr.Right) / 2.0, erx = (rr.Right - rr.Left) / 2.0;
    const double ecy = (rr.Top + rr.Bottom) / 2.0, ery = (rr.Bottom - rr.Top) / 2.0;
    // A flat ellipse, with zero width or height, falls back to the rectangle test.
    if (!(erx > 0 && ery > 0)) return CollisionRectangle(p, rr);
    const TRect r = Intersect(p.bb, rr);
    const Mapper m(p, Unit(p) ? Mapper::kInteger : Mapper::kRotated);
    for (int32_t x = r.Left; x <= r.Right; ++x) {
        for (int32_t y = r.Top; y <= r.Bottom; ++y) {
            const double dx = (x - ecx) / erx, dy = (y - ecy) / ery;
            // Unlike InShape, this test includes the outline.
            if (dx * dx + dy * dy <= 1 && m.Hit(*this, x, y)) return true;
        }
    }
    return false;
}

bool TMask::CollisionLine(const MaskPose& p, int32_t xl, int32_t yl, int32_t xr, int32_t yr) const {
    // Horizontal and vertical lines are tested as rectangles one pixel thick.
    if (xl == xr || yl == yr)
        return CollisionRectangle(p, {std::min(xl, xr), std::min(yl, yr), std::max(xl, xr), std::max(yl, yr)});
    const Mapper m(p, Mapper::kRotated);
    // A steep line takes one sample per row, and a flat line one per column, so consecutive
    // samples never leave a gap. The endpoints are swapped so the loop runs upward, and the scan
    // is limited to the pose box.
    if (std::abs(static_cast<int64_t>(xr) - xl) < std::abs(static_cast<int64_t>(yr) - yl)) {
        if (yr < yl) std::swap(xl, xr), std::swap(yl, yr);
        const double slope = static_cast<double>(xr - xl) / (yr - yl);
        for (int32_t y = std::max(p.bb.Top, yl); y <= std::min(p.bb.Bottom, yr); ++y)
            if (m.Hit(*this, xl + (y - yl) * slope, y)) return true;
        return false;
    }
    if (xr < xl) std::swap(xl, xr), std::swap(yl, yr);
    // For (0, 0) to (10, 4) the slope is 0.4, so column 5 samples y = 2.
    const double slope = static_cast<double>(yr - yl) / (xr - xl);
    for (int32_t x = std::max(p.bb.Left, xl); x <= std::min(p.bb.Right, xr); ++x)
        if (m.Hit(*this, x, yl + (x - xl) * slope)) return true;
    return false;
}

}  // namespace brindle
