/*
 * Holds the game's particle types and systems in slot tables and advances each system one step at
 * a time. A create reuses the lowest slot whose created flag is false. Particles are born by
 * drawing from a type's ranges with the game's random generator. PartSystem_Update runs a fixed
 * order: aging with death and step spawns, movement, deflectors, changers, destroyers, appearance,
 * then emitter streams. As a result, streamed particles keep their birth look and first move on
 * the next step. Particles_Of builds the state and installs the step and room-change hooks on
 * first use.
 */
#include "graphics/particle_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/numbers.h"
#include "game/game.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "platform/trace.h"
#include "script/value.h"
#include "world/random.h"

namespace brindle {

namespace {

constexpr double kRad = kPi / 180;

int32_t Int32Of(double v) {
    // The value is rounded, then clamped to the int32 range, so large doubles do not overflow the
    // narrowing cast.
    return static_cast<int32_t>(std::clamp<int64_t>(Real_Round(v), INT32_MIN, INT32_MAX));
}

double Linear(Game& game, double lo, double hi) {
    // This catches equal and reversed bounds alike, and both give lo without drawing a random
    // number. For example, lo 5 and hi 2 give 5.
    if (!(hi > lo)) return lo;
    return lo + (hi - lo) * Random_Real(game);
}

// The lowest free slot of a table whose records say whether they are in use.
template <typename T>
size_t FreeSlot(std::vector<T>& table) {
    // A linear scan, so the lowest free index wins. When every slot is in use, a default record is
    // appended; callers set created themselves.
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i].created) return i;
    table.emplace_back();
    return table.size() - 1;
}

// The item at ind when that slot is in use, else null.
template <typename T>
T* LiveSlot(std::vector<T>& table, int32_t ind) {
    if (ind < 0 || static_cast<size_t>(ind) >= table.size() || !table[static_cast<size_t>(ind)].created)
        return nullptr;
    return &table[static_cast<size_t>(ind)];
}

// Triangle wave over [0, 4): -1 at 0, 1 at 2, back to -1 at 4.
double Wiggle(double t) {
    // t = 1 and t = 3 both give 0.
    return (t > 2 ? 4 - t : t) - 1;
}

double Phase(const RParticle& p, int64_t mult, int64_t period, double div) {
    // Computed in int64 because mult * ran reaches about 400000. With (4, 20, 5) the phase steps
    // by 0.2 through [0, 4) and repeats every 20 steps. ran offsets the phase so particles do not
    // wiggle in unison.
    return static_cast<double>((int64_t{p.age} + mult * p.ran) % period) / div;
}

int32_t BirthColour(Game& game, const RParticleType& t) {
    const auto& c = t.colpar;
    auto r = [&](double lo, double hi) { return static_cast<double>(Real_Round(Linear(game, lo, hi))); };
    // Mode 3 draws rounded red, green and blue and packs red in the low byte. Mode 4 draws HSV and
    // mode 5 draws a random mix of two colours. Other modes start from colpar[0], and modes 1 and
    // 2 are overwritten every step by UpdateColour.
    switch (t.colmode) {
        case 3: {
            const double red = r(c[0], c[1]), green = r(c[2], c[3]), blue = r(c[4], c[5]);
            return static_cast<int32_t>(static_cast<int64_t>(red + green * 256 + blue * 65536) & 0xFFFFFF);
        }
        case 4: {
            const double h = r(c[0], c[1]), s = r(c[2], c[3]), v = r(c[4], c[5]);
            return Color_MakeHsv(h, s, v);
        }
        case 5:
            return Color_Merge(Int32Of(c[0]), Int32Of(c[1]), Random_Real(game));
        default:
            return static_cast<int32_t>(Real_Round(c[0]) & 0xFFFFFF);
    }
}

double LifeFraction(const RParticle& p, double scale) {
    // A lifetime of zero or less counts as fully elapsed, which avoids dividing by zero.
    if (p.lifetime <= 0) return scale;
    return scale * p.age / p.lifetime;
}

