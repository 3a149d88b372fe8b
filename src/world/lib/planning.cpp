// The mp_ family: straight-line and potential-field planning, and motion-planning grids.
#include "game/game.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/collision.h"
#include "world/motion.h"
#include "world/paths.h"
#include "world/planning.h"

namespace brindle {

namespace {

// This gives the check built by Plan_PlaceTest, with all choosing whether every instance counts or
// only solid ones.
PlaceOk CheckAll(Game& g, CInstance& self, bool all) {
    return Plan_PlaceTest(g, self, all);
}

// The returned check holds references to the game and the instance, so it is only valid while both
// exist. kAll tests for an empty place; any other value only rejects positions where the instance
// would collide with obj.
PlaceOk AvoidObject(Game& g, CInstance& self, int32_t obj) {
    return [&g, &self, obj](double x, double y) {
        return obj == kAll ? Motion_Empty(g, self, x, y) : !Collision_Place(g, self, x, y, obj, false);
    };
}

// One wrapper serves all four step functions, and only the way a place is tested changes between
// them.
template <class Step>
void StepWith(CallContext& ctx, const RValue* a, RValue& r, bool objectForm, Step&& step) {
    // 0 is returned when there is no calling instance or when the step reports failure.
    r.setReal(0);
    if (!ctx.self) return;
    // The fourth argument is an object in the _object forms and an all-instances flag in the other
    // forms.
    const PlaceOk ok = objectForm ? AvoidObject(ctx.game, *ctx.self, Arg_Int32(a[3]))
                                  : CheckAll(ctx.game, *ctx.self, Arg_Flag(a[3]));
    // args[0] and args[1] are the goal position and args[2] is the step size; the step's bool
    // becomes 1 or 0.
    r.setReal(step(ctx.game, *ctx.self, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), ok) ? 1 : 0);
}

// The game is not used; the signature only matches Potential so StepWith can take either function.
bool Linear(Game&, CInstance& s, double x, double y, double st, const PlaceOk& ok) {
    return Plan_LinearStep(s, x, y, st, ok);
}
bool Potential(Game& g, CInstance& s, double x, double y, double st, const PlaceOk& ok) {
    // This reads the shared settings that F_mp_potential_settings writes, so settings from an
    // earlier call affect every later potential step.
    return Plan_PotentialStep(s, x, y, st, g.world.mp_settings, ok);
}

void F_mp_linear_step(CallContext& c, int, const RValue* a, RValue& r) {
    StepWith(c, a, r, false, Linear);
}
void F_mp_linear_step_object(CallContext& c, int, const RValue* a, RValue& r) {
    StepWith(c, a, r, true, Linear);
}
void F_mp_potential_step(CallContext& c, int, const RValue* a, RValue& r) {
    StepWith(c, a, r, false, Potential);
}
void F_mp_potential_step_object(CallContext& c, int, const RValue* a, RValue& r) {
    StepWith(c, a, r, true, Potential);
}

// A missing path is reported here, so callers only need to stop on null.
CPath* RoutePath(CallContext& ctx, const RValue& v) {
    CPath* p = ctx.game.world.paths.Data(Arg_Int32(v));
    if (!p) Error_ShowAction(ctx, "Trying to assign to a non-existing path.", false);
    return p;
}

void LinearPath(CallContext& ctx, const RValue* a, RValue& r, bool objectForm) {
    r.setReal(0);
    if (!ctx.self) return;
    CPath* p = RoutePath(ctx, a[0]);
    if (!p) return;
    // The avoid argument is args[4] here, after the path, goal and step size; in the potential
    // forms it moves to args[5].
    const PlaceOk ok = objectForm ? AvoidObject(ctx.game, *ctx.self, Arg_Int32(a[4]))
                                  : CheckAll(ctx.game, *ctx.self, Arg_Flag(a[4]));
    r.setReal(Plan_LinearPath(*ctx.self, *p, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), ok) ? 1 : 0);
}

void PotentialPath(CallContext& ctx, const RValue* a, RValue& r, bool objectForm) {
    r.setReal(0);
    if (!ctx.self) return;
    CPath* p = RoutePath(ctx, a[0]);
    if (!p) return;
    const PlaceOk ok = objectForm ? AvoidObject(ctx.game, *ctx.self, Arg_Int32(a[5]))
                                  : CheckAll(ctx.game, *ctx.self, Arg_Flag(a[5]));
    // args[1] to args[4] go to Plan_PotentialPath in order, together with the shared potential
    // settings.
    r.setReal(Plan_PotentialPath(*ctx.self, *p, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                                 ctx.game.world.mp_settings, ok)
                  ? 1
                  : 0);
}

void F_mp_linear_path(CallContext& c, int, const RValue* a, RValue& r) {
    LinearPath(c, a, r, false);
}
void F_mp_linear_path_object(CallContext& c, int, const RValue* a, RValue& r) {
    LinearPath(c, a, r, true);
}
void F_mp_potential_path(CallContext& c, int, const RValue* a, RValue& r) {
    PotentialPath(c, a, r, false);
}
void F_mp_potential_path_object(CallContext& c, int, const RValue* a, RValue& r) {
    PotentialPath(c, a, r, true);
}

void F_mp_potential_settings(CallContext& ctx, int, const RValue* a, RValue&) {
    PotentialSettings& s = ctx.game.world.mp_settings;
    // Each of the three values is raised to at least 1. For example, maxrot 0 becomes 1, and the
    // settings stay in place for later potential calls.
    s.maxrot = std::max(Arg_Real(a[0]), 1.0);
    s.rotstep = std::max(Arg_Real(a[1]), 1.0);
    s.ahead = std::max(Arg_Real(a[2]), 1.0);
    s.onspot = Arg_Flag(a[3]);
}

