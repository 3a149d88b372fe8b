// Particle types, particle systems and their particles: the part_type_, part_system_ and
// part_particles_ functions. A missing type or system makes a function do nothing and return 0
// (a create on a missing system returns -1).
#include <cmath>

#include "game/game.h"
#include "graphics/particle_system.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Reads the type id from a[0]. The result is null for an unknown id, and every type setter tests
// it, so an unknown id makes the call do nothing.
RParticleType* T(CallContext& ctx, Args a) {
    return PartType_Get(ctx.game, Arg_Int32(a[0]));
}

// Reads the system id from a[0] in the same way, and every system and particle function tests the
// result before use.
RParticleSystem* S(CallContext& ctx, Args a) {
    return PartSystem_Get(ctx.game, Arg_Int32(a[0]));
}

// A short name for reading a real, used by the many real-valued setters below.
double R(const RValue& v) {
    return Arg_Real(v);
}

// ---- types

void F_part_type_create(CallContext& ctx, int, Args, RValue& r) {
    // Returns the id of the new type as a real.
    r.setReal(PartType_Create(ctx.game));
}

void F_part_type_destroy(CallContext& ctx, int, Args a, RValue&) {
    // The id is passed straight to PartType_Destroy, with no lookup here.
    PartType_Destroy(ctx.game, Arg_Int32(a[0]));
}

void F_part_type_exists(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(T(ctx, a) ? 1 : 0);
}

void F_part_type_clear(CallContext& ctx, int, Args a, RValue&) {
    // PartType_Clear works on the type in place, so its id stays valid.
    if (RParticleType* t = T(ctx, a)) PartType_Clear(*t);
}

void F_part_type_shape(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        t->shape = Arg_Int32(a[1]);
        // Choosing a shape sets sprite to -1, which drops any sprite set earlier by
        // part_type_sprite.
        t->sprite = -1;
    }
}

void F_part_type_sprite(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        // Setting a sprite leaves the shape field unchanged. The three flags that follow are read
        // as booleans.
        t->sprite = Arg_Int32(a[1]);
        t->spriteanim = Arg_Flag(a[2]);
        t->spritestretch = Arg_Flag(a[3]);
        t->spriterandom = Arg_Flag(a[4]);
    }
}

void F_part_type_size(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        // The four values are read in order as min, max, increment and random, all reals. The
        // speed and direction setters below use the same order.
        t->sizemin = R(a[1]);
        t->sizemax = R(a[2]);
        t->sizeincr = R(a[3]);
        t->sizerand = R(a[4]);
    }
}

void F_part_type_scale(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        // The x and y scales are stored as reals.
        t->xscale = R(a[1]);
        t->yscale = R(a[2]);
    }
}

void F_part_type_life(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        // Life bounds are whole numbers.
        t->lifemin = Arg_Int32(a[1]);
        t->lifemax = Arg_Int32(a[2]);
    }
}

void F_part_type_step(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        // The count and the type of particle made each step are both stored as integers.
        t->stepnumber = Arg_Int32(a[1]);
        t->steptype = Arg_Int32(a[2]);
    }
}

void F_part_type_death(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        // The count and the type of particle made on death are both stored as integers.
        t->deathnumber = Arg_Int32(a[1]);
        t->deathtype = Arg_Int32(a[2]);
    }
}

void F_part_type_speed(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        t->spmin = R(a[1]);
        t->spmax = R(a[2]);
        t->spincr = R(a[3]);
        t->sprand = R(a[4]);
    }
}

void F_part_type_direction(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        t->dirmin = R(a[1]);
        t->dirmax = R(a[2]);
        t->dirincr = R(a[3]);
        t->dirrand = R(a[4]);
    }
}

void F_part_type_orientation(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        t->ang_min = R(a[1]);
        t->ang_max = R(a[2]);
        t->angincr = R(a[3]);
        t->angrand = R(a[4]);
        // Orientation adds a flag in a[5] after the usual four reals.
        t->angdir = Arg_Flag(a[5]);
    }
}

void F_part_type_gravity(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        // Gravity takes a strength and a direction, both reals.
        t->grav = R(a[1]);
        t->gravdir = R(a[2]);
    }
}

// A colour mode with its parameters from the arguments after the type. Colours are whole
// numbers; the ranges of the random modes are reals.
void SetColours(CallContext& ctx, Args a, int32_t mode, int32_t count, bool colours) {
    // Reads count values from a[1] to a[count]. colpar must hold at least 6 entries, because
    // color_rgb and color_hsv pass a count of 6. For example color_rgb reads a[1..6] as reals.
    RParticleType* t = T(ctx, a);
    if (!t) return;
    t->colmode = mode;
    for (int32_t i = 0; i < count; ++i)
        t->colpar[static_cast<size_t>(i)] = colours ? static_cast<double>(Arg_Colour(a[i + 1])) : R(a[i + 1]);
}

