// Action functions of the drag-and-drop library, part one: motion, paths and planning, instances,
// the instance's sprite, questions and code. Each is a thin layer over the state or the engine
// operation that does the work; the relative option of the action decides whether a position is
// taken from self and a value added to the current one.
#include <cmath>

#include <fmt/format.h>

#include "actions/actions_common.h"
#include "script/interpreter.h"
#include "world/collision.h"
#include "world/events.h"
#include "world/instances.h"
#include "world/motion.h"
#include "world/paths.h"
#include "world/planning.h"
#include "world/random.h"

namespace brindle {

namespace {

using namespace actions;

// ---- do nothing (kept for old games)

void F_nothing(CallContext&, int, Args, RValue&) {}

// ---- motion

void F_action_move(CallContext& ctx, int, Args args, RValue&) {
    // Nine flags, one per direction button, must be present and the argument must be a string, or
    // the action only reports; a string with no '1' at all leaves motion untouched.
    CInstance* self = ctx.self;
    if (!self) return;
    const std::string& dirs = Arg_Str(args[0]);
    if (!args[0].isString() || dirs.size() != 9) {
        Report(ctx, "Wrong argument to action_move().");
        return;
    }
    if (dirs.find('1') == std::string::npos) return;
    // Speed is set before the direction is drawn, so choosing the stop button below has to zero it
    // again.
    self->SetSpeed(Value(ctx, self->i_speed, D(args[1])));
    // Positions of the nine buttons, from the bottom-left; 4 is the stop button.
    static constexpr double kDirection[9] = {225, 270, 315, 180, -1, 0, 135, 90, 45};
    int32_t c;
    // Drawing is repeated until it lands on a button whose flag is '1'; the check for a '1' above
    // guarantees the loop ends. For example "000001000" leaves only c = 5, which gives direction
    // 0.
    do {
        c = Random_Int(ctx.game, 9);
    } while (dirs[static_cast<size_t>(c)] != '1');
    if (c == 4) {
        self->SetDirection(0);
        self->SetSpeed(0);
    } else {
        self->SetDirection(kDirection[c]);
    }
}

void F_action_set_motion(CallContext& ctx, int, Args args, RValue&) {
    CInstance* self = ctx.self;
    if (!self) return;
    // Relative adds a motion vector of the given direction and speed to the current motion instead
    // of replacing both.
    if (Relative(ctx)) {
        self->AddTo_Speed(D(args[0]), D(args[1]));
        return;
    }
    self->SetDirection(D(args[0]));
    self->SetSpeed(D(args[1]));
}

void F_action_set_hspeed(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.self) ctx.self->SetHSpeed(Value(ctx, ctx.self->i_hspeed, D(args[0])));
}

void F_action_set_vspeed(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.self) ctx.self->SetVSpeed(Value(ctx, ctx.self->i_vspeed, D(args[0])));
}

void F_action_set_gravity(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self) return;
    // Direction and strength of gravity each pass through the relative option on their own.
    ctx.self->i_gravitydir = Value(ctx, ctx.self->i_gravitydir, D(args[0]));
    ctx.self->i_gravity = Value(ctx, ctx.self->i_gravity, D(args[1]));
}

void F_action_set_friction(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.self) ctx.self->i_friction = Value(ctx, ctx.self->i_friction, D(args[0]));
}

void F_action_move_point(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.self) Motion_TowardsPoint(*ctx.self, X(ctx, args[0]), Y(ctx, args[1]), D(args[2]));
}

void F_action_move_to(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.self) ctx.self->SetPosition(X(ctx, args[0]), Y(ctx, args[1]));
}

// The start position is restored with SetPosition rather than by writing i_x and i_y.
void F_action_move_start(CallContext& ctx, int, Args, RValue&) {
    if (ctx.self) ctx.self->SetPosition(ctx.self->i_xstart, ctx.self->i_ystart);
}

void F_action_move_random(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.self) Motion_Random(ctx.game, *ctx.self, Arg_Int32(args[0]), Arg_Int32(args[1]));
}