CGrid* GridArg(CallContext& ctx, const RValue& v) {
    return ctx.game.world.mp_grids.Get(Arg_Int32(v));
}

void F_mp_grid_create(CallContext& ctx, int, const RValue* a, RValue& r) {
    r.setReal(-1);
    // The grid is built before it is registered, so a failed Create leaves mp_grids unchanged and
    // the unique_ptr frees the grid.
    auto g = std::make_unique<CGrid>();
    if (!g->Create(Arg_Int32(a[0]), Arg_Int32(a[1]), Arg_Int32(a[2]), Arg_Int32(a[3]), Arg_Int32(a[4]),
                   Arg_Int32(a[5]))) {
        Error_ShowAction(ctx, "Cannot create a motion planning grid of this size.", false);
        return;
    }
    // Add takes ownership of the grid, and its return value becomes the script's handle.
    r.setReal(ctx.game.world.mp_grids.Add(std::move(g)));
}

void F_mp_grid_destroy(CallContext& ctx, int, const RValue* a, RValue&) {
    ctx.game.world.mp_grids.Destroy(Arg_Int32(a[0]));
}
void F_mp_grid_clear_all(CallContext& ctx, int, const RValue* a, RValue&) {
    // The grid functions for clearing and adding cells or rectangles silently do nothing when the
    // grid id is invalid.
    if (CGrid* g = GridArg(ctx, a[0])) g->ClearAll();
}
void F_mp_grid_clear_cell(CallContext& ctx, int, const RValue* a, RValue&) {
    if (CGrid* g = GridArg(ctx, a[0])) g->ClearCell(Arg_Int32(a[1]), Arg_Int32(a[2]));
}
void F_mp_grid_add_cell(CallContext& ctx, int, const RValue* a, RValue&) {
    if (CGrid* g = GridArg(ctx, a[0])) g->AddCell(Arg_Int32(a[1]), Arg_Int32(a[2]));
}
void F_mp_grid_clear_rectangle(CallContext& ctx, int, const RValue* a, RValue&) {
    if (CGrid* g = GridArg(ctx, a[0]))
        g->ClearRectangle(Arg_Int32(a[1]), Arg_Int32(a[2]), Arg_Int32(a[3]), Arg_Int32(a[4]));
}
void F_mp_grid_add_rectangle(CallContext& ctx, int, const RValue* a, RValue&) {
    if (CGrid* g = GridArg(ctx, a[0]))
        g->AddRectangle(Arg_Int32(a[1]), Arg_Int32(a[2]), Arg_Int32(a[3]), Arg_Int32(a[4]));
}

void F_mp_grid_add_instances(CallContext& ctx, int, const RValue* a, RValue&) {
    CGrid* g = GridArg(ctx, a[0]);
    if (!g) return;
    const bool prec = Arg_Flag(a[2]);
    int32_t obj = Arg_Int32(a[1]);
    // Self and other are added directly, and only when present and not marked, without a scan.
    if (obj == kSelf || obj == kOther) {
        if (CInstance* i = obj == kSelf ? ctx.self : ctx.other; i && !i->i_marked) g->AddInstance(*i, prec);
        return;
    }
    // No calling instance is passed to the scan, and the callback returns false after adding each
    // instance the scan visits.
    Collision_Scan(ctx.game, obj, nullptr, [&](CInstance& i) {
        g->AddInstance(i, prec);
        return false;
    });
}

void F_mp_grid_path(CallContext& ctx, int, const RValue* a, RValue& r) {
    r.setReal(0);
    CGrid* g = GridArg(ctx, a[0]);
    // The path is looked up even when the grid is invalid, so a missing path is still reported.
    CPath* p = RoutePath(ctx, a[1]);
    if (!g || !p) return;
    // args[2] to args[5] give the start and goal coordinates, and args[6] is a flag passed on to
    // FindPath; a found path gives 1.
    r.setReal(g->FindPath(*p, Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]), Arg_Real(a[5]), Arg_Flag(a[6])) ? 1 : 0);
}

constexpr FunctionDef kPlanningFunctions[] = {
    {"mp_linear_step", F_mp_linear_step, 4},
    {"mp_linear_step_object", F_mp_linear_step_object, 4},
    {"mp_potential_step", F_mp_potential_step, 4},
    {"mp_potential_step_object", F_mp_potential_step_object, 4},
    {"mp_linear_path", F_mp_linear_path, 5},
    {"mp_linear_path_object", F_mp_linear_path_object, 5},
    {"mp_potential_path", F_mp_potential_path, 6},
    {"mp_potential_path_object", F_mp_potential_path_object, 6},
    {"mp_potential_settings", F_mp_potential_settings, 4},
    {"mp_grid_create", F_mp_grid_create, 6},
    {"mp_grid_destroy", F_mp_grid_destroy, 1},
    {"mp_grid_clear_all", F_mp_grid_clear_all, 1},
    {"mp_grid_clear_cell", F_mp_grid_clear_cell, 3},
    {"mp_grid_add_cell", F_mp_grid_add_cell, 3},
    {"mp_grid_clear_rectangle", F_mp_grid_clear_rectangle, 5},
    {"mp_grid_add_rectangle", F_mp_grid_add_rectangle, 5},
    {"mp_grid_add_instances", F_mp_grid_add_instances, 3},
    {"mp_grid_path", F_mp_grid_path, 7},
};

}  // namespace

void Functions_RegisterPlanning(FunctionRegistry& registry) {
    registry.AddTable(kPlanningFunctions);
}

}  // namespace brindle
