/*
 * Builds and stores the glyph tables and one-byte-per-pixel atlas of a CFont. CreateFont asks
 * FontRasterizer for the character behind each code byte and derives each cell's size, advance and
 * offset from the face metrics. It then lets Font_PackAtlas place the cells with Font_AtlasSize
 * and PackRows, and copies the coverage levels into the atlas. CreateFromSprite takes sizes from a
 * sprite's subimages instead, and FontRecord reads and writes the stored form, where first code,
 * character set and antialiasing share one integer. Text widths convert UTF-8 to the font's code
 * page and sum per-byte advances.
 */
#include "graphics/font.h"

#include <algorithm>
#include <limits>

#include "base/codepage.h"
#include "graphics/font_raster.h"
#include "stream/stream.h"
#include "world/sprites.h"

namespace brindle {

namespace {

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Decodes the first code point from the lead byte's range without checking continuation bytes; a
// sequence cut short yields the lead byte itself, and empty text yields 0. Example: C3 A9 gives
// 0x03 << 6 | 0x29 = 0xE9.
char32_t FirstChar(const std::string& utf8) {
    const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(utf8[i])); };
    if (utf8.empty()) return 0;
    if (b(0) < 0x80) return b(0);
    if (b(0) < 0xE0 && utf8.size() >= 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (b(0) < 0xF0 && utf8.size() >= 3) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    if (utf8.size() >= 4)
        return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    return b(0);
}

// Row packing of step 6: where each cell goes for a width, and the height used.
int32_t PackRows(const std::vector<std::pair<int32_t, int32_t>>& cells, int32_t width,
                 std::vector<std::pair<int32_t, int32_t>>* places) {
    // A cell starts a new row when it would reach the width; the next row starts 2 below the
    // tallest cell so far, and cells sit 2 apart. Example: width 10 and cells 4×3, 4×5, 4×2 give
    // (0,0), (0,5), (0,12) and height 14.
    int64_t x = 0, y = 0, row = 0;
    for (const auto& [w, h] : cells) {
        if (x + w >= width) {
            x = 0;
            y += row + 2;
            row = 0;
        }
        if (places) places->emplace_back(static_cast<int32_t>(x), Clamp32(y));
        row = std::max<int64_t>(row, h);
        x += w + 2;
    }
    return Clamp32(y + row);
}

}  // namespace

bool FontRecord::LoadFromStream(CStream& str) {
    version = str.ReadInteger();
    if (version != kFontVersion) return false;
    name = str.ReadString();
    size = str.ReadInteger();
    bold = str.ReadBoolean();
    italic = str.ReadBoolean();
    first = static_cast<uint32_t>(str.ReadInteger());
    last = str.ReadInteger();
    for (auto& g : glyphs)
        for (int32_t& v : g) v = str.ReadInteger();
    bw = str.ReadInteger();
    bh = str.ReadInteger();
    CStream block = str.ReadStream();
    atlas = std::move(block.Data());
    // The atlas must hold every pixel the sizes promise.
    return bw >= 0 && bh >= 0 && static_cast<uint64_t>(bw) * static_cast<uint64_t>(bh) <= atlas.size();
}

void FontRecord::SaveToStream(CStream& str) const {
    str.WriteInteger(version);
    str.WriteString(name);
    str.WriteInteger(size);
    str.WriteBoolean(bold);
    str.WriteBoolean(italic);
    str.WriteInteger(static_cast<int32_t>(first));
    str.WriteInteger(last);
    for (const auto& g : glyphs)
        for (int32_t v : g) str.WriteInteger(v);
    str.WriteInteger(bw);
    str.WriteInteger(bh);
    str.WriteStream(CStream(std::span<const uint8_t>(atlas)));
}

void CFont::Clear() {
    s_name.clear();
    s_size = 12;
    s_bold = s_italic = false;
    s_first = 32;
    s_last = 128;
    s_spr = -1;
    s_charset = 1;
    s_AntiAlias = 3;
    s_bw = s_bh = 0;
    s_bytes.clear();
    s_tex = -1;
}

