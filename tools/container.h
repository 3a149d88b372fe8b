#pragma once
// Writing the game-data container: the exact inverse of the loader (runner/gamedata.h).
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "game/gamedata.h"

namespace brindle::tools {

struct ContainerOptions {
    // The runtime image the game data is appended to; it is padded with zero bytes up to the
    // search start. Empty: the file is all padding before the game data.
    std::span<const uint8_t> runnerImage;
    uint32_t seed = 0;                       // 0: random scramble and filler
    int32_t headerVersion = kHeaderVersion;  // tests write others to see them refused
    size_t dataStart = kGameDataSearchStart;  // where the game data begins (the fuzzer uses 0)
};

class BuildError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The section block's plain content (before scrambling): filler, flags, id, GUID, 16 sections.
CStream Container_WriteSections(const GameFileContents& c, std::mt19937& rng);
// The header body (everything after the header version word: date, debug, time, settings, library
// file, section block), unencoded.
CStream Container_WriteBody(const GameFileContents& c, std::mt19937& rng);
// Pads the runner image, adds markers, decoding words and the masked header version, appends
// body and encodes it. Fuzzers use it to reach the parser with any body.
std::vector<uint8_t> Container_Wrap(std::span<const uint8_t> body, const ContainerOptions& options,
                                    std::mt19937& rng);
// The whole file. Throws BuildError when the runner image does not fit before the search start.
std::vector<uint8_t> Container_Write(const GameFileContents& c, const ContainerOptions& options = {});

}  // namespace brindle::tools
