#pragma once
// The player's dialogs as the other parts of the runtime use them: the message dialog, text
// input, pop-up menus, the highscore table, splash screens and the game information. Each one
// is drawn inside the game window and waits for the player; in a headless run it prints its text
// to standard error and takes the next scripted answer (docs/input-format.md) or its default.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "script/value.h"
#include "ui/dialog_ui.h"

namespace brindle {

struct Game;

// Reads the dialog answers of the input file (when there is one) and plugs the game information
// and splash screens into the standard keys and the close button. False with the reason in
// error ("FILE: line N: ...") when the file has a dialog line that cannot be read.
bool Dialogs_Attach(Game& game, const std::string& inputFile, std::string& error);

// A text argument: a real shows as a whole number when it is one, else with two decimals.
std::string Dialog_ShownText(const RValue& v);
// "#" starts a new line; "\#" shows "#".
std::string Dialog_HashToNewline(const std::string& s);
// Shows a widget and waits until it closes. echo: what a headless run prints for it.
void Dialog_Show(Game& game, UiWidget& widget, const std::string& echo, bool hideCursor = false);

// Shows a splash or information view while the game goes on (windowed runs): it is drawn over
// every frame the game presents, takes the clicks on it and Escape, and closes by its own rules.
// The picture's texture is released when it closes.
void Dialog_ShowFloating(Game& game, std::shared_ptr<ViewWindow> view, UiPicture picture);
void Dialog_CloseFloating(Game& game);

// The message dialog with up to three buttons ("" hides one): 0 (Escape, closed) or 1 .. 3.
int32_t Message_Show(Game& game, const std::string& text, const std::array<std::string, 3>& buttons);
// show_message and show_question: a text argument ("#" starts a new line) with an OK button, or
// with Yes and No (true for Yes).
void Message_ShowText(Game& game, const RValue& text);
bool Message_Question(Game& game, const RValue& text);
// The input dialog: the text in the box however it was closed.
std::string Message_Input(Game& game, const std::string& text, const std::string& def);
// A pop-up menu at (x, y) of the client area: the chosen entry, or -1.
int32_t Menu_Popup(Game& game, int32_t x, int32_t y, const std::string& items);

// The game information (F1 and show_info).
void Info_Show(Game& game);

// A notice that does not stop the game, shown for a few seconds in a corner of the game window
// (windowed runs only); Notice_Present draws a frame with it while it lasts (false: none is up).
void Notice_Show(Game& game, const std::string& text);
// Paints lines of text in a box at the top of the window's buffer, over the frame about to be
// shown (the errors of a project that failed to rebuild while its old game runs on).
void Problems_PaintOver(Game& game, const std::vector<std::string>& lines);
bool Notice_Present(Game& game);

// Splash screens with the splash settings (delay in milliseconds, none at 0 or below). A file that
// cannot be shown is the game's error; there is no video player or web view here.
void Splash_ShowImage(Game& game, const std::string& fname, int64_t delay);
void Splash_ShowText(Game& game, const std::string& fname, int64_t delay);
void Splash_ShowVideo(Game& game, const std::string& fname, bool loop);
void Splash_ShowWeb(Game& game, const std::string& url);
// show_image, show_video and show_text: later splash screens full screen, or inside the game
// window.
void Splash_FullOrMain(Game& game, bool fullscreen);

// The highscore table in the registry store.
struct HighscoreEntry {
    std::string name;
    int32_t score = 0;
};
// The entry text of one place (letters "A" .. "P") and back; decoding fails for a text that is
// not made of pairs of those letters or too short to hold a score.
std::string Highscore_Encode(const std::string& name, int32_t score, int32_t gameId);
bool Highscore_Decode(const std::string& text, int32_t gameId, HighscoreEntry& out);
HighscoreEntry Highscore_Entry(Game& game, int32_t place);
void Highscore_Add(Game& game, const std::string& name, int32_t score);
void Highscore_Clear(Game& game);
void Highscore_Show(Game& game, int32_t score);
// The highscore window's settings as the highscore_set_ functions take them: the background
// (-1 none), the colours (0xBBGGRR) and the font (size 0 .. 1000; a style outside 0 .. 3 keeps
// the current one).
void Highscore_SetBackground(Game& game, int64_t back);
void Highscore_SetBorder(Game& game, bool border);
void Highscore_SetColors(Game& game, int64_t window, int64_t newEntry, int64_t others);
void Highscore_SetFont(Game& game, const std::string& name, int64_t size, int64_t style);

}  // namespace brindle
