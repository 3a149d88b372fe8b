#pragma once
// The getters and setters behind the built-in variables. Per-instance variables read and write
// the given instance; global ones ignore it. Array variables get the combined index (i, or
// i * 32000 + j). Variables whose state belongs to subsystems not here yet hold a plain value.
#include <cstdint>
#include <span>
#include <string_view>

#include "script/builtin_vars.h"
#include "script/value.h"

namespace brindle {

struct Game;
struct CInstance;

using BuiltinGetter = bool (*)(Game& game, CInstance* inst, int64_t arrind, RValue& out);
using BuiltinSetter = bool (*)(Game& game, CInstance* inst, int64_t arrind, const RValue& val);

struct BuiltinVarHandlers {
    BuiltinGetter get = nullptr;
    BuiltinSetter set = nullptr;
};

// The handlers of a variable of the table (world/builtin_vars_table.h) by name; null for a name
// that is not a built-in variable.
const BuiltinVarHandlers* BuiltinVars_Find(std::string_view name);

// Every variable of the table with its handlers, for the registry (script/builtin_vars.h).
std::span<const VarHandlerDef> Variables_WorldHandlers();

// Where plain global values are kept: one slot per position of the global table.
int32_t BuiltinVars_GlobalSlot(std::string_view name);

}  // namespace brindle
