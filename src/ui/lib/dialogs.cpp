// Messages and questions to the player: the message dialog with its buttons and input box and
// its settings, runtime errors raised by the game, pop-up menus, the colour, file and folder
// choosers and the game information. Every dialog is drawn inside the game window (dialog_ui.h);
// headless, its text goes to standard error and the answer is the scripted one or the default.
#include "ui/dialogs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "game/game.h"
#include "graphics/graphics.h"
#include "platform/files.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "ui/dialog_paint.h"
#include "ui/dialog_state.h"
#include "ui/file_chooser.h"
#include "world/input_state.h"

namespace brindle {

namespace fs = std::filesystem;


namespace {

void ClearInput(Game& game) {
    // Empties the whole input state, so the game starts from no pressed keys or buttons after a
    // dialog closes.
    Input_ClearEverything(game.world.input);
}

// ---- messages

void F_show_message(CallContext& ctx, int, Args args, RValue&) {
    Message_ShowText(ctx.game, args[0]);
}

void F_show_question(CallContext& ctx, int, Args args, RValue& result) {
    // Message_Question's yes or no becomes the real 1 or 0.
    result.setReal(Message_Question(ctx.game, args[0]) ? 1 : 0);
}

void F_show_message_ext(CallContext& ctx, int, Args args, RValue& result) {
    // Button labels go through Dialog_ShownText only; the message text also goes through
    // Dialog_HashToNewline. The return of Message_Show is handed back as a real.
    const std::array<std::string, 3> buttons = {Dialog_ShownText(args[1]), Dialog_ShownText(args[2]),
                                                Dialog_ShownText(args[3])};
    result.setReal(Message_Show(ctx.game, Dialog_HashToNewline(Dialog_ShownText(args[0])), buttons));
}

void F_show_error(CallContext& ctx, int, Args args, RValue&) {
    Error_ShowAction(ctx, Dialog_ShownText(args[0]), Arg_Flag(args[1]));
}

void F_get_integer(CallContext& ctx, int, Args args, RValue& result) {
    // The default is shown in the input box as its decimal text and is returned whenever the reply
    // is not a whole base-10 integer.
    const int64_t def = Arg_Int(args[1]);
    const std::string text =
        Message_Input(ctx.game, Dialog_HashToNewline(Dialog_ShownText(args[0])), fmt::format("{}", def));
    int64_t value = def;
    try {
        size_t used = 0;
        // std::stoll skips leading spaces and takes a sign: "12" gives 12; "12a" stops with used =
        // 2, so the default stands; "" or a number outside the int64 range throws and the default
        // stands.
        value = std::stoll(text, &used, 10);
        if (used != text.size()) value = def;
    } catch (const std::exception&) {
        value = def;
    }
    result.setReal(static_cast<double>(value));
}

void F_get_string(CallContext& ctx, int, Args args, RValue& result) {
    result.setString(Message_Input(ctx.game, Dialog_HashToNewline(Dialog_ShownText(args[0])), Dialog_ShownText(args[1])));
}

// ---- message settings

MessageSettings* Settings(CallContext& ctx) {
    // Points into the game's dialog state, so a setting lasts until it is set again.
    return &Dialogs_Of(ctx.game).message;
}

void F_message_background(CallContext& ctx, int, Args args, RValue&) {
    MessageSettings* s = Settings(ctx);
    if (!s) return;
    const int32_t back = Arg_Int32(args[0]);
    // An unknown background index is reported through Error_ShowAction and leaves the current
    // background in place.
    if (!ctx.game.world.backgrounds.Exists(back)) {
        Error_ShowAction(ctx, "Trying to set a non-existing message background", false);
        return;
    }
    s->background = back;
}

void F_message_button(CallContext& ctx, int, Args args, RValue&) {
    MessageSettings* s = Settings(ctx);
    if (!s) return;
    const int32_t spr = Arg_Int32(args[0]);
    // An unknown sprite index is reported the same way and leaves the current button sprite in
    // place.
    if (!ctx.game.world.sprites.Exists(spr)) {
        Error_ShowAction(ctx, "Trying to set a non-existing message button", false);
        return;
    }
    s->buttonSprite = spr;
}

void F_message_alpha(CallContext& ctx, int, Args args, RValue&) {
    if (MessageSettings* s = Settings(ctx)) {
        const double a = Arg_Real(args[0]);
        // a == a fails only for NaN, which gives 255, full opacity. Other values are clamped to -1
        // .. 2 before scaling, then to 0 .. 255: 0.5 gives 127.5 rounded by Real_Round, and 3
        // gives 510, held at 255.
        const int64_t v = a == a ? Real_Round(std::clamp(a, -1.0, 2.0) * 255) : 255;
        s->alpha = static_cast<double>(std::clamp<int64_t>(v, 0, 255)) / 255.0;
    }
}

void SetFont(DialogFont& f, Args args) {
    // A non-string or empty name keeps the current font name.
    if (args[0].isString() && !args[0].str().empty()) f.name = args[0].str();
    const int64_t size = Arg_Int(args[1]), color = Arg_Int(args[2]), style = Arg_Int(args[3]);
    // A negative size, colour or style leaves that part unchanged; a size above 1000 is held at
    // 1000 and a style above 3 is ignored.
    if (size >= 0) f.size = Arg_Clamp(args[1], 0, 1000);
    if (color >= 0) f.color = Arg_Colour(args[2]);
    if (style >= 0 && style <= 3) f.style = static_cast<int32_t>(style);
}

void F_message_text_font(CallContext& ctx, int, Args args, RValue&) {
    if (MessageSettings* s = Settings(ctx)) SetFont(s->textFont, args);
}

void F_message_button_font(CallContext& ctx, int, Args args, RValue&) {
    if (MessageSettings* s = Settings(ctx)) SetFont(s->buttonFont, args);
}

void F_message_input_font(CallContext& ctx, int, Args args, RValue&) {
    if (MessageSettings* s = Settings(ctx)) SetFont(s->inputFont, args);
}

void F_message_text_charset(CallContext& ctx, int, Args args, RValue&) {
    MessageSettings* s = Settings(ctx);
    if (!s) return;
    const int64_t type = Arg_Int(args[0]);
    const int32_t charset = Arg_Clamp(args[1], 0, 255);
    // Types 0, 1 and 2 pick the text, button and input font; any other type changes nothing. The
    // charset is clamped to 0 .. 255.
    if (type == 0) s->textFont.charset = charset;
    else if (type == 1) s->buttonFont.charset = charset;
    else if (type == 2) s->inputFont.charset = charset;
}

// Message window positions and sizes.
constexpr int32_t kCoordLimit = 100000;

void F_message_mouse_color(CallContext& ctx, int, Args args, RValue&) {
    if (MessageSettings* s = Settings(ctx)) s->mouseColor = Arg_Colour(args[0]);
}

void F_message_input_color(CallContext& ctx, int, Args args, RValue&) {
    if (MessageSettings* s = Settings(ctx)) s->inputColor = Arg_Colour(args[0]);
}

void F_message_position(CallContext& ctx, int, Args args, RValue&) {
    if (MessageSettings* s = Settings(ctx)) {
        // Positions and sizes are each clamped to -100000 .. 100000.
        s->fixedLeft = Arg_Clamp(args[0], -kCoordLimit, kCoordLimit);
        s->fixedTop = Arg_Clamp(args[1], -kCoordLimit, kCoordLimit);
    }
}

void F_message_size(CallContext& ctx, int, Args args, RValue&) {
    if (MessageSettings* s = Settings(ctx)) {
        s->fixedWidth = Arg_Clamp(args[0], -kCoordLimit, kCoordLimit);
        s->fixedHeight = Arg_Clamp(args[1], -kCoordLimit, kCoordLimit);
    }
}

void F_message_caption(CallContext& ctx, int, Args args, RValue&) {
    if (MessageSettings* s = Settings(ctx)) {
        // The caption flag and its text are set together; the text goes through Dialog_ShownText.
        s->caption = Arg_Flag(args[0]);
        s->captionText = Dialog_ShownText(args[1]);
    }
}

// ---- menus

// A screen position as a position in the game window's client area.
void ScreenToClient(Game& game, int32_t& x, int32_t& y) {
    const Graphics& g = Graphics_Of(game);
    // Subtracts the screen origin of the client area: a point at 300, 200 with the client area at
    // 100, 50 becomes 200, 150.
    x -= g.window.clientX;
    y -= g.window.clientY;
}

void F_show_menu(CallContext& ctx, int, Args args, RValue& result) {
    const InputState& in = ctx.game.world.input;
    // The menu opens at the mouse position in the window, which is already in client coordinates,
    // so nothing is converted.
    const int32_t n = Menu_Popup(ctx.game, static_cast<int32_t>(in.window_mouse_x), static_cast<int32_t>(in.window_mouse_y),
                                 Dialog_ShownText(args[0]));
    // A negative n means no item was chosen; the second argument, rounded, is returned instead.
    result.setReal(n >= 0 ? n : Arg_Rounded(args[1]));
}

void F_show_menu_pos(CallContext& ctx, int, Args args, RValue& result) {
    int32_t x = Arg_Clamp(args[0], -kCoordLimit, kCoordLimit),
            y = Arg_Clamp(args[1], -kCoordLimit, kCoordLimit);
    // The script gives screen coordinates, which Menu_Popup needs in client coordinates.
    ScreenToClient(ctx.game, x, y);
    const int32_t n = Menu_Popup(ctx.game, x, y, Dialog_ShownText(args[2]));
    result.setReal(n >= 0 ? n : Arg_Rounded(args[3]));
}

// ---- colour, file and folder choosers

void F_get_color(CallContext& ctx, int, Args args, RValue& result) {
    const int32_t start = Arg_Colour(args[0]);
    ColorChooser chooser(start);
    // The echo for headless runs shows the start colour in brackets; the result is read from the
    // chooser after Dialog_Show returns.
    Dialog_Show(ctx.game, chooser, fmt::format("color [{}]", start));
    ClearInput(ctx.game);
    result.setReal(chooser.Result());
}

// The descriptions of a filter "description|pattern|description|pattern".
std::string FilterText(const std::string& filter) {
    std::string out;
    size_t start = 0;
    // Pieces alternate description and pattern, starting with a description at even i:
    // "Text|*.txt|All|*.*" gives "Text, All", and an empty description adds nothing.
    for (int i = 0;; ++i) {
        const size_t bar = filter.find('|', start);
        const std::string piece = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (i % 2 == 0 && !piece.empty()) out += (out.empty() ? "" : ", ") + piece;
        // The last piece is handled before the loop stops, so a filter with no '|' is a single
        // description.
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

// The chooser's full name, or "" when cancelled. It starts in folder (the current folder when
// that is no folder); the current folder is the same afterwards.
std::string Choose(Game& game, const std::string& title, const std::string& folder, const std::string& proposed,
                   const std::string& filter, bool folders) {
    std::error_code ec;
    // When the current folder cannot be read, ec is set and start is empty.
    std::string start = fs::current_path(ec).string();
    // A given folder that exists is made absolute and normalised, so "a/../b" starts at b under
    // the current folder.
    if (!folder.empty() && platform::DirExists(folder)) start = fs::absolute(folder, ec).lexically_normal().string();
    // Only the patterns of the first filter decide which files are listed.
    FileChooser chooser(title, start, proposed, FileChooser::FirstPatterns(filter), folders);
    // The echo for headless runs is the title with the proposed name in brackets.
    Dialog_Show(game, chooser, title + " [" + proposed + "]");
    ClearInput(game);
    return chooser.Result();
}

std::string FilterTitle(const std::string& what, const std::string& filter) {
    const std::string f = FilterText(filter);
    // "Open file" with "Text|*.txt" becomes "Open file (Text)"; with no descriptions the title
    // stands alone.
    return what + (f.empty() ? "" : " (" + f + ")");
}

void F_get_open_filename(CallContext& ctx, int, Args args, RValue& result) {
    result.setString("");
    const std::string filter = Dialog_ShownText(args[0]);
    // Open and save differ only in the title: both list files, not folders, and start in the
    // current folder.
    result.setString(Choose(ctx.game, FilterTitle("Open file", filter), {}, Dialog_ShownText(args[1]), filter, false));
}

void F_get_save_filename(CallContext& ctx, int, Args args, RValue& result) {
    result.setString("");
    const std::string filter = Dialog_ShownText(args[0]);
    result.setString(Choose(ctx.game, FilterTitle("Save file", filter), {}, Dialog_ShownText(args[1]), filter, false));
}

void F_get_directory(CallContext& ctx, int, Args args, RValue& result) {
    result.setString("");
    // A folder chooser has no proposed name and no filter, so every subfolder is listed.
    result.setString(Choose(ctx.game, "Select a folder", Dialog_ShownText(args[0]), {}, {}, true));
}

void F_get_directory_alt(CallContext& ctx, int, Args args, RValue& result) {
    result.setString("");
    std::string caption = Dialog_ShownText(args[0]);
    // An empty caption falls back to the title get_directory uses.
    if (caption.empty()) caption = "Select a folder";
    result.setString(Choose(ctx.game, caption, Dialog_ShownText(args[1]), {}, {}, true));
}

// ---- the game information

void F_show_info(CallContext& ctx, int, Args, RValue&) {
    Info_Show(ctx.game);
}

void F_load_info(CallContext& ctx, int, Args args, RValue& result) {
    const std::string fname = Dialog_ShownText(args[0]);
    // Reads at most 64 << 20 bytes, 64 MiB; an unreadable file, one over that size, or a folder
    // leaves both the info text and the result untouched.
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(fname, uint64_t{64} << 20);
    if (!bytes || platform::DirExists(fname)) return;
    // The bytes become the info text as they are, with no conversion.
    Dialogs_Of(ctx.game).infoText = std::string(bytes->begin(), bytes->end());
    result.setReal(1);
}

// Each entry pairs a script name with its handler and an argument count, which here matches how
// many arguments each handler reads.
constexpr FunctionDef kDialogFunctions[] = {
    {"show_message", F_show_message, 1},
    {"show_question", F_show_question, 1},
    {"show_error", F_show_error, 2},
    {"get_integer", F_get_integer, 2},
    {"get_string", F_get_string, 2},
    {"show_message_ext", F_show_message_ext, 4},
    {"message_background", F_message_background, 1},
    {"message_button", F_message_button, 1},
    {"message_alpha", F_message_alpha, 1},
    {"message_text_font", F_message_text_font, 4},
    {"message_button_font", F_message_button_font, 4},
    {"message_input_font", F_message_input_font, 4},
    {"message_text_charset", F_message_text_charset, 2},
    {"message_mouse_color", F_message_mouse_color, 1},
    {"message_input_color", F_message_input_color, 1},
    {"message_position", F_message_position, 2},
    {"message_size", F_message_size, 2},
    {"message_caption", F_message_caption, 2},
    {"show_menu", F_show_menu, 2},
    {"show_menu_pos", F_show_menu_pos, 4},
    {"get_color", F_get_color, 1},
    {"get_open_filename", F_get_open_filename, 2},
    {"get_save_filename", F_get_save_filename, 2},
    {"get_directory", F_get_directory, 1},
    {"get_directory_alt", F_get_directory_alt, 2},
    {"show_info", F_show_info, 0},
    {"load_info", F_load_info, 1},
};

}  // namespace

void Functions_RegisterDialogs(FunctionRegistry& registry) {
    registry.AddTable(kDialogFunctions);
}

}  // namespace brindle
