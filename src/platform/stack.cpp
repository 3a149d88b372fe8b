#include "platform/stack.h"

#include <pthread.h>

#include <cstdint>

namespace brindle::platform {

namespace {

// The lowest address of this thread's stack (stacks grow down), found once per thread.
uintptr_t StackBottom() {
    thread_local uintptr_t bottom = 0;
    if (bottom == 0) {
        pthread_attr_t attr;
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &addr, &size);
            pthread_attr_destroy(&attr);
        }
        bottom = addr ? reinterpret_cast<uintptr_t>(addr) : 1;
    }
    return bottom;
}

}  // namespace

bool StackLow(size_t reserve) {
    // The frame address is on the real stack even where a sanitizer moves locals elsewhere.
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const uintptr_t bottom = StackBottom();
    return bottom > 1 && here < bottom + reserve;
}

uintptr_t StackLimit(size_t reserve) {
    const uintptr_t bottom = StackBottom();
    return bottom > 1 ? bottom + reserve : 0;
}

}  // namespace brindle::platform
