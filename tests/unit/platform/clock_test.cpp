/*
 * Tests Run_Wait on a virtual clock started at 500. A wait of us microseconds sleeps us/1000 minus
 * 1 whole milliseconds when that is at least 1, pumps for the rest, and ends exactly at 500 + us.
 * Waits of zero or less neither sleep nor pump.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

using brindle::platform::Run_Wait;
using brindle::platform::VirtualClock;

TEST(RunWait, SleepsAllButTheLastMillisecondThenPumps) {
    const struct {
        int64_t us;
        std::vector<int64_t> sleeps;
        bool pumps;
    } cases[] = {
        {0, {}, false},    {-5, {}, false},   {1, {}, true},       {1999, {}, true},       {2000, {1}, true},
        {2999, {1}, true}, {3000, {2}, true}, {33333, {32}, true}, {1000000, {999}, true},
    };
    for (const auto& c : cases) {
        VirtualClock clock;
        clock.Advance(500);
        int pumps = 0;
        int64_t firstPumpAt = -1;
        Run_Wait(clock, c.us, [&] {
            if (pumps++ == 0) firstPumpAt = clock.Now();
        });
        EXPECT_EQ(clock.Sleeps(), c.sleeps) << c.us;
        EXPECT_EQ(pumps > 0, c.pumps) << c.us;
        // The sleep leaves the last part of the wait to the pump, and the wait ends on time.
        if (c.pumps) {
            // The first pump comes before the deadline, so the last stretch of the wait is left to
            // pumping.
            EXPECT_LT(firstPumpAt, 500 + c.us) << c.us;
        }
        EXPECT_EQ(clock.Now(), 500 + std::max<int64_t>(c.us, 0)) << c.us;
    }
}
