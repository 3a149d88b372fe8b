/*
 * Paints dialog widgets over the game's last frame through a canvas that turns fills, pictures and
 * text into quads on the renderer. PaintFrame presents the game's frame into the window and then,
 * for a widget, opens a window overlay and lets the widget paint on the canvas. Ui_RunModal,
 * Ui_PresentWith and Ui_CaptureDialog build on PaintFrame, while Ui_PaintOver paints only the
 * overlay. Ui_RunModal swaps the world's event hook for one that feeds the widget, repaints and
 * ticks it once a frame until it is done, then restores the hook, the cursor and the window's
 * visibility.
 */
#include "ui/dialog_paint.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "game/game.h"
#include "graphics/display.h"
#include "graphics/graphics.h"
#include "graphics/system_fonts.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "stream/png.h"
#include "ui/dialog_state.h"
#include "world/input_state.h"

namespace brindle {

namespace {

// The wait between modal frames, in the clock's microseconds: 16000 gives about 62 frames a
// second.
constexpr int64_t kFrameUs = 16000;  // the dialogs repaint about 60 times a second

class RendererCanvas : public UiCanvas {
  public:
    explicit RendererCanvas(Graphics& g) : g_(g), r_(*g.renderer) {}

    // An untextured quad (texture -1) in one colour; an empty or negative rectangle draws nothing.
    void Fill(UiRect rc, int32_t color, double alpha) override {
        if (rc.w <= 0 || rc.h <= 0) return;
        const uint32_t c = Device(color, alpha);
        const float x0 = static_cast<float>(rc.x), y0 = static_cast<float>(rc.y);
        const float x1 = x0 + static_cast<float>(rc.w), y1 = y0 + static_cast<float>(rc.h);
        const TexVertex v[4] = {{x0, y0, 0, c, 0, 0}, {x1, y0, 0, c, 0, 0}, {x1, y1, 0, c, 0, 0}, {x0, y1, 0, c, 0, 0}};
        r_.DrawQuad(-1, v);
    }

    void Picture(int32_t texture, UiRect rc, double alpha) override {
        if (texture < 0 || !r_.TextureExists(texture) || rc.w <= 0 || rc.h <= 0) return;
        const uint32_t c = Device(0xFFFFFF, alpha);
        // The far corner samples the renderer's width and height ratios for the texture rather
        // than 1, so only that share of the texture is stretched over the rectangle.
        const float u = static_cast<float>(r_.TextureWidthRatio(texture));
        const float v = static_cast<float>(r_.TextureHeightRatio(texture));
        const float x0 = static_cast<float>(rc.x), y0 = static_cast<float>(rc.y);
        const float x1 = x0 + static_cast<float>(rc.w), y1 = y0 + static_cast<float>(rc.h);
        const TexVertex q[4] = {{x0, y0, 0, c, 0, 0}, {x1, y0, 0, c, u, 0}, {x1, y1, 0, c, u, v}, {x0, y1, 0, c, 0, v}};
        r_.DrawQuad(texture, q);
    }

    // Each byte is one glyph of the font, not decoded as UTF-8; a byte outside the font's range
    // draws nothing but still advances the pen, and drawing stops once the pen reaches the clip's
    // right edge.
    void Text(const SystemFont& face, int32_t x, int32_t y, std::string_view bytes, int32_t color, double alpha,
              UiRect clip) override {
        const CFont& f = face.font;
        const int32_t tex = Font_SystemTexture(g_, face);
        const RTexture* t = tex >= 0 ? r_.Texture(tex) : nullptr;
        if (!t || t->wt <= 0 || t->ht <= 0) return;
        const uint32_t c = Device(color, alpha);
        // The pen is 64-bit so that adding advances cannot overflow before the comparison with the
        // clip edge.
        int64_t pen = x;
        for (char ch : bytes) {
            const auto b = static_cast<uint8_t>(ch);
            if (f.InRange(b)) {
                const auto k = static_cast<size_t>(b);
                Glyph(*t, tex, {static_cast<int32_t>(pen) + f.s_offset[k], y, f.s_w[k], f.s_h[k]},
                      f.s_x[k], f.s_y[k], clip, c);
            }
            pen += f.Advance(b);
            if (pen >= static_cast<int64_t>(clip.x) + clip.w) break;
        }
    }

