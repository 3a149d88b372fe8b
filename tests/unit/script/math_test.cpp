/*
 * Checks the script library's math functions by calling them by name through the LibraryTest
 * fixture's Real, Str and Call helpers, then comparing the results and the fixture's errors text.
 * Most tests use tables of function name, arguments and expected value, and tag each failed
 * expectation with the function's name. The random tests depend on order. random_set_seed,
 * Random_FixSeed or Random_GameStart sets the generator's state, and each later draw reads and
 * advances that shared state, so the expected numbers hold only for the exact call sequence
 * written.
 */
#include <cmath>
#include <set>

#include "../library_fixture.h"
#include "world/random.h"

namespace brindle::test {
namespace {

using Math = LibraryTest;

// round sends halves to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2). floor and ceil clamp
// to the 32-bit signed range, so 1e12 gives 2147483647. sign treats 1e-14 as zero but not -1e-13.
// frac keeps the sign of its argument.
TEST_F(Math, Arithmetic) {
    const RealCase cases[] = {
        {"round", {R(2.5)}, 2},
        {"round", {R(3.5)}, 4},
        {"round", {R(-2.5)}, -2},
        {"round", {R(-2.6)}, -3},
        {"floor", {R(-1.5)}, -2},
        {"ceil", {R(1.2)}, 2},
        {"floor", {R(1e12)}, 2147483647},
        {"ceil", {R(-1e12)}, -2147483648.0},
        {"sign", {R(1e-14)}, 0},
        {"sign", {R(-1e-13)}, -1},
        {"sign", {R(0.5)}, 1},
        {"frac", {R(-2.75)}, -0.75},
        {"abs", {R(-3)}, 3},
        {"sqr", {R(-3)}, 9},
        {"sqrt", {R(9)}, 3},
        {"exp", {R(0)}, 1},
        {"exp", {R(-1000)}, 0},
        {"ln", {R(1)}, 0},
        {"log2", {R(8)}, 3},
        {"log10", {R(1000)}, 3},
        {"power", {R(2), R(10)}, 1024},
        {"power", {R(-2), R(3)}, -8},
        {"logn", {R(2), R(8)}, 3},
        {"degtorad", {R(180)}, M_PI},
        {"radtodeg", {R(M_PI)}, 180},
        {"arctan2", {R(1), R(0)}, M_PI / 2},
        {"clamp", {R(5), R(0), R(3)}, 3},
        {"clamp", {R(-1), R(0), R(3)}, 0},
        {"lerp", {R(10), R(20), R(0.25)}, 12.5},
        {"abs", {S("-3")}, 0},  // a string's number is 0
    };
    // EXPECT_NEAR with 1e-12 absorbs the rounding in results such as degtorad and arctan2, and the
    // errors check shows that edge cases like exp(-1000) underflow to 0 without reporting
    // anything.
    for (const auto& c : cases) {
        EXPECT_NEAR(Real(c.name, c.args), c.expect, 1e-12) << c.name;
        EXPECT_EQ(errors, "") << c.name;
    }
}

// Each bad input must give back a real 0 and leave its message in errors. Only sqrt has its own
// wording; the others share the form "Error in function name()."
TEST_F(Math, ErrorsReportTheirMessageAndGiveZero) {
    const struct {
        const char* name;
        std::initializer_list<RValue> args;
        const char* message;
    } cases[] = {
        {"sqrt", {R(-1)}, "Cannot apply sqrt to negative number."},
        {"exp", {R(1000)}, "Error in function exp()."},
        {"ln", {R(0)}, "Error in function ln()."},
        {"log2", {R(-1)}, "Error in function log2()."},
        {"log10", {R(0)}, "Error in function log10()."},
        {"arcsin", {R(2)}, "Error in function arcsin()."},
        {"arccos", {R(-1.5)}, "Error in function arccos()."},
        {"arctan", {R(NAN)}, "Error in function arctan()."},
        {"arctan2", {R(NAN), R(1)}, "Error in function arctan2()."},
        {"power", {R(-8), R(1.0 / 3)}, "Error in function power()."},
        {"power", {R(0), R(-1)}, "Error in function power()."},
        {"logn", {R(1), R(5)}, "Error in function logn()."},
        {"logn", {R(-2), R(4)}, "Error in function logn()."},
    };
    // Call returns the raw RValue so the test can check that the value is a real and not only that
    // it is zero.
    for (const auto& c : cases) {
        RValue v = Call(c.name, c.args);
        EXPECT_TRUE(v.isReal() && v.val == 0) << c.name;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
    }
}

// With no arguments, min, mean and median all give 0. With an even count, median takes the lower
// of the two middle values, so 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.
TEST_F(Math, MinMaxMeanMedian) {
    const RealCase cases[] = {
        {"min", {R(3), R(1), R(2)}, 1},
        {"max", {R(3), R(1), R(2)}, 3},
        {"min", {}, 0},
        {"min3", {R(3), R(-1), R(2)}, -1},
        {"max3", {R(3), R(5), R(2)}, 5},
        {"mean", {}, 0},
        {"mean", {R(1), R(2), R(3), R(4)}, 2.5},
        {"median", {R(4), R(1), R(3), R(2)}, 2},
        {"median", {R(5), R(1), R(3)}, 3},
        {"median", {}, 0},
        {"median", {R(2), R(2), R(1)}, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(Real(c.name, c.args), c.expect) << c.name;

    // Strings compare by byte, so lowercase "apple" sorts after uppercase "Banana" and wins max.
    EXPECT_EQ(Str("max", {S("apple"), S("Banana")}), "apple");
    EXPECT_EQ(Str("min", {S("apple"), S("Banana")}), "Banana");
    EXPECT_EQ(Str("min", {R(1), S("a")}), "a");  // while real: compares the string's number, 0
    EXPECT_EQ(Str("max", {S("b"), R(5)}), "b");  // while string: compares the real's text, ""
    EXPECT_EQ(Str("max", {S("b"), S("b"), S("a")}), "b");
}

// Angles are in degrees and counted counterclockwise with y growing downward, so a target straight
// down (0, 10) is 270. Coincident points give 0. dot_product normalises both vectors first: (2, 0)
// and (3, 0) give 1, and a zero vector gives 0.
TEST_F(Math, Directions) {
    const RealCase cases[] = {
        {"point_direction", {R(0), R(0), R(0), R(10)}, 270},
        {"point_direction", {R(0), R(0), R(-1), R(0)}, 180},
        {"point_direction", {R(0), R(0), R(0), R(-3)}, 90},
        {"point_direction", {R(5), R(5), R(5), R(5)}, 0},
        {"point_direction", {R(0), R(0), R(1), R(-1)}, 45},
        {"point_direction", {R(0), R(0), R(1), R(1)}, 315},
        {"point_distance", {R(1), R(1), R(4), R(5)}, 5},
        {"point_distance_3d", {R(0), R(0), R(0), R(1), R(2), R(2)}, 3},
        {"lengthdir_x", {R(10), R(90)}, 0},
        {"lengthdir_y", {R(10), R(90)}, -10},
        {"lengthdir_x", {R(10), R(180)}, -10},
        {"lengthdir_y", {R(10), R(270)}, 10},
        {"dot_product", {R(1), R(0), R(0), R(1)}, 0},
        {"dot_product", {R(2), R(0), R(3), R(0)}, 1},
        {"dot_product", {R(0), R(0), R(3), R(0)}, 0},
        {"dot_product_3d", {R(0), R(0), R(2), R(0), R(0), R(-1)}, -1},
    };
    // EXPECT_EQ demands an exact 0 from lengthdir_x(10, 90), so the library must not return
    // cosine's tiny residue at right angles. Values off the axes are checked with a tolerance just
    // below.
    for (const auto& c : cases) EXPECT_EQ(Real(c.name, c.args), c.expect) << c.name;
    EXPECT_NEAR(Real("lengthdir_x", {R(10), R(45)}), 7.0710678118654755, 1e-12);
    EXPECT_NEAR(Real("point_direction", {R(0), R(0), R(2), R(-1)}), 26.565051177077994, 1e-9);
}

// is_string and is_real test the value's type only, so an empty string still counts as a string.
TEST_F(Math, TypeTests) {
    EXPECT_EQ(Real("is_real", {R(1)}), 1);
    EXPECT_EQ(Real("is_real", {S("1")}), 0);
    EXPECT_EQ(Real("is_string", {S("")}), 1);
    EXPECT_EQ(Real("is_string", {R(0)}), 0);
}

TEST_F(Math, RandomFollowsTheGenerator) {
    // After seeding with 0, the first draw leaves the state at 1, which irandom(99) maps to 0.
    // random then advances the state to 134775814 and returns it divided by 2^32.
    Call("random_set_seed", {R(0)});
    EXPECT_EQ(Real("irandom", {R(99)}), 0);  // the first state is 1
    EXPECT_EQ(Real("random_get_seed", {}), 1);
    EXPECT_EQ(Real("random", {R(1)}), 134775814 / 4294967296.0);
    EXPECT_EQ(Real("random_get_seed", {}), 134775814);
    EXPECT_EQ(Real("random_get_seed", {}), 134775814);  // reading draws nothing
    EXPECT_EQ(Real("choose", {}), 0);                   // neither does an empty choose
    EXPECT_EQ(Real("random_get_seed", {}), 134775814);
    // random_range accepts its bounds in either order; here (10, 0) scales the next state by 10.
    EXPECT_EQ(Real("random_range", {R(10), R(0)}), 3698175007 / 4294967296.0 * 10);

    Call("random_set_seed", {R(42)});
    for (double expect : {31, 87, 20, 15, 1}) EXPECT_EQ(Real("irandom", {R(99)}), expect);

    // The reported seed is signed, so -1 comes back as -1.
    Call("random_set_seed", {R(-1)});
    EXPECT_EQ(Real("random_get_seed", {}), -1);
    Call("random_set_seed", {R(4294967298.5)});  // rounds to even, keeps the low 32 bits
    EXPECT_EQ(Real("random_get_seed", {}), 2);
}

TEST_F(Math, SameSeedSameSequence) {
    // Reseeds with the same value before each run and mixes four kinds of draw, so both runs
    // consume the generator identically and must match element by element.
    auto run = [&] {
        Call("random_set_seed", {R(12345)});
        std::vector<double> out;
        for (int i = 0; i < 20; ++i) {
            out.push_back(Real("random", {R(100)}));
            out.push_back(Real("irandom_range", {R(-3), R(3)}));
            out.push_back(Real("random_range", {R(5), R(6)}));
            out.push_back(Real("choose", {R(7), R(8), R(9)}));
        }
        return out;
    };
    EXPECT_EQ(run(), run());
}

// irandom_range with reversed bounds (5, 2) stays inclusive at both ends, and 200 draws must reach
// all four integers 2 to 5. random_range(3, -3) stays within [-3, 3).
TEST_F(Math, RandomRanges) {
    Call("random_set_seed", {R(7)});
    std::set<double> seen;
    for (int i = 0; i < 200; ++i) {
        double v = Real("irandom_range", {R(5), R(2)});
        EXPECT_TRUE(v >= 2 && v <= 5) << v;
        seen.insert(v);
        double f = Real("random_range", {R(3), R(-3)});
        EXPECT_TRUE(f >= -3 && f < 3) << f;
        double c = Real("choose", {R(1), R(2)});
        EXPECT_TRUE(c == 1 || c == 2);
    }
    EXPECT_EQ(seen, (std::set<double>{2, 3, 4, 5}));
    // choose returns the chosen argument with its type, so a lone string comes back as that
    // string.
    EXPECT_EQ(Str("choose", {S("only")}), "only");
}

// A fixed seed makes both Random_GameStart and randomize repeatable, so two identical runs of
// draws produce the same pair. Clearing fixedSeed makes randomize take the world clock, and
// Random_GameStart take game.random.clock.
TEST_F(Math, FixedSeedRepeatsGameStartsAndRandomize) {
    auto draws = [&] {
        Random_GameStart(game);
        double a = Real("random", {R(1)});
        Call("randomize", {});
        return std::pair{a, Real("random", {R(1)})};
    };
    Random_FixSeed(game, 99);
    auto first = draws();
    Random_FixSeed(game, 99);
    EXPECT_EQ(draws(), first);
    game.random.fixedSeed.reset();
    game.world.clock.virtual_now = 0x100000007;  // seeds take the clock's lower 32 bits
    Call("randomize", {});
    EXPECT_EQ(Real("random_get_seed", {}), 7);
    game.random.clock = [] { return 5u; };
    Random_GameStart(game);
    EXPECT_EQ(Real("random_get_seed", {}), 5);
}

}  // namespace
}  // namespace brindle::test
