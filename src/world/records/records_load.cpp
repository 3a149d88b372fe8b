#include "world/records/records_load.h"

#include <fmt/format.h>

#include "game/game.h"

namespace brindle {

namespace {

// Reads every entry of one resource list with read(index, entry); stops at the first failure.
template <typename F>
bool ReadList(Game& game, ResourceKind kind, std::string* error, F&& read) {
    ResourceList& list = game.data.List(kind);
    for (size_t i = 0; i < list.entries.size(); ++i) {
        auto& entry = list.entries[i];
        if (!entry) continue;
        entry->record.SetPosition(0);
        if (!read(static_cast<int32_t>(i), *entry)) {
            if (error) *error = fmt::format("bad {} record at index {}", ResourceKind_Name(kind), i);
            return false;
        }
    }
    return true;
}

// Objects and rooms: the world's named lists, holes kept in their place.
template <class T, class List>
bool ReadNamedList(Game& game, ResourceKind kind, List& to, std::string* error) {
    to.Clear();
    const size_t n = game.data.List(kind).entries.size();
    if (n > 0) to.Set(static_cast<int32_t>(n) - 1, nullptr, "");
    return ReadList(game, kind, error, [&](int32_t i, ResourceEntry& e) {
        auto item = std::make_unique<T>();
        if (!item->LoadFromStream(e.record)) return false;
        to.Set(i, std::move(item), e.name);
        return true;
    });
}

}  // namespace

bool Records_ReadResources(Game& game, std::string* error) {
    World& w = game.world;
    GameRecords& rec = game.records;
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
    if (nt > 0 && rec.timelines.Count() < static_cast<int32_t>(nt))
        rec.timelines.Set(static_cast<int32_t>(nt) - 1, "", nullptr);
    const size_t ng = game.data.List(ResourceKind::kTrigger).entries.size();
    if (ng > 0 && rec.triggers.Count() < static_cast<int32_t>(ng))
        rec.triggers.Set(static_cast<int32_t>(ng) - 1, std::nullopt);
    w.trigger_count = rec.triggers.Count();
    // Objects size their trigger event lists from the triggers read above. A world that already
    // holds objects was filled by its maker (a test or a tool) and keeps them.
    if (w.objects.Count() > 0) return true;
    if (!ReadNamedList<CObject>(game, ResourceKind::kObject, w.objects, error)) return false;
    if (!ReadNamedList<CRoomRecord>(game, ResourceKind::kRoom, w.rooms, error)) return false;
    // A stretched background layer takes the scale that fits its background to the room, when the
    // background exists and has a size; otherwise it keeps the scale it was stored with.
    auto size = [&w](int32_t index, bool width) {
        const CBackground* b = w.backgrounds.Data(index);
        return b ? (width ? b->GetWidth() : b->GetHeight()) : 0;
    };
    for (int32_t i = 0; i < w.rooms.Count(); ++i) {
        if (CRoomRecord* room = w.rooms.Data(i))
            room->ApplyStretch([&](int32_t b) { return size(b, true); }, [&](int32_t b) { return size(b, false); });
    }
    w.room_order = game.data.roomOrder;
    w.last_instance_id = game.data.lastInstanceId;
    w.last_tile_id = game.data.lastTileId;
    return true;
}

}  // namespace brindle
