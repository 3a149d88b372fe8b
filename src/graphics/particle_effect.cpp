// The ready-made effects of effect_create_below and effect_create_above: two particle systems of
// their own (below the instances at depth 100000, above them at -100000) and the particle types
// of the effects, made on the first effect and given their settings anew at every effect.
#include <algorithm>
#include <cmath>

#include "game/game.h"
#include "graphics/graphics.h"
#include "graphics/particle_system.h"
#include "script/value.h"
#include "world/random.h"

namespace brindle {

namespace {

// Kind values run from 0 (explosion) to 11 (snow) in this order. Sized relies on ring being 1.
enum EffectKind {
    ef_explosion,
    ef_ring,
    ef_ellipse,
    ef_firework,
    ef_smoke,
    ef_smokeup,
    ef_star,
    ef_spark,
    ef_flare,
    ef_cloud,
    ef_rain,
    ef_snow
};
// Indices of built-in particle shapes stored in RParticleType::shape. Only the shapes these
// effects use are named.
enum ShapeKind {
    pt_line = 3,
    pt_star = 4,
    pt_ring = 6,
    pt_flare = 8,
    pt_spark = 9,
    pt_explosion = 10,
    pt_snow = 13
};

// The effect types: for each of the kinds explosion…cloud one per size (the explosion two per
// size: its coloured particles and its black centre), then rain and snow.
constexpr int32_t kExplosionTypes = 6, kSizedKinds = 9, kEffectTypes = kExplosionTypes + 3 * kSizedKinds + 2;

// Creates a system when id no longer names one and writes the new id back through the reference.
// The depth is set only at that creation.
int32_t SystemAt(Game& game, int32_t& id, double depth) {
    if (!PartSystem_Get(game, id)) {
        id = PartSystem_Create(game);
        PartSystem_Get(game, id)->depth = depth;
    }
    return id;
}

// The type in effect slot i, made afresh when the game destroyed it; its settings start from the
// defaults at every use.
RParticleType& TypeAt(Game& game, ParticleState& st, int32_t slot, int32_t& index) {
    // PartType_Clear runs on every use, so no setting carries over from an earlier effect that
    // used the slot.
    int32_t& id = st.effectTypes[static_cast<size_t>(slot)];
    if (!PartType_Get(game, id)) id = PartType_Create(game);
    index = id;
    RParticleType& t = *PartType_Get(game, id);
    PartType_Clear(t);
    return t;
}

// Keeps effects alike at high room speeds: lifetimes are divided by k, speeds and size changes
// multiplied by it.
double SpeedFactor(const Game& game) {
    // Without a room, a speed of 30 is assumed.
    const double speed = game.world.room ? game.world.room->r_speed : 30, fps = game.world.fps;
    if (speed <= 30 || fps <= 30) return 1;
    // Speed 60 at fps 58 gives a ratio of about 1.03, below 1.2, so k = 30/60 = 0.5. Speed 60 at
    // fps 40 gives 1.5, so k = 30/40 = 0.75. A speed or fps of 30 or less gives k = 1.
    return speed / fps < 1.2 ? 30 / speed : 30 / fps;
}

// Per-effect context: the target system, the speed factor k and the normalised size used by the
// helpers below.
struct Maker {
    Game& game;
    RParticleSystem& sys;
    double k;
    int32_t size;  // 0 small, 1 medium, 2 large

