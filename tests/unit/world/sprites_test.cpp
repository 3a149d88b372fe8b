// Sprite, mask, bitmap and background records written byte by byte, mask building, the PNG
// writer and image files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "stream/stream.h"
#include "world/backgrounds.h"
#include "world/image_files.h"
#include "world/sprites.h"

namespace brindle {
namespace {

// Little-endian int32 words, the way the records store them.
struct Bytes {
    // Builds a record by hand for the stream readers below.
    std::vector<uint8_t> b;
    Bytes& I(int32_t v) {
        // The cast to uint32_t makes the shift defined for negative values, so −1 appends four
        // 0xFF bytes.
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
        return *this;
    }
    Bytes& Raw(std::initializer_list<uint8_t> v) {
        b.insert(b.end(), v);
        return *this;
    }
};

// A 2×1 bitmap record: an opaque red pixel, then a transparent one.
Bytes& Bitmap2x1(Bytes& w) {
    // Version 800, width 2, height 1, then 8, the byte length of the pixel block that follows.
    return w.I(800).I(2).I(1).I(8).Raw({0, 0, 255, 255, 0, 0, 0, 0});
}

TEST(SpriteRecord, ReadsEachVersionFromHandWrittenBytes) {
    // The two versions differ only by the reserved word that 810 writes after the images.
    for (int32_t version : {800, 810}) {
        Bytes w;
        w.I(version).I(1).I(0).I(2);  // origin (1, 0), two subimages
        Bitmap2x1(w);
        Bitmap2x1(w);
        if (version == 810) w.I(77);  // reserved word
        w.I(0);                      // one shared mask
        w.I(800).I(2).I(1).I(0).I(0).I(0).I(0);  // 2×1, box Left 0, Right 0, Bottom 0, Top 0
        w.I(1).I(0);                              // row 0: solid, clear
        CStream s(w.b);
        CSprite spr;
        ASSERT_TRUE(spr.LoadFromStream(s)) << version;
        // Remaining 0 shows the reader used every byte, including the mask rows.
        EXPECT_EQ(s.Remaining(), 0u);
        EXPECT_EQ(spr.Count(), 2);
        EXPECT_EQ(spr.GetWidth(), 2);
        EXPECT_EQ(spr.i_xorig, 1);
        EXPECT_EQ(spr.i_bitmap[0].GetPixel(0, 0), (TColor32{0, 0, 255, 255}));
        ASSERT_EQ(spr.i_mask.size(), 1u);
        EXPECT_TRUE(spr.i_mask[0].Get(0, 0));
        EXPECT_FALSE(spr.i_mask[0].Get(1, 0));
        EXPECT_EQ(spr.i_bbox, (TRect{0, 0, 0, 0}));
        // Writing back with the same version and reserved word gives exactly the bytes that were
        // read.
        CStream again;
        spr.SaveToStream(again, version, 77);
        EXPECT_EQ(again.Data(), w.b);
    }
}

TEST(SpriteRecord, MaskBoxIsStoredLeftRightBottomTop) {
    Bytes w;
    w.I(800).I(3).I(2).I(1).I(2).I(1).I(0);  // Left 1, Right 2, Bottom 1, Top 0
    // Six words fill the 3×2 mask row by row, alternating 0 and 1.
    for (int i = 0; i < 6; ++i) w.I(i % 2);
    CStream s(w.b);
    TMask m;
    ASSERT_TRUE(m.LoadFromStream(s));
    // TRect lists left, top, right, bottom, so the stored Left 1, Right 2, Bottom 1, Top 0 becomes
    // {1, 0, 2, 1}.
    EXPECT_EQ(m.Box(), (TRect{1, 0, 2, 1}));
    EXPECT_TRUE(m.Get(1, 0));   // row 0: 0 1 0
    EXPECT_TRUE(m.Get(0, 1));   // row 1: 1 0 1
    EXPECT_FALSE(m.Get(0, 0));
}

// A mask box past the mask's own size is kept on the mask, so a precise test between two such
// instances never scans a box of billions of pixels.
TEST(SpriteRecord, MaskBoxStaysOnTheMask) {
    Bytes w;
    w.I(800).I(0).I(0).I(1);
    Bitmap2x1(w);
    // Each of the four box values lies far outside the 2×1 mask.
    w.I(0).I(800).I(2).I(1).I(-1000000000).I(1000000000).I(2000000000).I(-7);  // Left, Right, Bottom, Top
    w.I(1).I(1);
    CStream s(w.b);
    CSprite spr;
    ASSERT_TRUE(spr.LoadFromStream(s));
    // Clamped to the 2×1 mask: right 1, every other side 0.
    EXPECT_EQ(spr.i_mask[0].Box(), (TRect{0, 0, 1, 0}));
    EXPECT_EQ(spr.i_bbox, (TRect{0, 0, 1, 0}));
    // Separate masks far larger than the 2×1 images: their boxes stay on the images.
    Bytes t;
    t.I(800).I(0).I(0).I(2);
    Bitmap2x1(t);
    Bitmap2x1(t);
    t.I(1);
    // A 400×1 mask with right 399, followed by a 1×400 mask with bottom 399.
    t.I(800).I(400).I(1).I(0).I(399).I(0).I(0);
    for (int i = 0; i < 400; ++i) t.I(1);
    t.I(800).I(1).I(400).I(0).I(0).I(399).I(0);
    for (int i = 0; i < 400; ++i) t.I(1);
    CStream ts(t.b);
    ASSERT_TRUE(spr.LoadFromStream(ts));
    // The sprite box is the union of the mask boxes, and both are held to the 2×1 images.
    EXPECT_EQ(spr.i_bbox, (TRect{0, 0, 1, 0}));
    // A mask of no columns and 2^31 − 1 rows reads at once as an empty mask.
    Bytes e;
    e.I(800).I(0).I(0x7fffffff).I(0).I(0).I(0).I(0);
    CStream es(e.b);
    TMask m;
    ASSERT_TRUE(m.LoadFromStream(es));
    // The zero width leaves nothing to read per row, so the huge height needs no bytes.
    EXPECT_EQ(m.Width(), 0);
    EXPECT_FALSE(m.Get(0, 0));
}

TEST(SpriteRecord, BadRecordsFailWithoutCrashing) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes w;
        w.I(700);
        cases.push_back({"version", w});
    }
    {
        Bytes w;  // 2×1 image whose block holds one pixel
        w.I(800).I(0).I(0).I(1).I(800).I(2).I(1).I(4).Raw({1, 2, 3, 4}).I(0);
        cases.push_back({"image sizes disagree with its data", w});
    }
    {
        Bytes w;  // a mask of 1000×1000 with nothing after it
        w.I(800).I(0).I(0).I(1);
        Bitmap2x1(w);
        w.I(0).I(800).I(1000).I(1000).I(0).I(0).I(0).I(0);
        cases.push_back({"mask larger than its bytes", w});
    }
    {
        Bytes w;  // a count of images the bytes cannot hold
        w.I(800).I(0).I(0).I(0x7fffffff);
        cases.push_back({"image count", w});
    }
    {
        Bytes w;  // subimages of different sizes
        w.I(800).I(0).I(0).I(2);
        Bitmap2x1(w);
        w.I(800).I(1).I(1).I(4).Raw({1, 2, 3, 4});
        w.I(0);
        cases.push_back({"different sizes", w});
    }
    // A false return and a thrown StreamError both count as a rejected record.
    for (const Case& c : cases) {
        CStream s(c.bytes.b);
        CSprite spr;
        bool ok = true;
        try {
            ok = spr.LoadFromStream(s);
        } catch (const StreamError&) {
            ok = false;
        }
        EXPECT_FALSE(ok) << c.what;
    }
}

