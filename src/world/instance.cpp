/*
 * Keeps an instance's fields consistent. Each setter that moves the instance or changes its look
 * recomputes the box, and each motion setter rederives the paired form: direction and speed from
 * hspeed and vspeed, or the reverse. Sprite sizes come only through the game's sprite_shape hook,
 * and without game, hook or shape the box is the kNoBBox sentinel. Derived values snap to integers
 * within 0.0001, so direction 90 with speed 2 gives exactly hspeed 0 and vspeed -2.
 */
#include "world/instance.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "game/game.h"
#include "script/value.h"

namespace brindle {

namespace {

// Trigonometry leaves values like 2.9999999999 or 1e-16 behind; within 0.0001 of an integer the
// integer is what the game meant.
double Snap(double v) {
    double r = std::round(v);
    return std::fabs(v - r) < 0.0001 ? r : v;
}

// Gives 0 <= result < 360 for finite input; -90 becomes 270 and 720 becomes 0.
double WrapDegrees(double v) {
    return v - 360.0 * std::floor(v / 360.0);
}

const SpriteShape* ShapeOf(const Game* game, int32_t sprite) {
    if (!game || sprite < 0 || !game->world.hooks.sprite_shape) return nullptr;
    return game->world.hooks.sprite_shape(*game, sprite);
}

int32_t RoundToInt(double v) {
    return Real_RoundInt(v);
}

}  // namespace

// SetObjectIndex goes first because it overwrites sprite, mask, depth and flags from the object;
// the lines after it reset image and motion defaults, and the box is recomputed with the final
// position.
void CInstance::Create(Game* game, double x, double y, int32_t id, int32_t objectind) {
    i_game = game;
    SetObjectIndex(objectind);
    i_x = x;
    i_y = y;
    i_xstart = i_xprevious = x;
    i_ystart = i_yprevious = y;
    i_id = id;
    i_imageindex = 0;
    i_imagespeed = 1;
    i_imagescalex = i_imagescaley = 1;
    i_imageangle = 0;
    i_imagealpha = 1;
    i_imageblend = 0xFFFFFF;
    i_direction = i_speed = i_friction = i_gravity = i_hspeed = i_vspeed = 0;
    i_gravitydir = 270;
    i_timer.fill(-1);
    i_marked = i_deactivated = false;
    i_pathindex = -1;
    i_pathposition = i_pathpositionprevious = i_pathspeed = i_pathorientation = 0;
    i_pathscale = 1;
    i_pathend = 0;
    i_pathxstart = i_pathystart = 0;
    i_timelineindex = -1;
    i_timelineposition = 0;
    i_timelinespeed = 1;
    i_timelinerunning = i_timelineloop = false;
    i_initcode.clear();
    i_vars.Clear();
    ComputeBBox();
}

void CInstance::Assign(const CInstance& inst) {
    // Self-assignment returns early so i_vars is not assigned from itself.
    if (&inst == this) return;
    i_game = inst.i_game;
    i_id = inst.i_id;
    i_spriteindex = inst.i_spriteindex;
    i_imageindex = inst.i_imageindex;
    i_imagespeed = inst.i_imagespeed;
    i_imagescalex = inst.i_imagescalex;
    i_imagescaley = inst.i_imagescaley;
    i_imageangle = inst.i_imageangle;
    i_imagealpha = inst.i_imagealpha;
    i_imageblend = inst.i_imageblend;
    i_maskindex = inst.i_maskindex;
    i_depth = inst.i_depth;
    i_x = inst.i_x;
    i_y = inst.i_y;
    i_xstart = inst.i_xstart;
    i_ystart = inst.i_ystart;
    i_xprevious = inst.i_xprevious;
    i_yprevious = inst.i_yprevious;
    i_direction = inst.i_direction;
    i_speed = inst.i_speed;
    i_friction = inst.i_friction;
    i_gravitydir = inst.i_gravitydir;
    i_gravity = inst.i_gravity;
    i_hspeed = inst.i_hspeed;
    i_vspeed = inst.i_vspeed;
    i_bbox = inst.i_bbox;
    i_visible = inst.i_visible;
    i_solid = inst.i_solid;
    i_persistent = inst.i_persistent;
    i_objectindex = inst.i_objectindex;
    i_object = inst.i_object;
    i_timer = inst.i_timer;
    i_marked = inst.i_marked;
    i_deactivated = inst.i_deactivated;
    i_pathindex = inst.i_pathindex;
    i_pathposition = inst.i_pathposition;
    i_pathpositionprevious = inst.i_pathpositionprevious;
    i_pathspeed = inst.i_pathspeed;
    i_pathscale = inst.i_pathscale;
    i_pathorientation = inst.i_pathorientation;
    i_pathend = inst.i_pathend;
    i_pathxstart = inst.i_pathxstart;
    i_pathystart = inst.i_pathystart;
    i_timelineindex = inst.i_timelineindex;
    i_timelineposition = inst.i_timelineposition;
    i_timelinespeed = inst.i_timelinespeed;
    i_timelinerunning = inst.i_timelinerunning;
    i_timelineloop = inst.i_timelineloop;
    i_initcode = inst.i_initcode;
    i_vars.Assign(inst.i_vars);
}

void CInstance::SetPosition(double nx, double ny) {
    if (nx == i_x && ny == i_y) return;
    i_x = nx;
    i_y = ny;
    ComputeBBox();
}

int32_t CInstance::ImageNumber() const {
    const SpriteShape* s = ShapeOf(i_game, i_spriteindex);
    return s ? s->imagenumber : 0;
}

void CInstance::SetSpriteIndex(int32_t ind) {
    i_spriteindex = ind;
    // A frame beyond the new sprite's frame count restarts at 0; with no shape the count is 0, so
    // any index of 0 or more resets.
    if (std::floor(i_imageindex) >= ImageNumber()) i_imageindex = 0;
    ComputeBBox();
}

void CInstance::SetMaskIndex(int32_t ind) {
    i_maskindex = ind;
    ComputeBBox();
}

void CInstance::SetObjectIndex(int32_t ind) {
    i_objectindex = ind;
    // An unknown object index leaves i_object null and keeps the current sprite, mask, depth and
    // flags.
    i_object = i_game ? i_game->world.objects.Data(ind) : nullptr;
    if (i_object) {
        SetSpriteIndex(i_object->o_spriteindex);
        i_maskindex = i_object->o_mask;
        i_depth = i_object->o_depth;
        i_solid = i_object->o_solid;
        i_visible = i_object->o_visible;
        i_persistent = i_object->o_persistent;
    }
    ComputeBBox();
}

void CInstance::SetImageScaleX(double v) {
    if (v == i_imagescalex) return;
    i_imagescalex = v;
    ComputeBBox();
}

void CInstance::SetImageScaleY(double v) {
    if (v == i_imagescaley) return;
    i_imagescaley = v;
    ComputeBBox();
}

void CInstance::SetImageAngle(double v) {
    if (v == i_imageangle) return;
    i_imageangle = v;
    ComputeBBox();
}

void CInstance::SetDirection(double v) {
    if (v == i_direction) return;
    i_direction = WrapDegrees(v);
    DeriveSpeeds();
}

void CInstance::SetSpeed(double v) {
    if (v == i_speed) return;
    i_speed = v;
    DeriveSpeeds();
}

void CInstance::SetHSpeed(double v) {
    if (v == i_hspeed) return;
    i_hspeed = v;
    DeriveDirectionAndSpeed();
}

void CInstance::SetVSpeed(double v) {
    if (v == i_vspeed) return;
    i_vspeed = v;
    DeriveDirectionAndSpeed();
}

void CInstance::SetPathPosition(double v) {
    i_pathposition = std::clamp(v, 0.0, 1.0);
}
void CInstance::SetPathPositionPrevious(double v) {
    i_pathpositionprevious = std::clamp(v, 0.0, 1.0);
}

void CInstance::DeriveDirectionAndSpeed() {
    if (i_hspeed != 0) {
        // Screen y grows downward, so the angle is mirrored: hspeed 3, vspeed -4 gives atan2 of
        // -53.13 degrees, hence direction 53.13 (up and right) and speed 5.
        double a = std::atan2(i_vspeed, i_hspeed) / kDegToRad;
        i_direction = a > 0 ? 360 - a : -a;
    } else {
        // Straight down is 270 and straight up 90; standing still gives direction 0.
        i_direction = i_vspeed > 0 ? 270 : (i_vspeed == 0 ? 0 : 90);
    }
    i_direction = WrapDegrees(Snap(i_direction));
    i_speed = Snap(std::sqrt(i_hspeed * i_hspeed + i_vspeed * i_vspeed));
}

void CInstance::DeriveSpeeds() {
    i_hspeed = Snap(std::cos(i_direction * kDegToRad) * i_speed);
    i_vspeed = Snap(-std::sin(i_direction * kDegToRad) * i_speed);
}

void CInstance::AddTo_Speed(double dir, double amount) {
    i_hspeed += std::cos(dir * kDegToRad) * amount;
    i_vspeed -= std::sin(dir * kDegToRad) * amount;
    DeriveDirectionAndSpeed();
}

void CInstance::Adapt_Speed() {
    if (i_friction != 0) {
        double s = i_speed;
        // Friction pulls speed toward zero from either sign and stops at zero instead of crossing
        // it: speed 0.5 with friction 1 becomes 0, speed -3 becomes -2.
        double next = s > 0 ? s - i_friction : s + i_friction;
        if ((s > 0 && next < 0) || (s < 0 && next > 0))
            SetSpeed(0);
        else if (s != 0)
            SetSpeed(next);
    }
    // Gravity is added as a vector in gravitydir, so it can turn the direction too; with the
    // default 270 it increases vspeed.
    if (i_gravity != 0) AddTo_Speed(i_gravitydir, i_gravity);
}

void CInstance::ComputeBBox() {
    // When the world keeps a bbox_log, every recomputation is recorded, even one that ends with no
    // shape.
    if (i_game && i_game->world.bbox_log) i_game->world.bbox_log->push_back(this);
    // A mask sprite, when set, decides the box instead of the drawn sprite.
    const SpriteShape* s = ShapeOf(i_game, i_maskindex >= 0 ? i_maskindex : i_spriteindex);
    if (!s) {
        i_bbox = {kNoBBox, kNoBBox, kNoBBox, kNoBBox};
        return;
    }
    const double L = s->bbox.Left, T = s->bbox.Top, R = s->bbox.Right, B = s->bbox.Bottom;
    const double ox = s->xorig, oy = s->yorig, sx = i_imagescalex, sy = i_imagescaley;
    if (i_imageangle == 0) {
        // Each edge is the sprite box shifted by the origin, scaled and offset by position, with
        // +1 and -1 keeping the far edge inclusive: box 0..15, origin 8, scale 2, x 100 gives Left
        // 84 and Right 115, 32 pixels.
        i_bbox.Left = RoundToInt((L - ox) * sx + i_x);
        i_bbox.Right = RoundToInt((R - ox + 1) * sx + i_x - 1);
        i_bbox.Top = RoundToInt((T - oy) * sy + i_y);
        i_bbox.Bottom = RoundToInt((B - oy + 1) * sy + i_y - 1);
        // A negative scale mirrors the box, so the edges are swapped back into order.
        if (i_bbox.Right < i_bbox.Left) std::swap(i_bbox.Left, i_bbox.Right);
        if (i_bbox.Bottom < i_bbox.Top) std::swap(i_bbox.Top, i_bbox.Bottom);
        return;
    }
    const double c = std::cos(i_imageangle * kDegToRad), sn = std::sin(i_imageangle * kDegToRad);
    // a..g and r..t are the scaled horizontal and vertical extents about the origin; taking the
    // extremes of each rotated term separately equals the extremes over the four rotated corners.
    const double a = (std::min(L, R) - ox) * sx, g = (std::max(L, R) - ox + 1) * sx - 1;
    const double r = (std::min(T, B) - oy) * sy, t = (std::max(T, B) - oy + 1) * sy - 1;
    i_bbox.Left = RoundToInt(i_x + std::min(c * a, c * g) + std::min(sn * r, sn * t));
    i_bbox.Right = RoundToInt(i_x + std::max(c * a, c * g) + std::max(sn * r, sn * t));
    i_bbox.Top = RoundToInt(i_y + std::min(c * r, c * t) - std::max(sn * a, sn * g));
    i_bbox.Bottom = RoundToInt(i_y + std::max(c * r, c * t) - std::min(sn * a, sn * g));
}

}  // namespace brindle
