// The event_ family: performing events of the calling instance from game code.
#include "game/game.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/events.h"

namespace brindle {

namespace {

void F_event_perform(CallContext& ctx, int, const RValue* args, RValue&) {
    Event_PerformSelf(ctx.game, ctx.self, ctx.other, Arg_Int32(args[0]), Arg_Int32(args[1]));
}

void F_event_user(CallContext& ctx, int, const RValue* args, RValue&) {
    // Clamped so that adding the first user event's number cannot overflow.
    const int32_t numb = Arg_Clamp(args[0], INT32_MIN, INT32_MAX - ev_user0);
    Event_PerformSelf(ctx.game, ctx.self, ctx.other, ev_other, numb + ev_user0);
}

void F_event_perform_object(CallContext& ctx, int, const RValue* args, RValue&) {
    Event_Perform(ctx.game, ctx.self, ctx.other, Arg_Int32(args[0]), Arg_Int32(args[1]), Arg_Int32(args[2]));
}

// Runs the nearest ancestor's version of the running event; the context then names that
// ancestor, so an inherited event may go further up in turn.
void F_event_inherited(CallContext& ctx, int, const RValue*, RValue&) {
    Event_Inherited(ctx.game, ctx.self, ctx.other);
}

constexpr FunctionDef kEventFunctions[] = {
    {"event_perform", F_event_perform, 2},
    {"event_user", F_event_user, 1},
    {"event_perform_object", F_event_perform_object, 3},
    {"event_inherited", F_event_inherited, 0},
};

}  // namespace

void Functions_RegisterEvents(FunctionRegistry& registry) {
    registry.AddTable(kEventFunctions);
}

}  // namespace brindle
