// Built-in functions that run code given at run time, call scripts by index and reach variables
// by name: execute_string, execute_file, script_execute and the variable_ family.
#include <fstream>
#include <string>

#include "game/game.h"
#include "platform/files.h"
#include "script/interpreter.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Runs `text` as a program with arguments 1.. of the call in fresh argument slots; the caller's
// slots, count and script name stay as they were.
void ExecuteText(CallContext& ctx, const std::string& text, int argc, Args args, RValue& result,
                 const char* compile_prefix) {
    Game& game = ctx.game;
    ScriptRuntime& rt = game.script;
    // Argument k of the call goes to slot k - 1: for execute_string(code, 5, "a") slot 0 holds 5
    // and slot 1 holds "a".
    RValue slots[kMaxArguments];
    for (int k = 1; k < argc && k <= kMaxArguments; ++k) slots[k - 1] = args[k];
    // The caller's argument array is swapped for the local slots, which live on this frame, and is
    // put back after either outcome.
    RValue* saved = rt.args;
    rt.args = slots;
    CCode code(text, false);
    if (code.Compile(game)) {
        Code_ExecuteReport(game, ctx.self, ctx.other, code, result);
    } else {
        std::string msg = std::string(compile_prefix) + "\r" + rt.errmsg;
        // The flag is cleared before the message is shown, so the error does not stay pending once
        // it has been reported.
        rt.errflag = false;
        Error_Show(game, msg, false);
    }
    rt.args = saved;
}

void F_execute_string(CallContext& ctx, int argc, Args args, RValue& result) {
    if (argc < 1) return;
    ExecuteText(ctx, args[0].str(), argc, args, result, "COMPILATION ERROR in string to be executed");
}

void F_execute_file(CallContext& ctx, int argc, Args args, RValue& result) {
    if (argc < 1) return;
    std::string raw;
    // Reading stops at the string size limit: a larger file is reported as too long, and any other
    // failure is reported as a missing file.
    switch (platform::ReadFileLimited(args[0].str(), kMaxStringBytes, raw)) {
        case platform::ReadResult::kOk:
            break;
        case platform::ReadResult::kTooLarge:
            Error_ShowAction(ctx, kStringTooLongMessage, false);
            return;
        default:
            Error_ShowAction(ctx, "Trying to execute non-existing file.", false);
            return;
    }
    // Lines joined, each followed by a carriage return (a CR LF line end counts as one).
    std::string text;
    // Each line end becomes one CR, and only a last line without LF gains a byte, hence the
    // reserve: "a\r\nb\nc" becomes "a\rb\rc\r" and "a\n" becomes "a\r".
    text.reserve(raw.size() + 1);
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = raw.size();
        size_t stop = end;
        // Without the stop > start test, an empty line would look at the last byte of the previous
        // line.
        if (stop > start && raw[stop - 1] == '\r') stop--;
        text.append(raw, start, stop - start);
        text += '\r';
        start = last ? end : end + 1;
    }
    ExecuteText(ctx, text, argc, args, result, "COMPILATION ERROR in file to be executed");
}

void F_script_execute(CallContext& ctx, int argc, Args args, RValue& result) {
    Game& game = ctx.game;
    // The value is -1 when the first argument is missing or not a real; Script_Exists then decides
    // whether it names a script.
    int32_t scr = argc >= 1 && args[0].isReal() ? Arg_Int32(args[0]) : -1;
    if (!game.script.Script_Exists(scr)) {
        Error_ShowAction(ctx, "Trying to execute non-existing script.", false);
        return;
    }
    RValue slots[kMaxArguments];
    // Arguments 1.. are copied to a local array, as in ExecuteText, and passed with count argc -
    // 1.
    for (int k = 1; k < argc && k <= kMaxArguments; ++k) slots[k - 1] = args[k];
    Script_Call(game, scr, ctx.self, ctx.other, argc - 1, slots, true, result);
    if (game.script.errflag) {
        std::string msg = game.script.errmsg;
        game.script.errflag = false;
        Error_ShowAction(ctx, msg, false);
    }
}

// Built-in names come first; any other name gets its index from varnames, added when new, so even
// a get or exists check of an unknown name adds it.
int32_t VarIndex(Game& game, const RValue& name) {
    int32_t b = game.script.builtins.Find(name.str());
    return b >= 0 ? b : game.script.varnames.FindOrAdd(name.str());
}

