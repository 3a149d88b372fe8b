#pragma once
// SDL, opened at run time when a platform starts: commands that never open a window (exec, build,
// dump) do not pay for loading SDL and the many libraries behind it, and a machine without SDL
// still builds and runs code. Included by the SDL backend files only.
#include <SDL.h>

#include <string>

namespace brindle::platform {

// Every SDL function the backend calls.
#define BRINDLE_SDL_FUNCTIONS(X) \
    X(SDL_CreateRenderer) \
    X(SDL_CreateSystemCursor) \
    X(SDL_CreateTexture) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyRenderer) \
    X(SDL_DestroyTexture) \
    X(SDL_DestroyWindow) \
    X(SDL_DisableScreenSaver) \
    X(SDL_EnableScreenSaver) \
    X(SDL_FlushEvent) \
    X(SDL_FreeCursor) \
    X(SDL_free) \
    X(SDL_GL_CreateContext) \
    X(SDL_GL_DeleteContext) \
    X(SDL_GL_GetDrawableSize) \
    X(SDL_GL_MakeCurrent) \
    X(SDL_GL_SetAttribute) \
    X(SDL_GL_SetSwapInterval) \
    X(SDL_GL_SwapWindow) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetDesktopDisplayMode) \
    X(SDL_GetClipboardText) \
    X(SDL_GetError) \
    X(SDL_GetWindowFlags) \
    X(SDL_GetWindowID) \
    X(SDL_GetWindowPosition) \
    X(SDL_GetWindowSize) \
    X(SDL_GetCurrentDisplayMode) \
    X(SDL_GetDisplayMode) \
    X(SDL_GetNumDisplayModes) \
    X(SDL_GL_GetSwapInterval) \
    X(SDL_SetWindowDisplayMode) \
    X(SDL_SetWindowMinimumSize) \
    X(SDL_GetWindowMinimumSize) \
    X(SDL_HasClipboardText) \
    X(SDL_HideWindow) \
    X(SDL_Init) \
    X(SDL_InitSubSystem) \
    X(SDL_JoystickClose) \
    X(SDL_JoystickGetAttached) \
    X(SDL_JoystickGetAxis) \
    X(SDL_JoystickGetButton) \
    X(SDL_JoystickGetHat) \
    X(SDL_JoystickName) \
    X(SDL_JoystickNumAxes) \
    X(SDL_JoystickNumButtons) \
    X(SDL_JoystickNumHats) \
    X(SDL_JoystickOpen) \
    X(SDL_JoystickUpdate) \
    X(SDL_NumJoysticks) \
    X(SDL_PollEvent) \
    X(SDL_Quit) \
    X(SDL_RaiseWindow) \
    X(SDL_RenderClear) \
    X(SDL_RenderCopy) \
    X(SDL_RenderFillRect) \
    X(SDL_RenderPresent) \
    X(SDL_SetClipboardText) \
    X(SDL_SetCursor) \
    X(SDL_SetHint) \
    X(SDL_SetRenderDrawColor) \
    X(SDL_SetTextureBlendMode) \
    X(SDL_SetThreadPriority) \
    X(SDL_SetWindowAlwaysOnTop) \
    X(SDL_SetWindowBordered) \
    X(SDL_SetWindowFullscreen) \
    X(SDL_SetWindowOpacity) \
    X(SDL_SetWindowPosition) \
    X(SDL_SetWindowResizable) \
    X(SDL_SetWindowSize) \
    X(SDL_SetWindowTitle) \
    X(SDL_ShowCursor) \
    X(SDL_ShowMessageBox) \
    X(SDL_ShowWindow) \
    X(SDL_UpdateTexture) \
    X(SDL_WarpMouseInWindow)

struct SdlApi {
#define BRINDLE_SDL_POINTER(name) decltype(&::name) name = nullptr;
    BRINDLE_SDL_FUNCTIONS(BRINDLE_SDL_POINTER)
#undef BRINDLE_SDL_POINTER
};

// Opens the SDL library once; false with a message when it or one of its functions is missing.
bool Sdl_Load(std::string* error);
// The functions; only valid after Sdl_Load succeeded.
const SdlApi& Sdl();

}  // namespace brindle::platform
