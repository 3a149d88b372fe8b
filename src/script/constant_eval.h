#pragma once
// Game and extension constants need the language: their values are expressions compiled and run
// when they are defined.
#include <string_view>

#include "script/value.h"

namespace brindle {

struct Game;

// Compiles text as an expression and runs it on a temporary instance outside any room; false when
// it does not compile or fails to run.
bool Constant_Evaluate(Game& game, std::string_view text, RValue& value);
// The "Preparing constants" stage: defines the game's constants, evaluated by the language; a
// refused constant's message goes to standard error before loading stops.
bool Constant_PrepareAll(Game& game);

}  // namespace brindle
