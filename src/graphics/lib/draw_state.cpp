// Colour model and drawing-state functions: colour and alpha, colour arithmetic, blend modes,
// circle precision and the texture settings.
#include <algorithm>

#include "game/game.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Returns the game's graphics state as a pointer, so each draw-state function below can fetch it
// and test it in a single if-statement.
Graphics* G(CallContext& ctx) {
    return &Graphics_Of(ctx.game);
}

// The colour argument is read as an integer and handed to Graphics_SetColour, which updates the
// drawing state that later draw calls use.
void F_draw_set_color(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx)) Graphics_SetColour(g->state, Arg_Int(a[0]));
}

// The stored colour is in device form, so it goes through Color_FromDevice before reaching the
// script.
void F_draw_get_color(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(Color_FromDevice(g->state.colour));
}

// Sets the drawing alpha and copies it into the top byte of the stored device colour, so the two
// values always agree.
void F_draw_set_alpha(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    double v = Arg_Real(a[0]);
    // v == v is false only for NaN, so a NaN alpha becomes 0 here and never reaches the clamp.
    if (!(v == v)) v = 0;
    // Alpha is clamped to 0..1: for example 1.7 is stored as 1.0 and -0.2 as 0.0.
    g->state.alpha = std::clamp(v, 0.0, 1.0);
    // The low 24 bits keep the colour channels and only the top byte is replaced by the alpha
    // byte, so changing the alpha never changes the colour.
    g->state.colour = (g->state.colour & 0xFFFFFF) | (Color_AlphaByte(g->state.alpha) << 24);
}

void F_draw_get_alpha(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(g->state.alpha);
}

void F_make_color_rgb(CallContext&, int, const RValue* a, RValue& r) {
    // 64-bit integer arithmetic without clamping; wrapping keeps absurd arguments defined.
    const uint64_t v = static_cast<uint64_t>(Arg_Int(a[0])) + static_cast<uint64_t>(Arg_Int(a[1])) * 256u +
                       static_cast<uint64_t>(Arg_Int(a[2])) * 65536u;
    // The cast back to signed lets negative arguments come out negative. For example (255, 128, 0)
    // gives 255 + 128*256 = 33023, and (-1, 0, 0) gives -1.
    r.setReal(static_cast<double>(static_cast<int64_t>(v)));
}

void F_make_color_hsv(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Color_MakeHsv(Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2])));
}

void F_color_get_red(CallContext&, int, const RValue* a, RValue& r) {
    // Red is the value modulo 256. Integer % truncates toward zero, so a negative colour gives a
    // negative or zero channel. For example 33023 % 256 = 255.
    r.setReal(static_cast<double>(Arg_Int(a[0]) % 256));
}

void F_color_get_green(CallContext&, int, const RValue* a, RValue& r) {
    // Green divides by 256 first, then takes modulo 256. For example 33023 / 256 = 128
    // (truncated), and 128 % 256 = 128.
    r.setReal(static_cast<double>((Arg_Int(a[0]) / 256) % 256));
}

void F_color_get_blue(CallContext&, int, const RValue* a, RValue& r) {
    // Blue divides by 65536, then takes modulo 256. For example 33023 / 65536 = 0.
    r.setReal(static_cast<double>((Arg_Int(a[0]) / 65536) % 256));
}

void F_color_get_hue(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Color_Hue(Arg_Int(a[0])));
}

void F_color_get_saturation(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Color_Saturation(Arg_Int(a[0])));
}

void F_color_get_value(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Color_Value(Arg_Int(a[0])));
}

void F_merge_color(CallContext&, int, const RValue* a, RValue& r) {
    // The first two arguments are whole colours and the third, a real, is the mix fraction passed
    // to Color_Merge.
    r.setReal(Color_Merge(Arg_Int(a[0]), Arg_Int(a[1]), Arg_Real(a[2])));
}

// The factor pair is always stored in the graphics state. The renderer is told only when one
// exists, so a pair set before any renderer is present is still recorded.
void SetBlend(CallContext& ctx, int32_t src, int32_t dest) {
    Graphics* g = G(ctx);
    if (!g) return;
    g->blendSrc = src;
    g->blendDest = dest;
    if (g->renderer) g->renderer->SetBlend(src, dest);
}

void F_draw_set_blend_mode(CallContext& ctx, int, const RValue* a, RValue&) {
    // Modes 1 to 3 each pick a fixed source/destination pair. Any other value, including 0 and
    // negative numbers, falls back to the pair (5, 6).
    switch (Arg_Int(a[0])) {
        case 1: SetBlend(ctx, 5, 2); break;
        case 2: SetBlend(ctx, 5, 4); break;
        case 3: SetBlend(ctx, 1, 4); break;
        default: SetBlend(ctx, 5, 6); break;
    }
}