  private:
    // The part of a glyph cell (atlas position sx, sy) that lies inside the clip.
    void Glyph(const RTexture& t, int32_t tex, UiRect cell, int32_t sx, int32_t sy, UiRect clip, uint32_t c) {
        // The cell is cut to the clip and the atlas coordinates are shifted by the same amount: a
        // cell at x 10, 8 wide, with the clip starting at 14 gives left 14 and u0 = (sx + 4) / wt,
        // so the glyph's first 4 columns vanish both on screen and in the atlas.
        const int32_t left = std::max(cell.x, clip.x), top = std::max(cell.y, clip.y);
        const int32_t right = std::min(cell.x + cell.w, clip.x + clip.w);
        const int32_t bottom = std::min(cell.y + cell.h, clip.y + clip.h);
        if (right <= left || bottom <= top) return;
        const float u0 = static_cast<float>(sx + left - cell.x) / static_cast<float>(t.wt);
        const float v0 = static_cast<float>(sy + top - cell.y) / static_cast<float>(t.ht);
        const float u1 = static_cast<float>(sx + right - cell.x) / static_cast<float>(t.wt);
        const float v1 = static_cast<float>(sy + bottom - cell.y) / static_cast<float>(t.ht);
        const auto x0 = static_cast<float>(left), y0 = static_cast<float>(top);
        const auto x1 = static_cast<float>(right), y1 = static_cast<float>(bottom);
        const TexVertex q[4] = {
            {x0, y0, 0, c, u0, v0}, {x1, y0, 0, c, u1, v0}, {x1, y1, 0, c, u1, v1}, {x0, y1, 0, c, u0, v1}};
        r_.DrawQuad(tex, q);
    }

    // Converts a 0xBBGGRR colour and an alpha of 0 to 1 into 0xAARRGGBB; for example 0x0000FF with
    // alpha 0.5 gives a = 128 and 0x80FF0000.
    static uint32_t Device(int32_t bgr, double alpha) {
        const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5);
        const uint32_t b = static_cast<uint32_t>(bgr);
        return (a << 24) | ((b & 0xFF) << 16) | (b & 0xFF00) | ((b >> 16) & 0xFF);
    }
    Graphics& g_;
    Renderer& r_;
};

// The game's last frame in the window, the widget over it.
void PaintFrame(Graphics& g, int32_t cw, int32_t ch, const UiWidget* widget) {
    // The game's frame always goes to the window; without a widget nothing is drawn over it.
    const IRect dst = Window_PresentRect(g);
    g.renderer->PresentToWindow(cw, ch, dst, g.window.color, g.renderer->Interpolation());
    if (!widget) return;
    g.renderer->BeginWindowOverlay(cw, ch);
    RendererCanvas canvas(g);
    widget->Paint(canvas);
    g.renderer->EndWindowOverlay();
}

}  // namespace

// Needs graphics, a platform that is not headless, a renderer and a window.
bool Ui_Interactive(Game& game) {
    if (!game.graphics) return false;
    const Graphics& g = *game.graphics;
    return g.platform && !g.platform->headless() && g.renderer && g.win;
}

