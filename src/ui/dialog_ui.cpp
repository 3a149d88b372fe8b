/*
 * Draws and drives the runtime's own modal windows inside the game window: a message dialog with
 * up to three buttons and an optional input box, pop-up menus, the top-ten score table, a colour
 * chooser, and splash or information views. It also holds text helpers for measuring, wrapping and
 * UTF-8 editing, and a reducer from rich text to plain text. Each window class follows one shape:
 * Layout computes rectangles from the client size, Paint draws with them, OnEvent changes state
 * and marks the window done with a result, Outcome reports how it closed as a DialogAnswer, and
 * Answer applies a scripted answer instead of player input. Layout has to run before Paint and
 * before mouse events, since drawing and hit tests use the rectangles it stores.
 */
#include "ui/dialog_ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/utf8.h"
#include "graphics/system_fonts.h"

namespace brindle {

using platform::Event;
using platform::EventKind;
namespace vk = platform::vk;

// Windows of the runtime's own use the platform's usual face (drawn with its stand-in).
constexpr std::string_view kStandardFace = "Arial";

// ---- text

UiFace UiFace::For(std::string_view name, int32_t size, int32_t style, int32_t charset) {
    // Style bit 1 selects bold and bit 2 italic, so style 3 gives a bold italic face.
    return UiFace{Font_System(name, size, (style & 1) != 0, (style & 2) != 0, charset)};
}

UiFace UiFace::For(const DialogFont& f) {
    // The font's name, size, style and charset pass through unchanged.
    return For(f.name, f.size, f.style, f.charset);
}

UiFace UiFace::Standard(bool bold) {
    // Bold maps to style bit 1; the size is always 10.
    return For(kStandardFace, 10, bold ? 1 : 0);
}

int32_t UiFace::Height() const {
    // Clamped to at least 1 so callers that divide by it, such as the message dialog's line count
    // and the view's page size, never divide by zero.
    return std::max(face->font.TextHeight(), 1);
}

int32_t UiFace::LineHeight() const {
    return Height();
}

int32_t UiFace::DigitWidth() const {
    // The width of "0" is the column unit the score table sizes itself with.
    return face->font.TextWidth("0");
}

namespace {

// Drops bytes from the end up to and including the first one that is not a UTF-8 continuation byte
// (10xxxxxx), so one whole code point goes; an empty string stays empty.
void PopUtf8(std::string& s) {
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

char32_t Upper(char32_t c) {
    // Only ASCII a–z are folded; every other character comes back unchanged, so shortcut and
    // hot-key matching ignores case for ASCII letters only.
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// A frame of 1 pixel around r.
void Frame(UiCanvas& c, UiRect r, int32_t color, double alpha) {
    // The top and bottom rows span the full width, while the side columns skip the two corner
    // rows, so no pixel is filled twice, which would show under partial alpha.
    c.Fill({r.x, r.y, r.w, 1}, color, alpha);
    c.Fill({r.x, r.y + r.h - 1, r.w, 1}, color, alpha);
    c.Fill({r.x, r.y + 1, 1, r.h - 2}, color, alpha);
    c.Fill({r.x + r.w - 1, r.y + 1, 1, r.h - 2}, color, alpha);
}

// A title bar above a window: caption text on a dark blue bar.
constexpr int32_t kTitleH = 20;
void TitleBar(UiCanvas& c, UiRect win, const std::string& caption, double alpha) {
    // The bar lies outside win, in the kTitleH pixels above win.y; the windows that show one move
    // their body down by kTitleH in Layout to make room for it.
    const UiRect bar{win.x, win.y - kTitleH, win.w, kTitleH};
    c.Fill(bar, 0x6A2408, alpha);
    const UiFace f = UiFace::Standard(true);
    UiText_Draw(c, f, bar.x + 6, bar.y + (kTitleH - f.Height()) / 2, caption, 0xFFFFFF, alpha, bar);
}

int32_t Centred(int32_t outer, int32_t inner) {
    // Negative when inner is the larger, e.g. Centred(300, 348) gives -24, so an oversized window
    // hangs over both edges equally.
    return (outer - inner) / 2;
}

}  // namespace

void UiDraw_Frame(UiCanvas& c, UiRect r, int32_t color, double alpha) {
    Frame(c, r, color, alpha);
}

void UiDraw_TitleBar(UiCanvas& c, UiRect win, const std::string& caption, double alpha) {
    TitleBar(c, win, caption, alpha);
}

void UiText_Append(std::string& s, char32_t c) {
    Utf8_Append(s, c);
}

void UiText_PopChar(std::string& s) {
    PopUtf8(s);
}

int32_t UiText_Width(const UiFace& f, std::string_view line) {
    return f.face->font.TextWidth(line);
}

void UiText_Draw(UiCanvas& c, const UiFace& f, int32_t x, int32_t y, std::string_view line, int32_t color,
                 double alpha, UiRect clip) {
    // Skips empty lines and lines wholly above or below the clip rectangle: with clip.y 100 and
    // clip.h 50, a line at y 150 is skipped; horizontal clipping is left to c.Text.
    if (line.empty() || y + f.Height() <= clip.y || y >= clip.y + clip.h) return;
    c.Text(*f.face, x, y, f.face->font.Convert(line), color, alpha, clip);
}

namespace {

size_t Utf8Length(unsigned char lead) {
    // A continuation byte (0x80–0xBF) counts as a sequence of 1, so malformed text still moves
    // forward one byte at a time.
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// One paragraph wrapped to width: cut after the last space that fits, or inside a word that is
// wider than the line by itself (at least one character a line).
void WrapParagraph(const CFont& font, std::string_view para, int32_t width, size_t maxLines,
                   std::vector<std::string>& lines) {
    // An empty paragraph still adds one empty line, so blank lines in the text keep their height.
    if (para.empty()) {
        lines.emplace_back();
        return;
    }
    size_t p = 0;
    // Each pass makes one line; the maxLines test counts lines from earlier paragraphs too, so the
    // limit holds across the whole text.
    while (p < para.size() && lines.size() < maxLines) {
        int64_t w = 0;
        size_t i = p, lastSpace = std::string_view::npos;
        while (i < para.size()) {
            // Widths are measured character by character and summed; the min keeps a sequence
            // truncated at the end from reading past the paragraph.
            const size_t n = std::min(Utf8Length(static_cast<unsigned char>(para[i])), para.size() - i);
            w += font.TextWidth(para.substr(i, n));
            // i stops at the first character that would overflow; spaces passed before it are the
            // candidate cut points.
            if (w > width) break;
            if (para[i] == ' ') lastSpace = i;
            i += n;
        }
        // The rest of the paragraph fits, so it becomes the last line.
        if (i >= para.size()) {
            lines.emplace_back(para.substr(p));
            return;
        }
        // A space that does not fit ends the line just as well as an earlier one.
        if (para[i] == ' ') lastSpace = i;
        // The cut goes at the last space after the line start (a space at p itself would make an
        // empty line), else before the overflowing character. Example: if "hello wo" fits but
        // "hello wor" does not, i stops at 'r', lastSpace is 5, the line is "hello" and p moves
        // past the space to "world".
        size_t cut = lastSpace != std::string_view::npos && lastSpace > p ? lastSpace : i;
        // When even the first character is wider than the line, it is taken alone, so each pass
        // always advances.
        if (cut == p) cut = p + std::min(Utf8Length(static_cast<unsigned char>(para[p])), para.size() - p);
        lines.emplace_back(para.substr(p, cut - p));
        p = cut;
        while (p < para.size() && para[p] == ' ') ++p;
    }
}

}  // namespace

std::vector<std::string> UiText_Wrap(const UiFace& f, std::string_view text, int32_t width, size_t maxLines) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The test start <= text.size() lets a trailing newline give a final empty line: "a\n" wraps
    // to "a" and "", and an empty text to a single empty line.
    while (lines.size() < maxLines && start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        // A CR before the LF is dropped so CRLF text wraps like LF text.
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        WrapParagraph(f.face->font, para, width, maxLines, lines);
        // No newline was left, so this was the last paragraph.
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// ---- rich text

namespace {

// A control word from this list starts skipping that lasts until its group closes, so font tables,
// colour tables, pictures and the like leave no text behind.
bool IsSkippedDestination(std::string_view w) {
    static constexpr std::string_view kSkip[] = {
        "fonttbl", "colortbl", "stylesheet", "info",      "pict",           "object",  "header",
        "footer",  "listtable", "listoverridetable", "generator", "themedata", "datastore", "latentstyles",
        "rsidtbl", "xmlnstbl", "filetbl", "revtbl", "headerl", "headerr", "footerl", "footerr"};
    return std::find(std::begin(kSkip), std::end(kSkip), w) != std::end(kSkip);
}

// -1 marks a character that is not a hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Text that does not start with "{\rtf" comes back unchanged; otherwise the text is walked once,
// keeping only the visible characters, written as UTF-8.
std::string RichText_ToPlain(std::string_view rtf) {
    if (rtf.substr(0, 5) != "{\\rtf") return std::string(rtf);
    std::string out;
    // skipStack saves skip at each '{' and restores it at the matching '}', so skipping begun
    // inside a group ends with that group; an unmatched '}' leaves skip as it is.
    std::vector<bool> skipStack;
    bool skip = false;
    size_t i = 0;
    auto emit = [&](char32_t c) {
        if (!skip) Utf8_Append(out, c);
    };
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            skipStack.push_back(skip);
            ++i;
        } else if (c == '}') {
            if (!skipStack.empty()) {
                skip = skipStack.back();
                skipStack.pop_back();
            }
            ++i;
        } else if (c == '\r' || c == '\n') {
            // Raw line breaks in the source are not text; only \par, \line and an escaped line
            // break make newlines.
            ++i;
        } else if (c != '\\') {
            // A plain byte is appended as the code point of its value, so a byte above 0x7F
            // becomes one character in the U+0080–U+00FF range rather than part of a decoded UTF-8
            // sequence.
            emit(static_cast<unsigned char>(c));
            ++i;
        } else if (i + 1 >= rtf.size()) {
            // A lone backslash at the very end is dropped.
            ++i;
        } else {
            const char n = rtf[i + 1];
            if (n == '\\' || n == '{' || n == '}') {
                emit(static_cast<unsigned char>(n));
                i += 2;
            } else if (n == '\'') {
                // \'hh gives the byte value hi*16+lo as a code point; all four characters are
                // passed over even when a digit is missing or not hex, in which case nothing is
                // emitted.
                const int hi = i + 2 < rtf.size() ? HexDigit(rtf[i + 2]) : -1;
                const int lo = i + 3 < rtf.size() ? HexDigit(rtf[i + 3]) : -1;
                if (hi >= 0 && lo >= 0) emit(static_cast<char32_t>(hi * 16 + lo));
                i += 4;
            } else if (n == '*') {
                // \* marks an ignorable destination: everything up to the end of the current group
                // is skipped.
                skip = true;
                i += 2;
            } else if (n == '~') {
                emit(' ');
                i += 2;
            } else if (n == '\n' || n == '\r') {
                emit('\n');
                i += 2;
            } else if (!std::isalpha(static_cast<unsigned char>(n))) {
                // Any other control symbol is dropped together with its one character.
                i += 2;
            } else {
                // A control word is its letters, an optional number with an optional leading '-',
                // and at most one space that delimits it and is consumed.
                size_t j = i + 1;
                while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
                const std::string_view word = rtf.substr(i + 1, j - i - 1);
                size_t k = j;
                if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) ++k;
                while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
                // Without digits the parameter is 0.
                const long param = k > j ? std::strtol(std::string(rtf.substr(j, k - j)).c_str(), nullptr, 10) : 0;
                if (k < rtf.size() && rtf[k] == ' ') ++k;
                i = k;
                if (word == "par" || word == "line") {
                    emit('\n');
                } else if (word == "tab") {
                    emit('\t');
                } else if (word == "u") {
                    emit(static_cast<char32_t>(param < 0 ? param + 65536 : param));
                    // The stand-in character that follows.
                    if (i + 1 < rtf.size() && rtf[i] == '\\' && rtf[i + 1] == '\'') i += 4;
                    else if (i < rtf.size() && rtf[i] != '\\' && rtf[i] != '{' && rtf[i] != '}') ++i;
                } else if (IsSkippedDestination(word)) {
                    // Skipping set here is only undone when the enclosing group closes.
                    skip = true;
                }
            }
        }
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// ---- the message dialog

namespace {

// Sizes used when no background picture or no button pictures are set.
constexpr int32_t kBuiltinBackW = 348, kBuiltinBackH = 129;
constexpr int32_t kBuiltinButtonW = 80, kBuiltinButtonH = 25;

// The label of a button as shown: "&" marks the shortcut, "&&" shows "&".
std::string ShownLabel(std::string_view label) {
    // A lone '&', even at the end, is dropped: "Save &As" shows as "Save As" and "R&&D" as "R&D".
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&') {
            if (i + 1 < label.size() && label[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += label[i];
    }
    return out;
}

}  // namespace

// The last single '&' decides, so "&Yes &No" gives 'N'; "&&" pairs are passed over, a trailing '&'
// gives nothing, and 0 means the label has no shortcut.
char32_t MessageDialog::Shortcut(std::string_view label) {
    char32_t key = 0;
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        key = static_cast<unsigned char>(label[i + 1]);
    }
    return key;
}

MessageDialog::MessageDialog(const MessageSettings& s, const MessagePictures& p, std::string text,
                             std::array<std::string, 3> buttons, bool input, std::string inputText)
    : s_(s),
      pics_(p),
      text_(std::move(text)),
      labels_(std::move(buttons)),
      hasInput_(input),
      input_(std::move(inputText)) {
    // The three faces are made once here and reused by every Layout and Paint.
    textFace_ = UiFace::For(s.textFont);
    buttonFace_ = UiFace::For(s.buttonFont);
    inputFace_ = UiFace::For(s.inputFont);
}

void MessageDialog::Layout(int32_t clientW, int32_t clientH) {
    // A background texture (texture >= 0) sets the width; the first button picture sets the size
    // of all three buttons, or the built-in size is used when it has none.
    const int32_t backW = pics_.background.texture >= 0 ? pics_.background.w : kBuiltinBackW;
    const bool builtinButtons = pics_.button[0].texture < 0;
    const int32_t bw = builtinButtons ? kBuiltinButtonW : pics_.button[0].w;
    const int32_t bh = builtinButtons ? kBuiltinButtonH : pics_.button[0].h;
    const int32_t title = s_.caption ? kTitleH : 0;
    const int32_t w = s_.fixedWidth >= 1 ? s_.fixedWidth : backW;
    const int32_t editH = inputFace_.LineHeight() + 8;
    // fixedPart is all height besides the text: 16 above the text, 16 between text and buttons,
    // the buttons and 16 below, plus the input box and its 16-pixel gap. Example: built-in
    // buttons, no input, two 16-pixel lines: fixedPart 73, h 105, button top 64.
    const int32_t fixedPart = bh + 48 + (hasInput_ ? editH + 16 : 0);
    // The dialog stays inside the game window: a text too long for it is cut so that the buttons
    // and the input box stay within reach.
    const int32_t roomForText = std::max(0, clientH - title - fixedPart);
    // Example: clientH 480, no caption, fixedPart 73, line height 16: (480 - 73) / 16 gives at
    // most 25 lines.
    const size_t maxLines = static_cast<size_t>(roomForText / textFace_.LineHeight());
    // At least one line is asked of the wrapper even with no room, and the resize then trims to
    // maxLines, so with no room the text shows no lines at all.
    lines_ = UiText_Wrap(textFace_, text_, w - 48, std::max<size_t>(maxLines, 1));
    if (lines_.size() > maxLines) lines_.resize(maxLines);
    const int32_t labelH = static_cast<int32_t>(lines_.size()) * textFace_.LineHeight();
    // A fixed height replaces the computed one; buttons and input box still sit at its bottom, and
    // text lines below it are clipped to win_ when painted.
    const int32_t h = s_.fixedHeight >= 1 ? s_.fixedHeight : labelH + fixedPart;
    label_ = {24, 16, w - 48, labelH};
    const int32_t btop = h - bh - 16;
    btn_[0] = {24, btop, bw, bh};
    // Left, centred and right positions, 24 pixels from the edges; rectangles are made for all
    // three, and Paint and ButtonAt skip those with empty labels.
    btn_[1] = {Centred(w, bw), btop, bw, bh};
    btn_[2] = {w - bw - 24, btop, bw, bh};
    edit_ = {24, btop - editH - 16, w - 48, editH};
    // A fixed left or top places the outer corner, so with a caption the bar takes fixedTop and
    // the body starts kTitleH lower; otherwise body and bar are centred together. Example: clientH
    // 480, h 105, caption: Centred(480, 125) is 177, plus 20 gives top 197.
    const int32_t left = s_.fixedLeft >= 0 ? s_.fixedLeft : Centred(clientW, w);
    const int32_t top = s_.fixedTop >= 0 ? s_.fixedTop + title : Centred(clientH, h + title) + title;
    win_ = {left, top, w, h};
    // The rectangles above were relative to the window; they move into client coordinates once
    // win_ is known.
    auto shift = [this](UiRect& r) {
        r.x += win_.x;
        r.y += win_.y;
    };
    shift(label_);
    shift(edit_);
    for (UiRect& r : btn_) shift(r);
}

void MessageDialog::Paint(UiCanvas& c) const {
    const double a = std::clamp(s_.alpha, 0.0, 1.0);
    if (s_.caption) TitleBar(c, win_, s_.captionText, a);
    // With no background picture the body is a flat panel with a lighter strip along its top edge
    // and a frame.
    if (pics_.background.texture >= 0) {
        c.Picture(pics_.background.texture, win_, a);
    } else {
        c.Fill(win_, 0x2E2E2E, a);
        c.Fill({win_.x, win_.y, win_.w, 2}, 0x4A4A4A, a);
        Frame(c, win_, 0x6E6E6E, a);
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Lines are clipped to win_, so a fixed height that is too small cuts them off.
        UiText_Draw(c, textFace_, label_.x, label_.y + static_cast<int32_t>(i) * textFace_.LineHeight(), lines_[i],
                    s_.textFont.color, a, win_);
    }
    if (hasInput_) {
        c.Fill(edit_, s_.inputColor, a);
        Frame(c, edit_, 0x8C8C8C, a);
        const UiRect inner{edit_.x + 4, edit_.y, edit_.w - 8, edit_.h};
        const int32_t ty = edit_.y + (edit_.h - inputFace_.Height()) / 2;
        // While selectAll_ is set the text is highlighted (no wider than the box) and the next
        // typed character or Backspace replaces it; otherwise a one-pixel caret follows the text
        // and stays inside the box.
        if (selectAll_ && !input_.empty()) {
            c.Fill({inner.x - 1, ty - 2, std::min(UiText_Width(inputFace_, input_) + 2, inner.w), inputFace_.Height() + 4},
                   0xD77800, a);
        }
        UiText_Draw(c, inputFace_, inner.x, ty, input_, s_.inputFont.color, a, inner);
        if (!selectAll_) {
            const int32_t cx = std::min(inner.x + UiText_Width(inputFace_, input_) + 2, inner.x + inner.w - 1);
            c.Fill({cx, ty - 1, 1, inputFace_.Height() + 2}, s_.inputFont.color, a);
        }
    }
    for (size_t i = 0; i < 3; ++i) {
        if (labels_[i].empty()) continue;
        const UiRect r = btn_[i];
        const bool over = over_ == static_cast<int32_t>(i);
        // Picture index 0 is normal, 1 hovered, 2 pressed (hovered while held down); a pressed
        // label is drawn 1 pixel lower.
        const size_t pic = (over && down_ == static_cast<int32_t>(i)) ? 2 : over ? 1 : 0;
        // Each state checks its own picture, so a state with no picture falls back to the built-in
        // face for that state only.
        if (pics_.button[pic].texture >= 0) {
            c.Picture(pics_.button[pic].texture, r, a);
        } else {
            static constexpr int32_t kFace[3] = {0x505050, 0x646464, 0x3A3A3A};
            c.Fill(r, kFace[pic], a);
            Frame(c, r, 0x9A9A9A, a);
        }
        const std::string shown = ShownLabel(labels_[i]);
        const int32_t tx = r.x + (r.w - UiText_Width(buttonFace_, shown)) / 2;
        const int32_t ty = r.y + (r.h - buttonFace_.Height()) / 2 + (pic == 2 ? 1 : 0);
        UiText_Draw(c, buttonFace_, tx, ty, shown, over ? s_.mouseColor : s_.buttonFont.color, a, r);
    }
}

void MessageDialog::Close(int32_t result) {
    // The result is 0 for a close or cancel and 1–3 for a button.
    result_ = result;
    done_ = true;
}

// The 1-based number of the first labelled button, or 0 when none has a label; Enter, Space, a
// scripted text answer and AnswerDefault close with it.
int32_t MessageDialog::FirstVisible() const {
    for (int32_t i = 0; i < 3; ++i) {
        if (!labels_[static_cast<size_t>(i)].empty()) return i + 1;
    }
    return 0;
}

// A 0-based index, -1 when no labelled button is under the point.
int32_t MessageDialog::ButtonAt(double x, double y) const {
    for (int32_t i = 0; i < 3; ++i) {
        if (!labels_[static_cast<size_t>(i)].empty() && btn_[static_cast<size_t>(i)].Contains(x, y)) return i;
    }
    return -1;
}

// The first labelled button, in order, whose shortcut matches the key with ASCII case ignored
// closes the dialog with its 1-based number.
bool MessageDialog::KeyShortcut(char32_t ch) {
    for (int32_t i = 0; i < 3; ++i) {
        const std::string& l = labels_[static_cast<size_t>(i)];
        const char32_t key = Shortcut(l);
        if (!l.empty() && key != 0 && Upper(key) == Upper(ch)) {
            Close(i + 1);
            return true;
        }
    }
    return false;
}

void MessageDialog::OnEvent(const Event& e) {
    switch (e.kind) {
        case EventKind::KeyDown:
            // alt_ holds from Alt's KeyDown to its KeyUp; meanwhile Char events are ignored and
            // ASCII key codes try the shortcuts, so Alt+Y picks "&Yes" even when an input box
            // takes typing.
            if (e.key == vk::kAlt) alt_ = true;
            if (e.key == vk::kEscape) {
                cancelled_ = true;
                Close(0);
            } else if (e.key == vk::kEnter || (e.key == vk::kSpace && !hasInput_)) {
                Close(FirstVisible());
            } else if (e.key == vk::kBackspace && hasInput_) {
                // Backspace on selected text clears it all; otherwise it removes one code point.
                if (selectAll_) input_.clear();
                else PopUtf8(input_);
                selectAll_ = false;
            } else if (alt_ && e.key > 0 && e.key < 128) {
                KeyShortcut(static_cast<char32_t>(e.key));
            }
            break;
        case EventKind::KeyUp:
            if (e.key == vk::kAlt) alt_ = false;
            break;
        case EventKind::Char:
            // Control characters and DEL never type.
            if (e.ch < 32 || e.ch == 127 || alt_) break;
            if (hasInput_) {
                if (selectAll_) input_.clear();
                selectAll_ = false;
                Utf8_Append(input_, e.ch);
            } else if (e.ch != ' ') {
                KeyShortcut(e.ch);
            }
            break;
        case EventKind::MouseMove:
            over_ = ButtonAt(e.x, e.y);
            break;
        case EventKind::MouseDown:
            over_ = ButtonAt(e.x, e.y);
            // down_ remembers the button pressed with the left button; other buttons only update
            // the hover.
            if (e.button == platform::kMouseLeft) down_ = over_;
            break;
        case EventKind::MouseUp:
            if (e.button != platform::kMouseLeft) break;
            over_ = ButtonAt(e.x, e.y);
            // A press only counts when released over the same button, so dragging off cancels the
            // click; down_ is reset either way.
            if (down_ >= 0 && down_ == over_) Close(down_ + 1);
            down_ = -1;
            break;
        default:
            break;
    }
}

void MessageDialog::OnClose() {
    // The window's close button counts as a cancel with result 0.
    cancelled_ = true;
    Close(0);
}

bool MessageDialog::Answer(const DialogAnswer& a) {
    switch (a.kind) {
        case DialogAnswer::Kind::Button:
            // Button 0 closes with result 0 without marking the dialog cancelled; numbers 1–3 have
            // to name a labelled button, and anything else is refused.
            if (a.number != 0 && (a.number < 1 || a.number > 3 || labels_[static_cast<size_t>(a.number - 1)].empty()))
                return false;
            Close(static_cast<int32_t>(a.number));
            return true;
        case DialogAnswer::Kind::Text:
            if (!hasInput_) return false;
            // The scripted text replaces whatever was typed, then the dialog closes as Enter
            // would.
            input_ = a.text;
            Close(FirstVisible());
            return true;
        case DialogAnswer::Kind::Cancel:
            OnClose();
            return true;
        case DialogAnswer::Kind::Ok:
            // The button labelled OK, wherever the dialog shows it.
            for (size_t i = 0; i < labels_.size(); ++i) {
                std::string label;
                for (char c : labels_[i])
                    if (c != '&') label += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (label == "ok") {
                    Close(static_cast<int32_t>(i + 1));
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}

void MessageDialog::AnswerDefault() {
    // Closes as Enter would.
    Close(FirstVisible());
}

DialogAnswer MessageDialog::Outcome() const {
    // A default answer has Kind Cancel: an input dialog that was not cancelled reports its text
    // whichever button closed it, a button dialog reports its result 1–3, and anything else stays
    // Cancel.
    DialogAnswer a;
    if (hasInput_ && !cancelled_) {
        a.kind = DialogAnswer::Kind::Text;
        a.text = input_;
    } else if (!cancelled_ && result_ > 0) {
        a.kind = DialogAnswer::Kind::Button;
        a.number = result_;
    }
    return a;
}

// ---- pop-up menus

PopupMenu::PopupMenu(std::string_view items, int32_t x, int32_t y) : face_(UiFace::Standard()), x_(x), y_(y) {
    // Items are split at '|': a piece that is exactly "-" is a separator with no entry number, and
    // every other piece, empty ones included, is numbered from 0 in order.
    std::vector<char32_t> used;
    size_t start = 0;
    while (true) {
        const size_t bar = items.find('|', start);
        const std::string_view piece = items.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        Row row;
        row.text = std::string(piece);
        if (piece != "-") {
            row.entry = entries_++;
            // Automatic hot keys: the first letter or digit of the entry no earlier entry took.
            for (unsigned char ch : row.text) {
                const char32_t u = Upper(ch);
                if (std::isalnum(ch) && std::find(used.begin(), used.end(), u) == used.end()) {
                    row.hotkey = u;
                    used.push_back(u);
                    break;
                }
            }
        }
        rows_.push_back(std::move(row));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
}

void PopupMenu::Layout(int32_t clientW, int32_t clientH) {
    // The width is at least 60, else the widest text plus 32 (its 14-pixel indent and room on the
    // right); the height starts at 4 for the 2-pixel border above and below.
    int32_t w = 60;
    for (const Row& r : rows_) w = std::max(w, UiText_Width(face_, r.text) + 32);
    const int32_t rowH = face_.LineHeight() + 6, sepH = 7;
    int32_t h = 4;
    for (const Row& r : rows_) h += r.entry < 0 ? sepH : rowH;
    // Kept so Paint can stop at the bottom of the window.
    clientH_ = clientH;
    // The menu opens below and to the right of the point, moved back inside the window.
    const int32_t x = std::max(0, std::min(x_, clientW - w));
    const int32_t y = std::max(0, std::min(y_, clientH - h));
    box_ = {x, y, w, h};
    int32_t top = y + 2;
    for (Row& r : rows_) {
        const int32_t rh = r.entry < 0 ? sepH : rowH;
        r.r = {x + 2, top, w - 4, rh};
        top += rh;
    }
}

// The rectangle of entry n, or a default UiRect when no entry has that number.
UiRect PopupMenu::EntryRect(int32_t n) const {
    for (const Row& r : rows_) {
        if (r.entry == n) return r.r;
    }
    return {};
}

// The menu as a line of text: "Open|-|Quit" gives "0 Open | - | 1 Quit".
std::string PopupMenu::Text() const {
    std::string s;
    for (const Row& r : rows_) {
        if (!s.empty()) s += " | ";
        s += r.entry < 0 ? std::string("-") : std::to_string(r.entry) + " " + r.text;
    }
    return s;
}

void PopupMenu::Paint(UiCanvas& c) const {
    c.Fill(box_, 0xF0F0F0, 1);
    Frame(c, box_, 0x808080, 1);
    for (const Row& r : rows_) {
        // A menu taller than the window shows the entries that fit.
        if (r.r.y >= clientH_) break;
        if (r.entry < 0) {
            c.Fill({r.r.x + 4, r.r.y + r.r.h / 2, r.r.w - 8, 1}, 0xA0A0A0, 1);
            continue;
        }
        const bool hot = r.entry == hot_;
        if (hot) c.Fill(r.r, 0xD77800, 1);
        const int32_t ty = r.r.y + (r.r.h - face_.Height()) / 2;
        UiText_Draw(c, face_, r.r.x + 14, ty, r.text, hot ? 0xFFFFFF : 0x000000, 1, r.r);
        // The hot key is underlined.
        if (r.hotkey != 0) {
            // The first character whose upper case equals the hot key is underlined, one byte
            // wide, at the text's baseline.
            for (size_t i = 0; i < r.text.size(); ++i) {
                if (Upper(static_cast<unsigned char>(r.text[i])) != r.hotkey) continue;
                const int32_t left = UiText_Width(face_, std::string_view(r.text).substr(0, i));
                const int32_t w = UiText_Width(face_, std::string_view(r.text).substr(i, 1));
                c.Fill({r.r.x + 14 + left, ty + face_.Height(), w, 1}, hot ? 0xFFFFFF : 0x000000, 1);
                break;
            }
        }
    }
}

void PopupMenu::Close(int32_t result) {
    result_ = result;
    done_ = true;
}

void PopupMenu::OnEvent(const Event& e) {
    // Separators never match, so hovering or releasing over one selects nothing.
    auto entryAt = [this](double x, double y) {
        for (const Row& r : rows_) {
            if (r.entry >= 0 && r.r.Contains(x, y)) return r.entry;
        }
        return -1;
    };
    switch (e.kind) {
        case EventKind::KeyDown:
            // Escape cancels with -1, Enter only acts on a highlighted entry, and Down/Up wrap:
            // from no highlight (-1) Down goes to 0 and Up to the last entry.
            if (e.key == vk::kEscape) Close(-1);
            else if (e.key == vk::kEnter && hot_ >= 0) Close(hot_);
            else if (e.key == vk::kDown && entries_ > 0) hot_ = (hot_ + 1) % entries_;
            else if (e.key == vk::kUp && entries_ > 0) hot_ = (hot_ <= 0 ? entries_ : hot_) - 1;
            break;
        case EventKind::Char:
            // Hot keys are distinct, so a typed character picks at most one entry and closes at
            // once.
            for (const Row& r : rows_) {
                if (r.hotkey != 0 && r.hotkey == Upper(e.ch)) {
                    Close(r.entry);
                    break;
                }
            }
            break;
        case EventKind::MouseMove:
            hot_ = entryAt(e.x, e.y);
            break;
        case EventKind::MouseDown:
            // A press outside the box cancels; inside it the choice waits for the release over an
            // entry.
            if (!box_.Contains(e.x, e.y)) Close(-1);
            break;
        case EventKind::MouseUp:
            if (const int32_t n = entryAt(e.x, e.y); n >= 0) Close(n);
            break;
        default:
            break;
    }
}

DialogAnswer PopupMenu::Outcome() const {
    DialogAnswer a;
    a.kind = DialogAnswer::Kind::Menu;
    // Kind is Menu even for a cancel, which is recorded as entry -1.
    a.number = result_;
    return a;
}

bool PopupMenu::Answer(const DialogAnswer& a) {
    if (a.kind == DialogAnswer::Kind::Cancel) {
        Close(-1);
        return true;
    }
    if (a.kind != DialogAnswer::Kind::Menu) return false;
    // An entry number out of range closes as a cancel (-1) but still counts as answered.
    Close(a.number >= 0 && a.number < entries_ ? static_cast<int32_t>(a.number) : -1);
    return true;
}

// ---- the highscore table

ScoreWindow::ScoreWindow(const HighscoreSettings& s, UiPicture background, std::array<ScoreRow, 10> rows,
                         int32_t newPlace)
    : s_(s),
      back_(background),
      rows_(std::move(rows)),
      newPlace_(newPlace),
      face_(UiFace::For(s.fontName, s.fontSize, s.fontStyle)) {}

void ScoreWindow::Layout(int32_t clientW, int32_t clientH) {
    // The width is at least 360, or 40 digit widths plus 40 when that is more.
    const int32_t w = std::max(360, 40 * face_.DigitWidth() + 40);
    // 16 at the top, ten rows of line height plus 2, a 16-pixel gap, the hint line and 12 below:
    // with line height 18 that is 262.
    const int32_t h = 16 + 10 * (face_.LineHeight() + 2) + 16 + face_.LineHeight() + 12;
    const int32_t title = s_.border ? kTitleH : 0;
    // A border also reserves the title bar above, as the message dialog does.
    win_ = {Centred(clientW, w), Centred(clientH, h + title) + title, w, h};
}

void ScoreWindow::Paint(UiCanvas& c) const {
    if (s_.border) TitleBar(c, win_, s_.caption, 1);
    // The window colour goes down first, the picture over it and the frame last.
    c.Fill(win_, s_.windowColor, 1);
    if (back_.texture >= 0) c.Picture(back_.texture, win_, 1);
    if (s_.border) Frame(c, win_, 0x808080, 1);
    const int32_t rowH = face_.LineHeight() + 2;
    const UiRect inner{win_.x + 8, win_.y, win_.w - 16, win_.h};
    for (int32_t i = 0; i < 10; ++i) {
        const ScoreRow& row = rows_[static_cast<size_t>(i)];
        // newPlace_ 1–10 marks the row being entered; 0 or less means no new entry and no typing.
        const bool isNew = i + 1 == newPlace_;
        const int32_t col = isNew ? s_.newColor : s_.otherColor;
        const int32_t y = win_.y + 16 + i * rowH;
        const std::string rank = std::to_string(i + 1) + ".";
        UiText_Draw(c, face_, win_.x + 16, y, rank, col, 1, inner);
        // The new row shows what is being typed with a '|' caret instead of its stored name.
        const std::string name = isNew ? typed_ + "|" : row.name;
        // Names start after the width of the widest rank "10." plus one digit, so all ten names
        // line up.
        const int32_t nameX = win_.x + 16 + UiText_Width(face_, "10.") + face_.DigitWidth();
        UiText_Draw(c, face_, nameX, y, name, col, 1, inner);
        const std::string score = std::to_string(row.score);
        // Scores are right-aligned 16 pixels in from the right edge.
        UiText_Draw(c, face_, win_.x + win_.w - 16 - UiText_Width(face_, score), y, score, col, 1, inner);
    }
    const int32_t hintY = win_.y + 16 + 10 * rowH + 16;
    UiText_Draw(c, face_, win_.x + (win_.w - UiText_Width(face_, s_.escape)) / 2, hintY, s_.escape, s_.otherColor, 1,
                inner);
}

void ScoreWindow::OnEvent(const Event& e) {
    if (e.kind == EventKind::KeyDown) {
        // Escape or Enter closes; Backspace and typing only edit when there is a new entry.
        if (e.key == vk::kEscape || e.key == vk::kEnter) done_ = true;
        else if (e.key == vk::kBackspace && newPlace_ > 0) PopUtf8(typed_);
    } else if (e.kind == EventKind::Char && newPlace_ > 0 && e.ch >= 32 && e.ch != 127) {
        Utf8_Append(typed_, e.ch);
    }
}

DialogAnswer ScoreWindow::Outcome() const {
    DialogAnswer a;
    // Only a new entry reports Text; otherwise the answer stays Cancel.
    if (newPlace_ > 0) {
        a.kind = DialogAnswer::Kind::Text;
        a.text = typed_;
    }
    return a;
}

bool ScoreWindow::Answer(const DialogAnswer& a) {
    // Every scripted answer closes the table; Text is accepted only with a new entry, and Cancel,
    // Button and Ok always, while Menu and Color close it but report false.
    if (a.kind == DialogAnswer::Kind::Text) {
        if (newPlace_ > 0) typed_ = a.text;
        done_ = true;
        return newPlace_ > 0;
    }
    done_ = true;
    return a.kind == DialogAnswer::Kind::Cancel || a.kind == DialogAnswer::Kind::Button ||
           a.kind == DialogAnswer::Kind::Ok;
}

// ---- the colour chooser

int32_t ColorChooser::Swatch(int32_t i) {
    // Four levels of red and of green, with blue at its three lower levels: 48 colours, in
    // rows of four reds.
    static constexpr int32_t kLevel[4] = {0x00, 0x55, 0xAA, 0xFF};
    // Example: i 17 gives red 0x55 (17 % 4 is 1), green 0x00 (4 % 4 is 0) and blue 0x55 (17 / 16
    // is 1), packed as 0x550055 with red in the low byte.
    i = std::clamp(i, 0, kCols * kRows - 1);
    const int32_t r = kLevel[i % 4], g = kLevel[(i / 4) % 4], b = kLevel[(i / 16) % 4];
    return (b << 16) | (g << 8) | r;
}

ColorChooser::ColorChooser(int32_t start) : start_(start), face_(UiFace::Standard()) {
    for (int32_t i = 0; i < kCols * kRows; ++i) {
        // The swatches are distinct, so at most one matches; with no match sel_ keeps its initial
        // value.
        if (Swatch(i) == start) sel_ = i;
    }
}

UiRect ColorChooser::SwatchRect(int32_t i) const {
    // Swatches are 24 by 18 on a 28 by 22 pitch, leaving 4-pixel gaps, kCols to a row.
    return {win_.x + 12 + (i % kCols) * 28, win_.y + 12 + (i / kCols) * 22, 24, 18};
}

void ColorChooser::Layout(int32_t clientW, int32_t clientH) {
    // 12-pixel margins at each side with the last gap dropped; below the swatches come 8 pixels, a
    // 28-pixel button row and 12 pixels; the title bar is always reserved above.
    const int32_t w = 24 + kCols * 28 - 4, h = 12 + kRows * 22 + 8 + 28 + 12;
    win_ = {Centred(clientW, w), Centred(clientH, h + kTitleH) + kTitleH, w, h};
    const int32_t by = win_.y + h - 12 - 24;
    // OK and Cancel are 70 pixels wide at the bottom right, 8 pixels apart.
    ok_ = {win_.x + w - 12 - 2 * 70 - 8, by, 70, 24};
    cancel_ = {win_.x + w - 12 - 70, by, 70, 24};
}

void ColorChooser::Paint(UiCanvas& c) const {
    TitleBar(c, win_, "Color", 1);
    c.Fill(win_, 0xF0F0F0, 1);
    Frame(c, win_, 0x808080, 1);
    for (int32_t i = 0; i < kCols * kRows; ++i) {
        const UiRect r = SwatchRect(i);
        c.Fill(r, Swatch(i), 1);
        Frame(c, r, i == sel_ ? 0x000000 : 0xA0A0A0, 1);
        if (i == sel_) Frame(c, {r.x - 2, r.y - 2, r.w + 4, r.h + 4}, 0x000000, 1);
    }
    const UiRect preview{win_.x + 12, ok_.y, 40, 24};
    // The preview shows the selected swatch, or the start colour clamped to 0–0xFFFFFF when none
    // is selected.
    c.Fill(preview, sel_ >= 0 ? Swatch(sel_) : std::clamp(start_, 0, 0xFFFFFF), 1);
    Frame(c, preview, 0x000000, 1);
    for (const auto& [r, text] : {std::pair{ok_, "OK"}, std::pair{cancel_, "Cancel"}}) {
        c.Fill(r, 0xE1E1E1, 1);
        Frame(c, r, 0xADADAD, 1);
        UiText_Draw(c, face_, r.x + (r.w - UiText_Width(face_, text)) / 2, r.y + (r.h - face_.Height()) / 2, text,
                    0x000000, 1, r);
    }
}

void ColorChooser::Finish(int32_t result) {
    result_ = result;
    done_ = true;
}

void ColorChooser::OnEvent(const Event& e) {
    const int32_t n = kCols * kRows;
    switch (e.kind) {
        case EventKind::KeyDown:
            if (e.key == vk::kEscape) Finish(-1);
            else if (e.key == vk::kEnter) AnswerDefault();
            else if (e.key == vk::kRight) sel_ = (sel_ + 1) % n;
            else if (e.key == vk::kLeft) sel_ = (sel_ <= 0 ? n : sel_) - 1;
            else if (e.key == vk::kDown) sel_ = sel_ < 0 ? 0 : (sel_ + kCols) % n;
            else if (e.key == vk::kUp) sel_ = sel_ < 0 ? 0 : (sel_ + n - kCols) % n;
            break;
        case EventKind::MouseUp:
            if (e.button != platform::kMouseLeft) break;
            // The swatch loop also runs after OK or Cancel; start_ is then left alone because
            // done_ is set.
            if (ok_.Contains(e.x, e.y)) AnswerDefault();
            else if (cancel_.Contains(e.x, e.y)) Finish(-1);
            for (int32_t i = 0; i < n; ++i) {
                if (SwatchRect(i).Contains(e.x, e.y)) sel_ = i;
            }
            break;
        default:
            break;
    }
    // While the chooser is open start_ follows each new selection.
    if (sel_ >= 0 && !done_) start_ = Swatch(sel_);
}

DialogAnswer ColorChooser::Outcome() const {
    DialogAnswer a;
    // A cancel leaves result_ at -1, so the answer stays Cancel.
    if (result_ >= 0) {
        a.kind = DialogAnswer::Kind::Color;
        a.number = result_;
    }
    return a;
}

bool ColorChooser::Answer(const DialogAnswer& a) {
    switch (a.kind) {
        case DialogAnswer::Kind::Color:
            // A scripted colour is clamped to 0–0xFFFFFF; Button 1 acts as OK and any other number
            // as Cancel.
            Finish(static_cast<int32_t>(std::clamp<int64_t>(a.number, 0, 0xFFFFFF)));
            return true;
        case DialogAnswer::Kind::Cancel:
            Finish(-1);
            return true;
        case DialogAnswer::Kind::Button:
            if (a.number == 1) AnswerDefault();
            else Finish(-1);
            return true;
        case DialogAnswer::Kind::Ok:
            AnswerDefault();
            return true;
        default:
            return false;
    }
}

// ---- splash and information views

ViewWindow::ViewWindow(const ViewOptions& o, UiPicture picture, std::string text)
    : o_(o), picture_(picture), text_(std::move(text)), face_(UiFace::Standard()) {}

void ViewWindow::Layout(int32_t clientW, int32_t clientH) {
    // The options' area is used when its width is positive, else the whole client area.
    area_ = o_.area.w > 0 ? o_.area : UiRect{0, 0, clientW, clientH};
    if (picture_.texture >= 0 && picture_.w > 0 && picture_.h > 0) {
        // A positive scale is used as given; otherwise the picture fits the area with its
        // proportions kept. Example: 320 by 200 in 640 by 480 gives min(2, 2.4) = 2, so 640 by 400
        // at y 40.
        const double s = o_.scale > 0 ? o_.scale
                                      : std::min(static_cast<double>(area_.w) / picture_.w,
                                                 static_cast<double>(area_.h) / picture_.h);
        const int32_t w = static_cast<int32_t>(std::lround(picture_.w * s));
        const int32_t h = static_cast<int32_t>(std::lround(picture_.h * s));
        pic_ = {area_.x + Centred(area_.w, w), area_.y + Centred(area_.h, h), w, h};
    }
    // The line limit is set high enough that any text is wrapped in full.
    const size_t maxLines = 200000;
    lines_ = UiText_Wrap(face_, text_, area_.w - 16, maxLines);
    // The close box is the 24 by 24 corner at the top right of the area.
    close_ = {area_.x + area_.w - 24, area_.y, 24, 24};
}

void ViewWindow::Paint(UiCanvas& c) const {
    // The caption bar goes above the area, outside it.
    if (!o_.caption.empty()) TitleBar(c, area_, o_.caption, 1);
    c.Fill(area_, o_.color, 1);
    if (picture_.texture >= 0) c.Picture(picture_.texture, pic_, 1);
    const UiRect textArea{area_.x + 8, area_.y + 8, area_.w - 16, area_.h - 16};
    const int32_t lh = face_.LineHeight();
    // top_ is the first line shown; drawing stops at the bottom of the text area.
    for (size_t i = static_cast<size_t>(top_); i < lines_.size(); ++i) {
        const int32_t y = textArea.y + static_cast<int32_t>(i - static_cast<size_t>(top_)) * lh;
        if (y >= textArea.y + textArea.h) break;
        UiText_Draw(c, face_, textArea.x, y, lines_[i], o_.textColor, 1, textArea);
    }
    if (o_.closeButton) {
        c.Fill(close_, 0x2020C0, 1);
        Frame(c, close_, 0xFFFFFF, 1);
        // Two diagonals of 2 by 2 squares, from 6 to 17 pixels in, draw an X.
        for (int32_t k = 6; k < 18; ++k) {
            c.Fill({close_.x + k, close_.y + k, 2, 2}, 0xFFFFFF, 1);
            c.Fill({close_.x + 23 - k - 1, close_.y + k, 2, 2}, 0xFFFFFF, 1);
        }
    }
}

void ViewWindow::OnEvent(const Event& e) {
    // page is how many lines fit; last is the highest top_ that still fills a page. Example: area
    // height 216, line height 20: page 10, and 25 lines give last 15.
    const int32_t page = std::max(1, (area_.h - 16) / face_.LineHeight());
    const int32_t last = std::max(0, static_cast<int32_t>(lines_.size()) - page);
    switch (e.kind) {
        case EventKind::KeyUp:
            // Escape closes on release, and only when stopKey is set.
            if (e.key == vk::kEscape && o_.stopKey) done_ = true;
            break;
        case EventKind::KeyDown:
            if (e.key == vk::kDown) top_ = std::min(top_ + 1, last);
            else if (e.key == vk::kUp) top_ = std::max(top_ - 1, 0);
            else if (e.key == 34) top_ = std::min(top_ + page, last);  // page down
            else if (e.key == 33) top_ = std::max(top_ - page, 0);     // page up
            break;
        case EventKind::MouseWheel:
            // Each positive wheel step scrolls three lines towards the top.
            top_ = std::clamp(top_ - 3 * e.wheel, 0, last);
            break;
        case EventKind::MouseDown:
            if (e.button != platform::kMouseLeft) break;
            // The close box is checked first; otherwise any left click in the area closes when
            // stopMouse is set.
            if (o_.closeButton && close_.Contains(e.x, e.y)) done_ = true;
            else if (o_.stopMouse && area_.Contains(e.x, e.y)) done_ = true;
            break;
        default:
            break;
    }
}

void ViewWindow::Tick(int64_t elapsedUs) {
    // A delay of 0 or less never times out; otherwise the view closes once elapsedUs reaches
    // delayMs milliseconds.
    if (o_.delayMs > 0 && elapsedUs >= o_.delayMs * 1000) done_ = true;
}

DialogAnswer ViewWindow::Outcome() const {
    // Views have nothing to report, so the answer is the default Cancel.
    return {};
}

bool ViewWindow::Answer(const DialogAnswer& a) {
    // Every scripted answer closes the view; Text, Menu and Color report false.
    done_ = true;
    return a.kind == DialogAnswer::Kind::Cancel || a.kind == DialogAnswer::Kind::Button ||
           a.kind == DialogAnswer::Kind::Ok;
}

}  // namespace brindle
