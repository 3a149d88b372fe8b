#pragma once
// The display and the window: start-up of graphics (Init_Graphics), the window geometry and its
// region, presenting a frame, frame capture and saving the screen.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/graphics.h"

namespace brindle {

// Remembers where graphics will live: the platform (for the window) and frame capture options.
void Graphics_Attach(Game& game, platform::Platform& platform, const std::string& captureDir, int32_t captureEvery);
// Opens the window and the GL renderer from the game's settings and plugs room drawing and
// presenting into the world. Without an attached platform it does nothing and succeeds. On
// failure the reason has been shown and the start must end.
bool Graphics_Init(Game& game);

// Releases the renderer while its GL context still exists (program shutdown).
void Graphics_Shutdown(Game& game);

// Window geometry (every setter captures the live window, changes its field, then applies).
void Window_Capture(Graphics& g);
void Window_Apply(Graphics& g);
IRect Window_PresentRect(const Graphics& g);
// The client area the region is presented in: the whole screen while full screen, else the
// window's client size. Mouse positions map through it.
platform::Size Window_ClientSize(const Graphics& g);
void Window_SetRegionSize(Graphics& g, int32_t w, int32_t h, bool adapt);
void Window_SetRegionScale(Graphics& g, double scale, bool adapt);
void Window_SetSize(Graphics& g, int32_t w, int32_t h);
void Window_SetPosition(Graphics& g, int32_t x, int32_t y);
void Window_Center(Graphics& g);
void Window_Default(Graphics& g);
void Window_SetFullscreen(Graphics& g, bool on);
// The cursor shown over the window: -1 hides it, anything else shows the arrow.
void Window_SetCursor(Graphics& g, int32_t cursor);
int32_t Graphics_ScreenW(const Graphics& g);
int32_t Graphics_ScreenH(const Graphics& g);
// The user resized the window: the new geometry is remembered, and a client smaller than the
// fixed region scale allows grows back to it.
void Window_OnResized(Graphics& g);
// The smallest client size the user may drag the window to (1×1 unless the region scale is > 0).
platform::Size Window_MinimumClient(const Graphics& g);

// The display mode: the screen's current one, and a request (fields of 0 keep the current value)
// that is either only tested or chosen for full screen. 1 when the screen can show it, else 0.
platform::DisplayMode Display_Current(const Graphics& g);
int32_t Display_SetMode(Graphics& g, platform::DisplayMode request, bool testOnly);
// Index of the first mode matching a request (fields of 0 match anything), or -1.
int Display_FindMode(const std::vector<platform::DisplayMode>& modes, const platform::DisplayMode& request);
// display_reset: the saved multisample level (2, 4 or 8, else none) and swap effect; the reset
// itself happens after the next presented frame.
void Display_RequestReset(Graphics& g, int64_t aa);
// Resets the drawing device: the saved multisample level when available, vertical sync, a
// black region and depth 1; the render states stay as set.
void Display_Reset(Graphics& g);

// The region for the current room (views' ports or the room size), applied when it changed.
void Graphics_SetRoomRegion(Game& game);

// Ends the frame: shows the region in the window, writes the capture, swaps.
void Graphics_Present(Game& game);
// The same for frame `frame` of the run's transition number `transition` (from 1): every one is
// captured, as transition_TTT_KKKK.png.
void Graphics_PresentTransitionFrame(Game& game, int32_t transition, int64_t frame);
// The window system asks for the window to be painted again: the last region shown with the
// window colour around it (windowed only; never while a frame is being drawn).
void Graphics_Repaint(Game& game);
// Pixels of part of the region (x, y raised to 0, w, h cut to the region): r, g, b, a rows.
bool Graphics_Capture(Game& game, int32_t x, int32_t y, int32_t w, int32_t h, int32_t& outW, int32_t& outH,
                      std::vector<uint8_t>& rgba);
// screen_save / screen_save_part: PNG for a ".png" name, else BMP. False when nothing was written.
// Writes w × h RGBA pixels as PNG when the name ends in ".png" (any case), else as BMP; in secure
// mode only beneath the current folder. False when nothing was written.
bool Graphics_WriteImage(Game& game, const std::string& fname, int32_t w, int32_t h, std::vector<uint8_t> rgba);
bool Graphics_SaveScreen(Game& game, const std::string& fname, int32_t x, int32_t y, int32_t w, int32_t h);
// screen_save (the whole region) and screen_save_part: an empty name is the game's error.
void Screen_Save(Game& game, const std::string& fname);
void Screen_SavePart(Game& game, const std::string& fname, int32_t x, int32_t y, int32_t w, int32_t h);

}  // namespace brindle
