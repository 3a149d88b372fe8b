#pragma once
// Drawing text: lines laid out by text_layout.h, glyph by glyph as textured quads through the
// renderer. Glyphs of one atlas go into the same batch, so a run of text in one font is one draw
// call.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/value.h"

namespace brindle {

struct Game;
class CFont;

struct TextStyle {
    int64_t sep = -1, w = -1;
    double xscale = 1, yscale = 1, angle = 0;  // degrees
    bool transformed = false;
    // Corner colours (top-left, top-right, bottom-right, bottom-left) and alpha; without them the
    // current drawing colour and alpha.
    bool coloured = false;
    std::array<int64_t, 4> colours{};
    double alpha = 1;
};

// Text_Draw and its transformed and coloured forms, in the current font and alignment.
void Text_Draw(Game& game, std::string_view text, double x, double y, const TextStyle& style);
// The text drawn for a value: a string as it is, a real as string() writes it.
std::string Text_OfValue(const RValue& v);
// An alignment setting: 1 or 2 as given, anything else 0 (left or top).
int32_t Text_Alignment(int64_t align);

// One line of already converted bytes with its pen at (x, y).
void Text_DrawLine(Game& game, const CFont& f, double x, double y, std::string_view bytes,
                   const TextStyle& style, int64_t col, double alpha);

}  // namespace brindle
