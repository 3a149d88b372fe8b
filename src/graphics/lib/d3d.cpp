// 3D mode, render states, projections, world transforms and lights, primitives and shapes.
#include <cmath>

#include "base/numbers.h"
#include "game/game.h"
#include "graphics/d3d_shapes.h"
#include "graphics/d3d_state.h"
#include "graphics/graphics.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Every handler in this table reaches the drawing state through this call, so all of them act on
// the one Graphics that belongs to the calling game.
Graphics& G(CallContext& ctx) {
    return Graphics_Of(ctx.game);
}

// Turns a success flag into the script's numeric truth value: 1 for true and 0 for false. The
// transform stack handlers report their results through it.
void Ret(RValue& r, bool v) {
    r.setReal(v ? 1 : 0);
}

// Switches the graphics into 3D mode. The script always gets 1 back, whatever D3D_Start did.
void F_d3d_start(CallContext& ctx, int, Args, RValue& r) {
    D3D_Start(G(ctx));
    r.setReal(1);
}

// Leaves 3D mode. Like d3d_start, it always reports 1.
void F_d3d_end(CallContext& ctx, int, Args, RValue& r) {
    D3D_End(G(ctx));
    r.setReal(1);
}

// One body serves every on/off render state. The table instantiates it with the setter, so
// d3d_set_perspective, hidden, lighting, shading and culling differ only in Set. Only the first
// argument is read, as a flag, and the result value is never written.
template <void (*Set)(Graphics&, bool)>
void F_flag(CallContext& ctx, int, Args a, RValue&) {
    Set(G(ctx), Arg_Flag(a[0]));
}

// Unlike the other switches, this one reads its argument with Arg_Above rather than Arg_Flag
// before handing it to D3D_SetZWrite.
void F_d3d_set_zwriteenable(CallContext& ctx, int, Args a, RValue&) {
    D3D_SetZWrite(G(ctx), Arg_Above(a[0]));
}

// The depth is taken as a plain real and passed on unchanged.
void F_d3d_set_depth(CallContext& ctx, int, Args a, RValue&) {
    D3D_SetDepth(G(ctx), Arg_Real(a[0]));
}

// Takes four arguments in this order: a flag, a colour, and then two reals, all passed straight to
// D3D_SetFog.
void F_d3d_set_fog(CallContext& ctx, int, Args a, RValue&) {
    D3D_SetFog(G(ctx), Arg_Flag(a[0]), Arg_Colour(a[1]), Arg_Real(a[2]), Arg_Real(a[3]));
}

// Reads three consecutive arguments as reals. Callers choose which group of three by offsetting
// the Args pointer, for example a + 3 for the second group.
void Triple(Args a, double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = Arg_Real(a[i]);
}

// The nine arguments form three vectors: a[0..2] is from, a[3..5] is to and a[6..8] is up.
void F_d3d_set_projection(CallContext& ctx, int, Args a, RValue&) {
    double from[3], to[3], up[3];
    // The comma operator runs these left to right. Each call fills one vector from its own group
    // of three arguments.
    Triple(a, from), Triple(a + 3, to), Triple(a + 6, up);
    D3D_SetProjection(G(ctx), from, to, up);
}

// Reads the same three vectors as d3d_set_projection, plus four more reals at a[9..12]. That makes
// the 13 arguments listed in the table.
void F_d3d_set_projection_ext(CallContext& ctx, int, Args a, RValue&) {
    double from[3], to[3], up[3];
    Triple(a, from), Triple(a + 3, to), Triple(a + 6, up);
    D3D_SetProjectionExt(G(ctx), from, to, up, Arg_Real(a[9]), Arg_Real(a[10]), Arg_Real(a[11]),
                         Arg_Real(a[12]));
}

// The orthographic and perspective forms share this body. Both read five reals, and only the
// compile-time Perspective flag passed to D3D_SetProjectionDefault tells them apart.
template <bool Perspective>
void F_d3d_set_projection_default(CallContext& ctx, int, Args a, RValue&) {
    D3D_SetProjectionDefault(G(ctx), Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]),
                             Arg_Real(a[4]), Perspective);
}