    double Pick(double small, double medium, double large) const {
        // Any size other than 0 or 2 picks the medium value.
        return size == 0 ? small : size == 2 ? large : medium;
    }
    void Life(RParticleType& t, double lo, double hi) const {
        // The lifetime is divided by k, rounded and clamped to int32_t: 10 with k = 0.5 becomes
        // 20.
        t.lifemin = static_cast<int32_t>(std::clamp<int64_t>(Real_Round(lo / k), INT32_MIN, INT32_MAX));
        t.lifemax = static_cast<int32_t>(std::clamp<int64_t>(Real_Round(hi / k), INT32_MIN, INT32_MAX));
    }
    void Size(RParticleType& t, double lo, double hi, double incr) const {
        t.sizemin = lo;
        t.sizemax = hi;
        // Only the size increment is scaled by k. The minimum and maximum sizes are not.
        t.sizeincr = incr * k;
    }
    void Speed(RParticleType& t, double lo, double hi, double incr = 0) const {
        t.spmin = lo * k;
        t.spmax = hi * k;
        t.spincr = incr * k;
    }
    void Make(int32_t type, double x, double y, int32_t n, int32_t color) const {
        Particles_Create(game, sys, x, y, type, n, color);
    }
    int32_t RandomIn(int32_t lo, int32_t hi) const { return lo + Random_Int(game, hi - lo + 1); }
};

// The middle alpha is the midpoint: 0.6 and 0 give 0.3.
void Alpha2(RParticleType& t, double a, double b) {
    t.alphastart = a;
    t.alphaend = b;
    t.alphamiddle = (a + b) / 2;
}

void Explosion(Maker& m, ParticleState& st, double x, double y, int32_t color) {
    int32_t coloured, black;
    // Explosions use slots 2·size and 2·size + 1, so large uses 4 and 5, inside the six explosion
    // slots.
    RParticleType& c = TypeAt(m.game, st, m.size * 2, coloured);
    c.shape = pt_explosion;
    m.Size(c, m.Pick(0.1, 0.3, 0.4), m.Pick(0.1, 0.3, 0.4), m.Pick(0.05, 0.1, 0.2));
    c.ang_max = c.dirmax = 360;
    m.Speed(c, m.Pick(2, 4, 7), m.Pick(2, 4, 7), m.Pick(-0.1, -0.18, -0.2));
    Alpha2(c, 0.6, 0);
    m.Life(c, m.Pick(10, 12, 15), m.Pick(15, 17, 20));
    RParticleType& b = TypeAt(m.game, st, m.size * 2 + 1, black);
    b.shape = pt_explosion;
    m.Size(b, m.Pick(0.1, 0.3, 0.4), m.Pick(0.1, 0.3, 0.4), m.Pick(0.1, 0.2, 0.4));
    b.ang_max = 360;
    Alpha2(b, 0.8, 0);
    // The black centre type sets colpar[0] to 0 and is made with colour -1 rather than the
    // effect's colour.
    b.colpar[0] = 0;
    m.Life(b, m.Pick(15, 17, 20), m.Pick(15, 17, 20));
    // 20 coloured particles and one centre particle per explosion.
    m.Make(coloured, x, y, 20, color);
    m.Make(black, x, y, 1, -1);
}

// The kinds with one type per size (ring … cloud).
void Sized(Maker& m, ParticleState& st, int32_t kind, double x, double y, int32_t color) {
    int32_t id;
    // The slot is 6 + (kind - 1)·3 + size. A large cloud (kind 9) gets 6 + 24 + 2 = 32.
    RParticleType& t = TypeAt(m.game, st, kExplosionTypes + (kind - 1) * 3 + m.size, id);
    int32_t count = 1;
    switch (kind) {
        case ef_ring:
        case ef_ellipse:
            t.shape = pt_ring;
            m.Size(t, 0, 0, kind == ef_ring ? m.Pick(0.15, 0.25, 0.4) : m.Pick(0.2, 0.35, 0.6));
            if (kind == ef_ellipse) t.yscale = 0.5;
            Alpha2(t, 1, 0);
            m.Life(t, m.Pick(10, 13, 18), m.Pick(12, 15, 20));
            break;
        case ef_firework:
            t.shape = pt_flare;
            m.Size(t, 0.1, 0.2, 0);
            m.Speed(t, 0.5, m.Pick(3, 6, 8));
            t.dirmax = 360;
            Alpha2(t, 1, 0.4);
            m.Life(t, m.Pick(15, 20, 30), m.Pick(25, 30, 40));
            // Gravity is scaled by k once, like the speeds.
            t.grav = m.Pick(0.1, 0.15, 0.17) * m.k;
            count = static_cast<int32_t>(m.Pick(75, 150, 250));
            break;
        case ef_smoke:
        case ef_smokeup: {
            t.shape = pt_explosion;
            m.Size(t, m.Pick(0.2, 0.4, 0.4), m.Pick(0.4, 0.7, 1), -0.01);
            Alpha2(t, 0.4, 0);
            m.Life(t, m.Pick(25, 30, 50), m.Pick(25, 30, 50));
            if (kind == ef_smokeup) {
                m.Speed(t, m.Pick(3, 5, 6), m.Pick(4, 6, 7));
                t.dirmin = t.dirmax = 90;
            }
            // Smoke makes n single particles, each at its own random offset drawn through
            // RandomIn(-r, r - 1). It returns early so the shared Make below does not add more.
            const int32_t n = static_cast<int32_t>(m.Pick(6, 11, 16)),
                          r = static_cast<int32_t>(m.Pick(5, 15, 30));
            for (int32_t i = 0; i < n; ++i) {
                const int32_t dx = m.RandomIn(-r, r - 1), dy = m.RandomIn(-r, r - 1);
                m.Make(id, x + dx, y + dy, 1, color);
            }
            return;
        }
        case ef_star:
        case ef_spark:
        case ef_flare:
            t.shape = kind == ef_star ? pt_star : kind == ef_spark ? pt_spark : pt_flare;
            m.Size(t, m.Pick(0.4, 0.75, 1.2), m.Pick(0.4, 0.75, 1.2), -m.Pick(0.02, 0.03, 0.04));
            t.ang_max = 360;
            m.Life(t, m.Pick(20, 25, 30), m.Pick(20, 25, 30));
            break;
        case ef_cloud:
            t.shape = pt_explosion;
            m.Size(t, m.Pick(2, 4, 8), m.Pick(2, 4, 8), 0);
            t.yscale = 0.5;
            t.alphastart = 0;
            t.alphamiddle = 0.3;
            t.alphaend = 0;
            m.Life(t, 100, 100);
            break;
        // Kinds this switch does not list make nothing.
        default:
            return;
    }
    m.Make(id, x, y, count, color);
}

// Rain and snow fall over the whole room from above its top edge.
void Weather(Maker& m, ParticleState& st, bool snow, int32_t color) {
    int32_t id;
    // kEffectTypes is 6 + 27 + 2 = 35, so rain uses slot 33 and snow uses slot 34.
    RParticleType& t = TypeAt(m.game, st, kEffectTypes - (snow ? 1 : 2), id);
    // A 640 by 480 area is assumed when there is no room.
    const double w = m.game.world.room ? m.game.world.room->r_width : 640;
    const double h = m.game.world.room ? m.game.world.room->r_height : 480;
    if (snow) {
        t.shape = pt_snow;
        m.Size(t, 0.1, 0.25, 0);
        t.alphastart = t.alphamiddle = t.alphaend = 0.6;
        t.ang_max = 360;
        m.Speed(t, 2.5, 3);
        t.dirmin = 240;
        t.dirmax = 300;
        t.dirrand = 20;
        // Snow lives half the room's height in steps, divided by k. Rain below lives a fifth: 240
        // and 96 for a height of 480 with k = 1.
        m.Life(t, 0.5 * h, 0.5 * h);
    } else {
        t.shape = pt_line;
        m.Size(t, 0.2, 0.3, 0);
        t.angdir = true;
        m.Speed(t, 7, 7);
        t.dirmin = t.dirmax = 260;
        t.alphastart = t.alphamiddle = t.alphaend = 0.4;
        m.Life(t, 0.2 * h, 0.2 * h);
    }
    const int32_t n = snow ? static_cast<int32_t>(m.Pick(1, 3, 7)) : static_cast<int32_t>(m.Pick(2, 5, 9));
    for (int32_t i = 0; i < n; ++i) {
        // x spans 1.2 times the room width, shifted 60 to the left for snow. y is drawn through
        // RandomIn(-30, -11), above the top edge.
        const double x = Random_Real(m.game) * 1.2 * w - (snow ? 60 : 0);
        m.Make(id, x, m.RandomIn(-30, -11), 1, color);
    }
}

}  // namespace

void Effect_Create(Game& game, bool above, int32_t kind, double x, double y, int32_t size, int32_t color) {
    ParticleState& st = Particles_Of(game);
    // Both effect systems, and every type slot below, are made before the kind is checked, so even
    // an unknown kind leaves them in place.
    SystemAt(game, st.effectBelow, 100000);
    SystemAt(game, st.effectAbove, -100000);
    if (st.effectTypes.empty()) {
        // All 35 slots are filled with new type ids on the first effect. TypeAt later replaces any
        // id the game has destroyed.
        st.effectTypes.assign(kEffectTypes, -1);
        for (int32_t& id : st.effectTypes) id = PartType_Create(game);
    }
    if (kind < ef_explosion || kind > ef_snow) return;
    RParticleSystem& sys = *PartSystem_Get(game, above ? st.effectAbove : st.effectBelow);
    // Size values other than 0 and 2 become 1, medium.
    Maker m{game, sys, SpeedFactor(game), size == 0 ? 0 : size == 2 ? 2 : 1};
    if (kind == ef_explosion)
        Explosion(m, st, x, y, color);
    else if (kind == ef_rain || kind == ef_snow)
        Weather(m, st, kind == ef_snow, color);
    else
        Sized(m, st, kind, x, y, color);
}

void Effect_Clear(Game& game) {
    // Empties the particles of both effect systems but keeps the systems and the effect types.
    // Does nothing when no particle state exists.
    if (!game.graphics || !game.graphics->particles) return;
    const ParticleState& st = *game.graphics->particles;
    for (const int32_t id : {st.effectBelow, st.effectAbove})
        if (RParticleSystem* s = PartSystem_Get(game, id)) s->particles.clear();
}

}  // namespace brindle
