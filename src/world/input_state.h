#pragma once
// The input state the step reads: which keys and mouse buttons are held, pressed or released in
// this step, the wheel, the mouse position and the last key. Window events (or the headless
// harness) write it through the Input_ helpers; the step clears the per-step flags at its end.
#include <array>
#include <cstdint>
#include <string>

#include "platform/events.h"

namespace brindle {

constexpr int32_t kKeyCount = 256;
constexpr int32_t kMouseButtons = 4;  // 1 left, 2 right, 3 middle (0 unused)

struct InputState {
    std::array<bool, kKeyCount> key_down{};
    std::array<bool, kKeyCount> key_pressed{};
    std::array<bool, kKeyCount> key_released{};
    std::array<bool, kMouseButtons> mouse_down{};
    std::array<bool, kMouseButtons> mouse_pressed{};
    std::array<bool, kMouseButtons> mouse_released{};
    bool wheel_up = false;
    bool wheel_down = false;
    // Mouse position in window pixels as last reported, and in room coordinates as the step took it.
    double window_mouse_x = 0;
    double window_mouse_y = 0;
    double mouse_x = 0;
    double mouse_y = 0;
    double mouse_xprevious = 0;
    double mouse_yprevious = 0;
    int32_t mouse_button = 0;
    int32_t mouse_lastbutton = 0;
    int32_t keyboard_key = 0;
    int32_t keyboard_lastkey = 0;
    std::string keyboard_lastchar;
    std::string keyboard_string;
    // Translation of every incoming key code (keyboard_set_map); the identity at start.
    std::array<int32_t, kKeyCount> key_map = IdentityKeyMap();
    // Num Lock as the game sees it: toggled by every press of the Num Lock key (code 144).
    bool numlock = false;

    static std::array<int32_t, kKeyCount> IdentityKeyMap() {
        std::array<int32_t, kKeyCount> m{};
        for (int32_t k = 0; k < kKeyCount; k++) m[static_cast<size_t>(k)] = k;
        return m;
    }
};

// What the platform reports of one joystick: raw axis positions 0 .. 65535 (x, y, z, r, u, v;
// 32767 centred), buttons (bit 0 = button 1) and the point of view in hundredths of a degree
// (above 36000: centred).
struct JoystickState {
    std::string name;
    int32_t axes = 0;
    int32_t buttons = 0;
    bool has_pov = false;
    std::array<int32_t, 6> pos{32767, 32767, 32767, 32767, 32767, 32767};
    uint32_t button_bits = 0;
    int32_t pov = 65535;
};

// The typed string keeps at most this many characters before a new one is added.
constexpr size_t kKeyboardStringLimit = 1024;
constexpr int32_t kKeyNumLock = 144;

inline bool Input_ValidKey(int32_t k) {
    return k >= 0 && k < kKeyCount;
}
inline bool Input_ValidButton(int32_t b) {
    return b >= 1 && b < kMouseButtons;
}

// Key codes go through the key map first.
void Input_KeyDown(InputState& in, int32_t key);
void Input_KeyUp(InputState& in, int32_t key);
// One typed character: the last character, and the typed string (backspace removes one).
void Input_Char(InputState& in, char32_t ch);
void Input_MouseDown(InputState& in, int32_t button);
void Input_MouseUp(InputState& in, int32_t button);
void Input_MouseMove(InputState& in, double x, double y);
void Input_Wheel(InputState& in, int32_t delta);
// Everything released, nothing pressed (room changes, lost focus, game load).
// Applies one input event from the platform (or a scripted or recorded one); other kinds of
// event are left to their owners.
void Input_Apply(InputState& in, const platform::Event& e);

void Input_ClearAll(InputState& in);
// io_clear: Input_ClearAll, and the typed string, the last key, character and button too.
void Input_ClearEverything(InputState& in);
// The per-step flags: pressed and released keys and buttons, the wheel.
void Input_ClearStep(InputState& in);

}  // namespace brindle
