// Splash screens: pictures, rich text, videos and web pages shown with the splash settings,
// inside the game window until the player or a timer closes them.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/files.h"
#include "script/errors.h"
#include "ui/dialog_paint.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"
#include "world/image_files.h"
#include "world/input_state.h"

namespace brindle {

namespace {

// The longest text file a splash or load_info reads.
constexpr uint64_t kMaxTextFile = 64ull << 20;

std::optional<std::string> ReadText(const std::string& fname) {
    if (platform::DirExists(fname) || platform::FileSize(fname) > kMaxTextFile) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(fname);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The area of a splash screen in the client area: all of it inside the game window or in full
// screen, else a window of the splash size at its position (centred where it is -1).
ViewOptions SplashView(Game& game, int64_t delay) {
    const SplashSettings& s = Dialogs_Of(game).splash;
    ViewOptions o;
    o.color = s.color;
    o.stopKey = s.stopKey;
    o.stopMouse = s.stopMouse;
    o.closeButton = s.closeButton;
    o.delayMs = delay > 0 ? delay : 0;
    o.scale = s.scale;
    if (!s.main && !s.fullscreen) {
        int32_t cw = 0, ch = 0;
        Ui_ClientSize(game, cw, ch);
        const int32_t title = s.border && !s.caption.empty() ? 20 : 0;
        const int32_t w = std::clamp(s.width, 1, cw), h = std::clamp(s.height, 1, std::max(ch - title, 1));
        const int32_t x = s.x >= 0 ? std::min(s.x, cw - w) : (cw - w) / 2;
        const int32_t y = s.y >= 0 ? std::min(s.y + title, ch - h) : (ch - h + title) / 2;
        o.area = {x, y, w, h};
        if (title) o.caption = s.caption;
    }
    return o;
}

// Shows a splash and releases its picture when it has closed. Outside the game window and
// without interrupt, the game goes on while it is up.
void ShowSplash(Game& game, const ViewOptions& o, UiPicture picture, std::string text,
                const std::string& echo) {
    Dialogs& d = Dialogs_Of(game);
    if (!d.splash.main && !d.splash.interrupt && Ui_Interactive(game)) {
        Dialog_ShowFloating(game, std::make_shared<ViewWindow>(o, picture, std::move(text)), picture);
        return;
    }
    d.splashShowing = true;
    ViewWindow view(o, picture, std::move(text));
    Dialog_Show(game, view, echo, !d.splash.cursor);
    d.splashShowing = false;
    Ui_FreePicture(game, picture);
    Input_ClearEverything(game.world.input);
}

bool ShowImage(Game& game, const std::string& fname, int64_t delay) {
    if (!platform::FileExists(fname)) return false;
    std::optional<TBitmap32> bm = Image_LoadFile(fname);
    if (!bm || bm->Empty()) return false;
    const SplashSettings& s = Dialogs_Of(game).splash;
    ViewOptions o = SplashView(game, delay);
    if (s.adapt && !s.main && !s.fullscreen) {
        // The window takes the picture's size, the picture sits at its corner.
        int32_t cw = 0, ch = 0;
        Ui_ClientSize(game, cw, ch);
        o.area.w = std::min(bm->Width(), cw);
        o.area.h = std::min(bm->Height(), ch);
        o.area.x = std::clamp(s.x >= 0 ? s.x : (cw - o.area.w) / 2, 0, cw - o.area.w);
        o.area.y = std::clamp(s.y >= 0 ? s.y : (ch - o.area.h) / 2, 0, ch - o.area.h);
        o.scale = 1;
    }
    UiPicture pic = Ui_MakePicture(game, bm->Width(), bm->Height(),
                                   reinterpret_cast<const uint8_t*>(bm->Pixels().data()), true);
    if (pic.texture < 0) pic = {-1, bm->Width(), bm->Height()};
    ShowSplash(game, o, pic, {}, "splash image " + fname);
    return true;
}

bool ShowText(Game& game, const std::string& fname, int64_t delay) {
    if (!platform::FileExists(fname)) return false;
    std::optional<std::string> text = ReadText(fname);
    if (!text) return false;
    ViewOptions o = SplashView(game, delay);
    // The text part has the info-tip colour: dark text on pale yellow.
    o.color = 0xE1FFFF;
    o.textColor = 0x000000;
    const std::string plain = RichText_ToPlain(*text);
    ShowSplash(game, o, {}, plain, "splash text " + fname + "\n" + plain);
    return true;
}

// This runtime has no video player: a video that cannot play has ended at once, and a splash
// whose video has ended closes (looping does not start it again).
bool ShowVideo(Game& game, const std::string& fname, bool loop) {
    if (fname.size() >= 127 || !platform::FileExists(fname)) return false;
    std::fprintf(stderr, "Note: videos cannot be played here; the splash of %s%s closes at once.\n",
                 fname.c_str(), loop ? " (looping)" : "");
    (void)game;
    return true;
}

}  // namespace

void Splash_ShowImage(Game& game, const std::string& fname, int64_t delay) {
    if (!ShowImage(game, fname, delay)) Error_ShowAction(game, "Image file not found.", false);
}

void Splash_ShowText(Game& game, const std::string& fname, int64_t delay) {
    if (!ShowText(game, fname, delay)) Error_ShowAction(game, "Text file not found.", false);
}

void Splash_ShowVideo(Game& game, const std::string& fname, bool loop) {
    if (!ShowVideo(game, fname, loop))
        Error_ShowAction(game, "Video file not found (or name too long).", false);
}

// Nor is there a web view: navigation fails twice and the platform's message says so.
void Splash_ShowWeb(Game& game, const std::string& url) {
    std::fprintf(stderr, "splash web %s\n", url.c_str());
    constexpr char kFailed[] = "Failed to display the webpage";
    if (game.onMessageBox)
        game.onMessageBox(kFailed);
    else
        std::fprintf(stderr, "%s\n", kFailed);
}

void Splash_FullOrMain(Game& game, bool fullscreen) {
    SplashSettings& s = Dialogs_Of(game).splash;
    s.fullscreen = fullscreen;
    s.main = !fullscreen;
}

}  // namespace brindle
