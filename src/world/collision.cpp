/*
 * Tests an instance against a point, rectangle, ellipse, line or another instance. Each test first
 * drops marked instances and those whose inclusive i_bbox misses the shape. Only with prec does it
 * ask the mask sprite for a per-pixel check at the floored subimage and rounded pose.
 * Collision_Scan walks the current room's instances chosen by obj (all, an object with its
 * descendants, or one id) until visit returns true. Collision_Place and Collision_AllAt build on
 * that scan.
 */
#include "world/collision.h"

#include <algorithm>
#include <cmath>

#include "game/game.h"

namespace brindle {

namespace {

// Round half to even, kept inside the range where pixel loops and mappings stay safe.
int32_t RoundI(double v) {
    // NaN fails both comparisons and clamps to the low end.
    if (!(v > -1e9)) return -1000000000;
    if (!(v < 1e9)) return 1000000000;
    return static_cast<int32_t>(std::nearbyint(v));
}

int32_t FloorI(double v) {
    if (!(v > -1e9)) return -1000000000;
    if (!(v < 1e9)) return 1000000000;
    // Example: image index 2.7 gives subimage 2, and -0.5 gives -1.
    return static_cast<int32_t>(std::floor(v));
}

TRect BoxOf(const CInstance& inst) {
    return {inst.i_bbox.Left, inst.i_bbox.Top, inst.i_bbox.Right, inst.i_bbox.Bottom};
}

MaskPose PoseOf(const CInstance& inst) {
    MaskPose p;
    p.bb = BoxOf(inst);
    p.x = RoundI(inst.i_x);
    p.y = RoundI(inst.i_y);
    p.sx = inst.i_imagescalex;
    p.sy = inst.i_imagescaley;
    p.angle = inst.i_imageangle;
    return p;
}

// A sprite with subimages to test precisely against, or null.
const CSprite* PreciseSprite(const CInstance& inst) {
    const CSprite* s = Instance_MaskSprite(inst);
    // A sprite with no subimages counts as none, so precise tests against it are false.
    return s && s->Count() > 0 ? s : nullptr;
}

// The box rejection shared by the rectangle, ellipse and line tests.
bool OutsideBox(const CInstance& inst, double x1, double y1, double x2, double y2) {
    const BBox& b = inst.i_bbox;
    const double xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    const double ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    // The box covers whole pixels, [Left, Right + 1). Example: with Left 10 and Right 19, a shape
    // starting at x = 20 misses and one at 19.5 hits.
    return xmin >= b.Right + 1.0 || xmax < b.Left || ymin >= b.Bottom + 1.0 || ymax < b.Top;
}

TRect RoundedRect(double x1, double y1, double x2, double y2) {
    return {RoundI(std::min(x1, x2)), RoundI(std::min(y1, y2)), RoundI(std::max(x1, x2)), RoundI(std::max(y1, y2))};
}

bool InEllipse(const TRect& rr, double x, double y) {
    // Callers pass rectangles whose rounded edges differ, so both radii are nonzero.
    const double ecx = (rr.Left + rr.Right) / 2.0, erx = (rr.Right - rr.Left) / 2.0;
    const double ecy = (rr.Top + rr.Bottom) / 2.0, ery = (rr.Bottom - rr.Top) / 2.0;
    const double dx = (x - ecx) / erx, dy = (y - ecy) / ery;
    return dx * dx + dy * dy <= 1;
}

CInstance* FindById(const CRoom& room, int32_t id) {
    for (const auto& inst : room.r_instance)
        if (inst->i_id == id) return inst.get();
    return nullptr;
}

}  // namespace

const CSprite* Instance_MaskSprite(const CInstance& inst) {
    if (!inst.i_game) return nullptr;
    const SpriteList& list = inst.i_game->world.sprites;
    // A mask index of 0 or more wins over the sprite index. Without a game there is no sprite.
    return list.Data(inst.i_maskindex >= 0 ? inst.i_maskindex : inst.i_spriteindex);
}

bool Collision_Point(const CInstance& inst, double x, double y, bool prec) {
    const BBox& b = inst.i_bbox;
    if (inst.i_marked || !(b.Left <= x && x < b.Right + 1.0 && b.Top <= y && y < b.Bottom + 1.0)) return false;
    if (!prec) return true;
    const CSprite* s = PreciseSprite(inst);
    return s && s->CheckCollisionPoint(FloorI(inst.i_imageindex), PoseOf(inst), RoundI(x), RoundI(y));
}

bool Collision_Rectangle(const CInstance& inst, double x1, double y1, double x2, double y2, bool prec) {
    if (inst.i_marked || OutsideBox(inst, x1, y1, x2, y2)) return false;
    if (!prec) return true;
    const CSprite* s = PreciseSprite(inst);
    return s &&
           s->CheckCollisionRectangle(FloorI(inst.i_imageindex), PoseOf(inst), RoundedRect(x1, y1, x2, y2));
}

bool Collision_Ellipse(const CInstance& inst, double x1, double y1, double x2, double y2, bool prec) {
    if (inst.i_marked || OutsideBox(inst, x1, y1, x2, y2)) return false;
    // An ellipse whose rounded width or height is zero is tested as a rectangle.
    if (RoundI(x1) == RoundI(x2) || RoundI(y1) == RoundI(y2)) return Collision_Rectangle(inst, x1, y1, x2, y2, prec);
    const TRect rr = RoundedRect(x1, y1, x2, y2);
    const BBox& b = inst.i_bbox;
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    // The test rejects only when the centre lies outside the box's columns and rows and no box
    // corner is inside the ellipse. If the centre shares the box's columns or rows, the two
    // overlapping boxes imply the shapes meet.
    if ((cx < b.Left || cx > b.Right) && (cy < b.Top || cy > b.Bottom) && !InEllipse(rr, b.Left, b.Top) &&
        !InEllipse(rr, b.Left, b.Bottom) && !InEllipse(rr, b.Right, b.Top) && !InEllipse(rr, b.Right, b.Bottom))
        return false;
    if (!prec) return true;
    const CSprite* s = PreciseSprite(inst);
    return s && s->CheckCollisionEllipse(FloorI(inst.i_imageindex), PoseOf(inst), rr);
}

bool Collision_Line(const CInstance& inst, double x1, double y1, double x2, double y2, bool prec) {
    if (inst.i_marked || OutsideBox(inst, x1, y1, x2, y2)) return false;
    const BBox& b = inst.i_bbox;
    // The segment is ordered left to right and clipped to the box columns. OutsideBox has already
    // rejected vertical segments beside the box, so x2 − x1 is nonzero wherever it divides.
    if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
    if (x1 < b.Left) {
        y1 += (b.Left - x1) * (y2 - y1) / (x2 - x1);
        x1 = b.Left;
    }
    if (x2 > b.Right + 1.0) {
        y2 -= (x2 - (b.Right + 1.0)) * (y2 - y1) / (x2 - x1);
        x2 = b.Right + 1.0;
    }
    // After clipping, both ends above the box or both ends below it means a miss.
    if ((y1 < b.Top && y2 < b.Top) || (y1 >= b.Bottom + 1.0 && y2 >= b.Bottom + 1.0)) return false;
    if (!prec) return true;
    const CSprite* s = PreciseSprite(inst);
    return s && s->CheckCollisionLine(FloorI(inst.i_imageindex), PoseOf(inst), RoundI(x1), RoundI(y1), RoundI(x2),
                                      RoundI(y2));
}

bool Collision_Instance(const CInstance& self, const CInstance& inst, bool prec) {
    const BBox& a = self.i_bbox;
    const BBox& b = inst.i_bbox;
    if (b.Left >= a.Right + 1 || a.Left >= b.Right + 1 || b.Top >= a.Bottom + 1 || a.Top >= b.Bottom + 1) return false;
    // Testing an instance against itself is always false, which keeps Collision_Place from finding
    // self.
    if (&self == &inst || self.i_marked || inst.i_marked) return false;
    if (!prec) return true;
    const CSprite* s1 = PreciseSprite(self);
    const CSprite* s2 = PreciseSprite(inst);
    return s1 && s2 &&
           s1->CheckCollision(FloorI(self.i_imageindex), PoseOf(self), *s2, FloorI(inst.i_imageindex), PoseOf(inst));
}

CInstance* Collision_Scan(Game& game, int32_t obj, const CInstance* skip, const std::function<bool(CInstance&)>& visit) {
    CRoom* room = game.world.room;
    if (!room) return nullptr;
    // Null, marked and skipped instances are never passed to visit.
    auto consider = [&](CInstance* inst) { return inst && !inst->i_marked && inst != skip && visit(*inst); };
    if (obj == kAll) {
        for (int32_t i = 0; i < room->Number(); ++i)
            if (CInstance* inst = room->Instance(i); consider(inst)) return inst;
    } else if (obj >= 0 && obj < kFirstInstanceId) {
        const int32_t n = room->Obj_Number_Recursive(obj);
        for (int32_t i = 0; i < n; ++i)
            if (CInstance* inst = room->Obj_Instance_Recursive(obj, i); consider(inst)) return inst;
    } else if (obj >= kFirstInstanceId) {
        if (CInstance* inst = FindById(*room, obj); consider(inst)) return inst;
    }
    return nullptr;
}

CInstance* Collision_Place(Game& game, CInstance& self, double x, double y, int32_t obj, bool solidOnly) {
    const double ox = self.i_x, oy = self.i_y;
    // Self is moved so the precise test sees it at (x, y), and is put back before returning.
    // solidOnly keeps only instances with i_solid set.
    self.SetPosition(x, y);
    CInstance* hit = Collision_Scan(game, obj, nullptr, [&](CInstance& c) {
        return (!solidOnly || c.i_solid) && Collision_Instance(c, self, true);
    });
    self.SetPosition(ox, oy);
    return hit;
}

int32_t Collision_Who(const CInstance* self, const CInstance* other, int32_t obj) {
    // kSelf and kOther become the instance's id, or kNoone when it is null. Any other value passes
    // through unchanged.
    if (obj == kSelf) return self ? self->i_id : kNoone;
    if (obj == kOther) return other ? other->i_id : kNoone;
    return obj;
}

std::vector<CInstance*> Collision_AllAt(Game& game, double x, double y) {
    std::vector<CInstance*> hits;
    Collision_Scan(game, kAll, nullptr, [&](CInstance& c) {
        if (Collision_Point(c, x, y, true)) hits.push_back(&c);
        // Returning false keeps the scan going, so every hit is gathered in scan order.
        return false;
    });
    return hits;
}

bool World_CollisionPoint(Game&, CInstance& inst, double x, double y, bool prec) {
    return Collision_Point(inst, x, y, prec);
}

}  // namespace brindle
