#pragma once
// The loading sequence's message for running out of memory: a file that is sound but too big for
// the machine is not reported as damaged.
#include <string_view>

namespace brindle {

inline constexpr std::string_view kMsgOutOfMemory = "Failed to load the game data. Out of memory.";

}  // namespace brindle