void F_action_snap(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.self) Motion_Snap(*ctx.self, D(args[0]), D(args[1]));
}

// Width and height of self's sprite as drawn (0 without a sprite).
void SpriteSize(CallContext& ctx, double& w, double& h) {
    w = h = 0;
    const CInstance* self = ctx.self;
    // A negative sprite index means no sprite, and both sizes stay 0.
    if (!self || self->i_spriteindex < 0) return;
    const CSprite* sprite = ctx.game.world.sprites.Data(self->i_spriteindex);
    if (!sprite) return;
    // The sizes carry the sign of the image scale, so a mirrored sprite gives a negative width or
    // height.
    w = sprite->GetWidth() * self->i_imagescalex;
    h = sprite->GetHeight() * self->i_imagescaley;
}

void F_action_wrap(CallContext& ctx, int, Args args, RValue&) {
    CInstance* self = ctx.self;
    if (!self || !ctx.game.world.room) return;
    // Direction 0 wraps horizontally, 1 vertically and 2 both; any other value leaves the position
    // as it is.
    const int64_t direction = Arg_Int(args[0]);
    const double rw = ctx.game.world.room->r_width;
    const double rh = ctx.game.world.room->r_height;
    double w, h;
    SpriteSize(ctx, w, h);
    double x = self->i_x, y = self->i_y;
    if (direction == 0 || direction == 2) {
        // An edge is only wrapped when the instance moves towards it, and the jump includes the
        // sprite size so it re-enters from just outside. With rw = 640, w = 32 and x = 650 moving
        // right, x becomes 650 - 672 = -22.
        if (self->i_hspeed < 0 && x < 0) x += rw + w;
        if (self->i_hspeed > 0 && x >= rw) x -= rw + w;
    }
    if (direction == 1 || direction == 2) {
        if (self->i_vspeed < 0 && y < 0) y += rh + h;
        if (self->i_vspeed > 0 && y >= rh) y -= rh + h;
    }
    // The position is written back even when nothing wrapped.
    self->SetPosition(x, y);
}

void F_action_reverse_xdir(CallContext& ctx, int, Args, RValue&) {
    if (ctx.self) ctx.self->SetHSpeed(-ctx.self->i_hspeed);
}

void F_action_reverse_ydir(CallContext& ctx, int, Args, RValue&) {
    if (ctx.self) ctx.self->SetVSpeed(-ctx.self->i_vspeed);
}

// Against below 0.5 moves to contact with solid instances, anything else with all.
void F_action_move_contact(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self) return;
    // Written as a negated comparison, so a NaN argument also counts as all instances.
    const bool all = !(D(args[2]) < 0.5);
    Motion_Contact(ctx.game, *ctx.self, D(args[0]), D(args[1]), all, true);
}

// Only against exactly 1 bounces against all instances.
void F_action_bounce(CallContext& ctx, int, Args args, RValue&) {
    // The first argument chooses the precise bounce; any value but 1 in the second limits it to
    // solid instances.
    if (ctx.self) Motion_Bounce(ctx.game, *ctx.self, Arg_Flag(args[0]), D(args[1]) == 1);
}

// ---- paths and planning

// Absolute only when relative is below 0.5.
void F_action_path(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self) return;
    const bool relative = !(D(args[3]) < 0.5);
    // Only the path, relative flag, end action and speed come from the action; orientation and
    // scale are then reset to 0 and 1, so an earlier path's settings never carry over.
    Path_Assign(ctx.game, *ctx.self, Arg_Int32(args[0]), relative, Arg_Int32(args[2]), 0, 1, D(args[1]));
    ctx.self->i_pathorientation = 0;
    ctx.self->i_pathscale = 1;
}

void F_action_path_end(CallContext& ctx, int, Args, RValue&) {
    // Index -1 with speed 0 ends the current path.
    if (ctx.self) Path_Assign(ctx.game, *ctx.self, -1, false, 0, 0, 1, 0);
}

