#include "runner/debug_run.h"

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

constexpr NamedAction kActions[] = {
    {"pause", DebugAction::Pause, false}, {"step", DebugAction::Step, false},
    {"run", DebugAction::Run, false},     {"restart", DebugAction::Restart, false},
    {"end", DebugAction::End, false},     {"exec", DebugAction::Exec, true},
    {"watch", DebugAction::Watch, true},  {"select", DebugAction::Select, true},
};

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// One line; an error text, empty when the line is fine or no debug line.
std::string ParseDebugLine(const std::string& line, DebugScript& out) {
    std::istringstream in(line);
    int64_t step = -1;
    std::string device, action;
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
        out.emplace(step, DebugCommand{a.action, rest});
        return {};
    }
    return "debug action must be pause, step, run, restart, end, exec, watch or select";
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

void DebugRun_WhilePaused(Game& game, const DebugFeed& feed, int64_t& idleRounds) {
    World& w = game.world;
    const bool headless = Debugger_Of(game).headless;
    while (game.Run_Running && game.Run_Paused && !platform::Signals_EndPending()) {
        const int64_t round = w.steps_run + idleRounds;
        feed.apply(round);
        DebugRun_SyncProfile(game);
        Debug_Service(game);
        if (!game.Run_Running || !game.Run_Paused) continue;
        if (w.steps_run + idleRounds != round) continue;  // a step used the round
        if (headless && !feed.more_after(round) && Debugger_Of(game).pending.empty()) {
            // Nothing can resume the game any more: it ends as the window's End would.
            std::printf("[debug] the input ends while the game is paused: end\n");
            Run_Stop(game);
            break;
        }
        idleRounds += 1;
        Graphics_Repaint(game);
        Run_Wait(game, 1000000 / 30);
    }
}

void DebugRun_StartProfile(Game& game, bool whole) {
    Debugger& d = Debugger_Of(game);
    if (d.profiler) return;
    d.profiler = std::make_unique<Profiler>();
    d.profileWhole = whole;
    if (whole) d.profiler->Start(game);
    WorldHooks& h = game.world.hooks;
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
    if (d.shown && !on) d.profiler->Start(game);
    if (!d.shown && on) d.profiler->Stop(game);
}

bool DebugRun_WriteProfile(Game& game, const std::string& file) {
    Debugger& d = Debugger_Of(game);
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
