// The growing array under large maps: values keep their strings' shares through growth, copies
// and truncation, and a rebuilt plain array is zero where asked.
#include <gtest/gtest.h>

#include <string>

#include "data/relocating_array.h"
#include "script/value.h"

namespace brindle::test {
namespace {

TEST(RelocatingArray, ValuesKeepTheirSharesThroughGrowthCopiesAndTruncation) {
    const RValue shared(std::string("kept"));
    RelocatingArray<RValue> a;
    for (int k = 0; k < 5000; ++k) a.push_back(k % 2 ? shared : RValue(static_cast<double>(k)));
    ASSERT_EQ(a.size(), 5000u);
    EXPECT_EQ(shared.text->refs, 1u + 2500u);
    {
        RelocatingArray<RValue> copy = a;
        EXPECT_EQ(shared.text->refs, 1u + 5000u);
        a.Truncate(1000);
        EXPECT_EQ(shared.text->refs, 1u + 2500u + 500u);
        EXPECT_EQ(copy[4999].str(), "kept");
        EXPECT_EQ(copy[4998].val, 4998.0);
    }
    EXPECT_EQ(shared.text->refs, 1u + 500u);
    RelocatingArray<RValue> moved = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(moved.back().str(), "kept");
    moved.pop_back();
    EXPECT_EQ(moved.back().val, 998.0);
    moved = RelocatingArray<RValue>();
    EXPECT_EQ(shared.text->refs, 1u);
}

TEST(RelocatingArray, ARebuiltPlainArrayIsZeroWhereAsked) {
    RelocatingArray<uint32_t> a;
    a.Reset(4, true);
    a[3] = 7;
    a.Reset(1 << 16, true);
    for (uint32_t v : a) ASSERT_EQ(v, 0u);
    a.Reset(8, false);
    EXPECT_EQ(a.size(), 8u);
    a.Reset(0, true);
    EXPECT_TRUE(a.empty());
}

}  // namespace
}  // namespace brindle::test