void UpdateColour(RParticle& p, const RParticleType& t) {
    const auto& c = t.colpar;
    if (t.colmode == 1) {
        p.color = Color_Merge(Int32Of(c[0]), Int32Of(c[1]), std::min(LifeFraction(p, 1), 1.0));
    } else if (t.colmode == 2) {
        // e runs over [0, 2]: the first half of life blends c0 to c1, the second c1 to c2.
        // Lifetime 100 at age 75 gives e = 1.5, halfway from c1 to c2.
        const double e = std::min(LifeFraction(p, 2), 2.0);
        p.color = e >= 1 ? Color_Merge(Int32Of(c[1]), Int32Of(c[2]), e - 1)
                         : Color_Merge(Int32Of(c[0]), Int32Of(c[1]), e);
    }
}

RParticle MakeParticle(Game& game, const RParticleType& t, int32_t type, double x, double y) {
    // The random draws happen in a fixed order (speed, direction, angle, lifetime, colour, size,
    // sprite, phase), so reordering them changes what a seeded run produces.
    RParticle p;
    p.parttype = type;
    p.x = p.xold = x;
    p.y = p.yold = y;
    p.speed = Linear(game, t.spmin, t.spmax);
    p.dir = Linear(game, t.dirmin, t.dirmax);
    p.ang = Linear(game, t.ang_min, t.ang_max);
    p.lifetime = Int32Of(Linear(game, t.lifemin, t.lifemax));
    p.color = BirthColour(game, t);
    p.alpha = t.alphastart;
    p.size = Linear(game, t.sizemin, t.sizemax);
    p.spritestart = t.spriterandom ? Random_Int(game, 10000) : 0;
    p.ran = Random_Int(game, 100000);
    return p;
}

// How many particles a number asks for: n when positive; one with probability 1/|n| when
// negative.
int64_t CountOf(Game& game, int32_t number) {
    if (number >= 0) return number;
    // Negation is done in int64 so INT32_MIN does not overflow. For example, -4 draws
    // Random_Int(game, 4) and makes one particle only when the draw is 0.
    const int64_t k = -int64_t{number};
    const int32_t bound = static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX));
    return Random_Int(game, bound) == 0 ? 1 : 0;
}

// Room for n more particles under the limit; says once per system when the limit cuts a creation.
int64_t Room(RParticleSystem& s, int64_t n) {
    // Creations always pass through here, so the size stays at or below the limit. The max below
    // still keeps the result from going negative.
    const int64_t room = static_cast<int64_t>(kParticleLimit) - static_cast<int64_t>(s.particles.size());
    if (n <= room) return n;
    // The flag is only reset by assigning a fresh system, which happens in Clear and Destroy.
    if (!s.limitReported) {
        s.limitReported = true;
        Trace_Write("Particle system full: " + std::to_string(kParticleLimit) +
                    " live particles; new particles are not made");
    }
    return std::max<int64_t>(room, 0);
}

void Spawn(Game& game, RParticleSystem& s, int32_t type, int32_t number, double x, double y) {
    if (number == 0) return;
    const RParticleType* t = PartType_Get(game, type);
    if (!t) return;
    const int64_t n = Room(s, CountOf(game, number));
    // One reservation for a batch avoids repeated regrowth when a large count is pushed.
    if (n > 1) s.particles.reserve(s.particles.size() + static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) s.particles.push_back(MakeParticle(game, *t, type, x, y));
}

void RemoveDead(RParticleSystem& s) {
    // erase_if keeps the survivors in order, preserving oldest-first.
    std::erase_if(s.particles, [](const RParticle& p) { return !p.alive; });
}

}  // namespace

ParticleState& Particles_Of(Game& game) {
    Graphics& g = Graphics_Of(game);
    // The hooks are installed only when the state is first made, so they are never added twice.
    if (!g.particles) {
        g.particles = std::make_unique<ParticleState>();
        WorldHooks& h = game.world.hooks;
        h.particles_step = [](Game& gm) { Particle_UpdateAll(gm); };
        // The earlier room hook is chained rather than replaced, so it still runs before the
        // effects are cleared.
        auto previous = h.room_entered;
        h.room_entered = [previous](Game& gm, bool gamestart) {
            if (previous) previous(gm, gamestart);
            Effect_Clear(gm);
        };
    }
    return *g.particles;
}

