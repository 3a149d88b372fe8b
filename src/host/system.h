#pragma once
// What the system functions reach outside the language: the clipboard, the application title and
// the renderer's blending switch. The runner fills in the hooks for a real
// window; left empty, the clipboard lives in the process (headless runs and tools).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace brindle {

struct Game;

struct SystemState {
    std::function<bool()> clipboardHasText;
    std::function<std::string()> clipboardGetText;
    std::function<void(const std::string&)> clipboardSetText;
    std::string clipboard;  // the in-process clipboard

    std::string applicationTitle;
    std::function<void(const std::string&)> onApplicationTitle;
    std::function<void(bool)> setAlphaBlend;
};

// Now as a local date-time value, read through the world's wall clock (virtual time in a
// headless run).
double System_Now(Game& game);

}  // namespace brindle
