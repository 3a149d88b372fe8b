// Maps: the ordered store of entries, the hash index of maps whose keys allow one, and the
// searches. Every answer is the one of the ordered search (halve while more than 8 keys are left,
// then scan) on the stored order; the index only answers where it cannot differ from it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "data/ds.h"
#include "data/ds_map_index.h"

namespace brindle {

namespace {

constexpr size_t kChunkMax = 256;
constexpr double kMaxIndexable = 549755813888.0;  // 2^39

// Below a precision of 1 no two different indexable keys are equal (NaN and infinity fail).
bool ExactPrecision(double precision) {
    return precision >= 0 && precision < 1;
}

// The order of different indexable keys: reals by value, then strings by UTF-16 units.
bool KeyLess(const RValue& a, const RValue& b) {
    if (a.isReal() != b.isReal()) return a.isReal();
    if (a.isReal()) return a.val < b.val;
    return String_CompareUtf16(a.str(), b.str()) < 0;
}

}  // namespace

bool DsMap_IndexableKey(const RValue& k) {
    // The cast is exact for every whole number in range (and the range check comes first).
    return k.isString() ||
           (std::fabs(k.val) <= kMaxIndexable && static_cast<double>(static_cast<int64_t>(k.val)) == k.val);
}

// --- map storage ---------------------------------------------------------------------------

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
    size_t c = ChunkOf(i);
    return chunks_[c][static_cast<size_t>(i - starts_[c])];
}

DsMapStore::Entry& DsMapStore::At(int32_t i) {
    size_t c = ChunkOf(i);
    return chunks_[c][static_cast<size_t>(i - starts_[c])];
}

void DsMapStore::Renumber(size_t from) {
    for (size_t c = from; c < chunks_.size(); ++c) {
        starts_[c] = c == 0 ? 0 : starts_[c - 1] + static_cast<int32_t>(chunks_[c - 1].size());
    }
}

