#pragma once
// The hash index of a map whose keys are all strings and whole numbers (CDS_Map keeps one while
// its keys allow it). Only the map's own code (ds_map.cpp, ds_text.cpp) includes this.
#include <cstdint>
#include <limits>
#include <vector>

#include "data/ds.h"
#include "data/relocating_array.h"

namespace brindle {

// Keys that can live in the index: every string, and whole numbers of at most 2^39 in size.
// Two different ones differ by at least 1, more than any precision below 1 allows, also the
// relative one of precision 0 (at most 2^39 * 1e-12).
bool DsMap_IndexableKey(const RValue& k);

// Key to value. Whole numbers from 0 up sit in a dense part, a value per number, once more than
// a quarter of the numbers below its size are keys (Lua's tables use half for their array part;
// at a quarter the dense part still costs no more memory per key than the hash part).
// Every other key sits in a hash part: its entries lie packed in the order they came (reals in
// 24 bytes, strings in 32), and an index of open addressing with linear probing finds them. An
// index slot is 5 bytes: the entry's number and a tag of 7 bits of the key's hash, so that most
// probes that miss never touch an entry. A removed entry's place takes the last entry, and its
// slot is emptied by shifting later slots of its run back, so nothing marks removed entries.
// Whole numbers in the same run of 256 share the start of their probe, each at its own offset
// from it: keys added or searched in order then walk the index in order (as Lua's tables do).
// The index stays at most half full, so that the runs of neighbours do not join up.
// Keys are equal when they are the same string, or reals of the same value (0 and -0 alike; -0
// keeps its sign in the hash part).
class DsKeyTable {
  public:
    int32_t Size() const { return static_cast<int32_t>(reals_.size() + texts_.size() + dense_count_); }
    // The value of that key, or null.
    RValue* Find(const RValue& key);
    const RValue* Find(const RValue& key) const { return const_cast<DsKeyTable*>(this)->Find(key); }
    // Adds the key unless it is there already; false if it was.
    bool TryInsert(const RValue& key, const RValue& val);
    // Removes the key if present; true if it was.
    bool Erase(const RValue& key);
    void Clear();
    // f(key, value) for every entry, in no particular order.
    template <class F>
    void ForEach(F&& f) const {
        for (size_t k = 0; k < dense_.size(); ++k) {
            if (Present(k)) f(RValue(static_cast<double>(k)), dense_[k]);
        }
        for (const RealEntry& e : reals_) f(RValue(e.key), e.val);
        for (const TextEntry& e : texts_) f(e.key, e.val);
    }

  private:
    struct RealEntry {
        double key;
        RValue val;
    };
    struct TextEntry {
        RValue key;
        RValue val;
    };
    // Where a key's probe starts and its tag (never 0, the tag of an empty slot).
    struct Hashed {
        size_t home;
        uint8_t tag;
    };
    static constexpr size_t kNone = ~size_t{0};
    static constexpr uint32_t kText = uint32_t{1} << 31;  // entry numbers of strings
    Hashed HashOf(const RValue& key) const;
    // The dense part's index of that key (-0 included), or kNone.
    size_t DenseIndex(const RValue& key) const;
    bool Present(size_t k) const { return (present_[k >> 6] >> (k & 63)) & 1; }
    void SetPresent(size_t k, bool on);
    size_t DenseSizeWanted() const;
    void Grow();
    void Place(const RValue& key, uint32_t ref);
    void RebuildIndex(size_t cap);
    bool Matches(uint32_t ref, const RValue& key) const;
    RValue KeyOf(uint32_t ref) const;
    RValue& ValueOf(uint32_t ref);
    // The slot of that key, or the empty slot where it would go (found tells which).
    size_t Probe(const RValue& key, const Hashed& h, bool& found) const;
    // The slot holding entry ref (which must be indexed).
    size_t SlotOf(uint32_t ref) const;
    void EraseSlot(size_t slot);
    void EraseEntry(uint32_t ref);

    std::vector<RValue> dense_;      // the value of key k at k
    std::vector<uint64_t> present_;  // bit k: k is a key
    size_t dense_count_ = 0;
    // Entries and index grow in place (see RelocatingArray): a large map never holds its old
    // arrays beside the new ones.
    RelocatingArray<RealEntry> reals_;
    RelocatingArray<TextEntry> texts_;
    RelocatingArray<uint8_t> tags_;   // per slot: 0 empty, else the key's tag
    RelocatingArray<uint32_t> refs_;  // per slot: the entry (reals_ index, or kText + texts_ index)
    size_t mask_ = 0;
    int shift_ = 64;
};

struct DsMapIndex {
    DsKeyTable table;     // every entry: key and value
    bool ordered = false;     // the map's store holds every key, in order
    int32_t adds_unseen = 0;  // adds kept in the store since a search by order last used it
};

// What the text form needs of a map.
struct DsMapOps {
    // The store with every key in order (values: ValueAt).
    static const DsMapStore& Ordered(const CDS_Map& m);
    static const RValue& ValueAt(const CDS_Map& m, int32_t i);
    // Takes the entries read from a text, in their order.
    static void Adopt(CDS_Map& m, DsMapStore store);
    // Searches of the stored order (declared here so that each can see the map's privates).
    static int32_t FirstNotLess(const CDS_Map& m, const RValue& k, double precision);
    static int32_t LastNotGreater(const CDS_Map& m, const RValue& k, double precision);
    static int32_t Locate(const CDS_Map& m, const RValue& k, double precision);
    static RValue* ValueOf(const CDS_Map& m, const RValue& k, double precision);
    static void EnsureOrdered(const CDS_Map& m);
    static void Unindex(CDS_Map& m);
};

}  // namespace brindle
