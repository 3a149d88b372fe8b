// Matrices of 3D drawing against hand-computed values, the transform stack, and the model file
// form written and read by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/numbers.h"
#include "graphics/d3d_math.h"
#include "graphics/d3d_model.h"
#include "graphics/d3d_state.h"
#include "graphics/graphics.h"

namespace brindle {
namespace {

// A point through a row-vector matrix, divided by w.
std::array<double, 3> Apply(const DMat& m, double x, double y, double z) {
    // Row-vector convention: translation is in elements 12–14, and the w column is 3, 7, 11 and
    // 15, so perspective matrices divide here.
    const double w = x * m[3] + y * m[7] + z * m[11] + m[15];
    return {(x * m[0] + y * m[4] + z * m[8] + m[12]) / w, (x * m[1] + y * m[5] + z * m[9] + m[13]) / w,
            (x * m[2] + y * m[6] + z * m[10] + m[14]) / w};
}

TEST(D3DMath, MatricesMatchHandComputedValues) {
    struct Case {
        const char* name;
        DMat got, want;
    };
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {"translation", DMat_Translation(1, 2, 3), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
        {"scaling", DMat_Scaling(2, -1, 4), {2, 0, 0, 0, 0, -1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
        {"rotation x 90", DMat_RotationX(kPi / 2), {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
        {"rotation y 90", DMat_RotationY(kPi / 2), {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        {"rotation z 45", DMat_RotationZ(kPi / 4), {r, r, 0, 0, -r, r, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"axis z is rotation z", DMat_RotationAxis(0, 0, 5, kPi / 4), DMat_RotationZ(kPi / 4)},
        {"zero axis", DMat_RotationAxis(0, 0, 0, 1), DMat_Identity()},
        // From (0, 0, −10) towards the origin, y up: only a shift along the view axis.
        {"look at",
         DMat_LookAtLH(0, 0, -10, 0, 0, 0, 0, 1, 0),
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1}},
        // Looking along +x with z up: x is depth, y goes right, z goes up.
        {"look along x",
         DMat_LookAtLH(0, 0, 0, 5, 0, 0, 0, 0, 1),
         {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"ortho",
         DMat_OrthoLH(200, -100, 1, 101),
         {0.01, 0, 0, 0, 0, -0.02, 0, 0, 0, 0, 0.01, 0, 0, 0, -0.01, 1}},
        {"perspective",
         DMat_PerspectiveLH(2, 1, 1, 11),
         {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.1, 1, 0, 0, -1.1, 0}},
        {"perspective fov 90",
         DMat_PerspectiveFovLH(kPi / 2, 2, 1, 11),
         {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1, 1, 0, 0, -1.1, 0}},
        {"to GL on 100×50", DMat_ToGL(100, 50), {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 0.01, 0.02, -1, 1}},
        // Cofactors of a scaling: the inverse transpose times the determinant (2·3·4).
        {"normal matrix",
         DMat_NormalMatrix(DMat_Scaling(2, 3, 4)),
         {12, 0, 0, 0, 0, 8, 0, 0, 0, 0, 6, 0, 0, 0, 0, 1}},
    };
    // Each of the 16 elements must match within 1e-12, so the hand values are checked exactly
    // apart from rounding.
    for (const Case& c : cases)
        for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(c.got[i], c.want[i], 1e-12) << c.name << " element " << i;
}

TEST(D3DMath, AddedTransformsApplyAfterTheEarlierOnes) {
    // world := world × new: translate by (10, 0, 0), then turn by 90° about z (x goes to y).
    const DMat m = DMat_Mul(DMat_Translation(10, 0, 0), DMat_RotationZ(kPi / 2));
    // The point (1, 0, 0) moves to (11, 0, 0) and then turns to (0, 11, 0), which shows that the
    // translation came first.
    const auto p = Apply(m, 1, 0, 0);
    EXPECT_NEAR(p[0], 0, 1e-12);
    EXPECT_NEAR(p[1], 11, 1e-12);
    EXPECT_NEAR(p[2], 0, 1e-12);
}

TEST(D3DMath, DefaultProjectionsShowTheRoomTheWayUp) {
    // Perspective: the room's rectangle at z = 0 fills the port as the 2D projection does,
    // top-left corner at the top left, and depth grows away from the camera.
    Graphics g;
    D3DState& s = D3D_Of(g);
    // The port size is set before the projections are built from it.
    s.portW = 200, s.portH = 100;
    for (bool perspective : {false, true}) {
        D3D_SetProjectionDefault(g, 0, 0, 200, 100, 0, perspective);
        // The 2D room projection is the reference. Its x and y use elements 0, 4, 12 and 1, 5, 13,
        // with no divide.
        const Mat4 flat = Projection_View(0, 0, 200, 100, 0, 200, 100);
        const double pts[][3] = {{0, 0, 0}, {200, 100, 0}, {50, 80, 0}};
        for (const auto& q : pts) {
            const auto p = Apply(s.viewProjGL, q[0], q[1], q[2]);
            const double fx = flat[0] * q[0] + flat[4] * q[1] + flat[12];
            const double fy = flat[1] * q[0] + flat[5] * q[1] + flat[13];
            EXPECT_NEAR(p[0], fx, 1e-6) << perspective << " x of " << q[0] << "," << q[1];
            EXPECT_NEAR(p[1], fy, 1e-6) << perspective << " y of " << q[0] << "," << q[1];
        }
        // A point nearer the camera (z = −100) must get a smaller depth than one farther away (z =
        // 100).
        EXPECT_LT(Apply(s.viewProjGL, 100, 50, -100)[2], Apply(s.viewProjGL, 100, 50, 100)[2]) << perspective;
        EXPECT_LT(DMat_Det(DMat_Mul(s.view, s.proj)), 0) << "both defaults turn the picture over";
    }
}

TEST(D3DState, StackHoldsAThousandAndOneMatricesAndBrokenValuesAreIgnored) {
    Graphics g;
    int pushed = 0;
    // The push count is capped, so 1,000,000 tries yield 1001 entries and every push after that
    // returns false.
    for (int i = 0; i < 1000000; ++i) pushed += D3D_StackPush(g) ? 1 : 0;
    EXPECT_EQ(pushed, 1001);
    EXPECT_EQ(D3D_Of(g).stack.size(), 1001u);
    D3D_TransformSet(g, DMat_Translation(1, 2, 3));
    // Every push copied the identity world, so restoring from the top of the stack sets the world
    // back to identity.
    EXPECT_TRUE(D3D_StackTop(g));
    EXPECT_TRUE(D3D_Of(g).worldIdentity);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN or infinite matrix, whether added or set, leaves the world unchanged.
    D3D_TransformAdd(g, DMat_Translation(nan, 0, 0));
    D3D_TransformSet(g, DMat_Scaling(std::numeric_limits<double>::infinity(), 1, 1));
    EXPECT_TRUE(D3D_Of(g).worldIdentity);
    const double from[3] = {nan, 0, 0}, to[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    const DMat before = D3D_Of(g).viewProjGL;
    // A NaN in the camera position leaves the view-projection exactly as it was.
    D3D_SetProjectionExt(g, from, to, up, 60, 1, 1, 100);
    EXPECT_EQ(D3D_Of(g).viewProjGL, before);
    D3D_SetDepth(g, 20000);
    EXPECT_EQ(g.state.depth, 0) << "outside 3D mode";
    D3D_Start(g);
    // In 3D mode the depth is clamped to 16000, and a NaN depth becomes 0.
    D3D_SetDepth(g, 20000);
    EXPECT_EQ(g.state.depth, 16000);
    D3D_SetDepth(g, nan);
    EXPECT_EQ(g.state.depth, 0);
}

TEST(D3DModelFile, WritesTheLayoutByteForByte) {
    C3D_Model m;
    m.entries.push_back({me_vertex_color, {1.5, -2, 0.33333, 16711680, 1, 0, 0, 0, 0, 0}});
    m.entries.push_back({me_primitive_end, {}});
    // Layout: the header 100, the entry count, then each entry's kind number (3 for vertex colour,
    // 1 for primitive end) and its ten arguments with four decimals, each line ending in CRLF.
    const std::string want =
        "100\r\n2\r\n"
        "3 1.5000 -2.0000 0.3333 16711680.0000 1.0000 0.0000 0.0000 0.0000 0.0000 0.0000\r\n"
        "1 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000\r\n";
    EXPECT_EQ(Model_ToText(m), want);
    C3D_Model back;
    Model_FromText(back, want);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].kind, me_vertex_color);
    EXPECT_EQ(back.entries[0].arg[3], 16711680);
    // The value read back is the rounded text 0.3333, not the 0.33333 that was stored.
    EXPECT_EQ(back.entries[0].arg[2], 0.3333);
}

TEST(D3DModelFile, BadFilesLoadAsThePartsTheyHoldNeverMore) {
    const std::string line = "2 1 2 3 0 0 0 0 0 0 0\n";
    struct Case {
        const char* name;
        std::string text;
        size_t entries;  // the model's count after loading
        double firstX;
    };
    const Case cases[] = {
        {"not 100", "99\n1\n" + line, 0, 0},
        {"empty", "", 0, 0},
        {"absurd count", "100\n1000000000\n" + line, 0, 0},
        {"negative count", "100\n-3\n" + line, 0, 0},
        {"count beyond the text", "100\n40\n" + line + line, 0, 0},
        // A read error keeps the count, with zeros for what was not read.
        {"truncated", "100\n2\n" + line + "2 5 6", 2, 1},
        {"garbage number", "100\n2\n2 x 2 3 0 0 0 0 0 0 0\n" + line, 2, 0},
        {"not finite", "100\n1\n2 nan 2 3 0 0 0 0 0 0 0\n", 1, 0},
        {"no line ends", "100 1 2 1 2 3 0 0 0 0 0 0 0", 1, 1},
    };
    for (const Case& c : cases) {
        C3D_Model m;
        // Five entries are set in advance, so a result of 0 shows that loading clears the model
        // and does not append.
        m.entries.resize(5);
        Model_FromText(m, c.text);
        EXPECT_EQ(m.entries.size(), c.entries) << c.name;
        if (!m.entries.empty()) {
            // firstX is the first argument of the first entry: 1 from a line read whole, or 0
            // where a bad number left a zero.
            EXPECT_EQ(m.entries[0].arg[0], c.firstX) << c.name;
        }
    }
}

}  // namespace
}  // namespace brindle
