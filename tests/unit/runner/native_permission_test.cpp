// Native code that came with a game loads with --allow-native, or after the player allowed it
// once in the window; the answer is kept per game in the user's store. Headless runs never ask.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "game/game.h"
#include "host/host.h"
#include "runner/runner.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

TEST(NativePermission, FlagThenRememberedAnswerThenQuestion) {
    const fs::path store = fs::temp_directory_path() / ("brindle_np_" + std::to_string(::getpid()));
    fs::remove_all(store);
    int asked = 0;
    bool answer = true;
    auto game = [&](int32_t id) {
        auto g = std::make_unique<Game>();
        g->gameId = id;
        Host_Of(*g).files.registryDir = store.string();
        g->onAsk = [&](std::string_view, bool yesNo) {
            EXPECT_TRUE(yesNo);
            ++asked;
            return answer;
        };
        return g;
    };
    auto a = game(1);
    EXPECT_TRUE(Runner_NativePermission(*a, true, true)("x.so"));  // the flag: no question
    EXPECT_FALSE(Runner_NativePermission(*a, false, false)("x.so"));  // headless, nothing kept
    EXPECT_EQ(asked, 0);
    auto allow = Runner_NativePermission(*a, false, true);
    EXPECT_TRUE(allow("x.so"));
    EXPECT_TRUE(allow("y.so"));  // asked once per run
    EXPECT_EQ(asked, 1);
    answer = false;
    EXPECT_TRUE(Runner_NativePermission(*game(1), false, true)("x.so"));  // remembered for game 1
    EXPECT_TRUE(Runner_NativePermission(*game(1), false, false)("x.so"));
    EXPECT_FALSE(Runner_NativePermission(*game(2), false, true)("x.so"));  // game 2 asks itself
    EXPECT_FALSE(Runner_NativePermission(*game(2), false, true)("x.so"));
    EXPECT_EQ(asked, 2);
    fs::remove_all(store);
}

}  // namespace
}  // namespace brindle