void CFont::FromRecord(const FontRecord& r) {
    Clear();
    s_name = r.name;
    s_size = r.size;
    s_bold = r.bold;
    s_italic = r.italic;
    // first packs three fields: 0x02010020 gives first code 32, character set 1 and antialiasing
    // 1. A zero set byte means 1, and a zero antialias byte means 3.
    s_first = static_cast<int32_t>(r.first & 0xFFFF);
    const uint32_t charset = (r.first >> 16) & 0xFF, aa = r.first >> 24;
    s_charset = charset ? static_cast<int32_t>(charset) : 1;
    s_AntiAlias = aa ? static_cast<int32_t>(aa) - 1 : 3;
    s_last = r.last;
    // The height is the tallest cell among all 256 codes, not just first..last.
    s_FontHeight = -1;
    for (size_t c = 0; c < 256; ++c) {
        const auto& g = r.glyphs[c];
        s_x[c] = g[0], s_y[c] = g[1], s_w[c] = g[2], s_h[c] = g[3], s_shift[c] = g[4], s_offset[c] = g[5];
        s_FontHeight = std::max(s_FontHeight, s_h[c]);
    }
    s_bw = r.bw;
    s_bh = r.bh;
    // Only bw·bh bytes are kept, fewer if the block is shorter, with negative sizes counting as 0.
    const size_t n = static_cast<size_t>(std::max(r.bw, 0)) * static_cast<size_t>(std::max(r.bh, 0));
    s_bytes.assign(r.atlas.begin(), r.atlas.begin() + static_cast<ptrdiff_t>(std::min(n, r.atlas.size())));
}

FontRecord CFont::ToRecord() const {
    FontRecord r;
    r.name = s_name;
    r.size = s_size;
    r.bold = s_bold;
    r.italic = s_italic;
    r.first = (static_cast<uint32_t>(s_first) & 0xFFFF) | (static_cast<uint32_t>(s_charset & 0xFF) << 16) |
              (static_cast<uint32_t>((s_AntiAlias + 1) & 0xFF) << 24);
    r.last = s_last;
    for (size_t c = 0; c < 256; ++c) r.glyphs[c] = {s_x[c], s_y[c], s_w[c], s_h[c], s_shift[c], s_offset[c]};
    r.bw = s_bw;
    r.bh = s_bh;
    r.atlas = s_bytes;
    return r;
}

bool CFont::LoadFromStream(CStream& str) {
    Clear();
    FontRecord r;
    if (!r.LoadFromStream(str)) return false;
    FromRecord(r);
    return true;
}

// The texture id stays with this font, so the copy does not take the other font's texture.
void CFont::Assign(const CFont& other) {
    const int32_t tex = s_tex;
    *this = other;
    s_tex = tex;
}

int32_t CFont::CharsetToCodePage() const {
    return brindle::CharsetToCodePage(s_charset);
}

std::string CFont::Convert(std::string_view utf8) const {
    return CodePage_FromUtf8(CharsetToCodePage(), utf8);
}

// Falls back to the space's advance, then the first code's, then 0: for a font of codes 48..57,
// byte 65 advances by s_shift[48].
int32_t CFont::Advance(uint8_t b) const {
    if (InRange(b)) return s_shift[b];
    if (InRange(32)) return s_shift[32];
    if (s_first >= 0 && s_first <= 255) return s_shift[static_cast<size_t>(s_first)];
    return 0;
}

int64_t CFont::TextWidthBytes(std::string_view bytes) const {
    int64_t w = 0;
    for (char ch : bytes) w += Advance(static_cast<uint8_t>(ch));
    return w;
}

int32_t CFont::TextWidth(std::string_view utf8) const {
    return Clamp32(TextWidthBytes(Convert(utf8)));
}

