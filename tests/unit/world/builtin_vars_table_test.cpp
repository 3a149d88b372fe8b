// The built-in variable table: its shape is what compiled code and saved indices depend on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "world/lib/builtin_vars_table.h"

namespace brindle {
namespace {

// Compiled code and saved indices depend on position, so the test pins sizes and entries by index.
// The instance table has 51 entries, and argument0..15 sit at global positions 1..16 right after
// argument_relative.
TEST(BuiltinVarsTable, OrderAndShape) {
    auto inst = BuiltinVars_InstanceTable();
    auto glob = BuiltinVars_GlobalTable();
    ASSERT_EQ(inst.size(), 51u);  // indices 0 .. 50
    EXPECT_STREQ(inst[0].name, "x");
    EXPECT_STREQ(inst[15].name, "alarm");
    EXPECT_TRUE(inst[15].array);
    EXPECT_STREQ(inst[50].name, "timeline_loop");
    EXPECT_STREQ(glob[0].name, "argument_relative");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(glob[1 + static_cast<size_t>(i)].name, "argument" + std::to_string(i));
    EXPECT_STREQ(glob.back().name, "display_aa");

    // Every name must be unique across both tables together, so a lookup by name has a single
    // answer.
    std::set<std::string> names;
    for (auto t : {inst, glob})
        for (const auto& v : t) EXPECT_TRUE(names.insert(v.name).second) << v.name;

    struct Case {
        const char* name;
        bool canset, array;
    };
    const Case cases[] = {
        {"object_index", false, false},    {"id", false, false},        {"instance_id", false, true},
        {"background_width", false, true}, {"view_object", true, true}, {"room", true, false},
        {"error_last", true, false},       {"fps", false, false},       {"timeline_index", true, false}};
    // Each case is searched in both tables. A later match would overwrite an earlier one, which
    // the uniqueness check above rules out.
    for (const auto& c : cases) {
        const BuiltinVarSpec* found = nullptr;
        for (auto t : {inst, glob})
            for (const auto& v : t)
                if (std::string(v.name) == c.name) found = &v;
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->canset, c.canset) << c.name;
        EXPECT_EQ(found->array, c.array) << c.name;
    }
}

}  // namespace
}  // namespace brindle
