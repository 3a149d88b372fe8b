#include "world/retired.h"

#include <unordered_map>
#include <vector>

namespace brindle {

namespace {

// Per game; the few games of a process (tests make many in turn) each keep one short list.
std::unordered_map<const Game*, std::vector<std::shared_ptr<void>>>& Store() {
    static std::unordered_map<const Game*, std::vector<std::shared_ptr<void>>> store;
    return store;
}

}  // namespace

void World_Retire(const Game& game, std::shared_ptr<void> item) {
    Store()[&game].push_back(std::move(item));
}

void World_FreeRetired(const Game& game) {
    auto it = Store().find(&game);
    if (it == Store().end()) return;
    // Freeing may run destructors that retire nothing, but move the list out first all the same.
    std::vector<std::shared_ptr<void>> items = std::move(it->second);
    Store().erase(it);
}

size_t World_RetiredCount(const Game& game) {
    auto it = Store().find(&game);
    return it == Store().end() ? 0 : it->second.size();
}

}  // namespace brindle
