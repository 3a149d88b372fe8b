#pragma once
// The panels of the debug overlay; each draws one ImGui window or tab for the current frame.
#include <string>

#include "debug/debugger.h"

namespace brindle {

struct Game;

struct OverlayPanels {
    char code[1024] = "";    // the code line (Ctrl+E)
    char watch[256] = "";    // a new watch
    char filter[64] = "";    // the instance list's filter
    bool focusCode = false;  // Ctrl+E asked for the code line
    size_t messagesSeen = 0;
    bool scriptedInput = false;  // the last key or button came from the input file
};

// A command of the window's keys and buttons. When the input file holds debug lines, those are
// the commands: the file's own key and mouse lines issue none (a recording holds both).
void Panel_Post(Game& game, const OverlayPanels& p, DebugCommand command);

void Panel_Debug(Game& game, OverlayPanels& p);
void Panel_Messages(Game& game, OverlayPanels& p);

}  // namespace brindle
