// The items of a particle system (emitters, attractors, destroyers, deflectors and changers) and
// the ready-made effects. A missing system or item makes a function do nothing and return 0 (a
// create on a missing system returns -1).
#include "game/game.h"
#include "graphics/particle_system.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Every function in this file reads the particle system id from a[0], and PartSystem_Get returns
// null when no system has that id.
RParticleSystem* S(CallContext& ctx, Args a) {
    return PartSystem_Get(ctx.game, Arg_Int32(a[0]));
}

// The item (ps, ind) of the table a system field names.
template <auto Table>
auto* Item(CallContext& ctx, Args a) {
    RParticleSystem* s = S(ctx, a);
    // The ternary reads the item index from a[1] only after a system is found. Callers therefore
    // test a single pointer, which is null when either the system or the item is missing.
    return s ? PartItem_Get(s->*Table, Arg_Int32(a[1])) : nullptr;
}

// Reads four reals from a[2] to a[5]. Every region setter takes the system, the item and then
// these four values; any extra arguments start at a[6].
RRegion Region(Args a) {
    return {Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Real(a[5])};
}

// The five functions every item family has.
template <auto Table>
struct Common {
    // Table is a pointer to a member of RParticleSystem, so s->*Table picks one of the five item
    // tables. One template body serves every family, and the result is the index that
    // PartItem_Create hands out.
    static void Create(CallContext& ctx, int, Args a, RValue& r) {
        RParticleSystem* s = S(ctx, a);
        r.setReal(s ? PartItem_Create(s->*Table) : -1);
    }
    static void Destroy(CallContext& ctx, int, Args a, RValue&) {
        // The slot is freed; its settings stay until a create reuses it.
        if (auto* it = Item<Table>(ctx, a)) it->created = false;
    }
    // Destroy only flags one slot. This clears the whole table, removing every entry it holds.
    static void DestroyAll(CallContext& ctx, int, Args a, RValue&) {
        if (RParticleSystem* s = S(ctx, a)) (s->*Table).clear();
    }
    // Returns 1 exactly when Item finds both the system and an item at index a[1], otherwise 0.
    static void Exists(CallContext& ctx, int, Args a, RValue& r) { r.setReal(Item<Table>(ctx, a) ? 1 : 0); }
    static void Clear(CallContext& ctx, int, Args a, RValue&) {
        if (auto* it = Item<Table>(ctx, a)) {
            *it = {};
            it->created = true;
        }
    }
};

using Emitters = Common<&RParticleSystem::emitters>;
using Attractors = Common<&RParticleSystem::attractors>;
using Destroyers = Common<&RParticleSystem::destroyers>;
using Deflectors = Common<&RParticleSystem::deflectors>;
using Changers = Common<&RParticleSystem::changers>;

// The region comes from a[2] to a[5], then a[6] sets the shape and a[7] the position distribution,
// both as integers. That is why the function is registered with 8 arguments.
void F_part_emitter_region(CallContext& ctx, int, Args a, RValue&) {
    if (REmitter* e = Item<&RParticleSystem::emitters>(ctx, a)) {
        e->r = Region(a);
        e->shape = Arg_Int32(a[6]);
        e->posdistr = Arg_Int32(a[7]);
    }
}

// The emitter is looked up directly as const, and REmitter(*e) builds a temporary copy. The object
// handed to PartEmitter_Burst is therefore not the stored emitter. a[2] gives the particle type
// and a[3] the number.
void F_part_emitter_burst(CallContext& ctx, int, Args a, RValue&) {
    RParticleSystem* s = S(ctx, a);
    const REmitter* e = s ? PartItem_Get(s->emitters, Arg_Int32(a[1])) : nullptr;
    if (e) PartEmitter_Burst(ctx.game, *s, REmitter(*e), Arg_Int32(a[2]), Arg_Int32(a[3]));
}

// Only stores the particle type (a[2]) and the number (a[3]) on the emitter; nothing is emitted
// here.
void F_part_emitter_stream(CallContext& ctx, int, Args a, RValue&) {
    if (REmitter* e = Item<&RParticleSystem::emitters>(ctx, a)) {
        e->parttype = Arg_Int32(a[2]);
        e->number = Arg_Int32(a[3]);
    }
}

void F_part_attractor_position(CallContext& ctx, int, Args a, RValue&) {
    if (RAttractor* t = Item<&RParticleSystem::attractors>(ctx, a)) {
        t->x = Arg_Real(a[2]);
        t->y = Arg_Real(a[3]);
    }
}

// a[2] sets force and a[3] dist as reals, a[4] sets kind as an integer, and a[5] is read as a flag
// for additive.
void F_part_attractor_force(CallContext& ctx, int, Args a, RValue&) {
    if (RAttractor* t = Item<&RParticleSystem::attractors>(ctx, a)) {
        t->force = Arg_Real(a[2]);
        t->dist = Arg_Real(a[3]);
        t->kind = Arg_Int32(a[4]);
        t->additive = Arg_Flag(a[5]);
    }
}

// Unlike deflectors, destroyers also take a shape from a[6], so they need 7 arguments.
void F_part_destroyer_region(CallContext& ctx, int, Args a, RValue&) {
    if (RDestroyer* d = Item<&RParticleSystem::destroyers>(ctx, a)) {
        d->r = Region(a);
        d->shape = Arg_Int32(a[6]);
    }
}

