#pragma once
// The debug window drawn over the game with Dear ImGui: controls, watches, the built-in variables,
// the instances, executed code, the "Messages" panel and the profile. It is drawn after a frame is
// captured and before it is shown, so it is never part of a captured frame, a saved screen, a
// surface or a pixel read.
#include <cstdint>

namespace brindle {

struct Game;
namespace platform {
struct Event;
}

// Draws the overlay over every shown frame and takes the window's events first: F12 shows and
// hides it; Ctrl+E opens the code line; Ctrl+Alt+R, P, S and N run, pause, step and restart.
void Overlay_Attach(Game& game);
// The keys and the mouse as the overlay sees them; true when the game must not see the event.
bool Overlay_Event(Game& game, const platform::Event& e);
// One frame of the overlay over the window's buffer (client size).
void Overlay_Draw(Game& game, int32_t clientW, int32_t clientH);
// Releases the overlay's GL objects while the context is still current.
void Overlay_Shutdown(Game& game);

}  // namespace brindle
