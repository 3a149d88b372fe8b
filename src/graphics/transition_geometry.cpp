/*
 * Computes the drawing list of one frame of each built-in transition kind. Transition_Frame clamps
 * the fraction, picks the kind's group by its range in the enum and fills a TransitionFrame
 * through builders that add a whole picture at an offset or a part of a picture, cut to the w×h
 * area, at its own place. Positions and sizes are rounded with Real_Round to whole pixels. Only
 * interlace uses the step count; rotate scales and turns the new picture, while blend and fade
 * vary only alpha.
 */
#include "graphics/transition_geometry.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "graphics/geometry.h"
#include "script/value.h"

namespace brindle {

namespace {

using P = TransitionPicture;

// Rounds to a whole pixel, kept as a double for the draw fields.
double R(double v) {
    return static_cast<double>(Real_Round(v));
}

// The part (l, t, pw, ph) of a picture at its own place, cut to the picture; nothing when empty.
void AddInPlace(TransitionFrame& fr, P pic, double l, double t, double pw, double ph, int32_t w, int32_t h) {
    // With l -5, pw 20 and w 100 the part runs from 0 to 15 and is drawn 15 wide at x 0. A part of
    // no positive width or height, such as every part at f 0, adds nothing.
    const double l0 = std::max(l, 0.0), t0 = std::max(t, 0.0);
    const double r = std::min(l + pw, static_cast<double>(w)), b = std::min(t + ph, static_cast<double>(h));
    if (r <= l0 || b <= t0) return;
    // Source and destination share left and top, so the part shows where it lies in the picture.
    fr.draws.push_back({pic, l0, t0, r - l0, b - t0, l0, t0});
}

void AddWhole(TransitionFrame& fr, P pic, int32_t w, int32_t h, double x, double y, double alpha = 1) {
    TransitionDraw d{pic, 0, 0, static_cast<double>(w), static_cast<double>(h), x, y};
    d.alpha = alpha;
    fr.draws.push_back(d);
}

// Kinds 1 to 4 (side 0 left, 1 right, 2 top, 3 bottom): the new picture's edge strip over the old.
void CreateFrom(TransitionFrame& fr, int side, int32_t w, int32_t h, double f) {
    // With w 200 and f 0.3, rw is 60: from the right the new picture's columns 140 to 200 show.
    const double rw = R(f * w), rh = R(f * h);
    switch (side) {
        case 0: AddInPlace(fr, P::New, 0, 0, rw, h, w, h); break;
        case 1: AddInPlace(fr, P::New, w - rw, 0, rw, h, w, h); break;
        case 2: AddInPlace(fr, P::New, 0, 0, w, rh, w, h); break;
        default: AddInPlace(fr, P::New, 0, h - rh, w, rh, w, h); break;
    }
}

// Where the new picture lies for shift and push from each side (0 left, 1 right, 2 top, 3 bottom);
// the old one moves by the same amount in push.
Point2 ShiftNew(int side, int32_t w, int32_t h, double f) {
    // Shifting from the left with f 0.25 and w 200 puts the new picture at x -150, its right 50
    // pixels showing; at f 1 it lies at 0.
    const double rw = R(f * w), rh = R(f * h);
    switch (side) {
        case 0: return {rw - w, 0};
        case 1: return {w - rw, 0};
        case 2: return {0, rh - h};
        default: return {0, h - rh};
    }
}

// The old picture moves with the new one so the two stay edge to edge: from the left, old at rw
// and new at rw - w.
Point2 PushOld(int side, int32_t w, int32_t h, double f) {
    const double rw = R(f * w), rh = R(f * h);
    switch (side) {
        case 0: return {rw, 0};
        case 1: return {-rw, 0};
        case 2: return {0, rh};
        default: return {0, -rh};
    }
}

// k counts steps done out of n. Up to half the steps, every other strip of size/n pixels is
// revealed from the start or the end side; beyond g the new picture's edge also grows from that
// side over (k - g)/g. With n 10 and w 200, strips are 20 wide at 0, 40, ..., 200, and k 3 from
// the left shows those at 0 to 120. k > g implies g ≥ 1, as k ≥ n returned earlier.
void Interlaced(TransitionFrame& fr, int side, int32_t w, int32_t h, double f, int64_t n) {
    n = std::max<int64_t>(n, 1);
    const int64_t k = Real_Round(f * static_cast<double>(n));
    if (k >= n) {
        AddWhole(fr, P::New, w, h, 0, 0);
        return;
    }
    const int64_t g = n / 2;
    AddWhole(fr, P::Old, w, h, 0, 0);
    if (k > g) CreateFrom(fr, side, w, h, static_cast<double>(k - g) / static_cast<double>(g));
    const bool columns = side < 2;
    const double size = columns ? w : h;
    const double strip = R(size / static_cast<double>(n));
    // With more steps than the picture has pixels the strips are empty: none is drawn.
    if (strip <= 0) return;
    const bool fromStart = side == 0 || side == 2;
    for (int64_t i = 0; i <= g; ++i) {
        if (fromStart ? i > k : i < g - k) continue;
        const double at = R(2.0 * static_cast<double>(i) * size / static_cast<double>(n));
        if (columns)
            AddInPlace(fr, P::New, at, 0, strip, h, w, h);
        else
            AddInPlace(fr, P::New, 0, at, w, strip, w, h);
    }
}

// The new picture grows by f and turns by one full turn over the square root of f, left being
// counter-clockwise. The formulas keep its centre at (w/2, h/2): with w 200, h 100 and f 0.25 the
// turn is a half one, and the top-left corner lands at (125, 62.5).
void Rotate(TransitionFrame& fr, bool left, int32_t w, int32_t h, double f) {
    AddWhole(fr, P::Old, w, h, 0, 0);
    const double r = (left ? 2 : -2) * kPi * std::sqrt(f);
    const double x = w / 2.0 - (f * w * std::cos(r) + f * h * std::sin(r)) / 2;
    const double y = h / 2.0 + (f * w * std::sin(r) - f * h * std::cos(r)) / 2;
    TransitionDraw d{P::New, 0, 0, static_cast<double>(w), static_cast<double>(h), x, y, f, f, r * 180 / kPi};
    fr.draws.push_back(d);
}

}  // namespace

bool Transition_IsBuiltIn(int64_t kind) {
    return kind >= kTransitionFirstBuiltIn && kind <= kTransitionLastBuiltIn;
}

TransitionFrame Transition_Frame(int32_t kind, int32_t w, int32_t h, double f, int64_t steps) {
    TransitionFrame fr;
    if (!Transition_IsBuiltIn(kind)) return fr;
    // Fractions outside 0 to 1 give the first or last frame.
    f = std::clamp(f, 0.0, 1.0);
    // Groups follow the enum order; subtracting a group's first kind gives the side 0 to 3.
    if (kind <= tr_create_centre) {
        AddWhole(fr, P::Old, w, h, 0, 0);
        if (kind == tr_create_centre)
            AddInPlace(fr, P::New, R((w - f * w) / 2), R((h - f * h) / 2), R(f * w), R(f * h), w, h);
        else
            CreateFrom(fr, kind - tr_create_left, w, h, f);
    } else if (kind <= tr_shift_bottom) {
        AddWhole(fr, P::Old, w, h, 0, 0);
        const Point2 n = ShiftNew(kind - tr_shift_left, w, h, f);
        AddWhole(fr, P::New, w, h, n.x, n.y);
    } else if (kind <= tr_interlace_bottom) {
        Interlaced(fr, kind - tr_interlace_left, w, h, f, steps);
    } else if (kind <= tr_push_bottom) {
        const int side = kind - tr_push_left;
        const Point2 o = PushOld(side, w, h, f), n = ShiftNew(side, w, h, f);
        AddWhole(fr, P::Old, w, h, o.x, o.y);
        AddWhole(fr, P::New, w, h, n.x, n.y);
    } else if (kind <= tr_rotate_right) {
        Rotate(fr, kind == tr_rotate_left, w, h, f);
    } else if (kind == tr_blend) {
        AddWhole(fr, P::Old, w, h, 0, 0);
        // The new picture lies at alpha f over the opaque old one.
        AddWhole(fr, P::New, w, h, 0, 0, f);
    } else {
        // Fade goes through black: the old picture fades out up to f 0.5, where both are
        // invisible, then the new one fades in.
        fr.clearBlack = true;
        if (f <= 0.5)
            AddWhole(fr, P::Old, w, h, 0, 0, 1 - 2 * f);
        else
            AddWhole(fr, P::New, w, h, 0, 0, 2 * f - 1);
    }
    return fr;
}

}  // namespace brindle
