#pragma once
// Showing the player's dialogs inside the game window: a canvas over the renderer that draws on
// the window's own buffer above the game's last frame, and the modal loop that pumps window
// events into a widget until it closes (the game performs no steps meanwhile).
#include <cstdint>
#include <string>

#include "ui/dialog_ui.h"

namespace brindle {

struct Game;

// Whether dialogs can be drawn in a window: a windowed run with its renderer.
bool Ui_Interactive(Game& game);
// The client area the dialogs are laid out in (the headless window's when there is no window).
void Ui_ClientSize(Game& game, int32_t& w, int32_t& h);
// Lays the widget out and runs it modally until it is done (or the program is asked to end).
// A hidden game window is shown meanwhile; hideCursor hides the mouse cursor over it.
void Ui_RunModal(Game& game, UiWidget& widget, bool hideCursor = false);
// Ends a frame of the game with the widget drawn over it (a widget that lets the game go on).
void Ui_PresentWith(Game& game, UiWidget& widget);
// Lays the widget out and paints it over the window's buffer as it is now, without showing it
// (the caller presents the frame).
void Ui_PaintOver(Game& game, UiWidget& widget);
// Headless frame capture: with --capture, paints the widget once over the game's frame and
// writes it as frame_NNNNNN_dialogK.png (NNNNNN the step, K the dialog's number).
void Ui_CaptureDialog(Game& game, UiWidget& widget, int32_t number);
// A picture of the renderer for a widget: a copy of rgba pixels (r, g, b, a rows), -1 without a
// renderer; release it with Ui_FreePicture.
UiPicture Ui_MakePicture(Game& game, int32_t w, int32_t h, const uint8_t* rgba, bool bgra);
void Ui_FreePicture(Game& game, UiPicture& p);

}  // namespace brindle
