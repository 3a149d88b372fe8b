#pragma once
// The one reader of the records that carry code: triggers, time lines, then objects (whose
// trigger event lists are sized from the triggers) and rooms, with the room order and the id
// counters. It runs just before that code compiles.
#include <string>

namespace brindle {

struct Game;

// False, with the kind and index of the first bad record in error, when any record fails.
bool Records_ReadResources(Game& game, std::string* error = nullptr);

}  // namespace brindle
