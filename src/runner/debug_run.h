#pragma once
// A game run under the debug window: the debug lines of the input script, the rounds in which a
// paused game waits for the window, and the profile of `brindle run --profile`.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "debug/debugger.h"

namespace brindle {

struct Game;

// "STEP debug ACTION [TEXT]" lines of the input format, by the loop round they come before.
using DebugScript = std::multimap<int64_t, DebugCommand>;

// The debug lines of an input file (other lines are left to their own readers); on failure error
// receives "line N: what is wrong".
std::optional<DebugScript> DebugScript_Parse(const std::string& text, std::string& error);
// A command as the debug line that gives it back at that loop round.
std::string DebugScript_Line(int64_t round, const DebugCommand& command);

// Feeds a loop round's scripted input: called with the round number, true when the script holds
// anything for a later round.
struct DebugFeed {
    std::function<void(int64_t round)> apply;
    std::function<bool(int64_t round)> more_after;
};

// While the debug window holds the game paused: rounds without a step, each applying its input
// and the window's commands and showing the last frame with the overlay. Returns when the game
// runs to its end or is ended. Headless, a paused game whose script has nothing more ends.
void DebugRun_WhilePaused(Game& game, const DebugFeed& feed);

// Makes the profiler: taken for the whole run when file is not empty, else only while the overlay
// is shown.
void DebugRun_StartProfile(Game& game, bool whole);
// Writes the profile of the run; false (with a message on standard error) when it cannot.
bool DebugRun_WriteProfile(Game& game, const std::string& file);
// The profile follows the overlay: timing only while it is shown (debug mode without --profile).
void DebugRun_SyncProfile(Game& game);

}  // namespace brindle
