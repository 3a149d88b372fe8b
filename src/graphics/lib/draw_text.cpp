// Text: the current font and alignment, measuring (string_width, string_height and their _ext
// forms) and the draw_text family.
#include <algorithm>

#include "game/game.h"
#include "graphics/fonts.h"
#include "graphics/graphics.h"
#include "graphics/text_draw.h"
#include "graphics/text_layout.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Every alignment argument goes through Text_Alignment before it is stored.
int32_t Align(const RValue& v) {
    return Text_Alignment(Arg_Int(v));
}

void F_draw_set_font(CallContext& ctx, int, const RValue* a, RValue&) {
    // The font id is read as an integer and Text_SetFont decides what to do with it. Later
    // measuring and drawing use Text_CurrentFont.
    Text_SetFont(Graphics_Of(ctx.game), Arg_Int(a[0]));
}

void F_draw_set_halign(CallContext& ctx, int, const RValue* a, RValue&) {
    // The alignment is stored in the shared drawing state and read by later text drawing.
    Graphics_Of(ctx.game).state.halign = Align(a[0]);
}

void F_draw_set_valign(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics_Of(ctx.game).state.valign = Align(a[0]);
}

void Width(CallContext& ctx, const RValue& s, int64_t w, RValue& r) {
    // Measures with whichever font is current at the time of the call. The w parameter carries the
    // width limit.
    r.setReal(Text_Width(Text_CurrentFont(Graphics_Of(ctx.game)), Arg_Str(s), w));
}

void Height(CallContext& ctx, const RValue& s, int64_t sep, int64_t w, RValue& r) {
    // Like Width, but it also passes the line separation sep to Text_Height.
    r.setReal(Text_Height(Text_CurrentFont(Graphics_Of(ctx.game)), Arg_Str(s), sep, w));
}

void F_string_width(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The plain forms pass -1 for width and separation, where the _ext forms pass the script's
    // values.
    Width(ctx, a[0], -1, r);
}

void F_string_height(CallContext& ctx, int, const RValue* a, RValue& r) {
    Height(ctx, a[0], -1, -1, r);
}

void F_string_width_ext(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Only the string in a[0] and the width in a[2] reach Text_Width; a[1] is not read.
    Width(ctx, a[0], Arg_Int32(a[2]), r);
}

void F_string_height_ext(CallContext& ctx, int, const RValue* a, RValue& r) {
    Height(ctx, a[0], Arg_Int32(a[1]), Arg_Int32(a[2]), r);
}

// The arguments after (x, y, string): [sep, w], [xscale, yscale, angle], [c1..c4, alpha].
void Draw(CallContext& ctx, const RValue* a, bool ext, bool transformed, bool coloured) {
    // Groups that the caller did not ask for keep the defaults of TextStyle.
    TextStyle st;
    // p starts after x, y and the string, and moves past each group it reads, so the groups must
    // be read in this order. For draw_text_ext_transformed_color, sep and w are at 3 and 4, the
    // scales and angle at 5 to 7, the colours at 8 to 11 and alpha at 12.
    const RValue* p = a + 3;
    if (ext) {
        st.sep = Arg_Int32(p[0]);
        st.w = Arg_Int32(p[1]);
        p += 2;
    }
    if (transformed) {
        st.transformed = true;
        st.xscale = Arg_Real(p[0]);
        st.yscale = Arg_Real(p[1]);
        st.angle = Arg_Real(p[2]);
        p += 3;
    }
    if (coloured) {
        st.coloured = true;
        // Four colours are read as integers into colours[0..3], followed by a real alpha.
        for (size_t i = 0; i < 4; ++i) st.colours[i] = Arg_Int(p[i]);
        st.alpha = Arg_Real(p[4]);
    }
    // x is a[0] and y is a[1]. The string in a[2] goes through Text_OfValue rather than Arg_Str.
    Text_Draw(ctx.game, Text_OfValue(a[2]), Arg_Real(a[0]), Arg_Real(a[1]), st);
}

void F_draw_text(CallContext& ctx, int, const RValue* a, RValue&) {
    Draw(ctx, a, false, false, false);
}
void F_draw_text_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    Draw(ctx, a, true, false, false);
}
void F_draw_text_transformed(CallContext& ctx, int, const RValue* a, RValue&) {
    Draw(ctx, a, false, true, false);
}
void F_draw_text_ext_transformed(CallContext& ctx, int, const RValue* a, RValue&) {
    Draw(ctx, a, true, true, false);
}
void F_draw_text_color(CallContext& ctx, int, const RValue* a, RValue&) {
    Draw(ctx, a, false, false, true);
}
void F_draw_text_transformed_color(CallContext& ctx, int, const RValue* a, RValue&) {
    Draw(ctx, a, false, true, true);
}
void F_draw_text_ext_color(CallContext& ctx, int, const RValue* a, RValue&) {
    Draw(ctx, a, true, false, true);
}
void F_draw_text_ext_transformed_color(CallContext& ctx, int, const RValue* a, RValue&) {
    Draw(ctx, a, true, true, true);
}

// Each count is 3, plus 2 for ext, 3 for transformed and 5 for colour. For example 3 + 2 + 3 + 5 =
// 13.
constexpr FunctionDef kDrawTextFunctions[] = {
    {"draw_set_font", F_draw_set_font, 1},
    {"draw_set_halign", F_draw_set_halign, 1},
    {"draw_set_valign", F_draw_set_valign, 1},
    {"string_width", F_string_width, 1},
    {"string_height", F_string_height, 1},
    {"string_width_ext", F_string_width_ext, 3},
    {"string_height_ext", F_string_height_ext, 3},
    {"draw_text", F_draw_text, 3},
    {"draw_text_ext", F_draw_text_ext, 5},
    {"draw_text_transformed", F_draw_text_transformed, 6},
    {"draw_text_ext_transformed", F_draw_text_ext_transformed, 8},
    {"draw_text_color", F_draw_text_color, 8},
    {"draw_text_transformed_color", F_draw_text_transformed_color, 11},
    {"draw_text_ext_color", F_draw_text_ext_color, 10},
    {"draw_text_ext_transformed_color", F_draw_text_ext_transformed_color, 13},
};

}  // namespace

void Functions_RegisterDrawText(FunctionRegistry& registry) {
    // Adds every text function in the table to the script registry.
    registry.AddTable(kDrawTextFunctions);
}

}  // namespace brindle
