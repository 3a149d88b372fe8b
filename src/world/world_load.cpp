/*
 * Fills the world's object and room lists from the game data's resource lists, then copies the
 * room order and the id counters and takes the trigger count from the loaded records. Both lists
 * load through LoadList, which keeps each entry at its index and stops at the first bad record
 * with a message.
 */
#include "world/world_load.h"

#include <fmt/format.h>

#include "runner/game.h"

namespace brindle {

namespace {

template <class T, class List>
std::optional<std::string> LoadList(const ResourceList& from, List& to, std::string_view kind) {
    to.Clear();
    // Holes keep their place: a list whose last entries are empty still has that many indices.
    if (!from.entries.empty()) to.Set(static_cast<int32_t>(from.entries.size()) - 1, nullptr, "");
    for (size_t i = 0; i < from.entries.size(); ++i) {
        const auto& entry = from.entries[i];
        if (!entry) continue;
        CStream record = entry->record;
        auto item = std::make_unique<T>();
        if (!item->LoadFromStream(record))
            return fmt::format("{} (bad {} record {}: \"{}\")", kMsgResourceData, kind, i, entry->name);
        to.Set(static_cast<int32_t>(i), std::move(item), entry->name);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> World_LoadResources(Game& game) {
    World& w = game.world;
    const GameData& data = game.data;
    // A failed object list returns at once, so the rooms are not read.
    if (auto err = LoadList<CObject>(data.List(ResourceKind::kObject), w.objects, "object")) return err;
    if (auto err = LoadList<CRoomRecord>(data.List(ResourceKind::kRoom), w.rooms, "room")) return err;
    w.room_order = data.roomOrder;
    w.last_instance_id = data.lastInstanceId;
    w.last_tile_id = data.lastTileId;
    // Taken from the trigger records, which must already be loaded when this runs.
    w.trigger_count = game.records.triggers.Count();
    return std::nullopt;
}

}  // namespace brindle
