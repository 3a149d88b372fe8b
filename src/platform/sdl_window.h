/*
 * Declares SdlWindow and SdlPanel, which take over raw SDL handles they are given. Each destructor
 * destroys its window; the panel's also destroys its renderer, textures and cursor. Most Window
 * calls are inline forwards to SDL.
 */
#pragma once
// SDL implementations of the window interfaces; included by the SDL backend files only.
#include "platform/sdl_api.h"

#include <memory>
#include <vector>

#include "platform/platform.h"

namespace brindle::platform {

// Owns window_ from construction; CreateGLContext refuses when gl is false.
class SdlWindow : public Window {
  public:
    // headless: full screen is only a borderless window of the given screen size.
    SdlWindow(SDL_Window* window, bool gl, bool headless = false, Size screen = {})
        : window_(window), gl_(gl), headless_(headless), screen_(screen) {}
    ~SdlWindow() override;
    // The raw handle stays owned by this object.
    SDL_Window* handle() const { return window_; }

    void Show() override { Sdl().SDL_ShowWindow(window_); }
    void Hide() override { Sdl().SDL_HideWindow(window_); }
    // Reads SDL's shown flag.
    bool Visible() const override { return (Sdl().SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }
    void SetCaption(const std::string& caption) override { Sdl().SDL_SetWindowTitle(window_, caption.c_str()); }
    void SetBounds(Rect client) override;
    Rect Bounds() const override;
    void SetBorder(bool border) override { Sdl().SDL_SetWindowBordered(window_, border ? SDL_TRUE : SDL_FALSE); }
    void SetResizable(bool r) override { Sdl().SDL_SetWindowResizable(window_, r ? SDL_TRUE : SDL_FALSE); }
    void SetStayOnTop(bool onTop) override {
        Sdl().SDL_SetWindowAlwaysOnTop(window_, onTop ? SDL_TRUE : SDL_FALSE);
    }
    void SetFullscreen(bool fullscreen) override;
    bool Fullscreen() const override;
    void SetFullscreenMode(const DisplayMode& mode) override;
    // The stored mode, which can differ from the display's current one, because SetFullscreen
    // falls back to the desktop's mode when nothing matches.
    DisplayMode FullscreenMode() const override { return mode_; }
    void SetMinimumSize(Size min) override;
    Size MinimumSize() const override;
    void SetCursor(Cursor cursor) override;
    void SetMousePosition(int32_t x, int32_t y) override { Sdl().SDL_WarpMouseInWindow(window_, x, y); }

    bool CreateGLContext(std::string* error) override;
    // True only after CreateGLContext has succeeded.
    bool HasGLContext() const override { return context_ != nullptr; }
    void MakeCurrent() override;
    Size DrawableSize() const override;
    void SetSwapInterval(int interval) override;
    int SwapInterval() const override;
    void Present() override;

  private:
    SDL_Window* window_;
    bool gl_;
    bool headless_;
    Size screen_;
    // The pretend full-screen state of a headless window; Fullscreen reports it instead of SDL's
    // flags.
    bool headlessFullscreen_ = false;
    SDL_GLContext context_ = nullptr;
    // The system cursor SetCursor made last; it is freed when replaced and in the destructor.
    SDL_Cursor* cursor_ = nullptr;
    DisplayMode mode_;  // the full-screen mode; w == 0: the desktop's
};

// Bits per pixel as games see them: 16 for formats of up to 16 bits, else 32.
int32_t Sdl_GameBitsPerPixel(uint32_t format);

// Owns window, renderer and cursor from construction; the cursor, when not null, is set each time
// the panel is shown.
class SdlPanel : public Panel {
  public:
    SdlPanel(SDL_Window* window, SDL_Renderer* renderer, SDL_Cursor* cursor)
        : window_(window), renderer_(renderer), cursor_(cursor) {}
    ~SdlPanel() override;
    int AddImage(const ImageView& image) override;
    void Clear(uint32_t rgb) override;
    void FillRect(Rect r, uint32_t rgb) override;
    void DrawImage(int image, Rect dst, bool stretch) override;
    void SetOpacity(double alpha) override;
    void Show() override;
    void Present() override { Sdl().SDL_RenderPresent(renderer_); }

  private:
    // One uploaded image: its texture, and the pixel size used to crop unstretched drawing.
    struct Image {
        SDL_Texture* texture;
        int32_t w, h;
    };
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Cursor* cursor_;
    // Indexed by AddImage's return values; it only grows, so an index stays valid for the panel's
    // life.
    std::vector<Image> images_;
};

}  // namespace brindle::platform
