#include <gtest/gtest.h>

#include "script/variables.h"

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
}
