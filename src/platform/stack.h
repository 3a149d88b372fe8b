#pragma once
// How much of the running thread's stack is left: deeply nested game code (or code calling
// itself without end) stops with an error before the stack runs out instead of crashing.
#include <cstddef>
#include <cstdint>

namespace brindle::platform {

// Whether less than `reserve` bytes of the running thread's stack are left below the caller.
bool StackLow(size_t reserve = 1024 * 1024);
// The address below which StackLow(reserve) holds for this thread (0 when it never does), for
// callers that check often and keep it. It changes while Stack_RunLarge runs code.
uintptr_t StackLimit(size_t reserve = 1024 * 1024);

// The size of the thread's large stack: deep recursion continues on it once the thread's own
// stack runs low.
constexpr size_t kLargeStackSize = 64u * 1024 * 1024;

// Runs fn(arg) on the thread's large stack (reserved on first use, its pages taken as they are
// touched). False, without running fn, when the thread already runs on it or it cannot be made.
// An exception thrown by fn is thrown again on the caller's stack.
bool Stack_RunLarge(void (*fn)(void*), void* arg);

}  // namespace brindle::platform
