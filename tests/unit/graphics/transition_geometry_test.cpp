// What each family of built-in transitions draws at the start, the middle and the end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/numbers.h"
#include "graphics/transition_geometry.h"

namespace brindle {
namespace {

constexpr int32_t W = 100, H = 60;
using P = TransitionPicture;

TransitionDraw Whole(P p, double x, double y, double alpha = 1) {
    TransitionDraw d{p, 0, 0, W, H, x, y};
    d.alpha = alpha;
    return d;
}
TransitionDraw NewPart(double l, double t, double w, double h) {
    return {P::New, l, t, w, h, l, t};
}
const TransitionDraw kOld = Whole(P::Old, 0, 0);
const TransitionDraw kNew = Whole(P::New, 0, 0);

struct Case {
    int32_t kind;
    double f;
    int64_t steps;
    bool clear;
    std::vector<TransitionDraw> want;
};

TEST(TransitionGeometry, EachFamilyAtStartMiddleAndEnd) {
    const Case cases[] = {
        // Create from a side or the centre: the new picture's strip over the old one.
        {1, 0, 80, false, {kOld}},
        {1, 0.5, 80, false, {kOld, NewPart(0, 0, 50, 60)}},
        {1, 1, 80, false, {kOld, NewPart(0, 0, 100, 60)}},
        {2, 0.5, 80, false, {kOld, NewPart(50, 0, 50, 60)}},
        {3, 0.5, 80, false, {kOld, NewPart(0, 0, 100, 30)}},
        {4, 0.5, 80, false, {kOld, NewPart(0, 30, 100, 30)}},
        {5, 0, 80, false, {kOld}},
        {5, 0.5, 80, false, {kOld, NewPart(25, 15, 50, 30)}},
        {5, 1, 80, false, {kOld, NewPart(0, 0, 100, 60)}},
        // Shift: the new picture slides in over the old one.
        {6, 0, 80, false, {kOld, Whole(P::New, -100, 0)}},
        {6, 0.5, 80, false, {kOld, Whole(P::New, -50, 0)}},
        {6, 1, 80, false, {kOld, kNew}},
        {7, 0.5, 80, false, {kOld, Whole(P::New, 50, 0)}},
        {8, 0.5, 80, false, {kOld, Whole(P::New, 0, -30)}},
        {9, 0.5, 80, false, {kOld, Whole(P::New, 0, 30)}},
        // Interlaced over 4 steps: strips of 25 columns (15 rows) every 50 (30), then the
        // create-from effect of the same side over the second half.
        {10, 0, 4, false, {kOld, NewPart(0, 0, 25, 60)}},
        {10, 0.5, 4, false, {kOld, NewPart(0, 0, 25, 60), NewPart(50, 0, 25, 60)}},
        {10, 0.75, 4, false, {kOld, NewPart(0, 0, 50, 60), NewPart(0, 0, 25, 60), NewPart(50, 0, 25, 60)}},
        {10, 1, 4, false, {kNew}},
        {11, 0, 4, false, {kOld}},
        {11, 0.5, 4, false, {kOld, NewPart(0, 0, 25, 60), NewPart(50, 0, 25, 60)}},
        {12, 0.5, 4, false, {kOld, NewPart(0, 0, 100, 15), NewPart(0, 30, 100, 15)}},
        {13, 0.75, 4, false, {kOld, NewPart(0, 30, 100, 30), NewPart(0, 0, 100, 15), NewPart(0, 30, 100, 15)}},
        // More steps than pixels: the strips are empty, the second half creates from the side.
        {10, 0.5, 1000000000, false, {kOld}},
        {10, 0.75, 1000000000, false, {kOld, NewPart(0, 0, 50, 60)}},
        // Push: both pictures move.
        {14, 0, 80, false, {kOld, Whole(P::New, -100, 0)}},
        {14, 0.5, 80, false, {Whole(P::Old, 50, 0), Whole(P::New, -50, 0)}},
        {14, 1, 80, false, {Whole(P::Old, 100, 0), kNew}},
        {15, 0.5, 80, false, {Whole(P::Old, -50, 0), Whole(P::New, 50, 0)}},
        {16, 0.5, 80, false, {Whole(P::Old, 0, 30), Whole(P::New, 0, -30)}},
        {17, 0.5, 80, false, {Whole(P::Old, 0, -30), Whole(P::New, 0, 30)}},
        // Blend and fade.
        {20, 0, 80, false, {kOld, Whole(P::New, 0, 0, 0)}},
        {20, 0.5, 80, false, {kOld, Whole(P::New, 0, 0, 0.5)}},
        {20, 1, 80, false, {kOld, kNew}},
        {21, 0, 80, true, {kOld}},
        {21, 0.25, 80, true, {Whole(P::Old, 0, 0, 0.5)}},
        {21, 0.5, 80, true, {Whole(P::Old, 0, 0, 0)}},
        {21, 0.75, 80, true, {Whole(P::New, 0, 0, 0.5)}},
        {21, 1, 80, true, {kNew}},
        // Not a built-in kind.
        {0, 0.5, 80, false, {}},
        {22, 0.5, 80, false, {}},
    };
    for (const Case& c : cases) {
        const TransitionFrame fr = Transition_Frame(c.kind, W, H, c.f, c.steps);
        EXPECT_EQ(fr.clearBlack, c.clear) << "kind " << c.kind << " f " << c.f;
        EXPECT_EQ(fr.draws, c.want) << "kind " << c.kind << " f " << c.f;
    }
}

// The rotating picture grows from nothing to the whole region with its centre held at the
// region's centre, turning a full circle (kind 18 counter-clockwise, 19 clockwise).
TEST(TransitionGeometry, RotateKeepsTheCentreAndEndsInPlace) {
    for (int32_t kind : {18, 19}) {
        for (double f : {0.0, 0.25, 0.5, 1.0}) {
            const TransitionFrame fr = Transition_Frame(kind, W, H, f, 80);
            ASSERT_EQ(fr.draws.size(), 2u);
            EXPECT_EQ(fr.draws[0], kOld);
            const TransitionDraw& d = fr.draws[1];
            EXPECT_EQ(d.picture, P::New);
            EXPECT_DOUBLE_EQ(d.xscale, f);
            EXPECT_DOUBLE_EQ(d.yscale, f);
            EXPECT_NEAR(d.angle, (kind == 18 ? 360 : -360) * std::sqrt(f), 1e-9);
            // The centre of the scaled picture, turned counter-clockwise on screen about (x, y).
            const double a = d.angle * kDegToRad, hw = d.width * f / 2, hh = d.height * f / 2;
            const double cx = d.x + hw * std::cos(a) + hh * std::sin(a);
            const double cy = d.y - hw * std::sin(a) + hh * std::cos(a);
            EXPECT_NEAR(cx, W / 2.0, 1e-9) << kind << " " << f;
            EXPECT_NEAR(cy, H / 2.0, 1e-9) << kind << " " << f;
        }
        const TransitionDraw end = Transition_Frame(kind, W, H, 1, 80).draws[1];
        EXPECT_NEAR(end.x, 0, 1e-9);
        EXPECT_NEAR(end.y, 0, 1e-9);
    }
}

}  // namespace
}  // namespace brindle
