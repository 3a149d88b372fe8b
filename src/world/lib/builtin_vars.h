#pragma once
// Looking up and registering the built-in variables of the table (world/lib/builtin_vars_table.h).
#include <cstdint>
#include <string_view>

#include "world/lib/builtin_vars_table.h"

namespace brindle {

// The row of a variable by name; null for a name that is not a built-in variable.
const BuiltinVarSpec* BuiltinVars_Find(std::string_view name);

// The position of a variable in the global group (where its plain value would be kept), or -1.
int32_t BuiltinVars_GlobalSlot(std::string_view name);

// Adds every variable of the table, in its order, to the registry.
void BuiltinVars_Register(BuiltInVariableRegistry& registry);

}  // namespace brindle
