// Particle systems: one particle through a few updates against positions, sizes, colours and
// alphas worked out by hand; the region shapes of emitters, destroyers and changers on their
// boundary points; slot reuse; the odds of negative numbers; the limit on live particles; the
// depth order of systems and the effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "base/numbers.h"
#include "game/game.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/particle_shapes.h"
#include "graphics/particle_system.h"
#include "headless_renderer.h"

namespace brindle {
namespace {

// Game colours keep red in the low byte and blue in the high byte.
constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000, kLime = 0x00FF00;

// Each Fixture owns a fresh Game with one particle type and one system made in it. Members
// initialise in declaration order, so game exists before type and sys are created in it. T and S
// look the objects up again on every call instead of holding references.
struct Fixture {
    Game game;
    int32_t type = PartType_Create(game);
    int32_t sys = PartSystem_Create(game);
    RParticleType& T() { return *PartType_Get(game, type); }
    RParticleSystem& S() { return *PartSystem_Get(game, sys); }
};

// One row of the single-particle test. set adjusts the type before the particle is made, and steps
// counts updates. The rest are the expected position, size, alpha and colour after those updates.
struct UpdateCase {
    const char* name;
    std::function<void(RParticleType&)> set;
    int32_t steps;
    double x, y, size, alpha;
    int32_t color;
    // -1 keeps the random phase the particle was given when it was made.
    int32_t ran = -1;  // the particle's wiggle phase, when the case fixes it
};

TEST(Particles, OneParticleThroughItsUpdates) {
    const auto threeAlphas = [](RParticleType& t) {
        // With a life of 4, the middle alpha falls at age 2. Age 1 is halfway from 1 to 0.5,
        // giving 0.75. Age 3 is halfway from 0.5 to 0, giving 0.25.
        t.alphastart = 1;
        t.alphamiddle = 0.5;
        t.alphaend = 0;
        t.lifemin = t.lifemax = 4;
    };
    // The rows show that changes are applied before each move. Gravity 0.5 over 3 steps moves y by
    // 0.5 + 1 + 1.5 = 3. A size of 1 shrinking by 0.3 four times would reach -0.2 but is held at
    // 0.
    const UpdateCase cases[] = {
        {"speed falls to zero and stays",
         [](RParticleType& t) {
             // The speed is lowered before each move, so the moves are 1.5, 1, 0.5, 0, 0. These
             // sum to 3, and the speed stays at 0 rather than going negative.
             t.spmin = t.spmax = 2;
             t.spincr = -0.5;
         },
         5, 103, 100, 1, 1, c_white},
        {"gravity adds up", [](RParticleType& t) { t.grav = 0.5; }, 3, 100, 103, 1, 1, c_white},
        {"direction turns each step",
         [](RParticleType& t) {
             // The turn also comes before the move: the steps go at 180 and then 270, with y
             // growing downward. That ends at (99, 101). Moving first would end at (99, 99).
             t.spmin = t.spmax = 1;
             t.dirmin = t.dirmax = 90;
             t.dirincr = 90;
         },
         2, 99, 101, 1, 1, c_white},
        {"size shrinks to zero, not below", [](RParticleType& t) { t.sizeincr = -0.3; }, 4, 100, 100, 0, 1,
         c_white},
        {"two colours fade over the life",
         [](RParticleType& t) {
             // Colour mode 1 merges the first colour into the second by age over life. One update
             // in a life of 4 gives an amount of 0.25.
             t.colmode = 1;
             t.colpar[0] = kRed;
             t.colpar[1] = kBlue;
             t.lifemin = t.lifemax = 4;
         },
         1, 100, 100, 1, 1, Color_Merge(kRed, kBlue, 0.25)},
        {"three colours, second half",
         [](RParticleType& t) {
             // The first half of the life runs from the first colour to the second, and the second
             // half from the second to the third. At age 3 of 4 the amount into the second half is
             // (3 − 2) / 2 = 0.5.
             t.colmode = 2;
             t.colpar[0] = kRed;
             t.colpar[1] = kLime;
             t.colpar[2] = kBlue;
             t.lifemin = t.lifemax = 4;
         },
         3, 100, 100, 1, 1, Color_Merge(kLime, kBlue, 0.5)},
        {"alpha start to middle", threeAlphas,
         1, 100, 100, 1, 0.75, c_white},
        {"alpha middle to end", threeAlphas,
         3, 100, 100, 1, 0.25, c_white},
        // Phase ((age + 4 ran) mod 20) / 5 = 0.2 at age 1 with ran 0: the wiggle is -0.8.
        {"speed wiggle moves this step only",
         [](RParticleType& t) {
             t.spmin = t.spmax = 2;
             // The expected x of 101.2 is 100 + 2 − 0.8: the wiggle changes the distance moved,
             // not the stored speed.
             t.sprand = 1;
         },
         1, 101.2, 100, 1, 1, c_white, 0},
        // Phase ((age + 3 ran) mod 24) / 6 = 4 / 6 at age 1 with ran 1: the direction moves by -30.
        {"direction wiggle",
         [](RParticleType& t) {
             t.spmin = t.spmax = 1;
             // A direction of 0 moved by -30 puts the particle cos 30° to the right and 0.5 down,
             // since y is flipped.
             t.dirrand = 90;
         },
         1, 100 + std::cos(-30 * kPi / 180), 100 - std::sin(-30 * kPi / 180), 1, 1, c_white, 1},
    };
    // A fresh Fixture per row, so no type, system or particle carries over between rows.
    for (const UpdateCase& c : cases) {
        Fixture f;
        c.set(f.T());
        Particles_Create(f.game, f.S(), 100, 100, f.type, 1);
        ASSERT_EQ(f.S().particles.size(), 1u) << c.name;
        // Overwriting ran after creation makes the wiggle phase known in advance.
        if (c.ran >= 0) f.S().particles[0].ran = c.ran;
        for (int32_t i = 0; i < c.steps; ++i) PartSystem_Update(f.game, f.S());
        // The count is checked again after the updates, so a row cannot pass on a particle that
        // died or split.
        ASSERT_EQ(f.S().particles.size(), 1u) << c.name;
        const RParticle& p = f.S().particles[0];
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.name;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.name;
        EXPECT_NEAR(p.size, c.size, 1e-9) << c.name;
        EXPECT_NEAR(p.alpha, c.alpha, 1e-9) << c.name;
        EXPECT_EQ(p.color, c.color) << c.name;
    }
}

TEST(Particles, LifeDeathAndStepParticles) {
    Fixture f;
    const int32_t death = PartType_Create(f.game);
    RParticleType& d = *PartType_Get(f.game, death);
    // The expected x of 13 is the starting 10 plus one move of 3. The death particles moved in the
    // update that made them, and the dying particle's own speed of 1 was not applied before they
    // appeared.
    d.spmin = d.spmax = 3;  // moved in the update that made it
    f.T().lifemin = f.T().lifemax = 1;
    f.T().spmin = f.T().spmax = 1;
    f.T().deathtype = death;
    f.T().deathnumber = 2;
    Particles_Create(f.game, f.S(), 10, 20, f.type, 1);
    PartSystem_Update(f.game, f.S());
    // Two particles means the dead one is gone and only its deathnumber of replacements remain.
    ASSERT_EQ(f.S().particles.size(), 2u);
    for (const RParticle& p : f.S().particles) {
        EXPECT_EQ(p.parttype, death);
        EXPECT_EQ(p.age, 0);
        EXPECT_DOUBLE_EQ(p.x, 13);
        EXPECT_DOUBLE_EQ(p.y, 20);
    }
    // Step particles are made every step at the particle, and are not aged in that update.
    Fixture g;
    // The type is its own step type, so every particle present at an update makes one more. The
    // count doubles 1 → 2 → 4 → 8 over three updates.
    g.T().steptype = g.type;
    g.T().stepnumber = 1;
    Particles_Create(g.game, g.S(), 0, 0, g.type, 1);
    for (int32_t i = 0; i < 3; ++i) PartSystem_Update(g.game, g.S());
    EXPECT_EQ(g.S().particles.size(), 8u);
    // The particle made in the last update still has age 0.
    EXPECT_EQ(g.S().particles.back().age, 0);
}

TEST(Particles, GravityOrAttractorSlotDecidesTheDirectionOfARestingParticle) {
    for (const bool attractorSlot : {false, true}) {
        Fixture f;
        f.T().dirmin = f.T().dirmax = 45;
        // An attractor slot that was taken and then marked not created is still enough: the
        // motionless particle's direction reads 0 instead of the 45 it was made with.
        if (attractorSlot) f.S().attractors[PartItem_Create(f.S().attractors)].created = false;
        Particles_Create(f.game, f.S(), 0, 0, f.type, 1);
        PartSystem_Update(f.game, f.S());
        EXPECT_EQ(f.S().particles[0].dir, attractorSlot ? 0 : 45);
    }
}

TEST(Particles, AttractorsPullByTheirKind) {
    // A particle 10 to the left of an attractor reaching 20 with force 2.
    const std::pair<int32_t, double> kinds[] = {
        {ps_force_constant, 2}, {ps_force_linear, 1}, {ps_force_quadratic, 0.5}};
    // The particle sits 10 from the attractor, inside a reach of 20. Constant gives the force 2.
    // Linear gives 2 × (1 − 10/20) = 1. Quadratic gives 2 × (1 − 10/20)² = 0.5.
    for (const auto& [kind, pull] : kinds)
        for (const bool additive : {true, false}) {
            Fixture f;
            RAttractor& a = f.S().attractors[PartItem_Create(f.S().attractors)];
            a.x = 10;
            a.force = 2;
            a.dist = 20;
            a.kind = kind;
            a.additive = additive;
            Particles_Create(f.game, f.S(), 0, 0, f.type, 1);
            PartSystem_Update(f.game, f.S());
            const RParticle& p = f.S().particles[0];
            EXPECT_NEAR(p.x, pull, 1e-9) << kind;
            // Either way the particle moves by the pull. Only additive attractors keep it in the
            // speed afterwards; otherwise the speed stays 0.
            EXPECT_NEAR(p.speed, additive ? pull : 0, 1e-9) << kind;
        }
}

TEST(Particles, DeflectorsTurnBackWithFriction) {
    struct Case {
        int32_t kind;
        double dir, x, y, newdir;
    };
    // A particle at (50, 50) moving 4 right and 4 down... one axis at a time.
    const Case cases[] = {{ps_deflect_horizontal, 0, 50, 50, 180}, {ps_deflect_vertical, 270, 50, 50, 90}};
    for (const Case& c : cases) {
        Fixture f;
        RDeflector& d = f.S().deflectors[PartItem_Create(f.S().deflectors)];
        // The region reads as left, right, top, bottom: x from 52 to 60, y from 0 to 60. A move of
        // 4 right from 50 would enter it.
        d.r = {52, 60, 0, 60};
        if (c.kind == ps_deflect_vertical) d.r = {0, 60, 52, 60};
        d.kind = c.kind;
        d.friction = 1;
        f.T().spmin = f.T().spmax = 4;
        f.T().dirmin = f.T().dirmax = c.dir;
        Particles_Create(f.game, f.S(), 50, 50, f.type, 1);
        PartSystem_Update(f.game, f.S());
        const RParticle& p = f.S().particles[0];
        // The move into the region is turned back, so 50 − 4 = 46 on the deflected axis. The
        // direction is mirrored, and the friction of 1 cuts the speed from 4 to 3.
        EXPECT_NEAR(p.x, c.kind == ps_deflect_horizontal ? 46 : 50, 1e-9);
        EXPECT_NEAR(p.y, c.kind == ps_deflect_vertical ? 46 : 50, 1e-9);
        EXPECT_DOUBLE_EQ(p.dir, c.newdir);
        EXPECT_DOUBLE_EQ(p.speed, 3);
    }
}

// A shape, a point, and whether that shape counts the point as inside the region.
struct RegionCase {
    int32_t shape;
    double x, y;
    bool hit;
};

// The region [0, 100] × [0, 100] and points on and near the boundaries of its shapes.
const RegionCase kRegionCases[] = {
    {ps_shape_rectangle, 0, 0, true},       {ps_shape_rectangle, 100, 100, true},
    {ps_shape_rectangle, 100.5, 50, false}, {ps_shape_ellipse, 50, 0, true},
    {ps_shape_ellipse, 100, 50, true},      {ps_shape_ellipse, 0, 0, false},
    {ps_shape_ellipse, 10, 10, false},      {ps_shape_diamond, 50, 0, true},
    {ps_shape_diamond, 25, 25, true},       {ps_shape_diamond, 20, 20, false},
    {ps_shape_diamond, 100, 50, true},
};

TEST(Particles, DestroyersOnTheirBoundaries) {
    // Points exactly on the rectangle's edges count as inside. The ellipse leaves out the box
    // corner and (10, 10). The diamond holds (25, 25), which lies on its edge, but not (20, 20).
    std::vector<RegionCase> cases(std::begin(kRegionCases), std::end(kRegionCases));
    // A destroyer with the line shape removes nothing, even at the centre of its box.
    cases.push_back({ps_shape_line, 50, 50, false});
    for (const RegionCase& c : cases) {
        Fixture f;
        RDestroyer& d = f.S().destroyers[PartItem_Create(f.S().destroyers)];
        d.r = {0, 100, 0, 100};
        d.shape = c.shape;
        Particles_Create(f.game, f.S(), c.x, c.y, f.type, 1);
        PartSystem_Update(f.game, f.S());
        EXPECT_EQ(f.S().particles.empty(), c.hit) << c.shape << " at " << c.x << ", " << c.y;
    }
}

TEST(Particles, ChangersOnTheirBoundaries) {
    std::vector<RegionCase> cases(std::begin(kRegionCases), std::end(kRegionCases));
    cases.push_back({ps_shape_line, 0, 0, true});  // the line shape changes the whole box
    for (const RegionCase& c : cases)
        for (const int32_t kind : {ps_change_all, ps_change_shape, ps_change_motion}) {
            Fixture f;
            const int32_t to = PartType_Create(f.game);
            RParticleType& t2 = *PartType_Get(f.game, to);
            // The target type differs from the defaults only in size 3, speed 0.5 and direction
            // 180. That lets the checks tell which parts moved over from a particle of size 1 and
            // speed 0.
            t2.sizemin = t2.sizemax = 3;
            t2.spmin = t2.spmax = 0.5;
            t2.dirmin = t2.dirmax = 180;
            RChanger& ch = f.S().changers[PartItem_Create(f.S().changers)];
            ch.r = {0, 100, 0, 100};
            ch.shape = c.shape;
            ch.part1 = f.type;
            ch.part2 = to;
            ch.kind = kind;
            Particles_Create(f.game, f.S(), c.x, c.y, f.type, 1);
            PartSystem_Update(f.game, f.S());
            const RParticle& p = f.S().particles[0];
            EXPECT_EQ(p.parttype, c.hit ? to : f.type) << c.shape << " at " << c.x << ", " << c.y;
            // A hit changes the type under every kind. ps_change_shape takes only the looks
            // (size), ps_change_motion only the speed, and ps_change_all both.
            const bool looks = c.hit && kind != ps_change_motion, motion = c.hit && kind != ps_change_shape;
            EXPECT_EQ(p.size, looks ? 3 : 1) << c.shape << " kind " << kind;
            EXPECT_EQ(p.speed, motion ? 0.5 : 0) << c.shape << " kind " << kind;
        }
    // A changer into a type that does not exist leaves the particle alone.
    Fixture f;
    RChanger& ch = f.S().changers[PartItem_Create(f.S().changers)];
    ch.r = {0, 100, 0, 100};
    ch.part1 = f.type;
    // Slot 7 was never created as a particle type.
    ch.part2 = 7;
    Particles_Create(f.game, f.S(), 50, 50, f.type, 1);
    PartSystem_Update(f.game, f.S());
    EXPECT_EQ(f.S().particles[0].parttype, f.type);
}

TEST(Particles, EmittersKeepInsideTheirShapes) {
    for (const int32_t shape : {ps_shape_rectangle, ps_shape_ellipse, ps_shape_diamond, ps_shape_line})
        for (const int32_t distr : {ps_distr_linear, ps_distr_gaussian, ps_distr_invgaussian}) {
            Fixture f;
            REmitter e;
            e.created = true;
            e.r = {100, 300, 50, 150};
            e.shape = shape;
            e.posdistr = distr;
            PartEmitter_Burst(f.game, f.S(), e, f.type, 500);
            ASSERT_EQ(f.S().particles.size(), 500u);
            for (const RParticle& p : f.S().particles) {
                // The region spans 100…300 by 50…150. Its centre (200, 100) and half-sizes 100 and
                // 50 map each point into the -1…1 box, where the line shape is the diagonal u = v.
                const double u = (p.x - 200) / 100, v = (p.y - 100) / 50;
                ASSERT_TRUE(std::fabs(u) <= 1 && std::fabs(v) <= 1) << shape << " " << p.x << ", " << p.y;
                if (shape == ps_shape_ellipse) {
                    ASSERT_LE(u * u + v * v, 1 + 1e-9);
                } else if (shape == ps_shape_diamond) {
                    ASSERT_LE(std::fabs(u) + std::fabs(v), 1 + 1e-9);
                } else if (shape == ps_shape_line) {
                    ASSERT_NEAR(u, v, 1e-9);
                }
            }
        }
}

TEST(Particles, NegativeNumbersAreOdds) {
    Fixture f;
    REmitter e;
    e.created = true;
    // A count of -4 gives one particle with odds of one in four. 4000 bursts should give about
    // 1000, within a margin of 120.
    for (int32_t i = 0; i < 4000; ++i) PartEmitter_Burst(f.game, f.S(), e, f.type, -4);
    EXPECT_NEAR(static_cast<double>(f.S().particles.size()), 1000, 120);
    // A stream with a negative number does the same every update.
    Fixture g;
    // The life is long enough that no streamed particle dies during the 4000 updates.
    g.T().lifemin = g.T().lifemax = 100000;
    REmitter& s = g.S().emitters[PartItem_Create(g.S().emitters)];
    s.parttype = g.type;
    s.number = -4;
    for (int32_t i = 0; i < 4000; ++i) PartSystem_Update(g.game, g.S());
    EXPECT_NEAR(static_cast<double>(g.S().particles.size()), 1000, 120);
    // part_particles_create makes nothing for a negative count.
    Particles_Create(g.game, g.S(), 0, 0, g.type, -1);
    Particles_Create(g.game, g.S(), 0, 0, g.type, INT32_MIN);
    // Neither call added a particle, so the count stays within the same margin.
    EXPECT_NEAR(static_cast<double>(g.S().particles.size()), 1000, 120);
}

TEST(Particles, SlotsAreReusedLowestFirst) {
    Fixture f;
    const int32_t a = PartType_Create(f.game), b = PartType_Create(f.game);
    PartType_Get(f.game, a)->additiveblend = true;
    // Clearing resets the type but keeps additiveblend.
    PartType_Clear(*PartType_Get(f.game, a));
    EXPECT_TRUE(PartType_Get(f.game, a)->additiveblend);  // clearing keeps the blend
    PartType_Destroy(f.game, f.type);
    PartType_Destroy(f.game, a);
    // Freed slots come back lowest first: f.type before a.
    EXPECT_EQ(PartType_Create(f.game), f.type);
    EXPECT_EQ(PartType_Create(f.game), a);
    EXPECT_FALSE(PartType_Get(f.game, a)->additiveblend);  // a freed slot starts from the defaults
    // With both freed slots filled again, the next type takes a fresh slot past b.
    EXPECT_EQ(PartType_Create(f.game), b + 1);

    const int32_t s2 = PartSystem_Create(f.game);
    PartSystem_Destroy(f.game, f.sys);
    EXPECT_EQ(PartSystem_Get(f.game, f.sys), nullptr);
    EXPECT_EQ(PartSystem_Create(f.game), f.sys);
    EXPECT_EQ(PartSystem_Create(f.game), s2 + 1);

    auto& em = f.S().emitters;
    EXPECT_EQ(PartItem_Create(em), 0);
    EXPECT_EQ(PartItem_Create(em), 1);
    em[0].number = 5;
    em[0].created = false;
    // The first slot whose created flag is false is reused and reset, so number is back to 0.
    EXPECT_EQ(PartItem_Create(em), 0);
    EXPECT_EQ(em[0].number, 0);
}

TEST(Particles, BadNumbersNeverCrashOrGrowWithoutBound) {
    Fixture f;
    // A count of INT32_MAX is held to kParticleLimit, and neither the 10 more nor the INT32_MAX
    // burst goes past it.
    Particles_Create(f.game, f.S(), 0, 0, f.type, INT32_MAX);
    EXPECT_EQ(f.S().particles.size(), kParticleLimit);
    Particles_Create(f.game, f.S(), 0, 0, f.type, 10);
    REmitter e;
    e.created = true;
    PartEmitter_Burst(f.game, f.S(), e, f.type, INT32_MAX);
    EXPECT_EQ(f.S().particles.size(), kParticleLimit);

    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    Fixture g;
    RParticleType& t = g.T();
    t.sizemin = nan;
    t.sizemax = inf;
    t.spmin = inf;
    t.spmax = nan;
    t.dirmin = -inf;
    t.grav = nan;
    // Alongside NaN and infinite sizes, speeds, direction and gravity, a negative life is what
    // removes every particle at the first update.
    t.lifemin = t.lifemax = -5;
    t.colmode = 1;
    Particles_Create(g.game, g.S(), nan, inf, g.type, 3);
    PartSystem_Update(g.game, g.S());
    EXPECT_TRUE(g.S().particles.empty());  // a negative lifetime ends at the first update
    // A destroyed type in an emitter makes nothing.
    PartType_Destroy(g.game, g.type);
    // e is still marked created from the first fixture; only the destroyed type stops the burst.
    PartEmitter_Burst(g.game, g.S(), e, g.type, 10);
    EXPECT_TRUE(g.S().particles.empty());
}

TEST(Particles, DepthOrderOfAutomaticallyDrawnSystems) {
    Game game;
    // -1e9 stands for no automatically drawn system.
    EXPECT_EQ(Particle_TopDepth(game), -1e9);
    const int32_t a = PartSystem_Create(game), b = PartSystem_Create(game), c = PartSystem_Create(game);
    PartSystem_Get(game, a)->depth = 5;
    PartSystem_Get(game, b)->depth = 50;
    PartSystem_Get(game, c)->depth = 500;
    PartSystem_Get(game, c)->automaticdraw = false;
    // c has the largest depth but is left out because it does not draw automatically. The top
    // depth is the largest among those that do.
    EXPECT_EQ(Particle_TopDepth(game), 50);
    EXPECT_EQ(Particle_NextDepth(game, 50), 5);
    // NextDepth gives the largest depth below the one passed in, and -1e9 once none is left.
    EXPECT_EQ(Particle_NextDepth(game, 5), -1e9);
}

TEST(Particles, EffectsGoToTheirOwnSystems) {
    Game game;
    // Passing false with kind 12 adds nothing to the below system, yet both effect systems exist
    // afterwards at depths 100000 and -100000.
    Effect_Create(game, false, 12, 0, 0, 1, kRed);
    const ParticleState& st = Particles_Of(game);
    ASSERT_NE(PartSystem_Get(game, st.effectBelow), nullptr);
    ASSERT_NE(PartSystem_Get(game, st.effectAbove), nullptr);
    EXPECT_EQ(PartSystem_Get(game, st.effectBelow)->depth, 100000);
    EXPECT_EQ(PartSystem_Get(game, st.effectAbove)->depth, -100000);
    EXPECT_TRUE(PartSystem_Get(game, st.effectBelow)->particles.empty());
    Effect_Create(game, true, 0, 10, 10, 1, kRed);
    const auto& ps = PartSystem_Get(game, st.effectAbove)->particles;
    // Kind 0 at size 1 makes 21 particles: 20 in the given colour and the last in colour 0.
    ASSERT_EQ(ps.size(), 21u);
    EXPECT_EQ(std::count_if(ps.begin(), ps.end(), [](const RParticle& p) { return p.color == kRed; }), 20);
    EXPECT_EQ(ps.back().color, 0);
    // Kind 3 gives 75, 150 and 250 particles for sizes 0, 1 and 2. Size 5 gives the same 150 as
    // size 1.
    const std::pair<int32_t, size_t> fireworks[] = {{0, 75}, {1, 150}, {2, 250}, {5, 150}};
    for (const auto& [size, n] : fireworks) {
        // Clearing before each run makes every count start from an empty system.
        Effect_Clear(game);
        Effect_Create(game, false, 3, 0, 0, size, kRed);
        EXPECT_EQ(PartSystem_Get(game, st.effectBelow)->particles.size(), n) << size;
    }
    Effect_Clear(game);
    EXPECT_TRUE(PartSystem_Get(game, st.effectAbove)->particles.empty());
}

TEST(Particles, ShapesAreDistinctPictures) {
    std::vector<std::vector<uint8_t>> pictures(kParticleShapes);
    for (int32_t i = 0; i < kParticleShapes; ++i) {
        Particle_ShapeImage(i, pictures[static_cast<size_t>(i)]);
        const auto& p = pictures[static_cast<size_t>(i)];
        // Each shape image must reach above 200 somewhere, keep its first texel at 0, and differ
        // from every earlier shape.
        EXPECT_GT(*std::max_element(p.begin(), p.end()), 200) << i;
        EXPECT_EQ(p[0], 0) << i;  // corners clear
        for (int32_t j = 0; j < i; ++j) EXPECT_NE(p, pictures[static_cast<size_t>(j)]) << i << " " << j;
    }
}

}  // namespace
}  // namespace brindle

