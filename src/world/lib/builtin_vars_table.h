#pragma once
// The built-in variables of game code, in registration order: the per-instance group first
// (indices 0 .. 50), then the global group. Indices are fixed by this order; the compiler relies on
// argument0 .. argument15 being consecutive.
#include <cstdint>
#include <span>

namespace brindle {

struct BuiltinVarSpec {
    const char* name;
    bool canset;  // false: writing fails with "Cannot assign to the variable"
    bool array;   // indexed with [i] (or [i, j])
};

std::span<const BuiltinVarSpec> BuiltinVars_InstanceTable();
std::span<const BuiltinVarSpec> BuiltinVars_GlobalTable();

}  // namespace brindle