// ---- types

void PartType_Clear(RParticleType& t) {
    const bool additive = t.additiveblend;
    t = RParticleType{};
    t.created = true;
    t.additiveblend = additive;
}

int32_t PartType_Create(Game& game) {
    ParticleState& st = Particles_Of(game);
    const size_t i = FreeSlot(st.types);
    // A freed slot starts from the defaults, additive flag included.
    st.types[i] = RParticleType{};
    st.types[i].created = true;
    return static_cast<int32_t>(i);
}

RParticleType* PartType_Get(Game& game, int32_t ind) {
    // Lookups never create the state, so they return null until something has created it.
    if (!game.graphics || !game.graphics->particles) return nullptr;
    return LiveSlot(game.graphics->particles->types, ind);
}

void PartType_Destroy(Game& game, int32_t ind) {
    if (RParticleType* t = PartType_Get(game, ind)) {
        PartType_Clear(*t);
        // Clear sets created to true, so the slot is freed only after it.
        t->created = false;
    }
}

// ---- systems

void PartSystem_Clear(RParticleSystem& s) {
    s = RParticleSystem{};
    s.created = true;
}

int32_t PartSystem_Create(Game& game) {
    ParticleState& st = Particles_Of(game);
    const size_t i = FreeSlot(st.systems);
    PartSystem_Clear(st.systems[i]);
    return static_cast<int32_t>(i);
}

RParticleSystem* PartSystem_Get(Game& game, int32_t ind) {
    if (!game.graphics || !game.graphics->particles) return nullptr;
    return LiveSlot(game.graphics->particles->systems, ind);
}

void PartSystem_Destroy(Game& game, int32_t ind) {
    // A default system has created false, so this frees the slot and drops all particles and items
    // in one step.
    if (RParticleSystem* s = PartSystem_Get(game, ind)) *s = RParticleSystem{};
}

void Particles_Create(Game& game, RParticleSystem& s, double x, double y, int32_t type, int32_t number,
                      int32_t color) {
    // A negative count makes nothing here (only emitters and secondary particles read it as odds).
    if (number <= 0) return;
    // Only particles made by this call are recoloured; Room may make fewer than asked.
    const size_t first = s.particles.size();
    Spawn(game, s, type, number, x, y);
    if (color < 0) return;
    for (size_t i = first; i < s.particles.size(); ++i) s.particles[i].color = color;
}

// ---- emitters

namespace {

double Distributed(Game& game, int32_t distr) {
    if (distr != ps_distr_gaussian && distr != ps_distr_invgaussian) return Random_Real(game);
    double t;
    do {
        // Rejection sampling: t is uniform in [-3, 3) and kept with probability exp(-t²/2), giving
        // a normal truncated at ±3. The gaussian case maps it to [0, 1].
        t = (Random_Real(game) - 0.5) * 6;
    } while (!(std::exp(-t * t / 2) > Random_Real(game)));
    if (distr == ps_distr_gaussian) return (t + 3) / 6;
    // The two halves swap, so t = 0.1 gives 0.017 and t = -0.1 gives 0.983. Values pile up at the
    // edges instead of the middle.
    return t >= 0 ? t / 6 : (t + 6) / 6;
}

void EmitPosition(Game& game, const REmitter& e, double& x, double& y) {
    double fx, fy;
    while (true) {
        fx = Distributed(game, e.posdistr);
        fy = Distributed(game, e.posdistr);
        // One coordinate is made uniform, so particles spread along the whole border rather than
        // bunching at the corners.
        if (e.posdistr == ps_distr_invgaussian && e.shape != ps_shape_line) {
            if (Random_Real(game) < 0.5)
                fx = Random_Real(game);
            else
                fy = Random_Real(game);
        }
        // Points outside the shape inscribed in the box are drawn again until one fits.
        if (e.shape == ps_shape_ellipse && (fx - 0.5) * (fx - 0.5) + (fy - 0.5) * (fy - 0.5) > 0.25) continue;
        if (e.shape == ps_shape_diamond && std::fabs(fx - 0.5) + std::fabs(fy - 0.5) > 0.5) continue;
        break;
    }
    x = e.r.xmin + fx * (e.r.xmax - e.r.xmin);
    // The line shape uses fx for both axes, so points fall on the diagonal from (xmin, ymin) to
    // (xmax, ymax).
    y = e.r.ymin + (e.shape == ps_shape_line ? fx : fy) * (e.r.ymax - e.r.ymin);
}

}  // namespace

