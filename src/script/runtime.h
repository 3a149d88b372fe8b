#pragma once
// The scripting language's run-time state: registries, the global store, scripts, the argument
// slots, the last-error slot and the runtime-error state. One per game, so tests make fresh ones.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/code.h"
#include "script/errors.h"
#include "script/extension_hook.h"
#include "script/functions.h"
#include "script/value.h"
#include "script/variables.h"

namespace brindle {

namespace vm {
struct Stack;
}

// The game settings the language reads. Whoever applies the game's settings copies them here.
struct ScriptOptions {
    bool uninitzero = false;   // reading a never-assigned variable gives real 0
    bool argerrors = true;     // script argument counts are checked
    bool showerrors = true;    // runtime errors go to the error dialog
    bool logerrors = false;    // runtime errors are appended to game_errors.log
    bool aborterrors = false;  // every runtime error ends the game
};

struct CScript {
    bool exists = false;
    std::string name;
    std::string s_text;
    CCode s_code;
};

struct ScriptRuntime {
    FunctionRegistry functions;
    BuiltInVariableRegistry builtins;
    VarNameRegistry varnames;
    GlobalStore globals;
    std::vector<CScript> scripts;  // resource order; empty slots have exists false
    // The extension functions of the game's packages; null while none are loaded.
    std::shared_ptr<ExtensionFunctions> extensions;
    ScriptOptions opts;

    ErrorHost* error_host = &stderr_host;
    // Names of time lines and triggers for error headers; set by whoever holds those tables.
    std::function<std::string(int32_t)> timeline_name;
    std::function<std::string(int32_t)> trigger_name;

    // The last compile or run error: set by the first error, ignored afterwards until reset.
    bool errflag = false;
    std::string errmsg;
    // The same compile error apart: its 1-based byte offset in the code (0: none) and its message,
    // for tools that name the place in their own way.
    int32_t errpos = 0;
    std::string errtext;

    // Runtime errors shown to the player.
    std::string error_last;
    bool error_occurred = false;
    bool ending_on_error = false;  // the game is ending (fatal error or signal): errors not shown
    bool first_log_write = true;
    std::string memo;  // every message shown in the error dialog during the run

    // Script arguments: the slots of the running call (16 values), its count and name.
    RValue root_args[16];
    RValue* args = root_args;
    int32_t argcount = 0;
    const std::string* scriptname = &kUnknownScript;
    int32_t relative = 0;
    // The argument slots of calls made by running code: one block of 16 per depth of calls,
    // kept at real 0 while unused so that a call only fills in what it passes.
    std::deque<std::array<RValue, 16>> arg_stack;
    size_t arg_depth = 0;
    // How many argument slots from the first one code may have written since the running call
    // began (the argument setters raise it), so the call's block is cleaned only that far.
    int32_t args_written = 0;

    // Loop rounds code may still run. Unlimited in games; the fuzzer lowers it so that endless
    // loops end (with an error) instead of hanging a run. Loops take it in portions: between
    // two, they check whether a signal asked the game to end.
    int64_t loop_rounds_left = INT64_MAX;
    // Rounds left of the portion taken last.
    int64_t rounds_to_check = 0;

    // Compiled code takes the interpreter's shortcuts; off, every node runs its general routine
    // (tests run code both ways and compare).
    bool shortcuts = true;
    // Code compiled from now on runs on the bytecode machine; off, on the tree of routines (the
    // reference the machine is tested against).
    bool use_vm = true;
    // The machine's registers, shared by nested runs (made on first use).
    std::shared_ptr<vm::Stack> vm_stack;

    // Built-in indices the compiler needs: argument0 (argument1.. follow it) and argument.
    int32_t argument0_index = -1;
    int32_t argument_array_index = -1;

    static inline const std::string kUnknownScript = "<unknown>";

    StderrErrorHost stderr_host;

    // Script table lookups (exact names, existing scripts only).
    int32_t Script_Find(std::string_view name) const;
    bool Script_Exists(int32_t index) const {
        return index >= 0 && index < static_cast<int32_t>(scripts.size()) &&
               scripts[static_cast<size_t>(index)].exists;
    }
    std::string Script_Name(int32_t index) const;
    // The extension function behind a function index (500000 + id) or its name.
    bool Extension_Call(Game& game, CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                        RValue& result) const;
    std::string Extension_Name(int32_t index) const;

    // Function_Find: scripts, then extension functions, then built-ins; -1 when none.
    int32_t Function_Find(std::string_view name) const;
    int32_t Function_ArgCount(int32_t index) const;

    // VarName_Name: built-in names below 100000, user names above.
    std::string VarName_Name(int32_t index) const;
};

// The argument slots, count and script name of a call, in place while it lives and put back as
// they were when it ends.
class ScriptArgsScope {
  public:
    ScriptArgsScope(ScriptRuntime& rt, RValue* args, int32_t argc, const std::string* name)
        : rt_(rt), args_(rt.args), argcount_(rt.argcount), name_(rt.scriptname) {
        rt.args = args;
        rt.argcount = argc;
        rt.scriptname = name;
    }
    ~ScriptArgsScope() {
        rt_.args = args_;
        rt_.argcount = argcount_;
        rt_.scriptname = name_;
    }
    ScriptArgsScope(const ScriptArgsScope&) = delete;
    ScriptArgsScope& operator=(const ScriptArgsScope&) = delete;

  private:
    ScriptRuntime& rt_;
    RValue* args_;
    int32_t argcount_;
    const std::string* name_;
};

}  // namespace brindle
