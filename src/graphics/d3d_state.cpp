/*
 * Keeps the 3D state of each Graphics and keeps the renderer's depth test, alpha test and
 * projection in step with it. D3D_Of creates the state on first use and installs a renderer draw
 * hook. The hook flushes the device batch before other drawing and reapplies the 3D projection
 * before 2D drawing. Setters that change camera, lighting, shading, culling, fog or lights flush
 * the device first, so queued vertices draw under the old settings, and then bump version. World
 * changes do not flush, because shapes move vertices into world space on the CPU. The world matrix
 * reaches the renderer's projection only in D3D_Apply2D, once viewDirty is set.
 */
#include "graphics/d3d_state.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_model.h"

namespace brindle {

D3DState::D3DState() = default;
D3DState::~D3DState() = default;

namespace {

void Changed(D3DState& s) {
    s.version += 1;
}

// The depth test, depth writes and alpha test as the mode and hidden-surface removal ask.
void ApplyHidden(Graphics& g) {
    D3DState& s = D3D_Of(g);
    if (!g.renderer) return;
    // The depth and alpha tests are on only while 3D mode and hidden-surface removal are both on.
    // Depth writes also need zwrite.
    const bool on = s.mode && s.hidden;
    g.renderer->SetDepthState(on, on && s.zwrite);
    g.renderer->SetAlphaTest(on);
    Changed(s);
}

void SetViewProj(Graphics& g, const DMat& view, const DMat& proj) {
    D3DState& s = D3D_Of(g);
    if (!DMat_Finite(view) || !DMat_Finite(proj)) return;  // a broken camera keeps the last good one
    // Flushes first so that the queued batch is drawn with the old camera. viewProjGL then
    // combines view, projection and the GL mapping for the port size.
    if (s.device) s.device->Flush(g);
    s.view = view;
    s.proj = proj;
    s.viewProjGL = DMat_Mul(DMat_Mul(view, proj), DMat_ToGL(s.portW, s.portH));
    Changed(s);
    s.viewDirty = true;
    D3D_Apply2D(g);
}

void SetWorld(Graphics& g, const DMat& m) {
    D3DState& s = D3D_Of(g);
    if (!DMat_Finite(m)) return;  // NaN or infinite transforms are ignored
    s.world = m;
    // The identity flag lets ToWorld and D3D_Apply2D skip the multiply. The normal matrix is
    // computed once per change, not once per vertex.
    s.worldIdentity = m == DMat_Identity();
    s.normal = DMat_NormalMatrix(m);
    s.viewDirty = true;
}

}  // namespace

D3DState& D3D_Of(Graphics& g) {
    if (!g.d3d) {
        g.d3d = std::make_unique<D3DState>();
        g.d3d->prim.reserve(64);
        if (g.renderer) {
            Graphics* gp = &g;
            // The hook checks d3d on each call, since the state it reads is reached through the
            // captured Graphics pointer.
            g.renderer->SetDrawHook([gp](bool draw2D) {
                if (!gp->d3d) return;
                if (gp->d3d->device) gp->d3d->device->Flush(*gp);
                if (draw2D) D3D_Apply2D(*gp);
            });
        }
    }
    return *g.d3d;
}

void D3D_Apply2D(Graphics& g) {
    // Requires g.d3d to exist, because it is dereferenced without a check.
    D3DState& s = *g.d3d;
    if (!s.viewDirty || !g.renderer) return;
    s.viewDirty = false;
    // When the world matrix is not identity, 2D drawing goes through the world transform as well.
    const DMat m = s.worldIdentity ? s.viewProjGL : DMat_Mul(s.world, s.viewProjGL);
    g.renderer->SetProjection(DMat_ToFloat(m));
}

void D3D_Start(Graphics& g) {
    D3DState& s = D3D_Of(g);
    if (s.mode) return;
    // Start turns on perspective and hidden-surface removal together. A repeated Start does
    // nothing, so it does not reset settings that were changed in between.
    s.mode = s.perspective = s.hidden = true;
    ApplyHidden(g);
}

void D3D_End(Graphics& g) {
    D3DState& s = D3D_Of(g);
    if (!s.mode) return;
    s.mode = s.perspective = s.hidden = false;
    // Leaving 3D mode resets the drawing depth to 0.
    g.state.depth = 0;
    ApplyHidden(g);
}

void D3D_SetPerspective(Graphics& g, bool on) {
    D3D_Of(g).perspective = on;
}

void D3D_SetHidden(Graphics& g, bool on) {
    D3D_Of(g).hidden = on;
    ApplyHidden(g);
}

void D3D_SetZWrite(Graphics& g, bool on) {
    D3DState& s = D3D_Of(g);
    // Ignored outside 3D mode, so zwrite keeps its old value.
    if (!s.mode) return;
    s.zwrite = on;
    ApplyHidden(g);
}

void D3D_SetDepth(Graphics& g, double d) {
    const D3DState& s = D3D_Of(g);
    // Outside 3D mode, or when d is NaN, the depth becomes 0. Otherwise it is clamped to
    // ±kD3DDepthLimit.
    if (!s.mode || std::isnan(d)) d = 0;
    g.state.depth = std::clamp(d, -kD3DDepthLimit, kD3DDepthLimit);
}

void D3D_SetLighting(Graphics& g, bool on) {
    D3DState& s = D3D_Of(g);
    if (s.device) s.device->Flush(g);
    s.lighting = on;
    Changed(s);
}

void D3D_SetShading(Graphics& g, bool smooth) {
    D3DState& s = D3D_Of(g);
    if (s.device) s.device->Flush(g);
    s.smooth = smooth;
    Changed(s);
}

void D3D_SetCulling(Graphics& g, bool on) {
    D3DState& s = D3D_Of(g);
    if (s.device) s.device->Flush(g);
    s.culling = on;
    Changed(s);
}

void D3D_SetFog(Graphics& g, bool on, int32_t col, double start, double end) {
    D3DState& s = D3D_Of(g);
    if (s.device) s.device->Flush(g);
    s.fog = on;
    // Keeps only the low 24 bits of the colour, and non-finite fog distances become 0.
    s.fogColor = static_cast<uint32_t>(col) & 0xFFFFFF;
    s.fogStart = std::isfinite(start) ? start : 0;
    s.fogEnd = std::isfinite(end) ? end : 0;
    Changed(s);
}

namespace {

void DefaultViewProj(double x, double y, double w, double h, double angle, bool perspective, DMat& view,
                     DMat& proj) {
    const double a = -Deg_ToRad(angle), cx = x + w / 2, cy = y + h / 2;
    // The up vector rotates with the angle: angle 0 gives up (0,1,0). The eye sits on the −z side
    // of the view centre and looks along +z.
    const double ux = std::sin(a), uy = std::cos(a);
    if (!perspective) {
        view = DMat_LookAtLH(cx, cy, -16000, cx, cy, 0, ux, uy, 0);
        // With the eye at −16000, near 1 and far 32000, z from about −15999 to 16000 stays
        // visible.
        proj = DMat_OrthoLH(w, -h, 1, 32000);
    } else {
        // The height is negative as in the orthographic one, so that a 3D view shows the room
        // the way its 2D view does (y growing downwards).
        view = DMat_LookAtLH(cx, cy, -w, cx, cy, 0, ux, uy, 0);
        // A near plane 1 wide, seen from distance w, spans w at z = 0, and the height −h/w spans
        // −h there. So the plane z = 0 matches the 2D view.
        proj = DMat_PerspectiveLH(1, -h / w, 1, 32000);
    }
}

}  // namespace

void GR_D3D_SetViewProjection(Graphics& g, double x, double y, double w, double h, double angle,
                              int32_t portW, int32_t portH) {
    if (!g.d3d) {
        // No game here has used 3D drawing: the plain 2D projection.
        if (g.renderer) g.renderer->SetProjection(Projection_View(x, y, w, h, angle, portW, portH));
        return;
    }
    D3DState& s = *g.d3d;
    s.portW = portW;
    s.portH = portH;
    D3D_SetProjectionDefault(g, x, y, w, h, angle, s.mode && s.perspective);
}

void D3D_SetProjectionDefault(Graphics& g, double x, double y, double w, double h, double angle,
                              bool perspective) {
    D3DState& s = D3D_Of(g);
    // A zero width or height becomes 1, so −h/w and the orthographic sizes never divide by zero.
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    DMat view, proj;
    DefaultViewProj(x, y, w, h, angle, perspective, view, proj);
    SetViewProj(g, view, proj);
    // Only when SetViewProj accepted the matrices does the orthographic case replace viewProjGL
    // with the exact 2D projection.
    if (!perspective && DMat_Finite(view) && DMat_Finite(proj)) {
        // The 2D mapping exactly as 2D drawing has it, so that 2D pixels do not move with 3D
        // drawing in the game.
        const Mat4 m = Projection_View(x, y, w, h, angle, s.portW, s.portH);
        for (size_t i = 0; i < 16; ++i) s.viewProjGL[i] = m[i];
        s.viewDirty = true;
        D3D_Apply2D(g);
    }
}

void GR_D3D_ClearDepth(Graphics& g) {
    if (g.d3d && g.d3d->mode && g.renderer) g.renderer->Clear(0, false, true);
}

void D3D_SetProjection(Graphics& g, const double from[3], const double to[3], const double up[3]) {
    D3DState& s = D3D_Of(g);
    // Replaces only the view and keeps the current projection.
    SetViewProj(g, DMat_LookAtLH(from[0], from[1], from[2], to[0], to[1], to[2], up[0], up[1], up[2]),
                s.proj);
}

void D3D_SetProjectionExt(Graphics& g, const double from[3], const double to[3], const double up[3],
                          double angle, double aspect, double znear, double zfar) {
    D3DState& s = D3D_Of(g);
    const DMat view = DMat_LookAtLH(from[0], from[1], from[2], to[0], to[1], to[2], up[0], up[1], up[2]);
    SetViewProj(g, view,
                znear != zfar ? DMat_PerspectiveFovLH(Deg_ToRad(angle), aspect, znear, zfar) : s.proj);
}

void D3D_TransformSet(Graphics& g, const DMat& m) {
    SetWorld(g, m);
}

void D3D_TransformAdd(Graphics& g, const DMat& m) {
    // Composes m with the current world matrix as world times m.
    SetWorld(g, DMat_Mul(D3D_Of(g).world, m));
}

bool D3D_StackPush(Graphics& g) {
    D3DState& s = D3D_Of(g);
    // Refuses to push once kD3DStackSize matrices are stored.
    if (s.stack.size() >= kD3DStackSize) return false;
    s.stack.push_back(s.world);
    return true;
}

bool D3D_StackPop(Graphics& g) {
    D3DState& s = D3D_Of(g);
    if (s.stack.empty()) return false;
    // Restores through SetWorld, so the identity flag and the normal matrix are recomputed.
    // StackTop does the same without popping, and StackDiscard pops without restoring.
    SetWorld(g, s.stack.back());
    s.stack.pop_back();
    return true;
}

bool D3D_StackTop(Graphics& g) {
    D3DState& s = D3D_Of(g);
    if (s.stack.empty()) return false;
    SetWorld(g, s.stack.back());
    return true;
}

bool D3D_StackDiscard(Graphics& g) {
    D3DState& s = D3D_Of(g);
    if (s.stack.empty()) return false;
    s.stack.pop_back();
    return true;
}

void D3D_StackClear(Graphics& g) {
    D3D_Of(g).stack.clear();
}

bool D3D_StackEmpty(Graphics& g) {
    return D3D_Of(g).stack.empty();
}

namespace {

D3DLight* Light(Graphics& g, int32_t ind) {
    D3DState& s = D3D_Of(g);
    // An invalid index returns null without flushing. A valid one flushes and bumps version even
    // when the caller changes nothing.
    if (ind < 0 || ind >= kD3DLights) return nullptr;
    if (s.device) s.device->Flush(g);
    Changed(s);
    return &s.lights[static_cast<size_t>(ind)];
}

double Finite(double v) {
    return std::isfinite(v) ? v : 0;
}

}  // namespace

void D3D_LightAmbient(Graphics& g, int32_t col) {
    D3DState& s = D3D_Of(g);
    if (s.device) s.device->Flush(g);
    s.ambient = static_cast<uint32_t>(col) & 0xFFFFFF;
    Changed(s);
}

void D3D_LightDirection(Graphics& g, int32_t ind, double dx, double dy, double dz, int32_t col) {
    if (D3DLight* l = Light(g, ind)) {
        // Keeps the enabled flag, so setting a light's direction or position does not turn it on
        // or off. Directional lights get range 0 and false in the third field, while point lights
        // get true.
        const bool enabled = l->enabled;
        *l = {true,       enabled,    false, Finite(dx),
              Finite(dy), Finite(dz), 0,     static_cast<uint32_t>(col) & 0xFFFFFF};
    }
}

void D3D_LightPoint(Graphics& g, int32_t ind, double x, double y, double z, double range, int32_t col) {
    if (D3DLight* l = Light(g, ind)) {
        const bool enabled = l->enabled;
        *l = {true,      enabled,   true,          Finite(x),
              Finite(y), Finite(z), Finite(range), static_cast<uint32_t>(col) & 0xFFFFFF};
    }
}

void D3D_LightEnable(Graphics& g, int32_t ind, bool on) {
    if (D3DLight* l = Light(g, ind)) l->enabled = on;
}

}  // namespace brindle
