// show_debug_message: how a game talks to whoever watches it. Every message is one line on
// standard output, in every mode, so that headless runs and tests see it, and a line of the trace
// log; the runner (standard error of headless runs) and the debug window get it through the
// game's listener.
#include <cstdio>

#include "game/game.h"
#include "platform/trace.h"
#include "script/functions.h"
#include "script/number_text.h"

namespace brindle {

namespace {

void F_show_debug_message(CallContext& ctx, int, const RValue* args, RValue&) {
    std::string text = args[0].isString() ? args[0].str() : Real_ToDebugString(args[0].val);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    Trace_Write("Debug message: " + text);
    if (ctx.game.onDebugMessage) ctx.game.onDebugMessage(text);
}

constexpr FunctionDef kDebugFunctions[] = {
    {"show_debug_message", F_show_debug_message, 1},
};

}  // namespace

void Functions_RegisterDebug(FunctionRegistry& registry) {
    registry.AddTable(kDebugFunctions);
}

}  // namespace brindle