TEST(BackgroundRecord, ReadsHandWrittenBytes) {
    Bytes w;
    // Backgrounds use version 710; the same 2×1 bitmap follows.
    w.I(710);
    Bitmap2x1(w);
    CStream s(w.b);
    CBackground b;
    ASSERT_TRUE(b.LoadFromStream(s));
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.i_bitmap.GetPixel(1, 0).a, 0);
    CStream again;
    b.SaveToStream(again);
    EXPECT_EQ(again.Data(), w.b);
    Bytes bad;
    bad.I(800);
    CStream s2(bad.b);
    // A sprite-style version of 800 is refused for a background.
    EXPECT_FALSE(b.LoadFromStream(s2));
}

// A w×h image, transparent except the listed opaque pixels.
TBitmap32 Image(int32_t w, int32_t h, std::initializer_list<std::pair<int, int>> opaque) {
    // Opaque pixels are all the same colour with alpha 255; every other pixel stays as the new
    // bitmap holds it.
    TBitmap32 bm(w, h);
    for (auto [x, y] : opaque) bm.SetPixel(x, y, {10, 20, 30, 255});
    return bm;
}

// Counts set mask pixels by scanning every column and row.
int CountSolid(const TMask& m) {
    int n = 0;
    for (int x = 0; x < m.Width(); ++x)
        for (int y = 0; y < m.Height(); ++y) n += m.Get(x, y);
    return n;
}

