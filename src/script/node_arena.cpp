/*
 * Hands out runs of RToken nodes from a list of chunks, moving the tokens into place. A new chunk
 * holds the larger of the request and the next capacity, which starts at kFirstChunk and doubles
 * up to kLargestChunk. Reset destroys the nodes but keeps heap chunks for reuse, poisoned for
 * AddressSanitizer until Take hands them out again, and gives mapped chunks back at once. Clear
 * frees every chunk and restarts the growth.
 */
#include "script/node_arena.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

namespace brindle {

NodeList NodeArena::Take(RToken* from, size_t n) {
    // An empty request takes no chunk. The search for room only moves forward, so space left in a
    // chunk it has passed stays unused until Reset starts over from the first chunk.
    if (n == 0) return {};
    while (current_ + 1 < chunks_.size() && chunks_[current_].cap - chunks_[current_].used < n) ++current_;
    if (chunks_.empty() || chunks_[current_].cap - chunks_[current_].used < n) {
        const size_t cap = std::max(n, next_cap_);
        next_cap_ = std::min(next_cap_ * 2, kLargestChunk);
        chunks_.push_back(Allocate(cap));
        current_ = chunks_.size() - 1;
    }
    Chunk& c = chunks_[current_];
    RToken* first = c.nodes + c.used;
    // Reset poisons the chunks it keeps, so this run is unpoisoned before the tokens are moved in.
    ASAN_UNPOISON_MEMORY_REGION(first, n * sizeof(RToken));
    for (size_t k = 0; k < n; ++k) new (first + k) RToken(std::move(from[k]));
    c.used += n;
    return {first, static_cast<uint32_t>(n)};
}

// Chunks of the largest size are pages mapped for them alone: freed, they go back to the system
// at once, where the bytecode of the statements done can take them; the heap would keep them.
NodeArena::Chunk NodeArena::Allocate(size_t cap) {
    const size_t bytes = cap * sizeof(RToken);
    // If mmap fails, the chunk comes from the heap and is marked as not mapped.
    if (bytes >= kMappedBytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) return {static_cast<RToken*>(p), 0, cap, true};
    }
    return {static_cast<RToken*>(::operator new(bytes)), 0, cap, false};
}

void NodeArena::Free(Chunk& c) {
    std::destroy_n(c.nodes, c.used);
    ASAN_UNPOISON_MEMORY_REGION(c.nodes, c.cap * sizeof(RToken));
    if (c.mapped) {
        munmap(c.nodes, c.cap * sizeof(RToken));
    } else {
        ::operator delete(c.nodes);
    }
    c = {nullptr, 0, 0, false};
}

void NodeArena::Clear() {
    for (Chunk& c : chunks_) Free(c);
    std::vector<Chunk>().swap(chunks_);
    next_cap_ = kFirstChunk;
    current_ = 0;
}

void NodeArena::Reset() {
    size_t kept = 0;
    for (Chunk& c : chunks_) {
        if (c.mapped) {
            Free(c);
            continue;
        }
        std::destroy_n(c.nodes, c.used);
        c.used = 0;
        ASAN_POISON_MEMORY_REGION(c.nodes, c.cap * sizeof(RToken));
        chunks_[kept++] = c;
    }
    chunks_.resize(kept);
    current_ = 0;
}

}  // namespace brindle