// The device turns the other way from the game's angles: rotations take the negated angle.
double Angle(const RValue& v) {
    // Converts degrees to radians and then negates. An argument of 90 gives about -1.5708.
    return -Deg_ToRad(Arg_Real(v));
}

// Builds one matrix from the script arguments, chosen by which. Values 0 to 4 are translation,
// scaling, and rotation about x, y and z. Every other value, in practice 5, is rotation about the
// axis in a[0..2] by the angle in a[3]. For example, F_transform_set<2> with a[0] = 90 builds
// DMat_RotationX(-pi/2).
DMat Transform(int which, Args a) {
    switch (which) {
        case 0:
            return DMat_Translation(Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]));
        case 1:
            return DMat_Scaling(Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]));
        case 2:
            return DMat_RotationX(Angle(a[0]));
        case 3:
            return DMat_RotationY(Angle(a[0]));
        case 4:
            return DMat_RotationZ(Angle(a[0]));
        default:
            return DMat_RotationAxis(Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Angle(a[3]));
    }
}

// Hands the matrix from Transform to D3D_TransformSet and always returns 0.
template <int Which>
void F_transform_set(CallContext& ctx, int, Args a, RValue& r) {
    D3D_TransformSet(G(ctx), Transform(Which, a));
    r.setReal(0);
}

// Same argument reading as the set form, but the matrix goes to D3D_TransformAdd. It also always
// returns 0.
template <int Which>
void F_transform_add(CallContext& ctx, int, Args a, RValue& r) {
    D3D_TransformAdd(G(ctx), Transform(Which, a));
    r.setReal(0);
}

// Sets the transform to DMat_Identity through the same D3D_TransformSet call.
void F_d3d_transform_set_identity(CallContext& ctx, int, Args, RValue& r) {
    D3D_TransformSet(G(ctx), DMat_Identity());
    r.setReal(0);
}

// The five stack operations share this body. Each returns 1 or 0 depending on what Op reports.
template <bool (*Op)(Graphics&)>
void F_stack(CallContext& ctx, int, Args, RValue& r) {
    Ret(r, Op(G(ctx)));
}

// Clearing has no result to report, so it always returns 0, unlike the other stack calls.
void F_d3d_transform_stack_clear(CallContext& ctx, int, Args, RValue& r) {
    D3D_StackClear(G(ctx));
    r.setReal(0);
}

// Acts only when the argument is a real; any other value is ignored without an error. The masking
// keeps the low 24 bits, so 0x1FF0000 becomes 0xFF0000.
void F_d3d_light_define_ambient(CallContext& ctx, int, Args a, RValue&) {
    if (a[0].isReal()) D3D_LightAmbient(G(ctx), Arg_Trunc(a[0]) & 0xFFFFFF);
}

// Takes a light index as a 32-bit int, three reals and a colour, in that order.
void F_d3d_light_define_direction(CallContext& ctx, int, Args a, RValue&) {
    D3D_LightDirection(G(ctx), Arg_Int32(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]),
                       Arg_Colour(a[4]));
}

// Takes a light index, four reals and a colour: six arguments in all.
void F_d3d_light_define_point(CallContext& ctx, int, Args a, RValue&) {
    D3D_LightPoint(G(ctx), Arg_Int32(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4]),
                   Arg_Colour(a[5]));
}

// Turns the light with the given index on or off according to the flag.
void F_d3d_light_enable(CallContext& ctx, int, Args a, RValue&) {
    D3D_LightEnable(G(ctx), Arg_Int32(a[0]), Arg_Flag(a[1]));
}

// Passes -1 as the texture, which marks an untextured primitive. The textured form passes the
// script's second argument instead.
void F_d3d_primitive_begin(CallContext& ctx, int, Args a, RValue&) {
    D3D_PrimitiveBegin(G(ctx), Arg_Int32(a[0]), -1);
}

// The second argument is the texture, read as a 32-bit int.
void F_d3d_primitive_begin_texture(CallContext& ctx, int, Args a, RValue&) {
    D3D_PrimitiveBegin(G(ctx), Arg_Int32(a[0]), Arg_Int32(a[1]));
}

// Closes the primitive that was opened by one of the two begin calls.
void F_d3d_primitive_end(CallContext& ctx, int, Args, RValue&) {
    D3D_PrimitiveEnd(G(ctx));
}

