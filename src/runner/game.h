#pragma once
// The whole state of one loaded game, owned by one object so that tests can make a fresh one.
// Each subsystem keeps its "module-level" state as a member here rather than in globals.
#include <vector>

#include "script/constants.h"

namespace brindle {

struct Game {
    // Built-in constants first, then extension and game constants as they are defined.
    ConstantTable constants = ConstantTable::WithBuiltIns();
    // The game data's constant section, kept as text until the constants are defined.
    std::vector<GameConstant> constantDefs;
    // Resource and trigger names for constant lookup; set by the owner of the resource lists.
    const ResourceNameLookup* resourceNames = nullptr;
};

}  // namespace brindle
