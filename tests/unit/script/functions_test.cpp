#include "script/functions.h"

#include <gtest/gtest.h>

#include <utility>

namespace brindle {
namespace {

void Noop(CallContext&, int, const RValue*, RValue&) {}

// A name registered twice finds its first registration, as the compiler always has; a registry
// handed on (as the fuzzers and games hand theirs) finds the same.
TEST(FunctionRegistry, FindsTheFirstRegistrationOfAName) {
    FunctionRegistry r;
    const FunctionDef table[] = {{"a", Noop, 0}, {"b", Noop, 1}, {"a", Noop, 2}, {"ab", Noop, 3}};
    r.AddTable(table);
    const FunctionRegistry moved = std::move(r);
    const struct {
        const char* name;
        int32_t index;
    } cases[] = {{"a", 0}, {"b", 1}, {"ab", 3}, {"A", -1}, {"", -1}, {"abc", -1}};
    for (const auto& c : cases) EXPECT_EQ(moved.FindBuiltIn(c.name), c.index) << c.name;
    EXPECT_EQ(moved.Count(), 4);
}

}  // namespace
}  // namespace brindle
