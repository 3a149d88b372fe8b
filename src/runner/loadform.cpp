#include "runner/loadform.h"

#include "game/settings.h"
#include "platform/trace.h"
#include "graphics/system_fonts.h"

namespace brindle {

namespace {

// The bar and the label keep these offsets from the form's left edge; the bar's margins are
// equal on both sides and it sits this far above the bottom.
constexpr int32_t kBarLeft = 24;
constexpr int32_t kBarHeight = 16;
constexpr int32_t kBarFromBottom = 32;
constexpr int32_t kLabelLeft = 32;
constexpr int32_t kLabelW = 273;
constexpr int32_t kLabelH = 17;

// Colours of the form when the game gives no pictures.
constexpr uint32_t kFormColour = 0x202020;
constexpr uint32_t kEmptyColour = 0x505050;
constexpr uint32_t kFullColour = 0x3C78D8;
constexpr uint32_t kLabelColour = 0xFFFFFF;
// The stage names are drawn in the platform's usual face (its stand-in), 8 points.
constexpr std::string_view kLabelFace = "Arial";
constexpr int32_t kLabelSize = 8;
// Pictures of stage names kept for the form (the runner names a few dozen stages at most).
constexpr size_t kMaxLabelImages = 64;

platform::ImageView View(const std::optional<Bitmap>& bmp) {
    if (!bmp || bmp->width <= 0 || bmp->height <= 0 ||
        bmp->rgba.size() < static_cast<size_t>(bmp->width) * bmp->height * 4) {
        return {};
    }
    return {bmp->width, bmp->height, bmp->rgba.data()};
}

}  // namespace

LoadFormLayout LoadForm_Layout(const LoadFormSetup& setup, platform::Size screen) {
    LoadFormLayout l;
    const bool hasImage = setup.imageW > 0 && setup.imageH > 0;
    const int32_t w = hasImage ? setup.imageW : kLoadFormDefaultW;
    const int32_t h = hasImage ? setup.imageH : kLoadFormDefaultH;
    // Centred like the original form: integer halves, rounded towards zero.
    l.form = {(screen.w - w) / 2, (screen.h - h) / 2, w, h};
    const int32_t top = h - kBarFromBottom;
    l.empty = {kBarLeft, top, w - 2 * kBarLeft, kBarHeight};
    l.full = {kBarLeft, top, 0, kBarHeight};
    l.label = {kLabelLeft, top, kLabelW, kLabelH};
    l.barVisible = setup.showProgress;
    l.labelVisible = setup.showProgress && setup.showText;
    l.stretchFull = setup.scaleProgress;
    return l;
}

int32_t LoadForm_FullWidth(int32_t percent, int32_t emptyWidth) {
    const int64_t n = int64_t{percent} * emptyWidth;
    // Floor division, then ties to even, so that negative inputs round the same way.
    int64_t q = n / 100;
    int64_t r = n % 100;
    if (r < 0) {
        r += 100;
        q -= 1;
    }
    if (r > 50 || (r == 50 && (q & 1) != 0)) q += 1;
    return static_cast<int32_t>(q);
}

LoadForm::~LoadForm() = default;

void LoadForm::Init(const GameSettings& settings, bool showtext) {
    LoadFormSetup setup;
    setup.showProgress = settings.opt_showprogress;
    setup.scaleProgress = settings.opt_scaleprogress;
    setup.showText = showtext;
    LoadFormPictures pictures;
    pictures.load = View(settings.opt_loadimage);
    pictures.back = View(settings.opt_backimage);
    pictures.front = View(settings.opt_frontimage);
    pictures.transparent = settings.opt_loadtransparent;
    pictures.alpha = settings.opt_loadalpha;
    Open(setup, pictures);
}

void LoadForm::Open(const LoadFormSetup& setup, const LoadFormPictures& pictures) {
    const platform::Size screen = platform_ ? platform_->ScreenSize() : platform::Size{1024, 768};
    LoadFormSetup s = setup;
    if (pictures.load.rgba && pictures.load.width > 0 && pictures.load.height > 0) {
        s.imageW = pictures.load.width;
        s.imageH = pictures.load.height;
    } else {
        s.imageW = s.imageH = 0;
    }
    layout_ = LoadForm_Layout(s, screen);
    labels_.clear();
    panel_.reset();
    if (platform_ && !platform_->headless()) {
        // A form that cannot be shown is no reason to stop loading: the game goes on without it.
        panel_ = platform_->CreatePanel(layout_.form, platform::Cursor::Wait, nullptr);
    }
    if (panel_) {
        loadImage_ = panel_->AddImage(pictures.load);
        if (setup.showProgress) {
            backImage_ = panel_->AddImage(pictures.back);
            frontImage_ = panel_->AddImage(pictures.front);
        }
        // Colour-keyed transparency needs a shaped window; only the alpha is applied.
        if (pictures.alpha < 255) panel_->SetOpacity(pictures.alpha / 255.0);
    }
    Progress(0, "Loading");
    if (panel_) {
        panel_->Show();
        Paint();
    }
}

void LoadForm::Progress(int percent, std::string_view text) {
    fullWidth_ = LoadForm_FullWidth(percent, layout_.empty.w);
    layout_.full.w = fullWidth_;
    text_ = std::string(text);
    Trace_Write(text);
    if (panel_) Paint();
    if (platform_) platform_->PumpMessages();
}

const LoadForm::LabelImage& LoadForm::Label(const std::string& text) {
    if (auto it = labels_.find(text); it != labels_.end()) return it->second;
    static const LabelImage kNone;
    if (labels_.size() >= kMaxLabelImages) return kNone;
    if (!labelFace_) labelFace_ = Font_System(kLabelFace, kLabelSize, false, false);
    const TextImage t = Font_TextImage(labelFace_->font, text, kLabelColour);
    LabelImage img{-1, t.w, t.h};
    if (!t.rgba.empty()) img.image = panel_->AddImage({t.w, t.h, t.rgba.data()});
    return labels_.emplace(text, img).first->second;
}

void LoadForm::Done() {
    labels_.clear();
    panel_.reset();
    loadImage_ = backImage_ = frontImage_ = -1;
}

void LoadForm::Paint() {
    const platform::Rect client{0, 0, layout_.form.w, layout_.form.h};
    panel_->Clear(kFormColour);
    if (loadImage_ >= 0) panel_->DrawImage(loadImage_, client, false);
    if (layout_.barVisible) {
        if (backImage_ >= 0) {
            panel_->DrawImage(backImage_, layout_.empty, true);
        } else {
            panel_->FillRect(layout_.empty, kEmptyColour);
        }
        if (frontImage_ >= 0) {
            panel_->DrawImage(frontImage_, layout_.full, layout_.stretchFull);
        } else {
            panel_->FillRect(layout_.full, kFullColour);
        }
    }
    if (layout_.labelVisible) {
        // The stage name, centred vertically in the label.
        const platform::Rect& l = layout_.label;
        const LabelImage& img = Label(text_);
        const int32_t y = l.y + (l.h - img.h) / 2;
        panel_->DrawImage(img.image, {l.x, y, std::min(img.w, l.w), img.h}, false);
    }
    panel_->Present();
}

}  // namespace brindle
