#pragma once
// The player's dialogs as widgets drawn inside the game window: the message dialog (buttons and
// input box), pop-up menus, the highscore table, the colour chooser, and the picture and text
// views of splash screens and the game information. A widget only lays itself out, paints
// through a canvas and reacts to input events; the modal loop that shows one lives with the
// renderer (functions/dialog_paint.h), and a headless run gives it a scripted answer instead.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "ui/dialog_state.h"

namespace brindle {

struct UiRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool Contains(double px, double py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool operator==(const UiRect&) const = default;
};

struct SystemFont;

// What widgets draw on: the game window's client area, colours 0xBBGGRR.
class UiCanvas {
  public:
    virtual ~UiCanvas() = default;
    virtual void Fill(UiRect r, int32_t color, double alpha) = 0;
    // A picture (a texture of the renderer) stretched over dst; -1 draws nothing.
    virtual void Picture(int32_t texture, UiRect dst, double alpha) = 0;
    // One line of text (bytes of the face's code page) with the top of its cells at y and its pen
    // starting at x; only what lies inside clip is drawn.
    virtual void Text(const SystemFont& face, int32_t x, int32_t y, std::string_view bytes, int32_t color,
                      double alpha, UiRect clip) = 0;
};

// A picture a widget can show: a texture and its size.
struct UiPicture {
    int32_t texture = -1;
    int32_t w = 0, h = 0;
};

// The text face of a window: an installed face rasterised as `font_add` does, shared by every
// window that asks for the same one. Text keeps its case and takes the face's own widths.
struct UiFace {
    std::shared_ptr<const SystemFont> face;
    // A face by name, size in points and style (1 bold, 2 italic, 3 both).
    static UiFace For(std::string_view name, int32_t size, int32_t style, int32_t charset = 1);
    static UiFace For(const DialogFont& f);
    // The face of the runtime's own menus and choosers.
    static UiFace Standard(bool bold = false);
    int32_t Height() const;      // of a line's cells
    int32_t LineHeight() const;  // from one line to the next
    int32_t DigitWidth() const;  // of the digit 0: columns of tables
};

int32_t UiText_Width(const UiFace& f, std::string_view line);
void UiText_Draw(UiCanvas& c, const UiFace& f, int32_t x, int32_t y, std::string_view line, int32_t color,
                 double alpha, UiRect clip);
// Lines of text broken at "\n" and wrapped at spaces to width (a word longer than the line is
// cut); at most maxLines lines are made.
std::vector<std::string> UiText_Wrap(const UiFace& f, std::string_view text, int32_t width, size_t maxLines);

// A 1-pixel frame around r; a title bar with a caption just above a window's rectangle.
void UiDraw_Frame(UiCanvas& c, UiRect r, int32_t color, double alpha);
void UiDraw_TitleBar(UiCanvas& c, UiRect win, const std::string& caption, double alpha);
constexpr int32_t kUiTitleH = 20;
// Typing into a UTF-8 text: one character more, or one less at the end.
void UiText_Append(std::string& s, char32_t c);
void UiText_PopChar(std::string& s);

// Rich text as plain text: paragraphs and line breaks become "\n", groups that are not text
// (fonts, colours, pictures, ...) are dropped; text that is not rich text is returned as it is.
std::string RichText_ToPlain(std::string_view rtf);

class UiWidget {
  public:
    virtual ~UiWidget() = default;
    // Places the widget in a client area of w × h pixels.
    virtual void Layout(int32_t clientW, int32_t clientH) = 0;
    virtual void Paint(UiCanvas& c) const = 0;
    virtual void OnEvent(const platform::Event& e) = 0;
    // Time since the widget was shown, for widgets that close by themselves.
    virtual void Tick(int64_t /*elapsedUs*/) {}
    // The window's close button.
    virtual void OnClose() = 0;
    virtual bool Done() const = 0;
    // Headless: applies a scripted answer; false when the answer does not fit this dialog.
    virtual bool Answer(const DialogAnswer& a) = 0;
    // Headless without an answer: the default (what Enter would give).
    virtual void AnswerDefault() = 0;
    // How it closed, as the scripted answer that closes it the same way (for recording).
    virtual DialogAnswer Outcome() const = 0;
};

// ---- the message dialog

struct MessagePictures {
    UiPicture background;                 // texture -1: the built-in picture
    std::array<UiPicture, 3> button;      // normal, mouse over, pressed
};

class MessageDialog : public UiWidget {
  public:
    // buttons: the texts of buttons 1 to 3 ("" hides one); input: show the input box with text.
    MessageDialog(const MessageSettings& s, const MessagePictures& p, std::string text,
                  std::array<std::string, 3> buttons, bool input, std::string inputText);
    void Layout(int32_t clientW, int32_t clientH) override;
    void Paint(UiCanvas& c) const override;
    void OnEvent(const platform::Event& e) override;
    void OnClose() override;
    bool Done() const override { return done_; }
    bool Answer(const DialogAnswer& a) override;
    void AnswerDefault() override;
    DialogAnswer Outcome() const override;

