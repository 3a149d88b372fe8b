// libFuzzer target for the game-data loader. The input is used three ways, chosen by its first
// byte, so that the fuzzer reaches the parsers behind the check word and the scrambling:
//   0: a whole game file (only the check word stands between it and the parser);
//   1: a header body (after the header version), wrapped in a valid container;
//   2: a plain section block, read directly.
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
    if (mode == 0) {
        std::vector<uint8_t> file(kGameDataSearchStart, 0);
        file.insert(file.end(), rest.begin(), rest.end());
        (void)GameFile_Read(std::move(file), out, ui);
    } else if (mode == 1) {
        std::mt19937 rng(1);
        (void)GameFile_Read(tools::Container_Wrap(rest, tools::ContainerOptions{}, rng), out, ui);
    } else {
        CStream block(rest);
        (void)Runner_ReadSections(block, out, ui);
    }
    return 0;
}
