#include "graphics/surfaces.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "graphics/draw.h"
#include "graphics/graphics.h"
#include "headless_renderer.h"

namespace brindle {
namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

class SurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override { OpenHeadlessRenderer(p_, g_); }
    void TearDown() override { g_.renderer.reset(); }

    // The game colour of a region pixel.
    int64_t RegionPixel(int32_t x, int32_t y) {
        std::vector<uint8_t> px;
        EXPECT_TRUE(g_.renderer->ReadRegion(x, y, 1, 1, px));
        return px.size() < 4 ? -1 : int64_t{px[0]} | int64_t{px[1]} << 8 | int64_t{px[2]} << 16;
    }
    void Fill(double x1, double y1, double x2, double y2, uint32_t c) {
        Draw_Rectangle(g_, x1, y1, x2, y2, c, c, c, c, false);
    }
    // A w×h surface in four quadrants: red, green over blue, white.
    int32_t Quadrants(int32_t w, int32_t h) {
        const int32_t s = Surface_Create(g_, w, h);
        EXPECT_TRUE(Surface_SetTarget(g_, s));
        Fill(0, 0, w / 2 - 1, h / 2 - 1, kRed);
        Fill(w / 2, 0, w - 1, h / 2 - 1, kGreen);
        Fill(0, h / 2, w / 2 - 1, h - 1, kBlue);
        Fill(w / 2, h / 2, w - 1, h - 1, kWhite);
        EXPECT_TRUE(Surface_ResetTarget(g_));
        return s;
    }

    std::unique_ptr<platform::Platform> p_;
    Graphics g_;
};

TEST_F(SurfaceTest, KeepsItsRequestedSizeWithAPowerOfTwoDepthBufferAndReusesFreedIds) {
    const int32_t a = Surface_Create(g_, 100, 50), b = Surface_Create(g_, 3, 3);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_EQ(Surface_Width(g_, a), 100);
    EXPECT_EQ(Surface_Height(g_, a), 50);
    const RTexture* t = g_.renderer->Texture(Surface_Texture(g_, a));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->depthW, 128);
    EXPECT_EQ(t->depthH, 64);
    EXPECT_EQ(g_.renderer->Texture(Surface_Texture(g_, b))->depthW, 4);
    Surface_Free(g_, a);
    EXPECT_FALSE(Surface_Exists(g_, a));
    EXPECT_EQ(Surface_Width(g_, a), -1);
    EXPECT_EQ(Surface_Texture(g_, a), -1);
    EXPECT_EQ(Surface_Create(g_, 7, 7), a);
}

TEST_F(SurfaceTest, RefusesSizesItCannotHoldWithoutAllocating) {
    const std::array<std::array<int64_t, 2>, 6> bad{{{0, 5}, {5, 0}, {-3, 4}, {kMaxSurfaceSide + 1, 1},
                                                      {1, int64_t{1} << 40}, {INT64_MIN, INT64_MAX}}};
    for (const auto& s : bad) EXPECT_EQ(Surface_Create(g_, s[0], s[1]), -1) << s[0] << "x" << s[1];
    // The pixels of all surfaces together stay within the budget; freeing gives them back.
    EXPECT_GE(kSurfacePixelBudget, int64_t{kMaxSurfaceSide} * kMaxSurfaceSide * 2);
    Surfaces_Of(g_).budget = 100;
    const int32_t a = Surface_Create(g_, 10, 9);
    EXPECT_GE(Surface_Create(g_, 10, 1), 0);
    EXPECT_EQ(Surface_Create(g_, 1, 1), -1);
    Surface_Free(g_, a);
    EXPECT_GE(Surface_Create(g_, 9, 10), 0);
}