void F_action_path_position(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.self) ctx.self->SetPathPosition(Value(ctx, ctx.self->i_pathposition, D(args[0])));
}

void F_action_path_speed(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.self) ctx.self->i_pathspeed = Value(ctx, ctx.self->i_pathspeed, D(args[0]));
}

// A step of the planner towards (x, y), avoiding solid instances or (all) every instance.
template <bool kPotential>
void F_planning_step(CallContext& ctx, int, Args args, RValue& result) {
    // Without an instance the answer is false and no step is taken.
    if (!ctx.self) {
        Answer(result, false);
        return;
    }
    Game& game = ctx.game;
    CInstance& self = *ctx.self;
    const double x = X(ctx, args[0]), y = Y(ctx, args[1]);
    // The place test is built once from the flag argument and handed to whichever planner the
    // template parameter picked at compile time.
    const PlaceOk ok = Plan_PlaceTest(game, self, Arg_Flag(args[3]));
    const bool reached = kPotential ? Plan_PotentialStep(self, x, y, D(args[2]), game.world.mp_settings, ok)
                                    : Plan_LinearStep(self, x, y, D(args[2]), ok);
    // The answer is what the planner returns for this step.
    Answer(result, reached);
}

// ---- instances

void F_action_kill_object(CallContext& ctx, int, Args, RValue&) {
    // i_marked keeps an instance from being destroyed twice.
    if (!ctx.self || ctx.self->i_marked) return;
    // While a room change is pending the instance is only marked, not destroyed at once.
    if (ctx.game.Run_NewRoom.Pending())
        ctx.self->i_marked = true;
    else
        Instance_Destroy(ctx.game, ctx.self);
}

// A new instance of obj at (x, y); prepare runs before its create event, which only runs while
// no room change is pending. Null after the message when obj does not exist.
template <typename Prepare>
CInstance* Create(CallContext& ctx, int32_t obj, double x, double y, bool report, Prepare&& prepare) {
    Game& game = ctx.game;
    // A missing object reports only when asked to; the random variant passes false because it has
    // already picked an existing object.
    if (!game.world.objects.Exists(obj)) {
        if (report) Report(ctx, fmt::format("Creating instance for non-existing object: {}", obj));
        return nullptr;
    }
    // With no current room nothing is created and no message is given.
    if (!game.world.room) return nullptr;
    CInstance* inst = game.world.room->AddInstance(game, x, y, obj);
    // prepare runs before the create event, so the event already sees speed and direction set by
    // the caller.
    prepare(*inst);
    // The create event is skipped while a room change is pending.
    if (!ctx.game.Run_NewRoom.Pending()) Event_PerformSelf(game, inst, inst, ev_create, 0);
    return inst;
}

void F_action_create_object(CallContext& ctx, int, Args args, RValue&) {
    Create(ctx, Arg_Int32(args[0]), X(ctx, args[1]), Y(ctx, args[2]), true, [](CInstance&) {});
}

void F_action_create_object_motion(CallContext& ctx, int, Args args, RValue&) {
    // Speed and direction are read before creation and captured by reference in the lambda, which
    // runs inside Create.
    const double speed = D(args[3]), direction = D(args[4]);
    Create(ctx, Arg_Int32(args[0]), X(ctx, args[1]), Y(ctx, args[2]), true, [&](CInstance& inst) {
        inst.SetSpeed(speed);
        inst.SetDirection(direction);
    });
}

void F_action_create_object_random(CallContext& ctx, int, Args args, RValue&) {
    const ObjectList& objects = ctx.game.world.objects;
    const int32_t obj[4] = {Arg_Int32(args[0]), Arg_Int32(args[1]), Arg_Int32(args[2]), Arg_Int32(args[3])};
    bool any = false;
    // Without at least one existing object the draw below would never end, so the action does
    // nothing.
    for (int32_t o : obj) any = any || objects.Exists(o);
    if (!any) return;
    int32_t k;
    // Slots are drawn until one holds an existing object; an object named in two slots is picked
    // whenever either slot comes up.
    do {
        k = Random_Int(ctx.game, 4);
    } while (!objects.Exists(obj[k]));
    Create(ctx, obj[k], X(ctx, args[4]), Y(ctx, args[5]), false, [](CInstance&) {});
}

