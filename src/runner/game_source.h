#pragma once
// A game that is built rather than read from a file (a project folder), and that may be replaced
// while it runs when its files change.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

class GameSource {
  public:
    virtual ~GameSource() = default;
    // The game data to start now; nothing when there is none (the source has said why).
    virtual std::optional<std::vector<uint8_t>> Take() = 0;
    // Looked at between steps and during waits: true when new game data is ready to replace
    // the running game. Never waits for long.
    virtual bool Poll() = 0;
    // What the last rebuild found wrong, shown over the game that runs on; empty after a build.
    virtual const std::vector<std::string>& Problems() const = 0;
    // Whether changes are watched at all (`--watch`): only then does a game end for a new one.
    virtual bool Watching() const = 0;
};

}  // namespace brindle