void PartEmitter_Burst(Game& game, RParticleSystem& s, const REmitter& e, int32_t type, int32_t number) {
    const RParticleType* t = PartType_Get(game, type);
    if (!t || number == 0) return;
    const RParticleType copy = *t;
    const int64_t n = Room(s, CountOf(game, number));
    s.particles.reserve(s.particles.size() + static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        double x, y;
        EmitPosition(game, e, x, y);
        s.particles.push_back(MakeParticle(game, copy, type, x, y));
    }
}

// ---- the update

namespace {

const RParticleType* TypeAt(const ParticleState& st, int32_t type) {
    // Unlike PartType_Get this ignores the created flag, so particles of a destroyed type keep
    // reading the slot's cleared defaults.
    if (type < 0 || static_cast<size_t>(type) >= st.types.size()) return nullptr;
    return &st.types[static_cast<size_t>(type)];
}

void Age(Game& game, ParticleState& st, RParticleSystem& s) {
    // The count is fixed first, so particles spawned in this loop are not aged until the next
    // step.
    const size_t n = s.particles.size();
    for (size_t i = 0; i < n; ++i) {
        RParticle& p = s.particles[i];
        // Age saturates instead of overflowing.
        p.age = p.age < INT32_MAX ? p.age + 1 : p.age;
        const RParticleType* t = TypeAt(st, p.parttype);
        // Position is copied before spawning because push_back may reallocate and leave p
        // dangling.
        const double x = p.x, y = p.y;
        // A lifetime of 1 or less dies on the first update.
        if (p.age >= p.lifetime) {
            p.alive = false;
            if (t && t->deathnumber != 0) Spawn(game, s, t->deathtype, t->deathnumber, x, y);
        } else if (t && t->stepnumber != 0) {
            Spawn(game, s, t->steptype, t->stepnumber, x, y);
        }
    }
    RemoveDead(s);
}

// Turns a vector back into a motion (speed, direction in [0, 360)).
void ToMotion(double vx, double vy, double& speed, double& dir) {
    speed = std::sqrt(vx * vx + vy * vy);
    // Screen y points down, so a downward vector (vy > 0) is 270°.
    if (vx == 0) {
        dir = vy > 0 ? 270 : vy < 0 ? 90 : 0;
        return;
    }
    const double e = std::atan2(vy, vx) / kRad;
    // Negating the angle turns screen coordinates into counter-clockwise degrees. vx 1, vy -1
    // gives 45; vx -1, vy 1 gives 225.
    dir = e > 0 ? 360 - e : -e;
    dir = std::fmod(dir, 360.0);
    if (dir < 0) dir += 360;
}

void Attract(const RParticleSystem& s, const RParticle& p, double& vx, double& vy, double& dx, double& dy) {
    for (const RAttractor& a : s.attractors) {
        if (!a.created) continue;
        const double ax = a.x - p.x, ay = a.y - p.y, r = std::sqrt(ax * ax + ay * ay);
        // Attractors out of range or exactly at the particle are skipped, which avoids dividing by
        // r = 0.
        if (r > a.dist || r == 0 || a.force == 0 || a.dist == 0) continue;
        // Dividing by r makes ax * f a vector of length force. The linear kind scales it by the
        // remaining fraction of the range: dist 100 at r 50 gives half the force.
        double f = a.force / r;
        if (a.kind == ps_force_linear) f *= (a.dist - r) / a.dist;
        if (a.kind == ps_force_quadratic) f *= ((a.dist - r) / a.dist) * ((a.dist - r) / a.dist);
        (a.additive ? vx : dx) += ax * f;
        (a.additive ? vy : dy) += ay * f;
    }
}

// The gravity vector of the type moved last: particles of one type mostly follow each other.
struct GravityMemo {
    const RParticleType* type = nullptr;
    double gx = 0, gy = 0;
};

void Move(const ParticleState& st, const RParticleSystem& s, RParticle& p, GravityMemo& memo) {
    // An out-of-range type falls back to these defaults, which means no motion change.
    static const RParticleType kNone{};
    const RParticleType* tp = TypeAt(st, p.parttype);
    const RParticleType& t = tp ? *tp : kNone;
    p.xold = p.x;
    p.yold = p.y;
    // Speed is held at zero or more.
    p.speed = std::max(p.speed + t.spincr, 0.0);
    p.dir += t.dirincr;
    p.ang += t.angincr;
    double dx = 0, dy = 0;
    // Vector math runs only when gravity or attractors can change the motion.
    if (t.grav != 0 || !s.attractors.empty()) {
        double vx = p.speed * std::cos(p.dir * kRad), vy = -p.speed * std::sin(p.dir * kRad);
        if (t.grav != 0) {
            // The gravity vector is recomputed only when the type changes from the previous
            // particle.
            if (memo.type != &t)
                memo = {&t, t.grav * std::cos(t.gravdir * kRad), -t.grav * std::sin(t.gravdir * kRad)};
            vx += memo.gx;
            vy += memo.gy;
        }
        Attract(s, p, vx, vy, dx, dy);
        // Folding the velocity back into speed and direction lets gravity accumulate from step to
        // step.
        ToMotion(vx, vy, p.speed, p.dir);
        if (t.sprand == 0 && t.dirrand == 0) {
            // Without wiggles this step's movement is the vector itself.
            p.x += vx + dx;
            p.y += vy + dy;
            return;
        }
    }
    double sp = p.speed, dir = p.dir;
    // The wiggles alter only this step's displacement, never the stored speed or direction.
    if (t.sprand != 0) sp += t.sprand * Wiggle(Phase(p, 4, 20, 5));
    if (t.dirrand != 0) dir += t.dirrand * Wiggle(Phase(p, 3, 24, 6));
    p.x += sp * std::cos(dir * kRad) + dx;
    p.y += -sp * std::sin(dir * kRad) + dy;
}

bool NonEmpty(const RRegion& r) {
    return r.xmin < r.xmax && r.ymin < r.ymax;
}

bool InBox(const RRegion& r, const RParticle& p) {
    return r.xmin <= p.x && p.x <= r.xmax && r.ymin <= p.y && p.y <= r.ymax;
}

// Inside the region's shape, for a particle inside its box; the line shape has no inside.
bool InShape(const RRegion& r, int32_t shape, const RParticle& p, bool lineInside) {
    // Maps the box onto [-1, 1]; callers reject empty regions first, so the widths are non-zero.
    const double u = (p.x - (r.xmin + r.xmax) / 2) * 2 / (r.xmax - r.xmin);
    const double v = (p.y - (r.ymin + r.ymax) / 2) * 2 / (r.ymax - r.ymin);
    switch (shape) {
        case ps_shape_rectangle:
            return true;
        case ps_shape_ellipse:
            return u * u + v * v <= 1;
        case ps_shape_diamond:
            return std::fabs(u) + std::fabs(v) <= 1;
        default:
            // Changers pass true and destroyers false, so a line region changes particles but
            // never destroys them.
            return lineInside;
    }
}

void Deflect(RParticleSystem& s) {
    for (const RDeflector& d : s.deflectors) {
        if (!d.created || !NonEmpty(d.r)) continue;
        for (RParticle& p : s.particles) {
            if (!InBox(d.r, p)) continue;
            if (d.kind == ps_deflect_horizontal) {
                // A horizontal deflector reflects the x motion: 30° becomes 150°. The step's x
                // move is mirrored, so xold 10 and x 12 become x 8.
                p.dir = 180 - p.dir;
                if (p.dir < 0) p.dir += 360;
                p.x = p.xold - (p.x - p.xold);
            } else if (d.kind == ps_deflect_vertical) {
                // A vertical deflector reflects the y motion: 30° becomes 330°.
                p.dir = 360 - p.dir;
                p.y = p.yold - (p.y - p.yold);
            }
            // Friction is applied on every step the particle spends inside.
            p.speed = std::max(p.speed - d.friction, 0.0);
        }
    }
}

void Change(Game& game, RParticleSystem& s) {
    for (size_t c = 0; c < s.changers.size(); ++c) {
        const RChanger ch = s.changers[c];
        if (!ch.created || !NonEmpty(ch.r)) continue;
        const RParticleType* t2 = PartType_Get(game, ch.part2);
        if (!t2) continue;  // a changer into a type that does not exist leaves particles alone
        const RParticleType to = *t2;
        for (RParticle& p : s.particles) {
            if (p.parttype != ch.part1 || !InBox(ch.r, p) || !InShape(ch.r, ch.shape, p, true)) continue;
            // A full new particle is drawn even for kinds that copy only part of it, so each of
            // these consumes the same random draws.
            const RParticle n = MakeParticle(game, to, ch.part2, p.x, p.y);
            if (ch.kind == ps_change_all) {
                p = n;
            } else if (ch.kind == ps_change_shape) {
                p.ang = n.ang;
                p.color = n.color;
                p.alpha = n.alpha;
                p.size = n.size;
                p.spritestart = n.spritestart;
            } else if (ch.kind == ps_change_motion) {
                p.speed = n.speed;
                p.dir = n.dir;
            }
            // The type changes for every kind, so later changers in the list see the new type in
            // the same step.
            p.parttype = ch.part2;
        }
    }
}

void Destroy(RParticleSystem& s) {
    bool any = false;
    for (const RDestroyer& d : s.destroyers) {
        if (!d.created || !NonEmpty(d.r)) continue;
        for (RParticle& p : s.particles)
            if (p.alive && InBox(d.r, p) && InShape(d.r, d.shape, p, false)) {
                p.alive = false;
                any = true;
            }
    }
    if (any) RemoveDead(s);
}

void Looks(const ParticleState& st, RParticleSystem& s) {
    for (RParticle& p : s.particles) {
        const RParticleType* t = TypeAt(st, p.parttype);
        if (!t) continue;
        p.size = std::max(p.size + t->sizeincr, 0.0);
        UpdateColour(p, *t);
        // Alpha is piecewise linear, start to middle at half life and middle to end. Lifetime 100
        // at age 25 gives the mean of start and middle. Age already removed expired particles, so
        // e stays below 2.
        const double e = p.lifetime <= 0 ? 1 : 2.0 * p.age / p.lifetime;
        p.alpha = e < 1 ? (1 - e) * t->alphastart + e * t->alphamiddle
                        : (2 - e) * t->alphamiddle + (e - 1) * t->alphaend;
    }
}

void Streams(Game& game, RParticleSystem& s) {
    for (size_t i = 0; i < s.emitters.size(); ++i) {
        const REmitter e = s.emitters[i];
        if (e.created && e.number != 0) PartEmitter_Burst(game, s, e, e.parttype, e.number);
    }
}

}  // namespace

void PartSystem_Update(Game& game, RParticleSystem& s) {
    ParticleState& st = Particles_Of(game);
    Age(game, st, s);
    GravityMemo memo;
    // One memo is shared across the loop, so consecutive particles of the same type reuse the
    // gravity vector.
    for (RParticle& p : s.particles) Move(st, s, p, memo);
    if (!s.deflectors.empty()) Deflect(s);
    if (!s.changers.empty()) Change(game, s);
    if (!s.destroyers.empty()) Destroy(s);
    Looks(st, s);
    Streams(game, s);
}

void Particle_UpdateAll(Game& game) {
    if (!game.graphics || !game.graphics->particles) return;
    auto& systems = game.graphics->particles->systems;
    // By index: an update never makes or destroys systems, but the table is read afresh each time.
    for (size_t i = 0; i < systems.size(); ++i)
        if (systems[i].created && systems[i].automaticupdate) PartSystem_Update(game, systems[i]);
}

}  // namespace brindle
