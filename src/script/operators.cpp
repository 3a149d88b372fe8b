// Unary and binary operators of game code, shared by the interpreter and constant folding.
#include <cmath>
#include <string>

#include "game/game.h"
#include "script/interpreter.h"
#include "script/real_ops.h"

namespace brindle {

namespace {

// The message for each operator that needs two reals. Any other op gives null, which
// Operator_Binary takes as an unknown operator once comparisons, + and * are dealt with.
const char* TypeError(int32_t op) {
    switch (op) {
        case kOpPlus:
            return "Wrong type of arguments to +.";
        case kOpMinus:
            return "Wrong type of arguments to -.";
        case kOpMul:
            return "Wrong type of arguments to *.";
        case kOpDiv:
            return "Wrong type of arguments to /.";
        case kOpIntDiv:
            return "Wrong type of arguments to div.";
        case kOpMod:
            return "Wrong type of arguments to mod.";
        case kOpAnd:
            return "Wrong type of arguments for &&.";
        case kOpOr:
            return "Wrong type of arguments for ||.";
        case kOpXor:
            return "Wrong type of arguments for ^^.";
        case kOpBitOr:
            return "Wrong type of arguments for |.";
        case kOpBitAnd:
            return "Wrong type of arguments for &.";
        case kOpBitXor:
            return "Wrong type of arguments for ^.";
        case kOpShl:
            return "Wrong type of arguments for <<.";
        case kOpShr:
            return "Wrong type of arguments for >>.";
        default:
            return nullptr;
    }
}

// Whether a string result of this many bytes (possibly a product that overflowed: pass the
// factors) stays within the limit.
bool StringFits(size_t unit, uint64_t count) {
    // Compares count with the limit divided by unit, so the product is never formed and cannot
    // overflow; an empty unit always fits.
    return unit == 0 || count <= kMaxStringBytes / unit;
}

std::string Repeat(const std::string& s, int64_t n) {
    std::string out;
    if (n <= 0 || s.empty()) return out;
    // Callers check StringFits first, so this product stays within the limit.
    const size_t total = s.size() * static_cast<size_t>(n);
    out.reserve(total);
    out = s;
    // Doubling: a long result takes a few dozen copies instead of one append per repetition.
    while (out.size() * 2 <= total) out.append(out);
    // Tops up from the start of itself: "ab" five times doubles to 8 bytes, then appends the first
    // 2 bytes for 10.
    out.append(out, 0, total - out.size());
    return out;
}

}  // namespace

bool Operator_Unary(ScriptRuntime& rt, const CCode& code, int32_t pos, int32_t op, RValue& value) {
    // Unary plus passes this check and falls to the default case, leaving the value as it was.
    if (op != kOpNot && op != kOpMinus && op != kOpPlus && op != kOpBitNot) {
        Code_Error(rt, code, pos, "Internal error: unknown unary operator.");
        return false;
    }
    if (!value.isReal()) {
        Code_Error(rt, code, pos, "Wrong type of arguments to unary operator.");
        return false;
    }
    switch (op) {
        case kOpNot:
            // Below 0.5 counts as false, so not 0.4 is 1.
            value.val = value.val < 0.5 ? 1.0 : 0.0;
            break;
        case kOpMinus:
            value.val = -value.val;
            break;
        case kOpBitNot:
            value.val = static_cast<double>(~Real_Round(value.val));
            break;
        default:
            break;
    }
    return true;
}

bool Operator_Binary(ScriptRuntime& rt, const CCode& code, int32_t pos, int32_t op, const RValue& right,
                     RValue& left) {
    // Reports at pos and returns false, so each failing branch is a single return.
    auto fail = [&](const char* msg) {
        Code_Error(rt, code, pos, msg);
        return false;
    };
    const bool reals = left.isReal() && right.isReal();
    switch (op) {
        // Real_Compare treats kSymAssign as equality.
        case kSymAssign:
        case kOpEqual:
        case kOpNotEqual:
        case kOpLess:
        case kOpLessEqual:
        case kOpGreater:
        case kOpGreaterEqual: {
            double d;
            if (reals) {
                // Reals compare through their difference and are equal within 1e-13; strings hand
                // the comparison's result to Real_Compare as that difference.
                d = left.val - right.val;
            } else if (left.isString() && right.isString()) {
                d = String_CompareUtf16(left.str(), right.str());
            } else {
                return fail("Cannot compare arguments.");
            }
            // The result replaces the left operand as 1 or 0.
            left.setReal(Real_Compare(op, d) ? 1.0 : 0.0);
            return true;
        }
        case kOpPlus:
            if (reals) {
                left.val += right.val;
            } else if (left.isString() && right.isString()) {
                // The sum, passed with unit 1, is the plain byte count.
                if (!StringFits(1, left.str().size() + right.str().size())) return fail(kStringTooLongMessage);
                left.setString(left.str() + right.str());
            } else {
                return fail(TypeError(op));
            }
            return true;
        case kOpMul:
            if (reals) {
                left.val *= right.val;
            } else if (left.isReal() && right.isString()) {
                // Only a real times a string repeats. A count of 0 or less gives the empty string,
                // and a string times a real is a type error.
                const int64_t n = Real_Round(left.val);
                if (n > 0 && !StringFits(right.str().size(), static_cast<uint64_t>(n)))
                    return fail(kStringTooLongMessage);
                left.setString(Repeat(right.str(), n));
            } else {
                return fail(TypeError(op));
            }
            return true;
        default:
            break;
    }
    // Every remaining operator works on two reals only.
    const char* type_error = TypeError(op);
    if (!type_error) return fail("Internal error: unknown binary operator.");
    if (!reals) return fail(type_error);
    double& l = left.val;
    const double r = right.val;
    switch (op) {
        case kOpMinus:
            l -= r;
            break;
        case kOpDiv:
            // On failure, left keeps its value.
            if (r == 0) return fail("Division by 0.");
            l /= r;
            break;
        case kOpIntDiv:
            if (r == 0) return fail("Division by 0.");
            l = Real_TruncQuotient(l, r);
            break;
        case kOpMod:
            if (r == 0) return fail("Modulo by 0.");
            // The remainder of the truncated quotient takes the sign of the left operand: -7 mod 3
            // is -7 - (-2 x 3) = -1.
            l = l - Real_TruncQuotient(l, r) * r;
            break;
        case kOpAnd:
            // The logical operators treat 0.5 and above as true.
            l = (l >= 0.5 && r >= 0.5) ? 1 : 0;
            break;
        case kOpOr:
            l = (l >= 0.5 || r >= 0.5) ? 1 : 0;
            break;
        case kOpXor:
            l = ((l >= 0.5) != (r >= 0.5)) ? 1 : 0;
            break;
        case kOpBitOr:
            // The bitwise operators work on the rounded values.
            l = static_cast<double>(Real_Round(l) | Real_Round(r));
            break;
        case kOpBitAnd:
            l = static_cast<double>(Real_Round(l) & Real_Round(r));
            break;
        case kOpBitXor:
            l = static_cast<double>(Real_Round(l) ^ Real_Round(r));
            break;
        case kOpShl:
        case kOpShr: {
            // Only the low 8 bits of the rounded count are used. A count of 256 shifts by 0, while
            // -1 becomes 255 and, like any count of 64 or more, clears the value.
            uint64_t s = static_cast<uint64_t>(Real_Round(r)) & 0xFF;
            uint64_t bits = static_cast<uint64_t>(Real_Round(l));
            if (s >= 64) {
                bits = 0;
            } else {
                bits = op == kOpShl ? bits << s : bits >> s;
            }
            // Left shifts read the bits back as signed and right shifts as unsigned, so -8 >> 1
            // gives 2^63 - 4 rather than -4.
            l = op == kOpShl ? static_cast<double>(static_cast<int64_t>(bits)) : static_cast<double>(bits);
            break;
        }
        default:
            break;
    }
    return true;
}

}  // namespace brindle
