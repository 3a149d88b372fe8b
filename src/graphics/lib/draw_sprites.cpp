// Drawing sprites and backgrounds: the draw_sprite and draw_background families, draw_self and
// the texture getters.
#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "game/game.h"
#include "graphics/color.h"
#include "graphics/draw.h"
#include "graphics/room_draw.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Shown, without being fatal, when a sprite index does not exist.
constexpr const char* kNoSprite = "Trying to draw non-existing sprite.";
// The matching message for a background index that does not exist.
constexpr const char* kNoBackground = "Trying to draw non-existing background.";

// subimg < 0: the caller's floor(image_index).
int32_t Subimage(CallContext& ctx, const RValue& v) {
    // Sprite_Subimage receives the calling instance along with the real value.
    return Sprite_Subimage(ctx.self, Arg_Real(v));
}

// The sprite's frame for (spr, subimg), or false after the error.
bool SpriteFrame(CallContext& ctx, const RValue& spr, const RValue& sub, Graphics*& g, Frame& f) {
    // g is set before any check, so it already points at the game's Graphics even when false is
    // returned.
    g = &Graphics_Of(ctx.game);
    const int32_t ind = Arg_Int32(spr);
    // A missing sprite shows the error and returns false. The false argument passed along with the
    // message makes it non-fatal.
    if (!ctx.game.world.sprites.Exists(ind)) {
        Error_ShowAction(ctx, kNoSprite, false);
        return false;
    }
    // When no spriteFrame callback is set, or when it fails, the result is false without any error
    // message.
    return g->spriteFrame && g->spriteFrame(ctx.game, ind, Subimage(ctx, sub), f);
}

// Whether the background exists; false after the error.
bool BackExists(CallContext& ctx, const RValue& back) {
    // The index is checked with Exists before any drawing is attempted.
    if (!ctx.game.world.backgrounds.Exists(Arg_Int32(back))) {
        Error_ShowAction(ctx, kNoBackground, false);
        return false;
    }
    return true;
}

// Unlike SpriteFrame, g is set only after the background has been found to exist. Callers touch g
// only when this returns true.
bool BackFrame(CallContext& ctx, const RValue& back, Graphics*& g, Frame& f) {
    if (!BackExists(ctx, back)) return false;
    g = &Graphics_Of(ctx.game);
    return g->backgroundFrame && g->backgroundFrame(ctx.game, Arg_Int32(back), f);
}

// Converts degrees to radians without negating, unlike Angle in the d3d functions. An argument of
// 180 gives pi.
double Rad(const RValue& v) {
    return Arg_Real(v) * kPi / 180;
}

// Turns a target size into scale factors: a 64x32 frame stretched to 128x96 is drawn at 2 by 3. A
// size that is zero, negative or NaN fails the test and draws nothing. A frame with no width or
// height also draws nothing, which avoids dividing by zero.
void Stretched(Graphics& g, const Frame& f, double x, double y, double w, double h, int64_t col, double alpha) {
    if (!(w > 0 && h > 0) || f.w <= 0 || f.h <= 0) return;
    GR_Texture_Draw(g, f.texture, 0, 0, x, y, w / f.w, h / f.h, 0, col, alpha);
}

void Tiled(CallContext& ctx, Graphics& g, const Frame& f, double xorig, double yorig, double x, double y,
           double xs, double ys, int64_t col, double alpha) {
    const CRoom* room = ctx.game.world.room;
    // Without a current room, both dimensions are 0.
    const double w = room ? room->r_width : 0, h = room ? room->r_height : 0;
    // The two true values are passed to GR_Texture_Draw_Tiled with the room's width and height.
    GR_Texture_Draw_Tiled(g, f.texture, xorig, yorig, x, y, xs, ys, true, true, 0, 0, w, h, col, alpha);
}

// --- sprites ---

void F_draw_self(CallContext& ctx, int, const RValue*, RValue&) {
    // Without a calling instance there is nothing to draw, and no error is shown.
    if (!ctx.self) return;
    const CInstance& i = *ctx.self;
    // A missing sprite shows the same error as draw_sprite and draws nothing.
    if (!ctx.game.world.sprites.Exists(i.i_spriteindex)) {
        Error_ShowAction(ctx, kNoSprite, false);
        return;
    }
    // Every value comes from the instance itself: its sprite, subimage, position, scale, angle,
    // blend and alpha.
    Sprite_Draw(ctx.game, i.i_spriteindex, Instance_Subimage(i),
                i.i_x, i.i_y, i.i_imagescalex, i.i_imagescaley, i.i_imageangle, i.i_imageblend, i.i_imagealpha);
}

// Subtracting the frame's origin puts that origin at the given point. With an origin of (16, 16)
// and x = 100, the texture is drawn from x = 84.
void F_draw_sprite(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (SpriteFrame(ctx, a[0], a[1], g, f))
        GR_Texture_Draw_Simple(*g, f.texture, Arg_Real(a[2]) - f.xorig, Arg_Real(a[3]) - f.yorig);
}