TEST_F(SurfaceTest, DrawsUprightInTheRegionAndReadsBackUpright) {
    const int32_t s = Quadrants(8, 6);
    Surface_Draw(g_, s, 10, 5);
    const struct {
        int32_t x, y;
        int64_t colour;
    } cases[] = {{10, 5, 0x0000FF}, {13, 7, 0x0000FF}, {14, 5, 0x00FF00}, {17, 7, 0x00FF00},
                 {10, 8, 0xFF0000}, {13, 10, 0xFF0000}, {14, 8, 0xFFFFFF}, {17, 10, 0xFFFFFF},
                 {9, 5, 0}, {18, 10, 0}, {10, 11, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(RegionPixel(c.x, c.y), c.colour) << c.x << "," << c.y;
        if (c.colour) {
            EXPECT_EQ(Surface_GetPixel(g_, s, c.x - 10, c.y - 5), c.colour) << c.x << "," << c.y;
        }
    }
    // Reading clips to the surface; outside it nothing is read.
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(Surface_ToBitmap(g_, s, -3, 4, 100, 100, w, h, px));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(Surface_ToBitmap(g_, s, 8, 0, 1, 1, w, h, px));
    EXPECT_EQ(Surface_GetPixel(g_, s, 8, 0), 0);
    EXPECT_EQ(Surface_GetPixel(g_, 99, 0, 0), 0);
}

TEST_F(SurfaceTest, TargetsSwitchViewportAndProjectionAndFreeingTheTargetReturnsToTheRegion) {
    Renderer& r = *g_.renderer;
    const int32_t a = Surface_Create(g_, 4, 4), b = Surface_Create(g_, 4, 4);
    EXPECT_FALSE(Surface_ResetTarget(g_));
    EXPECT_FALSE(Surface_SetTarget(g_, 7));
    EXPECT_TRUE(Surface_SetTarget(g_, a));
    EXPECT_TRUE(Surface_SetTarget(g_, a));
    Draw_Clear(g_, 0x0000FF, 1);  // the surface's whole area, not the region's
    EXPECT_TRUE(Surface_SetTarget(g_, b));  // straight from one surface to another
    EXPECT_EQ(r.Target(), Surface_Texture(g_, b));
    Fill(0, 0, 1, 1, kGreen);
    Surface_Free(g_, b);
    EXPECT_EQ(Surface_Target(g_), -1);
    EXPECT_EQ(r.Target(), -1);
    Fill(20, 20, 20, 20, kWhite);  // region coordinates again
    EXPECT_EQ(RegionPixel(20, 20), 0xFFFFFF);
    EXPECT_EQ(RegionPixel(0, 0), 0);
    EXPECT_EQ(Surface_GetPixel(g_, a, 3, 3), 0x0000FF);
    // The view of a target stays its own: reset returns the region's whole view.
    r.SetViewport(8, 8, 4, 4);
    Surface_SetTarget(g_, a);
    Surface_ResetTarget(g_);
    Fill(0, 0, 0, 0, kRed);
    EXPECT_EQ(RegionPixel(0, 0), 0x0000FF);
}

TEST_F(SurfaceTest, CopiesClipToBothSurfacesWithoutBlending) {
    const int32_t src = Surface_Create(g_, 50, 50), dst = Surface_Create(g_, 50, 50);
    Surface_SetTarget(g_, src);
    g_.renderer->SetBlend(2, 1);  // the colours as they are, half translucent
    for (int x = 0; x < 50; ++x) Fill(x, 0, x, 49, 0x80000000u | static_cast<uint32_t>(x * 5));
    g_.renderer->SetBlend(5, 6);
    Surface_SetTarget(g_, dst);
    Draw_Clear(g_, 0xFFFFFF, 1);
    Surface_ResetTarget(g_);
    Surface_CopyPart(g_, dst, -10, 0, src, 0, 0, 50, 50);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(Surface_ToBitmap(g_, dst, 0, 0, 50, 1, w, h, px));
    std::vector<uint8_t> got, want;
    for (int x = 0; x < 50; ++x) {
        got.push_back(px[static_cast<size_t>(x) * 4 + 2]);
        want.push_back(x < 40 ? static_cast<uint8_t>((x + 10) * 5) : 255);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(px[3], 128);  // the source's alpha, not blended
    // Within one surface the areas may overlap.
    Surface_CopyPart(g_, src, 1, 0, src, 0, 0, 49, 50);
    EXPECT_EQ(Surface_GetPixel(g_, src, 2, 0), 5 << 16);
    Surface_CopyPart(g_, dst, 0, 0, 77, 0, 0, 5, 5);  // a missing source copies nothing
}

TEST_F(SurfaceTest, TranslucentDrawingBlendsTheSurfacesAlphaWithTheSameFactors) {
    // Normal blending applies source alpha / inverse source alpha to alpha too: red at 0.5
    // over a clear surface keeps half the colour and a quarter of the alpha.
    const int32_t s = Surface_Create(g_, 4, 4);
    Surface_SetTarget(g_, s);
    Draw_Clear(g_, 0, 0);
    Fill(0, 0, 3, 3, 0x80FF0000);
    Surface_ResetTarget(g_);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(Surface_ToBitmap(g_, s, 0, 0, 1, 1, w, h, px));
    EXPECT_EQ((std::vector<uint8_t>(px.begin(), px.begin() + 4)), (std::vector<uint8_t>{128, 0, 0, 64}));
    EXPECT_EQ(Surface_GetPixel(g_, s, 0, 0), 128);
    // Drawn over white, that alpha decides: 128·64/255 + 255·191/255.
    Fill(0, 0, 7, 7, kWhite);
    Surface_Draw(g_, s, 0, 0);
    EXPECT_EQ(RegionPixel(1, 1), 223 | 191 << 8 | 191 << 16);
}

TEST_F(SurfaceTest, ASurfaceDrawnIntoItselfReadsItsPicture) {
    const int32_t s = Quadrants(8, 8);
    Surface_SetTarget(g_, s);
    Surface_Draw(g_, s, 4, 0);  // the left half over the right half
    Surface_ResetTarget(g_);
    EXPECT_EQ(Surface_GetPixel(g_, s, 4, 0), 0x0000FF);
    EXPECT_EQ(Surface_GetPixel(g_, s, 4, 4), 0xFF0000);
    EXPECT_EQ(Surface_GetPixel(g_, s, 0, 0), 0x0000FF);
}

}  // namespace
}  // namespace brindle
