#pragma once
// The standard keys (F1, Esc, F4, F5, F6, F9) and the rules of the window's close button.
#include <cstdint>
#include <functional>
#include <string>

#include "game/run_hooks.h"
#include "world/run_request.h"

namespace brindle {

struct Game;
struct InputState;

// The settings that switch the standard keys on.
struct StandardKeyOptions {
    bool opt_keyinfo = true;
    bool opt_keyend = true;
    bool opt_keyfullscreen = true;
    bool opt_keysaveload = true;
    bool opt_keyscreenshot = true;
};

// "_save" + the game id + ".sav": the file F5 writes and F6 reads, in the working directory.
std::string Run_SaveFileName(int32_t gameId);
// "screenshot" + N + ".png" with N the first number from 100 up whose file does not exist.
std::string Run_ScreenshotFileName(const std::function<bool(const std::string&)>& exists);

// Run_StandardKeys: at the start of every step. At most one key acts per step, the first of
// F1, Esc, F4, F5, F6, F9 whose setting is on and which equals the last key; the last key is
// cleared first so one press acts once. Esc sets newRoom to the end request; the other keys call
// their hooks. Always false: the step goes on.
bool Run_StandardKeys(RunRequest& newRoom, const RunHooks& hooks, const StandardKeyOptions& options,
                      int32_t& lastkey, int32_t gameId);
// The same on a game: its request, its input state's last key and its hooks; F1 clears the
// input state after the information window.
bool Run_StandardKeys(Game& game, const StandardKeyOptions& options, int32_t gameId);

enum class CloseAction { CloseGameInfo, CloseSplash, SimulateEscape, CloseEvent, None };

// What the close button does, in order of precedence: close the game information shown inside
// the game window, close a splash screen, act as Esc, or (when no request is pending) run the
// Close Button event.
CloseAction Run_CloseAction(bool gameInfoInWindow, bool splashShowing, bool closeAsEsc, RunRequest newRoom);
// Decides with the hooks' answers and carries the action out through them.
CloseAction Run_CloseButton(RunRequest newRoom, const RunHooks& hooks, bool closeAsEsc);
// The same on a game: Esc is simulated in its input state (held, not pressed; current and last
// key 27).
CloseAction Run_CloseButton(Game& game, bool closeAsEsc);
void Input_SimulateEscape(InputState& input);

}  // namespace brindle
