#pragma once
// The nodes of one compiled tree. A compile makes nodes by the million for a large script; they
// go into chunks that never move and are freed together, instead of one allocation per list.
#include <cstddef>
#include <vector>

#include "script/code.h"

namespace brindle {

class NodeArena {
  public:
    NodeArena() = default;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;
    ~NodeArena() { Clear(); }

    // Moves n nodes into one run of the arena and gives the list of them.
    NodeList Take(RToken* from, size_t n);
    // Frees the chunks made before the one that holds `keep`: the tree's nodes there are done
    // with. A tree is made children first, so once the statements before a statement are
    // compiled, the chunks before its earliest list hold nothing that is still read.
    void ReleaseBefore(const RToken* keep);
    // Nodes moved into the arena so far (a measure of the tree's size).
    size_t Count() const { return count_; }
    void Clear();

  private:
    struct Chunk {
        RToken* nodes;
        size_t used;
        size_t cap;
        bool mapped;
    };
    // Chunks grow from a few nodes (most code is short) to this many; a longer list gets a chunk
    // of its own.
    static constexpr size_t kFirstChunk = 32;
    static constexpr size_t kLargestChunk = 4096;
    static constexpr size_t kMappedBytes = size_t{128} << 10;
    static Chunk Allocate(size_t cap);
    static void Free(Chunk& c);

    std::vector<Chunk> chunks_;
    size_t freed_ = 0;  // chunks before this one are freed
    size_t next_cap_ = kFirstChunk;
    size_t count_ = 0;
};

// The list made first in the tree under n (a tree is made children first), or null when n has no
// children.
const RToken* Node_EarliestList(const RToken& n);

}  // namespace brindle
