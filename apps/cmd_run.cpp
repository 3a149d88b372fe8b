#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "commands.h"
#include "runner/runner.h"
#include "world/world_script.h"

namespace brindle::app {

// Plugs the parts that run a loaded game (the main loop, graphics, sound) into start-up. With
// nothing plugged in, the program ends cleanly once the game is loaded and prepared.
void SetUpGame(Runner& runner) {
    World_AttachNames(runner.game);
    World_InstallScriptHooks(runner.game);
    runner.runGame = [](Runner& r) { return World_RunGame(r.game, r.options); };
}

void AddRunCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("run", "Run a game: a game-data file, or an executable that carries one");
    auto opts = std::make_shared<RunOptions>();
    cmd->add_option("GAME", opts->game, "File that carries the game data (as written by `brindle build`)")
        ->required();
    cmd->add_flag("--headless", opts->headless,
                  "Run without a display: offscreen GL, virtual clock, silent audio, dialogs answered "
                  "with their default");
    cmd->add_option("--frames", opts->frames, "End the game after N steps")->check(CLI::NonNegativeNumber);
    cmd->add_option("--seed", opts->seed, "Seed of the game's random generator, for repeatable runs");
    cmd->add_option("--input", opts->input, "Scripted input events to feed the game (headless runs)")
        ->check(CLI::ExistingFile);
    cmd->add_option("--capture", opts->capture, "Folder to write captured frames to as PNG files");
    cmd->callback([opts] {
        if (!opts->capture.empty()) {
            std::fprintf(stderr, "Note: --capture is not supported yet; no frames are written.\n");
        }
        const int status = Runner_Main(*opts, SetUpGame);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}

}  // namespace brindle::app
