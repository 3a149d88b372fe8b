// The surface_ and draw_surface families: making and freeing surfaces, drawing into them, drawing
// them every way a sprite can be drawn, reading, saving and copying their pixels.
#include <algorithm>
#include <string>

#include "base/numbers.h"
#include "game/game.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/surfaces.h"
#include "host/files.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Shared messages; kNoSurface is shown by Tex, so every surface function that goes through Tex or
// Known reports a missing id the same way.
constexpr const char* kNoSurface = "Trying to use non-existing surface.";
constexpr const char* kEmptyName = "Trying to save surface to empty image file name.";

Graphics& G(CallContext& ctx) {
    return Graphics_Of(ctx.game);
}

// The surface's texture, or −1 after the error.
int32_t Tex(CallContext& ctx, const RValue& id) {
    // A negative texture means no such surface. The error is shown as a side effect, so calling
    // Tex twice for one missing id reports it twice.
    const int32_t tex = Surface_Texture(G(ctx), Arg_Int(id));
    if (tex < 0) Error_ShowAction(ctx, kNoSurface, false);
    return tex;
}

// Whether the surface exists; false after the error.
bool Known(CallContext& ctx, const RValue& id) {
    // Discards the texture and keeps only the existence test along with its error.
    return Tex(ctx, id) >= 0;
}

double Rad(const RValue& v) {
    // Converts degrees to radians; 90 gives kPi / 2.
    return Arg_Real(v) * kPi / 180;
}

// --- the table and the target ---

void F_surface_create(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(Surface_Create(G(ctx), Arg_Int(a[0]), Arg_Int(a[1])));
}

void F_surface_create_ext(CallContext&, int, Args, RValue& r) {
    // Ignores its arguments and always returns -1.
    r.setReal(-1);
}

void F_surface_free(CallContext& ctx, int, Args a, RValue&) {
    const int64_t id = Arg_Int(a[0]);
    // Existence is tested on the full 64-bit id, and the id is narrowed to int32 only afterwards.
    // An id that does not exist is never freed.
    if (Surface_Exists(G(ctx), id)) Surface_Free(G(ctx), static_cast<int32_t>(id));
}

void F_surface_exists(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(Surface_Exists(G(ctx), Arg_Int(a[0])) ? 1 : 0);
}

void F_surface_get_width(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(Surface_Width(G(ctx), Arg_Int(a[0])));
}

void F_surface_get_height(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(Surface_Height(G(ctx), Arg_Int(a[0])));
}

void F_surface_get_texture(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(Surface_Texture(G(ctx), Arg_Int(a[0])));
}

void F_surface_set_target(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(Surface_SetTarget(G(ctx), Arg_Int(a[0])) ? 1 : 0);
}

void F_surface_reset_target(CallContext& ctx, int, Args, RValue& r) {
    r.setReal(Surface_ResetTarget(G(ctx)) ? 1 : 0);
}

// --- drawing surfaces ---

void F_draw_surface(CallContext& ctx, int, Args a, RValue&) {
    const int32_t t = Tex(ctx, a[0]);
    // a[1] and a[2] give the position. A missing surface has already been reported by Tex, and
    // nothing is drawn.
    if (t >= 0) GR_Texture_Draw_Simple(G(ctx), t, Arg_Real(a[1]), Arg_Real(a[2]));
}

void F_draw_surface_ext(CallContext& ctx, int, Args a, RValue&) {
    const int32_t t = Tex(ctx, a[0]);
    // a[3] and a[4] are the scales, a[5] the angle in degrees, a[6] the colour and a[7] the alpha.
    if (t >= 0)
        GR_Texture_Draw(G(ctx), t, 0, 0, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                        Rad(a[5]), Arg_Colour(a[6]), Arg_Real(a[7]));
}

