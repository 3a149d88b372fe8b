#include "platform/signals.h"

#include <csignal>
#include <initializer_list>

namespace brindle::platform {

namespace {

volatile std::sig_atomic_t g_requested = 0;

extern "C" void OnEndSignal(int sig) {
    if (g_requested != 0) {
        // The game did not end after the first request: end now, the default way.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_requested = sig;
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
    return g_requested;
}

void Signals_Reset() {
    g_requested = 0;
}

}  // namespace brindle::platform
