// libFuzzer target for the compiler and the interpreter: the input is a program, compiled and run
// on a fresh game with a bound on loop rounds (endless loops end with an error). Output of the
// debug functions is thrown away.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "game/game.h"
#include "runner/families.h"
#include "script/functions.h"
#include "script/scripts.h"

using namespace brindle;

namespace {

class QuietHost : public ErrorHost {
  public:
    bool ShowErrorDialog(std::string_view, std::string_view, bool) override { return true; }
};

QuietHost g_host;

// The registries of built-in functions and variables are the same for every game and running code
// never changes them: they are built once and handed from one input's game to the next.
struct Registries {
    FunctionRegistry functions;
    BuiltInVariableRegistry builtins;
    int32_t argument0 = -1;
    int32_t argument = -1;
};
Registries* g_registries = nullptr;

void Lend(Registries& r, ScriptRuntime& rt) {
    rt.functions = std::move(r.functions);
    rt.builtins = std::move(r.builtins);
    rt.argument0_index = r.argument0;
    rt.argument_array_index = r.argument;
}

void TakeBack(ScriptRuntime& rt, Registries& r) {
    r.functions = std::move(rt.functions);
    r.builtins = std::move(rt.builtins);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::freopen("/dev/null", "w", stdout);
    Builtins_Install(Builtins_Tables());
    Game game;
    Script_Init(game);
    g_registries = new Registries{std::move(game.script.functions), std::move(game.script.builtins),
                                  game.script.argument0_index, game.script.argument_array_index};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    auto game = std::make_unique<Game>();
    Lend(*g_registries, game->script);
    game->script.error_host = &g_host;
    game->onDebugMessage = [](std::string_view) {};
    Script_Init(*game);
    game->script.loop_rounds_left = 20000;
    const std::string code(reinterpret_cast<const char*>(data), size);
    (void)Script_RunProgram(*game, code, false, {});
    TakeBack(game->script, *g_registries);
    return 0;
}
