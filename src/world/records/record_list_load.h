#pragma once
// Filling a resource list from the game data's records: a slot for every index, holes stay empty,
// and the first record that does not read names itself in the error.
#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>

#include "game/gamedata.h"
#include "stream/stream.h"
#include "world/named_list.h"

namespace brindle {

template <class T>
std::optional<std::string> NamedList_LoadRecords(NamedList<T>& out, const ResourceList& list, const char* kind) {
    out.Clear();
    if (!list.entries.empty()) out.Set(static_cast<int32_t>(list.entries.size()) - 1, nullptr, "");
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const auto& entry = list.entries[i];
        if (!entry) continue;
        CStream record = entry->record;
        record.SetPosition(0);
        auto item = std::make_unique<T>();
        bool ok = false;
        try {
            ok = item->LoadFromStream(record);
        } catch (const StreamError&) {
            ok = false;
        }
        if (!ok) return fmt::format("bad {} record {}: \"{}\"", kind, i, entry->name);
        out.Set(static_cast<int32_t>(i), std::move(item), entry->name);
    }
    return std::nullopt;
}

}  // namespace brindle