void F_action_change_object(CallContext& ctx, int, Args args, RValue&) {
    // ctx.self is passed on even when null.
    Instance_Change(ctx.game, ctx.self, Arg_Int32(args[0]), Arg_RoundedFlag(args[1]));
}

void F_action_kill_position(CallContext& ctx, int, Args args, RValue&) {
    Instance_DestroyAt(ctx.game, X(ctx, args[0]), Y(ctx, args[1]));
}

// ---- the instance's sprite

bool SetSprite(CallContext& ctx, int32_t sprite) {
    const auto& shape = ctx.game.world.hooks.sprite_shape;
    // Negative indices are rejected before the sprite_shape hook is asked, and a missing hook
    // rejects every sprite.
    if (sprite < 0 || !shape || !shape(ctx.game, sprite)) {
        Report(ctx, fmt::format("Setting instance to non-existing sprite: {}", sprite));
        return false;
    }
    // Callers check ctx.self before calling, since it is dereferenced here unchecked.
    ctx.self->SetSpriteIndex(sprite);
    return true;
}

void F_action_set_sprite(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self || !SetSprite(ctx, Arg_Int32(args[0]))) return;
    const double scale = D(args[1]);
    // A scale of zero or below keeps the current scale while still applying the new sprite.
    if (scale <= 0) return;
    ctx.self->SetImageScaleX(scale);
    ctx.self->SetImageScaleY(scale);
}

void F_action_sprite_set(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self || !SetSprite(ctx, Arg_Int32(args[0]))) return;
    // A negative subimage keeps the current image index; the image speed is always set.
    if (D(args[1]) >= 0) ctx.self->i_imageindex = D(args[1]);
    ctx.self->i_imagespeed = D(args[2]);
}

void F_action_sprite_transform(CallContext& ctx, int, Args args, RValue&) {
    CInstance* self = ctx.self;
    if (!self) return;
    const int64_t mirror = Arg_Int(args[3]);
    double xs = D(args[0]), ys = D(args[1]);
    // Mirror 1 flips horizontally, 2 vertically and 3 both; with xs = 2 and mirror 3, xs becomes
    // -2 and ys is negated too.
    if (mirror == 1 || mirror == 3) xs = -xs;
    if (mirror == 2 || mirror == 3) ys = -ys;
    self->SetImageScaleX(xs);
    self->SetImageScaleY(ys);
    self->SetImageAngle(D(args[2]));
}

void F_action_sprite_color(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self) return;
    // The colour argument is narrowed to 32 bits for the blend value.
    ctx.self->i_imageblend = static_cast<uint32_t>(Arg_Int(args[0]));
    ctx.self->i_imagealpha = D(args[1]);
}

// ---- questions

// Objects not 0: no instance at all at the place, else no solid one. Without an instance to
// place, every place counts as empty.
void Empty(CallContext& ctx, Args args, RValue& result, bool wantEmpty) {
    bool empty = false;
    {
        // Objects 0 checks only solid instances; any other value checks all of them.
        const bool solidOnly = Arg_Int(args[2]) == 0;
        // The place test runs against every object kind (kAll) at the given position, which X and
        // Y may make relative to self.
        empty = !ctx.self ||
                !Collision_Place(ctx.game, *ctx.self, X(ctx, args[0]), Y(ctx, args[1]), kAll, solidOnly);
    }
    // The same test answers both questions: empty for if_empty, occupied for if_collision.
    Answer(result, empty == wantEmpty);
}

void F_action_if_empty(CallContext& ctx, int, Args args, RValue& result) {
    Empty(ctx, args, result, true);
}

void F_action_if_collision(CallContext& ctx, int, Args args, RValue& result) {
    Empty(ctx, args, result, false);
}

void F_action_if(CallContext&, int, Args args, RValue& result) {
    Answer(result, Arg_Flag(args[0]));
}

