/*
 * Reads trigger and time-line records from the game data into game.records, keeping empty slots at
 * their indices, and copies the trigger count into the world. ReadList walks one resource list in
 * index order and skips empty entries. It rewinds each entry's record to position 0 before reading
 * it and stops at the first failure, with an error naming the kind and index. Time lines are read
 * only if every trigger was read.
 */
#include "world/records_load.h"

#include <fmt/format.h>

#include "runner/game.h"

namespace brindle {

namespace {

// Reads every entry of one resource list with read(index, entry); stops at the first failure.
template <typename F>
bool ReadList(Game& game, ResourceKind kind, std::string* error, F&& read) {
    ResourceList& list = game.data.List(kind);
    for (size_t i = 0; i < list.entries.size(); ++i) {
        auto& entry = list.entries[i];
        if (!entry) continue;
        // Rewinding lets the same record be read again on a later call.
        entry->record.SetPosition(0);
        if (!read(static_cast<int32_t>(i), *entry)) {
            if (error) *error = fmt::format("bad {} record at index {}", ResourceKind_Name(kind), i);
            return false;
        }
    }
    return true;
}

}  // namespace

bool Records_ReadResources(Game& game, std::string* error) {
    World& w = game.world;
    GameRecords& rec = game.records;
    // Both lists are cleared first, so a failed read leaves only the entries read before the
    // failure.
    rec.triggers.Clear();
    rec.timelines.Clear();
    bool ok = ReadList(game, ResourceKind::kTrigger, error, [&](int32_t i, ResourceEntry& e) {
        CTrigger t;
        if (!t.LoadFromStream(e.record)) return false;
        rec.triggers.Set(i, std::move(t));
        return true;
    });
    ok = ok && ReadList(game, ResourceKind::kTimeline, error, [&](int32_t i, ResourceEntry& e) {
             auto tl = std::make_unique<CTimeLine>();
             if (!tl->LoadFromStream(e.record)) return false;
             rec.timelines.Set(i, e.name, std::move(tl));
             return true;
         });
    if (!ok) return false;
    // Holes keep their place: a list whose last entries are empty still has that many indices.
    const size_t nt = game.data.List(ResourceKind::kTimeline).entries.size();
    // A list of five entries whose last two are empty has only index 2 filled, so index 4 is set
    // to an empty slot.
    if (nt > 0 && rec.timelines.Count() < static_cast<int32_t>(nt))
        rec.timelines.Set(static_cast<int32_t>(nt) - 1, "", nullptr);
    const size_t ng = game.data.List(ResourceKind::kTrigger).entries.size();
    if (ng > 0 && rec.triggers.Count() < static_cast<int32_t>(ng))
        rec.triggers.Set(static_cast<int32_t>(ng) - 1, std::nullopt);
    w.trigger_count = rec.triggers.Count();
    return true;
}

}  // namespace brindle
