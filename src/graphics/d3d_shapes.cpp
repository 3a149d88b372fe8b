/*
 * Turns 3D primitive calls and ready-made shapes into vertex lists and sends them either to the
 * model being recorded or to the device. Each shape builds D3DVertex arrays in the plain drawing
 * colour and passes them to D3D_Primitive. That function hands the raw vertices to the recorder
 * when a recording is active. Otherwise it expands strips and fans into plain lists, moves them
 * into world space on the CPU and queues them on the device by class. The begin, vertex and end
 * calls collect vertices in the state's prim buffer, so PrimitiveBegin must come first to set the
 * kind and texture. Each shape keeps texture repeat on while it draws, through RepeatOn.
 */
#include "graphics/d3d_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/numbers.h"
#include "graphics/color.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_model.h"

namespace brindle {

// Lists count whole primitives only and strips or fans lose their first vertices. For example, 7
// vertices give 2 triangles as a list, 5 as a strip or fan, and 3 lines as a line list. The max
// keeps tiny counts from going negative.
int32_t D3D_PrimitiveCount(int32_t kind, int32_t n) {
    switch (kind) {
        case pr_pointlist:
            return n;
        case pr_linelist:
            return n / 2;
        case pr_linestrip:
            return std::max(n - 1, 0);
        case pr_trianglelist:
            return n / 3;
        case pr_trianglestrip:
        case pr_trianglefan:
            return std::max(n - 2, 0);
        default:
            return 0;
    }
}

// Bit 0 of a vertex colour tells whether the vertex has its own colour. D3D_Vertex sets it for
// coloured vertices, and plain vertices get it cleared here.
uint32_t D3D_PlainColour(const Graphics& g) {
    return g.state.colour & ~1u;
}

namespace {

// Non-finite values become 0, so NaN or infinity never reaches a vertex.
float F(double v) {
    return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

D3DVertex MakeVertex(double x, double y, double z, double nx, double ny, double nz, double u, double v,
                     uint32_t c) {
    // The initializer order must match D3DVertex's member order: position, normal, colour, then
    // texture coordinates.
    return {F(x), F(y), F(z), F(nx), F(ny), F(nz), c, F(u), F(v)};
}

}  // namespace

// Appends to out without clearing it. Lists copy only whole primitives, so 5 vertices as a line
// list copy 4. A line strip of 4 vertices becomes 3 segments, which is 6 vertices.
void D3D_Expand(int32_t kind, const D3DVertex* v, int32_t n, std::vector<D3DVertex>& out) {
    switch (kind) {
        case pr_pointlist:
            out.insert(out.end(), v, v + n);
            break;
        case pr_linelist:
            out.insert(out.end(), v, v + (n / 2) * 2);
            break;
        case pr_trianglelist:
            out.insert(out.end(), v, v + (n / 3) * 3);
            break;
        case pr_linestrip:
            for (int32_t i = 0; i + 1 < n; ++i) out.insert(out.end(), {v[i], v[i + 1]});
            break;
        case pr_trianglestrip:
            // With 4 strip vertices this gives (v0,v1,v2) and then (v3,v2,v1). Reversing every odd
            // triangle keeps all triangles wound the same way once they become a plain list.
            for (int32_t i = 0; i + 2 < n; ++i)
                if (i % 2 == 0)
                    out.insert(out.end(), {v[i], v[i + 1], v[i + 2]});
                else
                    out.insert(out.end(), {v[i + 2], v[i + 1], v[i]});
            break;
        case pr_trianglefan:
            for (int32_t b = 1; b + 1 < n; ++b) out.insert(out.end(), {v[0], v[b], v[b + 1]});
            break;
        default:
            break;
    }
}

// Every kind other than the point and line kinds counts as triangles. D3D_Primitive has already
// rejected kinds outside the valid range.
D3DClass D3D_ClassOf(int32_t kind) {
    return kind == pr_pointlist                            ? D3DClass::Points
           : (kind == pr_linelist || kind == pr_linestrip) ? D3DClass::Lines
                                                           : D3DClass::Triangles;
}

namespace {

// Creates the device on first use when a renderer exists. It returns null while the device is not
// Ready, so those draws are dropped, not queued.
D3DDevice* Device(Graphics& g) {
    D3DState& s = D3D_Of(g);
    if (!s.device && g.renderer) s.device = std::make_unique<D3DDevice>(*g.renderer);
    return s.device && s.device->Ready() ? s.device.get() : nullptr;
}

// Into world space on the CPU, so that draws with different transforms share a batch.
void ToWorld(const D3DState& s, std::vector<D3DVertex>& v) {
    if (s.worldIdentity) return;
    const DMat& m = s.world;
    const DMat& n = s.normal;
    for (D3DVertex& p : v) {
        const double x = p.x, y = p.y, z = p.z, nx = p.nx, ny = p.ny, nz = p.nz;
        // The position is divided by w from the matrix's fourth column, and w of 0 collapses it to
        // the origin. Translation comes from m[12..14]. Normals use only the 3×3 part of the
        // normal matrix, so they are never translated.
        const double w = x * m[3] + y * m[7] + z * m[11] + m[15];
        const double iw = w != 0 ? 1 / w : 0;
        p.x = F((x * m[0] + y * m[4] + z * m[8] + m[12]) * iw);
        p.y = F((x * m[1] + y * m[5] + z * m[9] + m[13]) * iw);
        p.z = F((x * m[2] + y * m[6] + z * m[10] + m[14]) * iw);
        p.nx = F(nx * n[0] + ny * n[4] + nz * n[8]);
        p.ny = F(nx * n[1] + ny * n[5] + nz * n[9]);
        p.nz = F(nx * n[2] + ny * n[6] + nz * n[10]);
    }
}

// Texture repeat is on for the duration of a shape.
struct RepeatOn {
    // Saves the renderer's repeat setting and puts it back on destruction, so a shape leaves
    // repeat as it found it. Without a renderer it does nothing.
    explicit RepeatOn(Graphics& g) : r(g.renderer.get()), was(r && r->TextureRepeat()) {
        if (r) r->SetTextureRepeat(true);
    }
    ~RepeatOn() {
        if (r) r->SetTextureRepeat(was);
    }
    Renderer* r;
    bool was;
};

int32_t Steps(int32_t steps) {
    // The upper bound 128 matches Circle's 129-entry tables, which hold the points i = 0…n.
    return std::clamp(steps, 3, 128);
}

struct Circle {
    explicit Circle(int32_t steps) : n(steps) {
        // The loop includes i = n, so the last point repeats the first at 2π. This closes the ring
        // and gives the seam vertex where the texture u reaches hrepeat.
        for (int32_t i = 0; i <= n; ++i) {
            const double a = 2 * kPi * i / n;
            c[static_cast<size_t>(i)] = std::cos(a);
            s[static_cast<size_t>(i)] = std::sin(a);
        }
    }
    int32_t n;
    std::array<double, 129> c{}, s{};
};

}  // namespace

void D3D_Primitive(Graphics& g, int32_t kind, int32_t texture, const D3DVertex* v, int32_t n) {
    // Rejects empty input and kinds outside the contiguous pr_pointlist…pr_trianglefan range
    // before recording, so recordings never hold them.
    if (kind < pr_pointlist || kind > pr_trianglefan || n <= 0) return;
    D3DState& s = D3D_Of(g);
    if (s.recording) {
        // A recording keeps the unexpanded vertices as given, and the world transform is not
        // applied to them here.
        Recorder_Add(*s.recording, kind, v, n);
        return;
    }
    D3DDevice* dev = Device(g);
    if (!dev) return;
    // Thread-local scratch space is reused across draws so that a primitive does not allocate each
    // time. It must be cleared first because D3D_Expand appends.
    static thread_local std::vector<D3DVertex> list;
    list.clear();
    D3D_Expand(kind, v, n, list);
    ToWorld(s, list);
    dev->Queue(g, D3D_ClassOf(kind), texture, list.data(), list.size());
}

void D3D_PrimitiveBegin(Graphics& g, int32_t kind, int32_t texture) {
    D3DState& s = D3D_Of(g);
    s.primKind = kind;
    s.primTexture = texture;
    s.prim.clear();
}

void D3D_Vertex(Graphics& g, double x, double y, double z, double nx, double ny, double nz, double u,
                double v, bool hasColor, int32_t col, double alpha) {
    D3DState& s = D3D_Of(g);
    // Vertices past kD3DPrimitiveVertices are dropped without notice.
    if (s.prim.size() >= static_cast<size_t>(kD3DPrimitiveVertices)) return;
    const uint32_t c =
        hasColor ? Color_ToDevice(col, std::isnan(alpha) ? 0.0 : alpha) | 1u : D3D_PlainColour(g);
    s.prim.push_back(MakeVertex(x, y, z, nx, ny, nz, u, v, c));
}

void D3D_PrimitiveEnd(Graphics& g) {
    D3DState& s = D3D_Of(g);
    // Uses the kind and texture of the last Begin. With no vertices, D3D_Primitive returns at n <=
    // 0, and the clear makes a second End draw nothing.
    D3D_Primitive(g, s.primKind, s.primTexture, s.prim.data(), static_cast<int32_t>(s.prim.size()));
    s.prim.clear();
}

void D3D_DrawBlock(Graphics& g, const D3DBox& b, int32_t texture) {
    RepeatOn rep(g);
    const uint32_t c = D3D_PlainColour(g);
    const double h = b.hrepeat, v = b.vrepeat;
    const double x1 = b.x1, y1 = b.y1, z1 = b.z1, x2 = b.x2, y2 = b.y2, z2 = b.z2;
    // Each face is a quad drawn as a 4-vertex fan. Its texture coordinates run 0…hrepeat by
    // 0…vrepeat, so the texture repeats the same way on all six faces.
    auto face = [&](std::array<double, 3> n, std::array<std::array<double, 5>, 4> p) {
        D3DVertex q[4];
        for (int i = 0; i < 4; ++i)
            q[i] = MakeVertex(p[i][0], p[i][1], p[i][2], n[0], n[1], n[2], p[i][3], p[i][4], c);
        D3D_Primitive(g, pr_trianglefan, texture, q, 4);
    };
    face({0, 0, -1}, {{{x1, y1, z1, 0, 0}, {x1, y2, z1, 0, v}, {x2, y2, z1, h, v}, {x2, y1, z1, h, 0}}});
    face({0, 0, 1}, {{{x1, y1, z2, 0, 0}, {x2, y1, z2, h, 0}, {x2, y2, z2, h, v}, {x1, y2, z2, 0, v}}});
    face({0, 1, 0}, {{{x1, y2, z1, 0, 0}, {x1, y2, z2, 0, v}, {x2, y2, z2, h, v}, {x2, y2, z1, h, 0}}});
    face({1, 0, 0}, {{{x2, y2, z1, 0, 0}, {x2, y2, z2, 0, v}, {x2, y1, z2, h, v}, {x2, y1, z1, h, 0}}});
    face({0, -1, 0}, {{{x2, y1, z1, 0, 0}, {x2, y1, z2, 0, v}, {x1, y1, z2, h, v}, {x1, y1, z1, h, 0}}});
    face({-1, 0, 0}, {{{x1, y1, z1, 0, 0}, {x1, y1, z2, 0, v}, {x1, y2, z2, h, v}, {x1, y2, z1, h, 0}}});
}

namespace {

void BottomFan(Graphics& g, const D3DBox& b, int32_t texture, const Circle& k, uint32_t c) {
    const double mx = (b.x1 + b.x2) / 2, my = (b.y1 + b.y2) / 2, rx = (b.x2 - b.x1) / 2,
                 ry = (b.y2 - b.y1) / 2;
    std::vector<D3DVertex> f;
    f.push_back(MakeVertex(mx, my, b.z1, 0, 0, -1, 0, 0, c));
    // Walks the ring backwards from n to 0, so the bottom cap winds opposite to the top cap,
    // matching its −z normal. Every texture coordinate is 0.
    for (int32_t i = k.n; i >= 0; --i) {
        const auto j = static_cast<size_t>(i);
        f.push_back(MakeVertex(mx + rx * k.c[j], my + ry * k.s[j], b.z1, 0, 0, -1, 0, 0, c));
    }
    D3D_Primitive(g, pr_trianglefan, texture, f.data(), static_cast<int32_t>(f.size()));
}

}  // namespace

void D3D_DrawCylinder(Graphics& g, const D3DBox& b, int32_t texture, bool closed, int32_t steps) {
    RepeatOn rep(g);
    const Circle k(Steps(steps));
    const uint32_t c = D3D_PlainColour(g);
    const double mx = (b.x1 + b.x2) / 2, my = (b.y1 + b.y2) / 2, rx = (b.x2 - b.x1) / 2,
                 ry = (b.y2 - b.y1) / 2;
    std::vector<D3DVertex> f;
    if (closed) {
        // The top cap at z2 gives every vertex u 0 and v vrepeat, so the whole cap samples a
        // single texture point.
        f.push_back(MakeVertex(mx, my, b.z2, 0, 0, 1, 0, b.vrepeat, c));
        for (int32_t i = 0; i <= k.n; ++i) {
            const auto j = static_cast<size_t>(i);
            f.push_back(MakeVertex(mx + rx * k.c[j], my + ry * k.s[j], b.z2, 0, 0, 1, 0, b.vrepeat, c));
        }
        D3D_Primitive(g, pr_trianglefan, texture, f.data(), static_cast<int32_t>(f.size()));
        f.clear();
    }
    for (int32_t i = 0; i <= k.n; ++i) {
        const auto j = static_cast<size_t>(i);
        // The side strip pairs the top and bottom point at each angle, with the radial normal
        // (cos, sin, 0). With n 4 and hrepeat 1, u takes 0, 0.25, 0.5, 0.75 and 1 around the ring.
        const double px = mx + rx * k.c[j], py = my + ry * k.s[j], u = i * b.hrepeat / k.n;
        f.push_back(MakeVertex(px, py, b.z2, k.c[j], k.s[j], 0, u, b.vrepeat, c));
        f.push_back(MakeVertex(px, py, b.z1, k.c[j], k.s[j], 0, u, 0, c));
    }
    D3D_Primitive(g, pr_trianglestrip, texture, f.data(), static_cast<int32_t>(f.size()));
    if (closed) BottomFan(g, b, texture, k, c);
}

void D3D_DrawCone(Graphics& g, const D3DBox& b, int32_t texture, bool closed, int32_t steps) {
    RepeatOn rep(g);
    const Circle k(Steps(steps));
    const uint32_t c = D3D_PlainColour(g);
    const double mx = (b.x1 + b.x2) / 2, my = (b.y1 + b.y2) / 2, rx = (b.x2 - b.x1) / 2,
                 ry = (b.y2 - b.y1) / 2;
    std::vector<D3DVertex> f;
    for (int32_t i = 0; i <= k.n; ++i) {
        const auto j = static_cast<size_t>(i);
        const double u = i * b.hrepeat / k.n;
        // The apex at the centre of z2 is repeated at each step, so the strip alternates apex and
        // rim. Each apex copy carries the u of its step.
        f.push_back(MakeVertex(mx, my, b.z2, 0, 0, 1, u, b.vrepeat, c));
        f.push_back(MakeVertex(mx + rx * k.c[j], my + ry * k.s[j], b.z1, k.c[j], k.s[j], 0, u, 0, c));
    }
    D3D_Primitive(g, pr_trianglestrip, texture, f.data(), static_cast<int32_t>(f.size()));
    if (closed) BottomFan(g, b, texture, k, c);
}

void D3D_DrawEllipsoid(Graphics& g, const D3DBox& b, int32_t texture, int32_t steps) {
    RepeatOn rep(g);
    const Circle k(Steps(steps));
    const uint32_t c = D3D_PlainColour(g);
    const double mx = (b.x1 + b.x2) / 2, my = (b.y1 + b.y2) / 2, mz = (b.z1 + b.z2) / 2;
    const double rx = (b.x2 - b.x1) / 2, ry = (b.y2 - b.y1) / 2, rz = (b.z2 - b.z1) / 2;
    // There are q latitude bands from the +z pole (angle 0) to the −z pole (π). For example, 8
    // steps give q = 4 bands, each π/4 tall. Each band is its own strip of 2(n+1) vertices, and v
    // runs 0…vrepeat from top to bottom.
    const int32_t q = (k.n + 1) / 2;
    std::vector<D3DVertex> f;
    for (int32_t r = 0; r < q; ++r) {
        f.clear();
        const double p0 = r * kPi / q, p1 = (r + 1) * kPi / q;
        for (int32_t i = 0; i <= k.n; ++i) {
            const auto j = static_cast<size_t>(i);
            const double u = i * b.hrepeat / k.n;
            for (int e = 0; e < 2; ++e) {
                const double ph = e ? p1 : p0, sp = std::sin(ph), cp = std::cos(ph);
                const double nx = sp * k.c[j], ny = sp * k.s[j];
                // The normal is the direction on the unit sphere, not scaled by the radii, and the
                // position scales it by rx, ry and rz.
                f.push_back(MakeVertex(mx + rx * nx, my + ry * ny, mz + rz * cp, nx, ny, cp, u,
                                       (r + e) * b.vrepeat / q, c));
            }
        }
        D3D_Primitive(g, pr_trianglestrip, texture, f.data(), static_cast<int32_t>(f.size()));
    }
}

void D3D_DrawWall(Graphics& g, const D3DBox& b, int32_t texture) {
    const double dx = b.x2 - b.x1, dy = b.y2 - b.y1, len = std::sqrt(dx * dx + dy * dy);
    // A zero-length or non-finite base is skipped before RepeatOn is set up.
    if (len == 0 || !std::isfinite(len)) return;
    RepeatOn rep(g);
    const uint32_t c = D3D_PlainColour(g);
    // A horizontal normal perpendicular to the base: from (0,0) to (10,0) it is (0,−1,0). The wall
    // is vertical, with z1 at its bottom and z2 at its top.
    const double nx = dy / len, ny = -dx / len, h = b.hrepeat, v = b.vrepeat;
    const D3DVertex f[4] = {
        MakeVertex(b.x1, b.y1, b.z1, nx, ny, 0, 0, 0, c), MakeVertex(b.x2, b.y2, b.z1, nx, ny, 0, h, 0, c),
        MakeVertex(b.x2, b.y2, b.z2, nx, ny, 0, h, v, c), MakeVertex(b.x1, b.y1, b.z2, nx, ny, 0, 0, v, c)};
    D3D_Primitive(g, pr_trianglefan, texture, f, 4);
}

void D3D_DrawFloor(Graphics& g, const D3DBox& b, int32_t texture) {
    RepeatOn rep(g);
    const uint32_t c = D3D_PlainColour(g);
    const double h = b.hrepeat, v = b.vrepeat;
    // The x1 edge lies at z1 and the x2 edge at z2, so the floor can slope along x. Its normal
    // stays (0,0,1) whatever the slope.
    const D3DVertex f[4] = {
        MakeVertex(b.x1, b.y1, b.z1, 0, 0, 1, 0, 0, c), MakeVertex(b.x1, b.y2, b.z1, 0, 0, 1, 0, v, c),
        MakeVertex(b.x2, b.y2, b.z2, 0, 0, 1, h, v, c), MakeVertex(b.x2, b.y1, b.z2, 0, 0, 1, h, 0, c)};
    D3D_Primitive(g, pr_trianglefan, texture, f, 4);
}

}  // namespace brindle
