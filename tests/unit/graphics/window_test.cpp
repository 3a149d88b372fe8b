// The window and display state on a real (headless) window: the minimum size while the user drags
// the edge, full screen and back, display modes and the device reset.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "../library_fixture.h"
#include "graphics/display.h"
#include "headless_renderer.h"

namespace brindle {
namespace {

using platform::DisplayMode;
using test::R;

// Display_FindMode treats a zero field of the request as matching anything and compares only the
// nonzero fields, answering the index of the first mode that fits or -1. The cases show that
// negative fields match anything too, and that {1280, 720, 32, 60} fails only because that size
// runs at 75 Hz.
TEST(DisplayModes, FindModeMatchesGivenFieldsOnly) {
    const std::vector<DisplayMode> modes = {{1920, 1080, 32, 60}, {1280, 720, 32, 75}, {800, 600, 16, 60}};
    struct Case {
        DisplayMode request;
        int want;
    } cases[] = {
        {{0, 0, 0, 0}, 0},          {{1280, 720, 0, 0}, 1},  {{1280, 720, 32, 60}, -1},
        {{800, 600, 32, 0}, -1},    {{800, 600, 16, 60}, 2}, {{0, 0, 16, 0}, 2},
        {{0, 0, 0, 75}, 1},         {{3, 7, 0, 0}, -1},      {{-5, -5, -1, -1}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Display_FindMode(modes, c.request), c.want)
            << c.request.w << "x" << c.request.h << " " << c.request.bpp << " bits " << c.request.hz << " Hz";
    }
    // An empty mode list gives -1 whatever is asked.
    EXPECT_EQ(Display_FindMode({}, {}), -1);
}

// Each test starts from a 320×240 region in a window placed at (100, 50) on the headless screen.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OpenHeadlessRenderer(p_, g_);
        g_.platform = p_.get();
        g_.win = p_->MainWindow();
        ASSERT_NE(g_.win, nullptr);
        Window_SetRegionSize(g_, 320, 240, true);
        Window_SetPosition(g_, 100, 50);
    }
    // Bounds are read from the window itself rather than from g_.window, so the tests see what the
    // window system actually did.
    platform::Rect Live() const { return g_.win->Bounds(); }

    std::unique_ptr<platform::Platform> p_;
    Graphics g_;
};

// At scale 1.5 the 320×240 region needs 480×360, which becomes both the window's size and its
// minimum size.
TEST_F(WindowTest, UserCannotDragTheWindowBelowTheScaledRegion) {
    Window_SetRegionScale(g_, 1.5, true);
    EXPECT_EQ(Live(), (platform::Rect{100, 50, 480, 360}));
    EXPECT_EQ(g_.win->MinimumSize(), (platform::Size{480, 360}));
    // Dragging the edge: the window system keeps the minimum.
    SDL_Window* raw = SDL_GL_GetCurrentWindow();
    ASSERT_NE(raw, nullptr);
    SDL_SetWindowSize(raw, 100, 90);
    EXPECT_EQ(Live().w, 480);
    EXPECT_EQ(Live().h, 360);
    // A window system that lets it through anyway: the resize handler grows it back.
    g_.win->SetMinimumSize({1, 1});
    SDL_SetWindowSize(raw, 500, 90);
    Window_OnResized(g_);
    EXPECT_EQ(Live(), (platform::Rect{100, 50, 500, 360}));
    EXPECT_EQ(g_.window.clientW, 500);
    EXPECT_EQ(g_.window.clientH, 360);
    // Larger is always allowed, and remembered.
    SDL_SetWindowSize(raw, 700, 500);
    Window_OnResized(g_);
    EXPECT_EQ(g_.window.clientW, 700);
    EXPECT_EQ(g_.window.clientH, 500);
    // Stretching or keeping the aspect ratio sets no minimum.
    for (double scale : {0.0, -1.0}) {
        Window_SetRegionScale(g_, scale, false);
        EXPECT_EQ(g_.win->MinimumSize(), (platform::Size{1, 1})) << scale;
        SDL_SetWindowSize(raw, 40, 30);
        Window_OnResized(g_);
        EXPECT_EQ(g_.window.clientW, 40) << scale;
        EXPECT_EQ(g_.window.clientH, 30) << scale;
    }
}

// The region is presented unscaled and centred: (1920 − 320) / 2 = 800 and (1080 − 240) / 2 = 420
// in full screen, and (400 − 320) / 2 = 40 and (300 − 240) / 2 = 30 in the restored 400×300
// window.
TEST_F(WindowTest, FullScreenAndBackRestoresPlaceAndSize) {
    Window_SetSize(g_, 400, 300);
    Window_SetPosition(g_, 33, 44);
    const platform::Rect before = Live();
    ASSERT_EQ(before, (platform::Rect{33, 44, 400, 300}));
    Window_SetFullscreen(g_, true);
    EXPECT_TRUE(g_.win->Fullscreen());
    EXPECT_EQ(Live(), (platform::Rect{0, 0, Graphics_ScreenW(g_), Graphics_ScreenH(g_)}));
    // Resize messages of the switch do not overwrite the remembered window.
    Window_OnResized(g_);
    EXPECT_EQ(Window_PresentRect(g_), (IRect{(1920 - 320) / 2, (1080 - 240) / 2, 320, 240}));
    Window_SetFullscreen(g_, false);
    EXPECT_FALSE(g_.win->Fullscreen());
    EXPECT_EQ(Live(), before);
    Window_OnResized(g_);
    EXPECT_EQ(g_.window.clientW, 400);
    EXPECT_EQ(g_.window.clientH, 300);
    EXPECT_EQ(Window_PresentRect(g_), (IRect{40, 30, 320, 240}));
}