// The vertex forms: with a normal (N), texture coordinates (T) and a colour with alpha (C), in
// the order x, y, z, normal, texture, colour.
template <bool N, bool T, bool C>
void F_vertex(CallContext& ctx, int, Args a, RValue&) {
    // Forms without a normal or texture coordinates send zeros for those parts.
    double n[3] = {0, 0, 0}, t[2] = {0, 0};
    // i is the index of the next unread argument. x, y and z always take a[0..2].
    int i = 3;
    // A normal takes a[3..5] and moves i to 6.
    if (N) Triple(a + 3, n), i += 3;
    // Texture coordinates take the next two arguments. For the normal+texture+colour form these
    // are a[6] and a[7], which leaves the colour at a[8] and alpha at a[9]: 10 arguments, as the
    // table lists.
    if (T) t[0] = Arg_Real(a[i]), t[1] = Arg_Real(a[i + 1]), i += 2;
    // Without a colour, col is 0 and alpha is 1. C itself is also passed, so D3D_Vertex can tell
    // whether col was given.
    const int32_t col = C ? Arg_Colour(a[i]) : 0;
    const double alpha = C ? Arg_Real(a[i + 1]) : 1;
    D3D_Vertex(G(ctx), Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]), n[0], n[1], n[2], t[0], t[1], C, col,
               alpha);
}

// Reads six reals from a[0..5]. The last two reals come after texArgs skipped arguments. With
// texArgs = 1, a[6] (the texture index) is skipped and the reals come from a[7] and a[8].
D3DBox Box(Args a, int texArgs) {
    return {Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]),           Arg_Real(a[3]),
            Arg_Real(a[4]), Arg_Real(a[5]), Arg_Real(a[6 + texArgs]), Arg_Real(a[7 + texArgs])};
}

// The texture index at a[6] is passed separately from the box. Together with the box this uses all
// nine arguments.
void F_d3d_draw_block(CallContext& ctx, int, Args a, RValue&) {
    D3D_DrawBlock(G(ctx), Box(a, 1), Arg_Int32(a[6]));
}

// After the box and texture, a[9] is a flag and a[10] goes through Arg_Clamp with bounds 3 and
// 128.
void F_d3d_draw_cylinder(CallContext& ctx, int, Args a, RValue&) {
    D3D_DrawCylinder(G(ctx), Box(a, 1), Arg_Int32(a[6]), Arg_Flag(a[9]), Arg_Clamp(a[10], 3, 128));
}

// Uses the same argument layout as the cylinder: box, texture at a[6], flag at a[9] and steps at
// a[10].
void F_d3d_draw_cone(CallContext& ctx, int, Args a, RValue&) {
    D3D_DrawCone(G(ctx), Box(a, 1), Arg_Int32(a[6]), Arg_Flag(a[9]), Arg_Clamp(a[10], 3, 128));
}

// There is no flag here, so the bounded value sits at a[9], for 10 arguments.
void F_d3d_draw_ellipsoid(CallContext& ctx, int, Args a, RValue&) {
    D3D_DrawEllipsoid(G(ctx), Box(a, 1), Arg_Int32(a[6]), Arg_Clamp(a[9], 3, 128));
}

// Takes the box and texture only, nine arguments like the block.
void F_d3d_draw_wall(CallContext& ctx, int, Args a, RValue&) {
    D3D_DrawWall(G(ctx), Box(a, 1), Arg_Int32(a[6]));
}

// Uses the same layout as the wall: box, with the texture at a[6].
void F_d3d_draw_floor(CallContext& ctx, int, Args a, RValue&) {
    D3D_DrawFloor(G(ctx), Box(a, 1), Arg_Int32(a[6]));
}

