#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "graphics/color.h"
#include "graphics/geometry.h"
#include "graphics/graphics.h"

namespace brindle {
namespace {

TEST(GraphicsGeometry, PresentedRectangleFollowsTheScale) {
    struct Case {
        int32_t cw, ch, rw, rh;
        double scale;
        IRect want;
    };
    const Case cases[] = {
        {640, 400, 320, 240, 0, {0, 0, 640, 400}},      // stretched over the client
        {640, 400, 320, 240, -1, {53, 0, 533, 400}},    // aspect kept, centred
        {640, 400, 320, 240, 1, {160, 80, 320, 240}},   // fixed scale, margins around
        {640, 480, 320, 240, 2, {0, 0, 640, 480}},
        {100, 100, 320, 240, 1, {-110, -70, 320, 240}},  // larger than the client: cut on both sides
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display_PresentRect(c.cw, c.ch, c.rw, c.rh, c.scale), c.want) << c.scale << " " << c.cw;
}

TEST(GraphicsGeometry, QuadCornersCarryTheHalfPixelOffset) {
    struct Case {
        Quad got;
        Quad want;
    };
    const Case cases[] = {
        // 16×16 image with origin (8, 8) at (100, 50).
        {Quad_Image(16, 16, 8, 8, 100, 50, 1, 1, 0), {{{91.5, 41.5}, {107.5, 41.5}, {107.5, 57.5}, {91.5, 57.5}}}},
        // Scaled by 2 and −1 (mirrored): the local box turns inside out.
        {Quad_Image(10, 4, 0, 0, 0, 0, 2, -1, 0), {{{-0.5, -0.5}, {19.5, -0.5}, {19.5, -4.5}, {-0.5, -4.5}}}},
        // A part 4×2 at (10, 20).
        {Quad_Part(4, 2, 10, 20, 1, 1, 0), {{{9.5, 19.5}, {13.5, 19.5}, {13.5, 21.5}, {9.5, 21.5}}}},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(c.got[i].x, c.want[i].x) << i;
            EXPECT_DOUBLE_EQ(c.got[i].y, c.want[i].y) << i;
        }
    // Turned a quarter counter-clockwise about (x, y): the right edge points up on screen.
    const Quad q = Quad_Part(4, 2, 10, 20, 1, 1, 3.14159265358979323846 / 2);
    EXPECT_NEAR(q[1].x, 10 - 0.5, 1e-9);
    EXPECT_NEAR(q[1].y, 20 - 3.5, 1e-9);
}

TEST(GraphicsGeometry, MouseMapsBetweenWindowRegionAndRoom) {
    struct Case {
        double wx, wy;
        int32_t cw, ch, rw, rh;
        double scale;
        IPoint want;
    };
    const Case cases[] = {
        {320, 200, 640, 400, 320, 240, 0, {160, 120}},
        {160, 80, 640, 400, 320, 240, 1, {0, 0}},
        {480, 320, 640, 400, 320, 240, 1, {320, 240}},
        {53, 0, 640, 400, 320, 240, -1, {0, 0}},
        {10, 10, 640, 400, 320, 240, -1, {-26, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mouse_WindowToRegion(c.wx, c.wy, c.cw, c.ch, c.rw, c.rh, c.scale), c.want) << c.wx;
    // And back: region to window at scale 1 puts the region's origin at the presented rectangle.
    EXPECT_EQ(Mouse_RegionToWindow(0, 0, 640, 400, 320, 240, 1), (IPoint{160, 80}));
    EXPECT_EQ(Mouse_RegionToWindow(160, 120, 640, 400, 320, 240, 0), (IPoint{320, 200}));
    // A point far off saturates instead of overflowing.
    EXPECT_EQ(Mouse_RegionToWindow(1e300, -1e300, 640, 400, 320, 240, 1), (IPoint{INT64_MAX, INT64_MIN}));

    ViewSlot v{true, 100, 50, 200, 150, 0, 0, 400, 300, 0};
    EXPECT_EQ(Mouse_RegionToRoom(v, 200, 150), (IPoint{200, 125}));
    EXPECT_EQ(Mouse_RoomToRegion(v, 200, 125), (IPoint{200, 150}));
    ViewSlot unused;
    EXPECT_EQ(Mouse_RegionToRoom(unused, 7.4, 8.6), (IPoint{7, 9}));
    // Turned views map back onto themselves.
    ViewSlot turned{true, 0, 0, 200, 100, 0, 0, 200, 100, 30};
    const IPoint room = Mouse_RegionToRoom(turned, 150, 20);
    const IPoint back = Mouse_RoomToRegion(turned, room.x, room.y);
    EXPECT_NEAR(static_cast<double>(back.x), 150, 1);
    EXPECT_NEAR(static_cast<double>(back.y), 20, 1);

    // Through all views: the one whose view holds the point, trying the last slot first.
    ViewTable table{};
    table[0] = {true, 0, 0, 100, 100, 0, 0, 100, 100, 0};
    table[1] = {true, 1000, 1000, 100, 100, 100, 0, 100, 100, 0};
    EXPECT_EQ(Mouse_ViewsRegionToRoom(table, 150, 50), (IPoint{1050, 1050}));
    EXPECT_EQ(Mouse_ViewsRegionToRoom(table, 50, 50), (IPoint{50, 50}));
    EXPECT_EQ(Mouse_ViewsRegionToRoom(ViewTable{}, 3, 4), (IPoint{3, 4}));
}

TEST(GraphicsColour, ColourArithmeticFollowsTheRules) {
    EXPECT_EQ(Color_Merge(c_black, c_white, 0.5), 8421504);
    // Amounts outside 0…1 are not clamped; channels keep their low 8 bits (red −255 → 1, blue 510 → 254).
    EXPECT_EQ(Color_Merge(0x0000FF, 0xFF0000, 2), 0xFE0000 | (static_cast<int32_t>(-255) & 0xFF));
    EXPECT_EQ(Color_ToDevice(0x0000FF, 1), 0xFFFF0000u);  // red in the low byte of a game colour
    EXPECT_EQ(Color_ToDevice(0xFF0000, 0.5), 0x800000FFu);
    EXPECT_EQ(Color_ToDevice(0, 7), 0xFF000000u);
    EXPECT_EQ(Color_ToDevice(0, NAN), 0u);
    EXPECT_EQ(Color_MakeHsv(0, 255, 255), 255);          // pure red
    EXPECT_EQ(Color_MakeHsv(85, 255, 255), 0x00FF00);    // green
    EXPECT_EQ(Color_MakeHsv(10, 0, 128), 0x808080);      // no saturation: grey
    // Values out of range: an infinite hue is the last sector, channels that are not numbers are
    // 0, an infinite one is held to the 32-bit range.
    EXPECT_EQ(Color_MakeHsv(NAN, NAN, NAN), 0);
    EXPECT_EQ(Color_MakeHsv(INFINITY, 255, 255), 255);
    EXPECT_EQ(Color_MakeHsv(0, 255, INFINITY), INT32_MAX);
    EXPECT_EQ(Color_Hue(0x00FF00), 85);
    EXPECT_EQ(Color_Saturation(0x808080), 0);
    EXPECT_EQ(Color_Value(0x0000FF), 255);
}

TEST(GraphicsState, CirclePrecisionIsAMultipleOfFourFrom4To64) {
    DrawState s;
    for (auto [in, want] : {std::pair{30.0, 28}, {2.0, 4}, {100.0, 64}, {24.0, 24}, {NAN, 24}}) {
        Graphics_SetPrecision(s, in);
        EXPECT_EQ(s.precision, want) << in;
        EXPECT_NEAR(s.circle[static_cast<size_t>(want)][0], 1.0, 1e-12);
    }
}

}  // namespace
}  // namespace brindle
