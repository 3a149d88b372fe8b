#pragma once
// Start-up and shutdown: the program entry after argument parsing, reading and preparing the game
// (Runner_Execute, Runner_Prepare), running it, and the release of game-wide resources
// (Runner_Finish).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

struct Game;
class GameSource;
class LoadUI;
namespace platform {
class Platform;
}

inline constexpr std::string_view kMsgUnexpectedError = "Unexpected error occured when running the game.";

// How `brindle run` (or a standalone game) was asked to run.
struct RunOptions {
    std::string game;  // path of the file that carries the game data
    bool headless = false;
    int64_t frames = -1;  // steps to run before the game ends; -1: until the game ends itself
    std::optional<int64_t> seed;
    std::string input;    // scripted input for headless runs
    std::string capture;  // folder for captured frames
    int32_t captureEvery = 1;  // capture every K-th step only
    bool secure = false;  // secure mode on whatever the registry says (untrusted games)
    bool allowNative = false;  // native libraries inside the game data load without asking
    std::string captureAudio;  // headless: wave file for the rendered sound
    std::string record;  // every input event of the run, written in the input format
    bool strict = false;  // every runtime error is printed and ends the game (exit status 3)
    std::string userStore;  // registry and highscores; empty: the user's (windowed) or a fresh one (headless)
    bool debug = false;     // the debug window for any game
    std::string profile;    // file for the profile of the whole run (JSON)
};

// Everything start-up works with besides the game itself.
struct Runner {
    Game& game;
    platform::Platform& platform;
    LoadUI& load;
    RunOptions options;
    // Run_Game: game start, the main loop until the game ends, game end; gives the exit status.
    // Without one the program ends once the game is loaded and prepared.
    std::function<int(Runner&)> runGame;
    // The exit status of the program: 0, or why the game could not be loaded or did not end well.
    int exitStatus = 0;
    // Where the game data comes from when it is no file; null: read options.game.
    GameSource* source = nullptr;
    // The running game ended because the source has a new one to start in its place.
    bool restart = false;
};

// Shows a message of start-up in a message box (headless: on standard error). Windowed runs
// also print it on standard error so that scripts see it.
void Runner_ShowMessage(Runner& runner, std::string_view text);
// The exception handler's part for exceptions caught by start-up: the trace log's lines and the
// exception's own message.
void Runner_HandleException(Runner& runner, std::string_view what);

bool Runner_Execute(Runner& runner);
bool Runner_Prepare(Runner& runner);
void Runner_Finish(Runner& runner);
// Where the game's native libraries are looked for, and the rule for those inside the game data:
// they load with --allow-native, or after the player allowed it in the window (the answer kept
// in the user's store for this game); never in a headless run without the option.
void Runner_SetUpExtensions(Runner& runner);
// The rule itself, asked once per run: allowNative decides alone; else the answer kept in the
// user's store for this game; else, when canAsk, the player's answer (then kept); else no.
std::function<bool(const std::string& path)> Runner_NativePermission(Game& game, bool allowNative, bool canAsk);

// True when the file carries game data after its own executable image (a standalone game): the
// first marker the loader would use lies past the image, so the program's own bytes are never
// taken for a game.
bool Runner_CarriesGame(const std::string& path);

// Connects the window's events to the game: input state, the close button, focus.
void Runner_AttachInput(Runner& runner);
// Connects the world's clock, waits and message pumps to the platform.
void Runner_AttachClock(Runner& runner);

// The program from the main form's creation to its end: the start timer's work, the wait for a
// game the debug window keeps alive, and shutdown. The exit status: 0 when the game ran, 2 when
// it could not be loaded or prepared (kExitLoadFailure), else what the game's run gave.
// setup may add hooks (the main loop, graphics) before anything runs. With a source the game data
// comes from it, and a source that watches its files replaces the running game by a new one in
// the same window whenever it has one: the whole game (world, sounds, surfaces, particles, the
// temporary folder) ends and the new one starts afresh.
int Runner_Main(const RunOptions& options, const std::function<void(Runner&)>& setup = {},
                GameSource* source = nullptr);

}  // namespace brindle
