/*
 * Turns the drawing calls into vertex lists for the renderer. Each shape builds a small TexVertex
 * array on the stack through V, which keeps coordinates finite and stamps the state's depth, and
 * sends it untextured with a primitive kind. User primitives instead gather vertices in
 * g.state.prim between Prim_Begin and Prim_End. The texture calls look up the RTexture, build a
 * four-corner Quad with texture coordinates and pass it through TexQuad, which switches addressing
 * to clamp. With no renderer every call draws nothing, and only Prim_Begin and Prim_Vertex still
 * change state.
 */
#include "graphics/draw.h"

#include <algorithm>
#include <cmath>

#include "graphics/color.h"
#include "script/value.h"

namespace brindle {

namespace {

// Coordinates go to the device as float32; NaN and absurd values are kept finite so that no
// vertex poisons a batch.
float F(double v) {
    if (!(v == v)) return 0.0f;
    return static_cast<float>(std::clamp(v, -1e9, 1e9));
}

// Every vertex takes its z from g.state.depth at the time of the call; untextured shapes leave u
// and v at 0.
TexVertex V(const Graphics& g, double x, double y, uint32_t c, double u = 0, double v = 0) {
    return {F(x), F(y), F(g.state.depth), c, F(u), F(v)};
}

Renderer* R(Graphics& g) {
    return g.renderer.get();
}

void Emit(Graphics& g, int32_t kind, const TexVertex* v, int32_t n) {
    if (Renderer* r = R(g)) r->Draw(kind, -1, v, n);
}

// Adds 0.01 to a whole number (the right and bottom edges of rectangles).
double Edge(double v) {
    return v == std::floor(v) ? v + 0.01 : v;
}

// Either pair of opposite corners works, and the right and bottom edges go through Edge; e.g.
// (10,20)-(4,8) gives l 4, t 8, r 10.01, b 20.01. Colours c[0]..c[3] go to top-left, top-right,
// bottom-right, bottom-left. An outline strips all five vertices back to the start; a fill fans
// the first four.
void Rect(Graphics& g, double x1, double y1, double x2, double y2, const uint32_t* c, bool outline) {
    const double l = std::min(x1, x2), t = std::min(y1, y2);
    const double r = Edge(std::max(x1, x2)), b = Edge(std::max(y1, y2));
    const TexVertex v[5] = {V(g, l, t, c[0]), V(g, r, t, c[1]), V(g, r, b, c[2]), V(g, l, b, c[3]), V(g, l, t, c[0])};
    if (outline)
        Emit(g, pr_linestrip, v, 5);
    else
        Emit(g, pr_trianglefan, v, 4);
}

}  // namespace

void Draw_Clear(Graphics& g, int64_t col, double alpha) {
    if (Renderer* r = R(g)) r->Clear(Color_ToDevice(col, alpha), true, true);
}

void Draw_Point(Graphics& g, double x, double y, uint32_t c, bool offset) {
    const double d = offset ? 0.01 : 0;
    const TexVertex v = V(g, x + d, y + d, c);
    Emit(g, pr_pointlist, &v, 1);
}

void Draw_Line(Graphics& g, double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2) {
    const TexVertex v[2] = {V(g, x1 + 0.01, y1 + 0.01, c1), V(g, x2 + 0.01, y2 + 0.01, c2)};
    Emit(g, pr_linelist, v, 2);
}

void Draw_LineWidth(Graphics& g, double x1, double y1, double x2, double y2, double w, uint32_t c1, uint32_t c2) {
    const double d = std::hypot(x2 - x1, y2 - y1);
    if (d == 0 || !(d == d)) return;
    // (ox, oy) is half the width along the line's normal; a zero or NaN length, rejected above,
    // has no normal. Example: (0,0)-(10,0) with w 4 gives ox 0, oy 2 and the quad (0,2), (10,2),
    // (10,-2), (0,-2), each end in its own colour.
    const double ox = (y2 - y1) * (w / 2) / d, oy = (x2 - x1) * (w / 2) / d;
    const TexVertex v[4] = {V(g, x1 - ox, y1 + oy, c1), V(g, x2 - ox, y2 + oy, c2), V(g, x2 + ox, y2 - oy, c2),
                            V(g, x1 + ox, y1 - oy, c1)};
    Emit(g, pr_trianglefan, v, 4);
}

void Draw_Rectangle(Graphics& g, double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2, uint32_t c3,
                    uint32_t c4, bool outline) {
    const uint32_t c[4] = {c1, c2, c3, c4};
    Rect(g, x1, y1, x2, y2, c, outline);
}

void Draw_Triangle(Graphics& g, double x1, double y1, double x2, double y2, double x3, double y3, uint32_t c1,
                   uint32_t c2, uint32_t c3, bool outline) {
    const TexVertex v[4] = {V(g, x1, y1, c1), V(g, x2, y2, c2), V(g, x3, y3, c3), V(g, x1, y1, c1)};
    Emit(g, outline ? pr_linestrip : pr_trianglelist, v, outline ? 4 : 3);
}

void Draw_Ellipse(Graphics& g, double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2, bool outline) {
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = std::fabs(x2 - x1) / 2, ry = std::fabs(y2 - y1) / 2;
    const int32_t n = g.state.precision;
    TexVertex v[66];
    // Slot 0 is the centre in c1; slots 1 to n+1 are circle table entries 0 to n scaled by the
    // radii, in c2. A fill fans all n+2 from the centre; an outline strips only the n+1 rim
    // points.
    v[0] = V(g, cx, cy, c1);
    for (int32_t i = 0; i <= n; ++i) {
        const auto& cs = g.state.circle[static_cast<size_t>(i)];
        v[i + 1] = V(g, cx + rx * cs[0], cy + ry * cs[1], c2);
    }
    if (outline)
        Emit(g, pr_linestrip, v + 1, n + 1);
    else
        Emit(g, pr_trianglefan, v, n + 2);
}

void Draw_RoundRect(Graphics& g, double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2, bool outline) {
    const double l = std::min(x1, x2), t = std::min(y1, y2);
    const double r = Edge(std::max(x1, x2)), b = Edge(std::max(y1, y2));
    // Corner radii are half of the side or half of 10, whichever is smaller: a box 6 wide gets rx
    // 3, wider ones get 5.
    const double rx = std::min(10.0, r - l) / 2, ry = std::min(10.0, b - t) / 2;
    // Each corner takes q+1 consecutive table entries, a quarter turn; precision 32 gives q 8, so
    // k ends at 1 + 4·9 + 1 = 38. The gaps between one corner's last point and the next corner's
    // first become the straight sides.
    const int32_t n = g.state.precision, q = n / 4;
    // Corner centres in the order the circle table turns (downwards from the right): bottom-right,
    // bottom-left, top-left, top-right.
    const double cx[4] = {r - rx, l + rx, l + rx, r - rx}, cy[4] = {b - ry, b - ry, t + ry, t + ry};
    TexVertex v[2 + 4 * 17 + 1];
    int32_t k = 0;
    v[k++] = V(g, (l + r) / 2, (t + b) / 2, c1);
    for (int32_t corner = 0; corner < 4; ++corner)
        for (int32_t i = corner * q; i <= (corner + 1) * q; ++i) {
            const auto& cs = g.state.circle[static_cast<size_t>(i)];
            v[k++] = V(g, cx[corner] + rx * cs[0], cy[corner] + ry * cs[1], c2);
        }
    v[k++] = v[1];  // closes the shape
    if (outline)
        Emit(g, pr_linestrip, v + 1, k - 1);
    else
        Emit(g, pr_trianglefan, v, k);
}

void Draw_Arrow(Graphics& g, double x1, double y1, double x2, double y2, double size) {
    const double d = std::hypot(x2 - x1, y2 - y1);
    if (d == 0 || !(d == d)) return;
    const double s = std::min(size, d);
    const uint32_t c = g.state.colour;
    Draw_Line(g, x1, y1, x2, y2, c, c);
    // (ux, uy) runs from the tip back along the shaft for the head length s, which the line above
    // caps at the shaft length; the base corners lie s/3 to either side. Example: (0,0)-(10,0)
    // with size 6 gives the head (4,2), (10,0), (4,-2).
    const double ux = (x2 - x1) * s / d, uy = (y2 - y1) * s / d;
    Draw_Triangle(g, x2 - ux - uy / 3, y2 - uy + ux / 3, x2, y2, x2 - ux + uy / 3, y2 - uy - ux / 3, c, c, c, false);
}

void Draw_Button(Graphics& g, double x1, double y1, double x2, double y2, bool up) {
    const uint32_t white = Graphics_WithAlpha(g.state, c_white), grey = Graphics_WithAlpha(g.state, 8421504);
    // A raised button is light above the top-right to bottom-left diagonal and dark below it;
    // pressed swaps them. The face, in the state colour, is then filled 2 pixels inside, leaving
    // the bevel visible.
    const uint32_t light = up ? white : grey, dark = up ? grey : white;
    Draw_Triangle(g, x1, y1, x2, y1, x1, y2, light, light, light, false);
    Draw_Triangle(g, x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    const uint32_t c = g.state.colour;
    Draw_Rectangle(g, x1 + 2, y1 + 2, x2 - 2, y2 - 2, c, c, c, c, false);
}

void Draw_Healthbar(Graphics& g, double x1, double y1, double x2, double y2, double amount, int64_t backcol,
                    int64_t mincol, int64_t maxcol, int64_t direction, bool showback, bool showborder) {
    if (!(amount == amount)) amount = 0;
    amount = std::clamp(amount, 0.0, 100.0);
    const int32_t mid = Color_Merge(mincol, maxcol, 0.5);
    // NaN counts as 0 above. The bar colour blends mincol to the midpoint colour over 0..50, then
    // the midpoint to maxcol over 50..100: 75 gives Color_Merge(mid, maxcol, 0.5).
    const int32_t bar = amount > 50 ? Color_Merge(mid, maxcol, (amount - 50) / 50) : Color_Merge(mincol, mid, amount / 50);
    const uint32_t black = Graphics_WithAlpha(g.state, c_black);
    if (showback) {
        const uint32_t b = Graphics_WithAlpha(g.state, backcol);
        Draw_Rectangle(g, x1, y1, x2, y2, b, b, b, b, false);
        if (showborder) Draw_Rectangle(g, x1, y1, x2, y2, black, black, black, black, true);
    }
    double l = x1, t = y1, r = x2, b = y2;
    // direction picks the edge the bar keeps: 1 the right, 2 the top, 3 the bottom, any other
    // value the left. Example: x1 0, x2 200, amount 30 gives r 60 by default, and l 140 with
    // direction 1.
    switch (direction) {
        case 1: l = x2 - (x2 - x1) * amount / 100; break;
        case 2: b = y1 + (y2 - y1) * amount / 100; break;
        case 3: t = y2 - (y2 - y1) * amount / 100; break;
        default: r = x1 + (x2 - x1) * amount / 100; break;
    }
    const uint32_t c = Graphics_WithAlpha(g.state, bar);
    Draw_Rectangle(g, l, t, r, b, c, c, c, c, false);
    if (showborder) Draw_Rectangle(g, l, t, r, b, black, black, black, black, true);
}

void Prim_Begin(Graphics& g, int32_t kind, int32_t texture) {
    g.state.primKind = kind;
    g.state.primTexture = texture;
    g.state.primCount = 0;
}

void Prim_Vertex(Graphics& g, double x, double y, uint32_t c, double u, double v) {
    DrawState& s = g.state;
    if (s.primCount >= kMaxPrimitiveVertices) return;
    s.prim[static_cast<size_t>(s.primCount++)] = V(g, x, y, c, u, v);
}

void Prim_End(Graphics& g) {
    DrawState& s = g.state;
    // Kinds outside 1..6 draw nothing. The vertices stay in the state afterwards; only Prim_Begin
    // resets the count.
    if (s.primKind < 1 || s.primKind > 6) return;
    if (Renderer* r = R(g)) r->Draw(s.primKind, s.primTexture, s.prim.data(), s.primCount);
}

namespace {

// Draws the quad with the texture coordinates of the part (u0, v0)–(u1, v1).
void TexQuad(Graphics& g, int32_t id, const Quad& q, double u0, double v0, double u1, double v1, const uint32_t* c) {
    Renderer* r = R(g);
    if (!r) return;
    // Textured quads set the addressing to clamp and leave it so.
    r->SetTextureRepeat(false);
    // The corners get (u0,v0), (u1,v0), (u1,v1), (u0,v1), so q[0] shows the part's top-left corner
    // and q[2] its bottom-right one.
    const TexVertex v[4] = {V(g, q[0].x, q[0].y, c[0], u0, v0), V(g, q[1].x, q[1].y, c[1], u1, v0),
                            V(g, q[2].x, q[2].y, c[2], u1, v1), V(g, q[3].x, q[3].y, c[3], u0, v1)};
    r->DrawQuad(id, v);
}

const RTexture* Tex(Graphics& g, int32_t id) {
    return g.renderer ? g.renderer->Texture(id) : nullptr;
}

}  // namespace

void GR_Texture_Draw_Simple(Graphics& g, int32_t id, double x, double y) {
    const RTexture* t = Tex(g, id);
    if (!t) return;
    // Drawn at its pixel size and moved half a pixel up and left, like the other quads. Texture
    // coordinates stop at w/wt and h/ht, the image's share of the stored texture: w 100 in wt 128
    // ends at 0.78125.
    const double W = t->w, H = t->h;
    const Quad q{{{x - 0.5, y - 0.5}, {x + W - 0.5, y - 0.5}, {x + W - 0.5, y + H - 0.5}, {x - 0.5, y + H - 0.5}}};
    const uint32_t c[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    TexQuad(g, id, q, 0, 0, W / t->wt, H / t->ht, c);
}

void GR_Texture_Draw(Graphics& g, int32_t id, double xorig, double yorig, double x, double y, double xscale,
                     double yscale, double angle, int64_t col, double alpha) {
    const RTexture* t = Tex(g, id);
    if (!t) return;
    const Quad q = Quad_Image(t->w, t->h, xorig, yorig, x, y, xscale, yscale, angle);
    const uint32_t d = Color_ToDevice(col, alpha);
    const uint32_t c[4] = {d, d, d, d};
    TexQuad(g, id, q, 0, 0, static_cast<double>(t->w) / t->wt, static_cast<double>(t->h) / t->ht, c);
}

void GR_Texture_Draw_General(Graphics& g, int32_t id, double xo, double yo, double w, double h, double x, double y,
                             double xscale, double yscale, double angle, int64_t c1, int64_t c2, int64_t c3,
                             int64_t c4, double alpha) {
    const RTexture* t = Tex(g, id);
    if (!t) return;
    const Quad q = Quad_Part(w, h, x, y, xscale, yscale, angle);
    const uint32_t c[4] = {Color_ToDevice(c1, alpha), Color_ToDevice(c2, alpha), Color_ToDevice(c3, alpha),
                           Color_ToDevice(c4, alpha)};
    // Dividing the part's pixel rectangle by the stored size gives its texture coordinates: xo 32
    // and w 16 in wt 128 span u 0.25 to 0.375. Each corner has its own colour, all with the same
    // alpha.
    TexQuad(g, id, q, xo / t->wt, yo / t->ht, (xo + w) / t->wt, (yo + h) / t->ht, c);
}

void GR_Texture_Draw_Part(Graphics& g, int32_t id, double xo, double yo, double w, double h, double x, double y,
                          double xscale, double yscale, double angle, int64_t col, double alpha) {
    GR_Texture_Draw_General(g, id, xo, yo, w, h, x, y, xscale, yscale, angle, col, col, col, col, alpha);
}

void GR_Texture_Draw_Pos(Graphics& g, int32_t id, double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, double alpha) {
    const RTexture* t = Tex(g, id);
    if (!t) return;
    const Quad q{{{x1 - 0.5, y1 - 0.5}, {x2 - 0.5, y2 - 0.5}, {x3 - 0.5, y3 - 0.5}, {x4 - 0.5, y4 - 0.5}}};
    const uint32_t d = Color_ToDevice(c_white, alpha);
    const uint32_t c[4] = {d, d, d, d};
    TexQuad(g, id, q, 0, 0, static_cast<double>(t->w) / t->wt, static_cast<double>(t->h) / t->ht, c);
}

namespace {

// The first tile position for a start s, tile size n and region start r0 (tiled axis).
int64_t TileStart(double s, int64_t n, double r0) {
    // C++ % keeps the dividend's sign, so c lies in (-n, n); moving positives down by n leaves a
    // grid position in (-n, 0] on the grid through s. Example: s 250, n 100 gives 50, then -50.
    int64_t c = Real_Round(s) % n;
    if (c >= 1) c -= n;
    r0 = std::clamp(r0, -1e12, 1e12);
    // Jumps whole tiles towards r0, then steps until the tile's end c+n reaches r0; clamping r0
    // keeps the jump within int64. Example: c -50, n 100, r0 1000 jumps to 850, then steps to 950.
    if (c + n < r0) c += static_cast<int64_t>(std::floor((r0 - static_cast<double>(c + n)) / n)) * n;
    while (c + n < r0) c += n;
    return c;
}

}  // namespace

void GR_Texture_Draw_Tiled(Graphics& g, int32_t id, double xorig, double yorig, double x, double y, double xscale,
                           double yscale, bool htiled, bool vtiled, double xr, double yr, double wr, double hr,
                           int64_t col, double alpha) {
    const RTexture* t = Tex(g, id);
    if (!t) return;
    // The rounded scaled sizes are the tile steps; a zero or negative scale, or an empty or NaN
    // region, draws nothing.
    const int64_t TW = Real_Round(t->w * xscale), TH = Real_Round(t->h * yscale);
    if (TW < 1 || TH < 1 || !(wr > 0 && hr > 0)) return;
    // A tile count past this is no picture anyone can see; it would only stall the game.
    constexpr int64_t kMaxTiles = 1 << 20;
    const double cols = htiled ? wr / TW + 2 : 1, rows = vtiled ? hr / TH + 2 : 1;
    if (!(cols * rows <= kMaxTiles)) return;
    const double L = -xscale * xorig - 0.5, T = -yscale * yorig - 0.5, Rr = t->w * xscale + L, B = t->h * yscale + T;
    const uint32_t d = Color_ToDevice(col, alpha);
    const uint32_t c[4] = {d, d, d, d};
    const double U = static_cast<double>(t->w) / t->wt, Vv = static_cast<double>(t->h) / t->ht;
    // An untiled axis draws once at its rounded position, through the breaks below, or not at all
    // if that position lies at or past the region's far edge.
    int64_t cx = htiled ? TileStart(x, TW, xr) : Real_Round(x);
    for (; cx < xr + wr; cx += TW) {
        int64_t cy = vtiled ? TileStart(y, TH, yr) : Real_Round(y);
        for (; cy < yr + hr; cy += TH) {
            const double px = static_cast<double>(cx), py = static_cast<double>(cy);
            const Quad q{{{px + L, py + T}, {px + Rr, py + T}, {px + Rr, py + B}, {px + L, py + B}}};
            TexQuad(g, id, q, 0, 0, U, Vv, c);
            if (!vtiled) break;
        }
        if (!htiled) break;
    }
}

}  // namespace brindle
