#pragma once
// The subcommands of the brindle executable; each lives in its own file.
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace brindle {
struct Runner;
}

namespace brindle::app {

void AddRunCommand(CLI::App& app);
void AddBuildCommands(CLI::App& app);  // build and dump
void AddExecCommand(CLI::App& app);
void AddNewCommand(CLI::App& app);
void AddDocCommand(CLI::App& app);  // hidden: tables for the guide

// Called before a game runs, by `brindle run` and by standalone games alike.
void SetUpGame(Runner& runner);

}  // namespace brindle::app