void F_part_type_color_mix(CallContext& ctx, int, Args a, RValue&) {
    // Mode 5 with two whole colours in a[1] and a[2].
    SetColours(ctx, a, 5, 2, true);
}

void F_part_type_color_rgb(CallContext& ctx, int, Args a, RValue&) {
    // Mode 3 with six reals. color_hsv uses mode 4 with the same layout.
    SetColours(ctx, a, 3, 6, false);
}

void F_part_type_color_hsv(CallContext& ctx, int, Args a, RValue&) {
    SetColours(ctx, a, 4, 6, false);
}

void F_part_type_color1(CallContext& ctx, int, Args a, RValue&) {
    // Modes 0 to 2 store one, two or three whole colours.
    SetColours(ctx, a, 0, 1, true);
}

void F_part_type_color2(CallContext& ctx, int, Args a, RValue&) {
    SetColours(ctx, a, 1, 2, true);
}

void F_part_type_color3(CallContext& ctx, int, Args a, RValue&) {
    SetColours(ctx, a, 2, 3, true);
}

void F_part_type_alpha1(CallContext& ctx, int, Args a, RValue&) {
    // All three alpha stages get the same value.
    if (RParticleType* t = T(ctx, a)) t->alphastart = t->alphamiddle = t->alphaend = R(a[1]);
}

void F_part_type_alpha2(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        t->alphastart = R(a[1]);
        t->alphaend = R(a[2]);
        // The middle alpha is the mean of the two ends. For example start 1 and end 0 give a
        // middle of 0.5.
        t->alphamiddle = (t->alphastart + t->alphaend) / 2;
    }
}

void F_part_type_alpha3(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleType* t = T(ctx, a)) {
        t->alphastart = R(a[1]);
        t->alphamiddle = R(a[2]);
        // Start, middle and end are each set explicitly.
        t->alphaend = R(a[3]);
    }
}

void F_part_type_blend(CallContext& ctx, int, Args a, RValue&) {
    // The blend setting is a single flag stored on the type.
    if (RParticleType* t = T(ctx, a)) t->additiveblend = Arg_Flag(a[1]);
}

// ---- systems

void F_part_system_create(CallContext& ctx, int, Args, RValue& r) {
    // Returns the id of the new system as a real.
    r.setReal(PartSystem_Create(ctx.game));
}

void F_part_system_destroy(CallContext& ctx, int, Args a, RValue&) {
    // The id is passed straight to PartSystem_Destroy, with no lookup here.
    PartSystem_Destroy(ctx.game, Arg_Int32(a[0]));
}

void F_part_system_exists(CallContext& ctx, int, Args a, RValue& r) {
    r.setReal(S(ctx, a) ? 1 : 0);
}

void F_part_system_clear(CallContext& ctx, int, Args a, RValue&) {
    // PartSystem_Clear acts on the system in place.
    if (RParticleSystem* s = S(ctx, a)) PartSystem_Clear(*s);
}

void F_part_system_draw_order(CallContext& ctx, int, Args a, RValue&) {
    // The draw-order flag is stored as given.
    if (RParticleSystem* s = S(ctx, a)) s->oldtonew = Arg_Flag(a[1]);
}

// The depth comes from a[1] and is read twice, once for the NaN test and once for the value.
void F_part_system_depth(CallContext& ctx, int, Args a, RValue&) {
    // A depth that is not a number would never come up in the depth order: it counts as 0.
    if (RParticleSystem* s = S(ctx, a)) s->depth = std::isnan(R(a[1])) ? 0 : R(a[1]);
}

void F_part_system_position(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleSystem* s = S(ctx, a)) {
        // The draw offset is stored as two reals.
        s->xdraw = R(a[1]);
        s->ydraw = R(a[2]);
    }
}

void F_part_system_automatic_update(CallContext& ctx, int, Args a, RValue&) {
    // Only the flag is stored here. The part_system_update and part_system_drawit calls below do
    // not read it.
    if (RParticleSystem* s = S(ctx, a)) s->automaticupdate = Arg_Flag(a[1]);
}

void F_part_system_automatic_draw(CallContext& ctx, int, Args a, RValue&) {
    if (RParticleSystem* s = S(ctx, a)) s->automaticdraw = Arg_Flag(a[1]);
}

void F_part_system_update(CallContext& ctx, int, Args a, RValue&) {
    // Runs PartSystem_Update on this system immediately.
    if (RParticleSystem* s = S(ctx, a)) PartSystem_Update(ctx.game, *s);
}