std::pair<int32_t, int32_t> Font_AtlasSize(const std::vector<std::pair<int32_t, int32_t>>& cells) {
    int32_t widest = 0;
    for (const auto& c : cells) widest = std::max(widest, c.first);
    int32_t W = kFontAtlasMax, H = kFontAtlasMax;
    std::pair<int32_t, int32_t> fit{kFontAtlasMax, kFontAtlasMax};
    // Halves height, then width, in turn while the cells still fit, keeping the last size that fit
    // and stopping at the first that does not. Example: cells that fit 2048×1024 but not 1024×1024
    // end at 2048×1024. If 2048² already fails, 2048² is still returned.
    for (bool halveH = true;; halveH = !halveH) {
        // A cell as wide as the atlas would run past its row: that width does not fit.
        if (widest >= W || PackRows(cells, W, nullptr) > H) break;
        fit = {W, H};
        int32_t& side = halveH ? H : W;
        if (side <= 1) break;
        side /= 2;
    }
    return fit;
}

void Font_PackAtlas(CFont& f) {
    std::vector<int32_t> codes;
    for (int32_t c = std::max(f.s_first, 0); c <= std::min(f.s_last, 255); ++c) {
        const auto k = static_cast<size_t>(c);
        f.s_x[k] = f.s_y[k] = 0;
        // A cell that could never fit loses its size; 1×1 cells get no place and stay at (0,0).
        if (f.s_w[k] >= kFontAtlasMax - 1 || f.s_h[k] > kFontAtlasMax) f.s_w[k] = f.s_h[k] = 0;
        if (static_cast<int64_t>(f.s_w[k]) * f.s_h[k] != 1) codes.push_back(c);
    }
    const auto area = [&](int32_t c) {
        return static_cast<int64_t>(f.s_w[static_cast<size_t>(c)]) * f.s_h[static_cast<size_t>(c)];
    };
    std::stable_sort(codes.begin(), codes.end(), [&](int32_t a, int32_t b) { return area(a) > area(b); });
    std::vector<std::pair<int32_t, int32_t>> cells, places;
    for (int32_t c : codes) cells.emplace_back(f.s_w[static_cast<size_t>(c)], f.s_h[static_cast<size_t>(c)]);
    const auto [W, H] = Font_AtlasSize(cells);
    PackRows(cells, W, &places);
    f.s_bw = W;
    f.s_bh = H;
    for (size_t i = 0; i < codes.size(); ++i) {
        const auto k = static_cast<size_t>(codes[i]);
        f.s_x[k] = places[i].first;
        f.s_y[k] = places[i].second;
        // Only when even 2048×2048 is too small: the cell is dropped, its advance stays.
        if (static_cast<int64_t>(f.s_y[k]) + f.s_h[k] > H) f.s_w[k] = f.s_h[k] = f.s_x[k] = f.s_y[k] = 0;
    }
}

