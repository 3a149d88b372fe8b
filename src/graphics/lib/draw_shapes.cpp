// Shape drawing: clearing, points, lines, rectangles, triangles, circles and ellipses, arrows,
// buttons, health bars, user primitives and reading back a pixel.
#include <algorithm>

#include "game/game.h"
#include "graphics/color.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Returns the address of the calling game's Graphics. The handlers below test it before drawing.
Graphics* G(CallContext& ctx) {
    return &Graphics_Of(ctx.game);
}

// A colour argument with the current alpha.
uint32_t C(const Graphics& g, const RValue& v) {
    // The colour is read with Arg_Int and then combined with the state's current alpha by
    // Graphics_WithAlpha.
    return Graphics_WithAlpha(g.state, Arg_Int(v));
}

// Clears with the given colour and an alpha of 1. draw_clear_alpha takes the alpha from its second
// argument instead.
void F_draw_clear(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx)) Draw_Clear(*g, Arg_Int(a[0]), 1);
}

// The alpha here is the script's real, passed to Draw_Clear unchanged.
void F_draw_clear_alpha(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx)) Draw_Clear(*g, Arg_Int(a[0]), Arg_Real(a[1]));
}

// Uses the state's current colour and passes false. The _color form passes true along with its own
// colour.
void F_draw_point(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx)) Draw_Point(*g, Arg_Real(a[0]), Arg_Real(a[1]), g->state.colour, false);
}

// The third argument is the colour, adjusted to the current alpha by C.
void F_draw_point_color(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx)) Draw_Point(*g, Arg_Real(a[0]), Arg_Real(a[1]), C(*g, a[2]), true);
}

// Both ends of the line use the state's current colour.
void F_draw_line(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_Line(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), g->state.colour,
                  g->state.colour);
}

// Each end gets its own colour, a[4] for the first and a[5] for the second, and both take the
// current alpha.
void F_draw_line_color(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_Line(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), C(*g, a[4]),
                  C(*g, a[5]));
}

// The fifth real is passed to Draw_LineWidth along with the two end points. Both ends use the
// current colour.
void F_draw_line_width(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_LineWidth(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                       g->state.colour, g->state.colour);
}

// Same as draw_line_width, but with the end colours read from a[5] and a[6].
void F_draw_line_width_color(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_LineWidth(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                       C(*g, a[5]), C(*g, a[6]));
}

// One colour is repeated for all four corners. The flag in a[4] is passed through to
// Draw_Rectangle.
void F_draw_rectangle(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    const uint32_t c = g->state.colour;
    Draw_Rectangle(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), c, c, c, c,
                   Arg_Flag(a[4]));
}

// The four corner colours are read in argument order from a[4] to a[7], each with the current
// alpha. The flag is in a[8].
void F_draw_rectangle_color(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_Rectangle(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), C(*g, a[4]),
                       C(*g, a[5]), C(*g, a[6]), C(*g, a[7]), Arg_Flag(a[8]));
}

// Draw_RoundRect takes two colours; both are the current colour here.
void F_draw_roundrect(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    Draw_RoundRect(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), g->state.colour,
                   g->state.colour, Arg_Flag(a[4]));
}

// The two colours come from a[4] and a[5], and the flag from a[6].
void F_draw_roundrect_color(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_RoundRect(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), C(*g, a[4]),
                       C(*g, a[5]), Arg_Flag(a[6]));
}

// The current colour is passed once for each of the three vertices.
void F_draw_triangle(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    const uint32_t c = g->state.colour;
    Draw_Triangle(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                  Arg_Real(a[5]), c, c, c, Arg_Flag(a[6]));
}

// Each vertex gets its own colour from a[6], a[7] and a[8]. The flag is in a[9].
void F_draw_triangle_color(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_Triangle(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                      Arg_Real(a[5]), C(*g, a[6]), C(*g, a[7]), C(*g, a[8]), Arg_Flag(a[9]));
}

// A circle is drawn as an ellipse in its bounding box. For x = 100, y = 50 and r = 10 the box runs
// from (90, 40) to (110, 60).
void F_draw_circle(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    const double x = Arg_Real(a[0]), y = Arg_Real(a[1]), r = Arg_Real(a[2]);
    Draw_Ellipse(*g, x - r, y - r, x + r, y + r, g->state.colour, g->state.colour, Arg_Flag(a[3]));
}

// Uses the same box conversion as draw_circle, with two explicit colours in a[3] and a[4] and the
// flag in a[5].
void F_draw_circle_color(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    const double x = Arg_Real(a[0]), y = Arg_Real(a[1]), r = Arg_Real(a[2]);
    Draw_Ellipse(*g, x - r, y - r, x + r, y + r, C(*g, a[3]), C(*g, a[4]), Arg_Flag(a[5]));
}

// The four reals are passed as the ellipse's two corners, with the current colour for both
// colours.
void F_draw_ellipse(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    Draw_Ellipse(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), g->state.colour,
                 g->state.colour, Arg_Flag(a[4]));
}

// Two explicit colours from a[4] and a[5], then the flag in a[6].
void F_draw_ellipse_color(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_Ellipse(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), C(*g, a[4]),
                     C(*g, a[5]), Arg_Flag(a[6]));
}

// Only five reals are passed; no colour argument is given to Draw_Arrow.
void F_draw_arrow(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_Arrow(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]));
}

// Four reals and a flag go to Draw_Button.
void F_draw_button(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_Button(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Flag(a[4]));
}

