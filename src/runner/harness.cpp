/*
 * Runs a loaded game under test control: scripted input, a fixed seed, a step limit, the debug
 * window and a profile. An input file is parsed twice, by InputScript_Parse for key, mouse and
 * window events and by DebugScript_Parse for debug lines, and both go into one ScriptFeed that a
 * before_step hook applies each round. InputScript_Line writes an event back in the form ParseLine
 * reads. Harness_Run sets its hook before AttachDebug and the profiler wrap it, so in each step
 * the script's input comes first, then the debug window is served, then the profiler's step
 * begins.
 */
#include "runner/harness.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "debug/overlay.h"
#include "debug/profiler.h"
#include "game/game.h"
#include "graphics/graphics.h"
#include "runner/debug_run.h"
#include "runner/runner.h"
#include "world/random.h"
#include "world/run.h"

namespace brindle {

namespace {

struct NamedKey {
    const char* name;
    int32_t code;
};

// The names the parser accepts and the only names UnknownKey suggests; lookup is case-insensitive
// through Lower.
constexpr NamedKey kKeyNames[] = {
    {"backspace", 8}, {"tab", 9},     {"enter", 13}, {"shift", 16},  {"control", 17},  {"alt", 18},
    {"pause", 19},    {"escape", 27}, {"space", 32}, {"pageup", 33}, {"pagedown", 34}, {"end", 35},
    {"home", 36},     {"left", 37},   {"up", 38},    {"right", 39},  {"down", 40},     {"insert", 45},
    {"delete", 46},   {"f1", 112},    {"f2", 113},   {"f3", 114},    {"f4", 115},      {"f5", 116},
    {"f6", 117},      {"f7", 118},    {"f8", 119},   {"f9", 120},    {"f10", 121},     {"f11", 122},
    {"f12", 123},
};

// Other names people type for the same keys.
constexpr NamedKey kKeyAliases[] = {
    {"esc", 27},  {"ctrl", 17},  {"return", 13}, {"del", 46},
    {"ins", 45},  {"pgup", 33},  {"pgdn", 34},   {"bksp", 8},
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Levenshtein distance kept in one row: row[j] holds the cost for the first j characters of b, and
// diag the value from the previous row. "rigth" against "right" gives 2, two substitutions, since
// a swap is not a single step.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// "unknown key 'rigth' (did you mean 'right'?)": the nearest key name, when one is near.
std::string UnknownKey(const std::string& word) {
    std::string message = "unknown key '" + word + "'";
    const std::string lower = Lower(word);
    const char* best = nullptr;
    // Starting at 3 means only names at distance 1 or 2 are offered; a tie keeps the earlier name
    // in kKeyNames, and aliases are never suggested.
    size_t bestDistance = 3;
    for (const NamedKey& k : kKeyNames) {
        const size_t d = EditDistance(lower, k.name);
        if (d < bestDistance) {
            best = k.name;
            bestDistance = d;
        }
    }
    if (best) message += std::string(" (did you mean '") + best + "'?)";
    return message;
}

std::optional<int32_t> ParseKey(const std::string& word) {
    // A single letter maps to its upper-case character code, so "a" and "A" both give 65, and a
    // digit maps to its own character code, so "5" gives 53, not 5.
    if (word.size() == 1) {
        const char c = word[0];
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    }
    const std::string lower = Lower(word);
    for (const NamedKey& k : kKeyNames)
        if (lower == k.name) return k.code;
    for (const NamedKey& k : kKeyAliases)
        if (lower == k.name) return k.code;
    try {
        size_t used = 0;
        const int code = std::stoi(word, &used);
        // A number counts only when stoi read the whole word and the value lies in 0 to 255: "65"
        // gives 65, while "65x" and "300" fail.
        if (used == word.size() && code >= 0 && code < 256) return code;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<int32_t> ParseButton(const std::string& word) {
    if (word == "left") return 1;
    if (word == "right") return 2;
    if (word == "middle") return 3;
    return std::nullopt;
}

// One line: STEP DEVICE ACTION [ARGS]. Returns an error text, empty when the line is fine.
std::string ParseLine(const std::string& line, InputScript& out) {
    std::istringstream in(line);
    int64_t step = -1;
    std::string device, action, extra;
    if (!(in >> step) || step < 0) return "a step number (0 or more) must come first";
    if (!(in >> device >> action)) return "expected a device and an action after the step";
    // Answers to dialogs are read by the dialogs themselves (DialogScript_Parse), the debug
    // window's commands by DebugScript_Parse.
    if (device == "dialog" || device == "debug") return {};
    using platform::EventKind;
    platform::Event ev;
    if (device == "key") {
        std::string keyword;
        if (!(in >> keyword)) return "expected a key";
        // For key char the word is a code point, not a key name, so ParseKey is skipped and key is
        // set to 0 just to pass the check.
        auto key = action == "char" ? std::optional<int32_t>(0) : ParseKey(keyword);
        if (!key) return UnknownKey(keyword);
        ev.key = *key;
        if (action == "char") {
            // A typed character: its Unicode code point.
            size_t used = 0;
            long code = -1;
            try {
                code = std::stol(keyword, &used);
            } catch (const std::exception&) {
            }
            if (used != keyword.size() || code < 0 || code > 0x10FFFF) return "key char needs a character code";
            ev.kind = EventKind::Char;
            ev.ch = static_cast<char32_t>(code);
            ev.key = 0;
        } else if (action == "down" || action == "up") {
            ev.kind = action == "down" ? EventKind::KeyDown : EventKind::KeyUp;
        } else if (action == "tap") {
            // tap becomes two events, KeyDown at this step and KeyUp one step later: "3 key tap
            // space" gives KeyDown 32 at 3, then KeyUp 32 at 4, which is pushed below with the
            // advanced step.
            ev.kind = EventKind::KeyDown;
            out[step].push_back(ev);
            ev.kind = EventKind::KeyUp;
            ++step;
        } else {
            return "key action must be down, up or tap";
        }
    } else if (device == "mouse") {
        if (action == "move") {
            ev.kind = EventKind::MouseMove;
            if (!(in >> ev.x >> ev.y)) return "mouse move needs x and y";
        } else if (action == "down" || action == "up") {
            std::string b;
            if (!(in >> b) || !ParseButton(b)) return "mouse button must be left, right or middle";
            ev.kind = action == "down" ? EventKind::MouseDown : EventKind::MouseUp;
            ev.button = *ParseButton(b);
        } else if (action == "wheel") {
            std::string dir;
            if (!(in >> dir) || (dir != "up" && dir != "down")) return "mouse wheel needs up or down";
            ev.kind = EventKind::MouseWheel;
            ev.wheel = dir == "up" ? 1 : -1;
        } else {
            return "mouse action must be move, down, up or wheel";
        }
    } else if (device == "window") {
        std::string what;
        if (action == "close") {
            ev.kind = EventKind::CloseRequest;
        } else if (action == "focus" && (in >> what) && (what == "lost" || what == "gained")) {
            ev.kind = what == "lost" ? EventKind::FocusLost : EventKind::FocusGained;
        } else {
            return "window action must be close, focus lost or focus gained";
        }
    } else {
        return "device must be key, mouse, window or dialog";
    }
    // Any word left on the line is an error, so extra text after a complete command is not quietly
    // dropped.
    if (in >> extra) return "unexpected '" + extra + "' at the end of the line";
    out[step].push_back(ev);
    return {};
}

}  // namespace

std::string InputScript_Line(int64_t step, const platform::Event& e) {
    using platform::EventKind;
    static const char* const kButtons[] = {"", "left", "right", "middle"};
    const std::string s = std::to_string(step) + " ";
    // Buttons 1 to 3 are written by name; any other number gives no line.
    const char* button = e.button >= 1 && e.button <= 3 ? kButtons[e.button] : nullptr;
    switch (e.kind) {
        case EventKind::KeyDown:
            // Keys are written as numeric codes, which ParseKey reads back through its number
            // branch.
            return s + "key down " + std::to_string(e.key);
        case EventKind::KeyUp:
            return s + "key up " + std::to_string(e.key);
        case EventKind::Char:
            return s + "key char " + std::to_string(static_cast<uint32_t>(e.ch));
        case EventKind::MouseMove:
            return s + fmt::format("mouse move {} {}", e.x, e.y);
        case EventKind::MouseDown:
            return button ? s + "mouse down " + button : std::string();
        case EventKind::MouseUp:
            return button ? s + "mouse up " + button : std::string();
        case EventKind::MouseWheel:
            // A wheel of 0 gives no line; only the sign counts, so any positive value is written
            // as up.
            return e.wheel == 0 ? std::string() : s + (e.wheel > 0 ? "mouse wheel up" : "mouse wheel down");
        case EventKind::CloseRequest:
            return s + "window close";
        case EventKind::FocusLost:
            return s + "window focus lost";
        case EventKind::FocusGained:
            return s + "window focus gained";
        default:
            return {};
    }
}

std::optional<InputScript> InputScript_Parse(const std::string& text, std::string& error) {
    InputScript script;
    std::istringstream lines(text);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
        // Everything from '#' on is a comment, and a line left blank is skipped but still counted,
        // so error line numbers match the file.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (std::string what = ParseLine(line, script); !what.empty()) {
            error = "line " + std::to_string(n) + ": " + what;
            return std::nullopt;
        }
    }
    return script;
}

namespace {

// The scripted input and debug lines of a run, applied round by round: a round is a step, or a
// moment in which the debug window holds the game paused.
struct ScriptFeed {
    InputScript input;
    DebugScript debug;
    int64_t applied = -1;

