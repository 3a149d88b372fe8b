#pragma once
// The debug window: it pauses, steps, runs, restarts and ends the game, keeps watches (expressions
// evaluated at the end of every step), shows the built-in variables and the instances, runs code
// for the game or an instance, and keeps the game's debug messages. The overlay (overlay.h) draws
// it over the game; headless runs drive it through the input script.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brindle {

struct Game;
struct CInstance;
class CCode;
struct RValue;
class Profiler;

enum class DebugAction { Pause, Step, Run, Restart, End, Exec, Watch, Select, Edit };

struct DebugCommand {
    DebugAction action = DebugAction::Pause;
    std::string text;   // code of Exec, expression of Watch and Edit, instance of Select
    int32_t watch = 0;  // Edit: the watch that takes the new expression, counted from 1
};

struct DebugWatch {
    std::string expr;
    std::shared_ptr<CCode> code;  // null when the expression does not compile
    std::string value;            // the last value in the display format, or the error
    bool failed = false;
};

struct DebugOverlay;  // overlay.cpp

struct Debugger {
    bool shown = true;      // the overlay is visible (F12)
    bool headless = false;  // command results are printed, and watch changes too
    std::deque<DebugCommand> pending;
    std::vector<DebugWatch> watches;
    std::vector<std::string> messages;  // the "Messages" panel
    std::vector<std::string> log;       // results of executed code and of commands
    int32_t selected = -1;              // instance id of the instance page and of exec; -1 none
    std::unique_ptr<Profiler> profiler;
    bool profileWhole = false;  // --profile: the whole run is timed, whether shown or not
    std::shared_ptr<DebugOverlay> overlay;
    // Code run "for the game" runs for this instance of no object, as room creation code does.
    std::shared_ptr<CInstance> gameSelf;
    // Loop rounds in which the window held the game paused: the input file's STEP counts them.
    int64_t idleRounds = 0;
    // Every command as it is posted, whatever its source (--record writes it as a debug line).
    std::function<void(const DebugCommand&)> onPosted;
    // The input file holds debug lines: its own key and mouse lines then issue no commands
    // through the window's keys and buttons, so a recorded run does not repeat them.
    bool scriptCommands = false;
    bool feedingScript = false;  // the events being handled come from the input file
};

// The debugger of the game, made on first use.
Debugger& Debugger_Of(Game& game);

// Debug mode: the watches refresh at the end of every step and the messages are kept.
void Debug_Attach(Game& game, bool headless);

// The loop round the game is in: steps run plus rounds spent paused.
int64_t Debug_Round(const Game& game);

// Queues a command (its text trimmed; a text command without text is dropped); Debug_Service
// carries it out between steps.
void Debug_Post(Game& game, DebugCommand command);
// Carries out the queued commands. Never called inside a step.
void Debug_Service(Game& game);

// Runs code for the instance (id; -1 the game); "" or the error.
std::string Debug_Exec(Game& game, int32_t instance, const std::string& code);
void Debug_AddWatch(Game& game, const std::string& expr);
void Debug_SetWatch(Game& game, size_t index, const std::string& expr);
void Debug_RefreshWatches(Game& game);

// The display format: a string unchanged; a real without decimals when it is within 1e-12 of an
// integer, else with the fewest of 2, 4, 6, 8 or 10 decimals within 1e-12.
std::string Debug_FormatValue(const RValue& v);
std::string Debug_FormatReal(double x);
// The fixed pages of built-in variables, lines ended by CR LF, groups between lines of 32
// underscores. The instance page takes an instance id or an object name.
std::string Debug_GlobalPage(Game& game);
std::string Debug_InstancePage(Game& game, const std::string& which);
// The instance that an id or an object name designates (the first of that object); null if none.
CInstance* Debug_FindInstance(Game& game, const std::string& which);

}  // namespace brindle