// Sets the region only, with no shape, so this function takes 6 arguments.
void F_part_deflector_region(CallContext& ctx, int, Args a, RValue&) {
    if (RDeflector* d = Item<&RParticleSystem::deflectors>(ctx, a)) d->r = Region(a);
}

void F_part_deflector_kind(CallContext& ctx, int, Args a, RValue&) {
    if (RDeflector* d = Item<&RParticleSystem::deflectors>(ctx, a)) d->kind = Arg_Int32(a[2]);
}

void F_part_deflector_friction(CallContext& ctx, int, Args a, RValue&) {
    if (RDeflector* d = Item<&RParticleSystem::deflectors>(ctx, a)) d->friction = Arg_Real(a[2]);
}

void F_part_changer_region(CallContext& ctx, int, Args a, RValue&) {
    if (RChanger* c = Item<&RParticleSystem::changers>(ctx, a)) {
        c->r = Region(a);
        c->shape = Arg_Int32(a[6]);
    }
}

void F_part_changer_kind(CallContext& ctx, int, Args a, RValue&) {
    if (RChanger* c = Item<&RParticleSystem::changers>(ctx, a)) c->kind = Arg_Int32(a[2]);
}

// part1 comes from a[2] and part2 from a[3], both as integers.
void F_part_changer_types(CallContext& ctx, int, Args a, RValue&) {
    if (RChanger* c = Item<&RParticleSystem::changers>(ctx, a)) {
        c->part1 = Arg_Int32(a[2]);
        c->part2 = Arg_Int32(a[3]);
    }
}

// ---- effects

void Effect(CallContext& ctx, Args a, bool above) {
    // Both create functions share this argument order: an integer a[0], reals a[1] and a[2], an
    // integer a[3] and a colour a[4]. Only the above flag differs between them.
    Effect_Create(ctx.game, above, Arg_Int32(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Int32(a[3]),
                  Arg_Colour(a[4]));
}

void F_effect_create_below(CallContext& ctx, int, Args a, RValue&) {
    Effect(ctx, a, false);
}

void F_effect_create_above(CallContext& ctx, int, Args a, RValue&) {
    Effect(ctx, a, true);
}

void F_effect_clear(CallContext& ctx, int, Args, RValue&) {
    Effect_Clear(ctx.game);
}

// Each entry is a script name, the handler and the argument count. Each count is one more than the
// highest index the handler reads; for example part_emitter_region reads a[7] and is registered
// with 8.
constexpr FunctionDef kParticleItemFunctions[] = {
    {"part_emitter_create", Emitters::Create, 1},
    {"part_emitter_destroy", Emitters::Destroy, 2},
    {"part_emitter_destroy_all", Emitters::DestroyAll, 1},
    {"part_emitter_exists", Emitters::Exists, 2},
    {"part_emitter_clear", Emitters::Clear, 2},
    {"part_emitter_region", F_part_emitter_region, 8},
    {"part_emitter_burst", F_part_emitter_burst, 4},
    {"part_emitter_stream", F_part_emitter_stream, 4},
    {"part_attractor_create", Attractors::Create, 1},
    {"part_attractor_destroy", Attractors::Destroy, 2},
    {"part_attractor_destroy_all", Attractors::DestroyAll, 1},
    {"part_attractor_exists", Attractors::Exists, 2},
    {"part_attractor_clear", Attractors::Clear, 2},
    {"part_attractor_position", F_part_attractor_position, 4},
    {"part_attractor_force", F_part_attractor_force, 6},
    {"part_destroyer_create", Destroyers::Create, 1},
    {"part_destroyer_destroy", Destroyers::Destroy, 2},
    {"part_destroyer_destroy_all", Destroyers::DestroyAll, 1},
    {"part_destroyer_exists", Destroyers::Exists, 2},
    {"part_destroyer_clear", Destroyers::Clear, 2},
    {"part_destroyer_region", F_part_destroyer_region, 7},
    {"part_deflector_create", Deflectors::Create, 1},
    {"part_deflector_destroy", Deflectors::Destroy, 2},
    {"part_deflector_destroy_all", Deflectors::DestroyAll, 1},
    {"part_deflector_exists", Deflectors::Exists, 2},
    {"part_deflector_clear", Deflectors::Clear, 2},
    {"part_deflector_region", F_part_deflector_region, 6},
    {"part_deflector_kind", F_part_deflector_kind, 3},
    {"part_deflector_friction", F_part_deflector_friction, 3},
    {"part_changer_create", Changers::Create, 1},
    {"part_changer_destroy", Changers::Destroy, 2},
    {"part_changer_destroy_all", Changers::DestroyAll, 1},
    {"part_changer_exists", Changers::Exists, 2},
    {"part_changer_clear", Changers::Clear, 2},
    {"part_changer_region", F_part_changer_region, 7},
    {"part_changer_kind", F_part_changer_kind, 3},
    {"part_changer_types", F_part_changer_types, 4},
    {"effect_create_below", F_effect_create_below, 5},
    {"effect_create_above", F_effect_create_above, 5},
    {"effect_clear", F_effect_clear, 0},
};

}  // namespace

// This is the file's only function outside the anonymous namespace; it hands the whole table to
// the registry in one AddTable call.
void Functions_RegisterParticleItems(FunctionRegistry& registry) {
    registry.AddTable(kParticleItemFunctions);
}

}  // namespace brindle
