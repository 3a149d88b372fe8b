#include "world/input_state.h"

namespace brindle {

void Input_KeyDown(InputState& in, int32_t key) {
    if (!Input_ValidKey(key)) return;
    const auto k = static_cast<size_t>(key);
    if (!in.key_down[k]) in.key_pressed[k] = true;
    in.key_down[k] = true;
    in.keyboard_key = key;
    in.keyboard_lastkey = key;
}

void Input_KeyUp(InputState& in, int32_t key) {
    if (!Input_ValidKey(key)) return;
    const auto k = static_cast<size_t>(key);
    if (in.key_down[k]) in.key_released[k] = true;
    in.key_down[k] = false;
    if (in.keyboard_key == key) in.keyboard_key = 0;
}

void Input_MouseDown(InputState& in, int32_t button) {
    if (!Input_ValidButton(button)) return;
    const auto b = static_cast<size_t>(button);
    if (!in.mouse_down[b]) in.mouse_pressed[b] = true;
    in.mouse_down[b] = true;
    in.mouse_button = button;
    in.mouse_lastbutton = button;
}

void Input_MouseUp(InputState& in, int32_t button) {
    if (!Input_ValidButton(button)) return;
    const auto b = static_cast<size_t>(button);
    if (in.mouse_down[b]) in.mouse_released[b] = true;
    in.mouse_down[b] = false;
    if (in.mouse_button == button) in.mouse_button = 0;
}

void Input_MouseMove(InputState& in, double x, double y) {
    in.window_mouse_x = x;
    in.window_mouse_y = y;
}

void Input_Wheel(InputState& in, int32_t delta) {
    if (delta > 0) in.wheel_up = true;
    if (delta < 0) in.wheel_down = true;
}

void Input_Apply(InputState& in, const platform::Event& e) {
    using platform::EventKind;
    switch (e.kind) {
        case EventKind::KeyDown:
            Input_KeyDown(in, e.key);
            break;
        case EventKind::KeyUp:
            Input_KeyUp(in, e.key);
            break;
        case EventKind::MouseDown:
            Input_MouseDown(in, e.button);
            break;
        case EventKind::MouseUp:
            Input_MouseUp(in, e.button);
            break;
        case EventKind::MouseMove:
            Input_MouseMove(in, e.x, e.y);
            break;
        case EventKind::MouseWheel:
            Input_Wheel(in, e.wheel);
            break;
        default:
            break;
    }
}

void Input_ClearAll(InputState& in) {
    in.key_down.fill(false);
    in.mouse_down.fill(false);
    Input_ClearStep(in);
    in.keyboard_key = 0;
    in.mouse_button = 0;
}

void Input_ClearStep(InputState& in) {
    in.key_pressed.fill(false);
    in.key_released.fill(false);
    in.mouse_pressed.fill(false);
    in.mouse_released.fill(false);
    in.wheel_up = false;
    in.wheel_down = false;
}

}  // namespace brindle
