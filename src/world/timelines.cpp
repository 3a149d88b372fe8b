/*
 * Keeps time lines and a table of them. Each time line holds moments as two parallel arrays:
 * sorted step numbers in s_step and action lists in s_event at the same index. The table stores
 * time lines by index with names, and empty slots are allowed. Loading checks the version and
 * counts, rejects moments that are not strictly increasing, and turns any error except running out
 * of memory into a false return. TimeLine_AdvanceOne moves a cursor's position by its speed and
 * runs every moment passed over, forwards or backwards, looking each one up again before running
 * it.
 */
#include "world/timelines.h"

#include <new>
#include <algorithm>

#include "world/records/record_io.h"

namespace brindle {

void CTimeLine::Clear() {
    s_event.clear();
    s_step.clear();
}

bool CTimeLine::LoadFromStream(CStream& str) {
    Clear();
    try {
        Record_ExpectVersion(str, kTimeLineVersion);
        // A moment is its number and an event record of at least two integers.
        int32_t m = Record_ReadCount(str, 12);
        s_step.reserve(static_cast<size_t>(m));
        s_event.reserve(static_cast<size_t>(m));
        for (int32_t i = 0; i < m; ++i) {
            int32_t moment = str.ReadInteger();
            // Strictly increasing steps keep the binary searches in Find and AddMoment valid; a
            // repeated moment also fails here.
            if (!s_step.empty() && moment <= s_step.back()) throw RecordError("moments out of order");
            s_step.push_back(moment);
            // The event is pushed before it is read, so both arrays stay the same length even when
            // reading fails.
            s_event.emplace_back();
            if (!s_event.back().LoadFromStream(str)) throw RecordError("bad moment record");
        }
        return true;
    } catch (const std::bad_alloc&) {
        throw;  // not a bad record: loading reports it as out of memory
    } catch (const std::exception&) {
        // Any other failure leaves the time line empty rather than half loaded.
        Clear();
        return false;
    }
}

void CTimeLine::WriteToStream(CStream& str) const {
    str.WriteInteger(kTimeLineVersion);
    str.WriteInteger(Count());
    for (size_t i = 0; i < s_step.size(); ++i) {
        str.WriteInteger(s_step[i]);
        s_event[i].WriteToStream(str);
    }
}

// Binary search over the sorted steps; -1 when no moment has exactly that number.
int32_t CTimeLine::Find(int32_t moment) const {
    auto it = std::lower_bound(s_step.begin(), s_step.end(), moment);
    return it != s_step.end() && *it == moment ? static_cast<int32_t>(it - s_step.begin()) : -1;
}

// Returns the index of the first moment at or after p, or Count() when all come before it: with
// steps 10, 20 and 30, p 15 gives 1 and p 35 gives 3.
int32_t CTimeLine::FindLarger(double p) const {
    if (s_step.empty()) return -1;
    auto it = std::find_if(s_step.begin(), s_step.end(), [p](int32_t m) { return m >= p; });
    return static_cast<int32_t>(it - s_step.begin());
}

// Returns the index of the last moment at or before p, or -1 when there is none: with steps 10, 20
// and 30, p 25 gives 1 and p 5 gives -1.
int32_t CTimeLine::FindSmaller(double p) const {
    if (s_step.empty() || s_step.front() > p) return -1;
    int32_t last = -1;
    for (int32_t i = 0; i < Count() && s_step[static_cast<size_t>(i)] <= p; ++i) last = i;
    return last;
}

// Returns the moment's index, inserting an empty event at its sorted place when it is new; adding
// an existing moment keeps its actions.
int32_t CTimeLine::AddMoment(int32_t moment) {
    auto it = std::lower_bound(s_step.begin(), s_step.end(), moment);
    auto at = it - s_step.begin();
    if (it == s_step.end() || *it != moment) {
        s_step.insert(it, moment);
        s_event.insert(s_event.begin() + at, CEvent());
    }
    return static_cast<int32_t>(at);
}

void CTimeLine::DeleteMoment(int32_t moment) {
    int32_t i = Find(moment);
    if (i < 0) return;
    s_step.erase(s_step.begin() + i);
    s_event.erase(s_event.begin() + i);
}

CEvent* CTimeLine::MomentEvent(int32_t index) {
    return index >= 0 && index < Count() ? &s_event[static_cast<size_t>(index)] : nullptr;
}

}  // namespace brindle

