/*
 * Keeps each game's dialog state and reads the scripted answers of a headless run.
 * DialogScript_Parse walks the script line by line, keeps only lines whose second word is dialog,
 * checks the step number and lets ParseAnswer append one DialogAnswer per line; the first bad line
 * stops parsing with a message naming its line. DialogAnswer_Text writes an answer back in the
 * script's words.
 */
#include "ui/dialog_state.h"

#include <sstream>

#include "game/game.h"

namespace brindle {

// The state is made on first use and stays with the game.
Dialogs& Dialogs_Of(Game& game) {
    if (!game.dialogs) game.dialogs = std::make_shared<Dialogs>();
    return *game.dialogs;
}

namespace {

// Decimal, or hexadecimal after 0x; the whole word must be used, so 0x1F gives 31 but 12a fails,
// and a decimal sign is allowed, as in -1 for a dismissed menu.
bool ReadNumber(std::istringstream& in, int64_t& out) {
    std::string word;
    if (!(in >> word)) return false;
    try {
        size_t used = 0;
        const int base = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') ? 16 : 10;
        out = std::stoll(word, &used, base);
        return used == word.size();
    } catch (const std::exception&) {
        return false;
    }
}

// One "dialog" line; "" when it was read, else what is wrong with it.
std::string ParseAnswer(const std::string& line, int64_t step, std::deque<DialogAnswer>& out) {
    std::istringstream in(line);
    std::string skip, device, action;
    in >> skip >> device >> action;
    DialogAnswer a;
    a.step = step;
    if (action == "button") {
        a.kind = DialogAnswer::Kind::Button;
        if (!ReadNumber(in, a.number) || a.number < 0 || a.number > 3) return "dialog button needs 0, 1, 2 or 3";
    } else if (action == "menu") {
        a.kind = DialogAnswer::Kind::Menu;
        if (!ReadNumber(in, a.number)) return "dialog menu needs an entry number (-1: dismissed)";
    } else if (action == "color") {
        a.kind = DialogAnswer::Kind::Color;
        if (!ReadNumber(in, a.number) || a.number < 0 || a.number > 0xFFFFFF) return "dialog color needs a colour 0 .. 0xFFFFFF";
    } else if (action == "text") {
        a.kind = DialogAnswer::Kind::Text;
        // The rest of the line after one space, as it is.
        const size_t at = line.find("text");
        a.text = line.substr(at + 4);
        if (!a.text.empty() && (a.text[0] == ' ' || a.text[0] == '\t')) a.text.erase(0, 1);
        while (!a.text.empty() && a.text.back() == '\r') a.text.pop_back();
        out.push_back(std::move(a));
        return {};
    } else if (action == "cancel") {
        a.kind = DialogAnswer::Kind::Cancel;
    } else if (action == "ok") {
        a.kind = DialogAnswer::Kind::Ok;
    } else {
        return "dialog answer must be button, text, menu, color, ok or cancel";
    }
    // Any word after a complete answer makes the line invalid.
    std::string extra;
    if (in >> extra) return "unexpected '" + extra + "' after the dialog answer";
    out.push_back(std::move(a));
    return {};
}

}  // namespace

bool DialogScript_Parse(const std::string& text, std::deque<DialogAnswer>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    // n counts every line, skipped ones too, so a message names the script's own line.
    for (int n = 1; std::getline(lines, line); ++n) {
        std::istringstream in(line);
        std::string stepWord, device;
        // Lines for other devices, and lines with fewer than two words, are skipped silently.
        if (!(in >> stepWord >> device) || device != "dialog") continue;
        // Text answers keep a "#": only lines that are not text answers lose their comments.
        std::string action;
        in >> action;
        if (action != "text") {
            // The comment is cut before the step and answer are read, so a # inside a step word or
            // answer ends it there.
            if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        }
        int64_t step = 0;
        try {
            size_t used = 0;
            step = std::stoll(stepWord, &used);
            // The step must be a whole decimal word and not negative.
            if (used != stepWord.size() || step < 0) throw std::invalid_argument("step");
        } catch (const std::exception&) {
            error = "line " + std::to_string(n) + ": a dialog answer needs a step number";
            return false;
        }
        if (std::string what = ParseAnswer(line, step, out); !what.empty()) {
            error = "line " + std::to_string(n) + ": " + what;
            return false;
        }
    }
    return true;
}

// Text answers come back after one space, so parsing the result gives the same text.
std::string DialogAnswer_Text(const DialogAnswer& a) {
    switch (a.kind) {
        case DialogAnswer::Kind::Button:
            return "button " + std::to_string(a.number);
        case DialogAnswer::Kind::Menu:
            return "menu " + std::to_string(a.number);
        case DialogAnswer::Kind::Color:
            return "color " + std::to_string(a.number);
        case DialogAnswer::Kind::Text:
            return "text " + a.text;
        case DialogAnswer::Kind::Cancel:
            return "cancel";
        case DialogAnswer::Kind::Ok:
            return "ok";
    }
    return {};
}

}  // namespace brindle
