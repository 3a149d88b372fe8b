#include <CLI/CLI.hpp>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "runner/families.h"
#include "runner/harness.h"
#include "runner/runner.h"
#include "script/functions.h"

namespace {

constexpr const char* kFooter = R"(Commands:
  new NAME      Make a small project in the folder NAME that runs at once: a room, a ball that
                the arrow keys move, a script and a sound. Then: brindle run NAME.
  run GAME      Run a game. GAME is a project folder (the one with game.toml; it is built in
                memory), a game-data file written by `brindle build`, or any file that carries
                game data at its end. With a project folder, --watch rebuilds it when one of its
                files changes and starts the new game in the same window within a second (the
                running game's state is not kept); a project that fails to build leaves the old
                game running, its errors shown over it and on standard error. Opens a window;
                with --headless it runs
                without a display (offscreen GL, a virtual clock, silent audio, message boxes
                printed to standard error and answered with their default). --frames N ends
                the game after N steps, --seed S fixes the random generator, --input FILE feeds
                scripted input, --capture DIR writes the frame of every drawn step to
                DIR/frame_NNNNNN.png (--capture-every K: every K-th step only) and every
                frame of a room transition to DIR/transition_TTT_KKKK.png.
                Game code sees the virtual clock in headless runs: the calendar starts on
                1 January 2001 at noon, local time, and moves only with the game's steps.
                Exit status: 0 when the game ran and ended, 1 for bad arguments, 2 when the
                game could not be loaded or started (the reason is printed on standard error
                and, in a window, shown in a box), 3 when it ended through a fatal error.
  build PROJECT -o GAME
                Build a game-data file from a text project (folders of TOML/JSON, PNG, WAV
                and plain-text scripts).
  dump GAME OUTDIR
                Write the game data of GAME back as a text project.
  exec FILE | -e CODE
                Run a piece of game code without a game and print what it shows.

Standalone games: a copy of this executable with game data appended runs that game when
started, and passes every argument to the game instead of reading it as a command.

Tracing: with VXLOG_TRACE=1 in the environment, or --VXTrace among the arguments (not as the
last one), start-up writes its stages to "Trace.log" beside the executable.

Run `brindle COMMAND --help` for the options of one command.)";

}  // namespace

namespace {

int Main(int argc, char** argv) {
    const std::string exe = brindle::platform::ExecutablePath();
    if (!exe.empty() && brindle::Runner_CarriesGame(exe)) {
        brindle::RunOptions options;
        options.game = exe;
        return brindle::Runner_Main(options, brindle::app::SetUpGame);
    }

    // The trace switch is read above; it is no option of any command.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i == 0 || std::strcmp(argv[i], "--VXTrace") != 0) args.push_back(argv[i]);
    }

    CLI::App app{
        "Brindle: runs games made with a classic 2D game-creation tool, and builds them from text "
        "projects."};
    app.set_version_flag("--version", std::string("brindle ") + BRINDLE_VERSION);
    app.require_subcommand(1);
    brindle::app::AddRunCommand(app);
    brindle::app::AddBuildCommands(app);
    brindle::app::AddExecCommand(app);
    brindle::app::AddNewCommand(app);
    brindle::app::AddDocCommand(app);
    // Set after the commands are added: a subcommand copies its parent's footer when it is made,
    // and a command's help shows its own usage and options, not the list of every command.
    app.footer(kFooter);
    try {
        app.parse(static_cast<int>(args.size()), args.data());
    } catch (const CLI::RuntimeError& e) {
        // A command that ran and failed: its own status; it has reported why.
        return e.get_exit_code();
    } catch (const CLI::ParseError& e) {
        // Help and version end well; every mistake in the arguments gives the one usage status.
        return app.exit(e) == 0 ? 0 : brindle::kExitUsage;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Character classes and case mapping follow the user's locale; numbers keep the C locale's
    // format, since games read and write them with a dot.
    std::setlocale(LC_CTYPE, "");
    brindle::Builtins_Install(brindle::Builtins_Tables());
    brindle::Trace_InstallTerminateHandler();
    brindle::Trace_Setup(brindle::Trace_Requested(argc, argv, std::getenv("VXLOG_TRACE")),
                         brindle::platform::JoinPath(brindle::platform::ExecutableDir(), "Trace.log"));
    brindle::Trace_Banner();
    // The program's exception handler: what no part caught ends here, after the stack has
    // unwound (so the temporary directory is gone), logged and reported.
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        brindle::Trace_Exception(e.what());
        std::fprintf(stderr, "Unhandled exception: %s\n", e.what());
        return EXIT_FAILURE;
    }
}
