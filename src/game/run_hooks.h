#pragma once
// The hooks through which the standard keys and the close button reach the parts that carry out
// their effects (game information, full screen, saved games, screenshots, splash, input).
#include <functional>
#include <string>

namespace brindle {

// Filled by the parts that own each effect; an empty hook does nothing (false for queries).
struct RunHooks {
    std::function<void()> showGameInfo;                           // F1
    std::function<void()> clearInput;                             // after F1 and before loading a game
    std::function<void()> toggleFullscreen;                       // F4
    std::function<void(const std::string& file)> saveGame;        // F5
    std::function<void(const std::string& file)> loadGame;        // F6
    std::function<void(const std::string& file)> saveScreenshot;  // F9

    // The close button.
    std::function<bool()> gameInfoInWindow;  // the game information is shown inside the game window
    std::function<void()> closeGameInfo;
    std::function<bool()> splashShowing;
    std::function<void()> closeSplash;
    // Esc held down (not pressed), current and last key 27.
    std::function<void()> simulateEscape;
    // Every live instance of the current room performs its Close Button event.
    std::function<void()> performCloseEvent;
};

}  // namespace brindle
