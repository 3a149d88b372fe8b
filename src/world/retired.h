#pragma once
// Parts of resources that game code took away (an object's events, an event's actions) while
// they may still be running: the event runner holds references into them. They are kept alive
// here until the step has ended, when nothing can refer to them any more.
#include <memory>

namespace brindle {

struct Game;

// Keeps item alive until World_FreeRetired.
void World_Retire(const Game& game, std::shared_ptr<void> item);
// Frees what was retired; the main loop calls it between steps.
void World_FreeRetired(const Game& game);
// How many items wait to be freed (for tests).
size_t World_RetiredCount(const Game& game);

}  // namespace brindle