void F_draw_set_blend_mode_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    // Each factor is clamped to -1..99 before it is stored. For example 150 becomes 99 and -5
    // becomes -1.
    SetBlend(ctx, Arg_Clamp(a[0], -1, 99), Arg_Clamp(a[1], -1, 99));
}

void F_draw_set_circle_precision(CallContext& ctx, int, const RValue* a, RValue&) {
    // The precision argument is a real and is passed unchanged to Graphics_SetPrecision.
    if (Graphics* g = G(ctx)) Graphics_SetPrecision(g->state, Arg_Real(a[0]));
}

void F_texture_exists(CallContext& ctx, int, const RValue* a, RValue& r) {
    Renderer* rd = Graphics_Renderer(ctx.game);
    // With no renderer the answer is 0, whatever the id.
    r.setReal(rd && rd->TextureExists(Arg_Int32(a[0])) ? 1 : 0);
}

void F_texture_get_width(CallContext& ctx, int, const RValue* a, RValue& r) {
    Renderer* rd = Graphics_Renderer(ctx.game);
    // With no renderer the ratio is 1, and texture_get_height below does the same.
    r.setReal(rd ? rd->TextureWidthRatio(Arg_Int32(a[0])) : 1);
}

void F_texture_get_height(CallContext& ctx, int, const RValue* a, RValue& r) {
    Renderer* rd = Graphics_Renderer(ctx.game);
    r.setReal(rd ? rd->TextureHeightRatio(Arg_Int32(a[0])) : 1);
}

void F_texture_set_interpolation(CallContext& ctx, int, const RValue* a, RValue&) {
    // Each texture setting reads one flag and is dropped when there is no renderer.
    // texture_set_blending and texture_set_repeat behave the same way.
    if (Renderer* rd = Graphics_Renderer(ctx.game)) rd->SetInterpolation(Arg_Flag(a[0]));
}

void F_texture_set_blending(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Renderer* rd = Graphics_Renderer(ctx.game)) rd->SetTextureBlending(Arg_Flag(a[0]));
}

void F_texture_set_repeat(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Renderer* rd = Graphics_Renderer(ctx.game)) rd->SetTextureRepeat(Arg_Flag(a[0]));
}

// Preloading and priorities have no meaning for this renderer: every texture is resident.
void F_texture_nothing(CallContext&, int, const RValue*, RValue&) {}

// Each entry holds the script name, the handler and the argument count. make_color and
// make_color_rgb share one handler. texture_preload and texture_set_priority share the no-op with
// different counts.
constexpr FunctionDef kDrawStateFunctions[] = {
    {"draw_set_color", F_draw_set_color, 1},
    {"draw_get_color", F_draw_get_color, 0},
    {"draw_set_alpha", F_draw_set_alpha, 1},
    {"draw_get_alpha", F_draw_get_alpha, 0},
    {"make_color", F_make_color_rgb, 3},
    {"make_color_rgb", F_make_color_rgb, 3},
    {"make_color_hsv", F_make_color_hsv, 3},
    {"color_get_red", F_color_get_red, 1},
    {"color_get_green", F_color_get_green, 1},
    {"color_get_blue", F_color_get_blue, 1},
    {"color_get_hue", F_color_get_hue, 1},
    {"color_get_saturation", F_color_get_saturation, 1},
    {"color_get_value", F_color_get_value, 1},
    {"merge_color", F_merge_color, 3},
    {"draw_set_blend_mode", F_draw_set_blend_mode, 1},
    {"draw_set_blend_mode_ext", F_draw_set_blend_mode_ext, 2},
    {"draw_set_circle_precision", F_draw_set_circle_precision, 1},
    {"texture_exists", F_texture_exists, 1},
    {"texture_get_width", F_texture_get_width, 1},
    {"texture_get_height", F_texture_get_height, 1},
    {"texture_set_interpolation", F_texture_set_interpolation, 1},
    {"texture_set_blending", F_texture_set_blending, 1},
    {"texture_set_repeat", F_texture_set_repeat, 1},
    {"texture_preload", F_texture_nothing, 1},
    {"texture_set_priority", F_texture_nothing, 2},
};

}  // namespace

void Functions_RegisterDrawState(FunctionRegistry& registry) {
    // Adds every entry of the table to the script function registry.
    registry.AddTable(kDrawStateFunctions);
}

}  // namespace brindle
