#pragma once
// Compiling actions and running them in the live game: the action host over the world and the
// interpreter, the event runner the world calls, the library init code and the compile stages.
#include <cstdint>

namespace brindle {

struct Game;
struct CAction;
struct CEvent;
struct CInstance;

// Compiles one action by the rules of its kind and arguments; a failure is a fatal error.
bool Action_Compile(Game& game, CAction& action);
// Runs one action for one self/other pair; the answer for questions.
bool Action_Execute(Game& game, CInstance* self, CInstance* other, const CAction& action);
// Runs an event's action list (the world's run_event hook).
void Action_RunEvent(Game& game, CInstance* self, CInstance* other, const CEvent& event);

// The preparing stages.
bool Trigger_PrepareGame(Game& game);
bool TimeLine_CompileAll(Game& game);
bool Object_CompileAll(Game& game);
// Compiles and runs each non-empty piece of library init code once with a temporary instance.
void LibInit_Run(Game& game);

// Installs run_event, library_init and the compile hook for actions made while running.
void Actions_InstallHooks(Game& game);

}  // namespace brindle