void Stretched(CallContext& ctx, Args a, int64_t col, double alpha) {
    const int32_t t = Tex(ctx, a[0]);
    if (t < 0) return;
    const double w = Arg_Real(a[3]), h = Arg_Real(a[4]);
    const int32_t sw = Surface_Width(G(ctx), Arg_Int(a[0])), sh = Surface_Height(G(ctx), Arg_Int(a[0]));
    // Non-positive target or surface sizes draw nothing; written as !(w > 0 && h > 0), the test
    // also rejects NaN.
    if (!(w > 0 && h > 0) || sw <= 0 || sh <= 0) return;
    // The scale is the target size over the surface size; a 64-wide surface drawn 128 wide gets an
    // x scale of 2.
    GR_Texture_Draw(G(ctx), t, 0, 0, Arg_Real(a[1]), Arg_Real(a[2]), w / sw, h / sh, 0, col, alpha);
}

void F_draw_surface_stretched(CallContext& ctx, int, Args a, RValue&) {
    // White with alpha 1 draws the surface untinted.
    Stretched(ctx, a, 0xFFFFFF, 1);
}

void F_draw_surface_stretched_ext(CallContext& ctx, int, Args a, RValue&) {
    Stretched(ctx, a, Arg_Colour(a[5]), Arg_Real(a[6]));
}

void F_draw_surface_part(CallContext& ctx, int, Args a, RValue&) {
    const int32_t t = Tex(ctx, a[0]);
    if (t >= 0)
        GR_Texture_Draw_Part(G(ctx), t, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                             Arg_Real(a[5]), Arg_Real(a[6]), 1, 1, 0, 0xFFFFFF, 1);
}

void F_draw_surface_part_ext(CallContext& ctx, int, Args a, RValue&) {
    const int32_t t = Tex(ctx, a[0]);
    if (t >= 0)
        GR_Texture_Draw_Part(G(ctx), t, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                             Arg_Real(a[5]), Arg_Real(a[6]), Arg_Real(a[7]), Arg_Real(a[8]), 0,
                             Arg_Colour(a[9]), Arg_Real(a[10]));
}

void F_draw_surface_general(CallContext& ctx, int, Args a, RValue&) {
    const int32_t t = Tex(ctx, a[0]);
    if (t >= 0)
        GR_Texture_Draw_General(G(ctx), t, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                                Arg_Real(a[5]), Arg_Real(a[6]), Arg_Real(a[7]), Arg_Real(a[8]), Rad(a[9]),
                                Arg_Colour(a[10]), Arg_Colour(a[11]), Arg_Colour(a[12]), Arg_Colour(a[13]),
                                Arg_Real(a[14]));
}

// Tiled both ways over the whole room.
void Tiled(CallContext& ctx, const RValue& id, double x, double y, double xs, double ys, int64_t col,
           double alpha) {
    const int32_t t = Tex(ctx, id);
    if (t < 0) return;
    const CRoom* room = ctx.game.world.room;
    // Without a room, the tiling area is 0 × 0.
    const double w = room ? room->r_width : 0, h = room ? room->r_height : 0;
    GR_Texture_Draw_Tiled(G(ctx), t, 0, 0, x, y, xs, ys, true, true, 0, 0, w, h, col, alpha);
}

void F_draw_surface_tiled(CallContext& ctx, int, Args a, RValue&) {
    Tiled(ctx, a[0], Arg_Real(a[1]), Arg_Real(a[2]), 1, 1, 0xFFFFFF, 1);
}

void F_draw_surface_tiled_ext(CallContext& ctx, int, Args a, RValue&) {
    Tiled(ctx, a[0], Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Colour(a[5]),
          Arg_Real(a[6]));
}

// --- pixels ---

// PNG for a ".png" name, else BMP, with the surface's own alpha. Write errors are ignored.
void Save(CallContext& ctx, Args a, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The checks run in order: existence, empty name, then secure mode. Unlike the image resource
    // saves, a refused secure-mode name is reported here.
    if (!Known(ctx, a[0])) return;
    const std::string& fname = Arg_Str(a[1]);
    if (fname.empty()) return Error_ShowAction(ctx, kEmptyName, false);
    if (ctx.game.secureMode && !Files_SecureNameOk(fname))
        return Error_ShowAction(ctx, "In secure mode you cannot write file " + fname, false);
    int32_t cw = 0, ch = 0;
    std::vector<uint8_t> rgba;
    // The actual size comes back in cw and ch; nothing is written when the read fails.
    if (!Surface_ToBitmap(G(ctx), Arg_Int(a[0]), x, y, w, h, cw, ch, rgba)) return;
    Graphics_WriteImage(ctx.game, fname, cw, ch, std::move(rgba));
}

