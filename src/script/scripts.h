#pragma once
// The script table: reading it from the game data, compiling it, and running a program the way
// brindle exec does.
#include <string>
#include <vector>

namespace brindle {

struct Game;

constexpr int32_t kScriptRecordVersion = 800;

// Registers every built-in function and variable; once, before any code is compiled.
void Script_Init(Game& game);
// Fills the script table from the game data's script records; false on a bad record.
bool Script_LoadAll(Game& game);
// Compiles every existing script in table order; the first failure is a fatal error.
bool Script_CompileAll(Game& game);
// The "Compiling scripts" preparing stage: load the table when not yet done, then compile.
bool Script_PrepareAll(Game& game);

// Compiles `text` as a program and runs it for a temporary instance outside any room, with
// `args` as string arguments. Errors go through the game's error host. Returns the exit status:
// 0, or 1 when the program did not compile or any error was reported.
int Script_RunProgram(Game& game, const std::string& text, bool from_file,
                      const std::vector<std::string>& args);

}  // namespace brindle