// Starts from the stored client size and takes the window's drawable size when a real window
// exists; both results are at least 1.
void Ui_ClientSize(Game& game, int32_t& w, int32_t& h) {
    Graphics& g = Graphics_Of(game);
    w = g.window.clientW;
    h = g.window.clientH;
    if (g.win && g.platform && !g.platform->headless()) {
        const platform::Size s = g.win->DrawableSize();
        w = s.w;
        h = s.h;
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
}

// The platform and window are used without checks, so both must exist.
void Ui_RunModal(Game& game, UiWidget& widget, bool hideCursor) {
    Graphics& g = Graphics_Of(game);
    platform::Platform& p = *g.platform;
    // A dialog opened before the window first shows (or while the game hides it) still needs
    // to be seen to be answered.
    const bool wasVisible = g.win->Visible();
    if (!wasVisible) g.win->Show();
    if (hideCursor) g.win->SetCursor(platform::Cursor::Hidden);
    WorldHooks& hooks = game.world.hooks;
    // The game's event hook is kept and put back after the loop; meanwhile a close request closes
    // the widget and every other event goes to it.
    auto saved = hooks.handle_event;
    hooks.handle_event = [&widget](Game&, const platform::Event& e) {
        if (e.kind == platform::EventKind::CloseRequest) widget.OnClose();
        else widget.OnEvent(e);
    };
    const int64_t start = p.clock().Now();
    int32_t cw = 0, ch = 0;
    // Read once per frame: when it reports true the widget is closed and the loop ends.
    const auto& endModal = Dialogs_Of(game).endModal;
    // Runs until the widget is done or the program has been asked to end.
    while (!widget.Done() && !platform::Signals_EndPending()) {
        if (endModal && endModal(game)) {
            widget.OnClose();
            break;
        }
        Ui_ClientSize(game, cw, ch);
        widget.Layout(cw, ch);
        g.win->MakeCurrent();
        PaintFrame(g, cw, ch, &widget);
        g.win->Present();
        p.Wait(kFrameUs);
        // The widget's time is the clock's time since the loop started.
        widget.Tick(p.clock().Now() - start);
    }
    hooks.handle_event = std::move(saved);
    // The cursor goes back to hidden when the window's cursor setting is -1, otherwise to the
    // arrow.
    if (hideCursor) g.win->SetCursor(g.window.cursor == -1 ? platform::Cursor::Hidden : platform::Cursor::Arrow);
    if (!wasVisible) g.win->Hide();
    // The game's frame without the dialog.
    Ui_ClientSize(game, cw, ch);
    PaintFrame(g, cw, ch, nullptr);
    g.win->Present();
}

// One game frame with the widget on top; the window's own overlay callback paints after the widget
// and before the frame is shown.
void Ui_PresentWith(Game& game, UiWidget& widget) {
    Graphics& g = Graphics_Of(game);
    if (!g.renderer || !g.win) return;
    int32_t cw = 0, ch = 0;
    Ui_ClientSize(game, cw, ch);
    widget.Layout(cw, ch);
    g.win->MakeCurrent();
    PaintFrame(g, cw, ch, &widget);
    if (g.overWindow) g.overWindow(game);
    g.win->Present();
    g.renderer->ResetFrameCounter();
}

// Nothing is presented and the game's frame is not redrawn: the widget lands on whatever the
// buffer holds.
void Ui_PaintOver(Game& game, UiWidget& widget) {
    Graphics& g = Graphics_Of(game);
    if (!g.renderer || !g.win) return;
    int32_t cw = 0, ch = 0;
    Ui_ClientSize(game, cw, ch);
    widget.Layout(cw, ch);
    g.renderer->BeginWindowOverlay(cw, ch);
    RendererCanvas canvas(g);
    widget.Paint(canvas);
    g.renderer->EndWindowOverlay();
}

// Does nothing without a capture directory, a renderer or a window.
void Ui_CaptureDialog(Game& game, UiWidget& widget, int32_t number) {
    if (!game.graphics) return;
    Graphics& g = *game.graphics;
    if (g.captureDir.empty() || !g.renderer || !g.win) return;
    int32_t cw = 0, ch = 0;
    Ui_ClientSize(game, cw, ch);
    widget.Layout(cw, ch);
    PaintFrame(g, cw, ch, &widget);
    std::vector<uint8_t> rgba;
    if (!g.renderer->ReadWindow(cw, ch, rgba)) return;
    // Every pixel's alpha is set to 255 so the written PNG is opaque whatever the read-back held.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    char name[48];
    // Step 42 and dialog 1 give frame_000042_dialog1.png.
    std::snprintf(name, sizeof name, "frame_%06d_dialog%d.png", game.world.steps_run, number);
    const std::string path = (std::filesystem::path(g.captureDir) / name).string();
    if (!Png_Write(path, cw, ch, rgba)) std::fprintf(stderr, "Cannot write the captured frame %s\n", path.c_str());
}

// An empty picture when there is no renderer, the size is not positive or the texture cannot be
// made.
UiPicture Ui_MakePicture(Game& game, int32_t w, int32_t h, const uint8_t* rgba, bool bgra) {
    Renderer* r = Graphics_Renderer(game);
    if (!r || w <= 0 || h <= 0) return {};
    const int32_t id = r->TextureCreateAndFill(w, h, rgba, bgra);
    return id < 0 ? UiPicture{} : UiPicture{id, w, h};
}

// The texture is freed only when its id is not negative and a renderer exists; the picture is
// reset to empty in any case.
void Ui_FreePicture(Game& game, UiPicture& p) {
    if (p.texture >= 0) {
        if (Renderer* r = Graphics_Renderer(game)) r->TextureFree(p.texture);
    }
    p = {};
}

}  // namespace brindle
