// The sprite_ and background_ resource families: reading properties, making images from files,
// the screen and surfaces, replacing, duplicating, assigning, merging, saving and deleting.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "game/game.h"
#include "graphics/display.h"
#include "graphics/surfaces.h"
#include "host/files.h"
#include "platform/confined.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "stream/bitmap.h"

namespace brindle {

namespace {

// Shows the message as an action error with false as the third argument. Callers write "return
// Fail(...)" inside void functions, so the script result keeps whatever value was set before the
// check.
void Fail(CallContext& ctx, const char* message) {
    Error_ShowAction(ctx, message, false);
}

SpriteList* Sprites(CallContext& ctx) {
    return &ctx.game.world.sprites;
}
BackgroundList* Backgrounds(CallContext& ctx) {
    return &ctx.game.world.backgrounds;
}
// Converts the value with Arg_Int32 and returns the sprite list's Data entry. Every existence
// check in this file treats a null from Spr or Back as "no such resource".
CSprite* Spr(CallContext& ctx, const RValue& v) {
    return ctx.game.world.sprites.Data(Arg_Int32(v));
}
CBackground* Back(CallContext& ctx, const RValue& v) {
    return ctx.game.world.backgrounds.Data(Arg_Int32(v));
}

// --- pictures in and out --------------------------------------------------------------------------

// Part of the drawing region as a picture; none when nothing could be read.
std::optional<TBitmap32> Capture(CallContext& ctx, Args a) {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // a[0] to a[3] give the region. On success, Graphics_Capture fills in the actual width, height
    // and byte buffer; on failure nothing else is read.
    if (!Graphics_Capture(ctx.game, Arg_Int32(a[0]), Arg_Int32(a[1]), Arg_Int32(a[2]), Arg_Int32(a[3]), w, h, rgba)) return std::nullopt;
    TBitmap32 bm(w, h);
    std::vector<TColor32>& px = bm.Pixels();
    // Takes four bytes per pixel of the new bitmap and swaps bytes 0 and 2 into the first and
    // third fields. For example, bytes (10, 20, 30, x) become {30, 20, 10, 255}; alpha is forced
    // to 255 whatever the fourth byte holds.
    for (size_t i = 0; i < px.size(); ++i) px[i] = {rgba[i * 4 + 2], rgba[i * 4 + 1], rgba[i * 4], 255};
    return bm;
}

// Part of a surface (id, x, y, w, h) as a picture with the surface's own alpha; none for a
// missing surface or an empty part.
std::optional<TBitmap32> SurfacePicture(CallContext& ctx, Args a) {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // The surface id is read as a 64-bit integer with Arg_Int, while x, y, w and h from a[1] to
    // a[4] are read as 32-bit values.
    if (!Surface_ToBitmap(Graphics_Of(ctx.game), Arg_Int(a[0]), Arg_Int32(a[1]), Arg_Int32(a[2]), Arg_Int32(a[3]),
                          Arg_Int32(a[4]), w, h, rgba))
        return std::nullopt;
    TBitmap32 bm(w, h);
    std::vector<TColor32>& px = bm.Pixels();
    // Uses the same byte swap as Capture, but keeps byte 3 as the alpha instead of forcing it to
    // 255.
    for (size_t i = 0; i < px.size(); ++i) px[i] = {rgba[i * 4 + 2], rgba[i * 4 + 1], rgba[i * 4], rgba[i * 4 + 3]};
    return bm;
}

// The extension is lowercased before the comparison, so "shot.PNG" counts as PNG. A name without
// an extension yields an empty string and so is saved as BMP.
bool IsPngName(const std::string& fname) {
    std::string ext = std::filesystem::path(fname).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png";
}

// The picture as a bottom-up BMP file.
std::vector<uint8_t> BmpBytes(const TBitmap32& bm) {
    Bitmap out(bm.Width(), bm.Height());
    const std::vector<TColor32>& px = bm.Pixels();
    for (size_t i = 0; i < px.size(); ++i) {
        // Copies the fields in r, g, b, a order into four bytes per pixel, which reverses the swap
        // made by Capture and SurfacePicture. Bitmap_EncodeBmp does the actual file encoding.
        out.rgba[i * 4] = px[i].r;
        out.rgba[i * 4 + 1] = px[i].g;
        out.rgba[i * 4 + 2] = px[i].b;
        out.rgba[i * 4 + 3] = px[i].a;
    }
    return Bitmap_EncodeBmp(out);
}

// Secure mode writes image files only in the current folder.
bool MayWrite(CallContext& ctx, const std::string& fname) {
    // Outside secure mode every name passes. A refused name makes the callers in this file return
    // without writing and without any message.
    return !ctx.game.secureMode || Files_SecureNameOk(fname);
}

// Write errors are ignored. Secure mode writes beneath the current folder, never through a link.
void SavePicture(CallContext& ctx, const std::string& fname, const TBitmap32& bm, bool asPng) {
    // An empty picture creates no file at all. Otherwise the encoding is PNG or BMP depending on
    // asPng, and the folder argument is "." in secure mode and empty otherwise.
    if (bm.Empty()) return;
    platform::WriteBytes(fname, asPng ? bm.EncodePng() : BmpBytes(bm), ctx.game.secureMode ? "." : "");
}

// --- sprites: properties --------------------------------------------------------------------------

void F_sprite_exists(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(Spr(ctx, a[0]) ? 1 : 0);
}

void F_sprite_get_name(CallContext& ctx, int, Args a, RValue& r) {
    // The name is copied into a std::string, and the result for an unknown index is whatever Name
    // returns.
    r.setString(std::string(ctx.game.world.sprites.Name(Arg_Int32(a[0]))));
}

template <class Get>
void SpriteRead(CallContext& ctx, Args a, RValue& r, Get&& get) {
    const CSprite* s = Spr(ctx, a[0]);
    // Returns -1.0 for a missing sprite; otherwise the accessor's result is widened to double.
    r.setReal(s ? get(*s) : -1.0);
}

void F_sprite_get_number(CallContext& c, int, Args a, RValue& r) {
    SpriteRead(c, a, r, [](const CSprite& s) { return s.Count(); });
}
void F_sprite_get_width(CallContext& c, int, Args a, RValue& r) {
    SpriteRead(c, a, r, [](const CSprite& s) { return s.GetWidth(); });
}
void F_sprite_get_height(CallContext& c, int, Args a, RValue& r) {
    SpriteRead(c, a, r, [](const CSprite& s) { return s.GetHeight(); });
}
void F_sprite_get_xoffset(CallContext& c, int, Args a, RValue& r) {
    SpriteRead(c, a, r, [](const CSprite& s) { return s.i_xorig; });
}
void F_sprite_get_yoffset(CallContext& c, int, Args a, RValue& r) {
    SpriteRead(c, a, r, [](const CSprite& s) { return s.i_yorig; });
}
void F_sprite_get_bbox_left(CallContext& c, int, Args a, RValue& r) {
    SpriteRead(c, a, r, [](const CSprite& s) { return s.i_bbox.Left; });
}
void F_sprite_get_bbox_right(CallContext& c, int, Args a, RValue& r) {
    SpriteRead(c, a, r, [](const CSprite& s) { return s.i_bbox.Right; });
}
void F_sprite_get_bbox_top(CallContext& c, int, Args a, RValue& r) {
    SpriteRead(c, a, r, [](const CSprite& s) { return s.i_bbox.Top; });
}
void F_sprite_get_bbox_bottom(CallContext& c, int, Args a, RValue& r) {
    SpriteRead(c, a, r, [](const CSprite& s) { return s.i_bbox.Bottom; });
}

void F_sprite_set_offset(CallContext& ctx, int, Args a, RValue&) {
    CSprite* s = Spr(ctx, a[0]);
    if (!s) return;
    s->i_xorig = Arg_Int32(a[1]);
    s->i_yorig = Arg_Int32(a[2]);
    // Changed is called only after both origin fields are set, so it sees the new x and y
    // together.
    s->Changed();
}

void F_sprite_set_alpha_from_sprite(CallContext& ctx, int, Args a, RValue&) {
    CSprite* s = Spr(ctx, a[0]);
    const CSprite* from = Spr(ctx, a[1]);
    // When either sprite is missing, this does nothing and shows no message, unlike merge.
    if (s && from) s->SetAlphaFromSprite(*from);
}

// --- sprites: new images --------------------------------------------------------------------------

// A new sprite holding the picture (one empty subimage when there is none).
int32_t NewSpriteFrom(CallContext& ctx, const std::optional<TBitmap32>& pic, const RValue& removeback,
                      const RValue& smooth, const RValue& xo, const RValue& yo) {
    SpriteList& list = *Sprites(ctx);
    // The empty slot is added before the picture is checked, so a failed capture still produces a
    // new sprite, filled from a default TBitmap32, and its index is returned.
    const int32_t ind = list.AddEmpty();
    list.Data(ind)->CreateFromBitmap(pic ? *pic : TBitmap32(), Arg_Trunc(removeback), Arg_Above(smooth),
                                     Arg_Int32(xo), Arg_Int32(yo));
    return ind;
}

void F_sprite_create_from_screen(CallContext& ctx, int, Args a, RValue& r) {
    // a[0] to a[3] give the screen region, a[4] removeback, a[5] smooth, and a[6] and a[7] the
    // origin, for 8 arguments in all.
    r.setReal(NewSpriteFrom(ctx, Capture(ctx, a), a[4], a[5], a[6], a[7]));
}

void F_sprite_create_from_surface(CallContext& ctx, int, Args a, RValue& r) {
    // a[0] is the surface and a[1] to a[4] the part, so every later argument sits one index higher
    // than in the screen version.
    r.setReal(NewSpriteFrom(ctx, SurfacePicture(ctx, a), a[5], a[6], a[7], a[8]));
}

void AddPicture(CallContext& ctx, const RValue& ind, const std::optional<TBitmap32>& pic, const RValue& removeback,
                const RValue& smooth) {
    CSprite* s = Spr(ctx, ind);
    // When no picture could be read, nothing is added and no message is shown.
    if (s && pic) s->AddFromBitmap(*pic, Arg_Above(removeback), Arg_Above(smooth));
}

void F_sprite_add_from_screen(CallContext& ctx, int, Args a, RValue&) {
    // The sprite is checked before anything is captured, so a missing target never triggers a
    // capture. Passing a + 1 lets Capture read the region from the script's a[1] to a[4].
    if (!Spr(ctx, a[0])) return Fail(ctx, "Trying to add to non-existing sprite.");
    AddPicture(ctx, a[0], Capture(ctx, a + 1), a[5], a[6]);
}

void F_sprite_add_from_surface(CallContext& ctx, int, Args a, RValue&) {
    if (!Spr(ctx, a[0])) return Fail(ctx, "Trying to add to non-existing sprite.");
    // a + 1 makes SurfacePicture read the surface id from a[1] and the part from a[2] to a[5];
    // removeback and smooth follow at a[6] and a[7].
    AddPicture(ctx, a[0], SurfacePicture(ctx, a + 1), a[6], a[7]);
}

void F_sprite_add(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(-1);
    // a[0] is the file name, a[1] an integer count, a[2] and a[3] flags, and a[4] and a[5] the
    // origin. The function returns whatever Add returns.
    r.setReal(Sprites(ctx)->Add(Arg_Str(a[0]), Arg_Int32(a[1]), Arg_Flag(a[2]), Arg_Flag(a[3]), Arg_Int32(a[4]), Arg_Int32(a[5])));
}

void F_sprite_replace(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(0);
    if (!Spr(ctx, a[0])) return Fail(ctx, "Trying to replace non-existing sprite.");
    // A missing sprite leaves the result at 0; otherwise Replace's result is returned, with the
    // same argument layout as sprite_add shifted up by one.
    r.setReal(Sprites(ctx)->Replace(Arg_Int32(a[0]), Arg_Str(a[1]), Arg_Int32(a[2]), Arg_Flag(a[3]), Arg_Flag(a[4]), Arg_Int32(a[5]), Arg_Int32(a[6])));
}

void F_sprite_add_sprite(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(-1);
    r.setReal(Sprites(ctx)->AddSprite(Arg_Str(a[0])));
}

void F_sprite_replace_sprite(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(0);
    if (!Spr(ctx, a[0])) return Fail(ctx, "Trying to replace non-existing sprite.");
    r.setReal(Sprites(ctx)->ReplaceSprite(Arg_Int32(a[0]), Arg_Str(a[1])));
}

void F_sprite_delete(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(0);
    if (!Spr(ctx, a[0])) return Fail(ctx, "Trying to delete non-existing sprite.");
    // A missing sprite gives 0 and a message; otherwise the result comes from Delete.
    r.setReal(Sprites(ctx)->Delete(Arg_Int32(a[0])));
}

void F_sprite_duplicate(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(-1);
    if (!Spr(ctx, a[0])) return Fail(ctx, "Trying to duplicate non-existing sprite.");
    // A missing source gives -1 and a message; otherwise the new index comes from Duplicate.
    r.setReal(Sprites(ctx)->Duplicate(Arg_Int32(a[0])));
}

void F_sprite_assign(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(0);
    // There is no separate existence check; a false result from Assign gives the message and 0,
    // and a true result gives 1.
    if (!Sprites(ctx)->Assign(Arg_Int32(a[0]), Arg_Int32(a[1]))) return Fail(ctx, "Error assigning a sprite.");
    r.setReal(1);
}

void F_sprite_merge(CallContext& ctx, int, Args a, RValue&) {
    CSprite* to = Spr(ctx, a[0]);
    // The target is checked first, so the "merge to" message wins when both sprites are missing.
    if (!to) return Fail(ctx, "Trying to merge to non-existing sprite.");
    const CSprite* from = Spr(ctx, a[1]);
    if (!from) return Fail(ctx, "Trying to merge from non-existing sprite.");
    to->AddFromSprite(*from);
}

// The sprite to save, or null after the message.
const CSprite* SpriteToSave(CallContext& ctx, Args a, const std::string& fname) {
    // The checks run in a fixed order: the sprite, then an empty name (each with its own message),
    // and finally MayWrite, which refuses silently.
    const CSprite* s = Spr(ctx, a[0]);
    if (!s) {
        Fail(ctx, "Trying to save non-existing sprite bitmap.");
        return nullptr;
    }
    if (fname.empty()) {
        Fail(ctx, "Trying to save sprite bitmap to empty image file name.");
        return nullptr;
    }
    return MayWrite(ctx, fname) ? s : nullptr;
}

void F_sprite_save(CallContext& ctx, int, Args a, RValue&) {
    const std::string& fname = Arg_Str(a[2]);
    const CSprite* s = SpriteToSave(ctx, a, fname);
    if (!s) return;
    // a[1] selects the subimage. When GetBitmap yields no picture, nothing is written and no
    // message is shown.
    if (std::optional<TBitmap32> bm = s->GetBitmap(Arg_Int32(a[1]))) SavePicture(ctx, fname, *bm, IsPngName(fname));
}

void F_sprite_save_strip(CallContext& ctx, int, Args a, RValue&) {
    const std::string& fname = Arg_Str(a[1]);
    const CSprite* s = SpriteToSave(ctx, a, fname);
    // A sprite with no subimages returns early, before any zero-width strip is built.
    if (!s || s->Count() == 0) return;
    const int32_t w = s->GetWidth(), h = s->GetHeight();
    // The width is multiplied in 64 bits before Bitmap32_SizeOk checks it, so the product cannot
    // overflow int32. For example, 100 wide by 5 subimages gives a 500 × h strip.
    if (!Bitmap32_SizeOk(int64_t{w} * s->Count(), h)) return;
    TBitmap32 strip(w * s->Count(), h);
    // Subimage k is drawn at x = k × w, using the sprite's single width for every subimage.
    for (int32_t k = 0; k < s->Count(); ++k) strip.Draw(k * w, 0, s->i_bitmap[static_cast<size_t>(k)]);
    // The strip is always written as PNG, whatever extension the name has.
    SavePicture(ctx, fname, strip, true);
}

void F_sprite_collision_mask(CallContext& ctx, int, Args a, RValue&) {
    CSprite* s = Spr(ctx, a[0]);
    if (!s) return Fail(ctx, "Trying to set collision mode for non-existing sprite.");
    // a[1] gives the separate-masks flag, a[2] the bbox mode, a[3] to a[6] the box, a[7] the kind
    // and a[8] the tolerance, for 9 arguments. The mask is recomputed right away.
    MaskSettings m;
    m.sepmasks = Arg_Flag(a[1]);
    m.bbmode = Arg_Int32(a[2]);
    m.bbox = {Arg_Int32(a[3]), Arg_Int32(a[4]), Arg_Int32(a[5]), Arg_Int32(a[6])};
    m.kind = Arg_Int32(a[7]);
    m.tolerance = Arg_Int32(a[8]);
    s->ComputeMask(m);
}

void F_sprite_set_cache_size(CallContext&, int, Args, RValue& r) {
    // Ignores its arguments and returns 0. It serves both sprite_set_cache_size (2 arguments) and
    // the _ext name (3 arguments).
    r.setReal(0);
}

// --- backgrounds ----------------------------------------------------------------------------------

void F_background_exists(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(Back(ctx, a[0]) ? 1 : 0);
}

void F_background_get_name(CallContext& ctx, int, Args a, RValue& r) {
    r.setString(std::string(ctx.game.world.backgrounds.Name(Arg_Int32(a[0]))));
}

void F_background_get_width(CallContext& ctx, int, Args a, RValue& r) {
    const CBackground* b = Back(ctx, a[0]);
    // Returns -1 when the background is missing.
    r.setReal(b ? b->GetWidth() : -1);
}

void F_background_get_height(CallContext& ctx, int, Args a, RValue& r) {
    const CBackground* b = Back(ctx, a[0]);
    r.setReal(b ? b->GetHeight() : -1);
}

void F_background_set_alpha_from_background(CallContext& ctx, int, Args a, RValue&) {
    CBackground* b = Back(ctx, a[0]);
    const CBackground* from = Back(ctx, a[1]);
    // Like the sprite version, this does nothing and shows no message when either background is
    // missing.
    if (b && from) b->SetAlphaFromBackground(*from);
}

int32_t NewBackgroundFrom(CallContext& ctx, const std::optional<TBitmap32>& pic, const RValue& removeback,
                          const RValue& smooth) {
    BackgroundList& list = *Backgrounds(ctx);
    // As with sprites, the slot is added first, so a failed read still yields a background index.
    // Here both removeback and smooth are read with Arg_Flag.
    const int32_t ind = list.AddEmpty();
    list.Data(ind)->CreateFromBitmap(pic ? *pic : TBitmap32(), Arg_Flag(removeback), Arg_Flag(smooth));
    return ind;
}

void F_background_create_from_screen(CallContext& ctx, int, Args a, RValue& r) {
    // a[0] to a[3] give the region, then a[4] removeback and a[5] smooth.
    r.setReal(NewBackgroundFrom(ctx, Capture(ctx, a), a[4], a[5]));
}

void F_background_create_from_surface(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(NewBackgroundFrom(ctx, SurfacePicture(ctx, a), a[5], a[6]));
}

void F_background_create_color(CallContext& ctx, int, Args a, RValue& r) {
    BackgroundList& list = *Backgrounds(ctx);
    const int32_t ind = list.AddEmpty();
    // a[0] is the width and a[1] the height; the colour in a[2] is passed as uint32.
    list.Data(ind)->CreateColor(Arg_Int32(a[0]), Arg_Int32(a[1]), static_cast<uint32_t>(Arg_Colour(a[2])));
    r.setReal(ind);
}

TColor32 Mix(uint32_t c1, uint32_t c2, double f) {
    auto ch = [&](int shift) {
        const double v1 = (c1 >> shift) & 0xFF, v2 = (c2 >> shift) & 0xFF;
        // Interpolates each channel linearly and rounds the result. For example, 0 to 255 at f =
        // 0.5 gives lround(127.5) = 128; a value of f outside 0 to 1 is clamped to the range 0 to
        // 255.
        return static_cast<uint8_t>(std::clamp(std::lround(v1 + (v2 - v1) * f), 0L, 255L));
    };
    // Bits 16 to 23 fill the first field, 8 to 15 the second and 0 to 7 the third; alpha is always
    // 255.
    return {ch(16), ch(8), ch(0), 255};
}

// The fraction of the gradient at pixel (x, y) of a w × h picture.
double GradientAt(int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The halves use integer division followed by max with 1, so w = 1 gives hw = 1 rather than 0.
    // Together with the floors on n and diag, this keeps every case from dividing by zero.
    const double hw = std::max(w / 2, 1), hh = std::max(h / 2, 1);
    const double n = std::max(std::min(w, h) / 2, 1);
    // Distance to the nearest edge on each axis; for w = 6, x = 2 gives min(2, 3) = 2.
    const double dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
    const double diag = std::max(w + h - 2, 1);
    switch (kind) {
        // Cases 0 and 1 never reach 1; for w = 4 they give 0, .25, .5 and .75.
        case 0: return double(x) / w;
        case 1: return double(y) / h;
        // For w = h = 6 you get n = 3; at x = 2, y = 1 the values are dx = 2 and dy = 1, giving
        // 1/3.
        case 2: return std::min(std::min(dx, dy), n) / n;
        case 3: {
            // Elliptical distance from the centre measured at pixel centres: 1 near the middle,
            // falling to 0 at and beyond the inscribed ellipse.
            const double ex = (x + 0.5 - w / 2.0) / (w / 2.0), ey = (y + 0.5 - h / 2.0) / (h / 2.0);
            return std::clamp(1.0 - std::sqrt(ex * ex + ey * ey), 0.0, 1.0);
        }
        case 4: return std::min(dx, hw) / hw;
        case 5: return std::min(dy, hh) / hh;
        // The diagonal cases run from 0 at one corner to 1 at the opposite corner, since (w-1) +
        // (h-1) equals diag. Cases 8 and 9 are the reverses of cases 6 and 7.
        case 6: return (x + y) / diag;
        case 7: return ((w - 1 - x) + y) / diag;
        case 8: return 1.0 - (x + y) / diag;
        case 9: return 1.0 - ((w - 1 - x) + y) / diag;
        case 10: return std::min(1.0, std::hypot(x, y) / std::hypot(w, h));
        case 11: return std::min(1.0, std::hypot(x - w / 2.0, y - h / 2.0) / std::hypot(hw, hh));
        // An unknown kind gives 0, so the picture is solid first colour.
        default: return 0;
    }
}

void F_background_create_gradient(CallContext& ctx, int, Args a, RValue& r) {
    BackgroundList& list = *Backgrounds(ctx);
    const int32_t ind = list.AddEmpty();
    // Both sizes are raised to at least 1, so a zero or negative size still makes a 1-pixel
    // picture.
    const int32_t w = std::max(Arg_Int32(a[0]), 1), h = std::max(Arg_Int32(a[1]), 1);
    const auto c1 = static_cast<uint32_t>(Arg_Colour(a[2])), c2 = static_cast<uint32_t>(Arg_Colour(a[3]));
    const int32_t kind = Arg_Int32(a[4]);
    // The index is added before this check, so when the size is refused the new background stays
    // unfilled but its index is still returned.
    if (Bitmap32_SizeOk(w, h)) {
        TBitmap32 bm(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) bm.SetPixel(x, y, Mix(c1, c2, GradientAt(kind, x, y, w, h)));
        list.Data(ind)->CreateFromBitmap(bm, false, false);
    }
    r.setReal(ind);
}

void F_background_add(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(-1);
    // a[0] is the file name, and a[1] and a[2] are flags; the function returns whatever Add
    // returns.
    r.setReal(Backgrounds(ctx)->Add(Arg_Str(a[0]), Arg_Flag(a[1]), Arg_Flag(a[2])));
}

void F_background_replace(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(0);
    if (!Back(ctx, a[0])) return Fail(ctx, "Trying to replace non-existing background.");
    r.setReal(Backgrounds(ctx)->Replace(Arg_Int32(a[0]), Arg_Str(a[1]), Arg_Flag(a[2]), Arg_Flag(a[3])));
}

void F_background_add_background(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(-1);
    r.setReal(Backgrounds(ctx)->AddBackground(Arg_Str(a[0])));
}

void F_background_replace_background(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(0);
    if (!Back(ctx, a[0])) return Fail(ctx, "Trying to replace non-existing background.");
    r.setReal(Backgrounds(ctx)->ReplaceBackground(Arg_Int32(a[0]), Arg_Str(a[1])));
}

void F_background_delete(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(0);
    if (!Back(ctx, a[0])) return Fail(ctx, "Trying to delete non-existing background.");
    r.setReal(Backgrounds(ctx)->Delete(Arg_Int32(a[0])));
}

void F_background_duplicate(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(-1);
    if (!Back(ctx, a[0])) return Fail(ctx, "Trying to duplicate non-existing background.");
    r.setReal(Backgrounds(ctx)->Duplicate(Arg_Int32(a[0])));
}

void F_background_assign(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(0);
    // As with sprites, only Assign's result is checked: 1 on success, and 0 plus a message
    // otherwise.
    if (!Backgrounds(ctx)->Assign(Arg_Int32(a[0]), Arg_Int32(a[1]))) return Fail(ctx, "Error assigning a background.");
    r.setReal(1);
}

void F_background_save(CallContext& ctx, int, Args a, RValue&) {
    const CBackground* b = Back(ctx, a[0]);
    if (!b) return Fail(ctx, "Trying to save non-existing background bitmap.");
    const std::string& fname = Arg_Str(a[1]);
    if (fname.empty()) return Fail(ctx, "Trying to save background bitmap to empty image file name.");
    // Follows the same check order as SpriteToSave but saves the stored bitmap directly; a name
    // refused by MayWrite is skipped silently.
    if (MayWrite(ctx, fname)) SavePicture(ctx, fname, b->i_bitmap, IsPngName(fname));
}

// sprite_name and background_name are aliases that share the get_name handlers.
constexpr FunctionDef kImageResourceFunctions[] = {
    {"sprite_exists", F_sprite_exists, 1},
    {"sprite_get_name", F_sprite_get_name, 1},
    {"sprite_name", F_sprite_get_name, 1},
    {"sprite_get_number", F_sprite_get_number, 1},
    {"sprite_get_width", F_sprite_get_width, 1},
    {"sprite_get_height", F_sprite_get_height, 1},
    {"sprite_get_xoffset", F_sprite_get_xoffset, 1},
    {"sprite_get_yoffset", F_sprite_get_yoffset, 1},
    {"sprite_get_bbox_left", F_sprite_get_bbox_left, 1},
    {"sprite_get_bbox_right", F_sprite_get_bbox_right, 1},
    {"sprite_get_bbox_top", F_sprite_get_bbox_top, 1},
    {"sprite_get_bbox_bottom", F_sprite_get_bbox_bottom, 1},
    {"sprite_set_offset", F_sprite_set_offset, 3},
    {"sprite_set_alpha_from_sprite", F_sprite_set_alpha_from_sprite, 2},
    {"sprite_create_from_screen", F_sprite_create_from_screen, 8},
    {"sprite_add_from_screen", F_sprite_add_from_screen, 7},
    {"sprite_create_from_surface", F_sprite_create_from_surface, 9},
    {"sprite_add_from_surface", F_sprite_add_from_surface, 8},
    {"sprite_add", F_sprite_add, 6},
    {"sprite_replace", F_sprite_replace, 7},
    {"sprite_add_sprite", F_sprite_add_sprite, 1},
    {"sprite_replace_sprite", F_sprite_replace_sprite, 2},
    {"sprite_delete", F_sprite_delete, 1},
    {"sprite_duplicate", F_sprite_duplicate, 1},
    {"sprite_assign", F_sprite_assign, 2},
    {"sprite_merge", F_sprite_merge, 2},
    {"sprite_save", F_sprite_save, 3},
    {"sprite_save_strip", F_sprite_save_strip, 2},
    {"sprite_collision_mask", F_sprite_collision_mask, 9},
    {"sprite_set_cache_size", F_sprite_set_cache_size, 2},
    {"sprite_set_cache_size_ext", F_sprite_set_cache_size, 3},
    {"background_exists", F_background_exists, 1},
    {"background_get_name", F_background_get_name, 1},
    {"background_name", F_background_get_name, 1},
    {"background_get_width", F_background_get_width, 1},
    {"background_get_height", F_background_get_height, 1},
    {"background_set_alpha_from_background", F_background_set_alpha_from_background, 2},
    {"background_create_from_screen", F_background_create_from_screen, 6},
    {"background_create_from_surface", F_background_create_from_surface, 7},
    {"background_create_color", F_background_create_color, 3},
    {"background_create_gradient", F_background_create_gradient, 5},
    {"background_add", F_background_add, 3},
    {"background_replace", F_background_replace, 4},
    {"background_add_background", F_background_add_background, 1},
    {"background_replace_background", F_background_replace_background, 2},
    {"background_delete", F_background_delete, 1},
    {"background_duplicate", F_background_duplicate, 1},
    {"background_assign", F_background_assign, 2},
    {"background_save", F_background_save, 2},
};

}  // namespace

void Functions_RegisterImageResources(FunctionRegistry& registry) {
    registry.AddTable(kImageResourceFunctions);
}

}  // namespace brindle
