#pragma once
// Surfaces: off-screen pictures the game draws into instead of the region and later draws like a
// sprite, copies, reads or saves. Each is a render-target texture of the renderer's table with a
// depth buffer of its own. The table lives in the graphics engine; without a renderer no surface
// can be made and every id is missing.
//
// Alpha: drawing into a surface blends its alpha channel with the renderer's blend factors, as
// it blends colour (normal blending stores a·a + d·(1 − a)); reading, saving and drawing the
// surface use the colour and alpha stored.
#include <cstdint>
#include <vector>

#include "graphics/graphics.h"

namespace brindle {

struct RSurface {
    int32_t tex = -1;      // texture id, −1 when freed
    int32_t w = 0, h = 0;  // size as requested
    bool used = false;
    uint64_t serial = 0;  // tells a surface from a later one with the same id
};

struct SurfaceTable {
    std::vector<RSurface> slots;
    int32_t target = -1;  // the surface drawn into, −1 the region
    int64_t pixels = 0;   // pixels held by all surfaces (colour)
    int64_t budget = 0;   // the most pixels all surfaces may hold
    uint64_t made = 0;    // surfaces made so far
};

// Largest side of a surface, and the pixels all surfaces together may hold: a game that asks for
// more gets −1, as when the device refuses, never an allocation without bound.
constexpr int32_t kMaxSurfaceSide = 8192;
constexpr int64_t kSurfacePixelBudget = int64_t{1} << 27;  // 512 MB of colour, as much of depth

SurfaceTable& Surfaces_Of(Graphics& g);

// The first free slot (or a new one) with a w×h target; −1 when it cannot be made.
int32_t Surface_Create(Graphics& g, int64_t w, int64_t h);
// Frees the surface (drawing returns to the region first when it is the target); nothing for a
// missing id.
void Surface_Free(Graphics& g, int32_t id);
void Surface_FreeAll(Graphics& g);
bool Surface_Exists(Graphics& g, int64_t id);
// Size as requested and texture id; −1 for a missing surface.
int32_t Surface_Width(Graphics& g, int64_t id);
int32_t Surface_Height(Graphics& g, int64_t id);
int32_t Surface_Texture(Graphics& g, int64_t id);
// A number no other surface of the run has; 0 for a missing surface.
uint64_t Surface_Serial(Graphics& g, int64_t id);
// The surface drawn into, −1 the region.
int32_t Surface_Target(Graphics& g);

// Redirects drawing to the surface: its whole area as viewport and the default projection of a
// w×h area. True at once when it already is the target; false for a missing surface or without
// a renderer.
bool Surface_SetTarget(Graphics& g, int64_t id);
// Drawing goes to the region again with the region's whole viewport and default projection,
// whatever view was being drawn. False when no surface was the target.
bool Surface_ResetTarget(Graphics& g);

// The surface drawn with the general drawing parameters: top-left at (x, y), scaled and turned
// (degrees) about it, blended with col and alpha. Nothing for a missing surface.
void Surface_Draw(Graphics& g, int64_t id, double x, double y, double xscale = 1, double yscale = 1,
                  double angleDeg = 0, int64_t col = 0xFFFFFF, double alpha = 1);
// The part (left, top, w, h) of the surface with its top-left at (x, y), scaled, without turning.
void Surface_DrawPart(Graphics& g, int64_t id, double left, double top, double w, double h, double x,
                      double y, double xscale = 1, double yscale = 1, int64_t col = 0xFFFFFF,
                      double alpha = 1);

// Pixels of part of a surface (x, y raised to 0, w, h cut to the surface): r, g, b, a rows, top
// first. False for a missing surface or when nothing lies inside.
bool Surface_ToBitmap(Graphics& g, int64_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t& outW,
                      int32_t& outH, std::vector<uint8_t>& rgba);
// The colour (red in the low byte) of one pixel; 0 when it cannot be read.
int64_t Surface_GetPixel(Graphics& g, int64_t id, int32_t x, int32_t y);
// Copies (xs, ys, ws, hs) of src to (x, y) of dest, clipped to both, without blending.
void Surface_CopyPart(Graphics& g, int64_t dest, int32_t x, int32_t y, int64_t src, int32_t xs, int32_t ys,
                      int32_t ws, int32_t hs);

}  // namespace brindle
