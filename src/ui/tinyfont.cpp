/*
 * Turns a string into the rectangles of its lit pixels in a 3×5 bitmap font. Glyph packs each
 * character into 15 bits, and GlyphOf looks that pattern up in the letter, digit and sign tables.
 * TinyFont_Rects then unpacks the bits row by row into scaled squares, one per lit pixel, and
 * moves one character cell to the right for each input byte.
 */
#include "ui/tinyfont.h"

#include <algorithm>

namespace brindle {

namespace {

// Rows from top to bottom, three bits each, the leftmost pixel in the highest bit.
constexpr uint16_t Glyph(int r0, int r1, int r2, int r3, int r4) {
    // Row r0 takes bits 14 to 12 and r4 takes bits 2 to 0. For example, Glyph(1, 0, 0, 0, 0) is 1
    // << 12 = 4096, which is a single pixel at the right end of the top row.
    return static_cast<uint16_t>(r0 << 12 | r1 << 9 | r2 << 6 | r3 << 3 | r4);
}

constexpr uint16_t kLetters[26] = {
    Glyph(2, 5, 7, 5, 5), Glyph(6, 5, 6, 5, 6), Glyph(3, 4, 4, 4, 3), Glyph(6, 5, 5, 5, 6),
    Glyph(7, 4, 6, 4, 7), Glyph(7, 4, 6, 4, 4), Glyph(3, 4, 5, 5, 3), Glyph(5, 5, 7, 5, 5),
    Glyph(7, 2, 2, 2, 7), Glyph(1, 1, 1, 5, 2), Glyph(5, 5, 6, 5, 5), Glyph(4, 4, 4, 4, 7),
    Glyph(5, 7, 7, 5, 5), Glyph(6, 5, 5, 5, 5), Glyph(2, 5, 5, 5, 2), Glyph(6, 5, 6, 4, 4),
    Glyph(2, 5, 5, 6, 3), Glyph(6, 5, 6, 5, 5), Glyph(3, 4, 2, 1, 6), Glyph(7, 2, 2, 2, 2),
    Glyph(5, 5, 5, 5, 7), Glyph(5, 5, 5, 5, 2), Glyph(5, 5, 7, 7, 5), Glyph(5, 5, 2, 5, 5),
    Glyph(5, 5, 2, 2, 2), Glyph(7, 1, 2, 4, 7),
};

constexpr uint16_t kDigits[10] = {
    Glyph(7, 5, 5, 5, 7), Glyph(2, 6, 2, 2, 7), Glyph(6, 1, 2, 4, 7), Glyph(6, 1, 2, 1, 6),
    Glyph(5, 5, 7, 1, 1), Glyph(7, 4, 6, 1, 6), Glyph(3, 4, 7, 5, 7), Glyph(7, 1, 2, 2, 2),
    Glyph(7, 5, 7, 5, 7), Glyph(7, 5, 7, 1, 6),
};

uint16_t GlyphOf(char c) {
    // Upper and lower case share one table, indexed from 'a' or from 'A'.
    if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c == '.') return Glyph(0, 0, 0, 0, 2);
    if (c == '-') return Glyph(0, 0, 7, 0, 0);
    if (c == ':') return Glyph(0, 2, 0, 2, 0);
    // Punctuation for the texts of the player's dialogs.
    struct Sign {
        char c;
        uint16_t glyph;
    };
    static constexpr Sign kSigns[] = {
        {'!', Glyph(2, 2, 2, 0, 2)},  {'?', Glyph(6, 1, 2, 0, 2)},  {',', Glyph(0, 0, 0, 2, 4)},
        {'\'', Glyph(2, 2, 0, 0, 0)}, {'"', Glyph(5, 5, 0, 0, 0)},  {'(', Glyph(1, 2, 2, 2, 1)},
        {')', Glyph(4, 2, 2, 2, 4)},  {'<', Glyph(1, 2, 4, 2, 1)},  {'>', Glyph(4, 2, 1, 2, 4)},
        {'/', Glyph(1, 1, 2, 4, 4)},  {'\\', Glyph(4, 4, 2, 1, 1)}, {'=', Glyph(0, 7, 0, 7, 0)},
        {'+', Glyph(0, 2, 7, 2, 0)},  {'&', Glyph(2, 5, 2, 5, 3)},  {'|', Glyph(2, 2, 2, 2, 2)},
        {'_', Glyph(0, 0, 0, 0, 7)},  {'%', Glyph(5, 1, 2, 4, 5)},  {'*', Glyph(0, 5, 2, 5, 0)},
        {'#', Glyph(5, 7, 5, 7, 5)},  {';', Glyph(0, 2, 0, 2, 4)},  {'[', Glyph(3, 2, 2, 2, 3)},
        {']', Glyph(6, 2, 2, 2, 6)},  {'$', Glyph(3, 6, 2, 3, 6)},  {'@', Glyph(2, 5, 7, 4, 3)},
        {'~', Glyph(0, 3, 6, 0, 0)},  {'^', Glyph(2, 5, 0, 0, 0)},  {'{', Glyph(3, 2, 6, 2, 3)},
        {'}', Glyph(6, 2, 3, 2, 6)},
    };
    // Searches the signs in order. A character found in no table gets 0, which lights no pixel and
    // so leaves a blank cell.
    for (const Sign& s : kSigns) {
        if (s.c == c) return s.glyph;
    }
    return 0;
}

}  // namespace

std::vector<platform::Rect> TinyFont_Rects(std::string_view text, int32_t x, int32_t y, int32_t scale,
                                           int32_t maxWidth) {
    std::vector<platform::Rect> rects;
    // One blank font pixel follows each glyph, so at scale 2 the advance is (3 + 1) * 2 = 8.
    const int32_t advance = (kTinyFontW + 1) * scale;
    // Works byte by byte, so each byte of a multi-byte character takes its own cell.
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t left = static_cast<int32_t>(i) * advance;
        // Stops at the first glyph whose right edge would pass maxWidth. For example, with scale 2
        // and maxWidth 20, the third glyph starts at 16 and would end at 22, so only two
        // characters are drawn.
        if (left + kTinyFontW * scale > maxWidth) break;
        const uint16_t g = GlyphOf(text[i]);
        for (int32_t row = 0; row < kTinyFontH; ++row) {
            for (int32_t col = 0; col < kTinyFontW; ++col) {
                // Reads the bits in the same order Glyph packs them: row 0, column 0 reads bit 4*3
                // + 2 = 14, and row 4, column 2 reads bit 0.
                const int bit = (kTinyFontH - 1 - row) * 3 + (kTinyFontW - 1 - col);
                if ((g >> bit) & 1) rects.push_back({x + left + col * scale, y + row * scale, scale, scale});
            }
        }
    }
    return rects;
}

}  // namespace brindle
