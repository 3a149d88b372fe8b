#pragma once
// The families of built-in functions in registration order (runner/families.cpp).
#include <span>

namespace brindle {

class FunctionRegistry;

struct Family {
    const char* name;
    void (*reg)(FunctionRegistry& registry);
};

std::span<const Family> Functions_Families();
// Registers every family in the table's order; what the program installs with
// Functions_SetRegistrar (script/functions.h).
void Functions_RegisterAll(FunctionRegistry& registry);

}  // namespace brindle
