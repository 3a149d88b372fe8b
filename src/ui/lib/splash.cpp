// The splash functions over the splash screens of ui/splash.cpp and their settings; the game
// information, shown inside the game window until the player closes it; and the start-up of the
// dialogs for a run (scripted answers, the F1 key and the close button).
#include <fstream>
#include <sstream>

#include "game/game.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "ui/dialog_paint.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"
#include "world/input_state.h"

namespace brindle {

namespace {

SplashSettings* Settings(CallContext& ctx) {
    return &Dialogs_Of(ctx.game).splash;
}

// Splash window positions and sizes.
constexpr int32_t kCoordLimit = 100000;

#define SPLASH_SETTER(fn, field, conv)                       \
    void fn(CallContext& ctx, int, Args args, RValue&) {     \
        if (SplashSettings* s = Settings(ctx)) s->field = conv(args[0]); \
    }

SPLASH_SETTER(F_splash_set_caption, caption, Dialog_ShownText)
SPLASH_SETTER(F_splash_set_fullscreen, fullscreen, Arg_RoundedFlag)
SPLASH_SETTER(F_splash_set_border, border, Arg_RoundedFlag)
SPLASH_SETTER(F_splash_set_adapt, adapt, Arg_RoundedFlag)
SPLASH_SETTER(F_splash_set_top, top, Arg_RoundedFlag)
SPLASH_SETTER(F_splash_set_main, main, Arg_RoundedFlag)
SPLASH_SETTER(F_splash_set_cursor, cursor, Arg_RoundedFlag)
SPLASH_SETTER(F_splash_set_interrupt, interrupt, Arg_RoundedFlag)
SPLASH_SETTER(F_splash_set_stop_key, stopKey, Arg_RoundedFlag)
SPLASH_SETTER(F_splash_set_stop_mouse, stopMouse, Arg_RoundedFlag)
SPLASH_SETTER(F_splash_set_close_button, closeButton, Arg_RoundedFlag)
SPLASH_SETTER(F_splash_set_scale, scale, Arg_Real)
#undef SPLASH_SETTER

void F_splash_set_color(CallContext& ctx, int, Args args, RValue&) {
    if (SplashSettings* s = Settings(ctx)) s->color = Arg_Colour(args[0]);
}

void F_splash_set_size(CallContext& ctx, int, Args args, RValue&) {
    if (SplashSettings* s = Settings(ctx)) {
        s->width = Arg_Clamp(args[0], -kCoordLimit, kCoordLimit);
        s->height = Arg_Clamp(args[1], -kCoordLimit, kCoordLimit);
    }
}

void F_splash_set_position(CallContext& ctx, int, Args args, RValue&) {
    if (SplashSettings* s = Settings(ctx)) {
        s->x = Arg_Clamp(args[0], -kCoordLimit, kCoordLimit);
        s->y = Arg_Clamp(args[1], -kCoordLimit, kCoordLimit);
    }
}

void F_splash_show_image(CallContext& ctx, int, Args args, RValue&) {
    Splash_ShowImage(ctx.game, Dialog_ShownText(args[0]), Arg_Int(args[1]));
}

void F_splash_show_text(CallContext& ctx, int, Args args, RValue&) {
    Splash_ShowText(ctx.game, Dialog_ShownText(args[0]), Arg_Int(args[1]));
}

void F_splash_show_video(CallContext& ctx, int, Args args, RValue&) {
    Splash_ShowVideo(ctx.game, Dialog_ShownText(args[0]), Arg_Flag(args[1]));
}

void F_splash_show_web(CallContext& ctx, int, Args args, RValue&) {
    Splash_ShowWeb(ctx.game, Dialog_ShownText(args[0]));
}

void FullOrMain(CallContext& ctx, const RValue& full) {
    Splash_FullOrMain(ctx.game, Arg_NonZero(full));
}

void F_show_image(CallContext& ctx, int, Args args, RValue& r) {
    FullOrMain(ctx, args[1]);
    const RValue a[2] = {args[0], args[2]};
    F_splash_show_image(ctx, 2, a, r);
}

void F_show_video(CallContext& ctx, int, Args args, RValue& r) {
    FullOrMain(ctx, args[1]);
    RValue loop;
    loop.setReal(Arg_NonZero(args[2]) ? 1 : 0);
    const RValue a[2] = {args[0], loop};
    F_splash_show_video(ctx, 2, a, r);
}

void F_show_text(CallContext& ctx, int, Args args, RValue& r) {
    FullOrMain(ctx, args[1]);
    if (SplashSettings* s = Settings(ctx)) s->color = Arg_Colour(args[2]);
    const RValue a[2] = {args[0], args[3]};
    F_splash_show_text(ctx, 2, a, r);
}

constexpr FunctionDef kSplashFunctions[] = {
    {"splash_set_caption", F_splash_set_caption, 1},
    {"splash_set_fullscreen", F_splash_set_fullscreen, 1},
    {"splash_set_border", F_splash_set_border, 1},
    {"splash_set_size", F_splash_set_size, 2},
    {"splash_set_position", F_splash_set_position, 2},
    {"splash_set_adapt", F_splash_set_adapt, 1},
    {"splash_set_top", F_splash_set_top, 1},
    {"splash_set_color", F_splash_set_color, 1},
    {"splash_set_main", F_splash_set_main, 1},
    {"splash_set_scale", F_splash_set_scale, 1},
    {"splash_set_cursor", F_splash_set_cursor, 1},
    {"splash_set_interrupt", F_splash_set_interrupt, 1},
    {"splash_set_stop_key", F_splash_set_stop_key, 1},
    {"splash_set_close_button", F_splash_set_close_button, 1},
    {"splash_set_stop_mouse", F_splash_set_stop_mouse, 1},
    {"splash_show_video", F_splash_show_video, 2},
    {"splash_show_image", F_splash_show_image, 2},
    {"splash_show_text", F_splash_show_text, 2},
    {"splash_show_web", F_splash_show_web, 2},
    {"show_image", F_show_image, 3},
    {"show_video", F_show_video, 3},
    {"show_text", F_show_text, 4},
};

// Clicks on the view, and Escape released, go to it rather than to the game.
bool FloatingTakes(UiWidget& widget, const platform::Event& e) {
    using platform::EventKind;
    auto* view = dynamic_cast<ViewWindow*>(&widget);
    if (!view) return false;
    switch (e.kind) {
        case EventKind::MouseDown:
        case EventKind::MouseUp:
        case EventKind::MouseMove:
            return view->Area().Contains(e.x, e.y);
        case EventKind::KeyUp:
            return e.key == platform::vk::kEscape;
        default:
            return false;
    }
}

}  // namespace

void Dialog_ShowFloating(Game& game, std::shared_ptr<ViewWindow> view, UiPicture picture) {
    Dialog_CloseFloating(game);
    Dialogs& d = Dialogs_Of(game);
    d.floating = std::move(view);
    d.floatingTexture = picture.texture;
    d.floatingStart = game.world.clock.now ? game.world.clock.now() : 0;
}

void Dialog_CloseFloating(Game& game) {
    Dialogs& d = Dialogs_Of(game);
    UiPicture pic{d.floatingTexture, 0, 0};
    Ui_FreePicture(game, pic);
    d.floatingTexture = -1;
    d.floating.reset();
}

void Info_Show(Game& game) {
    Dialogs& d = Dialogs_Of(game);
    const GameInfo& info = game.data.info;
    const std::string text = RichText_ToPlain(d.infoText ? *d.infoText : info.text);
    ViewOptions o;
    o.color = info.colour & 0xFFFFFF;
    o.textColor = 0x000000;
    o.stopMouse = false;
    o.closeButton = false;
    if (!info.inGameWindow) {
        // The separate window, kept inside the game window: its size reduced to fit, a negative
        // position centred.
        int32_t cw = 0, ch = 0;
        Ui_ClientSize(game, cw, ch);
        const int32_t title = info.border ? 20 : 0;
        const int32_t w = std::clamp(info.width, 1, cw), h = std::clamp(info.height, 1, std::max(ch - title, 1));
        const int32_t x = info.left >= 0 ? std::min(info.left, cw - w) : (cw - w) / 2;
        const int32_t y = info.top >= 0 ? std::min(info.top + title, ch - h) : (ch - h + title) / 2;
        o.area = {x, y, w, h};
        if (info.border) o.caption = info.caption.empty() ? " " : info.caption;
    }
    // The separate window without freeze lets the game go on.
    if (!info.inGameWindow && !info.freeze && Ui_Interactive(game)) {
        Dialog_ShowFloating(game, std::make_shared<ViewWindow>(o, UiPicture{}, text), {});
        return;
    }
    d.infoShowing = true;
    ViewWindow view(o, {}, text);
    Dialog_Show(game, view, "game information\n" + text);
    d.infoShowing = false;
    Input_ClearEverything(game.world.input);
}

bool Dialogs_Attach(Game& game, const std::string& inputFile, std::string& error) {
    Dialogs& d = Dialogs_Of(game);
    if (!inputFile.empty()) {
        std::ifstream file(inputFile, std::ios::binary);
        // A file that cannot be read is reported by the input script.
        if (file) {
            std::stringstream text;
            text << file.rdbuf();
            if (!DialogScript_Parse(text.str(), d.answers, error)) {
                error = inputFile + ": " + error;
                return false;
            }
        }
    }
    // A view that lets the game go on is drawn over every frame and takes the events meant for it.
    WorldHooks& w = game.world.hooks;
    w.present_frame = [present = w.present_frame](Game& g) {
        Dialogs& dd = Dialogs_Of(g);
        if (dd.floating) {
            dd.floating->Tick(g.world.clock.now ? g.world.clock.now() - dd.floatingStart : 0);
            if (dd.floating->Done()) Dialog_CloseFloating(g);
        }
        if (dd.floating) Ui_PresentWith(g, *dd.floating);
        else if (Notice_Present(g)) return;
        else if (present) present(g);
    };
    w.handle_event = [handle = w.handle_event](Game& g, const platform::Event& e) {
        Dialogs& dd = Dialogs_Of(g);
        if (dd.floating && FloatingTakes(*dd.floating, e)) {
            dd.floating->OnEvent(e);
            if (dd.floating->Done()) Dialog_CloseFloating(g);
            return;
        }
        if (handle) handle(g, e);
        else Input_Apply(g.world.input, e);
    };
    RunHooks& h = game.run_hooks;
    h.showGameInfo = [&game] { Info_Show(game); };
    h.gameInfoInWindow = [&game] { return Dialogs_Of(game).infoShowing; };
    h.splashShowing = [&game] { return Dialogs_Of(game).splashShowing; };
    return true;
}

void Functions_RegisterSplash(FunctionRegistry& registry) {
    registry.AddTable(kSplashFunctions);
}

}  // namespace brindle
