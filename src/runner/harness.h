#pragma once
// Running a loaded game from the command line: a bounded, deterministic headless run (virtual
// clock, fixed seed, scripted input) or an open-ended one, with an exit status that tells how it
// ended.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/events.h"

namespace brindle {

struct Game;
struct RunOptions;

struct HarnessOptions {
    bool headless = false;
    int64_t frames = -1;          // at most this many steps; -1: until the game ends
    std::optional<int64_t> seed;  // fixed random seed
    std::string inputFile;        // scripted input (docs/input-format.md)
    bool debug = false;           // the debug window, whatever the game data says
    std::string profileFile;      // the profile of the whole run, as JSON
};

// Exit statuses of `brindle run`.
constexpr int kExitClean = 0;
constexpr int kExitUsage = 1;        // bad arguments or a bad input file
constexpr int kExitLoadFailure = 2;  // the game data could not be read or prepared
constexpr int kExitFatal = 3;        // the game ended through a fatal error

// Scripted input: the platform's event records, each applied just before the step with that
// index (0 = the first step).
using InputScript = std::map<int64_t, std::vector<platform::Event>>;

// One event as a line of the input format, tagged with the step it comes before; empty for the
// events the format does not carry (window repaints and size changes).
std::string InputScript_Line(int64_t step, const platform::Event& e);

// Parses the input format; on failure error receives "line N: what is wrong".
std::optional<InputScript> InputScript_Parse(const std::string& text, std::string& error);

// Game start, the loop and game end with the options applied. Returns the exit status.
int Harness_Run(Game& game, const HarnessOptions& options);
// The same with the options of `brindle run` (frames, seed, scripted input).
int Harness_RunGame(Game& game, const RunOptions& options);

}  // namespace brindle
