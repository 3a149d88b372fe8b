/*
 * Checks the preparation stages from Prepare_Stages, which Prepare_Run runs in order, reporting
 * each stage's percentage to the load UI and returning the first failing stage's message.
 */
#include "runner/prepare.h"

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/load_ui.h"

namespace brindle {
namespace {

struct RecordingUI : NullLoadUI {
    std::vector<int> progress;
    void Progress(int percent, std::string_view) override { progress.push_back(percent); }
};

TEST(Prepare, StagesRunInOrderAndTheFirstFailureStops) {
    Game game;
    RecordingUI ui;
    std::vector<PrepareStage> stages = Prepare_Stages();
    ASSERT_EQ(stages.size(), 10u);
    EXPECT_EQ(stages.front().text, "Extracting included files");
    EXPECT_FALSE(Prepare_Run(game, ui, stages).has_value());
    EXPECT_EQ(ui.progress, (std::vector<int>{50, 55, 60, 61, 62, 70, 72, 80, 90, 100}));
    // The fifth stage reports 62; making its work fail stops the run there, so no later stage
    // reports progress.
    stages[4].work = [](Game&) { return false; };
    ui.progress.clear();
    EXPECT_EQ(Prepare_Run(game, ui, stages), "Failed to compile the scripts.");
    EXPECT_EQ(ui.progress.back(), 62);
}

}  // namespace
}  // namespace brindle
