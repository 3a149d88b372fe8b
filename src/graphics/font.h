#pragma once
// The font resource (CFont): an outline font rasterised once into a one-byte-per-pixel glyph
// atlas, or a sprite font whose glyphs are a sprite's subimages. Every glyph table is indexed by
// a byte of the font's code page. `FontRecord` is the font record exactly as the game data lays
// it out; CFont reads and writes through it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class CStream;
class CSprite;

constexpr int32_t kFontVersion = 800;
// Outline fonts are rasterised at no more than this many pixels per em, and their atlas is never
// larger than kFontAtlasMax on a side: a glyph that cannot fit keeps its advance and draws nothing.
constexpr int32_t kFontMaxPixels = 256;
constexpr int32_t kFontAtlasMax = 2048;

using GlyphTable = std::array<int32_t, 256>;

// The record after the font's name, field for field.
struct FontRecord {
    int32_t version = kFontVersion;
    std::string name;
    int32_t size = 12;
    bool bold = false, italic = false;
    uint32_t first = 32;  // bits 0-15 first code, 16-23 character set, 24-31 antialiasing + 1
    int32_t last = 127;
    // Per code 0..255: x, y, w, h, shift, offset.
    std::array<std::array<int32_t, 6>, 256> glyphs{};
    int32_t bw = 0, bh = 0;
    std::vector<uint8_t> atlas;  // stored as a raw block: at least bw·bh bytes

    // False for another version; throws StreamError when the record runs past its end.
    bool LoadFromStream(CStream& str);
    void SaveToStream(CStream& str) const;
};

class CFont {
  public:
    std::string s_name;
    int32_t s_size = 12;
    bool s_bold = false, s_italic = false;
    int32_t s_charset = 1;
    int32_t s_AntiAlias = 3;
    int32_t s_first = 32, s_last = 128;
    int32_t s_spr = -1;
    GlyphTable s_x{}, s_y{}, s_w{}, s_h{}, s_shift{}, s_offset{};
    int32_t s_bw = 0, s_bh = 0;
    std::vector<uint8_t> s_bytes;
    int32_t s_tex = -1;
    int32_t s_FontHeight = 0;

    // The Clear values; the glyph tables are left as they are and the texture id is only
    // forgotten: freeing it is the font list's business, which owns the renderer.
    void Clear();
    // Clear, then the record (false when its version is not 800).
    bool LoadFromStream(CStream& str);
    FontRecord ToRecord() const;
    void FromRecord(const FontRecord& r);
    // Copies everything but the texture.
    void Assign(const CFont& other);
    // An outline font rasterised from the system font `name` (fontconfig + FreeType). The
    // character set picks the characters of the codes; games always make fonts in the default
    // set, the project builder may name another.
    void CreateFont(std::string_view name, int32_t size, bool bold, bool italic, int32_t first, int32_t last,
                    int32_t charset = 1);
    // A sprite font from sprite ind (spr null: the font stays empty with the Clear values).
    void CreateFromSprite(const CSprite* spr, int32_t ind, int32_t first, bool prop, int32_t sep);

    bool IsSpriteFont() const { return s_spr >= 0; }
    int32_t CharsetToCodePage() const;
    // Text (UTF-8) as the bytes of the font's code page.
    std::string Convert(std::string_view utf8) const;
    bool InRange(uint8_t b) const { return b >= s_first && b <= s_last; }
    int32_t Advance(uint8_t b) const;
    // Sum of the advances of already converted bytes.
    int64_t TextWidthBytes(std::string_view bytes) const;
    int32_t TextWidth(std::string_view utf8) const;
    int32_t TextHeight() const { return s_FontHeight; }
};

// The atlas packing of an outline font: the cells of codes first..last that are not exactly one
// pixel, largest first, in rows with 2 pixels between cells; sets s_x, s_y, s_bw and s_bh. Codes
// whose cell cannot fit in kFontAtlasMax² lose their cell (w = h = 0) but keep their advance.
void Font_PackAtlas(CFont& f);
// The atlas size for the cells (w, h) in packing order: the halving search from 2048×2048.
std::pair<int32_t, int32_t> Font_AtlasSize(const std::vector<std::pair<int32_t, int32_t>>& cells);

}  // namespace brindle
