#pragma once
// A project folder as the game of `brindle run`: built in memory, and with --watch rebuilt when
// one of its files changes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_watch.h"
#include "runner/game_source.h"

namespace brindle::app {

// The one place a project becomes game data for `brindle run`. Throws (BuildError and the like)
// with a message naming the file at fault; warnings receive what builds but may not work.
std::vector<uint8_t> Project_BuildInMemory(const std::filesystem::path& dir,
                                           std::vector<std::string>& warnings);

class ProjectSource : public GameSource {
  public:
    ProjectSource(std::filesystem::path dir, bool watch);
    // The first build, and the watch with --watch. False when there is nothing to run: the
    // build failed and nothing is watched (the errors are on standard error), or the watch
    // could not start.
    bool Start();

    std::optional<std::vector<uint8_t>> Take() override;
    bool Poll() override;
    const std::vector<std::string>& Problems() const override { return problems_; }
    bool Watching() const override { return watching_; }

  private:
    // Builds the project; true when it built into game data that differs from the last.
    bool Rebuild();
    void TellNote();

    std::filesystem::path dir_;
    bool watching_;
    platform::FolderWatch watch_;
    platform::Debounce debounce_;
    std::vector<uint8_t> last_;                  // the game data of the last good build
    std::optional<std::vector<uint8_t>> ready_;  // game data not yet started
    std::vector<std::string> problems_;
    std::string toldNote_;  // the watch's note already told
};

}  // namespace brindle::app
