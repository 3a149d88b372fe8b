// The modal loop of the dialogs as a windowed run has it: events pumped from the platform reach
// the widget, the widget is drawn over the game's frame in the window, and a splash closes by
// its timer on the platform's clock. The headless backend stands in for the window system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "game/game.h"
#include "graphics/display.h"
#include "graphics/graphics.h"
#include "platform/platform.h"
#include "runner/families.h"
#include "script/functions.h"
#include "stream/png.h"
#include "ui/dialog_paint.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"
#include "world/image_files.h"

namespace brindle {
namespace {

using platform::Event;
using platform::EventKind;

class DialogModal : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        p_ = platform::Platform::Create(platform::Mode::Headless, &error);
        ASSERT_TRUE(p_) << error;
        Graphics_Attach(game_, *p_, "", 1);
        ASSERT_TRUE(Graphics_Init(game_));
        Graphics& g = Graphics_Of(game_);
        ASSERT_TRUE(g.renderer);
        g.window.clientW = 400;
        g.window.clientH = 300;
        Window_SetRegionSize(g, 400, 300, true);
        g.renderer->SetRegion(400, 300);
        g.renderer->ResetView();
        g.renderer->Clear(0xFF204060, true, true);
        game_.world.hooks.handle_event = [](Game&, const Event&) {};
        p_->SetEventSink([this](const Event& e) { game_.world.hooks.handle_event(game_, e); });
    }
    void TearDown() override {
        p_->SetEventSink({});
        Graphics_Shutdown(game_);
    }
    void Queue(EventKind kind, double x = 0, double y = 0, int32_t key = 0) {
        Event e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.key = key;
        e.button = platform::kMouseLeft;
        p_->QueueEvent(e);
    }
    // The window's pixel at (x, y) as 0xRRGGBB.
    uint32_t Pixel(int32_t x, int32_t y) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(Graphics_Of(game_).renderer->ReadWindow(400, 300, rgba));
        const size_t i = (static_cast<size_t>(y) * 400 + x) * 4;
        return rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2];
    }

    Game game_;
    std::unique_ptr<platform::Platform> p_;
};

TEST_F(DialogModal, AClickOnAButtonClosesTheDialogWithItsNumber) {
    const MessageSettings s;
    MessageDialog twin(s, {}, "Sure?", {"Yes", "", "No"}, false, {});
    twin.Layout(400, 300);
    const UiRect no = twin.ButtonRect(2);
    Queue(EventKind::MouseMove, no.x + 4, no.y + 4);
    Queue(EventKind::MouseDown, no.x + 4, no.y + 4);
    Queue(EventKind::MouseUp, no.x + 4, no.y + 4);
    MessageDialog dlg(s, {}, "Sure?", {"Yes", "", "No"}, false, {});
    Ui_RunModal(game_, dlg);
    EXPECT_EQ(dlg.Result(), 3);
    // The game's frame is shown again without the dialog, and the game gets its events back.
    EXPECT_EQ(Pixel(200, 150), 0x204060u);
    bool reached = false;
    game_.world.hooks.handle_event = [&reached](Game&, const Event&) { reached = true; };
    Queue(EventKind::KeyDown, 0, 0, 65);
    p_->PumpMessages();
    EXPECT_TRUE(reached);
}

TEST_F(DialogModal, TypedTextAndTheCloseButton) {
    Queue(EventKind::KeyDown, 0, 0, 8);  // Backspace clears the selected default
    Event ch;
    ch.kind = EventKind::Char;
    ch.ch = 'Q';
    p_->QueueEvent(ch);
    Queue(EventKind::CloseRequest);
    MessageDialog dlg(MessageSettings{}, {}, "Name?", {"", "OK", ""}, true, "Ann");
    Ui_RunModal(game_, dlg);
    EXPECT_TRUE(dlg.Cancelled());
    EXPECT_EQ(dlg.InputText(), "Q");
}

// A watched project rebuilt while a dialog waits: the dialog closes as by its close button once
// the runner's question says so, and is asked no more.
TEST_F(DialogModal, ARebuildClosesTheWaitingDialog) {
    int asked = 0;
    Dialogs_Of(game_).endModal = [&asked](Game&) { return ++asked == 3; };
    MessageDialog dlg(MessageSettings{}, {}, "Waiting", {"", "OK", ""}, false, {});
    Ui_RunModal(game_, dlg);
    EXPECT_TRUE(dlg.Done());
    EXPECT_TRUE(dlg.Cancelled());
    EXPECT_EQ(asked, 3);
}

