// Room transitions the game defines: transition_define and transition_exists.
#include "game/game.h"
#include "graphics/transition.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Script function transition_define(index, name): returns 1 when Transition_Define accepts the
// pair, else 0, with the index read through Arg_Int and the name through Arg_Str.
void F_transition_define(CallContext& ctx, int, const RValue* a, RValue& r) {
    r.setReal(Transition_Define(ctx.game, Arg_Int(a[0]), Arg_Str(a[1])) ? 1 : 0);
}

// Returns 1 or 0, never any other value, from Transition_Exists for the given index.
void F_transition_exists(CallContext& ctx, int, const RValue* a, RValue& r) {
    r.setReal(Transition_Exists(ctx.game, Arg_Int(a[0])) ? 1 : 0);
}

// Each entry gives the script name, the handler and the number of arguments it takes.
constexpr FunctionDef kTransitionFunctions[] = {
    {"transition_define", F_transition_define, 2},
    {"transition_exists", F_transition_exists, 1},
};

}  // namespace

void Functions_RegisterTransitions(FunctionRegistry& registry) {
    registry.AddTable(kTransitionFunctions);
}

}  // namespace brindle
