#pragma once
// The graphics engine of one game: the drawing state, the window and display state, and the GL
// renderer (absent when the game runs without one, e.g. in unit tests: then the state still
// answers and drawing does nothing). The world reaches it only through its hooks; built-in
// functions through Graphics_Of.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/geometry.h"
#include "graphics/renderer.h"
#include "platform/platform.h"

namespace brindle {

struct Game;
struct FontState;
struct SurfaceTable;
struct ParticleState;
struct TransitionState;
struct D3DState;

constexpr int32_t kMaxPrimitiveVertices = 1001;

struct DrawState {
    uint32_t colour = 0xFF000000;  // device colour with the current alpha
    double alpha = 1;
    double depth = 0;
    int32_t precision = 24;
    std::array<std::array<double, 2>, 65> circle{};  // cos, sin of 2πi/precision
    int32_t primKind = 0, primTexture = -1, primCount = 0;
    std::array<TexVertex, kMaxPrimitiveVertices> prim{};
    int32_t halign = 0, valign = 0;
    int32_t font = -1;
};

// The window's geometry and options (client coordinates in screen pixels).
struct WindowState {
    bool fullscreen = false;
    bool showborder = true;
    bool showicons = true;
    bool sizeable = false;
    bool stayontop = false;
    bool visible = true;
    int32_t clientX = 0, clientY = 0, clientW = 640, clientH = 480;
    int32_t regionW = 8, regionH = 8;
    double regionScale = 1;
    int32_t color = 0;
    int32_t cursor = 0;
    std::string caption;
};

// A picture to draw from: its texture, size and origin. Sprites and backgrounds give theirs
// through the lookups below.
struct Frame {
    int32_t texture = -1;
    int32_t w = 0, h = 0;
    int32_t xorig = 0, yorig = 0;
};

struct Graphics {
    Graphics();
    ~Graphics();
    DrawState state;
    WindowState window;
    ViewTable views{};
    int32_t viewCurrent = 0;
    int32_t blendSrc = 5, blendDest = 6;
    bool drawing = false;  // inside Draw_Room (a draw event cannot draw the room again)
    bool vsync = false;
    bool automaticDraw = true;
    // Display: multisample level (0, 2, 4 or 8) and swap effect (discard when multisampling) for
    // the next reset, a reset asked for by display_reset, and the display mode chosen for full
    // screen (w == 0: the desktop's).
    int32_t multisample = 0;
    bool swapDiscard = false;
    bool resetRequested = false;
    uint64_t resets = 0;
    platform::DisplayMode displayMode;
    // Frame capture: folder ("" none) and every how many steps.
    std::string captureDir;
    int32_t captureEvery = 1;
    std::string captureError;
    // Drawn over the window's buffer after a frame is captured and before it is shown, so it
    // never reaches a captured frame (the errors of a project that failed to rebuild).
    std::function<void(Game&)> overWindow;
    // Drawn over the window after the frame is captured and before it is shown (the debug
    // window's overlay): never part of a captured frame, a saved screen or a pixel read. Headless,
    // it is drawn only into the frames written to overlayCaptureDir (a test hook).
    std::function<void(Game&, int32_t clientW, int32_t clientH)> overlay;
    std::string overlayCaptureDir;
    // Presented frames and the draw calls they took, for the benchmarks.
    uint64_t presentedFrames = 0, presentedDrawCalls = 0;

    // Sprite subimage (already wrapped by the owner) and background pictures; false when missing.
    std::function<bool(Game&, int32_t sprite, int32_t subimg, Frame&)> spriteFrame;
    std::function<bool(Game&, int32_t sprite)> spriteExists;
    std::function<bool(Game&, int32_t back, Frame&)> backgroundFrame;

    std::unique_ptr<Renderer> renderer;  // null without GL
    // The font list and the default font (graphics/fonts.h); made on first use.
    std::unique_ptr<FontState> fonts;
    // The surfaces (graphics/surfaces.h); made on first use.
    std::unique_ptr<SurfaceTable> surfaces;
    // Particle types and systems (graphics/particle_system.h); made on first use.
    std::unique_ptr<ParticleState> particles;
    // Room transitions (graphics/transition.h); made on first use.
    std::unique_ptr<TransitionState> transitions;
    // 3D mode, its states and the models (graphics/d3d_state.h); made on first use.
    std::unique_ptr<D3DState> d3d;
    platform::Window* win = nullptr;
    platform::Platform* platform = nullptr;
};

// The game's graphics, made on first use (without a renderer).
Graphics& Graphics_Of(Game& game);
// The renderer when there is one.
Renderer* Graphics_Renderer(Game& game);

// The circle table for the current precision.
void Graphics_SetPrecision(DrawState& s, double p);
// Current colour with alpha, and a game colour with the current alpha.
uint32_t Graphics_Colour(const DrawState& s);
uint32_t Graphics_WithAlpha(const DrawState& s, int64_t col);
// The drawing colour (a game colour), keeping the current alpha.
void Graphics_SetColour(DrawState& s, int64_t col);

}  // namespace brindle