    int32_t Result() const { return result_; }  // 0 .. 3
    const std::string& InputText() const { return input_; }
    bool Cancelled() const { return cancelled_; }
    UiRect Window() const { return win_; }
    UiRect ButtonRect(int32_t i) const { return btn_[static_cast<size_t>(i)]; }
    UiRect InputRect() const { return edit_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    // The shortcut character of a button text (after the last "&"), or 0.
    static char32_t Shortcut(std::string_view label);

  private:
    void Close(int32_t result);
    int32_t FirstVisible() const;
    int32_t ButtonAt(double x, double y) const;
    bool KeyShortcut(char32_t ch);

    MessageSettings s_;
    MessagePictures pics_;
    std::string text_;
    std::array<std::string, 3> labels_;
    bool hasInput_ = false;
    std::string input_;
    bool selectAll_ = true;
    UiFace textFace_, buttonFace_, inputFace_;
    std::vector<std::string> lines_;
    UiRect win_, label_, edit_;
    std::array<UiRect, 3> btn_{};
    int32_t over_ = -1, down_ = -1;
    bool alt_ = false;
    bool done_ = false, cancelled_ = false;
    int32_t result_ = 0;
};

// ---- pop-up menus

class PopupMenu : public UiWidget {
  public:
    // items split at "|"; "-" is a separator. (x, y): the top-left corner in the client area.
    PopupMenu(std::string_view items, int32_t x, int32_t y);
    void Layout(int32_t clientW, int32_t clientH) override;
    void Paint(UiCanvas& c) const override;
    void OnEvent(const platform::Event& e) override;
    void OnClose() override { Close(-1); }
    bool Done() const override { return done_; }
    bool Answer(const DialogAnswer& a) override;
    void AnswerDefault() override { Close(-1); }
    DialogAnswer Outcome() const override;

    int32_t Result() const { return result_; }  // entry number, or -1
    int32_t Entries() const { return entries_; }
    UiRect EntryRect(int32_t n) const;
    std::string Text() const;  // the entries as shown, for the headless echo

  private:
    struct Row {
        std::string text;
        int32_t entry = -1;  // -1: separator
        char32_t hotkey = 0;
        UiRect r;
    };
    void Close(int32_t result);
    std::vector<Row> rows_;
    UiFace face_;
    int32_t x_, y_, entries_ = 0;
    int32_t clientH_ = 0;
    UiRect box_;
    int32_t hot_ = -1;  // entry under the mouse or chosen with the arrows
    bool done_ = false;
    int32_t result_ = -1;
};

// ---- the highscore table

struct ScoreRow {
    std::string name;
    int32_t score = 0;
};

class ScoreWindow : public UiWidget {
  public:
    // newPlace: 1 .. 10 is the place being named, -1 none.
    ScoreWindow(const HighscoreSettings& s, UiPicture background, std::array<ScoreRow, 10> rows, int32_t newPlace);
    void Layout(int32_t clientW, int32_t clientH) override;
    void Paint(UiCanvas& c) const override;
    void OnEvent(const platform::Event& e) override;
    void OnClose() override { done_ = true; }
    bool Done() const override { return done_; }
    bool Answer(const DialogAnswer& a) override;
    void AnswerDefault() override { done_ = true; }
    DialogAnswer Outcome() const override;

    const std::string& TypedName() const { return typed_; }
    UiRect Window() const { return win_; }

  private:
    HighscoreSettings s_;
    UiPicture back_;
    std::array<ScoreRow, 10> rows_;
    int32_t newPlace_;
    std::string typed_;
    UiFace face_;
    UiRect win_;
    bool done_ = false;
};

// ---- the colour chooser (the platform's colour dialog)

class ColorChooser : public UiWidget {
  public:
    static constexpr int32_t kCols = 8, kRows = 6;
    explicit ColorChooser(int32_t start);
    void Layout(int32_t clientW, int32_t clientH) override;
    void Paint(UiCanvas& c) const override;
    void OnEvent(const platform::Event& e) override;
    void OnClose() override { Finish(-1); }
    bool Done() const override { return done_; }
    bool Answer(const DialogAnswer& a) override;
    void AnswerDefault() override { Finish(start_); }
    DialogAnswer Outcome() const override;

    int32_t Result() const { return result_; }  // the colour, or -1
    static int32_t Swatch(int32_t i);
    UiRect SwatchRect(int32_t i) const;

  private:
    void Finish(int32_t result);
    int32_t start_, sel_ = -1;
    UiFace face_;
    UiRect win_, ok_, cancel_;
    bool done_ = false;
    int32_t result_ = -1;
};

// ---- splash screens and the game information

struct ViewOptions {
    int32_t color = 0;         // the area's colour
    int32_t textColor = 0xFFFFFF;
    bool stopKey = true;       // Escape closes
    bool stopMouse = true;     // a click closes
    bool closeButton = true;   // a 24 × 24 close button in the top-right corner
    int64_t delayMs = 0;       // closes by itself after this long (0 never)
    double scale = -1;         // pictures: above 0 the scale, else fit
    UiRect area;               // the part of the client area it covers (w 0: all of it)
    std::string caption;       // a title bar above the area when not empty
};

// A picture or a text filling the splash area (or the game information area).
class ViewWindow : public UiWidget {
  public:
    ViewWindow(const ViewOptions& o, UiPicture picture, std::string text);
    void Layout(int32_t clientW, int32_t clientH) override;
    void Paint(UiCanvas& c) const override;
    void OnEvent(const platform::Event& e) override;
    void Tick(int64_t elapsedUs) override;
    void OnClose() override { done_ = true; }
    bool Done() const override { return done_; }
    bool Answer(const DialogAnswer& a) override;
    void AnswerDefault() override { done_ = true; }
    DialogAnswer Outcome() const override;

    UiRect Area() const { return area_; }
    UiRect PictureRect() const { return pic_; }
    UiRect CloseRect() const { return close_; }

  private:
    ViewOptions o_;
    UiPicture picture_;
    std::vector<std::string> lines_;
    std::string text_;
    UiFace face_;
    UiRect area_, pic_, close_;
    int32_t top_ = 0;  // first text line shown
    bool done_ = false;
};

}  // namespace brindle