namespace brindle {

bool TimeLineTable::Exists(int32_t index) const {
    return Get(index) != nullptr;
}

CTimeLine* TimeLineTable::Get(int32_t index) const {
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

// Empty slots read as "<undefined>" whatever name is stored.
std::string TimeLineTable::Name(int32_t index) const {
    return Exists(index) ? names_[static_cast<size_t>(index)] : "<undefined>";
}

// Linear search returning the first match; empty slots never match.
int32_t TimeLineTable::Find(std::string_view name) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (Exists(i) && names_[static_cast<size_t>(i)] == name) return i;
    return -1;
}

// Grows both arrays to fit the index, leaving empty slots between; negative indexes are ignored,
// and a null time line makes the slot empty.
void TimeLineTable::Set(int32_t index, std::string name, std::unique_ptr<CTimeLine> tl) {
    if (index < 0) return;
    if (index >= Count()) {
        items_.resize(static_cast<size_t>(index) + 1);
        names_.resize(static_cast<size_t>(index) + 1);
    }
    items_[static_cast<size_t>(index)] = std::move(tl);
    names_[static_cast<size_t>(index)] = std::move(name);
}

int32_t TimeLineTable::Add() {
    int32_t index = Count();
    Set(index, "__newtimeline" + std::to_string(index), std::make_unique<CTimeLine>());
    return index;
}

// Empties the slot without shrinking the table, so later indexes keep their time lines.
bool TimeLineTable::Delete(int32_t index) {
    if (!Exists(index)) return false;
    items_[static_cast<size_t>(index)].reset();
    names_[static_cast<size_t>(index)].clear();
    return true;
}

void TimeLineTable::Clear() {
    items_.clear();
    names_.clear();
}

// Each entry is a nested block that starts with an exists flag, and a missing entry sets an empty
// slot so indexes match the file. A bad time line fails the whole section, with the table holding
// what was read so far.
bool TimeLine_LoadSection(CStream& str, TimeLineTable& table) {
    table.Clear();
    try {
        Record_ExpectVersion(str, 800);
        int32_t n = Record_ReadCount(str, 4);
        for (int32_t i = 0; i < n; ++i) {
            CStream block = str.ReadStreamC();
            if (!block.ReadBoolean()) {
                table.Set(i, "", nullptr);
                continue;
            }
            std::string name = block.ReadString();
            auto tl = std::make_unique<CTimeLine>();
            if (!tl->LoadFromStream(block)) return false;
            table.Set(i, std::move(name), std::move(tl));
        }
        return true;
    } catch (const std::bad_alloc&) {
        throw;  // not a bad record: loading reports it as out of memory
    } catch (const std::exception&) {
        return false;
    }
}

// Writes the format TimeLine_LoadSection reads: every slot, with empty ones written as a false
// flag only.
void TimeLine_WriteSection(CStream& str, const TimeLineTable& table) {
    str.WriteInteger(800);
    str.WriteInteger(table.Count());
    for (int32_t i = 0; i < table.Count(); ++i) {
        CStream block;
        block.WriteBoolean(table.Exists(i));
        if (table.Exists(i)) {
            block.WriteString(table.Name(i));
            table.Get(i)->WriteToStream(block);
        }
        str.WriteStreamC(block);
    }
}

void TimeLine_AdvanceOne(const TimeLineTable& table, TimeLineCursor c, const MomentPerformer& perform,
                         const std::function<bool()>& pending) {
    const int32_t tlindex = c.index;
    const CTimeLine* tl = table.Get(tlindex);
    // Nothing runs for a missing or empty time line, a cursor that is not running, or speed 0.
    if (!tl || tl->Count() == 0 || !c.running || c.speed == 0) return;
    // The range is fixed before anything runs; each moment is looked up again when its turn
    // comes, since actions may change the time line.
    auto run = [&](int32_t k) {
        // A moment whose turn comes while pending() is true is skipped; pending is asked again for
        // each later moment.
        if (pending()) return;
        const CTimeLine* now = table.Get(tlindex);
        if (!now || k < 0 || k >= now->Count()) return;
        // A copy, because the moment's own actions may add or delete moments of this time line.
        const CEvent actions = now->s_event[static_cast<size_t>(k)];
        perform(tlindex, now->s_step[static_cast<size_t>(k)], actions);
    };
    if (c.speed > 0) {
        // Forward runs cover moments in [old position, new position). Example: steps 10, 20 and
        // 30, position 5, speed 10 give b = 0, position 15 and e = 1, so moment 10 runs.
        int32_t b = tl->FindLarger(c.position);
        c.position += c.speed;
        int32_t e = tl->FindLarger(c.position);
        for (int32_t k = b; k < e; ++k) run(k);
        const CTimeLine* now = table.Get(tlindex);
        // With loop set, a position past the last moment goes back to 0.
        if (c.loop && now && now->Count() > 0 && now->s_step.back() < c.position) c.position = 0;
    } else {
        // Backward runs cover moments in (new position, old position], last to first. Example:
        // steps 10, 20 and 30, position 25, speed -10 give b = 1, position 15 and e = 0, so moment
        // 20 runs.
        int32_t b = tl->FindSmaller(c.position);
        c.position += c.speed;
        int32_t e = tl->FindSmaller(c.position);
        for (int32_t k = b; k > e; --k) run(k);
        const CTimeLine* now = table.Get(tlindex);
        // With loop set, a position below 0 jumps to the last moment's step.
        if (c.loop && now && now->Count() > 0 && c.position < 0) c.position = now->s_step.back();
    }
}

}  // namespace brindle
