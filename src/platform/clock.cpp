#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/signals.h"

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
    // In slices, so that a long sleep (sleep(), a modal wait) ends soon after an end signal.
    constexpr int64_t kSlice = 50;
    for (int64_t left = ms; left > 0 && !Signals_EndPending(); left -= kSlice)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kSlice)));
}

int64_t SystemClock::WallMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::TickMs() {
    // The monotonic clock counts from boot on Linux.
    return SteadyMicros() / 1000;
}

int64_t VirtualClock::WallMicros() {
    // Taken in the time zone of the moment, so that the local start is the same everywhere.
    std::tm tm{};
    tm.tm_year = 2001 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm)) * 1000000 + now_;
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
    // A clock that went backwards ends the wait rather than spinning on; so does an end signal,
    // which the game then turns into its normal shutdown.
    for (int64_t now = clock.Now(); now >= start && now < start + us && !Signals_EndPending();
         now = clock.Now()) {
        pump();
        clock.AfterPump(start + us);
    }
}

}  // namespace brindle::platform
