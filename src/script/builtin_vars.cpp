#include "script/builtin_vars.h"

#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "world/lib/builtin_vars.h"
#include "world/lib/builtin_vars_table.h"

namespace brindle {

namespace {

template <int N>
bool GetArgN(Game& game, CInstance*, int64_t, RValue& out) {
    out = game.script.args[N];
    return true;
}

void MarkArgWritten(ScriptRuntime& rt, int slot) {
    if (slot >= rt.args_written) rt.args_written = slot + 1;
}

template <int N>
bool SetArgN(Game& game, CInstance*, int64_t, const RValue& v) {
    game.script.args[N] = v;
    MarkArgWritten(game.script, N);
    return true;
}

int SlotOf(int64_t i) {
    return (i < 0 || i >= 16) ? 0 : static_cast<int>(i);
}

bool GetArgArray(Game& game, CInstance*, int64_t i, RValue& out) {
    ScriptRuntime& rt = game.script;
    if (rt.opts.argerrors && i >= rt.argcount) {
        Error_Show(game,
                   "Illegal array index in script \"" + *rt.scriptname + "\".\rtrying to access argument[" +
                       std::to_string(i) + "], but only " + std::to_string(rt.argcount) +
                       " arguments have been supplied.",
                   false);
        return false;
    }
    out = rt.args[SlotOf(i)];
    return true;
}

bool SetArgArray(Game& game, CInstance*, int64_t i, const RValue& v) {
    game.script.args[SlotOf(i)] = v;
    MarkArgWritten(game.script, SlotOf(i));
    return true;
}

bool GetArgCount(Game& game, CInstance*, int64_t, RValue& out) {
    out.setReal(game.script.argcount);
    return true;
}

bool GetArgRelative(Game& game, CInstance*, int64_t, RValue& out) {
    out.setReal(game.script.relative);
    return true;
}

bool GetErrorOccurred(Game& game, CInstance*, int64_t, RValue& out) {
    out.setReal(game.script.error_occurred ? 1 : 0);
    return true;
}

bool SetErrorOccurred(Game& game, CInstance*, int64_t, const RValue& v) {
    game.script.error_occurred = RValue_IsTrue(v);
    return true;
}

bool GetErrorLast(Game& game, CInstance*, int64_t, RValue& out) {
    out.setString(game.script.error_last);
    return true;
}

bool SetErrorLast(Game& game, CInstance*, int64_t, const RValue& v) {
    game.script.error_last = v.str();
    return true;
}

#define BRINDLE_ARG(n) \
    { "argument" #n, GetArgN<n>, SetArgN<n> }
const VarHandlerDef kScriptHandlers[] = {
    {"argument_relative", GetArgRelative, nullptr},
    BRINDLE_ARG(0),
    BRINDLE_ARG(1),
    BRINDLE_ARG(2),
    BRINDLE_ARG(3),
    BRINDLE_ARG(4),
    BRINDLE_ARG(5),
    BRINDLE_ARG(6),
    BRINDLE_ARG(7),
    BRINDLE_ARG(8),
    BRINDLE_ARG(9),
    BRINDLE_ARG(10),
    BRINDLE_ARG(11),
    BRINDLE_ARG(12),
    BRINDLE_ARG(13),
    BRINDLE_ARG(14),
    BRINDLE_ARG(15),
    {"argument", GetArgArray, SetArgArray},
    {"argument_count", GetArgCount, nullptr},
    {"error_occurred", GetErrorOccurred, SetErrorOccurred},
    {"error_last", GetErrorLast, SetErrorLast},
};
#undef BRINDLE_ARG

// Every family that provides variable handlers, joined by name.
std::vector<std::span<const VarHandlerDef>> HandlerTables() {
    // The language's own handlers first; the world's cover the rest of the table.
    return {Variables_ScriptHandlers(), Variables_WorldHandlers()};
}

const VarHandlerDef* FindHandlers(const std::vector<std::span<const VarHandlerDef>>& tables,
                                  std::string_view name) {
    for (const auto& t : tables) {
        for (const VarHandlerDef& d : t) {
            if (name == d.name) return &d;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const VarHandlerDef> Variables_ScriptHandlers() {
    return kScriptHandlers;
}

void Variables_RegisterAll(ScriptRuntime& rt) {
    const auto tables = HandlerTables();
    for (auto group : {BuiltinVars_InstanceTable(), BuiltinVars_GlobalTable()}) {
        for (const BuiltinVarSpec& spec : group) {
            const VarHandlerDef* h = FindHandlers(tables, spec.name);
            rt.builtins.Add(spec.name, h ? h->getter : nullptr, h ? h->setter : nullptr, spec.canset);
        }
    }
    rt.argument0_index = rt.builtins.Find("argument0");
    rt.argument_array_index = rt.builtins.Find("argument");
}

}  // namespace brindle
