#pragma once
// Binary operators on two reals, shared by the general operator routine and the interpreter's
// inline fast paths so that both always compute the same result.
#include <cmath>
#include <cstdint>

#include "script/code.h"

namespace brindle {

constexpr double kCompareEpsilon = 1e-13;

// The low 32 bits of the truncated quotient, as div and mod use it.
inline int32_t Real_TruncQuotient(double left, double right) {
    double q = left / right;
    // In range, the conversion itself truncates towards zero: no rounding call on the hot path.
    if (q > -2147483648.0 && q < 2147483648.0) return static_cast<int32_t>(q);
    double t = std::trunc(q);
    if (!std::isfinite(t)) return 0;
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

// Whether difference d = left - right satisfies comparison op (reals within 1e-13 are equal).
inline bool Real_Compare(int32_t op, double d) {
    switch (op) {
        case kSymAssign:
        case kOpEqual:
            return d > -kCompareEpsilon && d < kCompareEpsilon;
        case kOpNotEqual:
            return d < -kCompareEpsilon || d > kCompareEpsilon;
        case kOpLess:
            return d < -kCompareEpsilon;
        case kOpLessEqual:
            return d <= kCompareEpsilon;
        case kOpGreater:
            return d > kCompareEpsilon;
        default:
            return d >= -kCompareEpsilon;  // >=
    }
}

// The common operators on two reals, computed in place in l. False (l untouched) for the others
// and for division or modulo by 0, which the general routine handles with its message.
template <int32_t OP>
inline bool Real_BinaryFast(double& l, double r) {
    switch (OP) {
        case kOpPlus:
            l += r;
            return true;
        case kOpMinus:
            l -= r;
            return true;
        case kOpMul:
            l *= r;
            return true;
        case kOpDiv:
            if (r == 0) return false;
            l /= r;
            return true;
        case kOpIntDiv:
            if (r == 0) return false;
            l = Real_TruncQuotient(l, r);
            return true;
        case kOpMod:
            if (r == 0) return false;
            l = l - Real_TruncQuotient(l, r) * r;
            return true;
        case kOpEqual:
        case kOpNotEqual:
        case kOpLess:
        case kOpLessEqual:
        case kOpGreater:
        case kOpGreaterEqual:
            l = Real_Compare(OP, l - r) ? 1.0 : 0.0;
            return true;
        case kOpAnd:
            l = (l >= 0.5 && r >= 0.5) ? 1 : 0;
            return true;
        case kOpOr:
            l = (l >= 0.5 || r >= 0.5) ? 1 : 0;
            return true;
        default:
            return false;
    }
}

// The operator of an assignment like += (which are all binary operators on the old value).
inline int32_t Assign_Operator(int32_t sym) {
    switch (sym) {
        case kSymPlusAssign:
            return kOpPlus;
        case kSymMinusAssign:
            return kOpMinus;
        case kSymMulAssign:
            return kOpMul;
        case kSymDivAssign:
            return kOpDiv;
        case kSymOrAssign:
            return kOpBitOr;
        case kSymAndAssign:
            return kOpBitAnd;
        default:
            return kOpBitXor;
    }
}

// The operator of an assignment like +=, applied in place on two reals when it has a fast path.
[[gnu::always_inline]] inline bool Assign_Fast(int32_t op, double& l, double r) {
    switch (op) {
        case kOpPlus:
            return Real_BinaryFast<kOpPlus>(l, r);
        case kOpMinus:
            return Real_BinaryFast<kOpMinus>(l, r);
        case kOpMul:
            return Real_BinaryFast<kOpMul>(l, r);
        case kOpDiv:
            return Real_BinaryFast<kOpDiv>(l, r);
        default:
            return false;
    }
}

}  // namespace brindle
