#pragma once
// The state behind the player's dialogs: the message dialog's settings, the highscore window's
// settings, the splash settings, the game information text, and the scripted answers a headless
// run gives to dialogs. Settings live as long as the game and survive rooms and restarts.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brindle {

struct Game;
class UiWidget;

// One answer of an input file's "dialog" line (docs/input-format.md).
struct DialogAnswer {
    enum class Kind { Button, Text, Menu, Color, Cancel, Ok };
    int64_t step = 0;  // taken by the first dialog opened in this step or later
    Kind kind = Kind::Cancel;
    int64_t number = 0;  // button, menu entry or colour
    std::string text;    // text answers
};

// Parses the "dialog" lines of an input file (the others are left to the input script): false
// with "line N: what is wrong" in error for a dialog line that cannot be read.
bool DialogScript_Parse(const std::string& text, std::deque<DialogAnswer>& out, std::string& error);
// The line of an answer as the input format writes it (without its step).
std::string DialogAnswer_Text(const DialogAnswer& a);

struct DialogFont {
    std::string name;
    int32_t size = 10;
    int32_t color = 0xFFFFFF;
    int32_t style = 0;  // 1 bold, 2 italic, 3 both
    int32_t charset = 1;
};

struct MessageSettings {
    int32_t background = -1;  // background resource (-1: the built-in picture)
    int32_t buttonSprite = -1;  // sprite resource (-1: the built-in pictures)
    double alpha = 1;
    DialogFont textFont{"Arial", 10, 0xFFFFFF, 0, 1};
    DialogFont buttonFont{"Arial", 10, 0xFFFFFF, 1, 1};
    DialogFont inputFont{"Arial", 10, 0xFFFFFF, 0, 1};
    int32_t mouseColor = 0xFFFFFF;
    int32_t inputColor = 0x3C3C3C;
    int32_t fixedLeft = -1, fixedTop = -1, fixedWidth = -1, fixedHeight = -1;
    bool caption = false;
    std::string captionText;
};

struct HighscoreSettings {
    int32_t background = -1;
    bool border = true;
    int32_t windowColor = 0xF0FBFF;
    int32_t newColor = 0x0000FF;
    int32_t otherColor = 0x000000;
    std::string fontName = "Times New Roman";
    int32_t fontSize = 12;
    int32_t fontStyle = 0;
    std::string caption = "Top Ten Players";
    std::string nobody = "<nobody>";
    std::string escape = "press <Escape> to close";
};

struct SplashSettings {
    std::string caption;
    bool fullscreen = false;
    int32_t width = 640, height = 480;
    int32_t x = -1, y = -1;
    bool adapt = true;
    bool border = true;
    bool top = true;
    int32_t color = 0x000000;
    bool main = true;
    double scale = -1;
    bool cursor = true;
    bool interrupt = true;
    bool stopKey = true;
    bool stopMouse = true;
    bool closeButton = true;
};

struct Dialogs {
    MessageSettings message;
    HighscoreSettings highscore;
    SplashSettings splash;
    // The text load_info put in place of the game's own information text.
    std::optional<std::string> infoText;
    // Scripted answers of a headless run, in order.
    std::deque<DialogAnswer> answers;
    // Dialogs shown so far (names the captured dialog frames).
    int32_t shown = 0;
    // A splash screen or the game information is up inside the game window (its modal loop takes
    // the close button and Escape itself).
    bool splashShowing = false;
    bool infoShowing = false;
    // Receives how each dialog closed (a run's record writes it as a dialog line).
    std::function<void(const DialogAnswer&)> onAnswered;
    // Asked between frames of a dialog that waits for the player: true closes it as its close
    // button would (a watched project was rebuilt: the game ends for the new one).
    std::function<bool(Game&)> endModal;
    // A splash screen or the game information shown while the game goes on: drawn over every
    // frame until it closes; its picture's texture (-1 none) and when it was shown.
    std::shared_ptr<UiWidget> floating;
    int32_t floatingTexture = -1;
    int64_t floatingStart = 0;
    // A notice in a corner of the window while the game goes on, and when it was shown.
    std::shared_ptr<UiWidget> notice;
    int64_t noticeStart = 0;
};

// The game's dialog state, made on first use.
Dialogs& Dialogs_Of(Game& game);

}  // namespace brindle
