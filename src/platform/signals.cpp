#include "platform/signals.h"

#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

constexpr int kPollMs = 50;

// The child: runs show, writes {status, answer} and leaves at once (no exit handlers of the game
// run in it).
[[noreturn]] void RunChild(const std::function<int(int*)>& show, int out) {
    ::setpgid(0, 0);
    int result[2] = {-1, -1};
    result[0] = show(&result[1]);
    const ssize_t ignored = ::write(out, result, sizeof result);
    (void)ignored;
    ::_exit(0);
}

// Reads the child's {status, answer}; false when an end signal came first or the child failed.
bool AwaitChild(pid_t pid, int in, int result[2]) {
    auto* bytes = reinterpret_cast<char*>(result);
    size_t got = 0;
    pollfd pfd{in, POLLIN, 0};
    while (got < 2 * sizeof(int)) {
        if (g_end_signal.load(std::memory_order_relaxed) != 0) {
            ::kill(-pid, SIGKILL);
            result[0] = 0;
            result[1] = -1;
            return false;
        }
        const int ready = ::poll(&pfd, 1, kPollMs);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        const ssize_t n = ::read(in, bytes + got, 2 * sizeof(int) - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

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
    // Forgetting a request is Signals_Reset's alone.
    if (sig != 0) g_end_signal.store(sig, std::memory_order_relaxed);
}

void Signals_Reset() {
    g_end_signal.store(0, std::memory_order_relaxed);
}

int Signals_RunInChild(const std::function<int(int* answer)>& show, int* answer) {
    int fds[2];
    if (::pipe(fds) != 0) return show(answer);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(show, fds[1]);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return show(answer);
    }
    ::setpgid(pid, pid);
    int result[2] = {-1, -1};
    AwaitChild(pid, fds[0], result);
    ::close(fds[0]);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    *answer = result[1];
    return result[0];
}

}  // namespace brindle::platform
