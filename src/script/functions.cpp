/*
 * Holds the installed built-in tables in one process-wide value and implements the registry: each
 * added function takes the next index, and its name maps to that index.
 */
#include "script/functions.h"

namespace brindle {

namespace {

BuiltinTables g_tables;

}  // namespace

void Builtins_Install(BuiltinTables tables) {
    g_tables = tables;
}

const BuiltinTables& Builtins_Installed() {
    return g_tables;
}

void FunctionRegistry::Add(std::string_view name, TRoutine routine, int32_t argnumb) {
    // try_emplace keeps an existing entry, so a repeated name finds its first registration; the
    // later one still takes an index.
    index_.try_emplace(std::string(name), static_cast<int32_t>(functions_.size()));
    functions_.push_back(RFunction{std::string(name), routine, argnumb});
}

void FunctionRegistry::AddTable(std::span<const FunctionDef> table) {
    for (const FunctionDef& def : table) Add(def.name, def.routine, def.argnumb);
}

int32_t FunctionRegistry::FindBuiltIn(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

}  // namespace brindle
