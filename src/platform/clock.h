#pragma once
// Time for the main loop and every wait. The clock is injected: windowed runs use the system's
// monotonic counter and really sleep; headless runs use a virtual clock that advances by exactly
// each wait, so that a run is deterministic and does not spend wall-clock time.
#include <cstdint>
#include <functional>
#include <vector>

namespace brindle::platform {

class Clock {
  public:
    virtual ~Clock() = default;
    // Microseconds since an arbitrary start; never goes backwards.
    virtual int64_t Now() = 0;
    virtual void SleepMs(int64_t ms) = 0;
    // Called after each message pump while a wait spins towards its deadline (microseconds).
    virtual void AfterPump(int64_t deadline) = 0;
    // The calendar: microseconds since 1970-01-01 00:00 UTC.
    virtual int64_t WallMicros() = 0;
    // Milliseconds since the system started (the value games read as `current_time`).
    virtual int64_t TickMs() = 0;
};

class SystemClock : public Clock {
  public:
    SystemClock();
    int64_t Now() override;
    void SleepMs(int64_t ms) override;
    void AfterPump(int64_t) override {}
    int64_t WallMicros() override;
    int64_t TickMs() override;

  private:
    int64_t base_;
};

// Time stands still except where a wait moves it on. The sleeps it was asked for are kept, so
// tests can see how a wait was split.
class VirtualClock : public Clock {
  public:
    int64_t Now() override { return now_; }
    void SleepMs(int64_t ms) override;
    // The spin part of a wait ends at its deadline on the first pump.
    void AfterPump(int64_t deadline) override;
    // A headless run starts on 1 January 2001 at noon, local time, and its calendar and tick
    // count move only with virtual time, so every run sees the same dates and times.
    int64_t WallMicros() override;
    int64_t TickMs() override { return kTickStartMs + now_ / 1000; }
    static constexpr int64_t kTickStartMs = 60000;
    void Advance(int64_t us) { now_ += us; }
    const std::vector<int64_t>& Sleeps() const { return sleeps_; }

  private:
    int64_t now_ = 0;
    std::vector<int64_t> sleeps_;
};

// Run_Wait: waits us microseconds while keeping the window alive. A wait of 2 ms or more first
// sleeps all but its last millisecond (whole milliseconds, rounded down), so the loop never spins
// for long; the rest is spent pumping messages until the wait has passed.
void Run_Wait(Clock& clock, int64_t us, const std::function<void()>& pump);

}  // namespace brindle::platform
