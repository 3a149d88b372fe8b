/*
 * Wraps SDL windows behind the platform's Window and Panel interfaces. SdlWindow passes most calls
 * straight to SDL and keeps its own state for full screen: a chosen display mode, a pretend full
 * screen for headless runs, an optional OpenGL context and the cursor it created. When
 * SetFullscreen switches the display to a mode other than the desktop's, the window goes into a
 * file-wide slot. An exit handler and crash-signal handlers use that slot to take the window out
 * of full screen. SdlPanel draws filled rectangles and RGBA images through an SDL renderer; each
 * image is uploaded once as a texture and then addressed by index.
 */
#include "platform/sdl_window.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace brindle::platform {

namespace {

// While a full-screen window shows another display mode than the desktop's, the desktop's mode
// must come back however the program ends: SDL restores it when the window leaves full screen or
// is destroyed; these catch an exit that skips the destructors and a crash.
SDL_Window* g_modeWindow = nullptr;
// Set by the first GuardDesktopMode call, so the exit handler and signal handlers are installed
// once per process; it is never cleared.
bool g_guardInstalled = false;
// The fatal signals that go to OnCrashSignal; g_previous holds, at the same index, the handler
// each signal had before, so that handler can be put back.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous[std::size(kCrashSignals)];

// Clears the slot before acting, so a second call does nothing, whether it comes from atexit after
// a crash handler or from a nested signal. Taking the window out of full screen is what makes SDL
// bring back the desktop's mode.
void RestoreDesktopMode() {
    SDL_Window* w = g_modeWindow;
    g_modeWindow = nullptr;
    if (w) Sdl().SDL_SetWindowFullscreen(w, 0);
}

extern "C" void OnCrashSignal(int sig) {
    // A last attempt in a broken process: the desktop's mode matters more than a clean report.
    RestoreDesktopMode();
    // Puts back the earlier handler for this signal only, so the next delivery goes there instead
    // of here.
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
    // A fault repeats on return and meets the previous handler; a raised signal is raised again.
    if (sig == SIGABRT) std::raise(sig);
}

// Records the window whose mode must be restored; a later call just replaces it. The handlers go
// in only once. SA_NODEFER leaves the signal unblocked inside the handler, so re-raising SIGABRT
// reaches the restored handler at once.
void GuardDesktopMode(SDL_Window* window) {
    g_modeWindow = window;
    if (g_guardInstalled) return;
    g_guardInstalled = true;
    std::atexit(RestoreDesktopMode);
    struct sigaction sa {};
    sa.sa_handler = OnCrashSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER;
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &sa, &g_previous[i]);
}

}  // namespace

// Example: a 15- or 16-bit format gives 16, and a 24-bit format gives 32, so a 24-bit display mode
// matches a request for 32.
int32_t Sdl_GameBitsPerPixel(uint32_t format) {
    return SDL_BITSPERPIXEL(format) <= 16 ? 16 : 32;
}

// Drops the crash-guard slot first, so no handler touches a destroyed window; the context and
// cursor are freed before the window they belong to.
SdlWindow::~SdlWindow() {
    if (g_modeWindow == window_) g_modeWindow = nullptr;
    if (context_) Sdl().SDL_GL_DeleteContext(context_);
    if (cursor_) Sdl().SDL_FreeCursor(cursor_);
    Sdl().SDL_DestroyWindow(window_);
}

// Width and height are raised to at least 1, so a zero or negative size still reaches SDL as a
// valid one.
void SdlWindow::SetBounds(Rect client) {
    Sdl().SDL_SetWindowSize(window_, std::max(client.w, 1), std::max(client.h, 1));
    Sdl().SDL_SetWindowPosition(window_, client.x, client.y);
}

// Returns position and size in the same layout that SetBounds takes.
Rect SdlWindow::Bounds() const {
    Rect r;
    Sdl().SDL_GetWindowPosition(window_, &r.x, &r.y);
    Sdl().SDL_GetWindowSize(window_, &r.w, &r.h);
    return r;
}

