// Instance collision tests, the queries' candidates and the collision step.
#include <gtest/gtest.h>

#include <random>

#include "world/collision.h"
#include "world_fixture.h"

namespace brindle::test {
namespace {

// A sprite of n w×h subimages; subimage k is opaque in the rectangle given for it.
int32_t AddSprite(World& w, int32_t wd, int32_t ht, std::vector<TRect> solid, bool sep = false, int32_t xo = 0,
                  int32_t yo = 0) {
    // Each rectangle becomes one wd×ht subimage with its pixels opaque, bounds inclusive. A
    // rectangle whose Right is left of Left or whose Bottom is above Top paints nothing, which
    // gives a fully transparent subimage.
    const int32_t ind = w.sprites.AddEmpty();
    CSprite* s = w.sprites.Data(ind);
    for (const TRect& r : solid) {
        TBitmap32 bm(wd, ht);
        for (int32_t y = r.Top; y <= r.Bottom; ++y)
            for (int32_t x = r.Left; x <= r.Right; ++x) bm.SetPixel(x, y, {1, 1, 1, 255});
        s->i_bitmap.push_back(bm);
    }
    // The origin is the image point placed at the instance's position. With origin 0 and the
    // instance at (10, 10), pixel (2, 2) lands at (12, 12).
    s->i_xorig = xo;
    s->i_yorig = yo;
    MaskSettings ms;
    ms.sepmasks = sep;
    // The mask is computed only after every bitmap is pushed. With sepmasks, each subimage keeps
    // its own mask, chosen by the image index.
    s->ComputeMask(ms);
    return ind;
}

// One object and one room are added before Start. Make adds an instance to the running room and
// sets its sprite, which gives it its box.
struct CollisionWorld : TestWorld {
    int32_t obj = AddObject("o");
    int32_t room = AddRoom("r");
    CollisionWorld() { Start(); }
    CInstance* Make(double x, double y, int32_t sprite, int32_t o = -1) {
        CInstance* i = w.room->AddInstance(game, x, y, o < 0 ? obj : o);
        i->SetSpriteIndex(sprite);
        return i;
    }
};

// The solid square covers pixels 12..13 on both axes. Misses come from just right of the box (x =
// 14), left of it (11.4) or a steep line ending at x = 11.4, while hits need only touch one solid
// pixel, even when the rectangle's corners are given in reverse.
TEST(Collision, ShapeQueriesOnOnePreciseInstance) {
    CollisionWorld t;
    // A 6×6 image whose solid part is the 2×2 square at (2, 2); the box is that square.
    CInstance* in = t.Make(10, 10, AddSprite(t.w, 6, 6, {{2, 2, 3, 3}}));
    EXPECT_EQ(in->i_bbox.Left, 12);
    EXPECT_EQ(in->i_bbox.Bottom, 13);
    struct Case {
        const char* what;
        bool prec;
        std::function<bool(const CInstance&, bool)> test;
        bool want;
    };
    const Case cases[] = {
        {"point on solid", true, [](auto& i, bool p) { return Collision_Point(i, 12.4, 13.4, p); }, true},
        {"point right of box", true, [](auto& i, bool p) { return Collision_Point(i, 14, 13, p); }, false},
        {"rect corners reversed", true, [](auto& i, bool p) { return Collision_Rectangle(i, 20, 20, 13, 13, p); }, true},
        {"rect touching left", true, [](auto& i, bool p) { return Collision_Rectangle(i, 0, 0, 11.4, 30, p); }, false},
        {"circle around", true, [](auto& i, bool p) { return Collision_Ellipse(i, 10, 10, 16, 16, p); }, true},
        {"ellipse of zero height is a rectangle", true,
         [](auto& i, bool p) { return Collision_Ellipse(i, 0, 12, 40, 12.2, p); }, true},
        {"ellipse far corner", false, [](auto& i, bool p) { return Collision_Ellipse(i, 14, 14, 24, 24, p); }, false},
        {"line across", true, [](auto& i, bool p) { return Collision_Line(i, 0, 0, 30, 30, p); }, true},
        {"line of one point", true, [](auto& i, bool p) { return Collision_Line(i, 13, 12, 13, 12, p); }, true},
        {"line of one point off", true, [](auto& i, bool p) { return Collision_Line(i, 14, 12, 14, 12, p); }, false},
        {"steep line past", true, [](auto& i, bool p) { return Collision_Line(i, 11, 0, 11.4, 30, p); }, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(*in, c.prec), c.want) << c.what;
    // A marked instance is not hit, even at a solid point of its mask.
    in->i_marked = true;
    EXPECT_FALSE(Collision_Point(*in, 12, 12, true));
}

// The two opaque pixels are (0, 0) and (3, 3), so the box is 0..3. The point (1, 2) lies inside
// the box but on a transparent pixel.
TEST(Collision, ImpreciseMaskFillsTheBox) {
    CollisionWorld t;
    // A diagonal of two pixels: precise tests see the gap, the box test does not.
    const int32_t spr = AddSprite(t.w, 4, 4, {{0, 0, 0, 0}});
    t.w.sprites.Data(spr)->i_bitmap[0].SetPixel(3, 3, {1, 1, 1, 255});
    // The mask is computed again with default settings after the second pixel is painted, so it
    // holds both pixels.
    t.w.sprites.Data(spr)->ComputeMask({});
    CInstance* in = t.Make(0, 0, spr);
    EXPECT_FALSE(Collision_Point(*in, 1, 2, true));
    EXPECT_TRUE(Collision_Point(*in, 1, 2, false));
}

// An instance without a sprite has kNoBBox as its box. A precise point test never hits it, but a
// box test at kNoBBox does. Two such instances do not collide precisely.
TEST(Collision, NoSpriteAndEmptyMasks) {
    CollisionWorld t;
    CInstance* bare = t.Make(0, 0, -1);
    EXPECT_EQ(bare->i_bbox.Left, kNoBBox);
    EXPECT_FALSE(Collision_Point(*bare, kNoBBox, kNoBBox, true));
    EXPECT_TRUE(Collision_Point(*bare, kNoBBox, kNoBBox, false));
    CInstance* other = t.Make(kNoBBox, kNoBBox, -1);
    EXPECT_FALSE(Collision_Instance(*bare, *other, true));
    // A fully transparent image: the box comes from the inverted sprite box, swapped.
    CInstance* clear = t.Make(5, 5, AddSprite(t.w, 4, 3, {{-1, -1, -2, -2}}));
    // A 4-wide image placed at x = 5 gives a box from 5 to 8.
    EXPECT_EQ(clear->i_bbox.Left, 5);
    EXPECT_EQ(clear->i_bbox.Right, 8);
    EXPECT_FALSE(Collision_Point(*clear, 6, 6, true));
    EXPECT_TRUE(Collision_Point(*clear, 6, 6, false));
}

// Subimage k is solid only in column k. Each case checks that exactly one of the three columns
// hits.
TEST(Collision, SeparateMasksFollowTheImageIndex) {
    CollisionWorld t;
    // Subimage k is solid only in column k.
    const int32_t spr = AddSprite(t.w, 3, 1, {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}}, true);
    CInstance* in = t.Make(0, 0, spr);
    // The image index is floored and wrapped into 0..2, so 2.7 gives 2, 3 gives 0, and both -1 and
    // -4 give 2.
    const std::pair<double, int> cases[] = {{-1, 2}, {2.7, 2}, {3, 0}, {1, 1}, {-4, 2}};
    for (auto [index, column] : cases) {
        in->i_imageindex = index;
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Collision_Point(*in, x, 0, true), x == column) << index << " " << x;
    }
}

// A 4×2 solid bar with its origin at its top-left pixel, placed at (10, 10).
TEST(Collision, ScaledAndRotatedInstances) {
    CollisionWorld t;
    const int32_t spr = AddSprite(t.w, 4, 2, {{0, 0, 3, 1}}, false, 0, 0);
    CInstance* in = t.Make(10, 10, spr);
    in->SetImageScaleX(-2);  // mirrored
    // Mirroring at scale -2 turns the 4-wide bar into 8 pixels reaching left of x = 10. The box
    // spans 1..10, so (4, 10) hits and (11, 10) misses.
    EXPECT_EQ(in->i_bbox.Left, 1);
    EXPECT_EQ(in->i_bbox.Right, 10);
    EXPECT_TRUE(Collision_Point(*in, 4, 10, true));
    EXPECT_FALSE(Collision_Point(*in, 11, 10, true));
    in->SetImageScaleX(1);
    in->SetImageAngle(90);  // turned counter-clockwise: the bar points up
    // Once turned 90 degrees, the bar runs upward from the origin. (11, 7) above it hits, while
    // (13, 10), where the unturned bar was, misses.
    EXPECT_TRUE(Collision_Point(*in, 11, 7, true));
    EXPECT_FALSE(Collision_Point(*in, 13, 10, true));
    in->SetImageScaleX(0);  // a zero scale must not fail
    (void)Collision_Point(*in, 10, 10, true);
}

// a (0..3) and b (2..5) overlap, and the third instance at (50, 50) touches neither. The one
// overlapping pair performs both directions, a's event first.
TEST(Collision, StepRunsBothEventsOncePerPairAFirst) {
    CollisionWorld t;
    t.On(t.obj, ev_collision, t.obj, [&](CInstance* self, CInstance* other) {
        t.log.push_back(std::to_string(self->i_id) + ">" + std::to_string(other->i_id));
    });
    ObjectLists_Build(t.game);
    const int32_t spr = AddSprite(t.w, 4, 4, {{0, 0, 3, 3}});
    CInstance* a = t.Make(0, 0, spr);
    CInstance* b = t.Make(2, 2, spr);
    t.Make(50, 50, spr);
    Collision_Step(t.game);
    EXPECT_EQ(t.Joined(), std::to_string(a->i_id) + ">" + std::to_string(b->i_id) + " " + std::to_string(b->i_id) +
                              ">" + std::to_string(a->i_id));
}

// The wall is solid, and o has a collision event with it, even an empty one. The step must return
// o to its previous place.
TEST(Collision, SolidsGoBackAndStayBackWhenStillOverlapping) {
    CollisionWorld t;
    const int32_t wall = t.AddObject("wall");
    t.On(t.obj, ev_collision, wall, [](CInstance*, CInstance*) {});
    ObjectLists_Build(t.game);
    const int32_t spr = AddSprite(t.w, 4, 4, {{0, 0, 3, 3}});
    CInstance* mover = t.Make(0, 0, spr);
    CInstance* w = t.Make(10, 0, spr, wall);
    w->i_solid = true;
    // xprevious is the place the mover is sent back to. From there it moves by its speed again
    // before the overlap is checked once more.
    mover->i_xprevious = 0;
    mover->SetHSpeed(8);
    // At x = 8 the mover's box 8..11 overlaps the wall's 10..13.
    mover->SetPosition(8, 0);
    Collision_Step(t.game);
    EXPECT_EQ(mover->i_x, 0);  // moved by its speed into the wall again, then back
    mover->SetHSpeed(2);
    mover->SetPosition(8, 0);
    Collision_Step(t.game);
    EXPECT_EQ(mover->i_x, 2);  // moved by its speed to a free place
}

// The grid must give the same events, in the same order, as testing every pair.
TEST(Collision, GridKeepsTheOrderOfTestingEveryPair) {
    // Each seed is run twice, once with the step and once with plain pair loops, using the same
    // random streams. The 300 instances alternate between the two objects.
    for (int seed = 0; seed < 3; ++seed) {
        std::vector<std::string> logs[2];
        for (int brute = 0; brute < 2; ++brute) {
            CollisionWorld t;
            const int32_t o2 = t.AddObject("p");
            std::mt19937 rng(seed);
            // The handler draws from rng on every event and may move self, add an instance or mark
            // other. Any difference in event order changes every later draw, so equal logs also
            // show that the step follows changes made during it.
            auto jump = [&t, &rng](CInstance* self, CInstance* other) {
                t.log.push_back(std::to_string(self->i_id) + ">" + std::to_string(other->i_id));
                if (rng() % 3 == 0) self->SetPosition(rng() % 400, rng() % 400);
                if (rng() % 7 == 0) t.Make(rng() % 400, rng() % 400, self->i_spriteindex, self->i_objectindex);
                if (rng() % 11 == 0) other->i_marked = true;
            };
            t.On(t.obj, ev_collision, o2, jump);
            t.On(o2, ev_collision, o2, jump);
            ObjectLists_Build(t.game);
            const int32_t spr = AddSprite(t.w, 12, 12, {{0, 0, 11, 11}});
            std::mt19937 place(seed + 100);
            for (int k = 0; k < 300; ++k) t.Make(place() % 400, place() % 400, spr, k % 2 ? o2 : t.obj);
            if (brute) {
                // The plain loops over every pair, as the step is defined.
                CRoom& room = *t.w.room;
                // Object pairs (o, p) and (p, p), matching the two collision events registered
                // above.
                for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}) {
                    // ni is read once, but nj is read again for each A. Instances added by events
                    // therefore join later inner loops.
                    const int32_t ni = room.Obj_Number(i);
                    for (int32_t a = 0; a < ni; ++a) {
                        CInstance* A = room.Obj_Instance(i, a);
                        if (A->i_marked) continue;
                        const int32_t nj = room.Obj_Number(j);
                        // For the same object, b starts at a, so each unordered pair is tested
                        // once.
                        for (int32_t b = i == j ? a : 0; b < nj; ++b) {
                            CInstance* B = room.Obj_Instance(j, b);
                            if (!Collision_Instance(*A, *B, true)) continue;
                            // Both directions are performed for each pair, A first, the same order
                            // the earlier step test expects.
                            Event_Perform(t.game, A, B, A->i_objectindex, ev_collision, B->i_objectindex);
                            Event_Perform(t.game, B, A, B->i_objectindex, ev_collision, A->i_objectindex);
                        }
                    }
                }
            } else {
                Collision_Step(t.game);
            }
            logs[brute] = t.log;
        }
        // More than 20 events are required, so the comparison cannot pass on empty or near-empty
        // logs.
        EXPECT_GT(logs[0].size(), 20u);
        EXPECT_EQ(logs[0], logs[1]) << seed;
    }
}

// Left-press and mouse-enter events are logged. The mouse at (11, 12) lies inside the instance's
// box 10..13 with button 1 pressed, so one step logs the press before the enter.
TEST(Collision, MouseEventsOverInstances) {
    CollisionWorld t;
    t.Log(t.obj, ev_mouse, ev_left_press, "press");
    t.Log(t.obj, ev_mouse, ev_mouse_enter, "enter");
    ObjectLists_Build(t.game);
    CInstance* in = t.Make(10, 10, AddSprite(t.w, 4, 4, {{0, 0, 3, 3}}));
    t.w.input.window_mouse_x = 11;
    t.w.input.window_mouse_y = 12;
    t.w.input.mouse_pressed[1] = true;
    t.Step();
    EXPECT_EQ(t.Joined(), "press@" + std::to_string(in->i_id) + " enter@" + std::to_string(in->i_id));
}

}  // namespace
}  // namespace brindle::test
