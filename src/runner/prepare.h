#pragma once
// The preparing stages that run after the game data is read: each shows its progress and text
// on the loading form, then does its work; a failing stage shows its failure text and stops
// start-up. Subsystems plug their work into the table in prepare.cpp.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

struct Game;
class LoadUI;

struct PrepareStage {
    int progress;
    std::string text;
    std::function<bool(Game&)> work;
    std::string failure;  // empty: the stage reports its own failures
};

// The stages in their fixed order, from "Extracting included files" to "Ready".
std::vector<PrepareStage> Prepare_Stages();

// Runs the stages in order; the failure text of the first stage that fails, or none.
std::optional<std::string> Prepare_Run(Game& game, LoadUI& ui, const std::vector<PrepareStage>& stages);

}  // namespace brindle
