// The highscore functions of the game: the window's settings, adding to the table, reading it
// and drawing it in the room.
#include <string>

#include <fmt/format.h>

#include "game/game.h"
#include "graphics/fonts.h"
#include "graphics/graphics.h"
#include "graphics/text_draw.h"
#include "graphics/text_layout.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"

namespace brindle {

namespace {

HighscoreSettings* Settings(CallContext& ctx) {
    // Points into the game's dialog state, so the pointer is never null and the settings outlast
    // the window.
    return &Dialogs_Of(ctx.game).highscore;
}

void F_highscore_show(CallContext& ctx, int, Args args, RValue&) {
    // The score reaches Highscore_Show as a 32-bit integer through Arg_Int32.
    Highscore_Show(ctx.game, Arg_Int32(args[0]));
}

void F_highscore_set_background(CallContext& ctx, int, Args args, RValue&) {
    Highscore_SetBackground(ctx.game, Arg_Int(args[0]));
}

void F_highscore_set_border(CallContext& ctx, int, Args args, RValue&) {
    Highscore_SetBorder(ctx.game, Arg_Flag(args[0]));
}

void F_highscore_set_font(CallContext& ctx, int, Args args, RValue&) {
    // The name goes through Dialog_ShownText; Highscore_SetFont clamps the size and ignores a
    // style outside 0 .. 3.
    Highscore_SetFont(ctx.game, Dialog_ShownText(args[0]), Arg_Int(args[1]), Arg_Int(args[2]));
}

void F_highscore_set_strings(CallContext& ctx, int, Args args, RValue&) {
    if (HighscoreSettings* s = Settings(ctx)) {
        s->caption = Dialog_ShownText(args[0]);
        // The nobody text is what empty and unreadable places read as and what Highscore_Clear
        // writes into every place.
        s->nobody = Dialog_ShownText(args[1]);
        s->escape = Dialog_ShownText(args[2]);
    }
}

void F_highscore_set_colors(CallContext& ctx, int, Args args, RValue&) {
    Highscore_SetColors(ctx.game, Arg_Int(args[0]), Arg_Int(args[1]), Arg_Int(args[2]));
}

void F_highscore_show_ext(CallContext& ctx, int, Args args, RValue&) {
    HighscoreSettings* s = Settings(ctx);
    if (!s) return;
    // Arguments are score, background, border, new colour, other colour, font name and size; the
    // window colour and font style keep their values. Everything set here stays set after the
    // window closes.
    s->background = Arg_Clamp(args[1], -1, INT32_MAX);
    s->border = Arg_Flag(args[2]);
    s->newColor = Arg_Colour(args[3]);
    s->otherColor = Arg_Colour(args[4]);
    s->fontName = Dialog_ShownText(args[5]);
    s->fontSize = Arg_Clamp(args[6], 0, 1000);
    Highscore_Show(ctx.game, Arg_Int32(args[0]));
}

void F_highscore_clear(CallContext& ctx, int, Args, RValue&) {
    Highscore_Clear(ctx.game);
}

void F_highscore_add(CallContext& ctx, int, Args args, RValue&) {
    Highscore_Add(ctx.game, Dialog_ShownText(args[0]), Arg_Int32(args[1]));
}

void F_highscore_add_current(CallContext& ctx, int, Args, RValue&) {
    Game& game = ctx.game;
    const double score = game.world.score;
    // Only a score strictly above place 10's asks for a name; NaN fails the comparison too, so no
    // one is asked.
    if (!(score > Highscore_Entry(game, 10).score)) return;
    const std::string name =
        Message_Input(game, "You reached a place in the highscore table.\rPlease provide your name.", "player");
    // Rounded and held to the int32 range: 3e10 becomes INT32_MAX.
    Highscore_Add(game, name, static_cast<int32_t>(std::clamp<int64_t>(Real_Round(score), INT32_MIN, INT32_MAX)));
    Input_ClearEverything(game.world.input);
}

void F_highscore_value(CallContext& ctx, int, Args args, RValue& result) {
    const int64_t place = Arg_Int(args[0]);
    // A place outside 1 .. 10 gives 0 without reading the store.
    result.setReal(place >= 1 && place <= 10 ? Highscore_Entry(ctx.game, static_cast<int32_t>(place)).score : 0);
}

void F_highscore_name(CallContext& ctx, int, Args args, RValue& result) {
    const int64_t place = Arg_Int(args[0]);
    // A place outside 1 .. 10 gives the nobody text without reading the store.
    result.setString(place >= 1 && place <= 10 ? Highscore_Entry(ctx.game, static_cast<int32_t>(place)).name
                                               : Dialogs_Of(ctx.game).highscore.nobody);
}

// Drawn with the game's own text drawing, so the current font, colour and alignment apply.
void F_draw_highscore(CallContext& ctx, int, Args args, RValue&) {
    Game& game = ctx.game;
    const double x1 = Arg_Real(args[0]), y1 = Arg_Real(args[1]), x2 = Arg_Real(args[2]), y2 = Arg_Real(args[3]);
    // w is the table's width and h one row's height, a tenth of the total: x1 = 10, x2 = 210, y1 =
    // 0, y2 = 300 give w = 200, h = 30, so place 3 is drawn at y = 60.
    const int64_t w = Real_Round(x2 - x1), h = Real_Round((y2 - y1) / 10);
    const int64_t left = Real_Round(x1), top = Real_Round(y1);
    for (int32_t i = 1; i <= 10; ++i) {
        const HighscoreEntry e = Highscore_Entry(game, i);
        const double y = static_cast<double>(top + (i - 1) * h);
        // Each name is drawn left-aligned at the table's left edge.
        Text_Draw(game, e.name, static_cast<double>(left), y, TextStyle{});
        const std::string score = std::to_string(e.score);
        const int32_t width = Text_Width(Text_CurrentFont(Graphics_Of(game)), score, -1);
        // Each score is right-aligned by its width in the current font: a score 32 pixels wide
        // with left = 10 and w = 200 starts at x = 178 and ends at 210.
        Text_Draw(game, score, static_cast<double>(left + w) - width, y, TextStyle{});
    }
}

constexpr FunctionDef kHighscoreFunctions[] = {
    {"highscore_show", F_highscore_show, 1},
    {"highscore_set_background", F_highscore_set_background, 1},
    {"highscore_set_border", F_highscore_set_border, 1},
    {"highscore_set_font", F_highscore_set_font, 3},
    {"highscore_set_strings", F_highscore_set_strings, 3},
    {"highscore_set_colors", F_highscore_set_colors, 3},
    {"highscore_show_ext", F_highscore_show_ext, 7},
    {"highscore_clear", F_highscore_clear, 0},
    {"highscore_add", F_highscore_add, 2},
    {"highscore_add_current", F_highscore_add_current, 0},
    {"highscore_value", F_highscore_value, 1},
    {"highscore_name", F_highscore_name, 1},
    {"draw_highscore", F_draw_highscore, 4},
};

}  // namespace

void Functions_RegisterHighscores(FunctionRegistry& registry) {
    registry.AddTable(kHighscoreFunctions);
}

}  // namespace brindle
