/*
 * Checks the standard keys and the close button. Run_StandardKeys acts on the last key through
 * RunHooks or a room request, each key gated by its StandardKeyOptions setting, and clears the key
 * once it acts. Run_CloseAction picks what the close button does by a fixed precedence, and
 * Run_CloseButton applies it to a Game, either as a simulated Esc that a later Run_StandardKeys
 * may turn into the end request, or as the close event.
 */
#include <gtest/gtest.h>

#include "game/game.h"
#include "runner/standard_keys.h"

using namespace brindle;

namespace {

// Records which hook ran and with what file name.
struct Recorder {
    std::vector<std::string> calls;
    RunHooks Hooks() {
        RunHooks h;
        h.showGameInfo = [this] { calls.push_back("info"); };
        h.clearInput = [this] { calls.push_back("clear"); };
        h.toggleFullscreen = [this] { calls.push_back("fullscreen"); };
        h.saveGame = [this](const std::string& f) { calls.push_back("save " + f); };
        h.loadGame = [this](const std::string& f) { calls.push_back("load " + f); };
        // Only the first ten characters are kept, so the screenshot number does not affect the
        // comparison.
        h.saveScreenshot = [this](const std::string& f) { calls.push_back("shot " + f.substr(0, 10)); };
        return h;
    }
};

}  // namespace

TEST(StandardKeys, EachKeyActsOnceWhenItsSettingIsOn) {
    const StandardKeyOptions all;
    StandardKeyOptions none;
    none.opt_keyinfo = none.opt_keyend = none.opt_keyfullscreen = none.opt_keysaveload =
        none.opt_keyscreenshot = false;
    const struct {
        int32_t key;
        bool on;
        std::vector<std::string> calls;
        RunRequest newRoom;
    } cases[] = {
        {112, true, {"info", "clear"}, kRequestNone},
        {27, true, {}, kRequestEnd},
        {115, true, {"fullscreen"}, kRequestNone},
        {116, true, {"save _save42.sav"}, kRequestNone},
        {117, true, {"load _save42.sav"}, kRequestNone},
        {120, true, {"shot screenshot"}, kRequestNone},
        {65, true, {}, kRequestNone},
        {27, false, {}, kRequestNone},
        {112, false, {}, kRequestNone},
        {120, false, {}, kRequestNone},
    };
    for (const auto& c : cases) {
        Recorder rec;
        RunRequest newRoom = kRequestNone;
        int32_t lastkey = c.key;
        // The call returns false in every case here.
        EXPECT_FALSE(Run_StandardKeys(newRoom, rec.Hooks(), c.on ? all : none, lastkey, 42));
        EXPECT_EQ(rec.calls, c.calls) << c.key;
        EXPECT_EQ(newRoom, c.newRoom) << c.key;
        const bool acted = !c.calls.empty() || c.newRoom.Pending();
        // The key is cleared to 0 only when something acted, so an ignored key stays for game
        // code.
        EXPECT_EQ(lastkey, acted ? 0 : c.key) << c.key;
        // Cleared, so the same press does nothing in the next step.
        Run_StandardKeys(newRoom, rec.Hooks(), c.on ? all : none, lastkey, 42);
        EXPECT_EQ(rec.calls, c.calls) << c.key;
    }
}

TEST(StandardKeys, ScreenshotTakesTheFirstFreeNumberFrom100) {
    auto exists = [](const std::string& f) { return f == "screenshot100.png" || f == "screenshot101.png"; };
    // Numbers are tried upward from 100, skipping existing files; with no exists check, 100 is
    // taken.
    EXPECT_EQ(Run_ScreenshotFileName(exists), "screenshot102.png");
    EXPECT_EQ(Run_ScreenshotFileName(nullptr), "screenshot100.png");
}

TEST(CloseButton, RulesInOrderOfPrecedence) {
    const struct {
        bool info, splash, asEsc;
        RunRequest newRoom;
        CloseAction action;
    } cases[] = {
        {true, true, true, kRequestNone, CloseAction::CloseGameInfo},
        {false, true, true, kRequestNone, CloseAction::CloseSplash},
        {false, false, true, kRequestNone, CloseAction::SimulateEscape},
        {false, false, true, RunRequest::Room(3), CloseAction::SimulateEscape},
        {false, false, false, kRequestNone, CloseAction::CloseEvent},
        {false, false, false, kRequestEnd, CloseAction::None},
        {false, false, false, RunRequest::Room(0), CloseAction::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run_CloseAction(c.info, c.splash, c.asEsc, c.newRoom), c.action)
            << c.info << c.splash << c.asEsc << " " << static_cast<int>(c.newRoom.kind);
    }
}

TEST(CloseButton, ActsAsEscOnlyWhenEscEndsTheGame) {
    for (const bool keyend : {true, false}) {
        Game game;
        StandardKeyOptions opts;
        opts.opt_keyend = keyend;
        // The button simulates Esc whatever opt_keyend says; only the following standard-key pass
        // decides whether the game ends.
        EXPECT_EQ(Run_CloseButton(game, true), CloseAction::SimulateEscape);
        // Esc reads as held down but not as pressed.
        EXPECT_TRUE(game.world.input.key_down[27]);
        EXPECT_FALSE(game.world.input.key_pressed[27]);
        EXPECT_EQ(game.world.input.keyboard_key, 27);
        Run_StandardKeys(game, opts, 1);
        EXPECT_EQ(game.Run_NewRoom, keyend ? kRequestEnd : kRequestNone) << keyend;
    }
}

TEST(CloseButton, WithoutCloseAsEscRunsTheCloseEventUnlessARequestIsPending) {
    Game game;
    int events = 0;
    game.run_hooks.performCloseEvent = [&] { ++events; };
    Run_CloseButton(game, false);
    EXPECT_EQ(events, 1);
    game.Run_NewRoom = RunRequest::Room(2);
    // A pending room request stops the close event from running again, and without close-as-Esc
    // the Esc key is never set.
    Run_CloseButton(game, false);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(game.world.input.key_down[27]);
}
