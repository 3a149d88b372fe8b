/*
 * Exercises CInstance on its own, with no room. It checks that the motion setters and Adapt_Speed
 * keep hspeed, vspeed, speed and direction consistent, that Create copies an object's defaults and
 * start positions, and that the alarm and path setters ignore or clamp bad values. It also checks
 * that the bounding box follows the shape given by the sprite_shape hook as the scale and position
 * change.
 */
#include <gtest/gtest.h>

#include "world_fixture.h"

namespace brindle::test {
namespace {

// One scenario: a label, the calls to make on a fresh instance, and the four motion values
// expected afterwards.
struct MotionCase {
    const char* what;
    std::function<void(CInstance&)> act;
    double hspeed, vspeed, speed, direction;
};

TEST(Instance, MotionSettersKeepSpeedsConsistent) {
    // Worked case: hspeed 3 and vspeed -4 give speed sqrt(9 + 16) = 5 and direction atan2(4, 3) ≈
    // 53.13°. A negative vspeed counts as upward.
    const MotionCase cases[] = {
        {"hspeed 3 vspeed -4",
         [](CInstance& i) {
             i.SetHSpeed(3);
             i.SetVSpeed(-4);
         },
         3, -4, 5, 53.130102354},
        {"then direction 90 snaps",
         [](CInstance& i) {
             i.SetHSpeed(3);
             i.SetVSpeed(-4);
             // Setting the direction keeps speed 5 and recomputes the parts: at 90° everything
             // goes into vspeed -5.
             i.SetDirection(90);
         },
         0, -5, 5, 90},
        {"direction -90 wraps",
         [](CInstance& i) {
             i.SetSpeed(2);
             // -90 is stored as 270, which points down, so vspeed is +2.
             i.SetDirection(-90);
         },
         0, 2, 2, 270},
        {"direction 720 wraps",
         [](CInstance& i) {
             i.SetSpeed(1);
             i.SetDirection(720);
         },
         1, 0, 1, 0},
        {"vspeed down only", [](CInstance& i) { i.SetVSpeed(2); }, 0, 2, 2, 270},
        {"friction stops at 0",
         [](CInstance& i) {
             i.SetSpeed(1);
             // Friction 2 is larger than speed 1, so speed stops at 0 instead of turning negative.
             i.i_friction = 2;
             i.Adapt_Speed();
         },
         0, 0, 0, 0},
        {"gravity from rest",
         [](CInstance& i) {
             // Gravity starts an instance at rest moving downward at 0.5, with direction 270.
             i.i_gravity = 0.5;
             i.Adapt_Speed();
         },
         0, 0.5, 0.5, 270},
        {"friction on negative speed",
         [](CInstance& i) {
             // Friction shrinks the size of a negative speed: -3 becomes -2. The direction stays
             // 0, so hspeed becomes -2.
             i.SetSpeed(-3);
             i.i_friction = 1;
             i.Adapt_Speed();
         },
         -2, 0, -2, 0},
    };
    for (const auto& c : cases) {
        TestWorld t;
        CInstance inst;
        // Object index -1 creates the instance with no object.
        inst.Create(&t.game, 0, 0, 100001, -1);
        c.act(inst);
        EXPECT_NEAR(inst.i_hspeed, c.hspeed, 1e-9) << c.what;
        EXPECT_NEAR(inst.i_vspeed, c.vspeed, 1e-9) << c.what;
        EXPECT_NEAR(inst.i_speed, c.speed, 1e-9) << c.what;
        EXPECT_NEAR(inst.i_direction, c.direction, 1e-6) << c.what;
    }
}

TEST(Instance, CreateTakesObjectDefaultsAndAlarmsIgnoreBadIndices) {
    TestWorld t;
    int32_t o = t.AddObject("obj");
    CObject* obj = t.w.objects.Data(o);
    obj->o_depth = 7;
    obj->o_solid = true;
    obj->o_visible = false;
    obj->o_persistent = true;
    CInstance inst;
    inst.Create(&t.game, 3, 4, 100005, o);
    EXPECT_EQ(inst.i_depth, 7);
    EXPECT_TRUE(inst.i_solid);
    EXPECT_FALSE(inst.i_visible);
    EXPECT_TRUE(inst.i_persistent);
    EXPECT_EQ(inst.i_object, obj);
    EXPECT_EQ(inst.i_xstart, 3);
    EXPECT_EQ(inst.i_yprevious, 4);
    // Alarm 12 is out of range, so the set is ignored and the read gives -1. Alarm 0 shows the
    // write did not land in another slot.
    inst.SetAlarm(12, 5);
    EXPECT_EQ(inst.GetAlarm(12), -1);
    EXPECT_EQ(inst.GetAlarm(0), -1);
    // A path position above 1 is clamped to 1.
    inst.SetPathPosition(1.5);
    EXPECT_EQ(inst.i_pathposition, 1);
}

TEST(Instance, BoundingBoxFollowsSpriteScaleAndPosition) {
    TestWorld t;
    // Two subimages, a box from (0,0) to (15,7), and origin (8,4). At (100,50) this places the box
    // at left 100−8 = 92, right 92+15 = 107, top 50−4 = 46 and bottom 53.
    SpriteShape shape{2, BBox{0, 0, 15, 7}, 8, 4};
    // Only sprite 0 has a shape; every other index gets nullptr.
    t.w.hooks.sprite_shape = [&shape](const Game&, int32_t s) { return s == 0 ? &shape : nullptr; };
    CInstance inst;
    inst.Create(&t.game, 100, 50, 100001, -1);
    // Until a sprite is set, the box holds kNoBBox.
    EXPECT_EQ(inst.i_bbox.Left, kNoBBox);
    inst.SetSpriteIndex(0);
    EXPECT_EQ(inst.i_bbox.Left, 92);
    EXPECT_EQ(inst.i_bbox.Right, 107);
    EXPECT_EQ(inst.i_bbox.Top, 46);
    EXPECT_EQ(inst.i_bbox.Bottom, 53);
    inst.SetImageScaleX(-1);  // mirrored: the box is swapped back into order
    EXPECT_EQ(inst.i_bbox.Left, 91);
    EXPECT_EQ(inst.i_bbox.Right, 108);
    inst.SetPosition(0, 0);
    // At the origin the top is 0 − 4 = −4.
    EXPECT_EQ(inst.i_bbox.Top, -4);
    inst.i_imageindex = 5;
    inst.SetSpriteIndex(0);  // beyond the sprite's 2 subimages: back to 0
    EXPECT_EQ(inst.i_imageindex, 0);
}

}  // namespace
}  // namespace brindle::test