// Headless windows only pretend to be full screen, and leaving full screen drops the crash guard.
// Entering it uses the desktop's mode when mode_.w is 0 or below. Otherwise it looks for a
// matching display mode, and falls back to the desktop's mode when none matches or SDL refuses it.
void SdlWindow::SetFullscreen(bool fullscreen) {
    if (headless_) {
        // The offscreen screen has a size of its own; a headless game's screen is the fixed one.
        if (fullscreen && !headlessFullscreen_) {
            Sdl().SDL_SetWindowBordered(window_, SDL_FALSE);
            Sdl().SDL_SetWindowMinimumSize(window_, 1, 1);
            SetBounds({0, 0, screen_.w, screen_.h});
        }
        headlessFullscreen_ = fullscreen;
        return;
    }
    if (!fullscreen) {
        Sdl().SDL_SetWindowFullscreen(window_, 0);
        if (g_modeWindow == window_) g_modeWindow = nullptr;
        return;
    }
    // SDL then covers the display without changing its mode, so the crash guard is not needed.
    if (mode_.w <= 0) {
        Sdl().SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    // Another mode than the desktop's: only ever while the window is full screen.
    SDL_DisplayMode got{};
    // Only the first display is searched.
    const int display = 0;
    int n = Sdl().SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m{};
        if (Sdl().SDL_GetDisplayMode(display, i, &m) != 0) continue;
        // Size must match exactly; an hz or bpp of 0 or below accepts any value. A mode whose rate
        // SDL reports as 0 counts as 60 Hz. Example: a request for 800x600 at 60 Hz and 32 bits
        // matches an 800x600 mode of unknown rate in a 24-bit format. The first match in SDL's
        // list wins.
        if (m.w == mode_.w && m.h == mode_.h && (mode_.hz <= 0 || (m.refresh_rate > 0 ? m.refresh_rate : 60) == mode_.hz) &&
            (mode_.bpp <= 0 || Sdl_GameBitsPerPixel(m.format) == mode_.bpp)) {
            got = m;
            break;
        }
    }
    // got.w is still 0 when nothing matched.
    if (got.w <= 0 || Sdl().SDL_SetWindowDisplayMode(window_, &got) != 0) {
        Sdl().SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    // The guard goes in before the switch, so a crash during the change of mode still restores the
    // desktop's.
    GuardDesktopMode(window_);
    // If exclusive full screen fails, the slot is cleared and the window uses desktop-sized full
    // screen instead.
    if (Sdl().SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
        g_modeWindow = nullptr;
        Sdl().SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

// SDL_WINDOW_FULLSCREEN is also a bit of SDL_WINDOW_FULLSCREEN_DESKTOP, so both kinds of full
// screen count.
bool SdlWindow::Fullscreen() const {
    if (headless_) return headlessFullscreen_;
    return (Sdl().SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

// An equal mode is ignored. A new one takes effect at once only while the window is already full
// screen; otherwise it applies at the next SetFullscreen(true).
void SdlWindow::SetFullscreenMode(const DisplayMode& mode) {
    if (mode == mode_) return;
    mode_ = mode;
    if (Fullscreen()) SetFullscreen(true);
}

// Clamped to at least 1, as in SetBounds.
void SdlWindow::SetMinimumSize(Size min) {
    Sdl().SDL_SetWindowMinimumSize(window_, std::max(min.w, 1), std::max(min.h, 1));
}

Size SdlWindow::MinimumSize() const {
    Size s;
    Sdl().SDL_GetWindowMinimumSize(window_, &s.w, &s.h);
    return s;
}

// Hidden only hides the pointer and keeps the current cursor object. Every other value shows a
// system cursor: Wait gives the wait cursor, and all others give the arrow. The new cursor is set
// before the old one is freed.
void SdlWindow::SetCursor(Cursor cursor) {
    if (cursor == Cursor::Hidden) {
        Sdl().SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor* next =
        Sdl().SDL_CreateSystemCursor(cursor == Cursor::Wait ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
    if (next) Sdl().SDL_SetCursor(next);
    if (cursor_) Sdl().SDL_FreeCursor(cursor_);
    cursor_ = next;
    Sdl().SDL_ShowCursor(SDL_ENABLE);
}

// Calling it again reports success with the existing context. It fails with a message when the
// window was made without OpenGL or SDL cannot make the context; error may be null.
bool SdlWindow::CreateGLContext(std::string* error) {
    if (context_) return true;
    if (!gl_) {
        if (error) *error = "the window was opened without OpenGL";
        return false;
    }
    context_ = Sdl().SDL_GL_CreateContext(window_);
    if (!context_) {
        if (error) *error = std::string("cannot create an OpenGL 3.3 context: ") + Sdl().SDL_GetError();
        return false;
    }
    return true;
}

// These GL calls do nothing without a context, and SwapInterval then reports 0.
void SdlWindow::MakeCurrent() {
    if (context_) Sdl().SDL_GL_MakeCurrent(window_, context_);
}

Size SdlWindow::DrawableSize() const {
    Size s;
    Sdl().SDL_GL_GetDrawableSize(window_, &s.w, &s.h);
    return s;
}

void SdlWindow::SetSwapInterval(int interval) {
    if (context_) Sdl().SDL_GL_SetSwapInterval(interval);
}

int SdlWindow::SwapInterval() const {
    return context_ ? Sdl().SDL_GL_GetSwapInterval() : 0;
}

void SdlWindow::Present() {
    if (context_) Sdl().SDL_GL_SwapWindow(window_);
}

// Textures go before the renderer that made them, and the renderer before its window.
SdlPanel::~SdlPanel() {
    for (Image& img : images_) Sdl().SDL_DestroyTexture(img.texture);
    Sdl().SDL_DestroyRenderer(renderer_);
    Sdl().SDL_DestroyWindow(window_);
    if (cursor_) Sdl().SDL_FreeCursor(cursor_);
}

// Uploads tightly packed RGBA rows, width * 4 bytes each, as a blended texture. It returns the
// texture's index in images_, counting from 0. It returns -1 for an empty or null image, or when
// the texture cannot be made.
int SdlPanel::AddImage(const ImageView& image) {
    if (image.width <= 0 || image.height <= 0 || !image.rgba) return -1;
    SDL_Texture* tex = Sdl().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                         image.width, image.height);
    if (!tex) return -1;
    Sdl().SDL_UpdateTexture(tex, nullptr, image.rgba, image.width * 4);
    Sdl().SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    images_.push_back({tex, image.width, image.height});
    return static_cast<int>(images_.size()) - 1;
}

// rgb is 0xRRGGBB; the top byte is ignored and drawing is opaque. Example: 0x336699 gives red
// 0x33, green 0x66 and blue 0x99.
void SdlPanel::Clear(uint32_t rgb) {
    Sdl().SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    Sdl().SDL_RenderClear(renderer_);
}

void SdlPanel::FillRect(Rect r, uint32_t rgb) {
    if (r.w <= 0 || r.h <= 0) return;
    Sdl().SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    SDL_Rect sr{r.x, r.y, r.w, r.h};
    Sdl().SDL_RenderFillRect(renderer_, &sr);
}

void SdlPanel::DrawImage(int image, Rect dst, bool stretch) {
    // An unknown index or an empty rectangle draws nothing.
    if (image < 0 || image >= static_cast<int>(images_.size()) || dst.w <= 0 || dst.h <= 0) return;
    const Image& img = images_[static_cast<size_t>(image)];
    if (stretch) {
        SDL_Rect d{dst.x, dst.y, dst.w, dst.h};
        Sdl().SDL_RenderCopy(renderer_, img.texture, nullptr, &d);
        return;
    }
    // Unstretched: the picture keeps its size and only the part inside dst shows.
    SDL_Rect src{0, 0, std::min(img.w, dst.w), std::min(img.h, dst.h)};
    SDL_Rect d{dst.x, dst.y, src.w, src.h};
    Sdl().SDL_RenderCopy(renderer_, img.texture, &src, &d);
}

// Clamped to 0..1 before SDL sees it.
void SdlPanel::SetOpacity(double alpha) {
    Sdl().SDL_SetWindowOpacity(window_, static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

void SdlPanel::Show() {
    Sdl().SDL_ShowWindow(window_);
    Sdl().SDL_RaiseWindow(window_);
    // The panel's own cursor, if it has one, is set again each time the panel is shown.
    if (cursor_) Sdl().SDL_SetCursor(cursor_);
}

}  // namespace brindle::platform
