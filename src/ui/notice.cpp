// Notices that must not stop the game (no sound device): a few seconds in a corner of the game
// window, over every frame, while the game runs on.
#include <algorithm>
#include <memory>
#include <string>

#include "game/game.h"
#include "ui/dialog_paint.h"
#include "ui/dialog_state.h"
#include "ui/dialog_ui.h"
#include "ui/dialogs.h"

namespace brindle {

namespace {

// Compared with the microseconds passed to Tick, so a notice lasts five seconds.
constexpr int64_t kNoticeUs = 5000000;  // how long a notice stays up
constexpr int32_t kMargin = 8;
constexpr int32_t kPad = 6;

// A box of lines in a fill colour with a frame, the text in white, kPad inside the box.
void PaintLines(UiCanvas& c, const UiFace& face, const UiRect& box, const std::vector<std::string>& lines,
                int32_t fill, double fillAlpha, int32_t frame, double frameAlpha) {
    // Fill first, then the frame, then the text, so nothing covers the text.
    c.Fill(box, fill, fillAlpha);
    UiDraw_Frame(c, box, frame, frameAlpha);
    int32_t y = box.y + kPad;
    for (const std::string& l : lines) {
        // Each line is clipped to the box.
        UiText_Draw(c, face, box.x + kPad, y, l, 0xFFFFFF, 1.0, box);
        y += face.LineHeight();
    }
}

// A timed notice in the bottom-left corner. It finishes by itself after kNoticeUs, on close, or
// when answered by default. It ignores events and rejects scripted answers.
class NoticeBox : public UiWidget {
  public:
    explicit NoticeBox(std::string text) : text_(std::move(text)) {}
    void Layout(int32_t clientW, int32_t clientH) override {
        face_ = UiFace::Standard();
        // Wraps to the client width minus margin and padding on both sides, never narrower than 8
        // pixels, into at most 4 lines.
        lines_ = UiText_Wrap(face_, text_, std::max(clientW - 2 * (kMargin + kPad), 8), 4);
        int32_t w = 0;
        for (const std::string& l : lines_) w = std::max(w, UiText_Width(face_, l));
        const int32_t h = static_cast<int32_t>(lines_.size()) * face_.LineHeight();
        // The box fits the widest line and sits kMargin above the bottom edge. For example, two
        // lines of height 14 in a 480-high client give h=28 and y=480-8-28-12=432.
        box_ = {kMargin, clientH - kMargin - h - 2 * kPad, w + 2 * kPad, h + 2 * kPad};
    }
    void Paint(UiCanvas& c) const override { PaintLines(c, face_, box_, lines_, 0x202020, 0.8, 0xC0C0C0, 0.8); }
    void OnEvent(const platform::Event&) override {}
    // Done is worked out afresh from the total elapsed time on each tick, not added up.
    void Tick(int64_t elapsedUs) override { done_ = elapsedUs >= kNoticeUs; }
    void OnClose() override { done_ = true; }
    bool Done() const override { return done_; }
    bool Answer(const DialogAnswer&) override { return false; }
    void AnswerDefault() override { done_ = true; }
    DialogAnswer Outcome() const override { return {}; }

  private:
    std::string text_;
    UiFace face_;
    std::vector<std::string> lines_;
    UiRect box_;
    bool done_ = false;
};

// The lines at the top of the window, over the whole width; a long list shows its first lines.
class ProblemBox : public UiWidget {
  public:
    explicit ProblemBox(const std::vector<std::string>& lines) : lines_(lines) {}
    void Layout(int32_t clientW, int32_t) override {
        face_ = UiFace::Standard();
        std::string text;
        for (const std::string& l : lines_) text += l + "\n";
        // Joining with newlines keeps the given line breaks. The wrap is capped at
        // kMaxProblemLines, so a long list shows only its first lines.
        wrapped_ = UiText_Wrap(face_, text, std::max(clientW - 2 * (kMargin + kPad), 8), kMaxProblemLines);
        const int32_t h = static_cast<int32_t>(wrapped_.size()) * face_.LineHeight();
        box_ = {kMargin, kMargin, std::max(clientW - 2 * kMargin, 1), h + 2 * kPad};
    }
    void Paint(UiCanvas& c) const override { PaintLines(c, face_, box_, wrapped_, 0x101040, 0.88, 0x4040FF, 1.0); }
    void OnEvent(const platform::Event&) override {}
    void Tick(int64_t) override {}
    void OnClose() override {}
    // Never finishes by itself. It is only painted over a frame, never run as a modal.
    bool Done() const override { return false; }
    bool Answer(const DialogAnswer&) override { return false; }
    void AnswerDefault() override {}
    DialogAnswer Outcome() const override { return {}; }

  private:
    static constexpr size_t kMaxProblemLines = 24;
    // Holds a reference, so the vector passed in must outlive the box. Problems_PaintOver uses the
    // box only within its own call.
    const std::vector<std::string>& lines_;
    UiFace face_;
    std::vector<std::string> wrapped_;
    UiRect box_;
};

int64_t Now(Game& game) {
    // Without a clock, every time reads 0. Elapsed time then stays 0, and the notice never expires
    // by time.
    return game.world.clock.now ? game.world.clock.now() : 0;
}

}  // namespace

void Notice_Show(Game& game, const std::string& text) {
    Dialogs& d = Dialogs_Of(game);
    // A new notice replaces any current one and restarts its timer.
    d.notice = std::make_shared<NoticeBox>(text);
    d.noticeStart = Now(game);
}

// Ticks the notice and drops it once it has expired or when headless; otherwise draws it. Returns
// whether a notice was drawn.
bool Notice_Present(Game& game) {
    Dialogs& d = Dialogs_Of(game);
    if (!d.notice) return false;
    d.notice->Tick(Now(game) - d.noticeStart);
    if (d.notice->Done() || !Ui_Interactive(game)) {
        d.notice.reset();
        return false;
    }
    Ui_PresentWith(game, *d.notice);
    return true;
}

void Problems_PaintOver(Game& game, const std::vector<std::string>& lines) {
    // Nothing is drawn when there are no lines or when headless.
    if (lines.empty() || !Ui_Interactive(game)) return;
    ProblemBox box(lines);
    Ui_PaintOver(game, box);
}

}  // namespace brindle
