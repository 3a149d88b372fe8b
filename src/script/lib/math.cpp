// Arithmetic, random numbers and small vector functions of game code.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "base/numbers.h"
#include "base/text.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/random.h"

namespace brindle {

namespace {

// These messages are given when a function has no real result; each is passed by address as a
// template argument to Unary or straight to Checked.
constexpr char kSqrtNegative[] = "Cannot apply sqrt to negative number.";
constexpr char kErrExp[] = "Error in function exp().";
constexpr char kErrLn[] = "Error in function ln().";
constexpr char kErrLog2[] = "Error in function log2().";
constexpr char kErrLog10[] = "Error in function log10().";
constexpr char kErrArcsin[] = "Error in function arcsin().";
constexpr char kErrArccos[] = "Error in function arccos().";
constexpr char kErrArctan[] = "Error in function arctan().";
constexpr char kErrArctan2[] = "Error in function arctan2().";
constexpr char kErrPower[] = "Error in function power().";
constexpr char kErrLogn[] = "Error in function logn().";

// Floor and ceil give 32-bit integers; values beyond that range stop at its ends.
double ToInt32(double v) {
    // std::clamp gives NaN back for NaN, hence the separate test; floor(1e12) gives 2147483647 and
    // floor of NaN gives 0.
    if (std::isnan(v)) return 0;
    return std::clamp(v, static_cast<double>(std::numeric_limits<int32_t>::min()),
                      static_cast<double>(std::numeric_limits<int32_t>::max()));
}

// The result when it is a real number; otherwise the function's error and real 0.
void Checked(CallContext& ctx, double value, const char* message, RValue& result) {
    // isfinite rejects infinities as well as NaN, so exp(1000), which overflows, reports the error
    // just as ln(-1) does.
    if (std::isfinite(value)) {
        result.setReal(value);
    } else {
        Error_ShowAction(ctx, message, false);
    }
}

// ---- types and random numbers

void F_is_real(CallContext&, int, Args args, RValue& r) {
    r.setReal(args[0].isReal() ? 1 : 0);
}
void F_is_string(CallContext&, int, Args args, RValue& r) {
    r.setReal(args[0].isString() ? 1 : 0);
}

void F_random(CallContext& ctx, int, Args args, RValue& r) {
    r.setReal(Random_Real(ctx.game) * Arg_Real(args[0]));
}

void F_random_range(CallContext& ctx, int, Args args, RValue& r) {
    // The bounds may come in either order: random_range(5, 2) draws over the same span as
    // random_range(2, 5).
    double lo = std::min(Arg_Real(args[0]), Arg_Real(args[1]));
    double hi = std::max(Arg_Real(args[0]), Arg_Real(args[1]));
    r.setReal(lo + Random_Real(ctx.game) * (hi - lo));
}

int32_t FloorInt(double v) {
    return static_cast<int32_t>(ToInt32(std::floor(v)));
}

void F_irandom(CallContext& ctx, int, Args args, RValue& r) {
    // k counts the integers 0 .. floor(n): irandom(3.7) gives floor 3 and passes k = 4.
    int64_t k = static_cast<int64_t>(FloorInt(Arg_Real(args[0]))) + 1;
    r.setReal(Random_Int(ctx.game, static_cast<int32_t>(static_cast<uint32_t>(k))));
}

void F_irandom_range(CallContext& ctx, int, Args args, RValue& r) {
    int64_t a = FloorInt(Arg_Real(args[0]));
    int64_t b = FloorInt(Arg_Real(args[1]));
    // irandom_range(7, 3) gives a = 7, b = 3 and k = 5, and adds the draw to 3; the difference is
    // taken in 64 bits, where two 32-bit values cannot overflow.
    int64_t k = std::llabs(b - a) + 1;
    r.setReal(static_cast<double>(std::min(a, b) +
                                  Random_Int(ctx.game, static_cast<int32_t>(static_cast<uint32_t>(k)))));
}

void F_random_set_seed(CallContext& ctx, int, Args args, RValue&) {
    Random_SetSeed(ctx.game, Arg_Int(args[0]));
}
void F_random_get_seed(CallContext& ctx, int, Args, RValue& r) {
    r.setReal(Random_GetSeed(ctx.game));
}
void F_randomize(CallContext& ctx, int, Args, RValue&) {
    Random_Randomize(ctx.game);
}

void F_choose(CallContext& ctx, int argc, Args args, RValue& r) {
    // With no arguments the result stays as it was; otherwise Random_Int(argc) picks an argument,
    // which is returned with its kind.
    if (argc <= 0) return;
    r = args[Random_Int(ctx.game, argc)];
}

// ---- arithmetic

void F_abs(CallContext&, int, Args args, RValue& r) {
    r.setReal(std::fabs(Arg_Real(args[0])));
}
void F_round(CallContext&, int, Args args, RValue& r) {
    // nearbyint follows the current rounding mode; in the default mode halves go to the even
    // neighbour, so round(2.5) is 2 and round(3.5) is 4.
    r.setReal(std::nearbyint(Arg_Real(args[0])));
}
void F_floor(CallContext&, int, Args args, RValue& r) {
    r.setReal(ToInt32(std::floor(Arg_Real(args[0]))));
}
void F_ceil(CallContext&, int, Args args, RValue& r) {
    r.setReal(ToInt32(std::ceil(Arg_Real(args[0]))));
}
void F_frac(CallContext&, int, Args args, RValue& r) {
    // The fraction keeps the sign of the argument: frac(-2.75) is -0.75.
    r.setReal(Arg_Real(args[0]) - std::trunc(Arg_Real(args[0])));
}
void F_sqr(CallContext&, int, Args args, RValue& r) {
    r.setReal(Arg_Real(args[0]) * Arg_Real(args[0]));
}

void F_sign(CallContext&, int, Args args, RValue& r) {
    double x = Arg_Real(args[0]);
    // Values within 1e-13 of zero give 0. The bounds are not symmetric: -1e-13 gives -1 while
    // 1e-13 gives 1.
    r.setReal(x <= -1e-13 ? -1 : (x < 1e-13 ? 0 : 1));
}

void F_sqrt(CallContext& ctx, int, Args args, RValue& r) {
    // -0 passes this test and gives -0; a negative argument leaves the result unchanged after the
    // message.
    if (Arg_Real(args[0]) < 0) {
        Error_ShowAction(ctx, kSqrtNegative, false);
        return;
    }
    r.setReal(std::sqrt(Arg_Real(args[0])));
}

// Each instantiation is a separate function pointer for the table, which ties a wrapper to its
// message at compile time.
template <double (*Fn)(double), const char* Message>
void Unary(CallContext& ctx, int, Args args, RValue& r) {
    Checked(ctx, Fn(Arg_Real(args[0])), Message, r);
}

double Exp(double x) {
    return std::exp(x);
}
double Ln(double x) {
    // ln(0) would be -infinity and ln(-1) NaN; the guard sends every non-positive argument to NaN,
    // so Checked reports both the same way.
    return x > 0 ? std::log(x) : NAN;
}
double Log2(double x) {
    return x > 0 ? std::log2(x) : NAN;
}
double Log10(double x) {
    return x > 0 ? std::log10(x) : NAN;
}
double Arcsin(double x) {
    // Outside -1 .. 1 asin is NaN, so arcsin(2) reports the error; arccos behaves the same way.
    return std::asin(x);
}
double Arccos(double x) {
    return std::acos(x);
}
double Arctan(double x) {
    return std::atan(x);
}

void F_sin(CallContext&, int, Args args, RValue& r) {
    r.setReal(std::sin(Arg_Real(args[0])));
}
void F_cos(CallContext&, int, Args args, RValue& r) {
    r.setReal(std::cos(Arg_Real(args[0])));
}
void F_tan(CallContext&, int, Args args, RValue& r) {
    r.setReal(std::tan(Arg_Real(args[0])));
}

void F_arctan2(CallContext& ctx, int, Args args, RValue& r) {
    // The arguments are y then x, as std::atan2 takes them: arctan2(1, 1) is pi / 4.
    Checked(ctx, std::atan2(Arg_Real(args[0]), Arg_Real(args[1])), kErrArctan2, r);
}

void F_degtorad(CallContext&, int, Args args, RValue& r) {
    r.setReal(Arg_Real(args[0]) * kDegToRad);
}
void F_radtodeg(CallContext&, int, Args args, RValue& r) {
    r.setReal(Arg_Real(args[0]) * kRadToDeg);
}

void F_power(CallContext& ctx, int, Args args, RValue& r) {
    // pow(-8, 1/3) is NaN and pow(0, -1) is infinite; both end in the error.
    Checked(ctx, std::pow(Arg_Real(args[0]), Arg_Real(args[1])), kErrPower, r);
}

void F_logn(CallContext& ctx, int, Args args, RValue& r) {
    double n = Arg_Real(args[0]), x = Arg_Real(args[1]);
    // The base comes first: logn(2, 8) is 3. A base of 1 makes the divisor 0, giving an infinity
    // or, for x = 1, NaN, so it reports the error.
    double value = (n > 0 && x > 0) ? std::log(x) / std::log(n) : NAN;
    Checked(ctx, value, kErrLogn, r);
}

// min and max keep the earlier argument on ties and compare by the kind of the current result.
template <bool IsMax>
void MinMax(std::span<const RValue> args, RValue& r) {
    if (args.empty()) return;
    // The first argument is the starting result, kind included; when a later value replaces it,
    // the comparisons after that follow that value's kind.
    r = args[0];
    for (const RValue& v : args.subspan(1)) {
        bool replace;
        if (r.isReal()) {
            replace = IsMax ? Arg_Real(v) > r.val : Arg_Real(v) < r.val;
        } else {
            // Against a string result, each candidate is compared as text through Arg_Str.
            int cmp = Text_Compare(Arg_Str(v), r.str());
            replace = IsMax ? cmp > 0 : cmp < 0;
        }
        if (replace) r = v;
    }
}

void F_min(CallContext&, int argc, Args args, RValue& r) {
    MinMax<false>({args, static_cast<size_t>(argc)}, r);
}
void F_max(CallContext&, int argc, Args args, RValue& r) {
    MinMax<true>({args, static_cast<size_t>(argc)}, r);
}
void F_min3(CallContext&, int, Args args, RValue& r) {
    MinMax<false>({args, 3}, r);
}
void F_max3(CallContext&, int, Args args, RValue& r) {
    MinMax<true>({args, 3}, r);
}

void F_mean(CallContext&, int argc, Args args, RValue& r) {
    // With no arguments the result stays as it was, so there is no division by zero.
    if (argc <= 0) return;
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += Arg_Real(args[i]);
    r.setReal(sum / argc);
}

void F_median(CallContext&, int argc, Args args, RValue& r) {
    // Picks the first argument that has fewer than half the values strictly below it and at least
    // half at or below it. For (5, 1, 3, 9), 3 has 1 below and 2 at or below out of 4, so the
    // lower middle value wins. The argument itself is returned, with its kind.
    for (int i = 0; i < argc; ++i) {
        double v = Arg_Real(args[i]);
        int below = 0, atOrBelow = 0;
        for (int j = 0; j < argc; ++j) {
            below += Arg_Real(args[j]) < v;
            atOrBelow += Arg_Real(args[j]) <= v;
        }
        if (2 * below < argc && 2 * atOrBelow >= argc) {
            r = args[i];
            return;
        }
    }
}

void F_clamp(CallContext&, int, Args args, RValue& r) {
    double v = Arg_Real(args[0]);
    // The lower bound is applied first, so with bounds out of order the upper one wins: clamp(5,
    // 10, 3) becomes 10, then 3.
    if (v < Arg_Real(args[1])) v = Arg_Real(args[1]);
    if (v > Arg_Real(args[2])) v = Arg_Real(args[2]);
    r.setReal(v);
}

void F_lerp(CallContext&, int, Args args, RValue& r) {
    // The factor is not limited: lerp(0, 10, 1.5) is 15.
    r.setReal(Arg_Real(args[0]) + (Arg_Real(args[1]) - Arg_Real(args[0])) * Arg_Real(args[2]));
}

// ---- vectors

// A zero vector has no direction: its cosine with anything is taken as 0.
double Cosine(double dot, double lenSq1, double lenSq2) {
    // The result is the dot product divided by both lengths: for (3, 4) and (4, 3), 24 / (5 * 5) =
    // 0.96, which F_dot_product returns.
    double denom = std::sqrt(lenSq1) * std::sqrt(lenSq2);
    return denom == 0 ? 0 : dot / denom;
}

void F_dot_product(CallContext&, int, Args args, RValue& r) {
    double x1 = Arg_Real(args[0]), y1 = Arg_Real(args[1]), x2 = Arg_Real(args[2]), y2 = Arg_Real(args[3]);
    r.setReal(Cosine(x1 * x2 + y1 * y2, x1 * x1 + y1 * y1, x2 * x2 + y2 * y2));
}

void F_dot_product_3d(CallContext&, int, Args args, RValue& r) {
    double x1 = Arg_Real(args[0]), y1 = Arg_Real(args[1]), z1 = Arg_Real(args[2]);
    double x2 = Arg_Real(args[3]), y2 = Arg_Real(args[4]), z2 = Arg_Real(args[5]);
    r.setReal(Cosine(x1 * x2 + y1 * y2 + z1 * z2, x1 * x1 + y1 * y1 + z1 * z1, x2 * x2 + y2 * y2 + z2 * z2));
}

void F_point_distance(CallContext&, int, Args args, RValue& r) {
    r.setReal(std::hypot(Arg_Real(args[2]) - Arg_Real(args[0]), Arg_Real(args[3]) - Arg_Real(args[1])));
}

void F_point_distance_3d(CallContext&, int, Args args, RValue& r) {
    double dx = Arg_Real(args[3]) - Arg_Real(args[0]), dy = Arg_Real(args[4]) - Arg_Real(args[1]),
           dz = Arg_Real(args[5]) - Arg_Real(args[2]);
    r.setReal(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void F_point_direction(CallContext&, int, Args args, RValue& r) {
    double dx = Arg_Real(args[2]) - Arg_Real(args[0]), dy = Arg_Real(args[3]) - Arg_Real(args[1]);
    // A purely vertical offset is answered without atan2: down the screen (dy > 0) is 270, up is
    // 90, and the same point gives 0.
    if (dx == 0) {
        r.setReal(dy > 0 ? 270 : (dy < 0 ? 90 : 0));
        return;
    }
    double a = std::atan2(dy, dx) * kRadToDeg;
    // atan2 works with y pointing down, so its angle is negated and moved into 0 .. 360: dx = 1,
    // dy = -1 gives -45 and so 45; dx = -1, dy = 1 gives 135 and so 225.
    r.setReal(a > 0 ? 360 - a : -a);
}

// Snaps results within 0.0001 of an integer, so that lengthdir_x(10, 90) is exactly 0.
double SnapToInteger(double v) {
    double n = std::nearbyint(v);
    // The snap applies to every result, so lengthdir_x(3.00005, 0) returns 3.
    return std::fabs(v - n) < 0.0001 ? n : v;
}

void F_lengthdir_x(CallContext&, int, Args args, RValue& r) {
    r.setReal(SnapToInteger(Arg_Real(args[0]) * std::cos(Arg_Real(args[1]) * kDegToRad)));
}

void F_lengthdir_y(CallContext&, int, Args args, RValue& r) {
    // The sine is negated because y grows downward: lengthdir_y(10, 90) is -10.
    r.setReal(SnapToInteger(-Arg_Real(args[0]) * std::sin(Arg_Real(args[1]) * kDegToRad)));
}

constexpr FunctionDef kMathFunctions[] = {
    {"is_real", F_is_real, 1},
    {"is_string", F_is_string, 1},
    {"random", F_random, 1},
    {"random_range", F_random_range, 2},
    {"irandom", F_irandom, 1},
    {"irandom_range", F_irandom_range, 2},
    {"random_set_seed", F_random_set_seed, 1},
    {"random_get_seed", F_random_get_seed, 0},
    {"randomize", F_randomize, 0},
    {"abs", F_abs, 1},
    {"round", F_round, 1},
    {"floor", F_floor, 1},
    {"ceil", F_ceil, 1},
    {"sign", F_sign, 1},
    {"frac", F_frac, 1},
    {"sqrt", F_sqrt, 1},
    {"sqr", F_sqr, 1},
    {"exp", Unary<Exp, kErrExp>, 1},
    {"ln", Unary<Ln, kErrLn>, 1},
    {"log2", Unary<Log2, kErrLog2>, 1},
    {"log10", Unary<Log10, kErrLog10>, 1},
    {"sin", F_sin, 1},
    {"cos", F_cos, 1},
    {"tan", F_tan, 1},
    {"arcsin", Unary<Arcsin, kErrArcsin>, 1},
    {"arccos", Unary<Arccos, kErrArccos>, 1},
    {"arctan", Unary<Arctan, kErrArctan>, 1},
    {"arctan2", F_arctan2, 2},
    {"degtorad", F_degtorad, 1},
    {"radtodeg", F_radtodeg, 1},
    {"power", F_power, 2},
    {"logn", F_logn, 2},
    {"min", F_min, -1},
    {"max", F_max, -1},
    {"min3", F_min3, 3},
    {"max3", F_max3, 3},
    {"mean", F_mean, -1},
    {"median", F_median, -1},
    {"choose", F_choose, -1},
    {"clamp", F_clamp, 3},
    {"lerp", F_lerp, 3},
    {"dot_product", F_dot_product, 4},
    {"dot_product_3d", F_dot_product_3d, 6},
    {"point_distance_3d", F_point_distance_3d, 6},
    {"point_distance", F_point_distance, 4},
    {"point_direction", F_point_direction, 4},
    {"lengthdir_x", F_lengthdir_x, 2},
    {"lengthdir_y", F_lengthdir_y, 2},
};

}  // namespace

void Functions_RegisterMath(FunctionRegistry& registry) {
    registry.AddTable(kMathFunctions);
}

}  // namespace brindle