// A 0×0 request gives the window its minimum size: 320×240 at scale 1, and 1×1 once scale 0 lifts
// the minimum, with the region then presented squeezed into that single pixel.
TEST_F(WindowTest, SizeZeroGivesTheSmallestWindowTheScaleAllows) {
    Window_SetSize(g_, 0, 0);
    EXPECT_EQ(Live().w, 320);
    EXPECT_EQ(Live().h, 240);
    Window_SetRegionScale(g_, 0, false);
    Window_SetSize(g_, 0, 0);
    EXPECT_EQ(Live().w, 1);
    EXPECT_EQ(Live().h, 1);
    EXPECT_EQ(Window_PresentRect(g_), (IRect{0, 0, 1, 1}));
}

TEST_F(WindowTest, DisplayModesOfAHeadlessScreen) {
    EXPECT_EQ(Display_Current(g_), (DisplayMode{1920, 1080, 32, 60}));
    // A true last argument only asks whether the mode is available; as the message on the next
    // check says, it changes nothing.
    EXPECT_EQ(Display_SetMode(g_, {1920, 1080, 0, 0}, true), 1);
    EXPECT_EQ(Display_SetMode(g_, {640, 480, 0, 0}, true), 0);
    EXPECT_EQ(g_.displayMode.w, 0) << "a test changes nothing";
    EXPECT_EQ(Display_SetMode(g_, {0, 0, 16, 0}, false), 0);
    EXPECT_EQ(Display_SetMode(g_, {0, 0, 32, 60}, false), 1);
    EXPECT_EQ(g_.displayMode, (DisplayMode{1920, 1080, 32, 60}));
    EXPECT_EQ(g_.resets, 2u) << "every change is followed by a device reset";
}

// Only 2, 4 and 8 are kept as multisample levels and any other request becomes 0; swapDiscard
// follows whether a level was kept, and every request marks a reset as wanted.
TEST_F(WindowTest, DisplayResetTakesMultisampleAndSyncAndClearsTheRegion) {
    struct Case {
        int64_t aa;
        int32_t want;
    } cases[] = {{2, 2}, {3, 0}, {4, 4}, {8, 8}, {16, 0}, {0, 0}, {-2, 0}};
    for (const Case& c : cases) {
        Display_RequestReset(g_, c.aa);
        EXPECT_EQ(g_.multisample, c.want) << c.aa;
        EXPECT_EQ(g_.swapDiscard, c.want != 0) << c.aa;
        EXPECT_TRUE(g_.resetRequested);
    }
    g_.renderer->SetRegion(320, 240);
    g_.renderer->Clear(0xFF00FF00, true, true);
    g_.blendSrc = 2;
    g_.blendDest = 2;
    g_.vsync = true;
    // The reset reapplies the blend factors held in g_ and clears the region to opaque black,
    // covering the green drawn just before.
    Display_Reset(g_);
    EXPECT_EQ(g_.multisample, 0) << "no multisample level is available";
    EXPECT_EQ(g_.renderer->BlendSrc(), 2);
    std::vector<uint8_t> px;
    ASSERT_TRUE(g_.renderer->ReadRegion(10, 10, 1, 1, px));
    EXPECT_EQ(px, (std::vector<uint8_t>{0, 0, 0, 255}));
    // The interval obtained while vsync is on is kept, so the check below can accept either answer
    // from the offscreen surface.
    const int synced = g_.win->SwapInterval();
    g_.vsync = false;
    Display_Reset(g_);
    EXPECT_EQ(g_.win->SwapInterval(), 0);
    // The offscreen surface may refuse to wait for a refresh; a window takes it (windowed test).
    EXPECT_TRUE(synced == 1 || synced == 0);
}

// The built-in functions of the display through the registry, on a headless platform.
class DisplayFunctionsTest : public test::LibraryTest {
  protected:
    void SetUp() override {
        Graphics& g = Graphics_Of(game);
        OpenHeadlessRenderer(p_, g);
        g.platform = p_.get();
        g.win = p_->MainWindow();
    }
    // The renderer goes while its GL context still exists.
    void TearDown() override { Graphics_Shutdown(game); }
    std::unique_ptr<platform::Platform> p_;
};

// From 5000 µs the clock moves to the next 60 Hz refresh at 16666 µs; a second call made exactly
// on a refresh still waits a full period, reaching 33332 µs.
TEST_F(DisplayFunctionsTest, WaitForVsyncMovesTheVirtualClockToTheNextRefresh) {
    p_->Wait(5000);
    Call("screen_wait_vsync", {});
    EXPECT_EQ(p_->clock().Now(), 16666);
    Call("screen_wait_vsync", {});
    EXPECT_EQ(p_->clock().Now(), 33332);
}

// With no argument the reset asks for no multisample, so the earlier level of 4 drops to 0.
TEST_F(DisplayFunctionsTest, DisplayResetAsksForAResetAndAnswersZero) {
    EXPECT_EQ(Real("display_reset", {R(4)}), 0);
    EXPECT_EQ(Graphics_Of(game).multisample, 4);
    EXPECT_TRUE(Graphics_Of(game).resetRequested);
    EXPECT_EQ(Real("display_reset", {}), 0);
    EXPECT_EQ(Graphics_Of(game).multisample, 0);
}

// A value of 0.4 turns synchronisation off, and the window's swap interval changes in the same
// call.
TEST_F(DisplayFunctionsTest, SynchronizationTakesEffectAtOnce) {
    Call("set_synchronization", {R(1)});
    EXPECT_TRUE(Graphics_Of(game).vsync);
    Call("set_synchronization", {R(0.4)});
    EXPECT_FALSE(Graphics_Of(game).vsync);
    EXPECT_EQ(Graphics_Of(game).win->SwapInterval(), 0);
}

}  // namespace
}  // namespace brindle
