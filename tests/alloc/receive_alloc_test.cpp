// Taking 1,000 pending messages allocates no more than their values need: nothing for reals, the
// text of each string, and the queue once. A program of its own, since it counts every operator
// new of the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "net/queue.h"

namespace {
thread_local bool g_counting = false;
thread_local size_t g_allocations = 0;
}  // namespace

void* operator new(size_t n) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    if (g_counting) ++g_allocations;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace brindle {
namespace {

size_t AllocationsToTake(const std::vector<std::vector<uint8_t>>& packets) {
    MessageQueue queue;
    std::vector<RValue> shared;
    g_allocations = 0;
    g_counting = true;
    for (const auto& p : packets) Message_Accept(p, 2, queue, shared);
    g_counting = false;
    EXPECT_EQ(queue.Size(), packets.size());
    return g_allocations;
}

TEST(ReceiveAllocations, ThousandMessagesAllocateOnlyTheirValues) {
    std::vector<std::vector<uint8_t>> reals, strings;
    for (int i = 0; i < 1000; ++i) {
        reals.emplace_back();
        Packet_Encode(TMess{0, true, i, RValue(i * 0.5)}, reals.back());
        strings.emplace_back();
        Packet_Encode(TMess{0, true, i, RValue(std::string(40, 'a'))}, strings.back());
    }
    EXPECT_LE(AllocationsToTake(reals), 1u);  // the queue, once
    // A string value: its shared text and the bytes of a text too long to keep inline.
    EXPECT_LE(AllocationsToTake(strings), 1u + 2 * 1000u);
}

}  // namespace
}  // namespace brindle
