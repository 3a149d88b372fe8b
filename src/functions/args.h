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
inline const std::string& Arg_Str(const RValue& v) {
    return v.str();
}

}  // namespace brindle
