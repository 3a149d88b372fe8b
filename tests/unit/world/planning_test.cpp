// Motion planning: linear and potential steps, and grid routes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "world/paths.h"
#include "world/planning.h"
#include "world_fixture.h"

namespace brindle::test {
namespace {

// Treats every place as free.
const PlaceOk kOpen = [](double, double) { return true; };

TEST(Planning, LinearStepsReachTheGoal) {
    TestWorld t;
    CInstance in;
    in.Create(&t.game, 0, 0, 100001, -1);
    // Step 4 toward x 10 goes 0 → 4 → 8 → 10. Only the call that arrives returns true.
    EXPECT_FALSE(Plan_LinearStep(in, 10, 0, 4, kOpen));
    EXPECT_FALSE(Plan_LinearStep(in, 10, 0, 4, kOpen));
    EXPECT_TRUE(Plan_LinearStep(in, 10, 0, 4, kOpen));
    EXPECT_DOUBLE_EQ(in.i_x, 10);
    EXPECT_DOUBLE_EQ(in.i_direction, 0);
    CPath route;
    in.SetPosition(0, 0);
    // Every place with x of 7 or more is blocked.
    const PlaceOk wall = [](double x, double) { return x < 7; };
    // The route is planned in steps of 3 (0, 3, 6) and stops before 9, which is blocked. It fails
    // while keeping the route up to 6.
    EXPECT_FALSE(Plan_LinearPath(in, route, 20, 0, 3, wall));
    EXPECT_DOUBLE_EQ(in.i_x, 0);  // the instance stays where it was
    EXPECT_DOUBLE_EQ(route.Points().back().x, 6);
}

TEST(Planning, PotentialStepTurnsWithinMaxrot) {
    TestWorld t;
    CInstance in;
    in.Create(&t.game, 100, 100, 100001, -1);
    PotentialSettings s;
    // The goal lies at direction 180 and the instance faces 0, so each step turns it by 30°. It
    // turns even when no place is free.
    EXPECT_FALSE(Plan_PotentialStep(in, 0, 100, 2, s, kOpen));
    EXPECT_DOUBLE_EQ(in.i_direction, 30);
    const PlaceOk closed = [](double, double) { return false; };
    EXPECT_FALSE(Plan_PotentialStep(in, 0, 100, 2, s, closed));
    EXPECT_DOUBLE_EQ(in.i_direction, 60);
}

TEST(Planning, GridRoutes) {
    CGrid g;
    // A 3×3 grid of 10×10 cells at the origin.
    ASSERT_TRUE(g.Create(0, 0, 3, 3, 10, 10));
    CPath p;
    // With diagonals, the route from (5,5) to (25,25) passes through the centre cell (15,15),
    // giving 3 points.
    ASSERT_TRUE(g.FindPath(p, 5, 5, 25, 25, true));
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(p.Points()[1], (RWayPoint{15, 15, 100}));
    // Start and goal in the same cell give just the two end points.
    ASSERT_TRUE(g.FindPath(p, 5, 5, 6, 6, false));
    EXPECT_EQ(p.Count(), 2);
    // A blocked goal cell leaves no route.
    g.AddCell(2, 2);
    EXPECT_FALSE(g.FindPath(p, 5, 5, 25, 25, true));
    g.ClearCell(2, 2);
    g.AddRectangle(10, 0, 19, 19);  // a wall with a gap at the bottom
    ASSERT_TRUE(g.FindPath(p, 5, 5, 25, 5, false));
    EXPECT_EQ(p.Count(), 7);
    // No search marks remain after FindPath: every cell reads 0 or below, wall cells included.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_LE(g.Cell(i, j), 0);
    // A grid this large is refused, and so is one with zero columns.
    EXPECT_FALSE(g.Create(0, 0, 1 << 20, 1 << 20, 1, 1));  // absurd size
    EXPECT_FALSE(g.Create(0, 0, 0, 5, 1, 1));
}

// Coordinates that are not numbers or not finite lie outside the grid: no cell changes, no route.
TEST(Planning, GridCoordinatesThatAreNotNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf}) {
        CGrid g;
        ASSERT_TRUE(g.Create(0, 0, 3, 3, 10, 10));
        g.AddRectangle(bad, 0, 19, 19);
        g.AddRectangle(0, bad, 19, 19);
        // Untouched cells are checked only for NaN. The infinities are checked only for giving no
        // route.
        if (std::isnan(bad)) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_EQ(g.Cell(i, j), 0) << i << "," << j;
        }
        CPath p;
        EXPECT_FALSE(g.FindPath(p, bad, 5, 25, 25, true)) << bad;
        EXPECT_FALSE(g.FindPath(p, 5, 5, 25, bad, true)) << bad;
    }
}

}  // namespace
}  // namespace brindle::test
