/*
 * Drives the renderer on a headless GL context, where each test starts from a 32×24 region cleared
 * to black and reads its pixels back. The tests measure which pixels shapes and textured quads
 * light, how colour and depth clears interact with the depth test, and how draws are batched into
 * device calls. They also check which quads are culled as unable to change a pixel, and how the
 * texture table reuses slots. Packed atlas images are checked against standalone textures, pixel
 * for pixel. Lit and Box turn the read-back into rows of characters and the bounding box of lit
 * pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graphics/draw.h"
#include "graphics/graphics.h"
#include "graphics/renderer.h"
#include "headless_renderer.h"
#include "platform/platform.h"

namespace brindle {
namespace {

namespace bp = platform;

// SetUp opens the renderer through OpenHeadlessRenderer. TearDown drops it while p_ and its GL
// context still exist.
class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override { OpenHeadlessRenderer(p_, g_); }
    void TearDown() override { g_.renderer.reset(); }

    // Lit (non-black) pixels of the region as rows of '#' and '.'.
    std::vector<std::string> Lit() {
        std::vector<uint8_t> px;
        // ReadRegion fills four bytes per pixel, row by row from the top, which is why pixel (x,
        // y) starts at (y × 32 + x) × 4.
        EXPECT_TRUE(g_.renderer->ReadRegion(0, 0, 32, 24, px));
        std::vector<std::string> rows(24, std::string(32, '.'));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t* p = &px[static_cast<size_t>(y * 32 + x) * 4];
                // Only the first three bytes are looked at, so alpha alone never lights a pixel.
                if (p[0] || p[1] || p[2]) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
            }
        return rows;
    }
    // The box holding every lit pixel: left, top, right, bottom (inclusive).
    std::array<int, 4> Box() {
        // Starting from 99 and -1 means a region with nothing lit returns {99, 99, -1, -1}. The
        // primitive test relies on the right edge being -1.
        std::array<int, 4> b{99, 99, -1, -1};
        const auto rows = Lit();
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#')
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        return b;
    }
    int32_t WhiteTexture(int32_t w, int32_t h) {
        // Every byte is 255, which makes an opaque white texture.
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
    // Box bounds are inclusive. The texture drawn with origin (1, 1) at (10, 10) and scale 2
    // starts at 10 − 2 = 8 and spans 6 by 4, giving 8…13 and 8…11. The line from 1 to 9 lights
    // only 1…8.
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
        // Clearing before each row lets Box see only that row's drawing.
        g_.renderer->Clear(0xFF000000, true, true);
        c.draw();
        EXPECT_EQ(Box(), c.box) << c.what;
    }
}

TEST_F(RendererTest, DepthClearsHoldWhetherTheDepthTestWasOnOrOffWhenTheyWereMade) {
    Renderer& r = *g_.renderer;
    const auto quad = [&](float z) {
        const TexVertex c[4] = {{0, 0, z, 0xFFFFFFFF, 0, 0},
                                {32, 0, z, 0xFFFFFFFF, 0, 0},
                                {32, 24, z, 0xFFFFFFFF, 0, 0},
                                {0, 24, z, 0xFFFFFFFF, 0, 0}};
        r.DrawQuad(-1, c);
    };
    // Both passes must give the same box, whether or not the depth test is on during the clears.
    for (const bool testDuringClear : {false, true}) {
        // Near everywhere, then the left half's depth cleared: only there a far quad passes.
        r.SetDepthState(true, true);
        quad(-100);
        r.SetDepthState(testDuringClear, true);
        // Clearing colour alone wipes the near quad's white but keeps its depth.
        r.Clear(0xFF000000, true, false);
        r.SetViewport(0, 0, 16, 24);
        // Clearing depth alone, inside the 16-column viewport, resets depth only in the left half.
        // The far quad can pass only there.
        r.Clear(0xFF000000, false, true);
        r.SetViewport(0, 0, 32, 24);
        r.SetDepthState(true, true);
        quad(100);
        EXPECT_EQ(Box(), (std::array<int, 4>{0, 0, 15, 23})) << "depth test during the clear " << testDuringClear;
        // Leaves the depth test off for whatever runs next.
        r.SetDepthState(false, true);
    }
}

TEST_F(RendererTest, DrawsThatShareTextureAndStateGoOutInOneCall) {
    Renderer& r = *g_.renderer;
    const int32_t a = WhiteTexture(2, 2), b = WhiteTexture(2, 2);
    r.Flush();
    const uint64_t start = r.DrawCalls();
    // 100 draws of one texture at changing positions go out as one call.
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
    // The untextured rectangle, ellipse and triangle share one call, and the rectangle after the
    // blend change needs another: 11 + 2 = 13.
    EXPECT_EQ(r.DrawCalls() - start, 13u);
}

TEST_F(RendererTest, QuadsThatCannotChangeAPixelAreLeftOutAndOthersAreNot) {
    Renderer& r = *g_.renderer;
    const int32_t tex = WhiteTexture(4, 4);
    struct Case {
        const char* what;
        std::function<void()> state;  // set before the quad, undone after it
        std::array<float, 4> box;     // the quad's left, top, right and bottom
        uint32_t color;
        bool drawn;                   // whether it goes to the device (and then changes pixels)
    };
    // Fully clear quads are skipped under the default and the 5, 2 blends. They are kept when the
    // blend, texture alpha or a depth write can still change something, and dropped again when the
    // alpha test would discard them. Quads wholly outside the 32×24 view are skipped, but one
    // reaching row 23 or column 0 is kept.
    const Case cases[] = {
        {"clear, normal blending", [] {}, {2, 2, 9, 8}, 0x00FFFFFF, false},
        {"clear, additive blending", [&] { r.SetBlend(5, 2); }, {2, 2, 9, 8}, 0x00FFFFFF, false},
        {"clear, blending by the inverse source colour", [&] { r.SetBlend(5, 4); }, {2, 2, 9, 8}, 0x00FFFFFF, true},
        {"clear vertices, but the texture's own alpha", [&] { r.SetTextureBlending(false); }, {2, 2, 9, 8}, 0x00FFFFFF,
         true},
        {"clear, written to the depth buffer", [&] { r.SetDepthState(true, true); }, {2, 2, 9, 8}, 0x00FFFFFF, true},
        {"clear, depth written but the alpha test on",
         [&] { r.SetDepthState(true, true), r.SetAlphaTest(true); }, {2, 2, 9, 8}, 0x00FFFFFF, false},
        {"nearly clear", [] {}, {2, 2, 9, 8}, 0x08FFFFFF, true},
        {"wholly left of the view", [] {}, {-20, 2, -3, 8}, 0xFFFFFFFF, false},
        {"wholly right of the view", [] {}, {35, 2, 60, 8}, 0xFFFFFFFF, false},
        {"wholly below the view", [] {}, {2, 27, 9, 40}, 0xFFFFFFFF, false},
        {"reaching the last row", [] {}, {2, 22.9f, 9, 40}, 0xFFFFFFFF, true},
        {"reaching the first column", [] {}, {-20, 2, 0.6f, 8}, 0xFFFFFFFF, true},
    };
    for (const Case& c : cases) {
        r.Clear(0xFF808080, true, true);
        std::vector<uint8_t> before, after;
        ASSERT_TRUE(r.ReadRegion(0, 0, 32, 24, before));
        c.state();
        const auto [l, t, rt, b] = c.box;
        const TexVertex q[4] = {{l, t, 0, c.color, 0, 0}, {rt, t, 0, c.color, 1, 0}, {rt, b, 0, c.color, 1, 1},
                                {l, b, 0, c.color, 0, 1}};
        r.DrawQuad(tex, q);
        // HasPending shows whether DrawQuad kept the quad for the device. It is read straight
        // after the draw, before anything else runs.
        EXPECT_EQ(r.HasPending(), c.drawn) << c.what;
        // Puts back the state every row starts from, before the pixels are read.
        r.SetBlend(5, 6), r.SetTextureBlending(true), r.SetDepthState(false, true), r.SetAlphaTest(false);
        ASSERT_TRUE(r.ReadRegion(0, 0, 32, 24, after));
        // The depth-only case changes no colour; every other drawn case shows.
        if (!c.drawn) {
            EXPECT_EQ(before, after) << c.what;
        } else if (std::string(c.what).find("depth") == std::string::npos) {
            EXPECT_NE(before, after) << c.what;
        }
    }
}

TEST_F(RendererTest, TextureTableReusesSlotsAndRefusesBadSizes) {
    Renderer& r = *g_.renderer;
    const int32_t a = WhiteTexture(100, 50);
    ASSERT_GE(a, 0);
    // A 100-wide texture has a width ratio of 1, and so does id 12345, which holds no texture.
    EXPECT_DOUBLE_EQ(r.TextureWidthRatio(a), 1.0);
    EXPECT_DOUBLE_EQ(r.TextureWidthRatio(12345), 1.0);
    // A zero width is refused with -1, as is a side one past kMaxTextureSide.
    EXPECT_EQ(r.TextureCreateAndFill(0, 5, nullptr), -1);
    EXPECT_EQ(r.TextureCreateEmpty(kMaxTextureSide + 1, 1, false), -1);
    r.TextureFree(a);
    EXPECT_FALSE(r.TextureExists(a));
    // The freed slot is handed out again to the next texture.
    EXPECT_EQ(WhiteTexture(1, 1), a);
    // Drawing a missing texture, NaN and absurd coordinates draws nothing harmful.
    GR_Texture_Draw_Simple(g_, 999, 0, 0);
    Draw_Rectangle(g_, NAN, 0, 1e300, -1e300, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false);
    GR_Texture_Draw_Tiled(g_, a, 0, 0, 0, 0, 1, 1, true, true, -1e18, -1e18, 1e18, 1e18, 0xFFFFFF, 1);
    // Nothing is checked here: these calls only need to run through.
    r.Flush();
}

TEST_F(RendererTest, UserPrimitivesDropVerticesPastTheLimitAndUnknownKinds) {
    // Kind 7 is not a primitive kind, so its vertex is dropped and nothing lights.
    Prim_Begin(g_, 7, -1);
    Prim_Vertex(g_, 0, 0, 0xFFFFFFFF, 0, 0);
    Prim_End(g_);
    EXPECT_EQ(Box()[2], -1);
    Prim_Begin(g_, pr_pointlist, -1);
    for (int i = 0; i < 1100; ++i) Prim_Vertex(g_, i % 32, 0, 0xFFFFFFFF, 0, 0);
    // Of the 1100 points, only kMaxPrimitiveVertices are kept. Because x repeats every 32, they
    // still light 0…31 on row 0.
    EXPECT_EQ(g_.state.primCount, kMaxPrimitiveVertices);
    Prim_End(g_);
    EXPECT_EQ(Box(), (std::array<int, 4>{0, 0, 31, 0}));
}

// An image whose edge texels differ from its inside and from its neighbours on the page.
std::vector<uint8_t> Pattern(int32_t w, int32_t h, uint8_t salt) {
    // salt shifts red and green so two patterns differ everywhere. Blue is 255 only on the edge
    // texels, and alpha cycles 255, 235, 215 with (x + y) mod 3.
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
            p[0] = static_cast<uint8_t>(40 * x + salt);
            p[1] = static_cast<uint8_t>(50 * y + 3 * salt);
            p[2] = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? 255 : 0;
            p[3] = static_cast<uint8_t>(255 - 20 * ((x + y) % 3));
        }
    return px;
}

TEST_F(RendererTest, PackedImagesDrawTheSamePixelsAsTexturesOfTheirOwn) {
    Renderer& r = *g_.renderer;
    const std::vector<uint8_t> img = Pattern(5, 4, 0), other = Pattern(3, 3, 99);
    const int32_t own = r.TextureCreateAndFill(5, 4, img.data());
    // Packing the other image just before and after the tested one gives it neighbours on the
    // atlas page whose texels differ.
    const int32_t before = r.TextureCreateAndFill(3, 3, other.data(), false, true);
    const int32_t packed = r.TextureCreateAndFill(5, 4, img.data(), false, true);
    const int32_t after = r.TextureCreateAndFill(3, 3, other.data(), false, true);
    // The same image again far into a grown page, where page coordinates are largest.
    const std::vector<uint8_t> filler(static_cast<size_t>(1500) * 1500 * 4, 77);
    ASSERT_GE(r.TextureCreateAndFill(1500, 1500, filler.data(), false, true), 0);
    const int32_t far = r.TextureCreateAndFill(5, 4, img.data(), false, true);
    ASSERT_TRUE(own >= 0 && before >= 0 && packed >= 0 && after >= 0 && far >= 0);
    ASSERT_GT(r.Texture(far)->ax + r.Texture(far)->ay, 1000);
    ASSERT_GE(r.Texture(packed)->page, 0);
    // The unpacked texture has page -1, while the packed copy keeps its width of 5 and a width
    // ratio of 1.
    EXPECT_EQ(r.Texture(own)->page, -1);
    EXPECT_EQ(r.Texture(packed)->wt, 5);
    EXPECT_DOUBLE_EQ(r.TextureWidthRatio(packed), 1.0);
    const uint32_t w = 0xFFFFFFFF;
    struct Case {
        const char* what;
        std::function<void(int32_t)> draw;
    };
    const Case cases[] = {
        {"at its size", [&](int32_t t) { GR_Texture_Draw_Simple(g_, t, 3, 2); }},
        {"scaled up, edges half a texel out",
         [&](int32_t t) { GR_Texture_Draw(g_, t, 0, 0, 1, 1, 5, 4, 0, 0xFFFFFF, 1); }},
        {"mirrored and turned",
         [&](int32_t t) { GR_Texture_Draw(g_, t, 2, 2, 16, 12, -3, 3, 1.5707963267948966, 0xFFFFFF, 1); }},
        {"a part inside",
         [&](int32_t t) { GR_Texture_Draw_Part(g_, t, 1, 1, 3, 2, 4, 4, 4, 4, 0, 0xFFFFFF, 1); }},
        {"a part reaching past the image",
         [&](int32_t t) { GR_Texture_Draw_Part(g_, t, -2, -1, 9, 7, 2, 2, 2, 2, 0, 0xFFFFFF, 1); }},
        {"tiled",
         [&](int32_t t) {
             GR_Texture_Draw_Tiled(g_, t, 0, 0, 1, 1, 2, 1, true, true, 0, 0, 32, 24, 0xFFFFFF, 1);
         }},
        {"primitive with repeat",
         [&](int32_t t) {
             r.SetTextureRepeat(true);
             Prim_Begin(g_, pr_trianglestrip, t);
             Prim_Vertex(g_, 0, 0, w, -0.5, 0);
             // The u coordinates run from -0.5 to 2.5, so with repeat on the image tiles three
             // times across. A packed copy must repeat only its own part of the page.
             Prim_Vertex(g_, 30, 0, w, 2.5, 0);
             Prim_Vertex(g_, 0, 20, w, -0.5, 3);
             Prim_Vertex(g_, 30, 20, w, 2.5, 3);
             Prim_End(g_);
             r.SetTextureRepeat(false);
         }},
    };
    // The texture of its own gives the reference pixels. Both packed copies must match them byte
    // for byte, with and without interpolation, so no neighbour's texels may leak in.
    for (bool smooth : {false, true}) {
        r.SetInterpolation(smooth);
        for (const Case& c : cases) {
            std::vector<uint8_t> want, got;
            r.Clear(0xFF000000, true, true);
            c.draw(own);
            ASSERT_TRUE(r.ReadRegion(0, 0, 32, 24, want));
            for (int32_t id : {packed, far}) {
                r.Clear(0xFF000000, true, true);
                c.draw(id);
                ASSERT_TRUE(r.ReadRegion(0, 0, 32, 24, got));
                EXPECT_TRUE(want == got)
                    << c.what << (smooth ? ", interpolated" : "") << (id == far ? ", far" : "");
            }
        }
    }
    r.SetInterpolation(false);
}

TEST_F(RendererTest, DifferentPackedImagesGoOutInOneCallAndFreedOnesLeaveNoPixels) {
    Renderer& r = *g_.renderer;
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, blue[4] = {0, 0, 255, 255};
    const int32_t a = r.TextureCreateAndFill(1, 1, red, false, true);
    const int32_t b = r.TextureCreateAndFill(1, 1, green, false, true);
    r.Flush();
    const uint64_t start = r.DrawCalls();
    // Twenty draws alternating between two packed images on one page go out as one call.
    for (int i = 0; i < 20; ++i) GR_Texture_Draw(g_, i % 2 ? a : b, 0, 0, i, 0, 1, 2, 0, 0xFFFFFF, 1);
    r.Flush();
    EXPECT_EQ(r.DrawCalls() - start, 1u);
    EXPECT_EQ(r.AtlasPages(), 1);
    EXPECT_LT(r.AtlasPageSide(0), r.AtlasSide());  // a page starts small
    // An empty page starts over: the next image takes the first place and shows only itself.
    const RTexture first = *r.Texture(a);
    r.TextureFree(a);
    r.TextureFree(b);
    // Once a and b are freed the page is empty, and the blue image is put at a's old place.
    const int32_t c = r.TextureCreateAndFill(1, 1, blue, false, true);
    EXPECT_EQ(r.Texture(c)->ax, first.ax);
    EXPECT_EQ(r.Texture(c)->ay, first.ay);
    r.SetInterpolation(true);
    r.Clear(0xFF000000, true, true);
    // An interpolated, turned draw at scale 6 would pick up any red or green left on the page. The
    // checks want red and green 0 everywhere and blue at pixel (7, 7).
    GR_Texture_Draw(g_, c, 0, 0, 4, 4, 6, 6, 0.3, 0xFFFFFF, 1);
    std::vector<uint8_t> px;
    ASSERT_TRUE(r.ReadRegion(0, 0, 32, 24, px));
    for (size_t i = 0; i < px.size(); i += 4) EXPECT_TRUE(px[i] == 0 && px[i + 1] == 0) << i / 4;
    EXPECT_EQ(px[static_cast<size_t>((7 * 32 + 7) * 4) + 2], 255);
    r.SetInterpolation(false);
    // Larger than a page: a texture of its own.
    std::vector<uint8_t> wide(static_cast<size_t>(r.AtlasSide() + 1) * 4, 255);
    const int32_t big = r.TextureCreateAndFill(r.AtlasSide() + 1, 1, wide.data(), false, true);
    ASSERT_GE(big, 0);
    EXPECT_EQ(r.Texture(big)->page, -1);
}

TEST_F(RendererTest, ImagesMadeAndFreedOverAndOverKeepToOnePage) {
    Renderer& r = *g_.renderer;
    const std::vector<uint8_t> img = Pattern(5, 4, 7);
    const int32_t keep = r.TextureCreateAndFill(5, 4, img.data(), false, true);
    r.SetInterpolation(true);
    std::vector<uint8_t> want, got;
    // The kept image's pixels are recorded before the churn below.
    GR_Texture_Draw(g_, keep, 0, 0, 1, 1, 5, 4, 0, 0xFFFFFF, 1);
    ASSERT_TRUE(r.ReadRegion(0, 0, 32, 24, want));
    const RTexture first = *r.Texture(keep);
    // With its padding each image takes a quarter of the page side, so 4 × 4 = 16 fill it.
    const int32_t side = r.AtlasSide() / 4 - 2 * kAtlasPad;  // 16 fill a page
    const std::vector<uint8_t> big(static_cast<size_t>(side) * side * 4, 200);
    int32_t last = -1;
    // Each round makes a big image and then frees the one before, so at most two are live at once.
    // The atlas ends with one page.
    for (int i = 0; i < 40; ++i) {
        const int32_t id = r.TextureCreateAndFill(side, side, big.data(), false, true);
        ASSERT_GE(id, 0);
        if (last >= 0) r.TextureFree(last);
        last = id;
        ASSERT_GE(r.Texture(id)->page, 0) << i;
    }
    EXPECT_EQ(r.AtlasPages(), 1);
    // The kept image moved when its page grew or was packed anew, and still draws the same.
    EXPECT_FALSE(r.Texture(keep)->ax == first.ax && r.Texture(keep)->ay == first.ay);
    r.Clear(0xFF000000, true, true);
    GR_Texture_Draw(g_, keep, 0, 0, 1, 1, 5, 4, 0, 0xFFFFFF, 1);
    ASSERT_TRUE(r.ReadRegion(0, 0, 32, 24, got));
    // The kept image moved on the page, yet it must still draw the same pixels as before.
    EXPECT_TRUE(want == got);
    r.SetInterpolation(false);
}

}  // namespace
}  // namespace brindle
