#include "base/text.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(Text, Utf16RoundTripsAnyBytes) {
    const std::string cases[] = {
        "plain",
        "h\u00E9llo \u20AC",
        "\U0001F600 and \U00010000",
        "\xC8",
        "a\xFF\xFE"
        "b",
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\xC0\xAF",  // an overlong form stays as its bytes
    };
    for (const std::string& s : cases) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
    EXPECT_EQ(Utf8ToUtf16("\U0001F600").size(), 2u);
    EXPECT_EQ(Text_Utf16Length("a\u00E9\U0001F600"), 4u);
}

TEST(Text, HalvesOfASurrogatePairJoinAgain) {
    std::u16string units = Utf8ToUtf16("\U0001F600");
    std::string first = Utf16ToUtf8(units.substr(0, 1));
    std::string second = Utf16ToUtf8(units.substr(1, 1));
    EXPECT_EQ(Utf8ToUtf16(first + second), units);
}

TEST(Text, ComparesByUtf16Units) {
    EXPECT_LT(Text_Compare("Banana", "apple"), 0);
    EXPECT_EQ(Text_Compare("\u00E9", "\u00E9"), 0);
    // U+FF01 is above the high surrogates in code units, below U+10000 in code points.
    EXPECT_GT(Text_Compare("\uFF01", "\U00010000"), 0);
}

}  // namespace
}  // namespace brindle
