/*
 * Tests that Real_Round sends ties to the even integer and saturates 1e300 at INT64_MAX, and that
 * a real counts as true from 0.5 up while the string "1" does not.
 */
#include <gtest/gtest.h>

#include "script/value.h"

using brindle::Real_Round;

TEST(Value, RoundsHalfToEven) {
    const struct {
        double in;
        int64_t out;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.49, 0}, {-0.5, 0}, {1e300, INT64_MAX}};
    for (const auto& c : cases) EXPECT_EQ(Real_Round(c.in), c.out) << c.in;
}

TEST(Value, TruthIsHalfOrMore) {
    EXPECT_TRUE(brindle::RValue_IsTrue(brindle::RValue(0.5)));
    EXPECT_FALSE(brindle::RValue_IsTrue(brindle::RValue(0.4999)));
    EXPECT_FALSE(brindle::RValue_IsTrue(brindle::RValue(std::string("1"))));
}
