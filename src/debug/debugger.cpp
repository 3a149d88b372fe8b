/*
 * Carries out the debug window's commands and builds its pages. Debug_Post trims each command and
 * queues it in the Debugger's pending deque; Debug_Service, called between steps, takes them in
 * order and hands each to Carry, which may pause a running game and ask for the command to wait
 * until the next call. Watches are compiled once into shared CCode and evaluated for the game's
 * own instance by the step_done hook that Debug_Attach chains in. Script errors are copied out of
 * game.script.errmsg and errflag is cleared, so the game goes on. The pages of built-in variables
 * are built by calling each variable's getter by name.
 */
#include "debug/debugger.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "debug/profiler.h"
#include "game/game.h"
#include "script/interpreter.h"
#include "script/runtime.h"
#include "world/instance.h"
#include "world/instances.h"
#include "world/room.h"
#include "world/run.h"

namespace brindle {

namespace {

// The game's messages and the results of commands kept for the overlay; older lines go first.
constexpr size_t kKeptLines = 5000;

// Once 5000 lines are held, the oldest tenth (500 lines) is erased at once, so the cost of
// shifting the vector is paid once per 500 lines rather than on every line.
void Keep(std::vector<std::string>& lines, std::string line) {
    if (lines.size() >= kKeptLines)
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(kKeptLines / 10));
    lines.push_back(std::move(line));
}

// A result of a command: kept for the overlay; a headless run prints it, so that tests see it.
void Report(Game& game, std::string line, bool keep = true) {
    Debugger& d = Debugger_Of(game);
    if (d.headless) {
        std::printf("[debug] %s\n", line.c_str());
        std::fflush(stdout);
    }
    if (keep) Keep(d.log, std::move(line));
}

// The true flag compiles the text as an expression into a shared CCode that a watch keeps; on
// failure the message is copied, errflag is cleared and null is returned.
std::shared_ptr<CCode> CompileExpression(Game& game, const std::string& text, std::string& error) {
    auto code = std::make_shared<CCode>(text, true);
    if (code->Compile(game)) return code;
    error = game.script.errmsg;
    game.script.errflag = false;
    return nullptr;
}

// Code run by the debug window fails without a message box and without ending the game: the
// error is shown in the window instead.
bool Evaluate(Game& game, const CCode& code, CInstance* self, RValue& result, std::string& error) {
    // The instance runs the code as both self and other.
    if (Code_Execute(game, self, self, code, result)) return true;
    error = game.script.errmsg;
    game.script.errflag = false;
    return false;
}

// Made on the first call and kept in the Debugger, so every exec and watch evaluation for the game
// shares one instance.
CInstance* GameSelf(Game& game) {
    Debugger& d = Debugger_Of(game);
    if (!d.gameSelf) {
        d.gameSelf = std::make_shared<CInstance>();
        d.gameSelf->Create(&game, 0, 0, 0, 0);
    }
    return d.gameSelf.get();
}

// A command that needs a paused game pauses a running one first and waits in the queue.
bool NeedsPause(Game& game) {
    // False when the game is not running or is already paused, so the command is carried out now;
    // otherwise the game is paused and the caller returns false, leaving the command for the next
    // Debug_Service.
    if (!game.Run_Running || game.Run_Paused) return false;
    Run_Pause(game);
    return true;
}

// Carries out one command; false when it must wait for the loop to return.
bool Carry(Game& game, const DebugCommand& c) {
    World& w = game.world;
    switch (c.action) {
        case DebugAction::Pause:
            // Pause never waits in the queue: it reports the step count whether or not it had to
            // pause.
            if (game.Run_Running && !game.Run_Paused) Run_Pause(game);
            Report(game, fmt::format("paused at step {}", w.Run_StepCount));
            return true;
        case DebugAction::Step:
            if (NeedsPause(game)) return false;
            Run_DebugStep(game);
            Report(game, fmt::format("stepped to step {}", w.Run_StepCount));
            return true;
        case DebugAction::Run:
            Report(game, fmt::format("running from step {}", w.Run_StepCount));
            // Run resumes only a paused running game; otherwise it only reports.
            if (game.Run_Running && game.Run_Paused) Run_Game(game);
            return true;
        case DebugAction::Restart:
            if (NeedsPause(game)) return false;
            Report(game, "restart");
            Run_Stop(game);
            Run_Game(game);
            return true;
        case DebugAction::End:
            if (NeedsPause(game)) return false;
            Report(game, "end");
            Run_Stop(game);
            return true;
        case DebugAction::Exec: {
            const std::string error = Debug_Exec(game, Debugger_Of(game).selected, c.text);
            if (!error.empty()) Report(game, "exec failed: " + error);
            return true;
        }
        case DebugAction::Watch:
            Debug_AddWatch(game, c.text);
            return true;
        case DebugAction::Edit:
            // The watch number counts from 1: with 3 watches, 1 to 3 are accepted and 0 or 4 is
            // reported as "no watch"; index watch-1 is passed on.
            if (c.watch < 1 || static_cast<size_t>(c.watch) > Debugger_Of(game).watches.size()) {
                Report(game, fmt::format("no watch {}", c.watch));
                return true;
            }
            Debug_SetWatch(game, static_cast<size_t>(c.watch - 1), c.text);
            Debug_RefreshWatches(game);
            return true;
        case DebugAction::Select: {
            CInstance* inst = Debug_FindInstance(game, c.text);
            // Text that designates no instance selects the game (-1), so later exec code runs for
            // the game's own instance.
            Debugger_Of(game).selected = inst ? inst->i_id : -1;
            Report(game, inst ? fmt::format("selected instance {}", inst->i_id) : "selected the game");
            return true;
        }
    }
    // Reached only for a value outside the enum; such a command is dropped.
    return true;
}

void AddLine(std::string& page, std::string_view name, const std::string& value) {
    std::string label = std::string(name) + ":";
    // Labels are padded to 20 characters so the values line up: "mouse_x:" (8 characters) gets 12
    // spaces, and a longer label is kept whole.
    if (label.size() < 20) label.resize(20, ' ');
    page += label + value + "\r\n";
}

void AddGroup(Game& game, CInstance* inst, std::string& page, std::initializer_list<std::string_view> names) {
    // An empty page means this is the first group, which gets no separator before it.
    if (!page.empty()) page += std::string(32, '_') + "\r\n";
    for (std::string_view name : names) {
        const int32_t index = game.script.builtins.Find(name);
        RValue v;
        const RBuiltInVariable* b = game.script.builtins.At(index);
        // When the name has no entry or no getter, v stays default-constructed and is still shown.
        if (b && b->getter) b->getter(game, inst, 0, v);
        AddLine(page, name, Debug_FormatValue(v));
    }
}

}  // namespace

