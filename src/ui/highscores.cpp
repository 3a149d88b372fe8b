// The highscore window's settings as the game sets them.
#include <algorithm>

#include "ui/dialog_state.h"
#include "ui/dialogs.h"

namespace brindle {

namespace {

int32_t Colour(int64_t c) {
    return static_cast<int32_t>(c & 0xFFFFFF);
}

}  // namespace

void Highscore_SetBackground(Game& game, int64_t back) {
    Dialogs_Of(game).highscore.background = static_cast<int32_t>(std::clamp<int64_t>(back, -1, INT32_MAX));
}

void Highscore_SetBorder(Game& game, bool border) {
    Dialogs_Of(game).highscore.border = border;
}

void Highscore_SetColors(Game& game, int64_t window, int64_t newEntry, int64_t others) {
    HighscoreSettings& s = Dialogs_Of(game).highscore;
    s.windowColor = Colour(window);
    s.newColor = Colour(newEntry);
    s.otherColor = Colour(others);
}

void Highscore_SetFont(Game& game, const std::string& name, int64_t size, int64_t style) {
    HighscoreSettings& s = Dialogs_Of(game).highscore;
    s.fontName = name;
    s.fontSize = static_cast<int32_t>(std::clamp<int64_t>(size, 0, 1000));
    if (style >= 0 && style <= 3) s.fontStyle = static_cast<int32_t>(style);
}

}  // namespace brindle
