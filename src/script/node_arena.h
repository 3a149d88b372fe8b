#pragma once
// The nodes of one compiled tree. A compile makes nodes by the million for a large script; they
// go into chunks that never move and are freed together, instead of one allocation per list. A
// program compiled statement by statement frees each statement's nodes before the next is made.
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
    void Clear();
    // Frees every node but keeps the chunks on the heap for the next tree (a program's next
    // statement); mapped chunks go back to the system. Under the address sanitizer the nodes
    // freed cannot be read until they are made again.
    void Reset();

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
    size_t current_ = 0;  // the chunk nodes go into
    size_t next_cap_ = kFirstChunk;
};

}  // namespace brindle
