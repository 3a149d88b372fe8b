/*
 * Keeps the surface table: slots holding render-target textures, the current target and a pixel
 * budget. Surface_Create reuses the first free slot, so ids are recycled, while the made counter
 * gives each surface a distinct serial. Every function that takes an id goes through Find, which
 * turns out-of-range and freed ids into null, so the operation does nothing or returns its missing
 * value. SetTarget and ResetTarget move rendering between a surface and the region and install the
 * matching viewport and projection.
 */
#include "graphics/surfaces.h"

#include <algorithm>

#include "base/numbers.h"
#include "graphics/d3d_state.h"
#include "graphics/draw.h"

namespace brindle {

namespace {

RSurface* Find(Graphics& g, int64_t id) {
    SurfaceTable& t = Surfaces_Of(g);
    // Negative ids, ids past the end and freed slots all count as missing.
    if (id < 0 || id >= static_cast<int64_t>(t.slots.size())) return nullptr;
    RSurface& s = t.slots[static_cast<size_t>(id)];
    return s.used ? &s : nullptr;
}

// The region's whole viewport and its default projection.
void RegionView(Graphics& g, Renderer& r) {
    r.SetViewport(0, 0, r.RegionW(), r.RegionH());
    GR_D3D_SetViewProjection(g, 0, 0, r.RegionW(), r.RegionH(), 0, r.RegionW(), r.RegionH());
}

}  // namespace

SurfaceTable& Surfaces_Of(Graphics& g) {
    // The table is made on first use, with the default budget.
    if (!g.surfaces) {
        g.surfaces = std::make_unique<SurfaceTable>();
        g.surfaces->budget = kSurfacePixelBudget;
    }
    return *g.surfaces;
}

int32_t Surface_Create(Graphics& g, int64_t w, int64_t h) {
    Renderer* r = g.renderer.get();
    SurfaceTable& t = Surfaces_Of(g);
    if (!r || w <= 0 || h <= 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) return -1;
    // The budget is checked before any texture is made: two 8192x8192 surfaces (67,108,864 pixels
    // each) fill the 1<<27 budget exactly, and a third gets -1.
    if (t.pixels + w * h > t.budget) return -1;
    const int32_t tex = r->TextureCreateEmpty(static_cast<int32_t>(w), static_cast<int32_t>(h), true);
    if (tex < 0) return -1;
    auto slot = std::find_if(t.slots.begin(), t.slots.end(), [](const RSurface& s) { return !s.used; });
    // The slot vector grows only when no freed slot is left.
    if (slot == t.slots.end()) slot = t.slots.insert(t.slots.end(), RSurface{});
    *slot = {tex, static_cast<int32_t>(w), static_cast<int32_t>(h), true, ++t.made};
    t.pixels += w * h;
    return static_cast<int32_t>(slot - t.slots.begin());
}

void Surface_Free(Graphics& g, int32_t id) {
    RSurface* s = Find(g, id);
    if (!s) return;
    SurfaceTable& t = Surfaces_Of(g);
    // The target is reset first so that drawing does not go to the texture being freed.
    if (t.target == id) Surface_ResetTarget(g);
    // The device keeps whatever queued drawing still reads the texture and its depth buffer
    // until that drawing is done, so both go at once.
    if (g.renderer) g.renderer->TextureFree(s->tex);
    // The pixels go back to the budget for later creates.
    t.pixels -= int64_t{s->w} * s->h;
    *s = RSurface{};
}

void Surface_FreeAll(Graphics& g) {
    SurfaceTable& t = Surfaces_Of(g);
    // Freed slots are stepped over by Find and stay in the vector for reuse.
    for (size_t i = 0; i < t.slots.size(); ++i) Surface_Free(g, static_cast<int32_t>(i));
}

bool Surface_Exists(Graphics& g, int64_t id) {
    return Find(g, id) != nullptr;
}

int32_t Surface_Width(Graphics& g, int64_t id) {
    const RSurface* s = Find(g, id);
    return s ? s->w : -1;
}

int32_t Surface_Height(Graphics& g, int64_t id) {
    const RSurface* s = Find(g, id);
    return s ? s->h : -1;
}

int32_t Surface_Texture(Graphics& g, int64_t id) {
    const RSurface* s = Find(g, id);
    return s ? s->tex : -1;
}

uint64_t Surface_Serial(Graphics& g, int64_t id) {
    const RSurface* s = Find(g, id);
    return s ? s->serial : 0;
}

int32_t Surface_Target(Graphics& g) {
    return Surfaces_Of(g).target;
}

bool Surface_SetTarget(Graphics& g, int64_t id) {
    Renderer* r = g.renderer.get();
    const RSurface* s = Find(g, id);
    if (!r || !s) return false;
    SurfaceTable& t = Surfaces_Of(g);
    // Already the target: nothing changes, not even the viewport.
    if (t.target == id) return true;
    // The target is recorded only after the renderer accepts it.
    if (!r->SetTarget(s->tex)) return false;
    t.target = static_cast<int32_t>(id);
    r->SetViewport(0, 0, s->w, s->h);
    GR_D3D_SetViewProjection(g, 0, 0, s->w, s->h, 0, s->w, s->h);
    return true;
}

bool Surface_ResetTarget(Graphics& g) {
    Renderer* r = g.renderer.get();
    SurfaceTable& t = Surfaces_Of(g);
    if (!r || t.target < 0) return false;
    r->SetTarget(-1);
    t.target = -1;
    // The region's own view, even in the middle of drawing a view: games drawn for this rule
    // place what follows in region coordinates.
    RegionView(g, *r);
    return true;
}

void Surface_Draw(Graphics& g, int64_t id, double x, double y, double xscale, double yscale, double angleDeg,
                  int64_t col, double alpha) {
    const RSurface* s = Find(g, id);
    if (!s) return;
    GR_Texture_Draw(g, s->tex, 0, 0, x, y, xscale, yscale, angleDeg * kPi / 180, col, alpha);
}

void Surface_DrawPart(Graphics& g, int64_t id, double left, double top, double w, double h, double x,
                      double y, double xscale, double yscale, int64_t col, double alpha) {
    const RSurface* s = Find(g, id);
    if (!s) return;
    GR_Texture_Draw_Part(g, s->tex, left, top, w, h, x, y, xscale, yscale, 0, col, alpha);
}

bool Surface_ToBitmap(Graphics& g, int64_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t& outW,
                      int32_t& outH, std::vector<uint8_t>& rgba) {
    const RSurface* s = Find(g, id);
    if (!s || !g.renderer) return false;
    x = std::max(x, 0);
    y = std::max(y, 0);
    // x 90 with w 20 on a 100-wide surface reads 10 columns; a negative x becomes 0 without
    // shortening w.
    w = static_cast<int32_t>(std::min<int64_t>(w, int64_t{s->w} - x));
    h = static_cast<int32_t>(std::min<int64_t>(h, int64_t{s->h} - y));
    if (w <= 0 || h <= 0) return false;
    return g.renderer->ReadTarget(s->tex, x, y, w, h, rgba, outW, outH);
}

int64_t Surface_GetPixel(Graphics& g, int64_t id, int32_t x, int32_t y) {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!Surface_ToBitmap(g, id, x, y, 1, 1, w, h, px)) return 0;
    // Bytes r, g and b packed with red lowest; alpha is dropped.
    return int64_t{px[0]} | int64_t{px[1]} << 8 | int64_t{px[2]} << 16;
}