void F_part_system_drawit(CallContext& ctx, int, Args a, RValue&) {
    // Draws this system immediately with PartSystem_Draw.
    if (RParticleSystem* s = S(ctx, a)) PartSystem_Draw(ctx.game, *s);
}

// ---- particles

void F_part_particles_create(CallContext& ctx, int, Args a, RValue&) {
    // x and y in a[1] and a[2] are reals, and a[3] and a[4] are passed as integers.
    if (RParticleSystem* s = S(ctx, a))
        Particles_Create(ctx.game, *s, R(a[1]), R(a[2]), Arg_Int32(a[3]), Arg_Int32(a[4]));
}

void F_part_particles_create_color(CallContext& ctx, int, Args a, RValue&) {
    // In the script's order the colour sits in a[4] and the integer that the plain form takes from
    // a[4] moves to a[5]. That is why the argument order here differs from Particles_Create.
    if (RParticleSystem* s = S(ctx, a))
        Particles_Create(ctx.game, *s, R(a[1]), R(a[2]), Arg_Int32(a[3]), Arg_Int32(a[5]), Arg_Colour(a[4]));
}

void F_part_particles_clear(CallContext& ctx, int, Args a, RValue&) {
    // Empties the particle list of the system, while types and system settings stay as they are.
    if (RParticleSystem* s = S(ctx, a)) s->particles.clear();
}

void F_part_particles_count(CallContext& ctx, int, Args a, RValue& r) {
    // For an unknown system r is not written.
    if (RParticleSystem* s = S(ctx, a)) r.setReal(static_cast<double>(s->particles.size()));
}

// Every count includes the type or system id. part_type_color and part_type_alpha are second names
// for the three-value forms.
constexpr FunctionDef kParticleFunctions[] = {
    {"part_type_create", F_part_type_create, 0},
    {"part_type_destroy", F_part_type_destroy, 1},
    {"part_type_exists", F_part_type_exists, 1},
    {"part_type_clear", F_part_type_clear, 1},
    {"part_type_shape", F_part_type_shape, 2},
    {"part_type_sprite", F_part_type_sprite, 5},
    {"part_type_size", F_part_type_size, 5},
    {"part_type_scale", F_part_type_scale, 3},
    {"part_type_life", F_part_type_life, 3},
    {"part_type_step", F_part_type_step, 3},
    {"part_type_death", F_part_type_death, 3},
    {"part_type_speed", F_part_type_speed, 5},
    {"part_type_direction", F_part_type_direction, 5},
    {"part_type_orientation", F_part_type_orientation, 6},
    {"part_type_gravity", F_part_type_gravity, 3},
    {"part_type_color_mix", F_part_type_color_mix, 3},
    {"part_type_color_rgb", F_part_type_color_rgb, 7},
    {"part_type_color_hsv", F_part_type_color_hsv, 7},
    {"part_type_color1", F_part_type_color1, 2},
    {"part_type_color2", F_part_type_color2, 3},
    {"part_type_color3", F_part_type_color3, 4},
    {"part_type_color", F_part_type_color3, 4},
    {"part_type_alpha1", F_part_type_alpha1, 2},
    {"part_type_alpha2", F_part_type_alpha2, 3},
    {"part_type_alpha3", F_part_type_alpha3, 4},
    {"part_type_alpha", F_part_type_alpha3, 4},
    {"part_type_blend", F_part_type_blend, 2},
    {"part_system_create", F_part_system_create, 0},
    {"part_system_destroy", F_part_system_destroy, 1},
    {"part_system_exists", F_part_system_exists, 1},
    {"part_system_clear", F_part_system_clear, 1},
    {"part_system_draw_order", F_part_system_draw_order, 2},
    {"part_system_depth", F_part_system_depth, 2},
    {"part_system_position", F_part_system_position, 3},
    {"part_system_automatic_update", F_part_system_automatic_update, 2},
    {"part_system_automatic_draw", F_part_system_automatic_draw, 2},
    {"part_system_update", F_part_system_update, 1},
    {"part_system_drawit", F_part_system_drawit, 1},
    {"part_particles_create", F_part_particles_create, 5},
    {"part_particles_create_color", F_part_particles_create_color, 6},
    {"part_particles_clear", F_part_particles_clear, 1},
    {"part_particles_count", F_part_particles_count, 1},
};

}  // namespace

void Functions_RegisterParticles(FunctionRegistry& registry) {
    // Adds every particle function in the table to the script registry.
    registry.AddTable(kParticleFunctions);
}

}  // namespace brindle
