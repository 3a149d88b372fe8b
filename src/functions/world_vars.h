#pragma once
// Getters and setters of the built-in variables whose state is the world's: position and motion,
// alarms and flags of instances, the instance list, rooms, views, score/lives/health, fps and the
// event context. The registry takes them by name when it registers the variable table.
#include <cstdint>
#include <span>
#include <string_view>

#include "script/value.h"

namespace brindle {

struct Game;
struct CInstance;

using WorldVarGetter = bool (*)(Game& game, CInstance* inst, int64_t arr_ind, RValue& out);
using WorldVarSetter = bool (*)(Game& game, CInstance* inst, int64_t arr_ind, const RValue& val);

struct WorldVarHandler {
    const char* name;
    WorldVarGetter get;
    WorldVarSetter set;  // null for read-only variables
};

std::span<const WorldVarHandler> WorldVars_Handlers();
// The handler of that name, or null when the variable is not the world's.
const WorldVarHandler* WorldVars_Find(std::string_view name);

}  // namespace brindle
