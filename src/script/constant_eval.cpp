/*
 * Connects constant definition to the script language. Constant_Evaluate compiles the value text
 * and runs it on a throwaway instance. Constant_PrepareAll packs that evaluator and a message sink
 * into ConstantHooks for Constant_DefineAll.
 */
#include "script/constant_eval.h"

#include <cstdio>
#include <string>

#include "game/game.h"
#include "script/code.h"
#include "script/constants.h"
#include "script/interpreter.h"
#include "script/scripts.h"
#include "world/instance.h"

namespace brindle {

bool Constant_Evaluate(Game& game, std::string_view text, RValue& value) {
    Script_Init(game);
    CCode code(std::string(text), true);
    bool ok = code.Compile(game);
    if (ok) {
        // The one temporary instance is both self and other, and it only knows its game, so it is
        // outside any room.
        CInstance temp;
        temp.i_game = &game;
        ok = Code_ExecuteQuiet(game, &temp, &temp, code, value);
    }
    // A failure is reported as the constant's own message, not as an error of the language.
    game.script.errflag = false;
    return ok;
}

bool Constant_PrepareAll(Game& game) {
    ConstantHooks hooks;
    hooks.evaluate = [&game](std::string_view text, RValue& out) {
        return Constant_Evaluate(game, text, out);
    };
    hooks.messageBox = [&game](std::string_view message) {
        // Without a message-box callback the message goes to standard error, flushed at once so it
        // shows before loading stops.
        if (game.onMessageBox) {
            game.onMessageBox(message);
            return;
        }
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
        std::fflush(stderr);
    };
    return Constant_DefineAll(game, hooks);
}

}  // namespace brindle
