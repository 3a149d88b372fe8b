#pragma once
// Input and window events as plain records, so that a run can be scripted, recorded and replayed
// without the window system. Key codes are the game's own (the Windows virtual-key numbering the
// games were written against), never a backend's codes.
#include <cstdint>
#include <functional>

namespace brindle::platform {

enum class EventKind : uint8_t {
    KeyDown,       // key: virtual-key code
    KeyUp,         // key: virtual-key code
    Char,          // ch: one typed character (Unicode code point)
    MouseMove,     // x, y: position in the window's client area (reals from scripted input)
    MouseDown,     // button, x, y
    MouseUp,       // button, x, y
    MouseWheel,    // wheel: +1 per notch away from the user, -1 towards
    CloseRequest,  // the user asked to close the game window
    FocusGained,
    FocusLost,
    Resized,  // x, y: the new client width and height
    Exposed,  // the window needs repainting
};

// Mouse buttons as the game numbers them.
constexpr int32_t kMouseLeft = 1;
constexpr int32_t kMouseRight = 2;
constexpr int32_t kMouseMiddle = 3;

struct Event {
    EventKind kind = EventKind::KeyDown;
    int32_t key = 0;
    int32_t button = 0;
    double x = 0;
    double y = 0;
    int32_t wheel = 0;
    char32_t ch = 0;
    // Made by the game itself (keyboard_key_press): a replay makes it again, so it is not recorded.
    bool injected = false;

    bool operator==(const Event&) const = default;
};

// Receives every event that PumpMessages takes from the queue.
using EventSink = std::function<void(const Event&)>;

// Virtual-key codes the runtime itself acts on; the input module knows the full set.
namespace vk {
constexpr int32_t kBackspace = 8;
constexpr int32_t kTab = 9;
constexpr int32_t kEnter = 13;
constexpr int32_t kShift = 16;
constexpr int32_t kControl = 17;
constexpr int32_t kAlt = 18;
constexpr int32_t kEscape = 27;
constexpr int32_t kSpace = 32;
constexpr int32_t kLeft = 37;
constexpr int32_t kUp = 38;
constexpr int32_t kRight = 39;
constexpr int32_t kDown = 40;
constexpr int32_t kF1 = 112;
constexpr int32_t kF4 = 115;
constexpr int32_t kF5 = 116;
constexpr int32_t kF6 = 117;
constexpr int32_t kF9 = 120;
}  // namespace vk

// The virtual-key code for a backend key code (an SDL keycode), or 0 for keys games cannot see.
int32_t KeyCodeFromBackend(int32_t backendKey);

}  // namespace brindle::platform
