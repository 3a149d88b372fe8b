// The splash functions over the splash screens of ui/splash.cpp and their settings.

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
    // Points into the game's dialog state, so the pointer is never null and the settings last
    // until changed.
    return &Dialogs_Of(ctx.game).splash;
}

// Splash window positions and sizes.
constexpr int32_t kCoordLimit = 100000;

// Defines a handler that writes its first argument, converted by conv, into one field of the
// splash settings.
#define SPLASH_SETTER(fn, field, conv)                       \
    void fn(CallContext& ctx, int, Args args, RValue&) {     \
        if (SplashSettings* s = Settings(ctx)) s->field = conv(args[0]); \
    }

// The caption goes through Dialog_ShownText, the flags through Arg_RoundedFlag, and the scale is
// taken as a plain real.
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
        // Sizes and positions are each clamped to -100000 .. 100000.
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
    // The second argument reaches Splash_ShowImage as a 64-bit integer.
    Splash_ShowImage(ctx.game, Dialog_ShownText(args[0]), Arg_Int(args[1]));
}

void F_splash_show_text(CallContext& ctx, int, Args args, RValue&) {
    Splash_ShowText(ctx.game, Dialog_ShownText(args[0]), Arg_Int(args[1]));
}

void F_splash_show_video(CallContext& ctx, int, Args args, RValue&) {
    // The second argument reaches Splash_ShowVideo as a flag through Arg_Flag.
    Splash_ShowVideo(ctx.game, Dialog_ShownText(args[0]), Arg_Flag(args[1]));
}

void F_splash_show_web(CallContext& ctx, int, Args args, RValue&) {
    Splash_ShowWeb(ctx.game, Dialog_ShownText(args[0]));
}

void FullOrMain(CallContext& ctx, const RValue& full) {
    // Any non-zero full picks full screen and zero picks the main window; each show_ function sets
    // this before its splash starts.
    Splash_FullOrMain(ctx.game, Arg_NonZero(full));
}

void F_show_image(CallContext& ctx, int, Args args, RValue& r) {
    // show_image takes file, full and a third argument; after the mode is set, the file and that
    // third argument become splash_show_image's two.
    FullOrMain(ctx, args[1]);
    const RValue a[2] = {args[0], args[2]};
    F_splash_show_image(ctx, 2, a, r);
}

void F_show_video(CallContext& ctx, int, Args args, RValue& r) {
    FullOrMain(ctx, args[1]);
    RValue loop;
    // Any non-zero loop is passed on as the real 1, otherwise 0.
    loop.setReal(Arg_NonZero(args[2]) ? 1 : 0);
    const RValue a[2] = {args[0], loop};
    F_splash_show_video(ctx, 2, a, r);
}

void F_show_text(CallContext& ctx, int, Args args, RValue& r) {
    FullOrMain(ctx, args[1]);
    // The colour is kept in the splash settings, so later text splashes use it too.
    if (SplashSettings* s = Settings(ctx)) s->color = Arg_Colour(args[2]);
    // The file and the fourth argument become splash_show_text's two.
    const RValue a[2] = {args[0], args[3]};
    F_splash_show_text(ctx, 2, a, r);
}

// Each entry pairs a script name with its handler and an argument count.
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

}  // namespace

void Functions_RegisterSplash(FunctionRegistry& registry) {
    registry.AddTable(kSplashFunctions);
}

}  // namespace brindle