TEST_F(DialogModal, SplashClosesByItsTimer) {
    ViewOptions o;
    o.color = 0x0000FF;  // red
    o.delayMs = 200;
    o.closeButton = false;
    ViewWindow view(o, {}, "");
    const int64_t start = p_->clock().Now();
    Ui_RunModal(game_, view);
    EXPECT_TRUE(view.Done());
    EXPECT_GE(p_->clock().Now() - start, 200000);
    EXPECT_LT(p_->clock().Now() - start, 300000);
}

// A splash that lets the game go on: drawn over each frame the game presents, it takes the clicks
// on it while the game keeps its other input, and closes by its timer.
TEST_F(DialogModal, FloatingSplashLetsTheGameGoOn) {
    int32_t gameEvents = 0;
    game_.world.clock.now = [this] { return p_->clock().Now(); };
    // The game's own handler sits under the dialogs' one.
    game_.world.hooks.handle_event = [&gameEvents](Game&, const Event& e) {
        if (e.kind == EventKind::KeyDown || e.kind == EventKind::MouseDown) ++gameEvents;
    };
    std::string error;
    ASSERT_TRUE(Dialogs_Attach(game_, "", error));
    ViewOptions o;
    o.color = 0x00FF00;
    o.area = {10, 10, 100, 50};
    o.closeButton = false;
    o.stopMouse = true;
    o.delayMs = 0;
    Dialog_ShowFloating(game_, std::make_shared<ViewWindow>(o, UiPicture{}, ""), {});
    game_.world.hooks.present_frame(game_);
    EXPECT_EQ(Pixel(20, 20), 0x00FF00u);
    EXPECT_EQ(Pixel(200, 150), 0x204060u);
    Queue(EventKind::KeyDown, 0, 0, 65);
    Queue(EventKind::MouseDown, 300, 200);  // off the splash: the game's
    p_->PumpMessages();
    EXPECT_EQ(gameEvents, 2);
    EXPECT_TRUE(Dialogs_Of(game_).floating);
    Queue(EventKind::MouseDown, 20, 20);  // on the splash: closes it
    p_->PumpMessages();
    EXPECT_FALSE(Dialogs_Of(game_).floating);
    game_.world.hooks.present_frame(game_);  // the plain frame again (no present hook before)
    o.stopMouse = false;
    o.delayMs = 100;
    Dialog_ShowFloating(game_, std::make_shared<ViewWindow>(o, UiPicture{}, ""), {});
    p_->Wait(150000);
    game_.world.hooks.present_frame(game_);
    EXPECT_FALSE(Dialogs_Of(game_).floating);
}

// A splash picture in a window of its own at the splash position, captured as a headless run
// draws it: the window takes the picture's size (adapt) and its corner sits at (100, 50).
TEST_F(DialogModal, SplashPictureAtItsPosition) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("brindle_splash_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<uint8_t> rgba(40 * 30 * 4, 255);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i + 2] = 0;  // yellow
    ASSERT_TRUE(Png_Write((dir / "pic.png").string(), 40, 30, rgba));
    Graphics_Of(game_).captureDir = dir.string();
    FunctionRegistry registry;
    Functions_RegisterAll(registry);
    auto call = [&](const char* name, std::vector<RValue> args) {
        args.resize(kMaxArguments);
        RValue result;
        CallContext ctx{game_, nullptr, nullptr};
        registry.At(registry.FindBuiltIn(name)).f_routine(ctx, 2, args.data(), result);
    };
    call("splash_set_main", {RValue(0.0)});
    call("splash_set_close_button", {RValue(0.0)});
    call("splash_set_position", {RValue(100.0), RValue(50.0)});
    ::testing::internal::CaptureStderr();
    call("splash_show_image", {RValue((dir / "pic.png").string()), RValue(0.0)});
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("splash image"), std::string::npos);
    std::optional<TBitmap32> shot;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().find("_dialog") != std::string::npos) shot = Image_LoadFile(e.path().string());
    }
    ASSERT_TRUE(shot);
    auto at = [&](int32_t x, int32_t y) {
        const TColor32 c = shot->Pixels()[static_cast<size_t>(y) * shot->Width() + x];
        return c.r << 16 | c.g << 8 | c.b;
    };
    EXPECT_EQ(at(100, 50), 0xFFFF00);
    EXPECT_EQ(at(139, 79), 0xFFFF00);
    EXPECT_EQ(at(99, 50), 0x204060);
    EXPECT_EQ(at(140, 79), 0x204060);
    EXPECT_EQ(at(100, 80), 0x204060);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace brindle
