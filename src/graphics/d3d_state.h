#pragma once
// 3D mode: the switches it turns on (depth buffer, hidden-surface removal with the alpha test,
// the perspective default projection), the z of 2D drawing, the camera and projection, the world
// transform with its stack of saved matrices, lights and fog. 2D drawing keeps working: it goes
// through the same view, projection and world transform, at the current depth.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/d3d_math.h"
#include "graphics/graphics.h"

namespace brindle {

class D3DDevice;
struct D3DModels;
struct D3DRecorder;

// The vertex of 3D drawing (36 bytes): position, normal, device colour 0xAARRGGBB, texture
// coordinates. Bit 0 of the colour marks a vertex that carries its own colour.
struct D3DVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(D3DVertex) == 36);

constexpr int32_t kD3DLights = 8;
constexpr size_t kD3DStackSize = 1001;
constexpr int32_t kD3DPrimitiveVertices = 32001;
constexpr double kD3DDepthLimit = 16000;

struct D3DLight {
    bool defined = false, enabled = false, point = false;
    double x = 0, y = 0, z = 0;  // direction the light travels, or the point light's place
    double range = 0;
    uint32_t color = 0;  // 0xRRGGBB
};

struct D3DState {
    D3DState();
    ~D3DState();
    bool mode = false;
    bool perspective = false;
    bool hidden = false;
    bool zwrite = true;
    // Lighting, culling, smooth shading and fog start off, so that 2D drawing is unaffected
    // until a game turns them on.
    bool lighting = false, smooth = false, culling = false;
    bool fog = false;
    uint32_t fogColor = 0;  // 0xRRGGBB
    double fogStart = 0, fogEnd = 0;
    uint32_t ambient = 0;  // 0xRRGGBB
    std::array<D3DLight, kD3DLights> lights{};

    DMat world = DMat_Identity();
    DMat normal = DMat_Identity();  // DMat_NormalMatrix(world)
    bool worldIdentity = true;
    std::vector<DMat> stack;
    DMat view = DMat_Identity(), proj = DMat_Identity();
    DMat viewProjGL = DMat_Identity();  // view × proj × the GL conversion of the port
    int32_t portW = 1, portH = 1;
    // Raised by every change that the shader of 3D drawing reads: pending 3D vertices drawn
    // under older states go out first.
    uint64_t version = 1;
    bool viewDirty = false;  // the 2D drawing matrix waits for the next 2D draw

    // The primitive being built.
    int32_t primKind = 0, primTexture = -1;
    std::vector<D3DVertex> prim;

    std::unique_ptr<D3DDevice> device;  // GL side, made on the first 3D draw with a renderer
    std::unique_ptr<D3DModels> models;
    D3DRecorder* recording = nullptr;  // primitives go here while a model is recorded
};

D3DState& D3D_Of(Graphics& g);

// Mode and render states.
void D3D_Start(Graphics& g);
void D3D_End(Graphics& g);
void D3D_SetPerspective(Graphics& g, bool on);
void D3D_SetHidden(Graphics& g, bool on);
void D3D_SetZWrite(Graphics& g, bool on);
void D3D_SetDepth(Graphics& g, double d);
void D3D_SetLighting(Graphics& g, bool on);
void D3D_SetShading(Graphics& g, bool smooth);
void D3D_SetCulling(Graphics& g, bool on);
void D3D_SetFog(Graphics& g, bool on, int32_t col, double start, double end);

// The default view projection of room views, surfaces and the region: the rectangle (x, y, w, h)
// turned by angle about its centre, on a port of portW×portH pixels; a perspective one in 3D
// mode with the perspective flag.
void GR_D3D_SetViewProjection(Graphics& g, double x, double y, double w, double h, double angle,
                              int32_t portW, int32_t portH);
// Clears the depth buffer of the current viewport when 3D mode is on (before each view).
void GR_D3D_ClearDepth(Graphics& g);
// The two default variants, whatever the mode.
void D3D_SetProjectionDefault(Graphics& g, double x, double y, double w, double h, double angle,
                              bool perspective);
void D3D_SetProjection(Graphics& g, const double from[3], const double to[3], const double up[3]);
void D3D_SetProjectionExt(Graphics& g, const double from[3], const double to[3], const double up[3],
                          double angle, double aspect, double znear, double zfar);

// World transforms: set replaces, add applies the new one after the current (world × m).
void D3D_TransformSet(Graphics& g, const DMat& m);
void D3D_TransformAdd(Graphics& g, const DMat& m);
bool D3D_StackPush(Graphics& g);
bool D3D_StackPop(Graphics& g);
bool D3D_StackTop(Graphics& g);
bool D3D_StackDiscard(Graphics& g);
void D3D_StackClear(Graphics& g);
bool D3D_StackEmpty(Graphics& g);

// Lights.
void D3D_LightAmbient(Graphics& g, int32_t col);
void D3D_LightDirection(Graphics& g, int32_t ind, double dx, double dy, double dz, int32_t col);
void D3D_LightPoint(Graphics& g, int32_t ind, double x, double y, double z, double range, int32_t col);
void D3D_LightEnable(Graphics& g, int32_t ind, bool on);

// Makes the 2D drawing matrix current when it waits (called before 2D vertices are queued).
void D3D_Apply2D(Graphics& g);

}  // namespace brindle
