#pragma once
// The families of built-in functions in registration order (runner/families.cpp).
#include <span>

#include "script/functions.h"

namespace brindle {

struct Family {
    const char* name;
    void (*reg)(FunctionRegistry& registry);
};

std::span<const Family> Functions_Families();
// The argument names and summary of every action function (the guide's table of actions).
std::span<const FunctionDoc> Functions_ActionDocs();
// Registers every family in the table's order.
void Functions_RegisterAll(FunctionRegistry& registry);
// Registers every built-in variable in index order.
void Variables_RegisterAll(BuiltInVariableRegistry& registry);
// Both, as the program installs them at start with Builtins_Install (script/functions.h).
BuiltinTables Builtins_Tables();

}  // namespace brindle
