/*
 * Drives a game run from an input script. Each line names a step, a key or mouse device and an
 * action, and is parsed into events grouped by step. A before-step hook then feeds each step's
 * events into the input state just before that step runs. Run_Game also applies a fixed seed and a
 * step limit from the options and returns the exit code.
 */
#include "world/harness.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "functions/random.h"
#include "runner/game.h"
#include "world/run.h"

namespace brindle {

namespace {

struct NamedKey {
    const char* name;
    int32_t code;
};

constexpr NamedKey kKeyNames[] = {
    {"backspace", 8}, {"tab", 9},     {"enter", 13}, {"shift", 16},  {"control", 17},  {"alt", 18},
    {"pause", 19},    {"escape", 27}, {"space", 32}, {"pageup", 33}, {"pagedown", 34}, {"end", 35},
    {"home", 36},     {"left", 37},   {"up", 38},    {"right", 39},  {"down", 40},     {"insert", 45},
    {"delete", 46},   {"f1", 112},    {"f2", 113},   {"f3", 114},    {"f4", 115},      {"f5", 116},
    {"f6", 117},      {"f7", 118},    {"f8", 119},   {"f9", 120},    {"f10", 121},     {"f11", 122},
    {"f12", 123},
};

// Accepts several forms. A single letter is read without case ('a' gives 65, as 'A' does), and a
// digit or capital gives its own character code. A name from kKeyNames gives its listed code. A
// decimal code from 0 to 255 must fill the whole word: '65' gives 65, but '65x' stops at 'x' and
// is rejected.
std::optional<int32_t> ParseKey(const std::string& word) {
    if (word.size() == 1) {
        const char c = word[0];
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    }
    for (const NamedKey& k : kKeyNames)
        if (word == k.name) return k.code;
    // stoi throws on words that do not start with a number or that overflow; both cases fall
    // through to no key.
    try {
        size_t used = 0;
        const int code = std::stoi(word, &used);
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
    // A missing or negative step ends the line here, before any event is stored.
    if (!(in >> step) || step < 0) return "a step number (0 or more) must come first";
    if (!(in >> device >> action)) return "expected a device and an action after the step";
    using platform::EventKind;
    platform::Event ev;
    if (device == "key") {
        std::string keyword;
        if (!(in >> keyword)) return "expected a key";
        auto key = ParseKey(keyword);
        if (!key) return "unknown key '" + keyword + "'";
        ev.key = *key;
        if (action == "down" || action == "up") {
            ev.kind = action == "down" ? EventKind::KeyDown : EventKind::KeyUp;
        } else if (action == "tap") {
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
    } else {
        return "device must be key or mouse";
    }
    // Any token left over makes the whole line an error.
    if (in >> extra) return "unexpected '" + extra + "' at the end of the line";
    out[step].push_back(ev);
    return {};
}

}  // namespace

std::optional<InputScript> InputScript_Parse(const std::string& text, std::string& error) {
    InputScript script;
    std::istringstream lines(text);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
        // Text from a '#' to the end of the line is dropped. Lines left with only spaces, tabs or
        // carriage returns are skipped, but they still count toward the line numbers in errors.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (std::string what = ParseLine(line, script); !what.empty()) {
            // The first bad line stops the parse; the error names its line, counted from 1.
            error = "line " + std::to_string(n) + ": " + what;
            return std::nullopt;
        }
    }
    return script;
}

int Run_Game(Game& game, const WorldRunOptions& options) {
    World& w = game.world;
    // Shared so that the hook installed below keeps the script alive while it is stored. With no
    // input file the script stays empty and the hook applies nothing.
    auto script = std::make_shared<InputScript>();
    if (!options.inputFile.empty()) {
        std::ifstream file(options.inputFile, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "Cannot read the input file %s\n", options.inputFile.c_str());
            return kExitUsage;
        }
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        auto parsed = InputScript_Parse(text.str(), error);
        if (!parsed) {
            std::fprintf(stderr, "%s: %s\n", options.inputFile.c_str(), error.c_str());
            return kExitUsage;
        }
        *script = std::move(*parsed);
    }
    w.options.opt_createfirst = game.settings.opt_createfirst;
    w.options.opt_freeze = game.settings.opt_freeze;
    if (options.seed) Random_FixSeed(game, *options.seed);
    // A negative frame count leaves max_steps as it was; larger counts are clipped to the int32
    // range.
    if (options.frames >= 0) w.max_steps = static_cast<int32_t>(std::min<int64_t>(options.frames, INT32_MAX));
    auto previous = w.hooks.before_step;
    // Chains onto any hook already installed, which runs first. Then every event scheduled for the
    // current steps_run is applied in file order.
    w.hooks.before_step = [script, previous](Game& g) {
        if (previous) previous(g);
        auto it = script->find(g.world.steps_run);
        if (it == script->end()) return;
        for (const platform::Event& ev : it->second) Input_Apply(g.world.input, ev);
    };
    // A bounded run of no steps still starts and ends the game.
    if (w.max_steps == 0) {
        game.Run_Running = true;
        Run_GameStart(game);
        // An abort requested during game start is kept, so the exit code below reports it;
        // otherwise the run is asked to end at once.
        if (game.Run_NewRoom != kRequestAbort) game.Run_NewRoom = kRequestEnd;
        Run_HandleRequest(game);
        Run_GameEnd(game);
    } else {
        Run_Game(game);
    }
    return game.Run_NewRoom == kRequestAbort ? kExitFatal : kExitClean;
}

}  // namespace brindle
