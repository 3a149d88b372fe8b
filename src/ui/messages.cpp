// The message dialog and the pop-up menu as the game's functions and the action functions show
// them, and what every dialog shares: its text, and how it is shown windowed or headless.
#include "ui/dialogs.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "game/game.h"
#include "graphics/graphics.h"
#include "ui/dialog_paint.h"
#include "ui/dialog_state.h"
#include "world/input_state.h"

namespace brindle {

// ---- shared by every dialog

std::string Dialog_ShownText(const RValue& v) {
    // Strings pass through unchanged. Any other value is formatted from its real field.
    if (v.isString()) return v.str();
    // Only a real inside the 64-bit range may be converted (NaN, infinities and huge values are not).
    if (std::fabs(v.val) < 9e18 && v.val == std::trunc(v.val))
        return fmt::format("{}", static_cast<int64_t>(v.val));
    // A fractional real keeps two decimals, so 2.5 becomes "2.50". Whole values beyond the range
    // also land here, so 1e19 prints with ".00".
    return fmt::format("{:.2f}", v.val);
}

// Turns each '#' into a line break and each backslash-hash pair into a literal '#'. Other
// backslashes stay. For example, "a#b\#c" becomes "a", a newline, then "b#c".
std::string Dialog_HashToNewline(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The bounds check keeps a trailing backslash as an ordinary character.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '#') {
            out += '#';
            ++i;
        } else if (s[i] == '#') {
            out += '\n';
        } else {
            out += s[i];
        }
    }
    return out;
}

namespace {

// Runs one dialog until it is done. In a window, the modal loop owns it. Headless, it is echoed to
// stderr, captured under its number, then answered from the scripted queue or by its default.
void ShowOnce(Game& game, UiWidget& widget, const std::string& echo, bool hideCursor) {
    Dialogs& d = Dialogs_Of(game);
    // Counts every dialog, windowed or headless, so the capture numbers follow the order of
    // showing.
    const int32_t number = ++d.shown;
    if (Ui_Interactive(game)) {
        Ui_RunModal(game, widget, hideCursor);
        return;
    }
    if (!echo.empty()) std::fprintf(stderr, "%s\n", echo.c_str());
    std::fflush(stderr);
    Ui_CaptureDialog(game, widget, number);
    const int64_t step = game.world.steps_run;
    // Only the front answer is considered, and only once the world has run at least to its step. A
    // later answer waits for a later dialog.
    if (!d.answers.empty() && d.answers.front().step <= step) {
        const DialogAnswer a = d.answers.front();
        d.answers.pop_front();
        // An answer the widget rejects is still removed from the queue, so it cannot hold up the
        // answers behind it.
        if (widget.Answer(a)) return;
        std::fprintf(stderr, "Note: the scripted answer \"%s\" does not fit this dialog; it takes its default.\n",
                     DialogAnswer_Text(a).c_str());
    }
    // Makes sure the widget finishes even when no scripted answer fit.
    if (!widget.Done()) widget.AnswerDefault();
}

}  // namespace

// Passes every dialog's outcome to onAnswered, when that callback is set, after the widget has
// finished.
void Dialog_Show(Game& game, UiWidget& widget, const std::string& echo, bool hideCursor) {
    ShowOnce(game, widget, echo, hideCursor);
    Dialogs& d = Dialogs_Of(game);
    if (d.onAnswered) d.onAnswered(widget.Outcome());
}

namespace {

// Called after each dialog so that the game does not see the presses made while the dialog was up.
void ClearInput(Game& game) {
    Input_ClearEverything(game.world.input);
}

UiPicture FromFrame(const Frame& f) {
    return {f.texture, f.w, f.h};
}

// Gathers the optional background and three button pictures. Any frame that cannot be fetched
// leaves that picture at its default.
MessagePictures Pictures(Game& game, const MessageSettings& s) {
    MessagePictures pics;
    Graphics& g = Graphics_Of(game);
    Frame f;
    if (s.background >= 0 && g.backgroundFrame && g.backgroundFrame(game, s.background, f) && f.texture >= 0)
        pics.background = FromFrame(f);
    const CSprite* spr = game.world.sprites.Data(s.buttonSprite);
    if (spr && spr->Count() > 0 && g.spriteFrame) {
        // A missing subimage 1 copies 0, a missing 2 copies 1.
        for (int32_t k = 0; k < 3; ++k) {
            // With two subimages, k=2 reads subimage 1. With one subimage, all three read subimage
            // 0.
            const int32_t from = std::min(k, spr->Count() - 1);
            if (g.spriteFrame(game, s.buttonSprite, from, f) && f.texture >= 0) pics.button[static_cast<size_t>(k)] = FromFrame(f);
        }
        // Without a first-state picture, all the button pictures are dropped, even those that
        // loaded.
        if (pics.button[0].texture < 0) pics.button = {};
    }
    return pics;
}

}  // namespace

int32_t Message_Show(Game& game, const std::string& text, const std::array<std::string, 3>& buttons) {
    const MessageSettings& s = Dialogs_Of(game).message;
    MessageDialog dlg(s, Pictures(game, s), text, buttons, false, {});
    // The headless echo is the text itself.
    Dialog_Show(game, dlg, text);
    ClearInput(game);
    return dlg.Result();
}

std::string Message_Input(Game& game, const std::string& text, const std::string& def) {
    const MessageSettings& s = Dialogs_Of(game).message;
    MessageDialog dlg(s, Pictures(game, s), text, {"", "OK", ""}, true, def);
    // The headless echo shows the default in brackets, for example "Name? [x]". The result is
    // whatever text the dialog holds when it is done.
    Dialog_Show(game, dlg, text + " [" + def + "]");
    ClearInput(game);
    return dlg.InputText();
}

int32_t Menu_Popup(Game& game, int32_t x, int32_t y, const std::string& items) {
    PopupMenu menu(items, x, y);
    // The headless echo is the menu's text prefixed with "menu: ".
    Dialog_Show(game, menu, "menu: " + menu.Text());
    ClearInput(game);
    return menu.Result();
}

// Converts the value to text and expands '#' into line breaks before showing it with one OK
// button.
void Message_ShowText(Game& game, const RValue& text) {
    Message_Show(game, Dialog_HashToNewline(Dialog_ShownText(text)), {"", "OK", ""});
}

bool Message_Question(Game& game, const RValue& text) {
    // Only a Result of 1 gives true. Every other result gives false.
    return Message_Show(game, Dialog_HashToNewline(Dialog_ShownText(text)), {"Yes", "", "No"}) == 1;
}

}  // namespace brindle
