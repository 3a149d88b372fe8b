/*
 * Prepares the script table and runs one-off programs. Script_Init fills the built-in registries
 * only while they are empty, so repeated calls do nothing. Script_LoadAll reads the script records
 * and Script_CompileAll compiles the loaded scripts. Script_PrepareAll runs the three in that
 * order, skipping the load when a table exists. Script_RunProgram compiles a program of its own
 * and runs it for a temporary instance.
 */
#include "script/scripts.h"

#include "game/game.h"
#include "script/builtin_vars.h"
#include "script/interpreter.h"
#include "world/instance.h"

namespace brindle {

void Script_Init(Game& game) {
    ScriptRuntime& rt = game.script;
    const BuiltinTables& tables = Builtins_Installed();
    if (rt.functions.Count() == 0 && tables.functions) tables.functions(rt.functions);
    if (rt.builtins.Count() == 0 && tables.variables) {
        tables.variables(rt.builtins);
        rt.argument0_index = rt.builtins.Find("argument0");
        rt.argument_array_index = rt.builtins.Find("argument");
    }
}

bool Script_LoadAll(Game& game) {
    ScriptRuntime& rt = game.script;
    const ResourceList& list = game.data.List(ResourceKind::kScript);
    std::vector<CScript> scripts(list.entries.size());
    for (size_t i = 0; i < list.entries.size(); ++i) {
        // A missing entry leaves a slot with exists false, so indices stay in resource order.
        if (!list.entries[i]) continue;
        CStream rec = list.entries[i]->record;
        try {
            if (rec.ReadInteger() != kScriptRecordVersion) return false;
            scripts[i].s_text = rec.ReadString();
        } catch (const StreamError&) {
            return false;
        }
        scripts[i].exists = true;
        scripts[i].name = list.entries[i]->name;
    }
    // The table is replaced only once every record has been read, so a bad record leaves the old
    // one in place.
    rt.scripts = std::move(scripts);
    return true;
}

bool Script_CompileAll(Game& game) {
    ScriptRuntime& rt = game.script;
    for (CScript& s : rt.scripts) {
        // Scripts already compiled are skipped.
        if (!s.exists || s.s_code.i_compiled) continue;
        s.s_code.Create(s.s_text, false);
        if (!s.s_code.Compile(game)) {
            std::string msg = "COMPILATION ERROR in Script: " + s.name + "\r" + rt.errmsg;
            // Cleared so that the next error is recorded again.
            rt.errflag = false;
            Error_Show(game, msg, true);
            return false;
        }
    }
    return true;
}

bool Script_PrepareAll(Game& game) {
    Script_Init(game);
    if (game.script.scripts.empty() && !Script_LoadAll(game)) return false;
    return Script_CompileAll(game);
}

int Script_RunProgram(Game& game, const std::string& text, bool from_file,
                      const std::vector<std::string>& args) {
    Script_Init(game);
    ScriptRuntime& rt = game.script;
    // At most 16 arguments reach the slots; the rest are dropped.
    for (size_t k = 0; k < args.size() && k < 16; ++k) rt.root_args[k] = RValue(args[k]);
    rt.argcount = static_cast<int32_t>(std::min<size_t>(args.size(), 16));
    CCode code(text, false);
    if (!code.Compile(game)) {
        std::string msg = std::string(from_file ? "COMPILATION ERROR in file to be executed"
                                                : "COMPILATION ERROR in string to be executed") +
                          "\r" + rt.errmsg;
        rt.errflag = false;
        Error_Show(game, msg, true);
        return 1;
    }
    // The instance knows only its game and stands as both self and other.
    CInstance temp;
    temp.i_game = &game;
    RValue result;
    Code_ExecuteReport(game, &temp, &temp, code, result);
    return rt.error_occurred ? 1 : 0;
}

}  // namespace brindle
