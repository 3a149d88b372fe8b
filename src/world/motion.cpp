/*
 * Moves instances while testing places through Collision_Place. Motion_Free and Motion_Empty ask
 * it about a position with its last argument true or false, and Passes picks between them by the
 * all flag. Contact, bounce and random placement probe candidate positions this way and move with
 * SetPosition only to places that pass.
 */
#include <cmath>

#include "world/motion.h"
#include "base/numbers.h"
#include "game/game.h"
#include "world/collision.h"
#include "world/random.h"

namespace brindle {

namespace {

bool Passes(Game& game, CInstance& inst, double x, double y, bool all) {
    return all ? Motion_Empty(game, inst, x, y) : Motion_Free(game, inst, x, y);
}

}  // namespace

bool Motion_Free(Game& game, CInstance& inst, double x, double y) {
    return !Collision_Place(game, inst, x, y, kAll, true);
}

bool Motion_Empty(Game& game, CInstance& inst, double x, double y) {
    return !Collision_Place(game, inst, x, y, kAll, false);
}

void Motion_Contact(Game& game, CInstance& inst, double dir, double maxdist, bool all, bool contact) {
    // The number of one-pixel steps is maxdist rounded and capped at 1e9, or 1000 when maxdist is
    // 0 or less.
    const int32_t n = maxdist > 0 ? static_cast<int32_t>(std::min(std::nearbyint(maxdist), 1e9)) : 1000;
    // The y component is negated, so 90 degrees moves toward smaller y.
    const double dx = std::cos(dir * kDegToRad), dy = -std::sin(dir * kDegToRad);
    if (contact) {
        // Contact moves only from a place that passes, and goes forward until the next pixel would
        // fail. It stops without moving onto the failing pixel.
        if (!Passes(game, inst, inst.i_x, inst.i_y, all)) return;
        for (int32_t i = 0; i < n; ++i) {
            if (!Passes(game, inst, inst.i_x + dx, inst.i_y + dy, all)) return;
            inst.SetPosition(inst.i_x + dx, inst.i_y + dy);
        }
        return;
    }
    // Otherwise the instance moves along the direction until its place passes, for at most n
    // steps.
    for (int32_t i = 0; i < n && !Passes(game, inst, inst.i_x, inst.i_y, all); ++i)
        inst.SetPosition(inst.i_x + dx, inst.i_y + dy);
}

void Motion_Bounce(Game& game, CInstance& inst, bool advanced, bool all) {
    bool bounce = false;
    // Starting in a failing place sends the instance back to its previous position and counts as a
    // bounce.
    if (!Passes(game, inst, inst.i_x, inst.i_y, all)) {
        inst.SetPosition(inst.i_xprevious, inst.i_yprevious);
        bounce = true;
    }
    const double X = inst.i_x, Y = inst.i_y;
    if (!advanced) {
        const bool h = !Passes(game, inst, X + inst.i_hspeed, Y, all);
        const bool v = !Passes(game, inst, X, Y + inst.i_vspeed, all);
        const bool d = !Passes(game, inst, X + inst.i_hspeed, Y + inst.i_vspeed, all);
        // Reversing both components happens when both axes are blocked, or when only the diagonal
        // is. Otherwise only the blocked axis is reversed.
        if (h && v) {
            inst.SetHSpeed(-inst.i_hspeed);
            inst.SetVSpeed(-inst.i_vspeed);
        } else if (!h && !v && d) {
            inst.SetHSpeed(-inst.i_hspeed);
            inst.SetVSpeed(-inst.i_vspeed);
        } else if (h) {
            inst.SetHSpeed(-inst.i_hspeed);
        } else if (v) {
            inst.SetVSpeed(-inst.i_vspeed);
        }
        return;
    }
    // The direction is rounded to 10 degrees. The loops then search down from m and up from m +
    // 10, at most 35 steps each, for the first open direction.
    const double m = std::nearbyint(inst.i_direction / 10) * 10, sp = inst.i_speed;
    auto open = [&](double o) { return Passes(game, inst, X + sp * std::cos(o * kDegToRad), Y - sp * std::sin(o * kDegToRad), all); };
    double o = m;
    for (int i = 0; i < 35 && !open(o); ++i) {
        bounce = true;
        o -= 10;
    }
    double r = m + 10;
    for (int i = 0; i < 35 && !open(r); ++i) {
        bounce = true;
        r += 10;
    }
    // For example, with m = 0, open o at -20 and open r at 30, the new direction is -20 + 30 + 180
    // - 0 = 190.
    if (bounce) inst.SetDirection(o + r + 180 - m);
}

void Motion_Random(Game& game, CInstance& inst, int32_t hsnap, int32_t vsnap) {
    if (!game.world.room) return;
    const CRoom& room = *game.world.room;
    double x0 = 0, W = room.r_width, y0 = 0, H = room.r_height;
    if (Instance_MaskSprite(inst)) {
        // With a mask sprite, the range is shrunk so that the box stays inside the room: x0 is the
        // distance from the box's left edge to x.
        x0 = std::nearbyint(inst.i_x - inst.i_bbox.Left);
        W = std::nearbyint(inst.i_x + room.r_width - inst.i_bbox.Right);
        y0 = std::nearbyint(inst.i_y - inst.i_bbox.Top);
        H = std::nearbyint(inst.i_y + room.r_height - inst.i_bbox.Bottom);
    }
    // After 100 failed tries the instance stays where it is.
    for (int tries = 0; tries < 100; ++tries) {
        double nx = x0 + Random_Int(game, static_cast<int32_t>(W - x0));
        double ny = y0 + Random_Int(game, static_cast<int32_t>(H - y0));
        if (hsnap > 0) nx = std::floor(nx / hsnap) * hsnap;
        if (vsnap > 0) ny = std::floor(ny / vsnap) * vsnap;
        if (Motion_Free(game, inst, nx, ny)) {
            inst.SetPosition(nx, ny);
            return;
        }
    }
}

void Motion_Snap(CInstance& inst, double hsnap, double vsnap) {
    double x = inst.i_x, y = inst.i_y;
    // Rounds to the nearest multiple: 37 with 16 gives 32, and a tie such as 24 gives 32 under the
    // default rounding mode.
    if (hsnap > 0) x = hsnap * std::nearbyint(x / hsnap);
    if (vsnap > 0) y = vsnap * std::nearbyint(y / vsnap);
    inst.SetPosition(x, y);
}

void Motion_TowardsPoint(CInstance& inst, double x, double y, double speed) {
    // The velocity is first set to the full offset, so it points at (x, y). The speed is then set
    // through SetSpeed.
    inst.SetHSpeed(x - inst.i_x);
    inst.SetVSpeed(y - inst.i_y);
    inst.SetSpeed(speed);
}

}  // namespace brindle