void CFont::CreateFont(std::string_view name, int32_t size, bool bold, bool italic, int32_t first,
                       int32_t last, int32_t charset) {
    Clear();
    s_name = std::string(name);
    s_size = size;
    s_bold = bold;
    s_italic = italic;
    s_first = std::max(first, 0);
    s_last = std::min(last, 255);
    s_charset = charset;
    s_AntiAlias = 3;
    // Points at 96 pixels per inch, as the game's platform measured them.
    const int64_t points = size == 0 ? 12 : std::abs(static_cast<int64_t>(size));
    // Points become pixels at 96 per inch, rounded to nearest by the +36: 12 points give 16 pixels
    // and 10 give 13. Size 0 means 12 points, and a negative size counts by its magnitude.
    const auto pixels = static_cast<int32_t>(std::clamp<int64_t>((points * 96 + 36) / 72, 1, kFontMaxPixels));
    FontRasterizer raster;
    // Without a face the font keeps the settings above and an empty atlas.
    if (!raster.Open(name, pixels, bold, italic)) return;
    const RasterMetrics& m = raster.Metrics();
    const int32_t codePage = CharsetToCodePage();
    const int32_t lo = s_first, hi = s_last;
    std::vector<RasterGlyph> glyphs(256);
    int32_t spaceAdvance = 0;
    s_FontHeight = -1;
    for (int32_t c = lo; c <= hi; ++c) {
        const auto k = static_cast<size_t>(c);
        RasterGlyph& g = glyphs[k];
        // Each code byte goes through the code page to UTF-8, and the rasteriser gets that text's
        // first code point.
        raster.Glyph(FirstChar(CodePage_ByteToUtf8(codePage, static_cast<uint8_t>(c))), g);
        // The space's advance falls back to the smaller of the face's average and widest advance
        // when the rasteriser gives none.
        if (c == 32) spaceAdvance = g.cellInc != 0 ? g.cellInc : std::min(m.avgWidth, m.maxWidth);
        s_w[k] = g.bbw;
        // The cell runs from the ascent line to the glyph's bottom: ascent 12, originY 10 and 12
        // rows give h 14, reaching 2 below the baseline.
        s_h[k] = m.ascent + g.bbh - g.originY;
        // A glyph starting left of the pen widens its advance by that overhang: cellInc 7 and
        // originX -1 give shift 8.
        s_shift[k] = g.cellInc - std::min(g.originX, 0);
        s_offset[k] = g.originX;
        s_x[k] = s_y[k] = 0;
        s_FontHeight = std::max(s_FontHeight, s_h[k]);
        if (g.levels.empty()) s_w[k] = s_h[k] = s_shift[k] = s_offset[k] = 0;
        // A glyph reaching below its cell's top line starts lower than the ascent allows for.
        if (s_h[k] < 0) s_w[k] = s_h[k] = 0;
    }
    if (lo <= 32 && hi >= 32) {
        if (s_h[32] == 0) s_h[32] = m.height;
        if (s_w[32] == 0) s_w[32] = s_shift[32] = spaceAdvance;
    }
    Font_PackAtlas(*this);
    s_bytes.assign(static_cast<size_t>(s_bw) * static_cast<size_t>(s_bh), 0);
    for (int32_t c = lo; c <= hi; ++c) {
        const auto k = static_cast<size_t>(c);
        const RasterGlyph& g = glyphs[k];
        if (c == 32 || g.levels.empty() || s_w[k] == 0) continue;
        // The atlas row of bitmap row 0 is the cell top plus the distance from the ascent line to
        // the bitmap top: s_y 40, ascent 12 and originY 10 give 42.
        const int32_t top = s_y[k] + m.ascent - g.originY;
        for (int32_t r = 0; r < g.bbh; ++r) {
            const int32_t y = top + r;
            if (y < s_y[k] || y >= s_y[k] + s_h[k] || y >= s_bh) continue;  // rows above the ascent
            for (int32_t col = 0; col < g.bbw && col < s_w[k] && s_x[k] + col < s_bw; ++col) {
                // Levels run 0..64: below 64 they scale by 4, and 64 becomes 255, so 32 gives 128.
                const uint8_t l =
                    g.levels[static_cast<size_t>(r) * static_cast<size_t>(g.bbw) + static_cast<size_t>(col)];
                s_bytes[static_cast<size_t>(y) * static_cast<size_t>(s_bw) +
                        static_cast<size_t>(s_x[k] + col)] = l < 64 ? static_cast<uint8_t>(4 * l) : 255;
            }
        }
    }
}

void CFont::CreateFromSprite(const CSprite* spr, int32_t ind, int32_t first, bool prop, int32_t sep) {
    s_tex = -1;
    Clear();
    if (!spr) return;
    s_spr = ind;
    s_first = std::clamp(first, 0, 255);
    s_last = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(s_first) + spr->Count() - 1, 255));
    const int32_t w = spr->GetWidth(), h = spr->GetHeight();
    for (int32_t c = s_first; c <= s_last; ++c) {
        const auto k = static_cast<size_t>(c);
        // A proportional glyph advances by its bounding box width plus sep and is shifted left by
        // the box's left edge: Left 2, Right 9 and sep 1 give shift 8 and offset -2. Otherwise
        // every glyph advances by w plus sep.
        const TRect r = prop ? spr->GetBoundingBoxImg(c - s_first) : TRect{0, 0, w, h};
        s_h[k] = h;
        s_shift[k] = Clamp32(static_cast<int64_t>(r.Right) + sep - r.Left);
        s_offset[k] = -r.Left;
    }
    s_FontHeight = h;
    s_charset = 1;
    s_AntiAlias = 0;
}

}  // namespace brindle
