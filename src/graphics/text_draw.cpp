/*
 * Draws text glyph by glyph. Text_Draw reads the current font, alignment, colour and alpha from
 * the graphics state and gets each line's starting pen from the layout functions, then hands every
 * line to Text_DrawLine. Text_DrawLine walks the line's bytes and moves the pen along the turned
 * baseline by each glyph's advance; for coloured text it blends the four corner colours by the
 * glyph's position across the line. Glyph draws one cell, either from the font's texture atlas or
 * from a frame of the font's sprite.
 */
#include "graphics/text_draw.h"

#include <cmath>

#include "base/numbers.h"
#include "game/game.h"
#include "graphics/color.h"
#include "graphics/draw.h"
#include "graphics/fonts.h"
#include "graphics/text_layout.h"
#include "script/number_text.h"

namespace brindle {

namespace {

// Colours of one glyph quad's corners in top-left, top-right, bottom-right, bottom-left order, the
// order the texture draws take them.
struct Corners {
    int64_t tl, tr, br, bl;
};

// One glyph with its cell's top-left at (x, y).
void Glyph(Game& game, Graphics& g, const CFont& f, uint8_t b, double x, double y, const TextStyle& st,
           double a, const Corners& c, double alpha) {
    const auto k = static_cast<size_t>(b);
    if (!f.IsSpriteFont()) {
        // A font without a texture, or a cell of zero width or height, draws nothing for this
        // byte.
        if (f.s_tex < 0 || f.s_w[k] <= 0 || f.s_h[k] <= 0) return;
        GR_Texture_Draw_General(g, f.s_tex, f.s_x[k], f.s_y[k], f.s_w[k], f.s_h[k], x, y, st.xscale,
                                st.yscale, a, c.tl, c.tr, c.br, c.bl, alpha);
        return;
    }
    Frame fr;
    // Sprite frames are counted from s_first: byte s_first is frame 0. A missing sprite, hook or
    // frame skips the glyph.
    if (!g.spriteExists || !g.spriteExists(game, f.s_spr) || !g.spriteFrame ||
        !g.spriteFrame(game, f.s_spr, b - f.s_first, fr))
        return;
    // Coloured glyphs draw the frame's whole texture with four corner colours; the others draw it
    // about the frame's origin with the top-left colour only.
    if (st.coloured) {
        GR_Texture_Draw_General(g, fr.texture, 0, 0, fr.w, fr.h, x, y, st.xscale, st.yscale, a, c.tl, c.tr,
                                c.br, c.bl, alpha);
    } else {
        GR_Texture_Draw(g, fr.texture, fr.xorig, fr.yorig, x, y, st.xscale, st.yscale, a, c.tl, alpha);
    }
}

}  // namespace

void Text_DrawLine(Game& game, const CFont& f, double x, double y, std::string_view bytes,
                   const TextStyle& st, int64_t col, double alpha) {
    Graphics& g = Graphics_Of(game);
    // Untransformed text uses sine 0 and cosine 1, so the pen moves straight right.
    const double a = st.transformed ? st.angle * kPi / 180 : 0;
    const double s = st.transformed ? std::sin(a) : 0, k = st.transformed ? std::cos(a) : 1;
    const double width = st.coloured ? static_cast<double>(f.TextWidthBytes(bytes)) : 0;
    double p = 0;
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        const double d = f.Advance(b);
        Corners c{col, col, col, col};
        if (st.coloured) {
            // A line without advance gives no fraction: its glyphs take the left colours.
            const double f0 = width != 0 ? p / width : 0, f1 = width != 0 ? (p + d) / width : 0;
            const auto& cs = st.colours;
            // With a line width of 40, a glyph at pen 10 with advance 10 gets fractions 0.25 and
            // 0.5: its left corners merge the top pair (0, 1) and the bottom pair (3, 2) at 0.25,
            // its right corners at 0.5.
            c = {Color_Merge(cs[0], cs[1], f0), Color_Merge(cs[0], cs[1], f1), Color_Merge(cs[3], cs[2], f1),
                 Color_Merge(cs[3], cs[2], f0)};
        }
        // Bytes outside the font's range draw nothing but still move the pen.
        if (f.InRange(b)) {
            const double off = f.s_offset[static_cast<size_t>(b)] * st.xscale;
            // The offset runs along the turned baseline: x by the cosine, y by minus the sine,
            // since screen y grows downward.
            Glyph(game, g, f, b, x + off * k, y - off * s, st, a, c, alpha);
        }
        x += d * k * st.xscale;
        y -= d * s * st.xscale;
        p += d;
    }
}

std::string Text_OfValue(const RValue& v) {
    return v.isString() ? v.str() : Real_ToString(v.val);
}

int32_t Text_Alignment(int64_t align) {
    return align == 1 || align == 2 ? static_cast<int32_t>(align) : 0;
}

void Text_Draw(Game& game, std::string_view text, double x, double y, const TextStyle& st) {
    Graphics& g = Graphics_Of(game);
    const CFont& f = Text_CurrentFont(g);
    const int32_t ha = g.state.halign, va = g.state.valign;
    const std::vector<TextLine> lines =
        st.transformed
            ? Text_LayoutTransformed(f, text, st.sep, st.w, x, y, st.xscale, st.yscale, st.angle, ha, va)
            : Text_Layout(f, text, st.sep, st.w, x, y, ha, va);
    // Coloured text replaces col per glyph with its corner colours and takes its alpha from the
    // style, not the drawing state.
    const int64_t col = st.coloured ? 0 : Color_FromDevice(g.state.colour);
    const double alpha = st.coloured ? st.alpha : g.state.alpha;
    for (const TextLine& line : lines) Text_DrawLine(game, f, line.x, line.y, line.bytes, st, col, alpha);
}

}  // namespace brindle
