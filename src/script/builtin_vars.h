#pragma once
// Registration of the built-in variables: every name of the world's table, in its order, with the
// getter and setter that some family provides for it (found by name).
#include <span>

#include "script/variables.h"

namespace brindle {

struct ScriptRuntime;

struct VarHandlerDef {
    const char* name;
    TVarGetter getter;
    TVarSetter setter;
};

// The language's own handlers: script arguments and the error variables.
std::span<const VarHandlerDef> Variables_ScriptHandlers();

// Fills the registry (a name without handlers reads and writes nothing) and remembers the
// indices the compiler needs.
void Variables_RegisterAll(ScriptRuntime& rt);

}  // namespace brindle