    void Apply(Game& g, int64_t round) {
        // Catches up on every round after the last applied one, so rounds the caller skipped are
        // not lost: with applied at 2 and round 5, rounds 3, 4 and 5 are fed, while a round at or
        // below applied feeds nothing.
        for (int64_t r = applied + 1; r <= round; ++r) {
            if (auto it = input.find(r); it != input.end()) {
                if (g.debugger) g.debugger->feedingScript = true;
                for (const platform::Event& ev : it->second) {
                    // A handle_event hook, when set, takes the event in place of Input_Apply.
                    if (g.world.hooks.handle_event) {
                        g.world.hooks.handle_event(g, ev);
                    } else {
                        Input_Apply(g.world.input, ev);
                    }
                }
                if (g.debugger) g.debugger->feedingScript = false;
            }
            auto [from, to] = debug.equal_range(r);
            // A round's debug commands are posted after its input, in file order.
            for (auto it = from; it != to; ++it) Debug_Post(g, it->second);
        }
        if (round > applied) applied = round;
    }
    bool MoreAfter(int64_t round) const {
        // Looks only at the largest round of each map: true while either holds a round later than
        // the one given.
        return (!input.empty() && input.rbegin()->first > round) || (!debug.empty() && debug.rbegin()->first > round);
    }
};

bool ReadScripts(const std::string& path, ScriptFeed& feed) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "Cannot read the input file %s\n", path.c_str());
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    auto parsed = InputScript_Parse(text.str(), error);
    // The debug parser runs only when the input parse succeeded, so error holds the text of the
    // first failure.
    auto debug = parsed ? DebugScript_Parse(text.str(), error) : std::nullopt;
    if (!parsed || !debug) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    feed.input = std::move(*parsed);
    feed.debug = std::move(*debug);
    return true;
}

// Debug mode: the window's commands are served at the start of every round.
void AttachDebug(Game& game, const HarnessOptions& options, bool scriptCommands) {
    game.Run_Debug = true;
    Debug_Attach(game, options.headless);
    Debugger_Of(game).scriptCommands = scriptCommands;
    if (game.graphics) {
        Overlay_Attach(game);
        // A test hook: headless frames of the overlay over the game, beside the captured ones.
        if (const char* dir = std::getenv("BRINDLE_OVERLAY_CAPTURE"); dir && *dir)
            Graphics_Of(game).overlayCaptureDir = dir;
    }
    // Without a profile file the profiler follows the overlay; with one, Harness_Run starts a
    // whole-run profile after this returns.
    if (options.profileFile.empty()) DebugRun_StartProfile(game, false);
    // The overlay's golden frames show the profile's plots: they take times that do not vary.
    Debugger& d = Debugger_Of(game);
    if (d.profiler && game.graphics && !game.graphics->overlayCaptureDir.empty()) d.profiler->UseFixedTimes();
    auto& before = game.world.hooks.before_step;
    // Wraps the hook that Harness_Run set, so a step's scripted input is applied before the window
    // is served.
    before = [previous = before](Game& g) {
        if (previous) previous(g);
        DebugRun_SyncProfile(g);
        Debug_Service(g);
    };
}

}  // namespace