// The origin is passed to GR_Texture_Draw rather than subtracted. a[4] and a[5] are reals, a[6] is
// an angle in degrees, a[7] a colour and a[8] an alpha.
void F_draw_sprite_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (SpriteFrame(ctx, a[0], a[1], g, f))
        GR_Texture_Draw(*g, f.texture, f.xorig, f.yorig, Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                        Arg_Real(a[5]), Rad(a[6]), Arg_Int(a[7]), Arg_Real(a[8]));
}

// Draws in white with an alpha of 1.
void F_draw_sprite_stretched(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (SpriteFrame(ctx, a[0], a[1], g, f))
        Stretched(*g, f, Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Real(a[5]), c_white, 1);
}

// Same as draw_sprite_stretched, but with the colour from a[6] and alpha from a[7].
void F_draw_sprite_stretched_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (SpriteFrame(ctx, a[0], a[1], g, f))
        Stretched(*g, f, Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Real(a[5]), Arg_Int(a[6]),
                  Arg_Real(a[7]));
}

// Six reals pass straight through, with scales of 1, no rotation, white and an alpha of 1.
void F_draw_sprite_part(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (SpriteFrame(ctx, a[0], a[1], g, f))
        GR_Texture_Draw_Part(*g, f.texture, Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Real(a[5]),
                             Arg_Real(a[6]), Arg_Real(a[7]), 1, 1, 0, c_white, 1);
}

// Same six reals as draw_sprite_part, plus two more reals, a colour from a[10] and an alpha from
// a[11].
void F_draw_sprite_part_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (SpriteFrame(ctx, a[0], a[1], g, f))
        GR_Texture_Draw_Part(*g, f.texture, Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Real(a[5]),
                             Arg_Real(a[6]), Arg_Real(a[7]), Arg_Real(a[8]), Arg_Real(a[9]), 0,
                             Arg_Int(a[10]), Arg_Real(a[11]));
}

// Takes eight reals, an angle in degrees at a[10], four ints read with Arg_Int and an alpha: 16
// arguments.
void F_draw_sprite_general(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (SpriteFrame(ctx, a[0], a[1], g, f))
        GR_Texture_Draw_General(*g, f.texture, Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Real(a[5]),
                                Arg_Real(a[6]), Arg_Real(a[7]), Arg_Real(a[8]), Arg_Real(a[9]), Rad(a[10]),
                                Arg_Int(a[11]), Arg_Int(a[12]), Arg_Int(a[13]), Arg_Int(a[14]),
                                Arg_Real(a[15]));
}

// Nine reals from a[2] to a[10] go straight to GR_Texture_Draw_Pos.
void F_draw_sprite_pos(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (SpriteFrame(ctx, a[0], a[1], g, f))
        GR_Texture_Draw_Pos(*g, f.texture, Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Real(a[5]),
                            Arg_Real(a[6]), Arg_Real(a[7]), Arg_Real(a[8]), Arg_Real(a[9]), Arg_Real(a[10]));
}

// Tiles across the room using the frame's own origin, with scales of 1, white and an alpha of 1.
void F_draw_sprite_tiled(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (SpriteFrame(ctx, a[0], a[1], g, f))
        Tiled(ctx, *g, f, f.xorig, f.yorig, Arg_Real(a[2]), Arg_Real(a[3]), 1, 1, c_white, 1);
}

// Same as draw_sprite_tiled, but with two reals from a[4] and a[5], a colour and an alpha.
void F_draw_sprite_tiled_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (SpriteFrame(ctx, a[0], a[1], g, f))
        Tiled(ctx, *g, f, f.xorig, f.yorig, Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Real(a[5]),
              Arg_Int(a[6]), Arg_Real(a[7]));
}

// --- backgrounds ---

void F_draw_background(CallContext& ctx, int, const RValue* a, RValue&) {
    // Only the existence check happens here; Background_DrawSimple receives the index itself.
    if (BackExists(ctx, a[0]))
        Background_DrawSimple(ctx.game, Arg_Int32(a[0]), Arg_Real(a[1]), Arg_Real(a[2]));
}

// Unlike sprites, backgrounds are drawn from the origin 0, 0. The angle is at a[5].
void F_draw_background_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (BackFrame(ctx, a[0], g, f))
        GR_Texture_Draw(*g, f.texture, 0, 0, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                        Rad(a[5]), Arg_Int(a[6]), Arg_Real(a[7]));
}

// Same stretching as the sprite form, through Stretched, in white with an alpha of 1.
void F_draw_background_stretched(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (BackFrame(ctx, a[0], g, f))
        Stretched(*g, f, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), c_white, 1);
}

// The colour comes from a[5] and the alpha from a[6].
void F_draw_background_stretched_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (BackFrame(ctx, a[0], g, f))
        Stretched(*g, f, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Int(a[5]),
                  Arg_Real(a[6]));
}

// Six reals with scales of 1, no rotation, white and an alpha of 1, as in draw_sprite_part.
void F_draw_background_part(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (BackFrame(ctx, a[0], g, f))
        GR_Texture_Draw_Part(*g, f.texture, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                             Arg_Real(a[5]), Arg_Real(a[6]), 1, 1, 0, c_white, 1);
}

