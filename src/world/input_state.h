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
};

inline bool Input_ValidKey(int32_t k) {
    return k >= 0 && k < kKeyCount;
}
inline bool Input_ValidButton(int32_t b) {
    return b >= 1 && b < kMouseButtons;
}

void Input_KeyDown(InputState& in, int32_t key);
void Input_KeyUp(InputState& in, int32_t key);
void Input_MouseDown(InputState& in, int32_t button);
void Input_MouseUp(InputState& in, int32_t button);
void Input_MouseMove(InputState& in, double x, double y);
void Input_Wheel(InputState& in, int32_t delta);
// Everything released, nothing pressed (room changes, lost focus, game load).
// Applies one input event from the platform (or a scripted or recorded one); other kinds of
// event are left to their owners.
void Input_Apply(InputState& in, const platform::Event& e);

void Input_ClearAll(InputState& in);
// The per-step flags: pressed and released keys and buttons, the wheel.
void Input_ClearStep(InputState& in);

}  // namespace brindle
