#pragma once
// The subcommands of the brindle executable; each lives in its own file.
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace brindle::app {

void AddRunCommand(CLI::App& app);
void AddBuildCommands(CLI::App& app);  // build and dump
void AddExecCommand(CLI::App& app);

}  // namespace brindle::app