// Takes five reals, four ints read with Arg_Int and two flags: eleven arguments in all.
void F_draw_healthbar(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Draw_Healthbar(*g, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                       Arg_Int(a[5]), Arg_Int(a[6]), Arg_Int(a[7]), Arg_Int(a[8]), Arg_Flag(a[9]),
                       Arg_Flag(a[10]));
}

// A texture of -1 gives an untextured primitive, as in the d3d form.
void F_draw_primitive_begin(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx)) Prim_Begin(*g, Arg_Int32(a[0]), -1);
}

// The second argument is the texture, read as a 32-bit int.
void F_draw_primitive_begin_texture(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx)) Prim_Begin(*g, Arg_Int32(a[0]), Arg_Int32(a[1]));
}

// Uses the current colour, with texture coordinates 0 and 0.
void F_draw_vertex(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx)) Prim_Vertex(*g, Arg_Real(a[0]), Arg_Real(a[1]), g->state.colour, 0, 0);
}

// Colour and alpha are both explicit and go through Color_ToDevice. The state's alpha is not used
// here, unlike C.
void F_draw_vertex_color(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Prim_Vertex(*g, Arg_Real(a[0]), Arg_Real(a[1]), Color_ToDevice(Arg_Int(a[2]), Arg_Real(a[3])), 0, 0);
}

// a[2] and a[3] are the texture coordinates; the colour is the current one.
void F_draw_vertex_texture(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Prim_Vertex(*g, Arg_Real(a[0]), Arg_Real(a[1]), g->state.colour, Arg_Real(a[2]), Arg_Real(a[3]));
}

// The arguments are x, y, two texture coordinates, then colour and alpha. The colour is at a[4]
// even though it is the third value passed to Prim_Vertex.
void F_draw_vertex_texture_color(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        Prim_Vertex(*g, Arg_Real(a[0]), Arg_Real(a[1]), Color_ToDevice(Arg_Int(a[4]), Arg_Real(a[5])),
                    Arg_Real(a[2]), Arg_Real(a[3]));
}

// Closes the primitive opened by one of the two begin calls.
void F_draw_primitive_end(CallContext& ctx, int, const RValue*, RValue&) {
    if (Graphics* g = G(ctx)) Prim_End(*g);
}

// The result is left as it was on every early return. It is set only when the one-pixel capture
// succeeds.
void F_draw_getpixel(CallContext& ctx, int, const RValue* a, RValue& r) {
    Graphics* g = G(ctx);
    if (!g) return;
    // A current view outside the slots is clamped to the nearest valid one. For example, -1
    // becomes slot 0.
    const size_t v = static_cast<size_t>(std::clamp(g->viewCurrent, 0, kViewSlots - 1));
    const IPoint p = Mouse_RoomToRegion(g->views[v], Arg_Real(a[0]), Arg_Real(a[1]));
    // The point must be non-negative and fit in int32_t before the casts below.
    if (p.x < 0 || p.y < 0 || p.x > INT32_MAX || p.y > INT32_MAX) return;
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    // Captures one 1x1 region at the point; w, h and px are filled by Graphics_Capture.
    if (!Graphics_Capture(ctx.game, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), 1, 1, w, h, px)) return;
    // Packs the first three bytes, lowest first. Bytes 10, 20, 30 give 10 + 20*256 + 30*65536 =
    // 1971210.
    r.setReal(px[0] | (px[1] << 8) | (px[2] << 16));
}

// Each count is one more than the highest argument index its handler reads. For example,
// draw_healthbar reads a[10] and lists 11.
constexpr FunctionDef kDrawShapeFunctions[] = {
    {"draw_clear", F_draw_clear, 1},
    {"draw_clear_alpha", F_draw_clear_alpha, 2},
    {"draw_point", F_draw_point, 2},
    {"draw_point_color", F_draw_point_color, 3},
    {"draw_line", F_draw_line, 4},
    {"draw_line_color", F_draw_line_color, 6},
    {"draw_line_width", F_draw_line_width, 5},
    {"draw_line_width_color", F_draw_line_width_color, 7},
    {"draw_rectangle", F_draw_rectangle, 5},
    {"draw_rectangle_color", F_draw_rectangle_color, 9},
    {"draw_roundrect", F_draw_roundrect, 5},
    {"draw_roundrect_color", F_draw_roundrect_color, 7},
    {"draw_triangle", F_draw_triangle, 7},
    {"draw_triangle_color", F_draw_triangle_color, 10},
    {"draw_circle", F_draw_circle, 4},
    {"draw_circle_color", F_draw_circle_color, 6},
    {"draw_ellipse", F_draw_ellipse, 5},
    {"draw_ellipse_color", F_draw_ellipse_color, 7},
    {"draw_arrow", F_draw_arrow, 5},
    {"draw_button", F_draw_button, 5},
    {"draw_healthbar", F_draw_healthbar, 11},
    {"draw_primitive_begin", F_draw_primitive_begin, 1},
    {"draw_primitive_begin_texture", F_draw_primitive_begin_texture, 2},
    {"draw_vertex", F_draw_vertex, 2},
    {"draw_vertex_color", F_draw_vertex_color, 4},
    {"draw_vertex_texture", F_draw_vertex_texture, 4},
    {"draw_vertex_texture_color", F_draw_vertex_texture_color, 6},
    {"draw_primitive_end", F_draw_primitive_end, 0},
    {"draw_getpixel", F_draw_getpixel, 2},
};

}  // namespace

// Adds every entry of kDrawShapeFunctions to the registry.
void Functions_RegisterDrawShapes(FunctionRegistry& registry) {
    registry.AddTable(kDrawShapeFunctions);
}

}  // namespace brindle
