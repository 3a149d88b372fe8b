#pragma once
// SIGINT, SIGTERM and SIGHUP end a running game through its normal shutdown: the first one only
// raises a flag that the main loop turns into an end request, so included files and the
// temporary folder are removed as at any other end. A second one ends the process at once.
#include <atomic>
#include <functional>

namespace brindle::platform {

namespace signals_detail {
extern std::atomic<int> g_end_signal;
}

// Installs the handlers (before any library gets the chance to install its own).
void Signals_Install();
// The signal that asked the game to end, or 0.
int Signals_EndRequested();
// Whether a signal asked the game to end: one relaxed read, cheap enough for long work (the
// compiler, loops of game code, modal waits, file reads) to check every few thousand rounds and
// stop early, so that one signal ends the game within a fraction of a second.
inline bool Signals_EndPending() {
    return signals_detail::g_end_signal.load(std::memory_order_relaxed) != 0;
}
// Asks for the end as signal `sig` (not 0) would (tests).
void Signals_Request(int sig);
// Forgets a request (tests).
void Signals_Reset();

// Runs show in a child process (a process group of its own) and waits for it, as a modal wait
// that still hears the end signals: show returns a status and sets its answer, both handed back.
// An end signal ends the child, and whatever it started, at once: the status is then 0 and the
// answer -1 (closed without one). Without a child process show runs here. For waits that have
// no way out of their own, such as the system's message box.
int Signals_RunInChild(const std::function<int(int* answer)>& show, int* answer);

}  // namespace brindle::platform
