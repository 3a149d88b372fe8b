#pragma once
// Runtime errors of game code and built-in functions. Message texts are fixed; callers pass them
// exactly as they stand.
#include <string_view>

#include "script/functions.h"

namespace brindle {

// A failure found by a built-in function or by game code: reported with a header naming the
// action, event and object that were running. Non-fatal errors let the game go on.
void Error_ShowAction(CallContext& ctx, std::string_view message, bool fatal);

// A message that carries its own context.
void Error_Show(CallContext& ctx, std::string_view message, bool fatal);

}  // namespace brindle
