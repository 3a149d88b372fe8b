// libFuzzer target for the compiler and the interpreter: the input is a program, compiled and run
// on a fresh game with a bound on loop rounds (endless loops end with an error). Output of the
// debug functions is thrown away.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::freopen("/dev/null", "w", stdout);
    Builtins_Install(Builtins_Tables());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    auto game = std::make_unique<Game>();
    game->script.error_host = &g_host;
    game->onDebugMessage = [](std::string_view) {};
    Script_Init(*game);
    game->script.loop_rounds_left = 20000;
    const std::string code(reinterpret_cast<const char*>(data), size);
    (void)Script_RunProgram(*game, code, false, {});
    return 0;
}
