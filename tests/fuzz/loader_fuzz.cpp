// libFuzzer target for the game-data loader. The input is used three ways, chosen by its first
// byte, so that the fuzzer reaches the parsers behind the check word and the scrambling:
//   0: a whole game file (only the check word stands between it and the parser);
//   1: a header body (after the header version), wrapped in a valid container;
//   2: a plain section block, read directly.
// The game data starts at byte 0 instead of after the runner image's padding, so no input
// carries megabytes of zeros, and each input may inflate at most 64 MiB.
#include <cstddef>
#include <cstdint>
#include <random>

#include "container.h"
#include "runner/gamedata.h"
#include "runner/load_ui.h"
#include "runner/sections.h"

using namespace brindle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 3;
    std::span<const uint8_t> rest(data + 1, size - 1);
    NullLoadUI ui;
    GameFileContents out;
    InflateBudget budget(size_t{64} << 20);
    if (mode == 0) {
        (void)GameFile_Read(std::vector<uint8_t>(rest.begin(), rest.end()), out, ui, 0);
    } else if (mode == 1) {
        std::mt19937 rng(1);
        tools::ContainerOptions options;
        options.dataStart = 0;
        (void)GameFile_Read(tools::Container_Wrap(rest, options, rng), out, ui, 0);
    } else {
        CStream block(rest);
        (void)Runner_ReadSections(block, out, ui);
    }
    return 0;
}
