#pragma once
// Running compiled code: the three entry points every other part uses, script calls with their
// sixteen argument slots, and the error slot shared with the compiler.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/code.h"
#include "script/value.h"

namespace brindle {

struct Game;
struct CInstance;
struct ScriptRuntime;
struct CScript;

// Runs code for self with other; false on error, the message left in the game's error slot.
bool Code_Execute(Game& game, CInstance* self, CInstance* other, const CCode& code, RValue& result);
// Code_Execute; a failure is shown as a non-fatal runtime error and the error flag is cleared.
bool Code_ExecuteReport(Game& game, CInstance* self, CInstance* other, const CCode& code, RValue& result);
// Code_Execute; a failure sets the result to "ERROR" and leaves the message for the caller.
bool Code_ExecuteQuiet(Game& game, CInstance* self, CInstance* other, const CCode& code, RValue& result);

// Runs script `index` with argc <= 16 arguments; args holds 16 values, those from argc on real 0.
// The script's argument writes land in args.
bool Script_Call(Game& game, int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* args,
                 bool checkargs, RValue& result);

// After a script call with argc arguments: false (the message recorded) when the count does not
// fit what the script uses and the game checks counts.
bool Script_CheckArgs(ScriptRuntime& rt, const CScript& s, int32_t argc);

// Whether a signal asked the game to end (platform::Signals_EndPending). The language's long work
// (compiling, loops of game code) checks now and then and stops when it did: the game is then
// ending, so the errors of the stopped code are not shown, and the main loop ends the game
// through its normal shutdown at the end of the step.
bool Code_EndRequested(Game& game);

// Records an error of `code` at byte position pos (first error wins until the flag is reset).
void Code_Error(ScriptRuntime& rt, const CCode& code, int32_t pos, std::string_view message);
// The message layout of a compile or run error.
std::string Code_FormatError(const std::string& text, bool program, int32_t pos, std::string_view message);

// Operators; the result replaces `value` / `left`. On error the message is recorded for `code`
// at pos and false is returned.
bool Operator_Unary(ScriptRuntime& rt, const CCode& code, int32_t pos, int32_t op, RValue& value);
bool Operator_Binary(ScriptRuntime& rt, const CCode& code, int32_t pos, int32_t op, const RValue& right,
                     RValue& left);

// Variable access for one instance (user variables from 10000 up, built-ins below).
bool Instance_GetVar(Game& game, CInstance* inst, int32_t var_ind, int64_t arr_ind, RValue& val);
bool Instance_SetVar(Game& game, CInstance* inst, int32_t var_ind, int64_t arr_ind, const RValue& val);
// Through an owner code: object index, instance id or all.
bool Owner_GetVar(Game& game, int32_t owner, int32_t var_ind, int64_t arr_ind, RValue& val);
bool Owner_SetVar(Game& game, int32_t owner, int32_t var_ind, int64_t arr_ind, const RValue& val);

}  // namespace brindle
