#include <CLI/CLI.hpp>

#include "commands.h"

namespace brindle::app {

void AddBuildCommands(CLI::App& app) {
    auto* build = app.add_subcommand("build", "not available yet");
    build->callback([] { throw CLI::RuntimeError("not available yet", 1); });
    auto* dump = app.add_subcommand("dump", "not available yet");
    dump->callback([] { throw CLI::RuntimeError("not available yet", 1); });
}

}  // namespace brindle::app
