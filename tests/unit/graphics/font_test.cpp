// The font record laid out by hand, the font's glyph rules, the atlas packing, outline fonts
// rasterised from an installed face, sprite fonts and code pages.
#include <gtest/gtest.h>

#include <cmath>

#include "../layout_bytes.h"
#include "base/codepage.h"
#include "graphics/font.h"
#include "stream/stream.h"
#include "world/sprites.h"

namespace brindle {
namespace {

using test::HandBytes;

// A record with two glyphs, character set 204, antialiasing 0 (stored as 1) and an atlas block two
// bytes longer than 4×2.
HandBytes Record(int32_t version, uint32_t first, int32_t bw, int32_t bh, size_t atlasBytes) {
    HandBytes h;
    h.Int(version).Str("Tahoma").Int(10).Bool(true).Bool(false).Word(first).Int(126);
    for (int c = 0; c < 256; ++c) {
        if (c == 'A')
            h.Int(1).Int(2).Int(3).Int(4).Int(5).Int(-1);
        else if (c == 'B')
            h.Int(0).Int(0).Int(2).Int(9).Int(3).Int(0);
        else
            h.Int(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    }
    std::vector<uint8_t> atlas(atlasBytes);
    for (size_t i = 0; i < atlas.size(); ++i) atlas[i] = static_cast<uint8_t>(10 * i);
    h.Int(bw).Int(bh).Block(atlas);
    return h;
}

TEST(FontRecord, ReadsTheLayout) {
    const HandBytes h = Record(800, 32u | (204u << 16) | (1u << 24), 4, 2, 10);
    CStream s(h.b);
    CFont f;
    ASSERT_TRUE(f.LoadFromStream(s));
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_EQ(f.s_name, "Tahoma");
    EXPECT_EQ(f.s_size, 10);
    EXPECT_TRUE(f.s_bold);
    EXPECT_FALSE(f.s_italic);
    EXPECT_EQ(f.s_first, 32);
    EXPECT_EQ(f.s_last, 126);
    EXPECT_EQ(f.s_charset, 204);
    EXPECT_EQ(f.s_AntiAlias, 0);
    EXPECT_EQ(f.s_spr, -1);
    EXPECT_EQ((std::array{f.s_x['A'], f.s_y['A'], f.s_w['A'], f.s_h['A'], f.s_shift['A'], f.s_offset['A']}),
              (std::array{1, 2, 3, 4, 5, -1}));
    EXPECT_EQ(f.s_FontHeight, 9);
    EXPECT_EQ(f.s_bw, 4);
    EXPECT_EQ(f.s_bh, 2);
    EXPECT_EQ(f.s_bytes, (std::vector<uint8_t>{0, 10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(f.CharsetToCodePage(), 1251);

    // The record object writes back the very bytes.
    CStream again(h.b);
    FontRecord r;
    ASSERT_TRUE(r.LoadFromStream(again));
    CStream out;
    r.SaveToStream(out);
    EXPECT_EQ(out.Data(), h.b);
}

TEST(FontRecord, UnsetHighBitsAndBadRecords) {
    CFont f;
    CStream plain(Record(800, 40, 4, 2, 8).b);
    ASSERT_TRUE(f.LoadFromStream(plain));
    EXPECT_EQ(f.s_first, 40);
    EXPECT_EQ(f.s_charset, 1);
    EXPECT_EQ(f.s_AntiAlias, 3);

    CStream wrongVersion(Record(810, 32, 4, 2, 8).b);
    EXPECT_FALSE(f.LoadFromStream(wrongVersion));
    CStream shortAtlas(Record(800, 32, 4, 2, 7).b);  // missing glyph data
    EXPECT_FALSE(f.LoadFromStream(shortAtlas));
    CStream negative(Record(800, 32, -4, -2, 8).b);
    EXPECT_FALSE(f.LoadFromStream(negative));
    CStream absurd(Record(800, 32, 1 << 30, 1 << 30, 8).b);
    EXPECT_FALSE(f.LoadFromStream(absurd));
    HandBytes cut = Record(800, 32, 4, 2, 8);
    cut.b.resize(cut.b.size() / 2);
    CStream truncated(cut.b);
    EXPECT_THROW(f.LoadFromStream(truncated), StreamError);
}

TEST(Font, AtlasSizeSearch) {
    using Cells = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        Cells cells;
        std::pair<int32_t, int32_t> size;
    };
    const Case cases[] = {
        {{}, {1, 1}},
        {{{10, 10}}, {16, 16}},              // 32×16 fits, then 16×16; 16×8 is too low
        {Cells(100, {10, 12}), {256, 128}},  // 21 cells a row, 5 rows: 68 high; 10 a row at 128 need 138
        {{{3000, 5}}, {2048, 2048}},         // wider than any candidate: nothing fits
    };
    for (const Case& c : cases) EXPECT_EQ(Font_AtlasSize(c.cells), c.size) << c.cells.size();
}

// Every drawn cell lies inside the atlas and no two cells overlap.
void ExpectCellsInside(const CFont& f) {
    for (int a = f.s_first; a <= f.s_last; ++a) {
        if (f.s_w[a] <= 0 || f.s_h[a] <= 0) continue;
        EXPECT_GE(f.s_x[a], 0);
        EXPECT_LE(f.s_x[a] + f.s_w[a], f.s_bw) << a;
        EXPECT_LE(f.s_y[a] + f.s_h[a], f.s_bh) << a;
        for (int b = a + 1; b <= f.s_last; ++b) {
            if (f.s_w[b] <= 0 || f.s_h[b] <= 0 || f.s_w[b] * f.s_h[b] == 1) continue;
            const bool apart = f.s_x[a] + f.s_w[a] <= f.s_x[b] || f.s_x[b] + f.s_w[b] <= f.s_x[a] ||
                               f.s_y[a] + f.s_h[a] <= f.s_y[b] || f.s_y[b] + f.s_h[b] <= f.s_y[a];
            EXPECT_TRUE(apart) << a << " and " << b;
        }
    }
}

TEST(Font, RasterisesAnInstalledFace) {
    CFont f;
    f.CreateFont("DejaVu Sans", 12, false, false, 32, 127);
    ASSERT_GT(f.s_FontHeight, 10);
    EXPECT_EQ(f.s_charset, 1);
    EXPECT_EQ(f.s_AntiAlias, 3);
    EXPECT_GT(f.s_shift['W'], f.s_shift['i']);
    EXPECT_GT(f.s_w[' '], 0);  // the space gets its advance as its cell
    EXPECT_EQ(f.s_shift[' '], f.s_w[' ']);
    EXPECT_EQ(f.s_bytes.size(), static_cast<size_t>(f.s_bw) * f.s_bh);
    EXPECT_LE(f.s_bw, 256);
    ExpectCellsInside(f);
    // "A" has ink and its cell holds it; the space's cell stays empty.
    int ink = 0, spaceInk = 0;
    for (int y = 0; y < f.s_h['A']; ++y)
        for (int x = 0; x < f.s_w['A']; ++x) ink += f.s_bytes[(f.s_y['A'] + y) * f.s_bw + f.s_x['A'] + x] > 0;
    for (int y = 0; y < f.s_h[' ']; ++y)
        for (int x = 0; x < f.s_w[' ']; ++x)
            spaceInk += f.s_bytes[(f.s_y[' '] + y) * f.s_bw + f.s_x[' '] + x] > 0;
    EXPECT_GT(ink, 10);
    EXPECT_EQ(spaceInk, 0);

    CFont bold;
    bold.CreateFont("DejaVu Sans", 12, true, false, 32, 127);
    EXPECT_GE(bold.s_shift['W'], f.s_shift['W']);
}

TEST(Font, AbsurdRangesAndSizes) {
    CFont wide;
    wide.CreateFont("DejaVu Sans", 10, false, true, -50, 1000);
    EXPECT_EQ(wide.s_first, 0);
    EXPECT_EQ(wide.s_last, 255);
    ExpectCellsInside(wide);

    CFont empty;
    empty.CreateFont("DejaVu Sans", 10, false, false, 200, 100);
    EXPECT_EQ(empty.TextWidth("abc"), 3 * empty.s_shift[200]);

    CFont huge;
    huge.CreateFont("DejaVu Sans", 1000000, false, false, 65, 70);
    ExpectCellsInside(huge);
    EXPECT_LE(huge.s_bw, kFontAtlasMax);

    CFont negative;
    negative.CreateFont("no such face at all", -9, false, false, 32, 40);
    EXPECT_GE(negative.s_FontHeight, 0);  // fontconfig falls back to an installed face
}

TEST(Font, SpriteFont) {
    CSprite spr;
    TBitmap32 a(6, 8), blank(6, 8);
    a.SetPixel(2, 1, TColor32{0, 0, 0, 255});
    a.SetPixel(4, 5, TColor32{0, 0, 0, 255});
    spr.i_bitmap = {a, blank};
    CFont prop;
    prop.CreateFromSprite(&spr, 3, 65, true, 1);
    EXPECT_EQ(prop.s_spr, 3);
    EXPECT_EQ(prop.s_first, 65);
    EXPECT_EQ(prop.s_last, 66);
    EXPECT_EQ(prop.s_FontHeight, 8);
    EXPECT_EQ(prop.s_AntiAlias, 0);
    EXPECT_EQ(prop.s_shift['A'], 4 + 1 - 2);
    EXPECT_EQ(prop.s_offset['A'], -2);
    EXPECT_EQ(prop.s_shift['B'], 1 - 6 + 1);  // a fully transparent image: sep - width + 1
    CFont fixed;
    fixed.CreateFromSprite(&spr, 3, 300, false, 2);
    EXPECT_EQ(fixed.s_first, 255);
    EXPECT_EQ(fixed.s_last, 255);
    EXPECT_EQ(fixed.s_shift[255], 8);
    CFont none;
    none.CreateFromSprite(nullptr, 3, 65, true, 1);
    EXPECT_EQ(none.s_spr, -1);
    EXPECT_EQ(none.s_first, 32);
}

TEST(CodePage, ConvertsText) {
    struct Case {
        int32_t charset;
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {1, "abc", "abc"},
        {1, "\u00E9\u20AC", "\xE9\x80"},
        {0, "\u00E9", "\xE9"},
        {204, "\u0410\u044F", "\xC0\xFF"},
        {1, "\u0410", "?"},           // a character the code page lacks
        {128, "\u65E5", "\x93\xFA"},  // a double-byte character gives two bytes
        {238, "\u0159", "\xF8"},
        {1, "\x81", "\x81"},  // a byte that is no UTF-8 stays that byte
        {1, std::string("a\0b", 3), "a"},
        {77, "\u00E9", "\xE9"},  // sets the table does not name read as the ANSI code page
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodePage_FromUtf8(CharsetToCodePage(c.charset), c.utf8), c.bytes)
            << c.charset << " " << c.utf8;
    EXPECT_EQ(CodePage_FromUtf8(1252, std::string_view("a\0b", 3)), "a");
    EXPECT_EQ(CodePage_ByteToUtf8(1251, 0xC0), "\u0410");
    EXPECT_EQ(CodePage_ByteToUtf8(1252, 0x80), "\u20AC");
}

}  // namespace
}  // namespace brindle
