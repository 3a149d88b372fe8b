#include "platform/signals.h"

#include <csignal>
#include <initializer_list>

namespace brindle::platform {

namespace signals_detail {
// Lock-free, so the handler may set it.
std::atomic<int> g_end_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");
}  // namespace signals_detail

namespace {

using signals_detail::g_end_signal;

extern "C" void OnEndSignal(int sig) {
    if (g_end_signal.load(std::memory_order_relaxed) != 0) {
        // The game did not end after the first request: end now, the default way.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_end_signal.store(sig, std::memory_order_relaxed);
}

}  // namespace

void Signals_Install() {
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A hangup ignored on purpose (nohup) stays ignored.
        if (sig == SIGHUP && sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

int Signals_EndRequested() {
    return g_end_signal.load(std::memory_order_relaxed);
}

void Signals_Request(int sig) {
    g_end_signal.store(sig, std::memory_order_relaxed);
}

void Signals_Reset() {
    g_end_signal.store(0, std::memory_order_relaxed);
}

}  // namespace brindle::platform
