#include <gtest/gtest.h>

#include "runner/loadform.h"
#include "ui/tinyfont.h"

using namespace brindle;
using platform::Rect;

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
        EXPECT_EQ(l.full.x, 24);
        EXPECT_EQ(l.full.y, c.empty.y);
        EXPECT_EQ(l.label, c.label) << c.setup.imageW;
        EXPECT_EQ(l.barVisible, c.bar);
        EXPECT_EQ(l.labelVisible, c.label_visible);
    }
}

TEST(LoadForm, BarWidthRoundsHalfToEven) {
    const struct {
        int32_t percent, width, full;
    } cases[] = {{0, 284, 0}, {100, 284, 284}, {50, 285, 142}, {50, 287, 144},   {1, 250, 2},
                 {3, 250, 8}, {49, 284, 139},  {43, 284, 122}, {-50, 285, -142}, {150, 10, 15}};
    for (const auto& c : cases) EXPECT_EQ(LoadForm_FullWidth(c.percent, c.width), c.full) << c.percent;
}

TEST(LoadForm, WithoutAWindowProgressStillMovesTheBar) {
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

TEST(TinyFont, LitPixelsAdvanceAndClip) {
    // "I": a full top and bottom row around a centre column.
    const std::vector<Rect> i = TinyFont_Rects("I", 10, 20, 2, 100);
    const std::vector<Rect> want = {{10, 20, 2, 2}, {12, 20, 2, 2}, {14, 20, 2, 2},
                                    {12, 22, 2, 2}, {12, 24, 2, 2}, {12, 26, 2, 2},
                                    {10, 28, 2, 2}, {12, 28, 2, 2}, {14, 28, 2, 2}};
    EXPECT_EQ(i, want);
    // Lower case reads as capitals; a space takes room but lights nothing.
    EXPECT_EQ(TinyFont_Rects("i", 10, 20, 2, 100), want);
    const auto spaced = TinyFont_Rects(" I", 0, 0, 1, 100);
    ASSERT_EQ(spaced.size(), 9u);
    EXPECT_EQ(spaced[0].x, 4);
    // Characters that would cross the width are not drawn.
    EXPECT_EQ(TinyFont_Rects("II", 0, 0, 1, 6).size(), 9u);
    EXPECT_EQ(TinyFont_Rects("II", 0, 0, 1, 7).size(), 18u);
}
