/*
 * Tests AtlasPacker, which gives each image a spot on a square page and keeps a kAtlasPad border
 * around it. Place returns the position of the image itself, so the tests widen it by the pad on
 * each side before checking that it lies inside the page and overlaps nothing. The second test
 * covers sizes that are refused, the count of live images, FreeArea, and that space is reused only
 * after every image has been released.
 */
#include "graphics/atlas.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace brindle {
namespace {

struct Box {
    int32_t x, y, w, h;  // the image with its border
};

// Edges are half-open, so boxes that only touch count as apart.
bool Overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(AtlasPacker, PlacesImagesWithTheirBordersApartAndInsideThePage) {
    AtlasPacker p(256);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> side(1, 40);
    std::vector<Box> placed;
    for (int i = 0; i < 400; ++i) {
        const int32_t w = side(rng), h = side(rng);
        int32_t x = 0, y = 0;
        // A failed Place is skipped; x and y count only when it succeeds.
        if (!p.Place(w, h, x, y)) continue;
        // x and y point past the border, so the box starts kAtlasPad earlier and is 2 × kAtlasPad
        // larger.
        const Box b{x - kAtlasPad, y - kAtlasPad, w + 2 * kAtlasPad, h + 2 * kAtlasPad};
        EXPECT_GE(b.x, 0);
        EXPECT_GE(b.y, 0);
        EXPECT_LE(b.x + b.w, 256);
        EXPECT_LE(b.y + b.h, 256);
        for (const Box& o : placed) ASSERT_FALSE(Overlap(b, o)) << i;
        placed.push_back(b);
    }
    // The page filled up: most of it is used and a large image no longer fits.
    EXPECT_GT(placed.size(), 40u);
    // Live counts the successful placements that have not been released.
    EXPECT_EQ(p.Live(), static_cast<int32_t>(placed.size()));
    int32_t x = 0, y = 0;
    EXPECT_FALSE(p.Place(100, 100, x, y));
}

TEST(AtlasPacker, RefusesWhatCannotFitAndStartsOverWhenEmpty) {
    AtlasPacker p(64);
    int32_t x = 0, y = 0;
    EXPECT_FALSE(p.Place(0, 5, x, y));
    // One pixel wider than the page minus both borders cannot fit, while the next line fits
    // exactly.
    EXPECT_FALSE(p.Place(64 - 2 * kAtlasPad + 1, 1, x, y));
    ASSERT_TRUE(p.Place(64 - 2 * kAtlasPad, 30, x, y));
    EXPECT_EQ(x, kAtlasPad);
    EXPECT_EQ(y, kAtlasPad);
    ASSERT_TRUE(p.Place(10, 10, x, y));
    EXPECT_FALSE(p.Place(64 - 2 * kAtlasPad, 30, x, y));
    // Space comes back only when the last image goes.
    EXPECT_EQ(p.FreeArea(), 64 * 64 - 64 * 34 - 14 * 14);
    p.Release(10, 10);
    // FreeArea grows back by 14 × 14, yet a 64×34 box still does not fit.
    EXPECT_FALSE(p.Place(64 - 2 * kAtlasPad, 30, x, y));
    EXPECT_EQ(p.FreeArea(), 64 * 64 - 64 * 34);
    p.Release(64 - 2 * kAtlasPad, 30);
    EXPECT_EQ(p.Live(), 0);
    EXPECT_EQ(p.FreeArea(), 64 * 64);
    // With no image left, placing begins again at the top-left corner.
    EXPECT_TRUE(p.Place(64 - 2 * kAtlasPad, 30, x, y));
    EXPECT_EQ(y, kAtlasPad);
}

}  // namespace
}  // namespace brindle