// The combined index of args[first] (and args[first + 1] when two parts); -1 after a reported
// error, -2 for a negative part (reads give 0, writes report).
int64_t ArrayIndex(CallContext& ctx, Args args, int first, int parts) {
    // Two parts 3 and 5 give 3 * kArrayDim + 5, and no parts give 0. A negative part does not stop
    // the loop, so a later part of kArrayDim or more still gives -1.
    int64_t combined = 0;
    bool negative = false;
    for (int k = 0; k < parts; ++k) {
        int64_t i = Arg_Int(args[first + k]);
        if (i >= kArrayDim) {
            Error_ShowAction(ctx, "Array index >= 32000", false);
            return -1;
        }
        if (i < 0) negative = true;
        combined = combined * kArrayDim + i;
    }
    return negative ? -2 : combined;
}

template <bool kGlobal, int kParts>
void VarGet(CallContext& ctx, int, Args args, RValue& result) {
    Game& game = ctx.game;
    int32_t ind = VarIndex(game, args[0]);
    int64_t arr = ArrayIndex(ctx, args, 1, kParts);
    // Both -1 and -2 return before any lookup, so the result keeps what it had; it is written only
    // when the lookup succeeds.
    if (arr < 0) return;
    RValue v;
    bool ok =
        kGlobal ? game.script.globals.GetVar(ind, arr, v) : Instance_GetVar(game, ctx.self, ind, arr, v);
    if (ok) result = v;
}

template <bool kGlobal, int kParts>
void VarSet(CallContext& ctx, int, Args args, RValue&) {
    Game& game = ctx.game;
    int32_t ind = VarIndex(game, args[0]);
    int64_t arr = ArrayIndex(ctx, args, 1, kParts);
    if (arr == -2) Error_ShowAction(ctx, "Negative array index", false);
    if (arr < 0) return;
    const RValue& v = args[1 + kParts];
    if (kGlobal) {
        game.script.globals.SetVar(ind, arr, v);
    } else {
        // A read-only built-in variable stays unchanged, without a message.
        Instance_SetVar(game, ctx.self, ind, arr, v);
    }
}

template <bool kGlobal>
void VarExists(CallContext& ctx, int, Args args, RValue& result) {
    Game& game = ctx.game;
    int32_t ind = VarIndex(game, args[0]);
    RValue v;
    // With the uninitzero option set, every name counts as existing and no lookup is made;
    // otherwise element 0 is looked up.
    bool ok = game.script.opts.uninitzero ||
              (kGlobal ? game.script.globals.GetVar(ind, 0, v) : Instance_GetVar(game, ctx.self, ind, 0, v));
    result.setReal(ok ? 1 : 0);
}

// The counts match the arguments each function reads: the name, kParts indices, then the value for
// sets, so variable_global_array2_set takes 4. -1 marks the functions that read argc themselves.
const FunctionDef kCodeFunctions[] = {
    {"execute_string", F_execute_string, -1},           {"execute_file", F_execute_file, -1},
    {"script_execute", F_script_execute, -1},           {"variable_global_exists", VarExists<true>, 1},
    {"variable_global_get", VarGet<true, 0>, 1},        {"variable_global_array_get", VarGet<true, 1>, 2},
    {"variable_global_array2_get", VarGet<true, 2>, 3}, {"variable_global_set", VarSet<true, 0>, 2},
    {"variable_global_array_set", VarSet<true, 1>, 3},  {"variable_global_array2_set", VarSet<true, 2>, 4},
    {"variable_local_exists", VarExists<false>, 1},     {"variable_local_get", VarGet<false, 0>, 1},
    {"variable_local_array_get", VarGet<false, 1>, 2},  {"variable_local_array2_get", VarGet<false, 2>, 3},
    {"variable_local_set", VarSet<false, 0>, 2},        {"variable_local_array_set", VarSet<false, 1>, 3},
    {"variable_local_array2_set", VarSet<false, 2>, 4},
};

}  // namespace

void Functions_RegisterCode(FunctionRegistry& registry) {
    registry.AddTable(kCodeFunctions);
}

}  // namespace brindle
