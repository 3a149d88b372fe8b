/*
 * Reads and writes the debug lines of an input script, drives the rounds in which a paused game
 * waits for the debug window, and runs the profiler. DebugScript_Parse and DebugScript_Line both
 * go through kActions, so a line written from a command parses back to it. DebugRun_WhilePaused
 * takes over when the game loop returns with the game still paused. The profiler's hooks chain
 * onto the world's existing ones, and DebugRun_SyncProfile starts or stops an overlay-only profile
 * to match the window.
 */
#include "runner/debug_run.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "debug/profiler.h"
#include "game/game.h"
#include "graphics/display.h"
#include "platform/signals.h"
#include "world/run.h"

namespace brindle {

namespace {

struct NamedAction {
    const char* name;
    DebugAction action;
    bool text;  // the rest of the line is its text
};

// Each action's name, its enum value and whether it takes the rest of the line as text; parsing
// and writing both scan this table in order.
constexpr NamedAction kActions[] = {
    {"pause", DebugAction::Pause, false}, {"step", DebugAction::Step, false},
    {"run", DebugAction::Run, false},     {"restart", DebugAction::Restart, false},
    {"end", DebugAction::End, false},     {"exec", DebugAction::Exec, true},
    {"watch", DebugAction::Watch, true},  {"select", DebugAction::Select, true},
    {"edit", DebugAction::Edit, true},
};

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// "N EXPR" of an edit line: the watch number (from 1) and the new expression.
bool SplitWatchNumber(DebugCommand& c) {
    size_t used = 0;
    long n = 0;
    try {
        // std::stol skips leading blanks and reports in used how many characters it read: for "2 x
        // + 1", n is 2, used is 1 and c.text[1] is a space, so the expression becomes "x + 1";
        // "2x" fails the space test.
        n = std::stol(c.text, &used);
    } catch (const std::exception&) {
        return false;
    }
    const std::string expr = Trim(c.text.substr(used));
    if (n < 1 || n > INT32_MAX || used == 0 || expr.empty() ||
        !std::isspace(static_cast<unsigned char>(c.text[used])))
        return false;
    c.watch = static_cast<int32_t>(n);
    c.text = expr;
    return true;
}

// One line; an error text, empty when the line is fine or no debug line.
std::string ParseDebugLine(const std::string& line, DebugScript& out) {
    std::istringstream in(line);
    int64_t step = -1;
    std::string device, action;
    // A line that does not start with a number and the word debug belongs to another parser, so it
    // yields no error.
    if (!(in >> step >> device) || device != "debug") return {};
    if (!(in >> action)) return "debug needs an action";
    for (const NamedAction& a : kActions) {
        if (action != a.name) continue;
        std::string rest;
        std::getline(in, rest);
        // Code may hold '#': only a comment after plain commands is cut.
        if (!a.text) rest = Trim(rest.substr(0, rest.find('#')));
        rest = Trim(rest);
        if (a.text && rest.empty()) return std::string("debug ") + a.name + " needs its text";
        if (!a.text && !rest.empty()) return "unexpected '" + rest + "' at the end of the line";
        DebugCommand command{a.action, rest};
        if (a.action == DebugAction::Edit && !SplitWatchNumber(command))
            return "debug edit needs a watch number and its text";
        // A multimap keeps commands of the same round in the order their lines came.
        out.emplace(step, std::move(command));
        return {};
    }
    return "debug action must be pause, step, run, restart, end, exec, watch, edit or select";
}

}  // namespace

std::optional<DebugScript> DebugScript_Parse(const std::string& text, std::string& error) {
    DebugScript script;
    std::istringstream lines(text);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
        if (std::string what = ParseDebugLine(line, script); !what.empty()) {
            error = "line " + std::to_string(n) + ": " + what;
            return std::nullopt;
        }
    }
    return script;
}

std::string DebugScript_Line(int64_t round, const DebugCommand& c) {
    std::string line = std::to_string(round) + " debug ";
    for (const NamedAction& a : kActions) {
        if (a.action != c.action) continue;
        line += a.name;
        // An edit line carries its watch number before the text, as SplitWatchNumber expects:
        // round 5, watch 2 and text "x" give "5 debug edit 2 x".
        if (c.action == DebugAction::Edit) line += " " + std::to_string(c.watch);
        if (a.text) line += " " + c.text;
        break;
    }
    // A line holds one command: a line break in its text (which no source makes) reads as a space.
    std::replace_if(
        line.begin(), line.end(), [](char ch) { return ch == '\n' || ch == '\r'; }, ' ');
    return line;
}

void DebugRun_WhilePaused(Game& game, const DebugFeed& feed) {
    Debugger& d = Debugger_Of(game);
    while (game.Run_Running && game.Run_Paused && !platform::Signals_EndPending()) {
        const int64_t round = Debug_Round(game);
        // apply gets the same round again until a step advances it; the feed from Harness_Run
        // feeds nothing for a round it has already applied.
        feed.apply(round);
        DebugRun_SyncProfile(game);
        Debug_Service(game);
        if (!game.Run_Running || !game.Run_Paused) continue;
        if (Debug_Round(game) != round) continue;  // a step used the round
        if (d.headless && !feed.more_after(round) && d.pending.empty()) {
            // Nothing can resume the game any more: it ends as the window's End would.
            std::printf("[debug] the input ends while the game is paused: end\n");
            Run_Stop(game);
            break;
        }
        d.idleRounds += 1;
        Graphics_Repaint(game);
        // Waits 1000000 / 30, that is 33333, between idle rounds, after repainting the last frame.
        Run_Wait(game, 1000000 / 30);
    }
}

void DebugRun_StartProfile(Game& game, bool whole) {
    Debugger& d = Debugger_Of(game);
    // A second call keeps the first profiler and its mode, so the hooks are chained only once.
    if (d.profiler) return;
    d.profiler = std::make_unique<Profiler>();
    d.profileWhole = whole;
    if (whole) d.profiler->Start(game);
    WorldHooks& h = game.world.hooks;
    // Each hook calls the one it replaces first, then looks the profiler up anew, so it does
    // nothing once the debugger or the profiler is gone.
    h.before_step = [previous = h.before_step](Game& g) {
        if (previous) previous(g);
        if (g.debugger && g.debugger->profiler) g.debugger->profiler->StepBegin();
    };
    h.step_done = [previous = h.step_done](Game& g) {
        if (previous) previous(g);
        if (g.world.profile && g.debugger && g.debugger->profiler) g.debugger->profiler->StepDone(g);
    };
}

void DebugRun_SyncProfile(Game& game) {
    Debugger& d = Debugger_Of(game);
    if (!d.profiler || d.profileWhole) return;
    const bool on = game.world.profile != nullptr;
    // An overlay-only profile follows the window: it starts when the overlay is shown and
    // world.profile is unset, and stops when the overlay is hidden and world.profile is set.
    if (d.shown && !on) d.profiler->Start(game);
    if (!d.shown && on) d.profiler->Stop(game);
}

bool DebugRun_WriteProfile(Game& game, const std::string& file) {
    Debugger& d = Debugger_Of(game);
    // With no profiler there is nothing to write, which counts as success.
    if (!d.profiler) return true;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << d.profiler->Json(game);
    if (!out.flush()) {
        std::fprintf(stderr, "Cannot write the profile %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace brindle
