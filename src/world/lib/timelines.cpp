// The timeline_ family: time line resources changed from game code.
#include "game/game.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

TimeLineTable& Table(CallContext& ctx) {
    // Timelines live in game.records rather than in the world.
    return ctx.game.records.timelines;
}

CTimeLine* Valid(CallContext& ctx, const RValue& ind) {
    // Get yields null for an unknown index, and every function below treats that as a missing
    // timeline.
    return Table(ctx).Get(Arg_Int32(ind));
}

void F_timeline_exists(CallContext& ctx, int, const RValue* args, RValue& result) {
    result.setReal(Valid(ctx, args[0]) ? 1 : 0);
}

void F_timeline_get_name(CallContext& ctx, int, const RValue* args, RValue& result) {
    // The index is passed to Name unchecked.
    result.setString(Table(ctx).Name(Arg_Int32(args[0])));
}

void F_timeline_add(CallContext& ctx, int, const RValue*, RValue& result) {
    result.setReal(Table(ctx).Add());
}

void F_timeline_delete(CallContext& ctx, int, const RValue* args, RValue& result) {
    // result is set to 1 only after Delete succeeds; a failed delete shows an error and sets
    // nothing.
    if (!Table(ctx).Delete(Arg_Int32(args[0]))) {
        Error_ShowAction(ctx, "Trying to delete non-existing timeline.", false);
        return;
    }
    result.setReal(1);
}

void F_timeline_clear(CallContext& ctx, int, const RValue* args, RValue&) {
    // A missing timeline is ignored without an error.
    if (CTimeLine* tl = Valid(ctx, args[0])) tl->Clear();
}

void F_timeline_moment_clear(CallContext& ctx, int, const RValue* args, RValue&) {
    if (CTimeLine* tl = Valid(ctx, args[0])) tl->DeleteMoment(Arg_Int32(args[1]));
}

void F_timeline_moment_add(CallContext& ctx, int, const RValue* args, RValue&) {
    CTimeLine* tl = Valid(ctx, args[0]);
    if (!tl) return;
    // AddMoment's result goes straight to MomentEvent, and the code is added to that event's
    // action list.
    CEvent* moment = tl->MomentEvent(tl->AddMoment(Arg_Int32(args[1])));
    moment->AddCodeAction(Arg_Str(args[2]));
    GameRecords& rec = ctx.game.records;
    // compileAction is an optional hook; the action it compiles is the one just appended.
    if (rec.compileAction) rec.compileAction(ctx.game, moment->e_actions.back());
}

constexpr FunctionDef kTimeLineFunctions[] = {
    {"timeline_exists", F_timeline_exists, 1},
    {"timeline_get_name", F_timeline_get_name, 1},
    {"timeline_name", F_timeline_get_name, 1},
    {"timeline_add", F_timeline_add, 0},
    {"timeline_delete", F_timeline_delete, 1},
    {"timeline_clear", F_timeline_clear, 1},
    {"timeline_moment_clear", F_timeline_moment_clear, 2},
    {"timeline_moment_add", F_timeline_moment_add, 3},
};

}  // namespace

void Functions_RegisterTimeLines(FunctionRegistry& registry) {
    registry.AddTable(kTimeLineFunctions);
}

}  // namespace brindle
