/*
 * Looks up built-in variable descriptions in the instance and global tables by name, and hands
 * every entry to the registry, instance table first.
 */
#include "world/lib/builtin_vars.h"

namespace brindle {

int32_t BuiltinVars_GlobalSlot(std::string_view name) {
    auto table = BuiltinVars_GlobalTable();
    for (size_t k = 0; k < table.size(); ++k)
        if (table[k].name == name) return static_cast<int32_t>(k);
    return -1;
}

// The instance table is searched first, so a name in both tables resolves to its instance entry.
const BuiltinVarSpec* BuiltinVars_Find(std::string_view name) {
    for (auto table : {BuiltinVars_InstanceTable(), BuiltinVars_GlobalTable()})
        for (const BuiltinVarSpec& v : table)
            if (v.name == name) return &v;
    return nullptr;
}

void BuiltinVars_Register(BuiltInVariableRegistry& registry) {
    for (auto table : {BuiltinVars_InstanceTable(), BuiltinVars_GlobalTable()})
        for (const BuiltinVarSpec& v : table) registry.Add(v.name, v.get, v.set, v.canset);
}

}  // namespace brindle
