#pragma once
// The loading form: a borderless, centred window with the loading image, a progress bar and (in
// debug mode) the name of the current stage. Its geometry is a pure function so that it can be
// checked without a window; headless runs show no form and only write the stages to the trace log.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "game/load_ui.h"
#include "platform/platform.h"

namespace brindle {

struct SystemFont;

// Size of the form when the game has no loading image.
constexpr int32_t kLoadFormDefaultW = 332;
constexpr int32_t kLoadFormDefaultH = 92;

struct LoadFormSetup {
    int32_t imageW = 0;  // 0 when the game has no loading image
    int32_t imageH = 0;
    bool showProgress = true;   // opt_showprogress
    bool scaleProgress = true;  // opt_scaleprogress
    bool showText = false;      // the game's debug flag
};

struct LoadFormLayout {
    platform::Rect form;   // client area on the screen
    platform::Rect empty;  // bar background, client coordinates
    platform::Rect full;   // bar foreground; its width follows the progress
    platform::Rect label;  // stage name
    bool barVisible = false;
    bool labelVisible = false;
    bool stretchFull = false;
};

LoadFormLayout LoadForm_Layout(const LoadFormSetup& setup, platform::Size screen);
// Width of the bar's foreground: percent × background width / 100, rounded half to even.
int32_t LoadForm_FullWidth(int32_t percent, int32_t emptyWidth);

// The pictures a game may give the form, borrowed while Open runs.
struct LoadFormPictures {
    platform::ImageView load;   // opt_loadimage
    platform::ImageView back;   // opt_backimage
    platform::ImageView front;  // opt_frontimage
    bool transparent = false;   // opt_loadtransparent
    int32_t alpha = 255;        // opt_loadalpha
};

class LoadForm : public LoadUI {
  public:
    // platform may be null (no window system at all); headless platforms show no form either.
    explicit LoadForm(platform::Platform* platform) : platform_(platform) {}
    ~LoadForm() override;

    // Load_Init, from the game's settings.
    void Init(const GameSettings& settings, bool showtext) override;
    // Load_Progress.
    void Progress(int percent, std::string_view text) override;
    // Load_Done.
    void Done() override;

    // Load_Init from plain pictures and switches (what Init does once it has read the settings).
    void Open(const LoadFormSetup& setup, const LoadFormPictures& pictures);

    const LoadFormLayout& layout() const { return layout_; }
    int32_t fullWidth() const { return fullWidth_; }
    const std::string& text() const { return text_; }
    bool visible() const { return panel_ != nullptr; }

  private:
    struct LabelImage {
        int image = -1;  // the panel's picture of a stage name
        int32_t w = 0, h = 0;
    };
    void Paint();
    const LabelImage& Label(const std::string& text);

    platform::Platform* platform_;
    std::unique_ptr<platform::Panel> panel_;
    LoadFormLayout layout_;
    int32_t fullWidth_ = 0;
    std::string text_;
    int loadImage_ = -1;
    int backImage_ = -1;
    int frontImage_ = -1;
    std::shared_ptr<const SystemFont> labelFace_;
    std::map<std::string, LabelImage> labels_;
};

}  // namespace brindle
