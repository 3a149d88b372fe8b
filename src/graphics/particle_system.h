#pragma once
// Particle systems: particle types that say how particles look and move, and systems that hold
// particles with the emitters, attractors, destroyers, deflectors and changers acting on them.
// Types and systems live in tables indexed from 0; a destroyed slot is reused by the next create
// (the lowest free one first). Particles are plain records in one array per system, updated in
// place, so a step allocates nothing per particle.
//
// Every random number of a particle comes from the game's generator (world/random.h), so a run
// with a fixed seed (`--seed`, random_set_seed) makes the same particles every time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brindle {

struct Game;

// The most live particles one system holds: past it new particles are not made (the trace log
// says so once per system). It bounds the memory a burst of any size can take.
constexpr size_t kParticleLimit = 500000;

constexpr int32_t kParticleShapes = 14;

struct RParticleType {
    bool created = false;
    int32_t sprite = -1;
    bool spriteanim = true, spritestretch = false, spriterandom = false;
    int32_t shape = 0;
    double sizemin = 1, sizemax = 1, sizeincr = 0, sizerand = 0;
    double xscale = 1, yscale = 1;
    int32_t lifemin = 100, lifemax = 100;
    int32_t deathtype = 0, deathnumber = 0;
    int32_t steptype = 0, stepnumber = 0;
    double spmin = 0, spmax = 0, spincr = 0, sprand = 0;
    double dirmin = 0, dirmax = 0, dirincr = 0, dirrand = 0;
    double grav = 0, gravdir = 270;
    double ang_min = 0, ang_max = 0, angincr = 0, angrand = 0;
    bool angdir = false;
    int32_t colmode = 0;
    std::array<double, 6> colpar{16777215, 16777215, 16777215, 0, 0, 0};
    double alphastart = 1, alphamiddle = 1, alphaend = 1;
    bool additiveblend = false;
};

struct RParticle {
    bool alive = true;
    int32_t parttype = 0;
    int32_t age = 0, lifetime = 0;
    double x = 0, y = 0, xold = 0, yold = 0;
    double speed = 0, dir = 0, ang = 0;
    int32_t color = 0xFFFFFF;
    double alpha = 1, size = 1;
    int32_t spritestart = 0;
    int32_t ran = 0;  // 0…99999: the particle's own phase of the wiggles
};

// Region shapes of emitters, destroyers and changers.
enum { ps_shape_rectangle = 0, ps_shape_ellipse = 1, ps_shape_diamond = 2, ps_shape_line = 3 };
enum { ps_distr_linear = 0, ps_distr_gaussian = 1, ps_distr_invgaussian = 2 };
enum { ps_force_constant = 0, ps_force_linear = 1, ps_force_quadratic = 2 };
enum { ps_deflect_vertical = 0, ps_deflect_horizontal = 1 };
enum { ps_change_all = 0, ps_change_shape = 1, ps_change_motion = 2 };

struct RRegion {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

struct REmitter {
    bool created = false;
    int32_t number = 0;
    RRegion r;
    int32_t posdistr = 0, shape = 0, parttype = 0;
};

struct RAttractor {
    bool created = false;
    double x = 0, y = 0, force = 0, dist = 0;
    int32_t kind = 0;
    bool additive = true;
};

struct RDestroyer {
    bool created = false;
    RRegion r;
    int32_t shape = 0;
};

struct RDeflector {
    bool created = false;
    RRegion r;
    int32_t kind = 0;
    double friction = 0;
};

struct RChanger {
    bool created = false;
    RRegion r;
    int32_t shape = 0, part1 = -1, part2 = -1, kind = 0;
};

struct RParticleSystem {
    bool created = false;
    std::vector<RParticle> particles;  // oldest first
    std::vector<REmitter> emitters;
    std::vector<RAttractor> attractors;
    std::vector<RDestroyer> destroyers;
    std::vector<RDeflector> deflectors;
    std::vector<RChanger> changers;
    bool oldtonew = true;
    double depth = 0;
    double xdraw = 0, ydraw = 0;
    bool automaticupdate = true, automaticdraw = true;
    bool limitReported = false;
};

// The particle types and systems of a game, the built-in shapes' textures and the effects' own
// systems and types.
struct ParticleState {
    std::vector<RParticleType> types;
    std::vector<RParticleSystem> systems;
    std::array<int32_t, kParticleShapes> shapeTextures{};
    bool shapesMade = false;
    int32_t effectBelow = -1, effectAbove = -1;
    std::vector<int32_t> effectTypes;  // made once, on the first effect
};

// The state, made on first use; making it plugs the update and the effects' clearing on a room
// change into the world's hooks.
ParticleState& Particles_Of(Game& game);

// Types. Lookups give null for an index that is not a type in use.
int32_t PartType_Create(Game& game);
void PartType_Destroy(Game& game, int32_t ind);
RParticleType* PartType_Get(Game& game, int32_t ind);
// The defaults; the additive flag stays as it is.
void PartType_Clear(RParticleType& t);

// Systems.
int32_t PartSystem_Create(Game& game);
void PartSystem_Destroy(Game& game, int32_t ind);
RParticleSystem* PartSystem_Get(Game& game, int32_t ind);
// Removes all particles and items and restores the defaults.
void PartSystem_Clear(RParticleSystem& s);
void PartSystem_Update(Game& game, RParticleSystem& s);
// Every system with automatic update, in index order (once per step).
void Particle_UpdateAll(Game& game);

// Makes number particles of type at (x, y) (a negative number: one with probability 1/|number|).
// color >= 0 overwrites each new particle's colour.
void Particles_Create(Game& game, RParticleSystem& s, double x, double y, int32_t type, int32_t number,
                      int32_t color = -1);

// The item tables of a system: _create gives the lowest free slot, lookups give null for a slot
// that is not in use.
template <typename Item>
int32_t PartItem_Create(std::vector<Item>& items) {
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].created) {
            items[i] = Item{};
            items[i].created = true;
            return static_cast<int32_t>(i);
        }
    items.push_back(Item{});
    items.back().created = true;
    return static_cast<int32_t>(items.size() - 1);
}
template <typename Item>
Item* PartItem_Get(std::vector<Item>& items, int32_t ind) {
    if (ind < 0 || static_cast<size_t>(ind) >= items.size() || !items[static_cast<size_t>(ind)].created)
        return nullptr;
    return &items[static_cast<size_t>(ind)];
}

// Emits from an emitter's region (a burst, and each update of a stream).
void PartEmitter_Burst(Game& game, RParticleSystem& s, const REmitter& e, int32_t type, int32_t number);

// Drawing: one system now, and the depth merge of the room drawing over the systems drawn
// automatically (-1e9 when there is none).
void PartSystem_Draw(Game& game, RParticleSystem& s);
double Particle_TopDepth(Game& game);
double Particle_NextDepth(Game& game, double d);
void Particle_DrawDepth(Game& game, double d);

// Effects: kind 0…11 at (x, y), size 0 small, 2 large, anything else medium; below the
// instances or above them.
void Effect_Create(Game& game, bool above, int32_t kind, double x, double y, int32_t size, int32_t color);
// Removes the particles of both effect systems.
void Effect_Clear(Game& game);

}  // namespace brindle
