#pragma once
// What a game reaches of the machine it runs on: its open files, the file search, the INI file and
// the registry root (host/files.h), and the system services (host/system.h). One per game, made
// on first use.
#include "host/files.h"
#include "host/system.h"

namespace brindle {

struct Game;

struct HostState {
    FileState files;
    SystemState system;
};

HostState& Host_Of(Game& game);

}  // namespace brindle
