#include <CLI/CLI.hpp>

#include <cstdio>

#include "commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Brindle: runs games made with a classic 2D game-creation tool, and builds them from text "
                 "projects."};
    app.set_version_flag("--version", std::string("brindle ") + BRINDLE_VERSION);
    app.require_subcommand(1);
    brindle::app::AddRunCommand(app);
    brindle::app::AddBuildCommands(app);
    brindle::app::AddExecCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return 0;
}
