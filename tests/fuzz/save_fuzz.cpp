// libFuzzer target for saved games: arbitrary bytes loaded into a running game (two rooms, one
// persistent, with instances). After an input that loaded, the game goes back to the state it
// had at start, from a save made then, so every input meets the same game.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runner/families.h"
#include "save_fixture.h"
#include "script/functions.h"
#include "world/savegame_game.h"

using namespace brindle;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Builtins_Install(Builtins_Tables());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SaveFixture* f = new SaveFixture();
    if (Game_LoadFromBytes(f->game, std::vector<uint8_t>(data, data + size), "fuzz.sav")) {
        // What loaded must save again, and the game goes back to its start.
        (void)Game_SaveToBytes(f->game);
        Game_LoadFromBytes(f->game, f->start, "start.sav");
    }
    // The error dialog's text gathers every error of a game; here it would grow with every input
    // that fails to load (and slow each next one down), so each input starts without it.
    f->game.script.error_occurred = false;
    f->game.script.memo.clear();
    return 0;
}