// Each entry gives the script name, the handler and the argument count. Every count is one more
// than the highest index its handler reads. For example, d3d_vertex_normal_texture_color reads up
// to a[9] and lists 10.
constexpr FunctionDef kD3DFunctions[] = {
    {"d3d_start", F_d3d_start, 0},
    {"d3d_end", F_d3d_end, 0},
    {"d3d_set_perspective", F_flag<D3D_SetPerspective>, 1},
    {"d3d_set_hidden", F_flag<D3D_SetHidden>, 1},
    {"d3d_set_depth", F_d3d_set_depth, 1},
    {"d3d_set_zwriteenable", F_d3d_set_zwriteenable, 1},
    {"d3d_set_lighting", F_flag<D3D_SetLighting>, 1},
    {"d3d_set_shading", F_flag<D3D_SetShading>, 1},
    {"d3d_set_fog", F_d3d_set_fog, 4},
    {"d3d_set_culling", F_flag<D3D_SetCulling>, 1},
    {"d3d_primitive_begin", F_d3d_primitive_begin, 1},
    {"d3d_primitive_begin_texture", F_d3d_primitive_begin_texture, 2},
    {"d3d_primitive_end", F_d3d_primitive_end, 0},
    {"d3d_vertex", F_vertex<false, false, false>, 3},
    {"d3d_vertex_color", F_vertex<false, false, true>, 5},
    {"d3d_vertex_texture", F_vertex<false, true, false>, 5},
    {"d3d_vertex_texture_color", F_vertex<false, true, true>, 7},
    {"d3d_vertex_normal", F_vertex<true, false, false>, 6},
    {"d3d_vertex_normal_color", F_vertex<true, false, true>, 8},
    {"d3d_vertex_normal_texture", F_vertex<true, true, false>, 8},
    {"d3d_vertex_normal_texture_color", F_vertex<true, true, true>, 10},
    {"d3d_draw_block", F_d3d_draw_block, 9},
    {"d3d_draw_cylinder", F_d3d_draw_cylinder, 11},
    {"d3d_draw_cone", F_d3d_draw_cone, 11},
    {"d3d_draw_ellipsoid", F_d3d_draw_ellipsoid, 10},
    {"d3d_draw_wall", F_d3d_draw_wall, 9},
    {"d3d_draw_floor", F_d3d_draw_floor, 9},
    {"d3d_set_projection", F_d3d_set_projection, 9},
    {"d3d_set_projection_ext", F_d3d_set_projection_ext, 13},
    {"d3d_set_projection_ortho", F_d3d_set_projection_default<false>, 5},
    {"d3d_set_projection_perspective", F_d3d_set_projection_default<true>, 5},
    {"d3d_transform_set_identity", F_d3d_transform_set_identity, 0},
    {"d3d_transform_set_translation", F_transform_set<0>, 3},
    {"d3d_transform_set_scaling", F_transform_set<1>, 3},
    {"d3d_transform_set_rotation_x", F_transform_set<2>, 1},
    {"d3d_transform_set_rotation_y", F_transform_set<3>, 1},
    {"d3d_transform_set_rotation_z", F_transform_set<4>, 1},
    {"d3d_transform_set_rotation_axis", F_transform_set<5>, 4},
    {"d3d_transform_add_translation", F_transform_add<0>, 3},
    {"d3d_transform_add_scaling", F_transform_add<1>, 3},
    {"d3d_transform_add_rotation_x", F_transform_add<2>, 1},
    {"d3d_transform_add_rotation_y", F_transform_add<3>, 1},
    {"d3d_transform_add_rotation_z", F_transform_add<4>, 1},
    {"d3d_transform_add_rotation_axis", F_transform_add<5>, 4},
    {"d3d_transform_stack_clear", F_d3d_transform_stack_clear, 0},
    {"d3d_transform_stack_empty", F_stack<D3D_StackEmpty>, 0},
    {"d3d_transform_stack_push", F_stack<D3D_StackPush>, 0},
    {"d3d_transform_stack_pop", F_stack<D3D_StackPop>, 0},
    {"d3d_transform_stack_top", F_stack<D3D_StackTop>, 0},
    {"d3d_transform_stack_discard", F_stack<D3D_StackDiscard>, 0},
    {"d3d_light_define_ambient", F_d3d_light_define_ambient, 1},
    {"d3d_light_define_direction", F_d3d_light_define_direction, 5},
    {"d3d_light_define_point", F_d3d_light_define_point, 6},
    {"d3d_light_enable", F_d3d_light_enable, 2},
};

}  // namespace

// Adds every entry of kD3DFunctions to the registry in one call.
void Functions_RegisterD3D(FunctionRegistry& registry) {
    registry.AddTable(kD3DFunctions);
}

}  // namespace brindle
