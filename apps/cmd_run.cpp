/*
 * Registers `run`, which starts a game from a project folder or from a file that carries game
 * data, and defines SetUpGame, the set-up that both this command and a standalone game hand to
 * Runner_Main. The callback first turns away a GAME that is a folder without game.toml, a
 * project's own game.toml, or a non-folder given with --watch, all with kExitUsage. A folder then
 * goes through a ProjectSource in RunProject. Anything else must be a readable regular file before
 * Runner_Main starts. The options live in a shared RunOptions that the callback reads after
 * parsing, and a nonzero status leaves as a CLI::RuntimeError whose code main returns.
 */
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "commands.h"
#include "game/game.h"
#include "graphics/display.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "project_source.h"
#include "runner/harness.h"
#include "runner/runner.h"
#include "ui/dialogs.h"
#include "world/world_script.h"

namespace brindle::app {

// Plugs the parts that run a loaded game (the main loop, graphics, sound) into start-up. With
// nothing plugged in, the program ends cleanly once the game is loaded and prepared.
void SetUpGame(Runner& runner) {
    // Names and script hooks are attached before graphics. Graphics receives the capture options.
    World_AttachNames(runner.game);
    World_InstallScriptHooks(runner.game);
    Graphics_Attach(runner.game, runner.platform, runner.options.capture, runner.options.captureEvery);
    // The lambda captures nothing; it works on the Runner it is given. A failure to attach dialogs
    // from the --input answers ends the run with kExitUsage, after printing why.
    runner.runGame = [](Runner& r) {
        std::string error;
        if (!Dialogs_Attach(r.game, r.options.input, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitUsage;
        }
        return Harness_RunGame(r.game, r.options);
    };
}

// The game file is looked at before a window opens, so that a wrong name is reported as such and
// not as a missing display. Empty when it can be read, else the reason; a FIFO or a device is no
// game file (reading one would wait or never end).
std::string WhyUnreadable(const std::string& path) {
    // An empty string means the file can be read.
    return platform::WhyNotRegularFile(path);
}

namespace {

// The status is chosen by the caller, unlike Fail in the other commands.
[[noreturn]] void Refuse(const std::string& message, int status) {
    std::fprintf(stderr, "brindle: %s\n", message.c_str());
    throw CLI::RuntimeError(status);
}

// What to do when GAME is a folder or a project's own file rather than a game: empty when GAME
// names something `run` takes.
std::string WhatToDoInstead(const RunOptions& o, bool watch) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(o.game);
    // A folder is runnable only when game.toml in it is a regular file.
    if (fs::is_directory(path, ec)) {
        if (!fs::is_regular_file(path / "game.toml", ec))
            return o.game +
                   " is no project folder (it has no game.toml). Make a project with `brindle new NAME`, "
                   "or run a game file written by `brindle build`.";
        return {};
    }
    if (path.filename() == "game.toml") {
        // For example, "games/pong/game.toml" suggests `brindle run games/pong`, and a bare
        // "game.toml" suggests `brindle run .`.
        const std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
        return "game.toml is the settings file of a project: run the project's folder, `brindle run " + dir +
               "`.";
    }
    // This is reached only for a non-folder, so --watch with a game file, or with a path that does
    // not exist, is refused here.
    if (watch) return "--watch watches a project folder: `brindle run PROJECT_DIR --watch`.";
    return {};
}

int RunProject(RunOptions o, bool watch) {
    ProjectSource source(o.game, watch);
    // ProjectSource reports its own load errors; only the status is returned here.
    if (!source.Start()) return kExitLoadFailure;
    // The window's title is the project's name, also for "." or a path ending in "/".
    namespace fs = std::filesystem;
    std::error_code ec;
    // For example, "." becomes the absolute current folder, whose last component names the window.
    // If resolving fails or still leaves no filename, o.game keeps what was typed.
    const fs::path full = fs::weakly_canonical(fs::absolute(o.game, ec), ec);
    if (!ec && !full.filename().empty()) o.game = full.string();
    // The source is passed so that Runner_Main runs the game the project builds rather than
    // reading a file.
    return Runner_Main(o, SetUpGame, &source);
}

}  // namespace

void AddRunCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("run",
                                   "Run a game: a project folder (built in memory), a game-data file, or an "
                                   "executable that carries one");
    // Shared so that the callback, which runs during parsing, still owns the options.
    auto opts = std::make_shared<RunOptions>();
    cmd->add_option("GAME", opts->game,
                    "Project folder (the one that holds game.toml), or file that carries the game data (as "
                    "written by `brindle build`)")
        ->required();
    cmd->add_flag("--headless", opts->headless,
                  "Run without a display: offscreen GL, virtual clock, silent audio, dialogs answered "
                  "with their default");
    // N = 0 is allowed by the check.
    cmd->add_option("--frames", opts->frames, "End the game after N steps")->check(CLI::NonNegativeNumber);
    cmd->add_option("--seed", opts->seed, "Seed of the game's random generator, for repeatable runs");
    cmd->add_option("--input", opts->input,
                    "Scripted input events to feed the game at their steps (docs/input-format.md); its "
                    "dialog answers are used by headless runs")
        ->check(CLI::ExistingFile);
    cmd->add_option("--capture", opts->capture,
                    "Folder to write the frame of every drawn step to, as frame_NNNNNN.png (NNNNNN the step "
                    "number from 000001), and every frame of a room transition, as transition_TTT_KKKK.png "
                    "(TTT the transition from 001, KKKK its frame from 0000)");
    cmd->add_option("--capture-every", opts->captureEvery, "With --capture: write only every K-th step")
        ->check(CLI::Range(1, 1000000));
    cmd->add_flag("--secure", opts->secure,
                  "Secure mode for an untrusted game: no writing, deleting or creating files and folders "
                  "outside the current folder, no running programs, no registry writes outside the "
                  "game's key");
    cmd->add_flag("--allow-native", opts->allowNative,
                  "Let the game load the native libraries (.so) it carries in its extension packages. "
                  "Without it they load only after you allow it when the window asks (the answer is "
                  "remembered for the game); libraries you put beside the game file or in "
                  "$XDG_DATA_HOME/brindle/native always load. Native code runs with all your rights");
    cmd->add_flag("--strict", opts->strict,
                  "Print every runtime error with its full message and end the game at the first one "
                  "with exit status 3, whatever the game's error settings (for tests and CI)");
    cmd->add_option("--user-store", opts->userStore,
                    "Folder of the registry values and highscores the game keeps (created when missing). "
                    "Default: a windowed run uses your own store; a headless run a fresh, empty one that "
                    "is removed at exit, so that runs repeat exactly");
    cmd->add_option("--record", opts->record,
                    "Write every input event of the run to FILE in the --input format, so that "
                    "--input FILE --seed S replays it");
    cmd->add_flag("--debug", opts->debug,
                  "Show the debug window over the game (F12 shows and hides it), whatever the game data "
                  "says; headless runs take its commands from the --input file");
    cmd->add_option("--profile", opts->profile,
                    "Write the time of every object's events and of every script, with draw calls and "
                    "instance counts, for the whole run to FILE as JSON");
    cmd->add_option("--capture-audio", opts->captureAudio,
                    "Headless: write the game's sound to this file (44,100 Hz 16-bit stereo WAV, "
                    "44,100 / room speed frames per step)");
    // --watch is not a RunOptions field; it is held here and passed to WhatToDoInstead and
    // RunProject.
    auto watch = std::make_shared<bool>(false);
    cmd->add_flag("--watch", *watch,
                  "With a project folder: rebuild it when one of its files changes and start the new game "
                  "in the same window (the running game's state is not kept); a project that fails to "
                  "build leaves the old game running with the errors shown over it");
    cmd->callback([opts, watch] {
        // Checked before anything opens, so a mistaken GAME gets advice instead of a load error.
        if (std::string what = WhatToDoInstead(*opts, *watch); !what.empty()) Refuse(what, kExitUsage);
        if (platform::DirExists(opts->game)) {
            const int status = RunProject(*opts, *watch);
            if (status != 0) throw CLI::RuntimeError(status);
            return;
        }
        // Reached only for a non-folder: a missing or non-regular file is reported before a window
        // could open, with kExitLoadFailure.
        if (std::string why = WhyUnreadable(opts->game); !why.empty()) {
            std::fprintf(stderr, "Error: Cannot read the game file.\ncannot read %s: %s\n",
                         opts->game.c_str(), why.c_str());
            throw CLI::RuntimeError(kExitLoadFailure);
        }
        if (!opts->captureAudio.empty() && !opts->headless) {
            // Only a note: the run goes on without capturing audio.
            std::fprintf(stderr, "Note: --capture-audio works in headless runs only.\n");
        }
        // Without a source, Runner_Main reads opts->game as a game file.
        const int status = Runner_Main(*opts, SetUpGame);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}

}  // namespace brindle::app
