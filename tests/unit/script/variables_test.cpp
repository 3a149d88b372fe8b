#include <gtest/gtest.h>

#include <cstring>

#include "script/variables.h"
#include "stream/stream.h"

using namespace brindle;

TEST(Variables, ArraysShareElementZeroAndCombinedIndex) {
    CVariableList list;
    const int32_t a = kUserVarBase + 3;
    list.SetVar(a, 0, RValue(5.0));
    RValue v;
    ASSERT_TRUE(list.GetVar(a, 0, v));
    EXPECT_EQ(v.val, 5.0);
    list.SetVar(a, 1 * kArrayDim + 2, RValue(9.0));
    ASSERT_TRUE(list.GetVar(a, 32002, v));
    EXPECT_EQ(v.val, 9.0);
    list.SetVar(kUserVarBase, 3, RValue(1.0));
    ASSERT_TRUE(list.GetVar(kUserVarBase, 2, v));
    EXPECT_EQ(v.val, 0.0);
    EXPECT_FALSE(list.GetVar(kUserVarBase, 4, v));
    EXPECT_FALSE(list.GetVar(kUserVarBase + 7, 0, v));
    // Creation order is kept for saving.
    ASSERT_EQ(list.v_numb(), 2);
    EXPECT_EQ(list.v_vars[0].ind, a);
    EXPECT_EQ(list.v_vars[1].ind, kUserVarBase);
}

TEST(Variables, GlobalVarKeepsValueAndGrowsFlags) {
    GlobalStore g;
    g.SetVar(kUserVarBase + 1, 0, RValue(std::string("x")));
    g.Declare(kUserVarBase + 1);
    RValue v;
    ASSERT_TRUE(g.GetVar(kUserVarBase + 1, 0, v));
    EXPECT_EQ(v.str(), "x");
    g.Declare(kUserVarBase + 20000);
    EXPECT_TRUE(g.IsDeclared(kUserVarBase + 20000));
    EXPECT_FALSE(g.IsDeclared(kUserVarBase + 19999));
    EXPECT_FALSE(g.IsDeclared(5));
}

TEST(Variables, NameRegistries) {
    VarNameRegistry names;
    EXPECT_EQ(names.FindOrAdd("a"), kUserVarBase);
    EXPECT_EQ(names.FindOrAdd("A"), kUserVarBase + 1);
    EXPECT_EQ(names.FindOrAdd("a"), kUserVarBase);
    BuiltInVariableRegistry b;
    for (int i = 0; i < kMaxBuiltInVariables; ++i)
        EXPECT_EQ(b.Add("v" + std::to_string(i), nullptr, nullptr, false), i);
    EXPECT_EQ(b.Add("extra", nullptr, nullptr, false), -1);
    EXPECT_EQ(b.Find("v7"), 7);
    EXPECT_EQ(b.Name(500), "<unknown built-in variable>");
    // A name registered twice is found at its first registration; an unknown name is not found.
    BuiltInVariableRegistry twice;
    twice.Add("x", nullptr, nullptr, false);
    twice.Add("x", nullptr, nullptr, true);
    EXPECT_EQ(twice.Find("x"), 0);
    EXPECT_EQ(twice.Find("y"), -1);
}

TEST(Variables, ListsAndGlobalsSurviveTheStream) {
    GlobalStore g;
    g.SetVar(kUserVarBase + 2, 0, RValue(std::string("grüße ✓")));
    g.SetVar(kUserVarBase + 2, 2 * kArrayDim + 1, RValue(4.5));
    g.SetVar(kUserVarBase, 0, RValue(1.0));
    g.Declare(kUserVarBase + 12000);
    CStream str;
    g.SaveToStream(str);
    str.SetPosition(0);
    GlobalStore back;
    ASSERT_TRUE(back.LoadFromStream(str));
    const CVariableList& l = back.List();
    ASSERT_EQ(l.v_numb(), 3);
    EXPECT_EQ(l.v_vars[0].ind, kUserVarBase + 2);
    EXPECT_EQ(l.v_vars[1].ind, kUserVarBase);
    RValue v;
    ASSERT_TRUE(back.GetVar(kUserVarBase + 2, 0, v));
    EXPECT_EQ(v.str(), "grüße ✓");
    ASSERT_TRUE(back.GetVar(kUserVarBase + 2, 2 * kArrayDim + 1, v));
    EXPECT_EQ(v.val, 4.5);
    EXPECT_EQ(l.v_vars[0].value.size(), 3u);
    EXPECT_TRUE(back.IsDeclared(kUserVarBase + 12000));
    // The declarations are one boolean (4 bytes) each; a stream cut inside them fails the load
    // and leaves the store as it was.
    const std::vector<uint8_t>& bytes = str.Data();
    CStream cut(std::vector<uint8_t>(bytes.begin(), bytes.end() - 2));
    EXPECT_FALSE(back.LoadFromStream(cut));
    EXPECT_TRUE(back.IsDeclared(kUserVarBase + 12000));
    ASSERT_TRUE(back.GetVar(kUserVarBase, 0, v));
    EXPECT_EQ(v.val, 1.0);

    // A count beyond the bytes left fails the record and leaves the list empty.
    CStream bad;
    bad.WriteInteger(440);
    bad.WriteInteger(1000000);
    bad.SetPosition(0);
    CVariableList list;
    EXPECT_FALSE(list.LoadFromStream(bad));
    EXPECT_EQ(list.v_numb(), 0);
}

// Every list keeps a table as long as its largest variable index, so a saved list naming an index
// far past every known name is refused instead of asking for that much memory.
TEST(Variables, SavedIndexFarPastTheNamesIsRefused) {
    for (int32_t offset : {5, 1 << 25}) {
        CVariableList one;
        one.SetVar(kUserVarBase, 0, RValue(1.0));
        CStream str;
        one.SaveToStream(str);
        const int32_t ind = kUserVarBase + offset;
        std::memcpy(str.Data().data() + 8, &ind, 4);  // version, count, then the first index
        str.SetPosition(0);
        CVariableList back;
        EXPECT_EQ(back.LoadFromStream(str), offset == 5) << offset;
    }
}