Debugger& Debugger_Of(Game& game) {
    if (!game.debugger) game.debugger = std::make_shared<Debugger>();
    return *game.debugger;
}

void Debug_Attach(Game& game, bool headless) {
    Debugger& d = Debugger_Of(game);
    d.headless = headless;
    // Chains onto any step_done hook already set: the previous hook runs first, then the watches
    // refresh.
    auto previousDone = game.world.hooks.step_done;
    game.world.hooks.step_done = [previousDone](Game& g) {
        if (previousDone) previousDone(g);
        Debug_RefreshWatches(g);
    };
    auto previousMessage = game.onDebugMessage;
    // The lambda holds game by reference, so it is valid only while that Game lives; each message
    // still goes to the previous hook before it is kept.
    game.onDebugMessage = [previousMessage, &game](std::string_view text) {
        if (previousMessage) previousMessage(text);
        Keep(Debugger_Of(game).messages, std::string(text));
    };
}

int64_t Debug_Round(const Game& game) {
    // For example, 100 steps run and 40 rounds held paused give round 140; with no debugger, 0 is
    // added and none is made.
    return game.world.steps_run + (game.debugger ? game.debugger->idleRounds : 0);
}

void Debug_Post(Game& game, DebugCommand command) {
    Debugger& d = Debugger_Of(game);
    // A debug line of the input file keeps no space at its ends: neither does a command, so that a
    // recorded one reads back the same.
    const size_t a = command.text.find_first_not_of(" \t\r\n");
    // For example, "  x = 1\n" becomes "x = 1", and text of only spaces becomes empty.
    command.text = a == std::string::npos
                       ? std::string()
                       : command.text.substr(a, command.text.find_last_not_of(" \t\r\n") - a + 1);
    const bool hasText = command.action == DebugAction::Exec || command.action == DebugAction::Watch ||
                         command.action == DebugAction::Select || command.action == DebugAction::Edit;
    // Dropped before onPosted, so a recording never holds an empty text command; Pause, Step, Run,
    // Restart and End pass with any text.
    if (hasText && command.text.empty()) return;
    if (d.onPosted) d.onPosted(command);
    d.pending.push_back(std::move(command));
}

void Debug_Service(Game& game) {
    Debugger& d = Debugger_Of(game);
    // Run and Restart come back here only once the game pauses again or ends, having served the
    // commands queued meanwhile: each is taken off the queue before it is carried out.
    while (!d.pending.empty()) {
        DebugCommand c = std::move(d.pending.front());
        d.pending.pop_front();
        // A command that had to pause the game goes back to the front, still ahead of the commands
        // posted after it.
        if (!Carry(game, c)) {
            d.pending.push_front(std::move(c));
            return;
        }
    }
}

std::string Debug_Exec(Game& game, int32_t instance, const std::string& text) {
    CInstance* self = GameSelf(game);
    // A negative id runs for the game's own instance; an id that matches nothing returns the
    // message without compiling.
    if (instance >= 0) {
        self = Instance_FindId(game, instance);
        if (!self) return "NO SUCH INSTANCE EXISTS";
    }
    // The false flag compiles the text as statements, held only for this call; the result is
    // discarded and only the error, empty on success, is returned.
    CCode code(text, false);
    if (!code.Compile(game)) {
        std::string error = game.script.errmsg;
        game.script.errflag = false;
        return error;
    }
    RValue result;
    std::string error;
    Evaluate(game, code, self, result, error);
    return error;
}

