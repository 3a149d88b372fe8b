#pragma once
// The panels of the debug overlay; each draws one ImGui window or tab for the current frame.
#include <string>

namespace brindle {

struct Game;

struct OverlayPanels {
    char code[1024] = "";    // the code line (Ctrl+E)
    char watch[256] = "";    // a new watch
    char filter[64] = "";    // the instance list's filter
    bool focusCode = false;  // Ctrl+E asked for the code line
    size_t messagesSeen = 0;
};

void Panel_Debug(Game& game, OverlayPanels& p);
void Panel_Messages(Game& game, OverlayPanels& p);

}  // namespace brindle
