// The hash index of maps (DsKeyTable): a dense part for whole numbers from 0 up and a hash part
// of packed entries found through a compact index.
#include <bit>
#include <cmath>
#include <functional>
#include <string_view>

#include "data/ds_map_index.h"

namespace brindle {

namespace {

// Whole numbers share their run's window of slots: this many (a power of two).
constexpr int kRunBits = 8;
constexpr uint64_t kRun = uint64_t{1} << kRunBits;
constexpr size_t kMinSlots = kRun;

// The 64-bit finaliser of MurmurHash3: every input bit moves the top bits the table uses.
uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

// The searches are the map's inner loop: kept inline where they are used.
[[gnu::always_inline]] inline DsKeyTable::Hashed DsKeyTable::HashOf(const RValue& key) const {
    if (key.isReal()) {
        // Indexable reals are whole numbers of at most 2^39 in size; -0 becomes 0.
        const auto k = static_cast<uint64_t>(static_cast<int64_t>(key.val));
        const uint64_t m = Mix(static_cast<uint64_t>(static_cast<int64_t>(k) >> kRunBits));
        const size_t home = static_cast<size_t>((m >> shift_) + (k & (kRun - 1))) & mask_;
        return {home, static_cast<uint8_t>(0x80 | ((m ^ k) & 0x7F))};
    }
    const uint64_t m = Mix(std::hash<std::string_view>{}(key.str()) ^ 0x9E3779B97F4A7C15ull);
    return {static_cast<size_t>(m >> shift_), static_cast<uint8_t>(0x80 | (m & 0x7F))};
}

[[gnu::always_inline]] inline bool DsKeyTable::Matches(uint32_t ref, const RValue& key) const {
    if (ref & kText) {
        if (!key.isString()) return false;
        const RValue& k = texts_[ref & ~kText].key;
        return k.text == key.text || k.text->s == key.text->s;
    }
    return key.isReal() && reals_[ref].key == key.val;
}

RValue DsKeyTable::KeyOf(uint32_t ref) const {
    return (ref & kText) ? texts_[ref & ~kText].key : RValue(reals_[ref].key);
}

RValue& DsKeyTable::ValueOf(uint32_t ref) {
    return (ref & kText) ? texts_[ref & ~kText].val : reals_[ref].val;
}

[[gnu::always_inline]] inline size_t DsKeyTable::Probe(const RValue& key, const Hashed& h,
                                                       bool& found) const {
    for (size_t i = h.home;; i = (i + 1) & mask_) {
        const uint8_t t = tags_[i];
        if (t == 0 || (t == h.tag && Matches(refs_[i], key))) {
            found = t != 0;
            return i;
        }
    }
}

size_t DsKeyTable::SlotOf(uint32_t ref) const {
    for (size_t i = HashOf(KeyOf(ref)).home;; i = (i + 1) & mask_) {
        if (tags_[i] != 0 && refs_[i] == ref) return i;
    }
}

size_t DsKeyTable::DenseIndex(const RValue& key) const {
    if (!key.isReal() || !(key.val >= 0) || key.val >= static_cast<double>(dense_.size())) return kNone;
    const size_t k = static_cast<size_t>(key.val);
    return static_cast<double>(k) == key.val ? k : kNone;
}

void DsKeyTable::SetPresent(size_t k, bool on) {
    const uint64_t bit = uint64_t{1} << (k & 63);
    present_[k >> 6] = on ? present_[k >> 6] | bit : present_[k >> 6] & ~bit;
}

RValue* DsKeyTable::Find(const RValue& key) {
    const size_t k = DenseIndex(key);
    if (k != kNone) {
        if (Present(k)) return &dense_[k];
        if (k != 0) return nullptr;  // below the dense part's end, only -0 is hashed
    }
    if (tags_.empty()) return nullptr;
    bool found = false;
    const size_t i = Probe(key, HashOf(key), found);
    return found ? &ValueOf(refs_[i]) : nullptr;
}

void DsKeyTable::Place(const RValue& key, uint32_t ref) {
    const Hashed h = HashOf(key);
    size_t i = h.home;
    while (tags_[i] != 0) i = (i + 1) & mask_;
    tags_[i] = h.tag;
    refs_[i] = ref;
}

bool DsKeyTable::TryInsert(const RValue& key, const RValue& val) {
    size_t k = DenseIndex(key);
    if (k != kNone) {
        if (Present(k)) return false;
        if (!std::signbit(key.val)) {
            if (k == 0 && Find(key)) return false;
            SetPresent(k, true);
            dense_[k] = val;
            ++dense_count_;
            return true;
        }
    }
    // At most half full: neighbouring keys sit near each other, and fuller runs would join up.
    const size_t entries = reals_.size() + texts_.size();
    if ((entries + 1) * 2 > tags_.size()) {
        Grow();
        if (DenseIndex(key) != kNone) return TryInsert(key, val);  // the dense part now reaches it
    }
    const Hashed h = HashOf(key);
    bool found = false;
    const size_t i = Probe(key, h, found);
    if (found) return false;
    if (key.isReal()) {
        refs_[i] = static_cast<uint32_t>(reals_.size());
        reals_.push_back({key.val, val});
    } else {
        refs_[i] = kText | static_cast<uint32_t>(texts_.size());
        texts_.push_back({key, val});
    }
    tags_[i] = h.tag;
    return true;
}

// The largest power of two n with more than n / 4 keys below it, if that is more than now. A
// quarter full, the dense part takes no more memory per key than the hash part at its emptiest.
size_t DsKeyTable::DenseSizeWanted() const {
    size_t counts[64] = {};  // by bit width: 0; 1; 2-3; 4-7; ...
    for (const RealEntry& e : reals_) {
        if (!(e.key >= 0) || std::signbit(e.key)) continue;
        ++counts[std::bit_width(static_cast<uint64_t>(e.key))];
    }
    size_t best = dense_.size(), below = dense_count_;
    for (size_t width = 0; width < 41; ++width) {
        below += counts[width];
        const size_t n = size_t{1} << width;
        if (n > best && below > n / 4) best = n;
    }
    return best;
}

void DsKeyTable::RebuildIndex(size_t cap) {
    // Grown in place: the pages of the smaller index are reused. A slot's entry is read only
    // where its tag says it holds one, so refs_ needs no clearing.
    tags_.Reset(cap, true);
    refs_.Reset(cap, false);
    mask_ = cap - 1;
    shift_ = 64 - std::countr_zero(cap);
    for (size_t r = 0; r < reals_.size(); ++r) Place(RValue(reals_[r].key), static_cast<uint32_t>(r));
    for (size_t r = 0; r < texts_.size(); ++r) Place(texts_[r].key, kText | static_cast<uint32_t>(r));
}

void DsKeyTable::Grow() {
    const size_t dense = DenseSizeWanted();
    if (dense > dense_.size()) {
        dense_.resize(dense);
        present_.resize((dense + 63) / 64, 0);
        // Entries the dense part now reaches move there; the rest close up in their order.
        size_t kept = 0;
        for (RealEntry& e : reals_) {
            const size_t k = DenseIndex(RValue(e.key));
            if (k != kNone && !std::signbit(e.key)) {
                SetPresent(k, true);
                dense_[k] = std::move(e.val);
                ++dense_count_;
            } else {
                reals_[kept++] = std::move(e);
            }
        }
        reals_.Truncate(kept);
    }
    const size_t entries = reals_.size() + texts_.size();
    size_t cap = kMinSlots;
    while ((entries + 1) * 2 > cap) cap *= 2;
    RebuildIndex(cap);
}

// Empties a slot; later slots of its run move back into it unless that would put them before
// their home slot.
void DsKeyTable::EraseSlot(size_t hole) {
    for (size_t j = (hole + 1) & mask_; tags_[j] != 0; j = (j + 1) & mask_) {
        const size_t home = HashOf(KeyOf(refs_[j])).home;
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!stays) {
            tags_[hole] = tags_[j];
            refs_[hole] = refs_[j];
            hole = j;
        }
    }
    tags_[hole] = 0;
}

// Removes an entry no slot refers to any more; the last entry of its kind takes its place.
void DsKeyTable::EraseEntry(uint32_t ref) {
    const bool text = (ref & kText) != 0;
    const uint32_t last =
        static_cast<uint32_t>(text ? texts_.size() - 1 : reals_.size() - 1) | (text ? kText : 0);
    if (last != ref) {
        refs_[SlotOf(last)] = ref;
        if (text) {
            texts_[ref & ~kText] = std::move(texts_.back());
        } else {
            reals_[ref] = std::move(reals_.back());
        }
    }
    if (text) {
        texts_.pop_back();
    } else {
        reals_.pop_back();
    }
}

bool DsKeyTable::Erase(const RValue& key) {
    const size_t k = DenseIndex(key);
    if (k != kNone && Present(k)) {
        SetPresent(k, false);
        dense_[k] = RValue();
        --dense_count_;
        return true;
    }
    if ((k != kNone && k != 0) || tags_.empty()) return false;
    bool found = false;
    const size_t i = Probe(key, HashOf(key), found);
    if (!found) return false;
    const uint32_t ref = refs_[i];
    EraseSlot(i);
    EraseEntry(ref);
    return true;
}

void DsKeyTable::Clear() {
    *this = DsKeyTable();
}

}  // namespace brindle
