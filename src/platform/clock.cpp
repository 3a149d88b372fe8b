#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace brindle::platform {

namespace {

int64_t SteadyMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SystemClock::SystemClock() : base_(SteadyMicros()) {}

int64_t SystemClock::Now() {
    return SteadyMicros() - base_;
}

void SystemClock::SleepMs(int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void VirtualClock::SleepMs(int64_t ms) {
    sleeps_.push_back(ms);
    if (ms > 0) now_ += ms * 1000;
}

void VirtualClock::AfterPump(int64_t deadline) {
    now_ = std::max(now_, deadline);
}

void Run_Wait(Clock& clock, int64_t us, const std::function<void()>& pump) {
    if (us <= 0) return;
    const int64_t start = clock.Now();
    if (us >= 2000) clock.SleepMs((us - 1000) / 1000);
    // A clock that went backwards ends the wait rather than spinning on.
    for (int64_t now = clock.Now(); now >= start && now < start + us; now = clock.Now()) {
        pump();
        clock.AfterPump(start + us);
    }
}

}  // namespace brindle::platform
