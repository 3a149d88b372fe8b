#include "platform/sdl_window.h"

#include <algorithm>

namespace brindle::platform {

SdlWindow::~SdlWindow() {
    if (context_) Sdl().SDL_GL_DeleteContext(context_);
    if (cursor_) Sdl().SDL_FreeCursor(cursor_);
    Sdl().SDL_DestroyWindow(window_);
}

void SdlWindow::SetBounds(Rect client) {
    Sdl().SDL_SetWindowSize(window_, std::max(client.w, 1), std::max(client.h, 1));
    Sdl().SDL_SetWindowPosition(window_, client.x, client.y);
}

Rect SdlWindow::Bounds() const {
    Rect r;
    Sdl().SDL_GetWindowPosition(window_, &r.x, &r.y);
    Sdl().SDL_GetWindowSize(window_, &r.w, &r.h);
    return r;
}

void SdlWindow::SetFullscreen(bool fullscreen) {
    Sdl().SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlWindow::Fullscreen() const {
    return (Sdl().SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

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

void SdlWindow::Present() {
    if (context_) Sdl().SDL_GL_SwapWindow(window_);
}

SdlPanel::~SdlPanel() {
    for (Image& img : images_) Sdl().SDL_DestroyTexture(img.texture);
    Sdl().SDL_DestroyRenderer(renderer_);
    Sdl().SDL_DestroyWindow(window_);
    if (cursor_) Sdl().SDL_FreeCursor(cursor_);
}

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

void SdlPanel::SetOpacity(double alpha) {
    Sdl().SDL_SetWindowOpacity(window_, static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

void SdlPanel::Show() {
    Sdl().SDL_ShowWindow(window_);
    Sdl().SDL_RaiseWindow(window_);
    if (cursor_) Sdl().SDL_SetCursor(cursor_);
}

}  // namespace brindle::platform