// Two extra reals at a[7] and a[8], then the colour and alpha.
void F_draw_background_part_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (BackFrame(ctx, a[0], g, f))
        GR_Texture_Draw_Part(*g, f.texture, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                             Arg_Real(a[5]), Arg_Real(a[6]), Arg_Real(a[7]), Arg_Real(a[8]), 0, Arg_Int(a[9]),
                             Arg_Real(a[10]));
}

// Same layout as draw_sprite_general, shifted down one because there is no subimage argument.
void F_draw_background_general(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = nullptr;
    Frame f;
    if (BackFrame(ctx, a[0], g, f))
        GR_Texture_Draw_General(*g, f.texture, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                                Arg_Real(a[5]), Arg_Real(a[6]), Arg_Real(a[7]), Arg_Real(a[8]), Rad(a[9]),
                                Arg_Int(a[10]), Arg_Int(a[11]), Arg_Int(a[12]), Arg_Int(a[13]),
                                Arg_Real(a[14]));
}

// Checks existence, then hands the index to Background_DrawTiled with scales of 1, white and an
// alpha of 1.
void F_draw_background_tiled(CallContext& ctx, int, const RValue* a, RValue&) {
    if (BackExists(ctx, a[0]))
        Background_DrawTiled(ctx.game, Arg_Int32(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), 1, 1, c_white, 1);
}

// Same as draw_background_tiled, but with the scales, colour and alpha taken from arguments.
void F_draw_background_tiled_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    if (BackExists(ctx, a[0]))
        Background_DrawTiled(ctx.game, Arg_Int32(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]),
                             Arg_Real(a[4]), Arg_Int(a[5]), Arg_Real(a[6]));
}

// --- textures ---

void F_sprite_get_texture(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Setting -1 first means every failure path below returns -1.
    r.setReal(-1);
    if (!ctx.game.world.sprites.Exists(Arg_Int32(a[0]))) {
        Error_ShowAction(ctx, "Trying to get texture from non-existing sprite.", false);
        return;
    }
    Graphics& g = Graphics_Of(ctx.game);
    Frame f;
    // The texture is returned only when the spriteFrame callback is set and succeeds.
    if (g.spriteFrame && g.spriteFrame(ctx.game, Arg_Int32(a[0]), Subimage(ctx, a[1]), f))
        r.setReal(f.texture);
}

// Follows the same -1-on-failure pattern as sprite_get_texture, but has no subimage argument.
void F_background_get_texture(CallContext& ctx, int, const RValue* a, RValue& r) {
    r.setReal(-1);
    if (!ctx.game.world.backgrounds.Exists(Arg_Int32(a[0]))) {
        Error_ShowAction(ctx, "Trying to get texture from non-existing background.", false);
        return;
    }
    Graphics& g = Graphics_Of(ctx.game);
    Frame f;
    if (g.backgroundFrame && g.backgroundFrame(ctx.game, Arg_Int32(a[0]), f)) r.setReal(f.texture);
}

// Each count matches the highest index its handler reads plus one. For example,
// draw_sprite_general reads a[15] and lists 16.
constexpr FunctionDef kDrawSpriteFunctions[] = {
    {"draw_self", F_draw_self, 0},
    {"draw_sprite", F_draw_sprite, 4},
    {"draw_sprite_ext", F_draw_sprite_ext, 9},
    {"draw_sprite_stretched", F_draw_sprite_stretched, 6},
    {"draw_sprite_stretched_ext", F_draw_sprite_stretched_ext, 8},
    {"draw_sprite_part", F_draw_sprite_part, 8},
    {"draw_sprite_part_ext", F_draw_sprite_part_ext, 12},
    {"draw_sprite_general", F_draw_sprite_general, 16},
    {"draw_sprite_pos", F_draw_sprite_pos, 11},
    {"draw_sprite_tiled", F_draw_sprite_tiled, 4},
    {"draw_sprite_tiled_ext", F_draw_sprite_tiled_ext, 8},
    {"draw_background", F_draw_background, 3},
    {"draw_background_ext", F_draw_background_ext, 8},
    {"draw_background_stretched", F_draw_background_stretched, 5},
    {"draw_background_stretched_ext", F_draw_background_stretched_ext, 7},
    {"draw_background_part", F_draw_background_part, 7},
    {"draw_background_part_ext", F_draw_background_part_ext, 11},
    {"draw_background_general", F_draw_background_general, 15},
    {"draw_background_tiled", F_draw_background_tiled, 3},
    {"draw_background_tiled_ext", F_draw_background_tiled_ext, 7},
    {"sprite_get_texture", F_sprite_get_texture, 2},
    {"background_get_texture", F_background_get_texture, 1},
};

}  // namespace

// Adds every entry of kDrawSpriteFunctions to the registry.
void Functions_RegisterDrawSprites(FunctionRegistry& registry) {
    registry.AddTable(kDrawSpriteFunctions);
}

}  // namespace brindle
