#pragma once
// How much of the running thread's stack is left: deeply nested game code (or code calling
// itself without end) stops with an error before the stack runs out instead of crashing.
#include <cstddef>
#include <cstdint>

namespace brindle::platform {

// Whether less than `reserve` bytes of the running thread's stack are left below the caller.
bool StackLow(size_t reserve = 1024 * 1024);
// The address below which StackLow(reserve) holds for this thread (0 when it never does), for
// callers that check often and keep it.
uintptr_t StackLimit(size_t reserve = 1024 * 1024);

}  // namespace brindle::platform
