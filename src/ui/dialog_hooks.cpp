// The views that let the game go on (the game information in a window of its own), the game
// information itself, and how the dialogs attach to a game: the scripted answers of a headless run
// and the hooks that draw a floating view over every frame and hand it the events meant for it.
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "game/game.h"
#include "ui/dialog_paint.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"
#include "world/input_state.h"

namespace brindle {

namespace {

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

}  // namespace brindle
