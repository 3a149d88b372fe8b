// The argument rules of built-in functions, one row per hostile or borderline value.
#include "script/lib/args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace brindle {
namespace {

// Each row gives a value and what every converter should make of it. The rows expect integer
// converters to round halves to even (2.5 gives 2, 3.5 gives 4) and to stop at the ends of their
// range instead of wrapping, with NaN giving 0. Colour and byte keep the low 24 and 8 bits of the
// 64-bit result: 300 gives byte 44, and -1 gives 0xFFFFFF and 0xFF. The flags split at 0.5 or on
// the rounded value. The loop in Conversions checks every converter against every row.
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();
// 2^31 and 2^32 are the first values past the int32 and uint32 ranges, so rows at and around them
// test saturation.
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo32 = 4294967296.0;

// Fields follow the order of the checks in the loop; Arg_Rounded has no column because it must
// equal int64 as a double.
struct ArgCase {
    const char* what;
    RValue value;
    double real;
    int64_t int64;
    int32_t int32;
    int32_t clamped;  // Arg_Clamp(v, -100, 100)
    int32_t trunc;
    int32_t colour;
    uint8_t byte;
    bool flag;
    bool above;
    bool roundedFlag;
    bool nonZero;
};

TEST(Args, Conversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ArgCase cases[] = {
        {"NaN", RValue(nan), nan, 0, 0, 0, 0, 0, 0, false, false, false, false},
        {"+inf", RValue(inf), inf, kI64Max, INT32_MAX, 100, INT32_MAX, 0xFFFFFF, 0xFF, true, true, true,
         true},
        {"-inf", RValue(-inf), -inf, kI64Min, INT32_MIN, -100, INT32_MIN, 0, 0, false, false, false, true},
        {"1e300", RValue(1e300), 1e300, kI64Max, INT32_MAX, 100, INT32_MAX, 0xFFFFFF, 0xFF, true, true, true,
         true},
        {"2^31", RValue(kTwo31), kTwo31, 2147483648, INT32_MAX, 100, INT32_MAX, 0, 0, true, true, true, true},
        {"2^31-1", RValue(kTwo31 - 1), kTwo31 - 1, INT32_MAX, INT32_MAX, 100, INT32_MAX, 0xFFFFFF, 0xFF, true,
         true, true, true},
        {"-2^31", RValue(-kTwo31), -kTwo31, INT32_MIN, INT32_MIN, -100, INT32_MIN, 0, 0, false, false, false,
         true},
        {"-2^31-1", RValue(-kTwo31 - 1), -kTwo31 - 1, -2147483649, INT32_MIN, -100, INT32_MIN, 0xFFFFFF, 0xFF,
         false, false, false, true},
        // A 32-bit wrap would make these 0 and 5: valid ids.
        {"2^32", RValue(kTwo32), kTwo32, 4294967296, INT32_MAX, 100, INT32_MAX, 0, 0, true, true, true, true},
        {"2^32+5", RValue(kTwo32 + 5), kTwo32 + 5, 4294967301, INT32_MAX, 100, INT32_MAX, 5, 5, true, true,
         true, true},
        {"-2^32", RValue(-kTwo32), -kTwo32, -4294967296, INT32_MIN, -100, INT32_MIN, 0, 0, false, false,
         false, true},
        {"2.5", RValue(2.5), 2.5, 2, 2, 2, 2, 2, 2, true, true, true, true},
        {"-2.5", RValue(-2.5), -2.5, -2, -2, -2, -2, 0xFFFFFE, 0xFE, false, false, false, true},
        {"3.5", RValue(3.5), 3.5, 4, 4, 4, 3, 4, 4, true, true, true, true},
        {"-3.5", RValue(-3.5), -3.5, -4, -4, -4, -3, 0xFFFFFC, 0xFC, false, false, false, true},
        {"0.5", RValue(0.5), 0.5, 0, 0, 0, 0, 0, 0, true, false, false, false},
        {"0.6", RValue(0.6), 0.6, 1, 1, 1, 0, 1, 1, true, true, true, true},
        {"0.4", RValue(0.4), 0.4, 0, 0, 0, 0, 0, 0, false, false, false, false},
        {"-0.5", RValue(-0.5), -0.5, 0, 0, 0, 0, 0, 0, false, false, false, false},
        {"-1", RValue(-1.0), -1.0, -1, -1, -1, -1, 0xFFFFFF, 0xFF, false, false, false, true},
        {"1.5", RValue(1.5), 1.5, 2, 2, 2, 1, 2, 2, true, true, true, true},
        {"300", RValue(300.0), 300.0, 300, 300, 100, 300, 300, 44, true, true, true, true},
        {"0x1123456", RValue(double{0x1123456}), double{0x1123456}, 0x1123456, 0x1123456, 100, 0x1123456,
         0x123456, 0x56, true, true, true, true},
        // Strings read as the real 0 and are never true.
        {"\"12\"", RValue("12"), 0, 0, 0, 0, 0, 0, 0, false, false, false, false},
        {"\"\"", RValue(""), 0, 0, 0, 0, 0, 0, 0, false, false, false, false},
    };
    for (const ArgCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RValue& v = c.value;
        // NaN never compares equal to itself, so a NaN row is checked with isnan.
        if (std::isnan(c.real))
            EXPECT_TRUE(std::isnan(Arg_Real(v)));
        else
            EXPECT_EQ(Arg_Real(v), c.real);
        EXPECT_EQ(Arg_Int(v), c.int64);
        EXPECT_EQ(Arg_Int32(v), c.int32);
        EXPECT_EQ(Arg_Clamp(v, -100, 100), c.clamped);
        EXPECT_EQ(Arg_Trunc(v), c.trunc);
        EXPECT_EQ(Arg_Colour(v), c.colour);
        EXPECT_EQ(Arg_Byte(v), c.byte);
        // 2^31 must round to 2147483648.0 here even though the int32 columns stop at INT32_MAX.
        EXPECT_EQ(Arg_Rounded(v), static_cast<double>(c.int64));
        EXPECT_EQ(Arg_Flag(v), c.flag);
        // Ties Arg_Flag to RValue_IsTrue, so built-ins and conditions agree on truth: the rows
        // make 0.5 true and 0.4 and -0.5 false.
        EXPECT_EQ(Arg_Flag(v), RValue_IsTrue(v));
        // Rows make Arg_Above strictly greater than 0.5 (0.5 false, 0.6 true), while
        // Arg_RoundedFlag and Arg_NonZero look at the rounded value, so 0.5, which rounds to 0, is
        // false for both.
        EXPECT_EQ(Arg_Above(v), c.above);
        EXPECT_EQ(Arg_RoundedFlag(v), c.roundedFlag);
        EXPECT_EQ(Arg_NonZero(v), c.nonZero);
        // A string yields itself and a real yields the empty string.
        EXPECT_EQ(Arg_Str(v), v.isString() ? v.str() : std::string());
    }
}

// NaN first becomes 0 and is then clamped: 0 lies inside -100..100 in the table, but is raised to
// 5 for the range 5..10.
TEST(Args, ClampToAnyRange) {
    EXPECT_EQ(Arg_Clamp(RValue(-7.0), 0, 255), 0);
    EXPECT_EQ(Arg_Clamp(RValue(255.5), 0, 255), 255);  // 256 after rounding
    // 254.5 lies halfway between 254 and 255 and goes to the even 254, where 255.5 went to 256 and
    // was clamped down.
    EXPECT_EQ(Arg_Clamp(RValue(254.5), 0, 255), 254);  // ties to even
    EXPECT_EQ(Arg_Clamp(RValue(1e12), -1, INT32_MAX), INT32_MAX);
    EXPECT_EQ(Arg_Clamp(RValue(-1e12), -1, INT32_MAX), -1);
    EXPECT_EQ(Arg_Clamp(RValue(std::numeric_limits<double>::quiet_NaN()), 5, 10), 5);
}

// The opposite of the real-to-string rule: a real passed where a string is wanted reads as empty,
// not as its digits.
TEST(Args, Strings) {
    EXPECT_EQ(Arg_Str(RValue("abc")), "abc");
    EXPECT_EQ(Arg_Str(RValue(3.0)), "");
}

}  // namespace
}  // namespace brindle
