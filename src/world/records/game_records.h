#pragma once
// The resources that carry game code outside objects and scripts: triggers, time lines and the
// library initialisation code, as one member of the Game.
#include <functional>
#include <string>
#include <vector>

#include "script/value.h"
#include "world/timelines.h"
#include "world/triggers.h"

namespace brindle {

struct Game;
struct CInstance;

struct GameRecords {
    TriggerTable triggers;
    TimeLineTable timelines;
    std::vector<std::string> libInitCode;
    // Values of built-in variables whose owning subsystem keeps no state of its own yet.
    std::vector<RValue> plainVars;
    // Compiles one action added while the game runs (timeline_moment_add); set by the compiler.
    std::function<bool(Game&, CAction&)> compileAction;
    // Runs compiled code quietly (trigger conditions): false with the message when it failed.
    std::function<bool(Game&, CInstance*, const CCode&, RValue&, std::string&)> runQuiet;
};

}  // namespace brindle
