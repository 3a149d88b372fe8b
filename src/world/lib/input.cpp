// The keyboard_, mouse_, joystick_ and io_ families: the input state the window's events fill in,
// read and changed from game code.
#include <cstdio>

#include "game/game.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/run.h"

namespace brindle {

namespace {

constexpr int64_t kWaitSleep = 50000;  // microseconds between polls of keyboard_wait and mouse_wait
// A headless run gets no input while code waits: the wait gives up after this long.
constexpr int64_t kBoundedWaitLimit = 10000000;

InputState* In(CallContext& ctx) {
    return &ctx.game.world.input;
}

void Pump(Game& game) {
    if (game.world.hooks.pump_messages) game.world.hooks.pump_messages(game);
}

// vk_nokey (0): no key has the flag; vk_anykey (1): some key has it; 2 .. 255: that key's flag.
template <typename Flags>
bool CheckKey(const Flags& flags, int32_t k) {
    // any scans the whole flag array, so vk_nokey and vk_anykey take every key into account.
    const bool any = std::find(flags.begin(), flags.end(), true) != flags.end();
    if (k == 0) return !any;
    if (k == 1) return any;
    // Keys rejected by Input_ValidKey read as not set rather than indexing outside flags.
    return Input_ValidKey(k) && flags[static_cast<size_t>(k)];
}

// mb_any (-1), mb_none (0), or buttons 1 .. 3.
template <typename Flags>
bool CheckButton(const Flags& flags, int32_t b) {
    // Only buttons 1 .. 3 count toward any; entry 0 of the array is not read here.
    const bool any = flags[1] || flags[2] || flags[3];
    if (b == -1) return any;
    if (b == 0) return !any;
    return Input_ValidButton(b) && flags[static_cast<size_t>(b)];
}

void F_keyboard_check(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (InputState* in = In(ctx)) r.setReal(CheckKey(in->key_down, Arg_Int32(a[0])) ? 1 : 0);
}
void F_keyboard_check_pressed(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (InputState* in = In(ctx)) r.setReal(CheckKey(in->key_pressed, Arg_Int32(a[0])) ? 1 : 0);
}
void F_keyboard_check_released(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (InputState* in = In(ctx)) r.setReal(CheckKey(in->key_released, Arg_Int32(a[0])) ? 1 : 0);
}
// The platform's own key state is the state its events built: held, or pressed in this step.
void F_keyboard_check_direct(CallContext& ctx, int, const RValue* a, RValue& r) {
    InputState* in = In(ctx);
    const int32_t k = Arg_Int32(a[0]);
    // An invalid key leaves the result untouched instead of setting 0.
    if (!in || !Input_ValidKey(k)) return;
    r.setReal(in->key_down[static_cast<size_t>(k)] || in->key_pressed[static_cast<size_t>(k)] ? 1 : 0);
}
void F_keyboard_get_numlock(CallContext& ctx, int, const RValue*, RValue& r) {
    if (InputState* in = In(ctx)) r.setReal(in->numlock ? 1 : 0);
}
// A simulated key is a platform key event like any other: it reaches the state (through the key
// map) when messages are processed next, so its press and release events run in a later step.
void InjectKey(Game& game, platform::EventKind kind, int32_t key) {
    platform::Event e;
    e.kind = kind;
    e.key = key;
    e.injected = true;
    if (game.world.hooks.inject_event) {
        game.world.hooks.inject_event(game, e);
    } else {
        Input_Apply(game.world.input, e);
    }
}
// Num Lock is switched by a simulated press and release of its key.
void F_keyboard_set_numlock(CallContext& ctx, int, const RValue* a, RValue&) {
    InputState* in = In(ctx);
    // Injects nothing when Num Lock already matches the request. Otherwise a press and a release
    // toggle it, and numlock changes only once those injected events are applied.
    if (!in || in->numlock == Arg_Flag(a[0])) return;
    InjectKey(ctx.game, platform::EventKind::KeyDown, kKeyNumLock);
    InjectKey(ctx.game, platform::EventKind::KeyUp, kKeyNumLock);
}
void F_keyboard_key_press(CallContext& ctx, int, const RValue* a, RValue&) {
    InjectKey(ctx.game, platform::EventKind::KeyDown, Arg_Int32(a[0]));
}
void F_keyboard_key_release(CallContext& ctx, int, const RValue* a, RValue&) {
    InjectKey(ctx.game, platform::EventKind::KeyUp, Arg_Int32(a[0]));
}
void F_keyboard_set_map(CallContext& ctx, int, const RValue* a, RValue&) {
    InputState* in = In(ctx);
    const int32_t k = Arg_Int32(a[0]);
    if (in && Input_ValidKey(k)) in->key_map[static_cast<size_t>(k)] = Arg_Int32(a[1]);
}
void F_keyboard_get_map(CallContext& ctx, int, const RValue* a, RValue& r) {
    InputState* in = In(ctx);
    const int32_t k = Arg_Int32(a[0]);
    // An invalid key is returned as it was passed, as if it were unmapped.
    r.setReal(in && Input_ValidKey(k) ? in->key_map[static_cast<size_t>(k)] : k);
}
void F_keyboard_unset_map(CallContext& ctx, int, const RValue*, RValue&) {
    if (InputState* in = In(ctx)) in->key_map = InputState::IdentityKeyMap();
}
void F_keyboard_clear(CallContext& ctx, int, const RValue* a, RValue&) {
    // Messages are pumped before clearing, so events already waiting are applied first and then
    // cleared with the rest instead of setting the flags again afterwards.
    Pump(ctx.game);
    InputState& in = ctx.game.world.input;
    const int32_t k = Arg_Int32(a[0]);
    if (!Input_ValidKey(k)) return;
    in.key_down[static_cast<size_t>(k)] = in.key_pressed[static_cast<size_t>(k)] =
        in.key_released[static_cast<size_t>(k)] = false;
}
void F_mouse_clear(CallContext& ctx, int, const RValue* a, RValue&) {
    Pump(ctx.game);
    InputState& in = ctx.game.world.input;
    const int32_t b = Arg_Int32(a[0]);
    if (!Input_ValidButton(b)) return;
    in.mouse_down[static_cast<size_t>(b)] = in.mouse_pressed[static_cast<size_t>(b)] =
        in.mouse_released[static_cast<size_t>(b)] = false;
}
void F_mouse_check_button(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (InputState* in = In(ctx)) r.setReal(CheckButton(in->mouse_down, Arg_Int32(a[0])) ? 1 : 0);
}
void F_mouse_check_button_pressed(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (InputState* in = In(ctx)) r.setReal(CheckButton(in->mouse_pressed, Arg_Int32(a[0])) ? 1 : 0);
}
void F_mouse_check_button_released(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (InputState* in = In(ctx)) r.setReal(CheckButton(in->mouse_released, Arg_Int32(a[0])) ? 1 : 0);
}
void F_mouse_wheel_up(CallContext& ctx, int, const RValue*, RValue& r) {
    if (InputState* in = In(ctx)) r.setReal(in->wheel_up ? 1 : 0);
}
void F_mouse_wheel_down(CallContext& ctx, int, const RValue*, RValue& r) {
    if (InputState* in = In(ctx)) r.setReal(in->wheel_down ? 1 : 0);
}
void F_io_clear(CallContext& ctx, int, const RValue*, RValue&) {
    Pump(ctx.game);
    Input_ClearEverything(ctx.game.world.input);
}
void F_io_handle(CallContext& ctx, int, const RValue*, RValue&) {
    // Only processes pending messages, updating the input state without clearing anything.
    Pump(ctx.game);
}

// Polls until the field becomes non-zero, sleeping between polls. Without a message pump (code
// run by `brindle exec`: no window, no input script) no key or button can ever arrive, so the
// wait says so and ends at once instead of hanging. Without a player (a headless run: scripted
// input only comes between steps) it gives up after a bounded virtual time; a window waits for
// its player, or for the end of the game.
void WaitFor(Game& game, int32_t InputState::*field, const char* name) {
    InputState& in = game.world.input;
    // Cleared first so that a key or button from before the call cannot end the wait at once; the
    // wait ends when the field becomes non-zero again.
    in.*field = 0;
    if (!game.world.hooks.pump_messages) {
        std::fprintf(stderr,
                     "%s: no input can arrive here (no window and no input script), so the wait ends "
                     "at once\n",
                     name);
        return;
    }
    const bool player = game.world.options.player_input;
    // With a player, the loop has no limit. Without one, it polls at most kBoundedWaitLimit /
    // kWaitSleep = 200 times, each miss followed by a Run_Wait of kWaitSleep.
    for (int64_t waited = 0; player || waited < kBoundedWaitLimit; waited += kWaitSleep) {
        Pump(game);
        // A pending room change also ends the wait, with the field still 0 if no input came.
        if (in.*field != 0 || game.Run_NewRoom.Pending()) return;
        Run_Wait(game, kWaitSleep);
    }
    // Reached only after a bounded wait has run out; the seconds printed are kBoundedWaitLimit /
    // 1000000 = 10.
    std::fprintf(stderr,
                 "%s: no player in a headless run and no input arrived in %lld seconds, so the wait ends\n",
                 name, static_cast<long long>(kBoundedWaitLimit / 1000000));
}
void F_keyboard_wait(CallContext& ctx, int, const RValue*, RValue&) {
    WaitFor(ctx.game, &InputState::keyboard_lastkey, "keyboard_wait");
}
void F_mouse_wait(CallContext& ctx, int, const RValue*, RValue&) {
    WaitFor(ctx.game, &InputState::mouse_lastbutton, "mouse_wait");
}

// Joystick 2 is asked for id 2, joystick 1 for every other id.
bool Joystick(CallContext& ctx, const RValue& id, JoystickState& out) {
    // Without a joystick_state hook, every joystick reads as absent.
    if (!ctx.game.world.hooks.joystick_state) return false;
    return ctx.game.world.hooks.joystick_state(ctx.game, Arg_Int32(id) == 2 ? 2 : 1, out);
}

void F_joystick_exists(CallContext& ctx, int, const RValue* a, RValue& r) {
    JoystickState j;
    r.setReal(Joystick(ctx, a[0], j) ? 1 : 0);
}
void F_joystick_name(CallContext& ctx, int, const RValue* a, RValue& r) {
    JoystickState j;
    // A name longer than 32 characters is cut to 32; an absent joystick gives an empty string.
    r.setString(Joystick(ctx, a[0], j) ? j.name.substr(0, 32) : "");
}
void F_joystick_axes(CallContext& ctx, int, const RValue* a, RValue& r) {
    JoystickState j;
    // Without a joystick, the result is left as it was; the same holds for buttons, has_pov,
    // check_button and the axis readers.
    if (Joystick(ctx, a[0], j)) r.setReal(j.axes);
}
void F_joystick_buttons(CallContext& ctx, int, const RValue* a, RValue& r) {
    JoystickState j;
    if (Joystick(ctx, a[0], j)) r.setReal(j.buttons);
}
void F_joystick_has_pov(CallContext& ctx, int, const RValue* a, RValue& r) {
    JoystickState j;
    if (Joystick(ctx, a[0], j)) r.setReal(j.has_pov ? 1 : 0);
}
void F_joystick_direction(CallContext& ctx, int, const RValue* a, RValue& r) {
    JoystickState j;
    if (!Joystick(ctx, a[0], j)) {
        r.setReal(101);
        return;
    }
    const int32_t x = j.pos[0], y = j.pos[1];
    // Each axis splits into three bands: y up to 19999 gives row 6, up to 44000 row 3, and above
    // that row 0; x below 20000 gives column 1, above 44000 column 3, and otherwise 2. A position
    // of (30000, 30000) gives 96 + 3 + 2 = 101, the same value returned with no joystick.
    const int32_t row = y <= 19999 ? 6 : y < 44001 ? 3 : 0;
    const int32_t col = x < 20000 ? 1 : x > 44000 ? 3 : 2;
    r.setReal(96 + row + col);
}
void F_joystick_check_button(CallContext& ctx, int, const RValue* a, RValue& r) {
    JoystickState j;
    const int32_t n = Arg_Int32(a[1]);
    if (n < 1 || n > 32 || !Joystick(ctx, a[0], j)) return;
    // Button n is bit n - 1 of button_bits, so button 3 reads bit 2, the mask 4.
    r.setReal((j.button_bits >> (n - 1)) & 1u ? 1 : 0);
}
void Axis(CallContext& ctx, const RValue& id, size_t axis, RValue& r) {
    JoystickState j;
    // Maps a raw position linearly: 0 gives -1, 32767 gives 0 and 65534 gives 1.
    if (Joystick(ctx, id, j)) r.setReal(j.pos[axis] / 32767.0 - 1);
}
void F_joystick_xpos(CallContext& ctx, int, const RValue* a, RValue& r) {
    Axis(ctx, a[0], 0, r);
}
void F_joystick_ypos(CallContext& ctx, int, const RValue* a, RValue& r) {
    Axis(ctx, a[0], 1, r);
}
void F_joystick_zpos(CallContext& ctx, int, const RValue* a, RValue& r) {
    Axis(ctx, a[0], 2, r);
}
void F_joystick_rpos(CallContext& ctx, int, const RValue* a, RValue& r) {
    Axis(ctx, a[0], 3, r);
}
void F_joystick_upos(CallContext& ctx, int, const RValue* a, RValue& r) {
    Axis(ctx, a[0], 4, r);
}
void F_joystick_vpos(CallContext& ctx, int, const RValue* a, RValue& r) {
    Axis(ctx, a[0], 5, r);
}
void F_joystick_pov(CallContext& ctx, int, const RValue* a, RValue& r) {
    JoystickState j;
    r.setReal(-1);
    // Raw values 0 .. 36000 are divided by 100 (9000 gives 90); any other value, or no joystick,
    // leaves the preset -1.
    if (Joystick(ctx, a[0], j) && j.pov >= 0 && j.pov <= 36000) r.setReal(j.pov / 100.0);
}

// The name, handler and registered argument count of each input function.
constexpr FunctionDef kInputFunctions[] = {
    {"keyboard_check", F_keyboard_check, 1},
    {"keyboard_check_pressed", F_keyboard_check_pressed, 1},
    {"keyboard_check_released", F_keyboard_check_released, 1},
    {"keyboard_check_direct", F_keyboard_check_direct, 1},
    {"keyboard_get_numlock", F_keyboard_get_numlock, 0},
    {"keyboard_set_numlock", F_keyboard_set_numlock, 1},
    {"keyboard_key_press", F_keyboard_key_press, 1},
    {"keyboard_key_release", F_keyboard_key_release, 1},
    {"keyboard_set_map", F_keyboard_set_map, 2},
    {"keyboard_get_map", F_keyboard_get_map, 1},
    {"keyboard_unset_map", F_keyboard_unset_map, 0},
    {"keyboard_clear", F_keyboard_clear, 1},
    {"mouse_clear", F_mouse_clear, 1},
    {"mouse_check_button", F_mouse_check_button, 1},
    {"mouse_check_button_pressed", F_mouse_check_button_pressed, 1},
    {"mouse_check_button_released", F_mouse_check_button_released, 1},
    {"mouse_wheel_up", F_mouse_wheel_up, 0},
    {"mouse_wheel_down", F_mouse_wheel_down, 0},
    {"io_clear", F_io_clear, 0},
    {"io_handle", F_io_handle, 0},
    {"keyboard_wait", F_keyboard_wait, 0},
    {"mouse_wait", F_mouse_wait, 0},
    {"joystick_exists", F_joystick_exists, 1},
    {"joystick_has_pov", F_joystick_has_pov, 1},
    {"joystick_name", F_joystick_name, 1},
    {"joystick_axes", F_joystick_axes, 1},
    {"joystick_buttons", F_joystick_buttons, 1},
    {"joystick_direction", F_joystick_direction, 1},
    {"joystick_check_button", F_joystick_check_button, 2},
    {"joystick_xpos", F_joystick_xpos, 1},
    {"joystick_ypos", F_joystick_ypos, 1},
    {"joystick_zpos", F_joystick_zpos, 1},
    {"joystick_rpos", F_joystick_rpos, 1},
    {"joystick_upos", F_joystick_upos, 1},
    {"joystick_vpos", F_joystick_vpos, 1},
    {"joystick_pov", F_joystick_pov, 1},
};

}  // namespace

void Functions_RegisterInput(FunctionRegistry& registry) {
    registry.AddTable(kInputFunctions);
}

}  // namespace brindle
