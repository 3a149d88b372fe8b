/*
 * Checks the loading form: LoadForm_Layout places the form, the empty and full bar and the stage
 * label for a setup and screen size, LoadForm_FullWidth turns a percentage into a bar width, and a
 * LoadForm opened with no window still tracks progress and text. Stage names are drawn as RGBA
 * images by Font_TextImage.
 */
#include <gtest/gtest.h>

#include <array>

#include "graphics/system_fonts.h"
#include "runner/loadform.h"

using namespace brindle;
using platform::Rect;

// Each case is traced through the centring: (1024 - 332) / 2 = 346 and (768 - 92) / 2 = 338; the
// empty bar is the form width less 48 wide (400 - 48 = 352) and sits 32 px above the form's bottom
// (200 - 32 = 168). In the last case (1024 - 1025) / 2 gives 0 and the bar lands at 10 - 32 = -22.
// The third setup field switches the bar off, and the label then hides with it.
TEST(LoadForm, LayoutCentresTheFormAndKeepsTheBarMargins) {
    const struct {
        LoadFormSetup setup;
        platform::Size screen;
        Rect form, empty, label;
        bool bar, label_visible;
    } cases[] = {
        // No loading image: the default 332x92 form, bar 24 px from each side, 32 px above the bottom.
        {{0, 0, true, true, false},
         {1024, 768},
         {346, 338, 332, 92},
         {24, 60, 284, 16},
         {32, 60, 273, 17},
         true,
         false},
        {{400, 200, true, true, true},
         {1920, 1080},
         {760, 440, 400, 200},
         {24, 168, 352, 16},
         {32, 168, 273, 17},
         true,
         true},
        // Stage names need both the debug flag and the bar.
        {{0, 0, false, true, true},
         {1024, 768},
         {346, 338, 332, 92},
         {24, 60, 284, 16},
         {32, 60, 273, 17},
         false,
         false},
        // Larger than the screen: centring rounds towards zero.
        {{1025, 10, true, true, false},
         {1024, 768},
         {0, 379, 1025, 10},
         {24, -22, 977, 16},
         {32, -22, 273, 17},
         true,
         false},
    };
    for (const auto& c : cases) {
        const LoadFormLayout l = LoadForm_Layout(c.setup, c.screen);
        EXPECT_EQ(l.form, c.form) << c.setup.imageW;
        EXPECT_EQ(l.empty, c.empty) << c.setup.imageW;
        // The full bar always starts at x 24 on the empty bar's row, whatever its width.
        EXPECT_EQ(l.full.x, 24);
        EXPECT_EQ(l.full.y, c.empty.y);
        EXPECT_EQ(l.label, c.label) << c.setup.imageW;
        EXPECT_EQ(l.barVisible, c.bar);
        EXPECT_EQ(l.labelVisible, c.label_visible);
    }
}

// Halves go to the even neighbour: 142.5 gives 142, 143.5 gives 144, 2.5 gives 2, 7.5 gives 8.
// Negative and over-100 percentages are not clamped: -50% of 285 is -142 and 150% of 10 is 15.
TEST(LoadForm, BarWidthRoundsHalfToEven) {
    const struct {
        int32_t percent, width, full;
    } cases[] = {{0, 284, 0}, {100, 284, 284}, {50, 285, 142}, {50, 287, 144},   {1, 250, 2},
                 {3, 250, 8}, {49, 284, 139},  {43, 284, 122}, {-50, 285, -142}, {150, 10, 15}};
    for (const auto& c : cases) EXPECT_EQ(LoadForm_FullWidth(c.percent, c.width), c.full) << c.percent;
}

TEST(LoadForm, WithoutAWindowProgressStillMovesTheBar) {
    // With a null window the form never shows, but progress still updates the width and text; 50%
    // of the default 284 px bar is 142.
    LoadForm form(nullptr);
    form.Open(LoadFormSetup{}, {});
    EXPECT_FALSE(form.visible());
    EXPECT_EQ(form.text(), "Loading");
    form.Progress(50, "Compiling scripts");
    EXPECT_EQ(form.fullWidth(), 142);
    EXPECT_EQ(form.layout().full.w, 142);
    EXPECT_EQ(form.text(), "Compiling scripts");
    form.Done();
}

TEST(LoadForm, StageNamesArePicturesOfARealFace) {
    const CFont& f = Font_System("Arial", 8, false, false)->font;
    const TextImage img = Font_TextImage(f, "Loading sprites", 0xFFFFFF);
    EXPECT_EQ(img.w, f.TextWidth("Loading sprites"));
    EXPECT_EQ(img.h, f.TextHeight());
    ASSERT_EQ(img.rgba.size(), static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 4);
    size_t lit = 0;
    // Every pixel carries the requested white, so only the alpha channel holds the glyph shapes.
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        EXPECT_EQ((std::array{img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]}),
                  (std::array<uint8_t, 3>{255, 255, 255}));
        lit += img.rgba[i + 3] != 0;
    }
    // Some pixels but not all are lit.
    EXPECT_GT(lit, 0u);
    EXPECT_LT(lit, img.rgba.size() / 4);
    // The case of the text is kept.
    EXPECT_NE(Font_TextImage(f, "loading", 0).rgba, Font_TextImage(f, "LOADING", 0).rgba);
    EXPECT_TRUE(Font_TextImage(f, "", 0).rgba.empty());
    // Long text is cut to kTextImageMaxW wide.
    EXPECT_EQ(Font_TextImage(f, std::string(10000, 'W'), 0).w, kTextImageMaxW);
}
