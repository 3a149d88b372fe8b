// Playing room transitions: the frames, their timing on the virtual clock and their capture, the
// player ending a long one, a surface that cannot be made, and the game's defined kinds.
#include "graphics/transition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/graphics.h"
#include "graphics/surfaces.h"
#include "headless_renderer.h"
#include "../library_fixture.h"
#include "platform/platform.h"

namespace brindle {
namespace {

using test::R;
using test::S;

class TransitionTest : public test::LibraryTest {
  protected:
    void SetUp() override {
        // transition_define looks names up in the game's own registry.
        Functions_RegisterAll(game.script.functions);
        Graphics& g = Graphics_Of(game);
        OpenHeadlessRenderer(p_, g);
        g.platform = p_.get();
        g.win = p_->MainWindow();
        platform::Platform& p = *p_;
        game.world.clock.now = [&p] { return p.clock().Now(); };
        game.world.clock.wait = [&p](Game&, int64_t us) { p.Wait(us); };
        game.world.hooks.audio_advance = [this](Game&, int64_t us) { audio.push_back(us); };
        game.world.hooks.pump_messages = [this](Game& gm) {
            pumps += 1;
            if (pumps == endAtPump) gm.Run_NewRoom = kRequestEnd;
        };
    }
    void TearDown() override { Graphics_Shutdown(game); }

    // A change of rooms with the kind set: the capture on leaving, the playing after the first
    // drawing of the new room.
    void Change(int32_t kind, int32_t steps) {
        game.world.transition_steps = steps;
        Transition_Capture(game, kind);
        Transition_Run(game);
    }
    int32_t SurfacesInUse() {
        int32_t n = 0;
        for (const RSurface& s : Surfaces_Of(Graphics_Of(game)).slots) n += s.used ? 1 : 0;
        return n;
    }
    std::vector<std::string> Captured() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    void CaptureInto(const std::string& name) {
        dir_ = (std::filesystem::path(::testing::TempDir()) / name).string();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Graphics_Of(game).captureDir = dir_;
    }

