// The plain message and the yes-or-no question, as show_message and show_question put them.
#include "ui/dialogs.h"

namespace brindle {

void Message_ShowText(Game& game, const RValue& text) {
    Message_Show(game, Dialog_HashToNewline(Dialog_ShownText(text)), {"", "OK", ""});
}

bool Message_Question(Game& game, const RValue& text) {
    return Message_Show(game, Dialog_HashToNewline(Dialog_ShownText(text)), {"Yes", "", "No"}) == 1;
}

}  // namespace brindle
