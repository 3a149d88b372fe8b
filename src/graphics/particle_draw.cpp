// Drawing particle systems, the fourteen built-in particle shapes (pictures made here, by formula)
// and the particle systems' share of the room's depth order.
#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "game/game.h"
#include "graphics/draw.h"
#include "graphics/graphics.h"
#include "graphics/particle_shapes.h"
#include "graphics/particle_system.h"
#include "world/sprites.h"

namespace brindle {

namespace {

// Builds the shape textures once per ParticleState. shapesMade is set only once a renderer exists,
// so a call made without one is retried later. One grey buffer is refilled for each square shape
// image, kParticleShapeSide on a side.
void MakeShapes(Graphics& g, ParticleState& st) {
    if (st.shapesMade || !g.renderer) return;
    st.shapesMade = true;
    std::vector<uint8_t> grey;
    for (int32_t i = 0; i < kParticleShapes; ++i) {
        Particle_ShapeImage(i, grey);
        st.shapeTextures[static_cast<size_t>(i)] =
            g.renderer->TextureCreateFromAlpha(kParticleShapeSide, kParticleShapeSide, grey.data(), true);
    }
}

// Triangle wave from -1 to 1 over t in [0, 4): 0 → -1, 1 → 0, 2 → 1, 3 → 0.
double Wiggle(double t) {
    return (t > 2 ? 4 - t : t) - 1;
}

// The age and the particle's ran value give each particle its own phase. With period 16 and div 4,
// the result runs from 0 to 3.75 in steps of 0.25.
double Phase(const RParticle& p, int64_t mult, int64_t period, double div) {
    return static_cast<double>((int64_t{p.age} + mult * p.ran) % period) / div;
}

// The picture of a particle: its type's sprite (subimage by the animation settings) or its shape.
bool ParticleFrame(Game& game, Graphics& g, const ParticleState& st, const RParticleType& t,
                   const RParticle& p, Frame& f) {
    const CSprite* spr = game.world.sprites.Data(t.sprite);
    // A type with a sprite is always drawn from it. Shapes are used only when no sprite data
    // exists.
    if (spr) {
        const int32_t count = spr->Count();
        if (count <= 0 || !g.spriteFrame) return false;
        int64_t sub = p.spritestart;
        if (t.spriteanim)
            sub += t.spritestretch ? static_cast<int64_t>(std::floor(double(count) * p.age / p.lifetime))
                                   : p.age;
        return g.spriteFrame(game, t.sprite, static_cast<int32_t>(sub % count), f);
    }
    // The shape texture's origin is its centre, so the particle is drawn centred on its position.
    if (t.shape < 0 || t.shape >= kParticleShapes) return false;
    f.texture = st.shapeTextures[static_cast<size_t>(t.shape)];
    f.w = f.h = kParticleShapeSide;
    f.xorig = f.yorig = kParticleShapeSide / 2;
    return true;
}

void DrawOne(Game& game, Graphics& g, const ParticleState& st, const RParticleSystem& s, const RParticle& p,
             bool& additive, int32_t src, int32_t dest) {
    // Particles with no lifetime left, or with a type index outside st.types, are skipped.
    if (p.lifetime <= 0 || p.parttype < 0 || static_cast<size_t>(p.parttype) >= st.types.size()) return;
    const RParticleType& t = st.types[static_cast<size_t>(p.parttype)];
    Frame f;
    if (!ParticleFrame(game, g, st, t, p, f)) return;
    double angle = p.ang + (t.angdir ? p.dir : 0);
    // Random angle and size jitter use different multipliers of ran (2 and 1), so the two wobble
    // out of step.
    if (t.angrand != 0) angle += t.angrand * Wiggle(Phase(p, 2, 16, 4));
    double m = p.size;
    if (t.sizerand != 0) m += t.sizerand * Wiggle(Phase(p, 1, 16, 4));
    // The blend is switched only when this particle's additive flag differs from the current one,
    // so runs of particles with the same flag need no renderer call. Non-additive particles get
    // back the blend saved by PartSystem_Draw.
    if (t.additiveblend != additive) {
        additive = t.additiveblend;
        if (additive)
            g.renderer->SetBlend(5, 2);
        else
            g.renderer->SetBlend(src, dest);
    }
    // Positions are offset by the system's draw offset. The angle in degrees becomes radians here.
    GR_Texture_Draw(g, f.texture, f.xorig, f.yorig, p.x + s.xdraw, p.y + s.ydraw, t.xscale * m, t.yscale * m,
                    angle * kPi / 180, p.color, p.alpha);
}

}  // namespace

// Saves the renderer's interpolation and blend, forces interpolation on, draws every particle and
// then restores both. additive starts false, matching the saved blend.
void PartSystem_Draw(Game& game, RParticleSystem& s) {
    Graphics& g = Graphics_Of(game);
    Renderer* r = g.renderer.get();
    if (!r || s.particles.empty()) return;
    ParticleState& st = Particles_Of(game);
    MakeShapes(g, st);
    const bool interpolation = r->Interpolation();
    const int32_t src = r->BlendSrc(), dest = r->BlendDest();
    r->SetInterpolation(true);
    bool additive = false;
    const size_t n = s.particles.size();
    for (size_t k = 0; k < n; ++k) {
        // oldtonew set draws from index 0 upward. Otherwise the order is reversed.
        const RParticle& p = s.particles[s.oldtonew ? k : n - 1 - k];
        DrawOne(game, g, st, s, p, additive, src, dest);
    }
    r->SetBlend(src, dest);
    r->SetInterpolation(interpolation);
}

// ---- the depth merge of the room drawing

double Particle_TopDepth(Game& game) {
    // The highest depth of any automatically drawn system, since every finite depth is below
    // INFINITY.
    return Particle_NextDepth(game, INFINITY);
}

double Particle_NextDepth(Game& game, double d) {
    // -1e9 is returned when no system qualifies.
    double best = -1e9;
    if (!game.graphics || !game.graphics->particles) return best;
    for (const RParticleSystem& s : game.graphics->particles->systems)
        if (s.created && s.automaticdraw && s.depth < d && s.depth > best) best = s.depth;
    return best;
}

void Particle_DrawDepth(Game& game, double d) {
    if (!game.graphics || !game.graphics->particles) return;
    auto& systems = game.graphics->particles->systems;
    for (size_t i = 0; i < systems.size(); ++i)
        if (systems[i].created && systems[i].automaticdraw && std::fabs(systems[i].depth - d) <= 0.01)
            PartSystem_Draw(game, systems[i]);
}

}  // namespace brindle
