#pragma once
// Reading handler arguments: numeric arguments are the real field (0 for a string), string
// arguments the text (empty for a real), counts and positions rounded half to even.
#include <cstdint>
#include <string>

#include "script/value.h"

namespace brindle {

inline double Arg_Real(const RValue& v) {
    return v.isReal() ? v.val : 0.0;
}
inline int64_t Arg_Int(const RValue& v) {
    return Real_Round(Arg_Real(v));
}
// A whole number argument that must fit 32 bits (ids, indices, sizes): rounded, then clamped.
inline int32_t Arg_Int32(const RValue& v) {
    const int64_t i = Arg_Int(v);
    return static_cast<int32_t>(i < INT32_MIN ? INT32_MIN : i > INT32_MAX ? INT32_MAX : i);
}
// A Boolean argument: true at 0.5 or more.
inline bool Arg_Flag(const RValue& v) {
    return Arg_Real(v) >= 0.5;
}
inline const std::string& Arg_Str(const RValue& v) {
    return v.str();
}

}  // namespace brindle
