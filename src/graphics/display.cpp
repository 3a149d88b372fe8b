/*
 * Runs the window side of graphics: Graphics_Attach records the platform and capture options, and
 * Graphics_Init opens the window, GL context and renderer, applies the settings' window state and
 * installs world hooks that draw rooms, present frames and refit the region when a room is
 * entered. Window geometry lives in g.window; each setter captures the live window bounds, edits
 * fields, refits the client to the region scale, then pushes everything back through Window_Apply.
 * Presenting scales the region into the client with margins in the window colour, may write a
 * capture, and counts frames and draw calls. Display modes are matched against the platform's
 * list, and a headless platform stands in a fixed 1920×1080 screen.
 */
#include "graphics/display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "game/game.h"
#include "graphics/color.h"
#include "graphics/fonts.h"
#include "graphics/resources.h"
#include "graphics/room_draw.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "host/files.h"
#include "platform/confined.h"
#include "platform/platform.h"
#include "platform/trace.h"
#include "script/errors.h"
#include "script/value.h"
#include "stream/bitmap.h"
#include "stream/png.h"
#include "world/mouse_map.h"

namespace brindle {

namespace {

// The screen a headless game sees: fixed, so that runs repeat on every machine.
constexpr int32_t kHeadlessScreenW = 1920;
constexpr int32_t kHeadlessScreenH = 1080;

// Start-up errors go to the game's message box hook when one is set, else to standard error.
void ShowFailure(Game& game, const std::string& text) {
    if (game.onMessageBox)
        game.onMessageBox(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

// W×H the scale asks for (scale > 0).
int32_t Scaled(int32_t n, double s) {
    // Rounds through Real_RoundInt, so 640 at scale 1.5 gives 960.
    return Real_RoundInt(n * s);
}

// The hook lambdas capture the Game by reference, so the Game must outlive every hook installed
// here.
void InstallHooks(Game& game) {
    WorldHooks& h = game.world.hooks;
    h.draw_room = [](Game& g) { Draw_Room(g); };
    World_SetMouseRoomMap(&Mouse_WindowToRoomNow);
    Transition_InstallHooks(game);
    h.present_frame = [](Game& g) {
        Graphics_Present(g);
        // display_reset takes effect right after the frame is shown: the desktop's display mode
        // comes back, then the device is reset.
        Graphics& gr = Graphics_Of(g);
        if (gr.resetRequested) {
            gr.resetRequested = false;
            // With displayMode cleared, later mode requests fill their empty fields from the
            // desktop's current mode again (see CompleteRequest).
            gr.displayMode = {};
            if (gr.win && !gr.platform->headless()) gr.win->SetFullscreenMode({});
            Display_Reset(gr);
        }
    };
    // The earlier room_entered hook is kept and runs first, then the region is refitted for the
    // new room.
    auto previous = h.room_entered;
    h.room_entered = [previous](Game& g, bool gamestart) {
        if (previous) previous(g, gamestart);
        Graphics_SetRoomRegion(g);
        Graphics& gr = Graphics_Of(g);
        // The window is shown only at game start and only if its state asks to be visible, after
        // the first room's region has been applied.
        if (gamestart && gr.win && gr.window.visible) gr.win->Show();
    };
    game.run_hooks.toggleFullscreen = [&game] {
        Graphics& g = Graphics_Of(game);
        Window_SetFullscreen(g, !g.window.fullscreen);
    };
    game.run_hooks.saveScreenshot = [&game](const std::string& file) {
        Graphics& g = Graphics_Of(game);
        // The screenshot covers the whole region from its top-left corner.
        Graphics_SaveScreen(game, file, 0, 0, g.window.regionW, g.window.regionH);
    };
}

// Declared ahead because Graphics_Init calls it before its definition further down.
bool ChooseMode(Graphics& g, platform::DisplayMode request, bool testOnly);

// The display mode the settings ask for (fields of 0 stay as they are).
platform::DisplayMode SettingsMode(const GameSettings& s) {
    // The settings' options index these tables from 1; 0 or an out-of-range value leaves the field
    // 0, which keeps the current value. Colour depth 1 means 16 bits, 2 means 32.
    static constexpr int32_t kSizes[6][2] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    static constexpr int32_t kRates[5] = {60, 70, 85, 100, 120};
    platform::DisplayMode m;
    m.bpp = s.opt_colordepth == 1 ? 16 : s.opt_colordepth == 2 ? 32 : 0;
    if (s.opt_resolution >= 1 && s.opt_resolution <= 6) {
        m.w = kSizes[s.opt_resolution - 1][0];
        m.h = kSizes[s.opt_resolution - 1][1];
    }
    if (s.opt_frequency >= 1 && s.opt_frequency <= 5) m.hz = kRates[s.opt_frequency - 1];
    return m;
}

// Opens the main window, then its GL context, then the renderer; on any failure the reason is
// shown and false returned, leaving g.renderer unset.
bool OpenDevice(Game& game, Graphics& g) {
    std::string error;
    Trace_Write("Init_Graphics :: GR_D3D_Init");
    // One attempt: a GL 3.3 core context with a 24-bit depth buffer. Negative graphics flags
    // ask for software vertex processing, which only shows in the log.
    Trace_Write(game.settings.opt_graphicsflags < 0 ? "D3D Create Device :: S/W processing + D24S8 + Copy"
                                                     : "D3D Create Device :: H/W processing + D24S8 + Copy");
    g.win = g.platform->OpenMainWindow(true, &error);
    if (!g.win || !g.win->CreateGLContext(&error)) {
        ShowFailure(game, "Cannot start graphics: " + error);
        return false;
    }
    // The context is made current before Renderer::Init, so the renderer is set up in this
    // window's context.
    g.win->MakeCurrent();
    auto r = std::make_unique<Renderer>();
    if (!r->Init(&error)) {
        ShowFailure(game, "Cannot start graphics: " + error);
        return false;
    }
    Trace_Write("D3D Create Device :: Success");
    Trace_Write("D3D Create Device :: Clear");
    Trace_Write("D3D Create Device :: Texture Init");
    Trace_Write("D3D Create Device :: Settings Init");
    // The renderer takes the blend mode already held in g before it is stored.
    r->SetBlend(g.blendSrc, g.blendDest);
    g.renderer = std::move(r);
    // Bit 0 of the graphics flags turns vertical sync on: swap interval 1 waits for it, 0 does
    // not.
    g.vsync = (game.settings.opt_graphicsflags & 1) != 0;
    g.win->SetSwapInterval(g.vsync ? 1 : 0);
    Trace_Write("D3D Create Device :: Finished");
    return true;
}

}  // namespace

void Graphics_Attach(Game& game, platform::Platform& platform, const std::string& captureDir, int32_t captureEvery) {
    Graphics& g = Graphics_Of(game);
    g.platform = &platform;
    g.captureDir = captureDir;
    // An interval below 1 becomes 1, so every step is captured and the modulo in CaptureDue never
    // divides by zero.
    g.captureEvery = std::max(captureEvery, 1);
}

int32_t Graphics_ScreenW(const Graphics& g) {
    // Without a platform, or when headless, the fixed screen is reported so results do not depend
    // on the machine.
    if (!g.platform || g.platform->headless()) return kHeadlessScreenW;
    return g.platform->ScreenSize().w;
}

int32_t Graphics_ScreenH(const Graphics& g) {
    if (!g.platform || g.platform->headless()) return kHeadlessScreenH;
    return g.platform->ScreenSize().h;
}

namespace {

// The benchmarks ask for the mean number of draw calls per presented frame through
// BRINDLE_DRAW_STATS=FILE.
void WriteDrawStats(const Graphics& g) {
    const char* path = std::getenv("BRINDLE_DRAW_STATS");
    // Nothing is written when the variable is unset or empty, or when no frame was presented,
    // which also keeps the division below from dividing by zero. Example: 1200 draw calls over 100
    // frames writes 12.0.
    if (path == nullptr || *path == '\0' || g.presentedFrames == 0) return;
    if (FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%.1f\n", static_cast<double>(g.presentedDrawCalls) / static_cast<double>(g.presentedFrames));
        std::fclose(f);
    }
}

}  // namespace

bool Graphics_Init(Game& game) {
    // A game without graphics or without an attached platform runs with no window, and that counts
    // as success.
    if (!game.graphics || !game.graphics->platform) return true;
    Graphics& g = *game.graphics;
    const GameSettings& s = game.settings;
    // The capture folder is made before the window opens, so a bad path stops start-up before any
    // device exists.
    if (!g.captureDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(g.captureDir, ec);
        if (ec) {
            ShowFailure(game, "Cannot create the capture folder " + g.captureDir + ": " + ec.message());
            return false;
        }
    }
    if (!OpenDevice(game, g)) return false;
    // A display mode asked for by the settings is chosen for full screen.
    if (s.opt_setresolution) ChooseMode(g, SettingsMode(s), false);
    // The window state from the settings, in this order.
    g.window.clientW = 640;
    g.window.clientH = 480;
    Window_SetRegionSize(g, 8, 8, true);
    Window_SetRegionScale(g, s.opt_scale / 100.0, true);
    g.window.sizeable = s.opt_sizeable;
    g.window.stayontop = s.opt_stayontop;
    g.window.color = s.opt_windowcolor;
    g.window.showborder = !s.opt_noborder;
    g.window.showicons = !s.opt_nobuttons;
    g.window.fullscreen = s.opt_fullscreen;
    // Any cursor other than -1 shows the arrow (see Window_Apply).
    g.window.cursor = s.opt_showcursor ? 0 : -1;
    // Centring uses the client size computed just above, so it must come after the size calls.
    Window_Center(g);
    g.renderer->SetInterpolation(s.opt_interpolate);
    Trace_Write("Init_Graphics :: Background_InitTextures");
    Trace_Write("Init_Graphics :: Sprite_InitTextures");
    Graphics_InitResourceTextures(game);
    Trace_Write("Init_Graphics :: Background_FontTextures");
    Font_InitTextures(g);
    Trace_Write("Init_Graphics :: GR_D3D_Start_Frame");
    // Hooks are installed only after every step above has succeeded.
    InstallHooks(game);
    Trace_Write("Init_Graphics :: Finished");
    return true;
}

void Graphics_Shutdown(Game& game) {
    if (!game.graphics) return;
    Graphics& g = *game.graphics;
    WriteDrawStats(g);
    // The context is made current before font textures and the renderer are released, so their GL
    // objects go away in it; g.win then becomes null, so later window calls return early.
    if (g.renderer && g.win) g.win->MakeCurrent();
    Font_ForgetTextures(g);
    g.renderer.reset();
    g.win = nullptr;
}

void Window_Capture(Graphics& g) {
    // Full-screen geometry is not captured, so the windowed position and size survive a trip
    // through full screen.
    if (!g.win || g.window.fullscreen) return;
    const platform::Rect b = g.win->Bounds();
    g.window.clientX = b.x;
    g.window.clientY = b.y;
    g.window.clientW = b.w;
    g.window.clientH = b.h;
}

void Window_Apply(Graphics& g) {
    if (!g.win) return;
    WindowState& w = g.window;
    // Sizes reach the window clamped to 1..kMaxTextureSide.
    w.clientW = std::clamp(w.clientW, 1, kMaxTextureSide);
    w.clientH = std::clamp(w.clientH, 1, kMaxTextureSide);
    g.win->SetFullscreen(w.fullscreen);
    // Border, resizing, minimum size and bounds are applied only when windowed; stay-on-top and
    // the cursor always.
    if (!w.fullscreen) {
        g.win->SetBorder(w.showborder);
        g.win->SetResizable(w.sizeable);
        // The minimum comes first: the window system would hold on to an old, larger one.
        g.win->SetMinimumSize(Window_MinimumClient(g));
        g.win->SetBounds({w.clientX, w.clientY, w.clientW, w.clientH});
    }
    g.win->SetStayOnTop(w.stayontop);
    g.win->SetCursor(w.cursor == -1 ? platform::Cursor::Hidden : platform::Cursor::Arrow);
}

platform::Size Window_ClientSize(const Graphics& g) {
    if (g.win && g.window.fullscreen) return g.win->DrawableSize();
    return {g.window.clientW, g.window.clientH};
}

IRect Window_PresentRect(const Graphics& g) {
    const platform::Size c = Window_ClientSize(g);
    return Display_PresentRect(c.w, c.h, g.window.regionW, g.window.regionH, g.window.regionScale);
}

namespace {

// The client size the scale rule asks for, with adapt (exact) or without (only growing).
void FitClient(Graphics& g, bool adapt) {
    WindowState& w = g.window;
    // A scale of 0 or below leaves the client alone. Example: region 320×240 at scale 2 asks for
    // 640×480; without adapt an 800×400 client becomes 800×480, with adapt exactly 640×480.
    if (w.regionScale <= 0) return;
    const int32_t W = Scaled(w.regionW, w.regionScale), H = Scaled(w.regionH, w.regionScale);
    if (adapt) {
        w.clientW = W;
        w.clientH = H;
    } else if (w.clientW < W || w.clientH < H) {
        w.clientW = std::max(w.clientW, W);
        w.clientH = std::max(w.clientH, H);
    }
}

}  // namespace

platform::Size Window_MinimumClient(const Graphics& g) {
    const WindowState& w = g.window;
    // With no positive scale the window may be dragged down to 1×1.
    if (w.regionScale <= 0) return {1, 1};
    return {std::clamp(Scaled(w.regionW, w.regionScale), 1, kMaxTextureSide),
            std::clamp(Scaled(w.regionH, w.regionScale), 1, kMaxTextureSide)};
}

void Window_OnResized(Graphics& g) {
    // Resizes in full screen are ignored, so g.window keeps the windowed geometry.
    if (!g.win || g.window.fullscreen) return;
    Window_Capture(g);
    const platform::Size min = Window_MinimumClient(g);
    // A client at least the minimum returns without re-applying, so the user's size stands.
    if (g.window.clientW >= min.w && g.window.clientH >= min.h) return;
    FitClient(g, false);
    Window_Apply(g);
}

void Window_SetRegionSize(Graphics& g, int32_t w, int32_t h, bool adapt) {
    Window_Capture(g);
    // A width or height of 0 or below keeps the old value; larger ones are cut to kMaxTextureSide.
    if (w > 0) g.window.regionW = std::min(w, kMaxTextureSide);
    if (h > 0) g.window.regionH = std::min(h, kMaxTextureSide);
    FitClient(g, adapt);
    Window_Apply(g);
}

void Window_SetRegionScale(Graphics& g, double scale, bool adapt) {
    Window_Capture(g);
    // NaN is the only value unequal to itself and becomes 1; the rest is clamped to ±100, and a
    // negative scale is kept, which FitClient treats as no scale.
    if (!(scale == scale)) scale = 1;
    g.window.regionScale = std::clamp(scale, -100.0, 100.0);
    FitClient(g, adapt);
    Window_Apply(g);
}

void Window_SetSize(Graphics& g, int32_t w, int32_t h) {
    Window_Capture(g);
    // The size is not clamped here: FitClient may grow it to the scaled region and Window_Apply
    // clamps it.
    g.window.clientW = w;
    g.window.clientH = h;
    FitClient(g, false);
    Window_Apply(g);
}

void Window_SetPosition(Graphics& g, int32_t x, int32_t y) {
    Window_Capture(g);
    g.window.clientX = x;
    g.window.clientY = y;
    Window_Apply(g);
}

void Window_Center(Graphics& g) {
    Window_Capture(g);
    // On a 1920-wide screen a 640-wide client gets x = 640; a client wider than the screen gets a
    // negative position.
    g.window.clientX = (Graphics_ScreenW(g) - g.window.clientW) / 2;
    g.window.clientY = (Graphics_ScreenH(g) - g.window.clientH) / 2;
    Window_Apply(g);
}

void Window_Default(Graphics& g) {
    Window_Capture(g);
    WindowState& w = g.window;
    // A scale of 0 or below counts as 1 here, so the client becomes exactly the region size.
    const double s = w.regionScale > 0 ? w.regionScale : 1;
    w.clientW = Scaled(w.regionW, s);
    w.clientH = Scaled(w.regionH, s);
    w.clientX = (Graphics_ScreenW(g) - w.clientW) / 2;
    w.clientY = (Graphics_ScreenH(g) - w.clientH) / 2;
    Window_Apply(g);
}

void Window_SetFullscreen(Graphics& g, bool on) {
    Window_Capture(g);
    g.window.fullscreen = on;
    Window_Apply(g);
}

void Window_SetCursor(Graphics& g, int32_t cursor) {
    g.window.cursor = cursor;
    // The field is set even without a window, so a later Window_Apply uses it.
    if (g.win) g.win->SetCursor(cursor == -1 ? platform::Cursor::Hidden : platform::Cursor::Arrow);
}

platform::DisplayMode Display_Current(const Graphics& g) {
    if (!g.platform || g.platform->headless())
        return platform::DisplayMode{kHeadlessScreenW, kHeadlessScreenH, 32, 60};
    return g.platform->CurrentDisplayMode();
}

int Display_FindMode(const std::vector<platform::DisplayMode>& modes, const platform::DisplayMode& request) {
    // The first match in list order wins: a request of 800×600 with depth and rate 0 returns the
    // first 800×600 entry, whatever its depth and rate.
    for (size_t i = 0; i < modes.size(); ++i) {
        const platform::DisplayMode& m = modes[i];
        if ((request.w <= 0 || m.w == request.w) && (request.h <= 0 || m.h == request.h) &&
            (request.bpp <= 0 || m.bpp == request.bpp) && (request.hz <= 0 || m.hz == request.hz))
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// The mode a request asks for: its given fields, the rest as the screen shows them now (or as
// chosen for full screen before).
platform::DisplayMode CompleteRequest(const Graphics& g, platform::DisplayMode r) {
    // A positive width in displayMode means a full-screen mode was chosen before.
    const platform::DisplayMode base = g.displayMode.w > 0 ? g.displayMode : Display_Current(g);
    if (r.w <= 0) r.w = base.w;
    if (r.h <= 0) r.h = base.h;
    if (r.bpp <= 0) r.bpp = base.bpp;
    if (r.hz <= 0) r.hz = base.hz;
    return r;
}

// Chooses the mode for full screen; a mode only changes while the window is full screen, so the
// desktop never stays in another mode.
bool ChooseMode(Graphics& g, platform::DisplayMode request, bool testOnly) {
    const platform::DisplayMode want = CompleteRequest(g, request);
    // Headless, the list holds only the fixed current mode, so only requests that complete to
    // 1920×1080, 32 bits, 60 Hz succeed.
    const std::vector<platform::DisplayMode> modes =
        (!g.platform || g.platform->headless()) ? std::vector<platform::DisplayMode>{Display_Current(g)}
                                                : g.platform->DisplayModes();
    // A mode the list does not offer changes nothing here.
    if (Display_FindMode(modes, want) < 0) return false;
    if (testOnly) return true;
    g.displayMode = want;
    if (g.win && g.platform && !g.platform->headless()) g.win->SetFullscreenMode(want);
    return true;
}

}  // namespace

int32_t Display_SetMode(Graphics& g, platform::DisplayMode request, bool testOnly) {
    const bool ok = ChooseMode(g, request, testOnly);
    // Whenever the mode is not only tested, the device is reset, whether or not the mode was
    // found.
    if (!testOnly) Display_Reset(g);
    return ok ? 1 : 0;
}

void Display_RequestReset(Graphics& g, int64_t aa) {
    // Any level other than 2, 4 or 8 becomes 0, e.g. 3 gives none; the swap effect follows the
    // level.
    g.multisample = (aa == 2 || aa == 4 || aa == 8) ? static_cast<int32_t>(aa) : 0;
    g.swapDiscard = g.multisample != 0;
    g.resetRequested = true;
}

void Display_Reset(Graphics& g) {
    if (!g.renderer || !g.win) return;
    // The renderer offers no multisample level, so a saved level falls back to none, as for a
    // level the display format does not support.
    g.multisample = 0;
    g.swapDiscard = false;
    g.win->MakeCurrent();
    g.win->SetSwapInterval(g.vsync ? 1 : 0);
    // A reset loses every surface: the game must make its surfaces again.
    Surface_FreeAll(g);
    Renderer& r = *g.renderer;
    // Pending drawing is flushed only after the surfaces are freed, then blend and view are
    // restored before the region is cleared to opaque black.
    r.Flush();
    r.SetBlend(g.blendSrc, g.blendDest);
    r.ResetView();
    r.Clear(0xFF000000, true, true);
    // Counts every reset that reached the device.
    g.resets += 1;
}

void Graphics_SetRoomRegion(Game& game) {
    Graphics& g = Graphics_Of(game);
    const CRoom* room = game.world.room;
    if (!room) return;
    // Ports may lie anywhere (game code sets them): sums are taken in 64 bits.
    int64_t ww = room->r_width, hh = room->r_height;
    // With views, the region spans the right and bottom edges of visible ports, at least 8×8: a
    // port at x 100, 640 wide, gives a width of 740. Without views it is the room size.
    if (room->r_enableviews) {
        ww = hh = 8;
        for (const CView& v : room->r_view) {
            if (!v.visible) continue;
            ww = std::max(ww, int64_t{v.xport} + v.wport);
            hh = std::max(hh, int64_t{v.yport} + v.hport);
        }
    }
    // The region is clamped to between 1 and the screen size in each direction.
    const auto w = static_cast<int32_t>(std::clamp<int64_t>(ww, 1, Graphics_ScreenW(g)));
    const auto h = static_cast<int32_t>(std::clamp<int64_t>(hh, 1, Graphics_ScreenH(g)));
    // Nothing happens when the region matches both the window state and the renderer.
    if (w == g.window.regionW && h == g.window.regionH && g.renderer && g.renderer->RegionW() == w &&
        g.renderer->RegionH() == h)
        return;
    // The window adapts to the new region, then returns to its default size and is centred on the
    // screen.
    Window_SetRegionSize(g, w, h, true);
    Window_Default(g);
    if (g.renderer) g.renderer->SetRegion(w, h);
}

namespace {

bool CaptureDue(const Game& game, const Graphics& g) {
    // Every captureEvery-th step counted by steps_run is captured: with 5, steps 0, 5, 10 and so
    // on.
    return !g.captureDir.empty() && game.world.steps_run % g.captureEvery == 0;
}

std::string StepFrameName(const Game& game) {
    char name[32];
    // The step number is padded to six digits: step 42 gives frame_000042.png.
    std::snprintf(name, sizeof name, "frame_%06d.png", game.world.steps_run);
    return name;
}

void WriteCapture(Graphics& g, int32_t cw, int32_t ch, const std::string& name, const std::string& dir) {
    std::vector<uint8_t> rgba;
    if (!g.renderer->ReadWindow(cw, ch, rgba)) return;
    // Alpha is forced to 255 so captured images are opaque whatever drawing left in the alpha
    // channel.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    const std::string path = (std::filesystem::path(dir) / name).string();
    // Only the first failed write is reported; captureError then stays set and later failures stay
    // silent.
    if (!Png_Write(path, cw, ch, rgba) && g.captureError.empty()) {
        g.captureError = "Cannot write the captured frame " + path;
        std::fprintf(stderr, "%s\n", g.captureError.c_str());
    }
}

// Shows the region on the window's own buffer, margins in the window colour; the client size.
platform::Size PresentRegion(Graphics& g) {
    platform::Size client = g.win->DrawableSize();
    // A headless window in windowed mode is presented at its stored client size rather than its
    // drawable size.
    if (!g.window.fullscreen && g.platform && g.platform->headless()) client = {g.window.clientW, g.window.clientH};
    const IRect dst = Display_PresentRect(client.w, client.h, g.window.regionW, g.window.regionH, g.window.regionScale);
    g.renderer->PresentToWindow(client.w, client.h, dst, g.window.color, g.renderer->Interpolation());
    return client;
}

// Shows the frame; with a capture name it is also written to the capture folder under it.
void PresentFrame(Game& game, const std::string& captureName) {
    Graphics& g = Graphics_Of(game);
    if (!g.renderer || !g.win) return;
    if (g.platform && g.platform->headless()) {
        // Nobody sees a headless window: the frame is put together in it only for a captured
        // step, and never swapped. The region keeps every pixel, and its drawing is only
        // rasterised when something reads it (a pixel read, a saved screen, a capture).
        if (!captureName.empty()) {
            const platform::Size client = PresentRegion(g);
            WriteCapture(g, client.w, client.h, captureName, g.captureDir);
            // The overlay is drawn only after the plain capture was written, into a second capture
            // in its own folder, so the main capture never shows it.
            if (g.overlay && !g.overlayCaptureDir.empty()) {
                g.overlay(game, client.w, client.h);
                WriteCapture(g, client.w, client.h, captureName, g.overlayCaptureDir);
            }
        }
        // A frame that drew is handed on, so that frames never pile up unshown; one that only
        // cleared stays a pending clear, which costs nothing.
        g.renderer->Flush();
        if (g.renderer->FrameDrawCalls() > 0) g.renderer->Submit();
    } else {
        const platform::Size client = PresentRegion(g);
        // The capture is read before overWindow and the overlay draw, so it shows only the region
        // and its margins.
        if (!captureName.empty()) WriteCapture(g, client.w, client.h, captureName, g.captureDir);
        if (g.overWindow) g.overWindow(game);
        if (g.overlay) g.overlay(game, client.w, client.h);
        g.win->Present();
    }
    // These totals feed WriteDrawStats; the per-frame counter then restarts from zero for the next
    // frame.
    g.presentedFrames += 1;
    g.presentedDrawCalls += g.renderer->FrameDrawCalls();
    g.renderer->ResetFrameCounter();
}

}  // namespace

void Graphics_Present(Game& game) {
    Graphics& g = Graphics_Of(game);
    PresentFrame(game, CaptureDue(game, g) ? StepFrameName(game) : std::string());
}

void Graphics_PresentTransitionFrame(Game& game, int32_t transition, int64_t frame) {
    Graphics& g = Graphics_Of(game);
    std::string name;
    // Every transition frame is captured whenever a capture folder is set, regardless of
    // captureEvery: transition 2, frame 15 gives transition_002_0015.png.
    if (!g.captureDir.empty()) name = fmt::format("transition_{:03}_{:04}.png", transition, frame);
    PresentFrame(game, name);
}

void Graphics_Repaint(Game& game) {
    if (!game.graphics) return;
    Graphics& g = *game.graphics;
    // Nothing is repainted before the first presented frame, so the window never shows a region
    // that was not yet drawn.
    if (!g.renderer || !g.win || !g.platform || g.platform->headless() || g.drawing || g.presentedFrames == 0)
        return;
    const platform::Size client = PresentRegion(g);
    if (g.overWindow) g.overWindow(game);
    if (g.overlay) g.overlay(game, client.w, client.h);
    g.win->Present();
}

bool Graphics_Capture(Game& game, int32_t x, int32_t y, int32_t w, int32_t h, int32_t& outW, int32_t& outH,
                      std::vector<uint8_t>& rgba) {
    Renderer* r = Graphics_Renderer(game);
    if (!r) return false;
    // A negative x or y is raised to 0; width and height are then cut, in 64 bits, to what lies
    // inside the region: with a 640-wide region, x 600 and w 100 give w 40.
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = std::min<int64_t>(w, int64_t{r->RegionW()} - x);
    h = std::min<int64_t>(h, int64_t{r->RegionH()} - y);
    if (w <= 0 || h <= 0) return false;
    if (!r->ReadRegion(x, y, w, h, rgba)) return false;
    outW = w;
    outH = h;
    return true;
}

bool Graphics_WriteImage(Game& game, const std::string& fname, int32_t w, int32_t h, std::vector<uint8_t> rgba) {
    std::string ext = std::filesystem::path(fname).extension().string();
    // The extension is lowercased, so ".PNG" also writes PNG.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::vector<uint8_t> bytes;
    if (ext == ".png") {
        bytes = Png_Encode(w, h, rgba, PngOrder::kRgba);
        // An empty PNG encoding means failure; the BMP branch takes the pixels as they are.
        if (bytes.empty()) return false;
    } else {
        Bitmap bmp(w, h);
        bmp.rgba = std::move(rgba);
        bytes = Bitmap_EncodeBmp(bmp);
    }
    // Secure mode writes beneath the current folder and never through a link out of it.
    return platform::WriteBytes(fname, bytes, game.secureMode ? "." : "");
}

bool Graphics_SaveScreen(Game& game, const std::string& fname, int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t cw = 0, ch = 0;
    std::vector<uint8_t> rgba;
    if (!Graphics_Capture(game, x, y, w, h, cw, ch, rgba)) return false;
    // Alpha is forced to 255 so saved screens are opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return Graphics_WriteImage(game, fname, cw, ch, std::move(rgba));
}

void Screen_Save(Game& game, const std::string& fname) {
    const Graphics& g = Graphics_Of(game);
    Screen_SavePart(game, fname, 0, 0, g.window.regionW, g.window.regionH);
}

void Screen_SavePart(Game& game, const std::string& fname, int32_t x, int32_t y, int32_t w, int32_t h) {
    // An empty name is reported through the game's error and nothing is written.
    if (fname.empty()) {
        Error_ShowAction(game, "Trying to save screen to empty image file name.", false);
        return;
    }
    // Secure mode writes no file outside the current folder.
    if (game.secureMode && !Files_SecureNameOk(fname)) {
        Error_ShowAction(game, "In secure mode you cannot write file " + fname, false);
        return;
    }
    Graphics_SaveScreen(game, fname, x, y, w, h);
}

}  // namespace brindle
