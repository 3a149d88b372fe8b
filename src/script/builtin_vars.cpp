/*
 * Getters and setters for the script's built-in variables: the argument slots, the argument count,
 * the relative flag and the error state, all kept in game.script. Every function has the same
 * signature and returns true unless it fails. The instance pointer is never used, and the index is
 * used only by the argument-array accessors. Each argument write raises args_written to one past
 * the highest slot written.
 */
#include "script/builtin_vars.h"

#include <string>

#include "game/game.h"

namespace brindle {

namespace {

void MarkArgWritten(ScriptRuntime& rt, int slot) {
    // args_written only grows: writing slot 3 after slot 7 leaves it at 8.
    if (slot >= rt.args_written) rt.args_written = slot + 1;
}

int SlotOf(int64_t i) {
    // Indices outside 0 to 15 fall back to slot 0, so argument[20] reads or writes argument0.
    return (i < 0 || i >= 16) ? 0 : static_cast<int>(i);
}

}  // namespace

template <int N>
bool Variables_GetArgument(Game& game, CInstance*, int64_t, RValue& out) {
    out = game.script.args[N];
    return true;
}

template <int N>
bool Variables_SetArgument(Game& game, CInstance*, int64_t, const RValue& v) {
    game.script.args[N] = v;
    MarkArgWritten(game.script, N);
    return true;
}

// Instantiates the getter and setter for each of the 16 fixed slots, argument0 to argument15.
#define BRINDLE_ARG(n)                                                           \
    template bool Variables_GetArgument<n>(Game&, CInstance*, int64_t, RValue&); \
    template bool Variables_SetArgument<n>(Game&, CInstance*, int64_t, const RValue&)
BRINDLE_ARG(0);
BRINDLE_ARG(1);
BRINDLE_ARG(2);
BRINDLE_ARG(3);
BRINDLE_ARG(4);
BRINDLE_ARG(5);
BRINDLE_ARG(6);
BRINDLE_ARG(7);
BRINDLE_ARG(8);
BRINDLE_ARG(9);
BRINDLE_ARG(10);
BRINDLE_ARG(11);
BRINDLE_ARG(12);
BRINDLE_ARG(13);
BRINDLE_ARG(14);
BRINDLE_ARG(15);
#undef BRINDLE_ARG

bool Variables_GetArgumentArray(Game& game, CInstance*, int64_t i, RValue& out) {
    ScriptRuntime& rt = game.script;
    // With argerrors on, reading at or past argcount shows an error and the read fails; for
    // example, argcount 2 and argument[2]. Negative indices pass this check and read slot 0.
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

bool Variables_SetArgumentArray(Game& game, CInstance*, int64_t i, const RValue& v) {
    // Writes are never checked against argcount, so any index can be written.
    game.script.args[SlotOf(i)] = v;
    MarkArgWritten(game.script, SlotOf(i));
    return true;
}

bool Variables_GetArgCount(Game& game, CInstance*, int64_t, RValue& out) {
    out.setReal(game.script.argcount);
    return true;
}

bool Variables_GetArgRelative(Game& game, CInstance*, int64_t, RValue& out) {
    out.setReal(game.script.relative);
    return true;
}

bool Variables_GetErrorOccurred(Game& game, CInstance*, int64_t, RValue& out) {
    out.setReal(game.script.error_occurred ? 1 : 0);
    return true;
}

bool Variables_SetErrorOccurred(Game& game, CInstance*, int64_t, const RValue& v) {
    // Stored as a Boolean: any value that RValue_IsTrue accepts becomes true and reads back as 1.
    game.script.error_occurred = RValue_IsTrue(v);
    return true;
}

bool Variables_GetErrorLast(Game& game, CInstance*, int64_t, RValue& out) {
    out.setString(game.script.error_last);
    return true;
}

bool Variables_SetErrorLast(Game& game, CInstance*, int64_t, const RValue& v) {
    game.script.error_last = v.str();
    return true;
}

}  // namespace brindle
