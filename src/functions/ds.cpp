// Stacks, queues, lists, maps and priority queues (grids are in ds_grid.cpp, the text form in
// ds_text.cpp, the ds_ functions in ds_functions.cpp).
#include "functions/ds.h"

#include <algorithm>
#include <cmath>

namespace brindle {

// Orders two values for every search and sort below, returning -1, 0 or 1. Two reals are equal
// within precision, and a precision of 0 uses a relative tolerance: the smaller magnitude times
// 1e-12, but never below 1e-12. So 1e6 and 1e6+1e-7 are equal, with a tolerance of 1e-6. Two
// strings go to String_CompareUtf16. Any other pair gives -1 when a is a real and 1 otherwise, so
// reals sort before strings.
int CompareValues(const RValue& a, const RValue& b, double precision) {
    if (a.isReal() && b.isReal()) {
        double eps = precision;
        if (eps == 0) eps = std::max(std::min(std::fabs(a.val), std::fabs(b.val)) * 1e-12, 1e-12);
        if (std::fabs(a.val - b.val) <= eps) return 0;
        return a.val < b.val ? -1 : 1;
    }
    if (a.isString() && b.isString()) return String_CompareUtf16(a.str(), b.str());
    return a.isReal() ? -1 : 1;
}

// --- stack ---------------------------------------------------------------------------------

RValue CDS_Stack::Pop() {
    // Popping an empty stack yields a default RValue.
    if (i_val.empty()) return RValue();
    RValue v = std::move(i_val.back());
    i_val.pop_back();
    return v;
}

// --- queue ---------------------------------------------------------------------------------

void CDS_Queue::Clear() {
    // shrink_to_fit releases the slots, and both counters go back to 0, so the next Enqueue starts
    // at slot 0.
    i_val.clear();
    i_val.shrink_to_fit();
    i_first = 0;
    i_last = 0;
}

void CDS_Queue::Assign(const CDS_Queue* other) {
    // A null source empties this queue. Otherwise both counters and every slot, dead and stale
    // ones included, are copied.
    if (!other) {
        Clear();
        return;
    }
    i_first = other->i_first;
    i_last = other->i_last;
    i_val = other->i_val;
}

void CDS_Queue::Enqueue(const RValue& v) {
    // i_first is the slot the next value goes into and i_last the slot read next, so the live
    // values are i_val[i_last..i_first). When the write slot is past the end, the vector grows to
    // 16 slots beyond it.
    if (static_cast<size_t>(i_first) >= i_val.size()) i_val.resize(static_cast<size_t>(i_first) + 16);
    i_val[static_cast<size_t>(i_first)] = v;
    ++i_first;
}

RValue CDS_Queue::Dequeue() {
    RValue result;
    // An empty queue returns a default RValue, but the compaction check below still runs.
    if (!Empty()) {
        result = i_val[static_cast<size_t>(i_last)];
        ++i_last;
    }
    // Compact only when many dead slots lie before the head, so removal is not a shift each time.
    // Slots above the new end keep stale copies; the written text shows them.
    if (i_last > 16 && i_last > i_first / 2) {
        // Example: with i_first 40 and i_last 21 (21 > 16 and 21 > 20), the 19 live values move
        // down to slots 0..18, i_first becomes 19 and i_last becomes 0.
        const int32_t live = i_first - i_last;
        for (int32_t k = 0; k < live; ++k) i_val[static_cast<size_t>(k)] = i_val[static_cast<size_t>(i_last + k)];
        i_first -= i_last;
        i_last = 0;
    }
    return result;
}

// --- list ----------------------------------------------------------------------------------

void CDS_List::Insert(int64_t pos, const RValue& v) {
    // pos may equal the size, which appends. Any other position outside 0..size is ignored without
    // a message.
    if (pos < 0 || pos > static_cast<int64_t>(i_val.size())) return;
    i_val.insert(i_val.begin() + pos, v);
}

void CDS_List::Replace(int64_t pos, const RValue& v) {
    // Only existing positions 0..size-1 are replaced; any other position changes nothing.
    if (pos < 0 || pos >= static_cast<int64_t>(i_val.size())) return;
    i_val[static_cast<size_t>(pos)] = v;
}

void CDS_List::Delete(int64_t pos) {
    // Erasing shifts every later element down one place; a position outside the list changes
    // nothing.
    if (pos < 0 || pos >= static_cast<int64_t>(i_val.size())) return;
    i_val.erase(i_val.begin() + pos);
}

int32_t CDS_List::Find(const RValue& v, double precision) const {
    // Linear scan from the front that returns the first element equal to v within precision, or
    // -1.
    for (size_t i = 0; i < i_val.size(); ++i) {
        if (CompareValues(i_val[i], v, precision) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

RValue CDS_List::GetValue(int64_t pos) const {
    // A position outside the list yields a default RValue.
    if (pos < 0 || pos >= static_cast<int64_t>(i_val.size())) return RValue();
    return i_val[static_cast<size_t>(pos)];
}

// Insertion sort: stable when ascending; descending also moves an element past equal neighbours,
// so equal elements come out in reverse order. Games see that order, so it is kept.
void CDS_List::Sort(bool ascend, double precision) {
    const size_t n = i_val.size();
    for (size_t i = 1; i < n; ++i) {
        for (size_t j = i; j >= 1; --j) {
            int c = CompareValues(i_val[j - 1], i_val[j], precision);
            // Ascending keeps swapping while the left element is greater; descending keeps
            // swapping while it is less or equal. Example, descending on two equal values: c is 0,
            // (c > 0) equals ascend, so they swap.
            if ((c > 0) != ascend) break;
            std::swap(i_val[j - 1], i_val[j]);
        }
    }
}

void CDS_List::Shuffle(const DsRandom& random) {
    // Makes 8 * n swaps, each between two positions drawn with random(n); the two may be the same.
    // An empty list draws nothing.
    const int32_t n = Size();
    for (int64_t k = 0; k < int64_t{8} * n; ++k) {
        int32_t a = random(n);
        int32_t b = random(n);
        std::swap(i_val[static_cast<size_t>(a)], i_val[static_cast<size_t>(b)]);
    }
}

// --- map storage ---------------------------------------------------------------------------

namespace {
// A chunk that grows past this many entries is split in two.
constexpr size_t kChunkMax = 256;
}

// Returns the chunk holding overall position i. starts_[c] is the overall position of chunk c's
// first entry, so the answer is the last chunk whose start is not above i, found by upper_bound
// minus one. At least one chunk must exist. With more than 64 chunks the search is narrowed around
// i * chunks / count_: position 6400 of 12800 entries in 100 chunks guesses 50 and searches chunks
// 18..82. The window is used only when it brackets i.
size_t DsMapStore::ChunkOf(int32_t i) const {
    // Chunks mostly hold about as many entries each: a guess from the average size, checked
    // and searched near there, usually finds it in a few steps.
    const size_t n = starts_.size();
    auto lo = starts_.begin(), hi = starts_.end();
    if (n > 64 && count_ > 0) {
        const size_t guess = static_cast<size_t>(static_cast<int64_t>(i) * static_cast<int64_t>(n) / count_);
        const size_t a = guess > 32 ? guess - 32 : 0;
        const size_t b = guess + 32 < n ? guess + 32 : n;
        if (starts_[a] <= i && (b == n || starts_[b] > i)) {
            lo = starts_.begin() + static_cast<ptrdiff_t>(a);
            hi = starts_.begin() + static_cast<ptrdiff_t>(b);
        }
    }
    auto it = std::upper_bound(lo, hi, i);
    return static_cast<size_t>(it - starts_.begin()) - 1;
}

const DsMapStore::Entry& DsMapStore::At(int32_t i) const {
    // Entry i of the whole map, for 0 <= i < count; its offset within the chunk is i minus the
    // chunk's start.
    size_t c = ChunkOf(i);
    return chunks_[c][static_cast<size_t>(i - starts_[c])];
}

DsMapStore::Entry& DsMapStore::At(int32_t i) {
    size_t c = ChunkOf(i);
    return chunks_[c][static_cast<size_t>(i - starts_[c])];
}

// Rebuilds starts_ from chunk from onward. Chunk 0 starts at 0, and each later chunk starts at the
// previous start plus the previous chunk's size. starts_ must already hold one slot per chunk.
void DsMapStore::Renumber(size_t from) {
    for (size_t c = from; c < chunks_.size(); ++c) {
        starts_[c] = c == 0 ? 0 : starts_[c - 1] + static_cast<int32_t>(chunks_[c - 1].size());
    }
}

void DsMapStore::Insert(int32_t pos, Entry e) {
    // The first insert into an empty store creates a single chunk with start 0.
    if (chunks_.empty()) {
        chunks_.emplace_back();
        starts_.push_back(0);
    }
    // A position at the very end goes into the last chunk.
    size_t c = pos >= count_ ? chunks_.size() - 1 : ChunkOf(pos);
    std::vector<Entry>& chunk = chunks_[c];
    chunk.insert(chunk.begin() + (pos - starts_[c]), std::move(e));
    ++count_;
    // A chunk reaching 257 entries splits: the entries from offset 128 move into a new chunk right
    // after it, leaving 128 and 129. Renumbering from the new chunk also applies the one-place
    // shift to every later chunk, so the increment loop is skipped.
    if (chunk.size() > kChunkMax) {
        std::vector<Entry> upper(std::make_move_iterator(chunk.begin() + kChunkMax / 2),
                                 std::make_move_iterator(chunk.end()));
        chunk.resize(kChunkMax / 2);
        chunks_.insert(chunks_.begin() + static_cast<ptrdiff_t>(c) + 1, std::move(upper));
        starts_.insert(starts_.begin() + static_cast<ptrdiff_t>(c) + 1, 0);
        Renumber(c + 1);
        return;
    }
    // The chunks after it start one later.
    int32_t* const s = starts_.data();
    for (size_t k = c + 1; k < starts_.size(); ++k) ++s[k];
}

void DsMapStore::Erase(int32_t pos) {
    // pos must name an existing entry. A chunk left empty is removed and the later starts are
    // rebuilt; otherwise every later chunk starts one earlier. Chunks are never merged.
    size_t c = ChunkOf(pos);
    std::vector<Entry>& chunk = chunks_[c];
    chunk.erase(chunk.begin() + (pos - starts_[c]));
    --count_;
    if (chunk.empty()) {
        chunks_.erase(chunks_.begin() + static_cast<ptrdiff_t>(c));
        starts_.erase(starts_.begin() + static_cast<ptrdiff_t>(c));
        Renumber(c);
    } else {
        int32_t* const s = starts_.data();
        for (size_t k = c + 1; k < starts_.size(); ++k) --s[k];
    }
}

void DsMapStore::Clear() {
    chunks_.clear();
    starts_.clear();
    count_ = 0;
}

// --- map -----------------------------------------------------------------------------------

// Both searches halve the range while it holds more than 8 keys, then scan. They run on the
// stored order as it is (a map read from text is not re-sorted).
int32_t CDS_Map::FindFirstNotLess(const RValue& k, double precision) const {
    // The first position whose key is not less than k, or -1 when every key is less or the map is
    // empty (hi is then -1, below lo). The answer stays inside lo..hi while the range narrows to
    // at most 8 keys for the scan.
    int32_t lo = 0, hi = store_.Size() - 1;
    while (hi - lo > 7) {
        int32_t mid = (lo + hi) / 2;
        if (CompareValues(store_.At(mid).key, k, precision) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (hi < lo) return -1;
    for (int32_t i = lo; i <= hi; ++i) {
        if (CompareValues(store_.At(i).key, k, precision) >= 0) return i;
    }
    return -1;
}

int32_t CDS_Map::FindLastNotGreater(const RValue& k, double precision) const {
    // The last position whose key is not greater than k, or -1 when every key is greater. lo moves
    // to mid, not past it, yet the range still shrinks: with 9 or more keys, mid is at least lo +
    // 4.
    int32_t lo = 0, hi = store_.Size() - 1;
    while (hi - lo > 7) {
        int32_t mid = (lo + hi) / 2;
        if (CompareValues(store_.At(mid).key, k, precision) > 0) {
            hi = mid - 1;
        } else {
            lo = mid;
        }
    }
    if (hi < lo) return -1;
    for (int32_t i = hi; i >= lo; --i) {
        if (CompareValues(store_.At(i).key, k, precision) <= 0) return i;
    }
    return -1;
}

int32_t CDS_Map::Locate(const RValue& k, double precision) const {
    // With duplicate keys this finds the first of them, so Replace, Delete and Find act only on
    // that first entry.
    int32_t i = FindFirstNotLess(k, precision);
    if (i < 0 || CompareValues(store_.At(i).key, k, precision) != 0) return -1;
    return i;
}

// Adding a key that is already there keeps both entries, the new one after the old.
void CDS_Map::Add(const RValue& key, const RValue& v, double precision) {
    // Example: with keys 1, 3, 3, 5, adding 3 finds the last key not greater at position 2, so the
    // new entry goes to position 3, after both 3s.
    int32_t p = FindLastNotGreater(key, precision) + 1;
    store_.Insert(p, {key, v});
}

void CDS_Map::Replace(const RValue& key, const RValue& v, double precision) {
    // An absent key changes nothing, here and in Delete.
    int32_t i = Locate(key, precision);
    if (i >= 0) store_.At(i).val = v;
}

void CDS_Map::Delete(const RValue& key, double precision) {
    int32_t i = Locate(key, precision);
    if (i >= 0) store_.Erase(i);
}

bool CDS_Map::Exists(const RValue& key, double precision) const {
    return Locate(key, precision) >= 0;
}

RValue CDS_Map::Find(const RValue& key, double precision) const {
    int32_t i = Locate(key, precision);
    return i >= 0 ? store_.At(i).val : RValue();
}

RValue CDS_Map::FindPrevious(const RValue& key, double precision) const {
    // The key just before the first key not less than k, or the last key when every key is less.
    // With keys 1, 3, 5: k 4 gives 3, k 9 gives 5, and k 1 gives a default RValue.
    int32_t i = FindFirstNotLess(key, precision);
    int32_t p = i == -1 ? store_.Size() - 1 : i - 1;
    return p >= 0 ? store_.At(p).key : RValue();
}

RValue CDS_Map::FindNext(const RValue& key, double precision) const {
    // The key just after the last key not greater than k, which is the first key when every key is
    // greater. With keys 1, 3, 5: k 3 gives 5, k 0 gives 1, and k 5 gives a default RValue.
    int32_t i = FindLastNotGreater(key, precision) + 1;
    return i < store_.Size() ? store_.At(i).key : RValue();
}

// --- priority queue ------------------------------------------------------------------------

void CDS_Priority::Assign(const CDS_Priority* other) {
    // i_val and i_priority are parallel: entry i's value and priority share index i. A null source
    // empties this queue.
    if (!other) {
        Clear();
        return;
    }
    i_val = other->i_val;
    i_priority = other->i_priority;
}

int32_t CDS_Priority::IndexOf(const RValue& v, double precision) const {
    // Matches on the value, not the priority. The first match wins, so Change, Find and Delete
    // affect only that entry.
    for (size_t i = 0; i < i_val.size(); ++i) {
        if (CompareValues(i_val[i], v, precision) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

void CDS_Priority::Change(const RValue& v, const RValue& p, double precision) {
    int32_t i = IndexOf(v, precision);
    if (i >= 0) i_priority[static_cast<size_t>(i)] = p;
}

RValue CDS_Priority::Find(const RValue& v, double precision) const {
    int32_t i = IndexOf(v, precision);
    return i >= 0 ? i_priority[static_cast<size_t>(i)] : RValue();
}

void CDS_Priority::RemoveAt(int32_t i) {
    // The last entry fills the hole; the order of entries carries no meaning.
    size_t last = i_val.size() - 1;
    // i must be a valid index in a non-empty queue. Moving the last entry into the hole renumbers
    // it, which can change which of several equal priorities Best meets first.
    if (static_cast<size_t>(i) != last) {
        i_val[static_cast<size_t>(i)] = std::move(i_val[last]);
        i_priority[static_cast<size_t>(i)] = std::move(i_priority[last]);
    }
    i_val.pop_back();
    i_priority.pop_back();
}

void CDS_Priority::Delete(const RValue& v, double precision) {
    int32_t i = IndexOf(v, precision);
    if (i >= 0) RemoveAt(i);
}

int32_t CDS_Priority::Best(double precision, int sign) const {
    // Linear scan for the lowest priority (sign < 0) or the highest (any other sign), giving -1
    // when empty. Only a strictly better priority replaces the current best, so among equal
    // priorities, or ones within precision, the lowest index is chosen.
    if (i_val.empty()) return -1;
    int32_t best = 0;
    for (size_t i = 1; i < i_priority.size(); ++i) {
        int c = CompareValues(i_priority[i], i_priority[static_cast<size_t>(best)], precision);
        if (sign < 0 ? c < 0 : c > 0) best = static_cast<int32_t>(i);
    }
    return best;
}

RValue CDS_Priority::Take(int32_t best) {
    // Copies the value at best, then removes that entry. The -1 that Best gives for an empty queue
    // yields a default RValue.
    if (best < 0) return RValue();
    RValue v = i_val[static_cast<size_t>(best)];
    RemoveAt(best);
    return v;
}

RValue CDS_Priority::FindMin(double precision) const {
    // FindMin and FindMax return the chosen value without removing it; an empty queue gives a
    // default RValue.
    int32_t b = Best(precision, -1);
    return b >= 0 ? i_val[static_cast<size_t>(b)] : RValue();
}

RValue CDS_Priority::FindMax(double precision) const {
    int32_t b = Best(precision, 1);
    return b >= 0 ? i_val[static_cast<size_t>(b)] : RValue();
}

}  // namespace brindle
