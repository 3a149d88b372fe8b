#pragma once
// Shared by the two files of action functions: the relative rule, value helpers and the
// comparison menus.
#include <string>

#include "game/game.h"
#include "script/errors.h"
#include "script/lib/args.h"
#include "world/instance.h"

namespace brindle::actions {

inline RValue R(double v) {
    return RValue(v);
}
inline RValue S(std::string s) {
    return RValue(std::move(s));
}
inline double D(const RValue& v) {
    return Arg_Real(v);
}

// Whether the action runs with its relative option on.
inline bool Relative(const CallContext& ctx) {
    return ctx.game.script.relative != 0;
}
// A value argument: added to the current value when relative.
inline double Value(const CallContext& ctx, double current, double value) {
    return Relative(ctx) ? current + value : value;
}
// Position arguments: added to self's position when relative.
inline double X(const CallContext& ctx, const RValue& v) {
    return Relative(ctx) && ctx.self ? ctx.self->i_x + D(v) : D(v);
}
inline double Y(const CallContext& ctx, const RValue& v) {
    return Relative(ctx) && ctx.self ? ctx.self->i_y + D(v) : D(v);
}

// The comparison menus: 1 less than, 2 greater than, anything else equal to.
inline bool Compare(double a, double b, int64_t operation) {
    if (operation == 1) return a < b;
    if (operation == 2) return a > b;
    return a == b;
}

inline void Answer(RValue& result, bool yes) {
    result.setReal(yes ? 1 : 0);
}

inline void Report(CallContext& ctx, const std::string& message) {
    Error_ShowAction(ctx, message, false);
}

}  // namespace brindle::actions
