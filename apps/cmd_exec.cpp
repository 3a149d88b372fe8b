#include <CLI/CLI.hpp>

#include "commands.h"

namespace brindle::app {

void AddExecCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("exec", "not available yet");
    cmd->callback([] { throw CLI::RuntimeError("not available yet", 1); });
}

}  // namespace brindle::app