void F_action_if_number(CallContext& ctx, int, Args args, RValue& result) {
    // The number of instances of the object is compared with the value using the operator in the
    // third argument.
    Answer(result, Compare(Instance_Number(ctx.game, Arg_Int32(args[0])), D(args[1]), Arg_Int(args[2])));
}

void F_action_if_object(CallContext& ctx, int, Args args, RValue& result) {
    if (!ctx.self) {
        Answer(result, false);
        return;
    }
    // Collision_Who turns the object argument into the object to test, using self and other.
    const int32_t obj = Collision_Who(ctx.self, ctx.other, Arg_Int32(args[0]));
    // Any instance of that object at the place, solid or not, makes the answer true.
    Answer(result,
           Collision_Place(ctx.game, *ctx.self, X(ctx, args[1]), Y(ctx, args[2]), obj, false) != nullptr);
}

void F_action_if_dice(CallContext& ctx, int, Args args, RValue& result) {
    const double sides = D(args[0]);
    // A die with one side or fewer always answers true.
    if (sides <= 1) {
        Answer(result, true);
        return;
    }
    // Sides are scaled by 1000 and rounded, then clamped so the range fits an int32; six sides
    // give k = 6000.
    const int64_t range = Real_Round(sides * 1000);
    const int32_t k = static_cast<int32_t>(std::min<int64_t>(range, INT32_MAX));
    Answer(result, Random_Int(ctx.game, k) < 1001);
}

void F_action_if_mouse(CallContext& ctx, int, Args args, RValue& result) {
    const InputState& in = ctx.game.world.input;
    const int64_t button = Arg_Int(args[0]);
    // Buttons 1 to 3 index the input arrays directly; the button counts when held or just
    // released.
    if (button >= 1 && button <= 3) {
        const auto b = static_cast<size_t>(button);
        Answer(result, in.mouse_down[b] || in.mouse_released[b]);
        return;
    }
    // Any other button value asks that none of the three buttons is held.
    Answer(result, !in.mouse_down[1] && !in.mouse_down[2] && !in.mouse_down[3]);
}

void F_action_if_aligned(CallContext& ctx, int, Args args, RValue& result) {
    if (!ctx.self) return;
    auto aligned = [](double pos, double snap) {
        // A snap of zero or below always counts as aligned; otherwise the position must lie within
        // 0.001 of the nearest multiple. For 64.0005 and snap 32, round(2.00002) = 2 and the gap
        // 0.0005 passes.
        return snap <= 0 || std::fabs(pos - snap * static_cast<double>(Real_Round(pos / snap))) < 0.001;
    };
    Answer(result, aligned(ctx.self->i_x, D(args[0])) && aligned(ctx.self->i_y, D(args[1])));
}

void F_action_if_variable(CallContext& ctx, int, Args args, RValue& result) {
    const RValue& a = args[0];
    const RValue& b = args[1];
    // A real and a string cannot be compared, and the action only reports.
    if (a.isReal() != b.isReal()) {
        Report(ctx, "Cannot compare arguments.");
        return;
    }
    const int64_t op = Arg_Int(args[2]);
    if (a.isReal()) {
        // Reals are compared through their difference against 0 with the operator in the third
        // argument.
        Answer(result, Compare(a.val - b.val, 0, op));
        return;
    }
    // Strings use the sign of std::string::compare, so ordering operators follow byte-wise lexical
    // order.
    const int c = a.str().compare(b.str());
    Answer(result, Compare(c, 0, op));
}

// ---- code

void F_action_execute_script(CallContext& ctx, int, Args args, RValue& result) {
    Game& game = ctx.game;
    const int32_t scr = Arg_Int32(args[0]);
    // A missing script is reported and the result is left untouched.
    if (!game.script.Script_Exists(scr)) {
        Report(ctx, "Trying to execute non-existing script.");
        return;
    }
    RValue slots[kMaxArguments];
    // The five action arguments after the script index fill the first five slots; the remaining
    // slots keep their default values.
    for (int k = 0; k < 5; ++k) slots[k] = args[k + 1];
    Script_Call(game, scr, ctx.self, ctx.other, 5, slots, false, result);
    // A script error is turned into a report and the flag is cleared so later calls do not see it
    // again.
    if (game.script.errflag) {
        std::string msg = game.script.errmsg;
        game.script.errflag = false;
        Report(ctx, msg);
    }
}

