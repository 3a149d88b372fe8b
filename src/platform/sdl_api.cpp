/*
 * Opens SDL 2 with dlopen on first use and resolves each function named in BRINDLE_SDL_FUNCTIONS
 * into one process-wide table, which Sdl() returns.
 */
#include "platform/sdl_api.h"

#include <dlfcn.h>

namespace brindle::platform {

namespace {

SdlApi g_api;
bool g_loaded = false;

}  // namespace

bool Sdl_Load(std::string* error) {
    // Later calls succeed at once without reopening the library.
    if (g_loaded) return true;
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        if (error) *error = std::string("Cannot load SDL 2 (libSDL2-2.0.so.0): ") + dlerror();
        return false;
    }
    // Lookups fill a local table, so a missing function leaves g_api empty and g_loaded false.
    SdlApi api;
#define BRINDLE_SDL_RESOLVE(name)                                                          \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(lib, #name));                    \
    if (!api.name) {                                                                       \
        if (error) *error = "The SDL 2 library lacks " #name " (a newer SDL 2 is needed)"; \
        return false;                                                                      \
    }
    BRINDLE_SDL_FUNCTIONS(BRINDLE_SDL_RESOLVE)
#undef BRINDLE_SDL_RESOLVE
    g_api = api;
    g_loaded = true;
    return true;
}

const SdlApi& Sdl() {
    return g_api;
}

}  // namespace brindle::platform
