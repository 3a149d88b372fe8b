// Paths: the polyline, positions along it, following in the step, and the path record.
#include <gtest/gtest.h>

#include "stream/stream.h"
#include "world/paths.h"
#include "world_fixture.h"

namespace brindle::test {
namespace {

CPath Make(std::vector<RWayPoint> pts, int32_t kind, bool closed, int32_t precision = 4) {
    CPath p;
    p.SetKind(kind);
    p.SetClosed(closed);
    p.SetPrecision(precision);
    for (const RWayPoint& w : pts) p.AddPoint(w.x, w.y, w.speed);
    return p;
}

TEST(Paths, PolylinesAndPositions) {
    const CPath square = Make({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, 0, true);
    EXPECT_EQ(square.Polyline().size(), 4u);
    EXPECT_NEAR(square.PathLength(), 341.42135, 1e-4);
    const RWayPoint half = square.GetPosition(0.5);
    EXPECT_DOUBLE_EQ(half.x, 100);
    EXPECT_GT(half.y, 0);
    EXPECT_LT(half.y, 100);
    EXPECT_EQ(Make({{0, 0, 100}, {50, 20, 100}}, 1, false).Polyline().size(), 2u);
    const CPath three = Make({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, 1, false, 1);
    ASSERT_EQ(three.Polyline().size(), 3u);
    EXPECT_DOUBLE_EQ(three.Polyline()[1].x, 87.5);  // (50 + 200 + 100) / 4
    EXPECT_DOUBLE_EQ(three.Polyline()[1].y, 12.5);
    const CPath flat = Make({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, 1, false, 0);
    EXPECT_EQ(flat.Polyline().size(), 2u);
    // A closed smooth path at precision 0 still ends where it starts.
    EXPECT_EQ(Make({{0, 0, 100}, {10, 0, 100}}, 1, true, 0).PathLength(), 0);
    CPath empty;
    EXPECT_EQ(empty.GetPosition(0.3).x, 0);
    EXPECT_EQ(empty.GetPosition(0.3).speed, 100);
    empty.SetPrecision(12);
    empty.SetKind(5);
    EXPECT_EQ(empty.Precision(), 8);
    EXPECT_EQ(empty.Kind(), 0);
}

TEST(Paths, RecordFromHandWrittenBytes) {
    CStream s;
    s.WriteInteger(530);
    s.WriteInteger(1);
    s.WriteInteger(0);  // open
    s.WriteInteger(3);
    s.WriteInteger(2);
    for (double v : {1.0, 2.0, 50.0, 3.0, 4.0, 100.0}) s.WriteReal(v);
    const std::vector<uint8_t> bytes = s.Data();
    s.SetPosition(0);
    CPath p;
    ASSERT_TRUE(p.LoadFromStream(s));
    EXPECT_EQ(p.Kind(), 1);
    EXPECT_FALSE(p.Closed());
    EXPECT_EQ(p.Precision(), 3);
    ASSERT_EQ(p.Count(), 2);
    EXPECT_EQ(p.Points()[0], (RWayPoint{1, 2, 50}));
    CStream again;
    p.SaveToStream(again);
    EXPECT_EQ(again.Data(), bytes);
    CStream huge;  // a count the bytes cannot hold
    for (int32_t v : {530, 0, 1, 4, 0x7fffffff}) huge.WriteInteger(v);
    huge.SetPosition(0);
    EXPECT_FALSE(p.LoadFromStream(huge));
}

// A record's precision subdivides no deeper than the functions allow (8): each level doubles the
// polyline, so precision 40 over far-apart points would never end.
TEST(Paths, RecordPrecisionIsBounded) {
    auto polyline = [](int32_t precision) {
        CStream s;
        for (int32_t v : {530, 1, 1, precision, 3}) s.WriteInteger(v);
        for (double v : {0.0, 0.0, 100.0, 1e6, 0.0, 100.0, 0.0, 1e6, 100.0}) s.WriteReal(v);
        s.SetPosition(0);
        CPath p;
        EXPECT_TRUE(p.LoadFromStream(s));
        return p.Polyline().size();
    };
    EXPECT_EQ(polyline(12), polyline(8));
    EXPECT_EQ(polyline(8), 3u * 255 + 1);
    EXPECT_EQ(polyline(-5), polyline(0));
}

// A smooth path keeps at most 2^20 curve points: one whose far-apart waypoints would give more is
// smoothed one level less deeply for each time it does not fit.
TEST(Paths, SmoothPolylineIsCapped) {
    struct Case {
        int32_t waypoints;
        size_t perSegment;  // curve points per waypoint
    };
    const Case cases[] = {{4000, 255}, {5000, 127}, {9000, 63}};
    for (const Case& c : cases) {
        CStream s;
        for (int32_t v : {530, 1, 1, 8, c.waypoints}) s.WriteInteger(v);
        for (int32_t i = 0; i < c.waypoints; ++i)
            for (double v : {i * 1000.0, (i % 2) * 1000.0, 100.0}) s.WriteReal(v);
        s.SetPosition(0);
        CPath p;
        ASSERT_TRUE(p.LoadFromStream(s));
        EXPECT_EQ(p.Polyline().size(), c.waypoints * c.perSegment + 1) << c.waypoints;
        EXPECT_EQ(p.Polyline().capacity(), p.Polyline().size()) << "no spare room";
    }
}

struct PathWorld : TestWorld {
    int32_t obj = AddObject("o");
    int32_t room = AddRoom("r");
    int32_t path = -1;
    PathWorld() {
        path = w.paths.Add();
        w.paths.Data(path)->SetClosed(false);
        w.paths.Data(path)->AddPoint(0, 0, 100);
        w.paths.Data(path)->AddPoint(100, 0, 100);
        Log(obj, ev_other, ev_end_of_path, "end");
        Start();
        ObjectLists_Build(game);
    }
};

TEST(Paths, FollowingTurnsScalesAndEnds) {
    PathWorld t;
    CInstance* in = t.w.room->AddInstance(t.game, 300, 300, t.obj);
    Path_Assign(t.game, *in, t.path, true, 0, 90, 1, 4);
    t.Step();
    EXPECT_DOUBLE_EQ(in->i_x, 300);
    EXPECT_DOUBLE_EQ(in->i_y, 296);  // a path going right, turned 90 degrees, goes up
    for (int i = 0; i < 30; ++i) t.Step();
    EXPECT_EQ(in->i_pathindex, -1);
    EXPECT_DOUBLE_EQ(in->i_pathposition, 1);
    EXPECT_DOUBLE_EQ(in->i_y, 200);
    EXPECT_EQ(t.Joined(), "end@" + std::to_string(in->i_id));
}

TEST(Paths, EndActions) {
    struct Case {
        int32_t action;
        double position, speed;
    };
    const Case cases[] = {{1, 0.02, 2}, {3, 0.98, -2}, {0, 1, 2}};
    for (const Case& c : cases) {
        PathWorld t;
        CInstance* in = t.w.room->AddInstance(t.game, 0, 0, t.obj);
        Path_Assign(t.game, *in, t.path, false, c.action, 0, 1, 2);
        in->i_pathposition = 1.0;  // 2 pixels past the end on the next step
        EXPECT_TRUE(Path_Adapt(t.game, *in));
        EXPECT_NEAR(in->i_pathposition, c.position, 1e-9) << c.action;
        EXPECT_EQ(in->i_pathspeed, c.speed) << c.action;
    }
}

}  // namespace
}  // namespace brindle::test