void Surface_CopyPart(Graphics& g, int64_t dest, int32_t x, int32_t y, int64_t src, int32_t xs, int32_t ys,
                      int32_t ws, int32_t hs) {
    const RSurface* d = Find(g, dest);
    const RSurface* s = Find(g, src);
    if (!d || !s || !g.renderer) return;
    // In 64 bits: arguments may lie anywhere.
    int64_t X = x, Y = y, XS = xs, YS = ys, WS = ws, HS = hs;
    // A negative source corner moves the destination by the same amount: xs -3 with x 10 and ws 20
    // becomes xs 0, x 13 and ws 17.
    if (XS < 0) X -= XS, WS += XS, XS = 0;
    if (YS < 0) Y -= YS, HS += YS, YS = 0;
    WS = std::min(WS, s->w - XS);
    HS = std::min(HS, s->h - YS);
    // The destination is then clipped the same way, moving the source corner with it, and both
    // sizes are cut to the edges that are left.
    if (X < 0) XS -= X, WS += X, X = 0;
    if (Y < 0) YS -= Y, HS += Y, Y = 0;
    WS = std::min(WS, d->w - X);
    HS = std::min(HS, d->h - Y);
    if (WS <= 0 || HS <= 0) return;
    g.renderer->CopyTarget(d->tex, static_cast<int32_t>(X), static_cast<int32_t>(Y), s->tex,
                           static_cast<int32_t>(XS), static_cast<int32_t>(YS), static_cast<int32_t>(WS),
                           static_cast<int32_t>(HS));
}

}  // namespace brindle
