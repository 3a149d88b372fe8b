/*
 * Handles the standard keys and the close button by deciding an action and passing it to the
 * optional hooks in RunHooks. Each entry point comes in two forms: one takes plain values and
 * hooks, the other takes a Game, copies its hooks and fills in defaults that act on the game's
 * input state. Hooks that are missing are skipped without notice, and a missing query hook answers
 * no.
 */
#include "runner/standard_keys.h"

#include <fmt/format.h>

#include "game/game.h"
#include "platform/events.h"
#include "platform/files.h"

namespace brindle {

namespace {

void Call(const std::function<void()>& hook) {
    if (hook) hook();
}

void Call(const std::function<void(const std::string&)>& hook, const std::string& arg) {
    if (hook) hook(arg);
}

bool Ask(const std::function<bool()>& hook) {
    return hook && hook();
}

}  // namespace

std::string Run_SaveFileName(int32_t gameId) {
    return fmt::format("_save{}.sav", gameId);
}

std::string Run_ScreenshotFileName(const std::function<bool(const std::string&)>& exists) {
    // The search starts at 100 and has no upper bound. Without an exists callback it returns
    // screenshot100.png straight away.
    for (int n = 100;; ++n) {
        std::string name = fmt::format("screenshot{}.png", n);
        if (!exists || !exists(name)) return name;
    }
}

bool Run_StandardKeys(RunRequest& newRoom, const RunHooks& hooks, const StandardKeyOptions& opt,
                      int32_t& lastkey, int32_t gameId) {
    namespace vk = platform::vk;
    const int32_t key = lastkey;
    // A key acts only when its setting is on. F5 and F6 share opt_keysaveload, so turning that
    // setting off disables both.
    auto is = [key](bool setting, int32_t code) { return setting && key == code; };
    if (is(opt.opt_keyinfo, vk::kF1)) {
        lastkey = 0;
        Call(hooks.showGameInfo);
        Call(hooks.clearInput);
    } else if (is(opt.opt_keyend, vk::kEscape)) {
        lastkey = 0;
        // Only Esc changes newRoom. The caller learns of the end through it, because the return
        // value is always false.
        newRoom = kRequestEnd;
    } else if (is(opt.opt_keyfullscreen, vk::kF4)) {
        lastkey = 0;
        Call(hooks.toggleFullscreen);
    } else if (is(opt.opt_keysaveload, vk::kF5)) {
        lastkey = 0;
        Call(hooks.saveGame, Run_SaveFileName(gameId));
    } else if (is(opt.opt_keysaveload, vk::kF6)) {
        lastkey = 0;
        Call(hooks.loadGame, Run_SaveFileName(gameId));
    } else if (is(opt.opt_keyscreenshot, vk::kF9)) {
        lastkey = 0;
        Call(hooks.saveScreenshot, Run_ScreenshotFileName(platform::FileExists));
    }
    return false;
}

bool Run_StandardKeys(Game& game, const StandardKeyOptions& options, int32_t gameId) {
    // The hooks are copied, so the default clearInput added here never changes game.run_hooks.
    RunHooks hooks = game.run_hooks;
    InputState& input = game.world.input;
    if (!hooks.clearInput) hooks.clearInput = [&input] { Input_ClearAll(input); };
    return Run_StandardKeys(game.Run_NewRoom, hooks, options, input.keyboard_lastkey, gameId);
}

// Example: no game information or splash showing, closeAsEsc false and a request already pending
// gives None, so the close button is ignored until that request is handled.
CloseAction Run_CloseAction(bool gameInfoInWindow, bool splashShowing, bool closeAsEsc, RunRequest newRoom) {
    if (gameInfoInWindow) return CloseAction::CloseGameInfo;
    if (splashShowing) return CloseAction::CloseSplash;
    if (closeAsEsc) return CloseAction::SimulateEscape;
    if (newRoom == kRequestNone) return CloseAction::CloseEvent;
    return CloseAction::None;
}

CloseAction Run_CloseButton(RunRequest newRoom, const RunHooks& hooks, bool closeAsEsc) {
    const CloseAction action =
        Run_CloseAction(Ask(hooks.gameInfoInWindow), Ask(hooks.splashShowing), closeAsEsc, newRoom);
    switch (action) {
        case CloseAction::CloseGameInfo:
            Call(hooks.closeGameInfo);
            break;
        case CloseAction::CloseSplash:
            Call(hooks.closeSplash);
            break;
        case CloseAction::SimulateEscape:
            Call(hooks.simulateEscape);
            break;
        case CloseAction::CloseEvent:
            Call(hooks.performCloseEvent);
            break;
        case CloseAction::None:
            break;
    }
    return action;
}

void Input_SimulateEscape(InputState& input) {
    constexpr int32_t esc = platform::vk::kEscape;
    // Held rather than pressed: only key_down and the current and last keys change. The next
    // Run_StandardKeys call therefore sees Esc as the last key and ends the game when opt_keyend
    // is on.
    input.key_down[esc] = true;
    input.keyboard_key = esc;
    input.keyboard_lastkey = esc;
}

CloseAction Run_CloseButton(Game& game, bool closeAsEsc) {
    RunHooks hooks = game.run_hooks;
    InputState& input = game.world.input;
    if (!hooks.simulateEscape) hooks.simulateEscape = [&input] { Input_SimulateEscape(input); };
    return Run_CloseButton(game.Run_NewRoom, hooks, closeAsEsc);
}

}  // namespace brindle
