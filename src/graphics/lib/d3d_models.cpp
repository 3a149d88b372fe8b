// Models: made, filled with drawing calls, drawn, saved and loaded.
#include "game/game.h"
#include "graphics/d3d_model.h"
#include "graphics/graphics.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Every model handler works on the calling game's Graphics, reached through this call.
Graphics& G(CallContext& ctx) {
    return Graphics_Of(ctx.game);
}

// Returns the value Model_Create gives back to the script, as a real.
void F_d3d_model_create(CallContext& ctx, int, Args, RValue& r) {
    r.setReal(Model_Create(G(ctx)));
}

// The model index is read with Arg_Int, the same way in every handler of this file.
void F_d3d_model_destroy(CallContext& ctx, int, Args a, RValue&) {
    Model_Destroy(G(ctx), Arg_Int(a[0]));
}

// Passes the model index to Model_Clear.
void F_d3d_model_clear(CallContext& ctx, int, Args a, RValue&) {
    Model_Clear(G(ctx), Arg_Int(a[0]));
}

// Always returns 0, whatever Model_Load did with the file name in a[1].
void F_d3d_model_load(CallContext& ctx, int, Args a, RValue& r) {
    Model_Load(G(ctx), Arg_Int(a[0]), Arg_Str(a[1]));
    r.setReal(0);
}

// Also passes the game's secureMode to Model_Save. Like load, it always returns 0.
void F_d3d_model_save(CallContext& ctx, int, Args a, RValue& r) {
    Model_Save(G(ctx), Arg_Int(a[0]), Arg_Str(a[1]), ctx.game.secureMode);
    r.setReal(0);
}

// Takes the model index, three reals and a fifth argument read as a 32-bit int.
void F_d3d_model_draw(CallContext& ctx, int, Args a, RValue&) {
    Model_Draw(G(ctx), Arg_Int(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Int32(a[4]));
}

// An entry of kind K from the arguments after the model index. Colours, kinds and steps are
// stored as whole numbers, as they are read when drawn.
template <int K>
void F_add(CallContext& ctx, int argc, Args a, RValue&) {
    // The buffer starts zeroed, so a kind with fewer arguments leaves the rest of the slots at 0.
    double args[10] = {};
    // a[0] is the model index, so script argument i lands in args[i - 1]. The cap of ten fits the
    // longest form: d3d_model_vertex_normal_texture_color has 11 arguments including the index.
    for (int i = 1; i < argc && i <= 10; ++i) args[i - 1] = Arg_Real(a[i]);
    // argc - 1 tells Model_Add how many of the ten slots hold real values.
    Model_Add(G(ctx), Arg_Int(a[0]), K, args, argc - 1);
}

// Each count is one more than the matching immediate d3d_ call, because of the leading model
// index. For example, d3d_model_block lists 9 and d3d_model_cylinder lists 11.
constexpr FunctionDef kModelFunctions[] = {
    {"d3d_model_create", F_d3d_model_create, 0},
    {"d3d_model_destroy", F_d3d_model_destroy, 1},
    {"d3d_model_clear", F_d3d_model_clear, 1},
    {"d3d_model_load", F_d3d_model_load, 2},
    {"d3d_model_save", F_d3d_model_save, 2},
    {"d3d_model_draw", F_d3d_model_draw, 5},
    {"d3d_model_primitive_begin", F_add<me_primitive_begin>, 2},
    {"d3d_model_primitive_end", F_add<me_primitive_end>, 1},
    {"d3d_model_vertex", F_add<me_vertex>, 4},
    {"d3d_model_vertex_color", F_add<me_vertex_color>, 6},
    {"d3d_model_vertex_texture", F_add<me_vertex_texture>, 6},
    {"d3d_model_vertex_texture_color", F_add<me_vertex_texture_color>, 8},
    {"d3d_model_vertex_normal", F_add<me_vertex_normal>, 7},
    {"d3d_model_vertex_normal_color", F_add<me_vertex_normal_color>, 9},
    {"d3d_model_vertex_normal_texture", F_add<me_vertex_normal_texture>, 9},
    {"d3d_model_vertex_normal_texture_color", F_add<me_vertex_normal_texture_color>, 11},
    {"d3d_model_block", F_add<me_block>, 9},
    {"d3d_model_cylinder", F_add<me_cylinder>, 11},
    {"d3d_model_cone", F_add<me_cone>, 11},
    {"d3d_model_ellipsoid", F_add<me_ellipsoid>, 10},
    {"d3d_model_wall", F_add<me_wall>, 9},
    {"d3d_model_floor", F_add<me_floor>, 9},
};

}  // namespace

// Adds every entry of kModelFunctions to the registry.
void Functions_RegisterD3DModels(FunctionRegistry& registry) {
    registry.AddTable(kModelFunctions);
}

}  // namespace brindle