    std::unique_ptr<platform::Platform> p_;
    std::string dir_;
    std::vector<int64_t> audio;
    int32_t pumps = 0, endAtPump = -1;
};

// Steps + 1 frames, each waiting for the next 60th of a second of the virtual clock, each
// captured under the transition's number and its own; the sound mix gets the time they took.
TEST_F(TransitionTest, FramesWaitForTheRefreshAndAreCapturedInOrder) {
    CaptureInto("transition_frames");
    Change(20, 4);
    Change(6, 1);
    const std::vector<std::string> want = {
        "transition_001_0000.png", "transition_001_0001.png", "transition_001_0002.png",
        "transition_001_0003.png", "transition_001_0004.png", "transition_002_0000.png",
        "transition_002_0001.png"};
    EXPECT_EQ(Captured(), want);
    EXPECT_EQ(p_->clock().Now(), 7 * 16666);
    EXPECT_EQ(audio, std::vector<int64_t>(7, 16666));
    EXPECT_EQ(SurfacesInUse(), 0);
    EXPECT_EQ(Transition_Of(game).kind, 0);
}

// A synchronised display's present waits once more.
TEST_F(TransitionTest, SynchronisedFramesWaitTwice) {
    Graphics_Of(game).vsync = true;
    Change(21, 2);
    EXPECT_EQ(p_->clock().Now(), 6 * 16666);
}

// The game's end, asked for between two frames (the close button, Esc, a signal), stops even a
// transition of a billion steps at once.
TEST_F(TransitionTest, EndingTheGameStopsAnyTransition) {
    CaptureInto("transition_ended");
    endAtPump = 3;
    Change(10, 1000000000);
    EXPECT_EQ(Captured().size(), 3u);
    EXPECT_EQ(game.Run_NewRoom, kRequestEnd);
    EXPECT_EQ(SurfacesInUse(), 0);
}

TEST_F(TransitionTest, StandardKeysAreHandledBetweenFrames) {
    int32_t calls = 0;
    game.world.hooks.standard_keys = [&calls](Game& gm) {
        if (++calls == 2) gm.Run_NewRoom = kRequestEnd;
    };
    Change(1, 80);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(p_->clock().Now(), 2 * 16666);
}

// Without room for the surfaces the room changes at once; nothing is played or left behind.
TEST_F(TransitionTest, NoSurfaceNoTransition) {
    Surfaces_Of(Graphics_Of(game)).budget = 0;
    Transition_Capture(game, 20);
    EXPECT_EQ(Transition_Of(game).kind, -1);
    Transition_Run(game);
    EXPECT_EQ(p_->clock().Now(), 0);
    EXPECT_EQ(SurfacesInUse(), 0);
}

// A capture the room change never played (the new room was left before its first drawing) is
// dropped by the next one, and a kind that is neither built in nor defined captures nothing.
TEST_F(TransitionTest, CapturesAreNeverLeftBehind) {
    Transition_Capture(game, 20);
    EXPECT_EQ(SurfacesInUse(), 2);
    Transition_Capture(game, 0);
    EXPECT_EQ(SurfacesInUse(), 0);
    Transition_Capture(game, 22);
    EXPECT_EQ(SurfacesInUse(), 0);
    Transition_Run(game);
    EXPECT_EQ(p_->clock().Now(), 0);
}

// A game's function may free a picture's surface and make one of its own, which takes that id:
// the transition's end leaves the game's surface alone.
TEST_F(TransitionTest, TheGamesOwnSurfacesAreNeverFreed) {
    Graphics& g = Graphics_Of(game);
    Transition_Capture(game, 20);
    const int32_t old = Transition_Of(game).oldSurface;
    Surface_Free(g, old);
    ASSERT_EQ(Surface_Create(g, 8, 8), old);
    Transition_Run(game);
    EXPECT_TRUE(Surface_Exists(g, old));
    EXPECT_EQ(SurfacesInUse(), 1);
}

TEST_F(TransitionTest, DefinedKinds) {
    const test::RealCase cases[] = {
        {"transition_exists", {R(0)}, 0},
        {"transition_exists", {R(21)}, 1},
        {"transition_exists", {R(22)}, 0},
        {"transition_define", {R(22), S("no_such_function")}, 0},
        {"transition_exists", {R(22)}, 0},
        {"transition_define", {R(22), S("transition_exists")}, 1},
        {"transition_exists", {R(22)}, 1},
        {"transition_define", {R(0), S("transition_exists")}, 1},
        {"transition_exists", {R(0)}, 0},
        {"transition_define", {R(1000000), S("transition_exists")}, 1},
        {"transition_exists", {R(1000000)}, 0},
        {"transition_define", {R(999999), S("transition_exists")}, 1},
        {"transition_exists", {R(999999)}, 1},
        {"transition_exists", {R(1e300)}, 0},
        {"transition_exists", {R(-1e300)}, 0},
    };
    for (const test::RealCase& c : cases) EXPECT_EQ(Real(c.name, c.args), c.expect) << c.name;
    // A built-in function bound to a kind draws nothing, but its frames are played.
    Change(22, 2);
    EXPECT_EQ(p_->clock().Now(), 3 * 16666);
}

// A defined kind whose function cannot be called says so and plays nothing.
TEST_F(TransitionTest, AFunctionThatDoesNotExistIsReported) {
    Transition_Of(game).defined[30] = {kScriptIndexBase + 7, "scr_gone"};
    ::testing::internal::CaptureStderr();
    Change(30, 4);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Transition Function does not exist."), std::string::npos);
    EXPECT_EQ(p_->clock().Now(), 0);
    EXPECT_EQ(SurfacesInUse(), 0);
}

}  // namespace
}  // namespace brindle