void Debug_SetWatch(Game& game, size_t index, const std::string& expr) {
    Debugger& d = Debugger_Of(game);
    if (index >= d.watches.size()) return;
    DebugWatch& w = d.watches[index];
    w.expr = expr;
    std::string error;
    w.code = CompileExpression(game, expr, error);
    w.failed = !w.code;
    // A watch that fails to compile keeps null code, so a refresh skips it and its "ERROR: " text
    // stays until its expression is set again.
    w.value = w.code ? std::string() : "ERROR: " + error;
}

void Debug_AddWatch(Game& game, const std::string& expr) {
    Debugger& d = Debugger_Of(game);
    d.watches.emplace_back();
    Debug_SetWatch(game, d.watches.size() - 1, expr);
    // A new watch shows a value at once instead of at the end of the next step.
    Debug_RefreshWatches(game);
}

void Debug_RefreshWatches(Game& game) {
    Debugger& d = Debugger_Of(game);
    for (DebugWatch& w : d.watches) {
        if (!w.code) continue;
        RValue v;
        std::string error;
        // The old value is kept so that a headless run prints only changes; those lines pass keep
        // as false and reach stdout but not the log.
        const std::string before = w.value;
        // Watches always run for the game's own instance, never for the selected one.
        w.failed = !Evaluate(game, *w.code, GameSelf(game), v, error);
        w.value = w.failed ? "ERROR: " + error : Debug_FormatValue(v);
        if (w.value != before && d.headless)
            Report(game, fmt::format("step {}: {} = {}", game.world.Run_StepCount, w.expr, w.value), false);
    }
}

std::string Debug_FormatReal(double x) {
    const double whole = std::nearbyint(x);
    if (!std::isfinite(x)) return fmt::format("{}", x);
    // whole == 0 turns -0.0, or a value such as -1e-13, into "0" instead of "-0"; 3.0000000000001
    // prints "3".
    if (std::fabs(x - whole) <= 1e-12) return fmt::format("{:.0f}", whole == 0 ? 0.0 : whole);
    std::string text;
    // For example, 1.5 stops at "1.50". For 1/3, no width comes within 1e-12, so the 10-decimal
    // text "0.3333333333" is returned.
    for (int decimals = 2; decimals <= 10; decimals += 2) {
        text = fmt::format("{:.{}f}", x, decimals);
        if (std::fabs(std::strtod(text.c_str(), nullptr) - x) <= 1e-12) break;
    }
    return text;
}

std::string Debug_FormatValue(const RValue& v) {
    // Any value that is not a string is shown as a real from val.
    return v.isString() ? v.str() : Debug_FormatReal(v.val);
}

std::string Debug_GlobalPage(Game& game) {
    std::string page;
    AddGroup(game, nullptr, page,
             {"mouse_x", "mouse_y", "mouse_button", "mouse_lastbutton", "keyboard_key", "keyboard_lastkey",
              "keyboard_lastchar", "keyboard_string"});
    AddGroup(game, nullptr, page,
             {"score", "lives", "health", "room", "room_width", "room_height", "room_speed",
              "room_persistent", "cursor_sprite"});
    AddGroup(game, nullptr, page,
             {"working_directory", "temp_directory", "program_directory", "secure_mode", "error_occurred",
              "error_last"});
    return page;
}

CInstance* Debug_FindInstance(Game& game, const std::string& which) {
    char* end = nullptr;
    const long id = std::strtol(which.c_str(), &end, 10);
    // Only text that is wholly digits is an id: "12" finds id 12, while "12a" or "" goes to the
    // object-name lookup.
    if (!which.empty() && end && *end == '\0') return Instance_FindId(game, static_cast<int32_t>(id));
    const int32_t obj = game.world.objects.Find(which);
    // An object name designates that object's first instance (index 0).
    return obj < 0 ? nullptr : Instance_FindNth(game, obj, 0);
}

std::string Debug_InstancePage(Game& game, const std::string& which) {
    CInstance* inst = Debug_FindInstance(game, which);
    // Returns the same message as Debug_Exec in place of a page.
    if (!inst) return "NO SUCH INSTANCE EXISTS";
    std::string page;
    AddGroup(
        game, inst, page,
        {"x", "y", "direction", "speed", "hspeed", "vspeed", "friction", "gravity", "gravity_direction"});
    AddGroup(game, inst, page,
             {"id", "object_index", "sprite_index", "image_index", "image_single", "image_speed",
              "image_xscale", "image_yscale", "mask_index", "solid", "visible", "persistent", "depth"});
    AddGroup(game, inst, page, {"path_index", "path_position", "path_orientation", "path_scale"});
    return page;
}

}  // namespace brindle
