// Time lines: which moments an instance performs step by step, forwards, backwards and looping.
#include <gtest/gtest.h>

#include <sstream>

#include "world/timelines.h"

namespace brindle {
namespace {

struct Runner {
    TimeLineTable table;
    int32_t index = 0;
    double position = 0, speed = 1;
    bool running = true, loop = false;
    bool pending = false;

    explicit Runner(std::initializer_list<int32_t> moments) {
        int32_t i = table.Add();
        for (int32_t m : moments) table.Get(i)->AddMoment(m);
    }
    // Runs one step and returns the moments performed, space separated.
    std::string Step(const std::function<void(int32_t)>& during = nullptr) {
        std::ostringstream out;
        TimeLine_AdvanceOne(
            table, {index, position, speed, running, loop},
            [&](int32_t, int32_t moment, const CEvent&) {
                out << moment << ' ';
                if (during) during(moment);
            },
            [&] { return pending; });
        return out.str();
    }
};

TEST(TimeLines, ForwardsWithLoop) {
    Runner r{0, 10};
    r.loop = true;
    std::vector<std::string> got;
    std::vector<double> pos;
    for (int s = 0; s < 12; ++s) {
        got.push_back(r.Step());
        pos.push_back(r.position);
    }
    EXPECT_EQ(got[0], "0 ");
    for (int s = 1; s < 10; ++s) EXPECT_EQ(got[static_cast<size_t>(s)], "") << s;
    EXPECT_EQ(got[10], "10 ");
    EXPECT_EQ(pos[10], 0);  // passed the last moment: back to the start
    EXPECT_EQ(got[11], "0 ");
}

TEST(TimeLines, FractionalSpeed) {
    Runner r{0, 1, 2, 3};
    r.speed = 2.5;
    EXPECT_EQ(r.Step(), "0 1 2 ");
    EXPECT_EQ(r.Step(), "3 ");
    EXPECT_EQ(r.position, 5);
}

TEST(TimeLines, BackwardsWithLoop) {
    Runner r{5, 10};
    r.position = 10;
    r.speed = -1;
    r.loop = true;
    EXPECT_EQ(r.Step(), "10 ");
    for (int s = 2; s <= 5; ++s) EXPECT_EQ(r.Step(), "") << s;
    EXPECT_EQ(r.Step(), "5 ");  // the sixth step
    for (int s = 7; s <= 10; ++s) EXPECT_EQ(r.Step(), "") << s;
    EXPECT_EQ(r.position, 0);
    EXPECT_EQ(r.Step(), "");  // below 0: the position wraps to the last moment
    EXPECT_EQ(r.position, 10);
}

TEST(TimeLines, NothingHappensWhenIdle) {
    struct Case {
        const char* what;
        std::function<void(Runner&)> set;
    };
    const Case cases[] = {
        {"no moments", [](Runner& r) { r.table.Get(0)->Clear(); }},
        {"speed 0", [](Runner& r) { r.speed = 0; }},
        {"not running", [](Runner& r) { r.running = false; }},
        {"no time line", [](Runner& r) { r.index = -1; }},
        {"deleted time line", [](Runner& r) { r.table.Delete(0); }},
    };
    for (const auto& c : cases) {
        Runner r{0, 1};
        c.set(r);
        EXPECT_EQ(r.Step(), "") << c.what;
        EXPECT_EQ(r.position, 0) << c.what;
    }
}

TEST(TimeLines, ActionsChangingTheTimeLineWhileItRuns) {
    // Deleting a later moment in range: its index no longer exists and is skipped.
    Runner r{0, 1, 2};
    r.speed = 3;
    EXPECT_EQ(r.Step([&](int32_t m) {
        if (m == 0) r.table.Get(0)->DeleteMoment(2);
    }),
              "0 1 ");
    // A pending room change stops the remaining moments.
    Runner p{0, 1, 2};
    p.speed = 3;
    EXPECT_EQ(p.Step([&](int32_t) { p.pending = true; }), "0 ");
    // The loop check sees the position the actions left.
    Runner l{0, 1};
    l.loop = true;
    l.speed = 2;
    EXPECT_EQ(l.Step([&](int32_t m) {
        if (m == 1) l.position = 0.5;
    }),
              "0 1 ");
    EXPECT_EQ(l.position, 0.5);
}

TEST(TimeLines, TableAndSection) {
    TimeLineTable t;
    EXPECT_EQ(t.Add(), 0);
    EXPECT_EQ(t.Add(), 1);
    EXPECT_EQ(t.Name(1), "__newtimeline1");
    EXPECT_TRUE(t.Delete(0));
    EXPECT_FALSE(t.Delete(0));
    EXPECT_EQ(t.Name(0), "<undefined>");
    EXPECT_EQ(t.Find("__newtimeline1"), 1);
    t.Get(1)->AddMoment(4);
    t.Get(1)->s_event[0].AddCodeAction("a = 1;");
    CStream s;
    TimeLine_WriteSection(s, t);
    s.SetPosition(0);
    TimeLineTable r;
    ASSERT_TRUE(TimeLine_LoadSection(s, r));
    EXPECT_FALSE(r.Exists(0));
    ASSERT_TRUE(r.Exists(1));
    EXPECT_EQ(r.Name(1), "__newtimeline1");
    EXPECT_EQ(r.Get(1)->s_step, std::vector<int32_t>{4});
}

}  // namespace
}  // namespace brindle
