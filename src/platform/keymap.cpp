/*
 * KeyCodeFromBackend turns an SDL keycode into the game's virtual-key number. Keys whose codes run
 * in unbroken sequences (letters, digits, function keys, keypad digits) are found by offset
 * arithmetic, and every other key comes from the kKeys table. A key known to neither yields 0.
 */
#include <SDL.h>

#include "platform/events.h"

namespace brindle::platform {

namespace {

struct KeyPair {
    SDL_Keycode sdl;
    int32_t vk;
};

// Keys that do not follow a simple range. Left and right modifiers read as the one generic key,
// as the window system reports them in its key messages.
constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, 8},
    {SDLK_TAB, 9},
    {SDLK_CLEAR, 12},
    {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},
    {SDLK_LSHIFT, 16},
    {SDLK_RSHIFT, 16},
    {SDLK_LCTRL, 17},
    {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},
    {SDLK_RALT, 18},
    {SDLK_PAUSE, 19},
    {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, 27},
    {SDLK_SPACE, 32},
    {SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, 34},
    {SDLK_END, 35},
    {SDLK_HOME, 36},
    {SDLK_LEFT, 37},
    {SDLK_UP, 38},
    {SDLK_RIGHT, 39},
    {SDLK_DOWN, 40},
    {SDLK_PRINTSCREEN, 44},
    {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},
    {SDLK_LGUI, 91},
    {SDLK_RGUI, 92},
    {SDLK_APPLICATION, 93},
    {SDLK_KP_MULTIPLY, 106},
    {SDLK_KP_PLUS, 107},
    {SDLK_KP_MINUS, 109},
    {SDLK_KP_PERIOD, 110},
    {SDLK_KP_DIVIDE, 111},
    {SDLK_NUMLOCKCLEAR, 144},
    {SDLK_SCROLLLOCK, 145},
    {SDLK_SEMICOLON, 186},
    {SDLK_EQUALS, 187},
    {SDLK_COMMA, 188},
    {SDLK_MINUS, 189},
    {SDLK_PERIOD, 190},
    {SDLK_SLASH, 191},
    {SDLK_BACKQUOTE, 192},
    {SDLK_LEFTBRACKET, 219},
    {SDLK_BACKSLASH, 220},
    {SDLK_RIGHTBRACKET, 221},
    {SDLK_QUOTE, 222},
};

}  // namespace

int32_t KeyCodeFromBackend(int32_t key) {
    // SDL letter codes are lowercase ASCII, while the result is the uppercase letter: SDLK_c gives
    // 'A' + 2 = 'C' (67).
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    // F1..F12 map to 112..123, so F5 gives 112 + 4 = 116. F13..F24 are a separate SDL run that
    // carries on at 124.
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F24) return 124 + (key - SDLK_F13);
    // Keypad 1..9 map to 97..105. SDLK_KP_0 comes after SDLK_KP_9 in SDL's order, so it is matched
    // on its own as 96.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 97 + (key - SDLK_KP_1);
    if (key == SDLK_KP_0) return 96;
    // A linear scan where the first match wins; several SDL keys may share one result, as both
    // shifts give 16.
    for (const KeyPair& k : kKeys) {
        if (k.sdl == key) return k.vk;
    }
    // 0 means no key; Translate drops key events that map to it.
    return 0;
}

}  // namespace brindle::platform
