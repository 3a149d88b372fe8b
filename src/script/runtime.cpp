/*
 * Lookups over the runtime's tables. Function indices come in ranges: scripts start at
 * kScriptIndexBase, extension functions at kExtensionIndexBase, and built-ins lie below both. Each
 * lookup decodes an index by testing those ranges.
 */
#include "script/runtime.h"

namespace brindle {

int32_t ScriptRuntime::Script_Find(std::string_view name) const {
    for (size_t i = 0; i < scripts.size(); ++i) {
        // A linear search: the first existing script of that name wins, and empty slots never
        // match.
        if (scripts[i].exists && scripts[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

std::string ScriptRuntime::Script_Name(int32_t index) const {
    return Script_Exists(index) ? scripts[static_cast<size_t>(index)].name : std::string("<undefined>");
}

int32_t ScriptRuntime::Function_Find(std::string_view name) const {
    int32_t s = Script_Find(name);
    if (s >= 0) return kScriptIndexBase + s;
    if (extensions) {
        int32_t e = extensions->Find(name);
        if (e >= 0) return kExtensionIndexBase + e;
    }
    return functions.FindBuiltIn(name);
}

int32_t ScriptRuntime::Function_ArgCount(int32_t index) const {
    // The extension range is tested first, so it must lie above the script range. The value -100
    // means no such function, and every script gets -1.
    if (index >= kExtensionIndexBase) return extensions ? extensions->ArgCount(index - kExtensionIndexBase) : -100;
    if (index >= kScriptIndexBase) return -1;
    if (index < 0 || index >= functions.Count()) return -100;
    return functions.At(index).f_argnumb;
}

bool ScriptRuntime::Extension_Call(Game& game, CInstance* self, CInstance* other, int32_t index, int32_t argc,
                                   RValue* args, RValue& result) const {
    // Reset first, so a failed or absent call leaves real 0.
    result.setReal(0.0);
    return extensions && extensions->Call(game, index - kExtensionIndexBase, self, other, argc, args, result);
}

std::string ScriptRuntime::Extension_Name(int32_t index) const {
    std::string n = extensions ? extensions->Name(index - kExtensionIndexBase) : std::string();
    return n.empty() ? std::string("<extension>") : n;
}

std::string ScriptRuntime::VarName_Name(int32_t index) const {
    if (index < kUserVarBase) return builtins.Name(index);
    const std::string* n = varnames.Name(index);
    return n ? *n : std::string("<unknown variable>");
}

}  // namespace brindle
