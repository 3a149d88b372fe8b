#pragma once
// The language's own built-in variables: script arguments and the error variables. Their rows are
// in the table of built-in variables with everyone else's.
#include <cstdint>

#include "script/variables.h"

namespace brindle {

struct Game;
struct CInstance;

// argument0 .. argument15 (N from 0 to 15).
template <int N>
bool Variables_GetArgument(Game& game, CInstance* inst, int64_t arrind, RValue& out);
template <int N>
bool Variables_SetArgument(Game& game, CInstance* inst, int64_t arrind, const RValue& val);
// argument[i]
bool Variables_GetArgumentArray(Game& game, CInstance* inst, int64_t arrind, RValue& out);
bool Variables_SetArgumentArray(Game& game, CInstance* inst, int64_t arrind, const RValue& val);
bool Variables_GetArgCount(Game& game, CInstance* inst, int64_t arrind, RValue& out);
bool Variables_GetArgRelative(Game& game, CInstance* inst, int64_t arrind, RValue& out);
bool Variables_GetErrorOccurred(Game& game, CInstance* inst, int64_t arrind, RValue& out);
bool Variables_SetErrorOccurred(Game& game, CInstance* inst, int64_t arrind, const RValue& val);
bool Variables_GetErrorLast(Game& game, CInstance* inst, int64_t arrind, RValue& out);
bool Variables_SetErrorLast(Game& game, CInstance* inst, int64_t arrind, const RValue& val);

}  // namespace brindle