TEST(Masks, KindsAndBoxModes) {
    const TBitmap32 bm = Image(8, 8, {{2, 2}, {5, 5}});
    struct Case {
        int32_t bbmode, kind;
        TRect bbox, box;
        int solid;
    };
    // An automatic box fits the opaque pixels (2,2) to (5,5): precise keeps 2 pixels and a
    // rectangle fills 4×4 = 16. A full box covers all 8×8 = 64. The manual box −3..20 by 1..2 is
    // clamped to columns 0..7, giving 8×2 = 16. An ellipse over 8×8 sets 52 pixels, a diamond 24,
    // and the unknown kind 9 sets none.
    const Case cases[] = {
        {kBBoxAutomatic, kMaskPrecise, {}, {2, 2, 5, 5}, 2},
        {kBBoxAutomatic, kMaskRectangle, {}, {2, 2, 5, 5}, 16},
        {kBBoxFull, kMaskRectangle, {}, {0, 0, 7, 7}, 64},
        {kBBoxManual, kMaskRectangle, {-3, 1, 20, 2}, {0, 1, 7, 2}, 16},
        {kBBoxFull, kMaskEllipse, {}, {0, 0, 7, 7}, 52},
        {kBBoxFull, kMaskDiamond, {}, {0, 0, 7, 7}, 24},
        {kBBoxFull, 9, {}, {0, 0, 7, 7}, 0},
    };
    for (const Case& c : cases) {
        TMask m(&bm, c.bbmode, c.bbox, c.kind, 0);
        EXPECT_EQ(m.Box(), c.box) << c.bbmode << "/" << c.kind;
        EXPECT_EQ(CountSolid(m), c.solid) << c.bbmode << "/" << c.kind;
    }
}

TEST(Masks, TransparentImageLeavesAnInvertedBoxAndNoPixels) {
    CSprite spr;
    spr.i_bitmap.push_back(TBitmap32(4, 3));
    // A fully transparent 4×3 image finds no opaque pixel, so the box stays inverted at left 3,
    // top 2, right 0, bottom 0.
    spr.ComputeMask({});
    EXPECT_EQ(spr.i_bbox, (TRect{3, 2, 0, 0}));
    EXPECT_EQ(CountSolid(spr.i_mask[0]), 0);
    // Even a rectangle covering the whole image finds no collision.
    EXPECT_FALSE(spr.CheckCollisionRectangle(0, MaskPose{{-100, -100, 100, 100}}, {-100, -100, 100, 100}));
}

TEST(Masks, SharedMaskMergesIntoOneEllipseOverTheUnion) {
    CSprite spr;
    // Opaque corners of the two 9×9 images, together spanning (0,0) to (8,8).
    spr.i_bitmap = {Image(9, 9, {{0, 0}, {2, 2}}), Image(9, 9, {{6, 6}, {8, 8}})};
    MaskSettings s;
    s.kind = kMaskEllipse;
    // The shared mask takes the union box of both images, so its ellipse equals a full-box ellipse
    // over one image.
    spr.ComputeMask(s);
    EXPECT_EQ(spr.i_bbox, (TRect{0, 0, 8, 8}));
    TMask whole(&spr.i_bitmap[0], kBBoxFull, {}, kMaskEllipse, 0);
    EXPECT_EQ(spr.i_mask[0], whole);
    // With separate masks each image gets its own box, while the sprite box is still their union.
    s.sepmasks = true;
    spr.ComputeMask(s);
    ASSERT_EQ(spr.i_mask.size(), 2u);
    EXPECT_EQ(spr.i_bbox, (TRect{0, 0, 8, 8}));
    EXPECT_EQ(spr.i_mask[1].Box(), (TRect{6, 6, 8, 8}));
}

TEST(Masks, SpriteWithoutImages) {
    CSprite spr;
    spr.ComputeMask({});
    // With no images the sprite reports 1×1, has an empty box and never collides.
    EXPECT_EQ(spr.GetWidth(), 1);
    EXPECT_EQ(spr.GetHeight(), 1);
    EXPECT_EQ(spr.i_bbox, TRect{});
    EXPECT_FALSE(spr.CheckCollisionPoint(0, {}, 0, 0));
    CSprite other;
    other.i_bitmap = {Image(3, 2, {{0, 0}})};
    spr.AddFromSprite(other);
    EXPECT_EQ(spr.GetWidth(), 1);  // merged into a sprite without images: 1×1
    EXPECT_EQ(spr.Count(), 1);
}

