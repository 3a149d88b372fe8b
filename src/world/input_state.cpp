/*
 * Turns platform input events into the flags and text of an InputState and clears them at set
 * times. Input_Apply hands each event to one Input_ helper, and key codes pass through key_map
 * before any array is touched. The held arrays persist across steps, while pressed, released and
 * wheel flags last until Input_ClearStep runs at the end of the step; Input_ClearAll and
 * Input_ClearEverything widen that reset.
 */
#include "world/input_state.h"

#include "base/utf8.h"

namespace brindle {

namespace {

// Codes outside 0..255 skip the map and come back unchanged, so the caller's Input_ValidKey check
// then drops them.
int32_t Mapped(const InputState& in, int32_t code) {
    return Input_ValidKey(code) ? in.key_map[static_cast<size_t>(code)] : code;
}

// UTF-8 continuation bytes have the form 10xxxxxx, so counting or cutting only at other bytes
// keeps characters whole.
bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t CountChars(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += Continuation(c) ? 0 : 1;
    return n;
}

// Drops trailing continuation bytes and then the lead byte, so exactly one character goes; an
// empty string stays empty.
void PopChar(std::string& s) {
    while (!s.empty() && Continuation(s.back())) s.pop_back();
    if (!s.empty()) s.pop_back();
}

}  // namespace

void Input_KeyDown(InputState& in, int32_t code) {
    const int32_t key = Mapped(in, code);
    if (!Input_ValidKey(key)) return;
    const auto k = static_cast<size_t>(key);
    // Only the first down of a held key toggles Num Lock or sets key_pressed, so auto-repeat
    // neither flips it back nor presses again.
    if (key == kKeyNumLock && !in.key_down[k]) in.numlock = !in.numlock;
    if (!in.key_down[k]) in.key_pressed[k] = true;
    in.key_down[k] = true;
    in.keyboard_key = key;
    in.keyboard_lastkey = key;
}

void Input_KeyUp(InputState& in, int32_t code) {
    const int32_t key = Mapped(in, code);
    if (!Input_ValidKey(key)) return;
    const auto k = static_cast<size_t>(key);
    // Marked released even if it was not held; keyboard_key is cleared only when this was the
    // current key, so releasing an older key leaves a newer one current.
    in.key_released[k] = true;
    in.key_down[k] = false;
    if (in.keyboard_key == key) in.keyboard_key = 0;
}

void Input_Char(InputState& in, char32_t ch) {
    in.keyboard_lastchar.clear();
    Utf8_Append(in.keyboard_lastchar, ch);
    // Old text goes first, so the string never grows without bound.
    size_t n = CountChars(in.keyboard_string);
    // Each pass removes the first character, meaning its lead byte plus continuation bytes, until
    // at most kKeyboardStringLimit remain; 1026 characters lose two.
    while (n > kKeyboardStringLimit) {
        size_t cut = 1;
        while (cut < in.keyboard_string.size() && Continuation(in.keyboard_string[cut])) cut++;
        in.keyboard_string.erase(0, cut);
        n--;
    }
    // Code 8 is backspace; other codes below 32 still become keyboard_lastchar but never enter the
    // typed string.
    if (ch == 8) {
        PopChar(in.keyboard_string);
    } else if (ch > 31) {
        Utf8_Append(in.keyboard_string, ch);
    }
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
    // Released even when io_clear forgot that the button was held.
    in.mouse_released[b] = true;
    in.mouse_down[b] = false;
    // Any button going up leaves no button "current", even while another is held.
    in.mouse_button = 0;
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
        case EventKind::Char:
            Input_Char(in, e.ch);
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

void Input_ClearEverything(InputState& in) {
    Input_ClearAll(in);
    in.keyboard_string.clear();
    in.keyboard_lastchar.clear();
    in.keyboard_lastkey = 0;
    in.mouse_lastbutton = 0;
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
