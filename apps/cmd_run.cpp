#include <CLI/CLI.hpp>

#include "commands.h"

namespace brindle::app {

void AddRunCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("run", "not available yet");
    cmd->callback([] { throw CLI::RuntimeError("not available yet", 1); });
}

}  // namespace brindle::app
