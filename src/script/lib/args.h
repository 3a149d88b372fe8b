#pragma once
// Reading handler arguments. Every built-in function converts its arguments through these, so
// one kind of argument follows one rule wherever it appears:
//   reals      the real field; a string reads as 0
//   integers   rounded half to even (2.5 -> 2, -2.5 -> -2) into 64 bits; NaN gives 0 and the
//              infinities and huge values the 64-bit bounds
//   ids, indices, counts, sizes, keys: rounded, then clamped to 32 bits (or to a given range),
//              never wrapped, so a huge number can never come out as a valid id
//   colours    the low 24 bits of the rounded value (0xBBGGRR)
//   flags      true at 0.5 or more; a string is false
//   text       the string; a real reads as ""
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "script/value.h"

namespace brindle {

// The arguments of a handler: the first argc of them are given.
using Args = const RValue*;

inline double Arg_Real(const RValue& v) {
    return v.isReal() ? v.val : 0.0;
}

// Rounded half to even, saturated at the 64-bit bounds (NaN gives 0).
inline int64_t Arg_Int(const RValue& v) {
    return Real_Round(Arg_Real(v));
}

// Rounded, then clamped to [lo, hi].
inline int32_t Arg_Clamp(const RValue& v, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(Arg_Int(v), lo, hi));
}

// A whole number that must fit 32 bits (ids, indices, counts, sizes, keys): rounded, then
// clamped to the 32-bit range.
inline int32_t Arg_Int32(const RValue& v) {
    return Arg_Clamp(v, INT32_MIN, INT32_MAX);
}

// Truncated towards zero instead of rounded, clamped to the 32-bit range (NaN gives 0).
inline int32_t Arg_Trunc(const RValue& v) {
    const double t = std::trunc(Arg_Real(v));
    if (std::isnan(t)) return 0;
    return static_cast<int32_t>(std::clamp(t, double{INT32_MIN}, double{INT32_MAX}));
}

// A whole number kept as a real (positions compared as whole pixels, scores, time line steps).
inline double Arg_Rounded(const RValue& v) {
    return static_cast<double>(Arg_Int(v));
}

// A colour 0xBBGGRR: the low 24 bits of the rounded value, so -1 is 0xFFFFFF.
inline int32_t Arg_Colour(const RValue& v) {
    return static_cast<int32_t>(Arg_Int(v) & 0xFFFFFF);
}

// A byte (character codes, bytes written to files, attribute masks): the low 8 bits of the
// rounded value.
inline uint8_t Arg_Byte(const RValue& v) {
    return static_cast<uint8_t>(static_cast<uint64_t>(Arg_Int(v)) & 0xFF);
}

// A Boolean argument: true at 0.5 or more, false for a string (the language's own truth).
inline bool Arg_Flag(const RValue& v) {
    return RValue_IsTrue(v);
}

// The flags that must be above 0.5: 0.5 itself is false.
inline bool Arg_Above(const RValue& v) {
    return v.isReal() && v.val > 0.5;
}

// The flags that are rounded first: true when the rounded value is 1 or more, so 0.5 is false
// and 0.6 true.
inline bool Arg_RoundedFlag(const RValue& v) {
    return Arg_Int(v) >= 1;
}

// The flags that are true when the rounded value is not 0 (negative values too).
inline bool Arg_NonZero(const RValue& v) {
    return Arg_Int(v) != 0;
}

inline const std::string& Arg_Str(const RValue& v) {
    return v.str();
}

}  // namespace brindle
