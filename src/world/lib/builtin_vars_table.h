#pragma once
// The built-in variables of game code, each named once with its access and its handlers, in
// registration order: the per-instance group first (indices 0 .. 50), then the global group.
// Indices are fixed by this order; the compiler relies on argument0 .. argument15 being
// consecutive.
#include <span>

#include "script/variables.h"

namespace brindle {

// Per-instance variables read and write the given instance; global ones ignore it. Array
// variables get the combined index (i, or i * 32000 + j).
struct BuiltinVarSpec {
    const char* name;
    bool canset;     // false: writing fails with "Cannot assign to the variable"
    bool array;      // indexed with [i] (or [i, j])
    TVarGetter get;  // every variable has one
    TVarSetter set;  // null exactly for the variables that cannot be set
};

std::span<const BuiltinVarSpec> BuiltinVars_InstanceTable();
std::span<const BuiltinVarSpec> BuiltinVars_GlobalTable();

}  // namespace brindle
