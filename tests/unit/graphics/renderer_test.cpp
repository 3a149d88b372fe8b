#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "graphics/draw.h"
#include "graphics/graphics.h"
#include "graphics/renderer.h"
#include "headless_renderer.h"
#include "platform/platform.h"

namespace brindle {
namespace {

namespace bp = platform;

class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override { OpenHeadlessRenderer(p_, g_); }
    void TearDown() override { g_.renderer.reset(); }

    // Lit (non-black) pixels of the region as rows of '#' and '.'.
    std::vector<std::string> Lit() {
        std::vector<uint8_t> px;
        EXPECT_TRUE(g_.renderer->ReadRegion(0, 0, 32, 24, px));
        std::vector<std::string> rows(24, std::string(32, '.'));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t* p = &px[static_cast<size_t>(y * 32 + x) * 4];
                if (p[0] || p[1] || p[2]) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
            }
        return rows;
    }
    // The box holding every lit pixel: left, top, right, bottom (inclusive).
    std::array<int, 4> Box() {
        std::array<int, 4> b{99, 99, -1, -1};
        const auto rows = Lit();
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#')
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        return b;
    }
    int32_t WhiteTexture(int32_t w, int32_t h) {
        std::vector<uint8_t> px(static_cast<size_t>(w * h * 4), 255);
        return g_.renderer->TextureCreateAndFill(w, h, px.data());
    }

    std::unique_ptr<bp::Platform> p_;
    Graphics g_;
};

TEST_F(RendererTest, ShapesAndQuadsCoverThePixelsOfTheirGeometry) {
    const uint32_t white = 0xFFFFFFFF;
    struct Case {
        const char* what;
        std::function<void()> draw;
        std::array<int, 4> box;
    };
    const int32_t tex = WhiteTexture(3, 2);
    const Case cases[] = {
        {"filled rectangle spans 10 to 20.01", [&] { Draw_Rectangle(g_, 10, 5, 20, 8, white, white, white, white, false); },
         {10, 5, 20, 8}},
        {"outline rectangle", [&] { Draw_Rectangle(g_, 2, 3, 6, 9, white, white, white, white, true); }, {2, 3, 6, 9}},
        {"point", [&] { Draw_Point(g_, 7, 11, white, false); }, {7, 11, 7, 11}},
        {"line ends before its last pixel", [&] { Draw_Line(g_, 1, 1, 9, 1, white, white); }, {1, 1, 8, 1}},
        {"texture at its own size", [&] { GR_Texture_Draw_Simple(g_, tex, 4, 6); }, {4, 6, 6, 7}},
        {"texture about its origin, scaled",
         [&] { GR_Texture_Draw(g_, tex, 1, 1, 10, 10, 2, 2, 0, 0xFFFFFF, 1); }, {8, 8, 13, 11}},
        {"triangle without offsets", [&] { Draw_Triangle(g_, 0, 0, 4, 0, 0, 4, white, white, white, false); },
         {0, 0, 3, 3}},
    };
    for (const Case& c : cases) {
        g_.renderer->Clear(0xFF000000, true, true);
        c.draw();
        EXPECT_EQ(Box(), c.box) << c.what;
    }
}

TEST_F(RendererTest, DrawsThatShareTextureAndStateGoOutInOneCall) {
    Renderer& r = *g_.renderer;
    const int32_t a = WhiteTexture(2, 2), b = WhiteTexture(2, 2);
    r.Flush();
    const uint64_t start = r.DrawCalls();
    for (int i = 0; i < 100; ++i) GR_Texture_Draw_Simple(g_, a, i % 30, i % 20);
    r.Flush();
    EXPECT_EQ(r.DrawCalls() - start, 1u);
    // Alternating textures cost one call per change; a blend change splits the batch too.
    for (int i = 0; i < 10; ++i) GR_Texture_Draw_Simple(g_, i % 2 ? a : b, i, i);
    r.Flush();
    EXPECT_EQ(r.DrawCalls() - start, 11u);
    const uint32_t c = 0xFFFF0000;
    Draw_Rectangle(g_, 0, 0, 3, 3, c, c, c, c, false);
    Draw_Ellipse(g_, 0, 0, 9, 9, c, c, false);
    Draw_Triangle(g_, 0, 0, 4, 0, 0, 4, c, c, c, false);
    r.SetBlend(5, 2);
    Draw_Rectangle(g_, 0, 0, 3, 3, c, c, c, c, false);
    r.Flush();
    EXPECT_EQ(r.DrawCalls() - start, 13u);
}

TEST_F(RendererTest, TextureTableReusesSlotsAndRefusesBadSizes) {
    Renderer& r = *g_.renderer;
    const int32_t a = WhiteTexture(100, 50);
    ASSERT_GE(a, 0);
    EXPECT_DOUBLE_EQ(r.TextureWidthRatio(a), 1.0);
    EXPECT_DOUBLE_EQ(r.TextureWidthRatio(12345), 1.0);
    EXPECT_EQ(r.TextureCreateAndFill(0, 5, nullptr), -1);
    EXPECT_EQ(r.TextureCreateEmpty(kMaxTextureSide + 1, 1, false), -1);
    r.TextureFree(a);
    EXPECT_FALSE(r.TextureExists(a));
    EXPECT_EQ(WhiteTexture(1, 1), a);
    // Drawing a missing texture, NaN and absurd coordinates draws nothing harmful.
    GR_Texture_Draw_Simple(g_, 999, 0, 0);
    Draw_Rectangle(g_, NAN, 0, 1e300, -1e300, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false);
    GR_Texture_Draw_Tiled(g_, a, 0, 0, 0, 0, 1, 1, true, true, -1e18, -1e18, 1e18, 1e18, 0xFFFFFF, 1);
    r.Flush();
}

TEST_F(RendererTest, UserPrimitivesDropVerticesPastTheLimitAndUnknownKinds) {
    Prim_Begin(g_, 7, -1);
    Prim_Vertex(g_, 0, 0, 0xFFFFFFFF, 0, 0);
    Prim_End(g_);
    EXPECT_EQ(Box()[2], -1);
    Prim_Begin(g_, pr_pointlist, -1);
    for (int i = 0; i < 1100; ++i) Prim_Vertex(g_, i % 32, 0, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(g_.state.primCount, kMaxPrimitiveVertices);
    Prim_End(g_);
    EXPECT_EQ(Box(), (std::array<int, 4>{0, 0, 31, 0}));
}

}  // namespace
}  // namespace brindle
