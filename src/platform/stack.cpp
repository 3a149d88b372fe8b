#include "platform/stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <exception>

#if defined(__SANITIZE_ADDRESS__)
#define BRINDLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLE_ASAN 1
#endif
#endif
#ifdef BRINDLE_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace brindle::platform {

namespace {

// The lowest address of this thread's stack (stacks grow down), found once per thread.
uintptr_t ThreadStackBottom() {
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

// The large stack of this thread, and whether code runs on it.
struct LargeStack {
    char* base = nullptr;  // lowest address, a guard page
    bool active = false;
};
thread_local LargeStack t_large;

// The lowest address of the stack code runs on.
uintptr_t StackBottom() {
    return t_large.active ? reinterpret_cast<uintptr_t>(t_large.base) : ThreadStackBottom();
}

struct Switch {
    void (*fn)(void*);
    void* arg;
    std::exception_ptr error;
    const void* back_bottom = nullptr;  // the caller's stack, for the sanitizer
    size_t back_size = 0;
};

// The first frame on the large stack: nothing unwinds past it.
void Entry(Switch* s) {
#ifdef BRINDLE_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &s->back_bottom, &s->back_size);
#endif
    try {
        s->fn(s->arg);
    } catch (...) {
        s->error = std::current_exception();
    }
#ifdef BRINDLE_ASAN
    __sanitizer_start_switch_fiber(nullptr, s->back_bottom, s->back_size);
#endif
}

#if defined(__x86_64__)
// Calls Entry(s) with the stack pointer at `top` (16-byte aligned), and back.
void CallOn(char* top, Switch* s) {
    void (*entry)(Switch*) = &Entry;
    asm volatile(
        "mov %%rsp, %%rbx\n\t"
        "mov %0, %%rsp\n\t"
        "mov %2, %%rdi\n\t"
        "call *%1\n\t"
        "mov %%rbx, %%rsp\n\t"
        :
        : "r"(top), "r"(entry), "r"(s)
        : "rax", "rbx", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "memory", "cc", "xmm0", "xmm1",
          "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13",
          "xmm14", "xmm15", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}
#else
void ContextEntry(unsigned lo, unsigned hi) {
    Entry(reinterpret_cast<Switch*>((static_cast<uintptr_t>(hi) << 32) | lo));
}

void CallOn(char* top, Switch* s) {
    ucontext_t back;
    ucontext_t run;
    getcontext(&run);
    run.uc_stack.ss_sp = top - kLargeStackSize;
    run.uc_stack.ss_size = kLargeStackSize;
    run.uc_link = &back;
    const uintptr_t p = reinterpret_cast<uintptr_t>(s);
    makecontext(&run, reinterpret_cast<void (*)()>(&ContextEntry), 2, static_cast<unsigned>(p),
                static_cast<unsigned>(p >> 32));
    swapcontext(&back, &run);
}
#endif

bool MakeLargeStack() {
    if (t_large.base) return true;
    void* p = mmap(nullptr, kLargeStackSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) return false;
    // A guard page: running past the end faults instead of writing over other memory.
    mprotect(p, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);
    t_large.base = static_cast<char*>(p);
    return true;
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

bool Stack_RunLarge(void (*fn)(void*), void* arg) {
    if (t_large.active || !MakeLargeStack()) return false;
    Switch s{fn, arg, nullptr};
    t_large.active = true;
#ifdef BRINDLE_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, t_large.base, kLargeStackSize);
#endif
    CallOn(t_large.base + kLargeStackSize, &s);
#ifdef BRINDLE_ASAN
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    t_large.active = false;
    if (s.error) std::rethrow_exception(s.error);
    return true;
}

}  // namespace brindle::platform