void F_action_inherited(CallContext& ctx, int, Args, RValue&) {
    // Runs the same event of the parent object for self, with other passed along.
    Event_Inherited(ctx.game, ctx.self, ctx.other);
}

// Each entry names an action, its handler and its argument count; entries bound to F_nothing
// accept the call but have no effect.
constexpr FunctionDef kMotionActions[] = {
    {"action_path_old", F_nothing, 3},
    {"action_draw_font", F_nothing, 1},
    {"action_draw_font_old", F_nothing, 6},
    {"action_fill_color", F_nothing, 1},
    {"action_line_color", F_nothing, 1},
    {"action_highscore", F_nothing, 0},
    {"action_set_sprite", F_action_set_sprite, 2},
    {"action_move", F_action_move, 2},
    {"action_set_motion", F_action_set_motion, 2},
    {"action_set_hspeed", F_action_set_hspeed, 1},
    {"action_set_vspeed", F_action_set_vspeed, 1},
    {"action_set_gravity", F_action_set_gravity, 2},
    {"action_set_friction", F_action_set_friction, 1},
    {"action_move_point", F_action_move_point, 3},
    {"action_move_to", F_action_move_to, 2},
    {"action_move_start", F_action_move_start, 0},
    {"action_move_random", F_action_move_random, 2},
    {"action_snap", F_action_snap, 2},
    {"action_wrap", F_action_wrap, 1},
    {"action_reverse_xdir", F_action_reverse_xdir, 0},
    {"action_reverse_ydir", F_action_reverse_ydir, 0},
    {"action_move_contact", F_action_move_contact, 3},
    {"action_bounce", F_action_bounce, 2},
    {"action_path", F_action_path, 4},
    {"action_path_end", F_action_path_end, 0},
    {"action_path_position", F_action_path_position, 1},
    {"action_path_speed", F_action_path_speed, 1},
    {"action_linear_step", F_planning_step<false>, 4},
    {"action_potential_step", F_planning_step<true>, 4},
    {"action_kill_object", F_action_kill_object, 0},
    {"action_create_object", F_action_create_object, 3},
    {"action_create_object_motion", F_action_create_object_motion, 5},
    {"action_create_object_random", F_action_create_object_random, 6},
    {"action_change_object", F_action_change_object, 2},
    {"action_kill_position", F_action_kill_position, 2},
    {"action_sprite_set", F_action_sprite_set, 3},
    {"action_sprite_transform", F_action_sprite_transform, 4},
    {"action_sprite_color", F_action_sprite_color, 2},
};

// Question actions answer through their result and share the argument conventions of the motion
// table.
constexpr FunctionDef kQuestionActions[] = {
    {"action_if_empty", F_action_if_empty, 3},
    {"action_if_collision", F_action_if_collision, 3},
    {"action_if", F_action_if, 1},
    {"action_if_number", F_action_if_number, 3},
    {"action_if_object", F_action_if_object, 3},
    {"action_if_dice", F_action_if_dice, 1},
    {"action_if_mouse", F_action_if_mouse, 1},
    {"action_if_aligned", F_action_if_aligned, 2},
    {"action_execute_script", F_action_execute_script, 6},
    {"action_inherited", F_action_inherited, 0},
    {"action_if_variable", F_action_if_variable, 3},
};

}  // namespace

void Functions_RegisterMotionActions(FunctionRegistry& registry) {
    // Registering the motion table does not add the questions; they have their own registration
    // below.
    registry.AddTable(kMotionActions);
}

void Functions_RegisterQuestionActions(FunctionRegistry& registry) {
    registry.AddTable(kQuestionActions);
}

}  // namespace brindle