TEST(Bitmap32, PngWriterLayoutAndRoundTrip) {
    TBitmap32 bm(3, 2);
    bm.SetPixel(0, 0, {1, 2, 3, 4});
    bm.SetPixel(2, 1, {200, 100, 50, 255});
    const std::vector<uint8_t> png = bm.EncodePng();
    // The fixed PNG signature followed by the IHDR chunk for this 3×2 image.
    const std::vector<uint8_t> head = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                       0,    0,   0,   3,   0,    0,    0,    2,    8, 6, 0, 0,  0};
    ASSERT_GT(png.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), png.begin()));
    // The empty IEND chunk with its fixed CRC ends the file.
    const std::vector<uint8_t> tail = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), png.end() - 12));
    // Decoding restores every pixel, including the partly transparent one.
    std::optional<TBitmap32> back = Image_DecodePng(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bm);
}

TEST(Bitmap32, StretchIsNearestAndTransparentPixelsGoBlack) {
    TBitmap32 bm(2, 1);
    bm.SetPixel(0, 0, {1, 2, 3, 255});
    bm.SetPixel(1, 0, {9, 9, 9, 0});
    // Stretching 2×1 to 4×2 doubles each pixel by nearest sampling: (1, 1) reads source (0, 0),
    // and (2, 0) reads the transparent source (1, 0), which becomes all zeros.
    bm.Stretch(4, 2);
    EXPECT_EQ(bm.GetPixel(1, 1), (TColor32{1, 2, 3, 255}));
    EXPECT_EQ(bm.GetPixel(2, 0), TColor32{});
}

TEST(SpriteFiles, StripFromPngAndBadFiles) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("brindle_sprites_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A 6×2 red strip with one green pixel at (3, 0); split into three 2×2 images, that pixel
    // lands at (1, 0) of image 1.
    TBitmap32 strip(6, 2);
    strip.Fill({0, 0, 255, 255});
    strip.SetPixel(3, 0, {0, 255, 0, 255});
    // A PNG saved under another extension is still PNG.
    ASSERT_TRUE(strip.SaveToImageFile((dir / "strip.bmp").string()));
    CSprite spr;
    // Three images from the strip with origin (1, 1); every pixel is opaque, so the box covers the
    // full 2×2.
    ASSERT_TRUE(spr.LoadFromFile((dir / "strip.bmp").string(), 3, false, false, 1, 1));
    EXPECT_EQ(spr.Count(), 3);
    EXPECT_EQ(spr.GetWidth(), 2);
    EXPECT_EQ(spr.i_bitmap[1].GetPixel(1, 0), (TColor32{0, 255, 0, 255}));
    EXPECT_EQ(spr.i_xorig, 1);
    EXPECT_EQ(spr.i_bbox, (TRect{0, 0, 1, 1}));
    // Background removal takes the bottom-left colour out.
    ASSERT_TRUE(spr.LoadFromFile((dir / "strip.bmp").string(), 3, true, false, 0, 0));
    EXPECT_EQ(spr.i_bitmap[0].GetPixel(0, 0).a, 0);
    EXPECT_EQ(spr.i_bitmap[1].GetPixel(1, 0).a, 255);
    {
        std::ofstream f(dir / "junk.png", std::ios::binary);
        f << "\x89PNG not really";
    }
    SpriteList list;
    // A file with only a PNG signature and a missing file both return −1 and add nothing to the
    // list.
    EXPECT_EQ(list.Add((dir / "junk.png").string(), 1, false, false, 0, 0), -1);
    EXPECT_EQ(list.Add((dir / "missing.png").string(), 1, false, false, 0, 0), -1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Add((dir / "strip.bmp").string(), 2, false, false, 0, 0), 0);
    // A sprite added from a file gets a generated name from its index.
    EXPECT_EQ(list.Name(0), "__newsprite0");
    EXPECT_EQ(list.Duplicate(0), 1);
    EXPECT_TRUE(list.Delete(0));
    // A deleted slot reads as <undefined>, and deleting it a second time fails.
    EXPECT_EQ(list.Name(0), "<undefined>");
    EXPECT_FALSE(list.Delete(0));
    // AddEmpty takes the next index, 2, and does not reuse the deleted slot 0.
    EXPECT_EQ(list.AddEmpty(), 2);
    // Assign fills slot 0 from sprite 1, the duplicate with two images.
    EXPECT_TRUE(list.Assign(0, 1));
    EXPECT_EQ(list.Data(0)->Count(), 2);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace brindle
