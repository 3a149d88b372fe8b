#pragma once
// 3D primitives and the ready-made shapes (blocks, cylinders, cones, ellipsoids, walls, floors).
// A finished primitive goes to the model being recorded, or else into world space and onto the
// device's batch.
#include <cstdint>
#include <vector>

#include "graphics/d3d_state.h"

namespace brindle {

// The number of primitives of a kind for n vertices (0 for an unknown kind).
int32_t D3D_PrimitiveCount(int32_t kind, int32_t n);

void D3D_PrimitiveBegin(Graphics& g, int32_t kind, int32_t texture);
// One vertex; without its own colour (hasColor false) it takes the drawing colour. Ignored past
// the largest primitive.
void D3D_Vertex(Graphics& g, double x, double y, double z, double nx, double ny, double nz, double u,
                double v, bool hasColor, int32_t col, double alpha);
void D3D_PrimitiveEnd(Graphics& g);
// Draws (or records) n vertices of a kind at once.
void D3D_Primitive(Graphics& g, int32_t kind, int32_t texture, const D3DVertex* v, int32_t n);

// The shape's box, its texture repeats, and for round shapes whether they are closed and their
// steps (clamped to 3…128).
struct D3DBox {
    double x1, y1, z1, x2, y2, z2;
    double hrepeat, vrepeat;
};
void D3D_DrawBlock(Graphics& g, const D3DBox& b, int32_t texture);
void D3D_DrawCylinder(Graphics& g, const D3DBox& b, int32_t texture, bool closed, int32_t steps);
void D3D_DrawCone(Graphics& g, const D3DBox& b, int32_t texture, bool closed, int32_t steps);
void D3D_DrawEllipsoid(Graphics& g, const D3DBox& b, int32_t texture, int32_t steps);
void D3D_DrawWall(Graphics& g, const D3DBox& b, int32_t texture);
void D3D_DrawFloor(Graphics& g, const D3DBox& b, int32_t texture);

// Strips, fans and line strips as lists: a strip's odd triangles turned back to keep the winding,
// a fan as (v0, vb, vb+1).
void D3D_Expand(int32_t kind, const D3DVertex* v, int32_t n, std::vector<D3DVertex>& out);
enum class D3DClass : uint8_t;
D3DClass D3D_ClassOf(int32_t kind);

// The vertex colour of a vertex without its own: the drawing colour with bit 0 cleared.
uint32_t D3D_PlainColour(const Graphics& g);

}  // namespace brindle