void DsMapStore::Insert(int32_t pos, Entry e) {
    if (chunks_.empty()) {
        chunks_.emplace_back();
        starts_.push_back(0);
    }
    // A position at the very end goes into the last chunk.
    size_t c = pos >= count_ ? chunks_.size() - 1 : ChunkOf(pos);
    std::vector<Entry>& chunk = chunks_[c];
    chunk.insert(chunk.begin() + (pos - starts_[c]), std::move(e));
    ++count_;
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

// --- searches and index upkeep -------------------------------------------------------------

// Both searches halve the range while it holds more than 8 keys, then scan. They run on the
// stored order as it is (a map read from text is not re-sorted).
int32_t DsMapOps::FirstNotLess(const CDS_Map& m, const RValue& k, double precision) {
    const DsMapStore& st = m.store_;
    int32_t lo = 0, hi = st.Size() - 1;
    while (hi - lo > 7) {
        int32_t mid = (lo + hi) / 2;
        if (CompareValues(st.At(mid).key, k, precision) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (hi < lo) return -1;
    for (int32_t i = lo; i <= hi; ++i) {
        if (CompareValues(st.At(i).key, k, precision) >= 0) return i;
    }
    return -1;
}

int32_t DsMapOps::LastNotGreater(const CDS_Map& m, const RValue& k, double precision) {
    const DsMapStore& st = m.store_;
    int32_t lo = 0, hi = st.Size() - 1;
    while (hi - lo > 7) {
        int32_t mid = (lo + hi) / 2;
        if (CompareValues(st.At(mid).key, k, precision) > 0) {
            hi = mid - 1;
        } else {
            lo = mid;
        }
    }
    if (hi < lo) return -1;
    for (int32_t i = hi; i >= lo; --i) {
        if (CompareValues(st.At(i).key, k, precision) <= 0) return i;
    }
    return -1;
}

int32_t DsMapOps::Locate(const CDS_Map& m, const RValue& k, double precision) {
    int32_t i = FirstNotLess(m, k, precision);
    if (i < 0 || CompareValues(m.store_.At(i).key, k, precision) != 0) return -1;
    return i;
}

// An indexed map's store is rebuilt, sorted, when a search by order needs it after keys were
// added without it.
void DsMapOps::EnsureOrdered(const CDS_Map& m) {
    DsMapIndex& x = *m.index_;
    x.adds_unseen = 0;
    if (x.ordered) return;
    std::vector<RValue> keys;
    keys.reserve(static_cast<size_t>(x.table.Size()));
    x.table.ForEach([&](const RValue& key, const RValue&) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end(), KeyLess);
    m.store_.Clear();
    for (size_t i = 0; i < keys.size(); ++i) m.store_.Insert(static_cast<int32_t>(i), {std::move(keys[i]), RValue()});
    x.ordered = true;
}

const DsMapStore& DsMapOps::Ordered(const CDS_Map& m) {
    if (m.index_) EnsureOrdered(m);
    return m.store_;
}

const RValue& DsMapOps::ValueAt(const CDS_Map& m, int32_t i) {
    const RValue& key = m.store_.At(i).key;
    return m.index_ ? *m.index_->table.Find(key) : m.store_.At(i).val;
}

// The value of the first key equal to k, or null.
RValue* DsMapOps::ValueOf(const CDS_Map& m, const RValue& k, double precision) {
    if (m.index_ && ExactPrecision(precision) && DsMap_IndexableKey(k)) {
        return m.index_->table.Find(k);
    }
    Ordered(m);
    const int32_t i = Locate(m, k, precision);
    if (i < 0) return nullptr;
    DsMapStore::Entry& e = m.store_.At(i);
    return m.index_ ? m.index_->table.Find(e.key) : &e.val;
}

// Keeps the map's entries in the store alone, values included: for keys the index cannot hold.
void DsMapOps::Unindex(CDS_Map& m) {
    EnsureOrdered(m);
    DsKeyTable& table = m.index_->table;
    for (int32_t i = 0; i < m.store_.Size(); ++i) {
        DsMapStore::Entry& e = m.store_.At(i);
        e.val = std::move(*table.Find(e.key));
    }
    m.index_.reset();
}

void DsMapOps::Adopt(CDS_Map& m, DsMapStore store) {
    bool indexable = true;
    for (int32_t i = 0; i < store.Size() && indexable; ++i) {
        const RValue& k = store.At(i).key;
        indexable = DsMap_IndexableKey(k) && (i == 0 || KeyLess(store.At(i - 1).key, k));
    }
    m.index_.reset();
    if (indexable) {
        auto index = std::make_unique<DsMapIndex>();
        for (int32_t i = 0; i < store.Size(); ++i) {
            DsMapStore::Entry& e = store.At(i);
            index->table.TryInsert(e.key, e.val);
            e.val = RValue();
        }
        index->ordered = true;
        m.index_ = std::move(index);
    }
    m.store_ = std::move(store);
}

// --- map -----------------------------------------------------------------------------------

CDS_Map::CDS_Map() : index_(std::make_unique<DsMapIndex>()) {}
CDS_Map::~CDS_Map() = default;
CDS_Map::CDS_Map(const CDS_Map& other)
    : store_(other.store_), index_(other.index_ ? std::make_unique<DsMapIndex>(*other.index_) : nullptr) {}
CDS_Map::CDS_Map(CDS_Map&& other) noexcept = default;
CDS_Map& CDS_Map::operator=(CDS_Map&& other) noexcept = default;

CDS_Map& CDS_Map::operator=(const CDS_Map& other) {
    if (this != &other) {
        store_ = other.store_;
        index_ = other.index_ ? std::make_unique<DsMapIndex>(*other.index_) : nullptr;
    }
    return *this;
}

void CDS_Map::Clear() {
    store_.Clear();
    index_ = std::make_unique<DsMapIndex>();
}

void CDS_Map::Assign(const CDS_Map* other) {
    if (!other) {
        Clear();
    } else {
        *this = *other;
    }
}

int32_t CDS_Map::Size() const {
    return index_ ? index_->table.Size() : store_.Size();
}

// Adding a key that is already there keeps both entries, the new one after the old.
void CDS_Map::Add(const RValue& key, const RValue& v, double precision) {
    if (index_ && ExactPrecision(precision) && DsMap_IndexableKey(key)) {
        DsMapIndex& x = *index_;
        if (x.table.TryInsert(key, v)) {
            if (!x.ordered) return;
            // A long run of adds with no search by order in between drops the store; it is sorted
            // again when needed, for less than the adds would have cost to keep it.
            if (++x.adds_unseen > x.table.Size() / 4 + 64) {
                store_.Clear();
                x.ordered = false;
                return;
            }
            store_.Insert(DsMapOps::LastNotGreater(*this, key, precision) + 1, {key, RValue()});
            return;
        }
    }
    if (index_) DsMapOps::Unindex(*this);
    store_.Insert(DsMapOps::LastNotGreater(*this, key, precision) + 1, {key, v});
}

void CDS_Map::Replace(const RValue& key, const RValue& v, double precision) {
    if (RValue* old = DsMapOps::ValueOf(*this, key, precision)) *old = v;
}

void CDS_Map::Delete(const RValue& key, double precision) {
    if (!index_) {
        int32_t i = DsMapOps::Locate(*this, key, precision);
        if (i >= 0) store_.Erase(i);
        return;
    }
    DsMapIndex& x = *index_;
    if (!x.ordered && ExactPrecision(precision) && DsMap_IndexableKey(key)) {
        x.table.Erase(key);
        return;
    }
    DsMapOps::EnsureOrdered(*this);
    int32_t i = DsMapOps::Locate(*this, key, precision);
    if (i < 0) return;
    x.table.Erase(store_.At(i).key);
    store_.Erase(i);
}

bool CDS_Map::Exists(const RValue& key, double precision) const {
    return DsMapOps::ValueOf(*this, key, precision) != nullptr;
}

RValue CDS_Map::Find(const RValue& key, double precision) const {
    const RValue* v = DsMapOps::ValueOf(*this, key, precision);
    return v ? *v : RValue();
}

RValue CDS_Map::FindPrevious(const RValue& key, double precision) const {
    const DsMapStore& st = DsMapOps::Ordered(*this);
    int32_t i = DsMapOps::FirstNotLess(*this, key, precision);
    int32_t p = i == -1 ? st.Size() - 1 : i - 1;
    return p >= 0 ? st.At(p).key : RValue();
}

RValue CDS_Map::FindNext(const RValue& key, double precision) const {
    const DsMapStore& st = DsMapOps::Ordered(*this);
    int32_t i = DsMapOps::LastNotGreater(*this, key, precision) + 1;
    return i < st.Size() ? st.At(i).key : RValue();
}

RValue CDS_Map::FindFirst() const {
    const DsMapStore& st = DsMapOps::Ordered(*this);
    return st.Size() == 0 ? RValue() : st.At(0).key;
}

RValue CDS_Map::FindLast() const {
    const DsMapStore& st = DsMapOps::Ordered(*this);
    return st.Size() == 0 ? RValue() : st.At(st.Size() - 1).key;
}

}  // namespace brindle