void F_surface_save(CallContext& ctx, int, Args a, RValue&) {
    const int64_t id = Arg_Int(a[0]);
    // Negative sizes are clamped to 0, so a missing id still reaches Save, whose Known check
    // reports it.
    Save(ctx, a, 0, 0, std::max(Surface_Width(G(ctx), id), 0), std::max(Surface_Height(G(ctx), id), 0));
}

void F_surface_save_part(CallContext& ctx, int, Args a, RValue&) {
    Save(ctx, a, Arg_Int32(a[2]), Arg_Int32(a[3]), Arg_Int32(a[4]), Arg_Int32(a[5]));
}

void F_surface_getpixel(CallContext& ctx, int, Args a, RValue& r) {
    // Returns 0 for a missing surface; otherwise the pixel value is converted to double.
    r.setReal(0);
    if (Known(ctx, a[0]))
        r.setReal(
            static_cast<double>(Surface_GetPixel(G(ctx), Arg_Int(a[0]), Arg_Int32(a[1]), Arg_Int32(a[2]))));
}

void CopyPart(CallContext& ctx, const RValue& dest, int32_t x, int32_t y, const RValue& src, int32_t xs,
              int32_t ys, int32_t ws, int32_t hs) {
    // The destination is checked first, and short-circuiting means a missing destination gives
    // only one error even when the source is missing too.
    if (!Known(ctx, dest) || !Known(ctx, src)) return;
    Surface_CopyPart(G(ctx), Arg_Int(dest), x, y, Arg_Int(src), xs, ys, ws, hs);
}

void F_surface_copy(CallContext& ctx, int, Args a, RValue&) {
    const int64_t src = Arg_Int(a[3]);
    // a[3] is the source. Its size is read before any existence check, but CopyPart returns before
    // using those values when either surface is missing.
    CopyPart(ctx, a[0], Arg_Int32(a[1]), Arg_Int32(a[2]), a[3], 0, 0, Surface_Width(G(ctx), src),
             Surface_Height(G(ctx), src));
}

void F_surface_copy_part(CallContext& ctx, int, Args a, RValue&) {
    CopyPart(ctx, a[0], Arg_Int32(a[1]), Arg_Int32(a[2]), a[3], Arg_Int32(a[4]), Arg_Int32(a[5]),
             Arg_Int32(a[6]), Arg_Int32(a[7]));
}

constexpr FunctionDef kSurfaceFunctions[] = {
    {"surface_create", F_surface_create, 2},
    {"surface_create_ext", F_surface_create_ext, 2},
    {"surface_free", F_surface_free, 1},
    {"surface_exists", F_surface_exists, 1},
    {"surface_get_width", F_surface_get_width, 1},
    {"surface_get_height", F_surface_get_height, 1},
    {"surface_get_texture", F_surface_get_texture, 1},
    {"surface_set_target", F_surface_set_target, 1},
    {"surface_reset_target", F_surface_reset_target, 0},
    {"draw_surface", F_draw_surface, 3},
    {"draw_surface_ext", F_draw_surface_ext, 8},
    {"draw_surface_stretched", F_draw_surface_stretched, 5},
    {"draw_surface_stretched_ext", F_draw_surface_stretched_ext, 7},
    {"draw_surface_part", F_draw_surface_part, 7},
    {"draw_surface_part_ext", F_draw_surface_part_ext, 11},
    {"draw_surface_general", F_draw_surface_general, 15},
    {"draw_surface_tiled", F_draw_surface_tiled, 3},
    {"draw_surface_tiled_ext", F_draw_surface_tiled_ext, 7},
    {"surface_save", F_surface_save, 2},
    {"surface_save_part", F_surface_save_part, 6},
    {"surface_getpixel", F_surface_getpixel, 3},
    {"surface_copy", F_surface_copy, 4},
    {"surface_copy_part", F_surface_copy_part, 8},
};

}  // namespace

// Hands the whole surface table to the registry in one AddTable call.
void Functions_RegisterSurfaces(FunctionRegistry& registry) {
    registry.AddTable(kSurfaceFunctions);
}

}  // namespace brindle