namespace brindle {
namespace {

// A system draws as one batch while its particles keep one blend; additive particles among
// normal ones switch the blend (and the batch) only where it changes, and the game's blend and
// interpolation come back afterwards.
TEST(ParticlesDrawing, OneBatchPerSystemWhileTheBlendStays) {
    Game game;
    Graphics& g = Graphics_Of(game);
    std::unique_ptr<platform::Platform> p;
    // g gets a renderer on a headless context with a 32×24 region.
    OpenHeadlessRenderer(p, g);
    Renderer& r = *g.renderer;
    const int32_t sys = PartSystem_Create(game), normal = PartType_Create(game), glow = PartType_Create(game);
    PartType_Get(game, glow)->additiveblend = true;
    // 1000 normal particles in two shapes go into one system.
    for (const int32_t shape : {1, 4}) {  // types of different shapes still share an atlas page
        PartType_Get(game, normal)->shape = shape;
        Particles_Create(game, *PartSystem_Get(game, sys), 16, 12, normal, 500);
    }
    // Blend 5, 6 with interpolation off differs from what particle drawing sets, so the checks
    // below can see both come back.
    r.SetBlend(5, 6);
    r.SetInterpolation(false);
    // Flushing first keeps earlier work out of the draw-call count.
    r.Flush();
    uint64_t before = r.DrawCalls();
    PartSystem_Draw(game, *PartSystem_Get(game, sys));
    r.Flush();
    EXPECT_EQ(r.DrawCalls() - before, 1u);
    Particles_Create(game, *PartSystem_Get(game, sys), 16, 12, glow, 10);
    Particles_Create(game, *PartSystem_Get(game, sys), 16, 12, normal, 10);
    before = r.DrawCalls();
    PartSystem_Draw(game, *PartSystem_Get(game, sys));
    r.Flush();
    // Ten additive particles between the normal ones split the drawing into three calls: normal,
    // additive, normal.
    EXPECT_EQ(r.DrawCalls() - before, 3u);
    EXPECT_EQ(r.BlendSrc(), 5);
    EXPECT_EQ(r.BlendDest(), 6);
    EXPECT_FALSE(r.Interpolation());
    // The renderer is released while the platform holding the GL context still exists.
    g.renderer.reset();
}

}  // namespace
}  // namespace brindle
