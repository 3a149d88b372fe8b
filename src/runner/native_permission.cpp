/*
 * Decides whether a game may load native code and hands that decision to the extension system.
 * Runner_NativePermission returns a callback that, on its first call, takes the command-line
 * allowance, then the answer stored for this game, then the player's answer, and otherwise
 * refuses. A player's answer is saved in the registry store. Runner_SetUpExtensions installs that
 * callback together with the game's folder.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "extensions/extensions.h"
#include "game/game.h"
#include "host/host.h"
#include "host/registry.h"
#include "platform/trace.h"
#include "runner/runner.h"

namespace brindle {

namespace {

constexpr const char* kStoreRoot = "HKEY_CURRENT_USER";
constexpr const char* kStoreKey = "Software\\Brindle\\NativeCode";

// Answers are stored per game id; for example, id 42 is stored under the value name "game42".
std::string GameKey(const Game& game) {
    return "game" + std::to_string(game.gameId);
}

std::optional<bool> Remembered(const RegistryStore& store, const Game& game) {
    std::optional<RegistryValue> v = store.Read(kStoreRoot, kStoreKey, GameKey(game));
    if (!v) return std::nullopt;
    return Registry_ValueAsBoolean(*v);
}

std::string Question(const std::string& path) {
    return "This game carries native code (" + std::filesystem::path(path).filename().string() +
           ") that runs with all your rights. Let this game load native code?\n"
           "Your answer is remembered for this game.";
}

}  // namespace

std::function<bool(const std::string&)> Runner_NativePermission(Game& game, bool allowNative, bool canAsk) {
    // Shared by every copy of the callback, so only the first call decides; later calls return
    // that answer without reading the store or asking.
    auto decided = std::make_shared<std::optional<bool>>();
    if (allowNative) *decided = true;
    // The game is captured by reference and must outlive the callback.
    return [&game, decided, canAsk](const std::string& path) {
        if (decided->has_value()) return **decided;
        const RegistryStore store(Host_Of(game).files.registryDir);
        if (std::optional<bool> r = Remembered(store, game)) {
            *decided = *r;
        } else if (canAsk && game.onAsk) {
            *decided = game.onAsk(Question(path), true);
            RegistryValue v;
            v.string = **decided ? "1" : "0";
            // Only an answer the player gave is saved, so a refusal made because nobody could be
            // asked is not remembered.
            store.Write(kStoreRoot, kStoreKey, GameKey(game), v);
        } else {
            *decided = false;
        }
        Trace_Write(std::string("Native code of the game: ") + (**decided ? "allowed" : "refused"));
        return **decided;
    };
}

void Runner_SetUpExtensions(Runner& runner) {
    NativeOptions o;
    std::error_code ec;
    o.gameDir = std::filesystem::absolute(runner.options.game, ec).parent_path().string();
    // Headless runs never ask the player.
    o.allowGameCode = Runner_NativePermission(runner.game, runner.options.allowNative, !runner.options.headless);
    Extensions_SetNativeOptions(runner.game, std::move(o));
}

}  // namespace brindle