int Harness_Run(Game& game, const HarnessOptions& options) {
    World& w = game.world;
    // Shared, since the before_step hook stored in the world holds it beyond this call, as does
    // the paused feed below.
    auto feed = std::make_shared<ScriptFeed>();
    if (!options.inputFile.empty() && !ReadScripts(options.inputFile, *feed)) return kExitUsage;
    w.options.opt_createfirst = game.settings.opt_createfirst;
    w.options.opt_freeze = game.settings.opt_freeze;
    if (options.seed) Random_FixSeed(game, *options.seed);
    // A negative frames value leaves max_steps as it was; counts above INT32_MAX are clamped to
    // it.
    if (options.frames >= 0) w.max_steps = static_cast<int32_t>(std::min<int64_t>(options.frames, INT32_MAX));
    w.hooks.before_step = [feed, previous = w.hooks.before_step](Game& g) {
        if (previous) previous(g);
        // The round comes from Debug_Round, the same count that DebugRun_WhilePaused feeds by.
        feed->Apply(g, Debug_Round(g));
    };
    const bool debug = options.debug || game.Run_Debug;
    // scriptCommands tells the debugger whether the input file held any debug lines.
    if (debug) AttachDebug(game, options, !feed->debug.empty());
    if (!options.profileFile.empty()) DebugRun_StartProfile(game, true);
    // A bounded run of no steps still starts and ends the game.
    if (w.max_steps == 0) {
        game.Run_Running = true;
        Run_GameStart(game);
        // An abort requested during game start stays; any other request becomes an end, handled
        // before Run_GameEnd.
        if (game.Run_NewRoom != kRequestAbort) game.Run_NewRoom = kRequestEnd;
        Run_HandleRequest(game);
        Run_GameEnd(game);
    } else {
        Run_Game(game);
    }
    if (debug) {
        const DebugFeed paused{[feed, &game](int64_t r) { feed->Apply(game, r); },
                               [feed](int64_t r) { return feed->MoreAfter(r); }};
        // Does its work only if the game is still running and paused when Run_Game returns;
        // otherwise its loop ends at once.
        DebugRun_WhilePaused(game, paused);
    }
    if (!options.profileFile.empty() && !DebugRun_WriteProfile(game, options.profileFile)) return kExitUsage;
    // An abort request at the end gives the fatal exit code; anything else gives a clean exit.
    return game.Run_NewRoom == kRequestAbort ? kExitFatal : kExitClean;
}

int Harness_RunGame(Game& game, const RunOptions& options) {
    HarnessOptions h;
    h.headless = options.headless;
    h.frames = options.frames;
    // seed is optional in both; an unset seed leaves h.seed at its default.
    if (options.seed) h.seed = *options.seed;
    h.inputFile = options.input;
    h.debug = options.debug;
    h.profileFile = options.profile;
    return Harness_Run(game, h);
}

}  // namespace brindle
