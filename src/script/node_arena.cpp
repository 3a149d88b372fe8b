#include "script/node_arena.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace brindle {

NodeList NodeArena::Take(RToken* from, size_t n) {
    if (n == 0) return {};
    if (chunks_.empty() || chunks_.back().cap - chunks_.back().used < n) {
        const size_t cap = std::max(n, next_cap_);
        next_cap_ = std::min(next_cap_ * 2, kLargestChunk);
        chunks_.push_back(Allocate(cap));
    }
    Chunk& c = chunks_.back();
    RToken* first = c.nodes + c.used;
    for (size_t k = 0; k < n; ++k) new (first + k) RToken(std::move(from[k]));
    c.used += n;
    count_ += n;
    return {first, static_cast<uint32_t>(n)};
}

void NodeArena::ReleaseBefore(const RToken* keep) {
    if (!keep) return;
    size_t last = freed_;
    const std::less<const RToken*> before;
    while (last < chunks_.size() &&
           (before(keep, chunks_[last].nodes) || !before(keep, chunks_[last].nodes + chunks_[last].used)))
        ++last;
    if (last == chunks_.size()) return;
    for (; freed_ < last; ++freed_) Free(chunks_[freed_]);
}

// Chunks of the largest size are pages mapped for them alone: freed, they go back to the system
// at once, where the bytecode of the statements done can take them; the heap would keep them.
NodeArena::Chunk NodeArena::Allocate(size_t cap) {
    const size_t bytes = cap * sizeof(RToken);
    if (bytes >= kMappedBytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) return {static_cast<RToken*>(p), 0, cap, true};
    }
    return {static_cast<RToken*>(::operator new(bytes)), 0, cap, false};
}

void NodeArena::Free(Chunk& c) {
    std::destroy_n(c.nodes, c.used);
    if (c.mapped) {
        munmap(c.nodes, c.cap * sizeof(RToken));
    } else {
        ::operator delete(c.nodes);
    }
    c = {nullptr, 0, 0, false};
}

void NodeArena::Clear() {
    for (; freed_ < chunks_.size(); ++freed_) Free(chunks_[freed_]);
    std::vector<Chunk>().swap(chunks_);
    freed_ = 0;
    next_cap_ = kFirstChunk;
    count_ = 0;
}

const RToken* Node_EarliestList(const RToken& n) {
    const RToken* at = &n;
    for (;;) {
        const RToken* deeper = nullptr;
        for (const RToken& c : at->items) {
            if (!c.items.empty()) {
                deeper = &c;
                break;
            }
        }
        if (!deeper) return at->items.empty() ? nullptr : at->items.begin();
        at = deeper;
    }
}

}  // namespace brindle
