// Text layout as tables: the "#" rule, line breaks, wrapping, widths, heights and where aligned
// lines start, on a small made-up font.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/font.h"
#include "graphics/text_layout.h"

namespace brindle {
namespace {

// Codes 32..127: space 3 wide, letters 5, "-" 4, "W" 9, anything else 6; line height 10.
CFont TestFont() {
    CFont f;
    f.s_first = 32;
    f.s_last = 127;
    for (int c = 32; c <= 127; ++c)
        f.s_shift[c] = c == ' ' ? 3 : c == '-' ? 4 : c == 'W' ? 9 : (c >= 'a' && c <= 'z') ? 5 : 6;
    f.s_FontHeight = 10;
    return f;
}

TEST(TextLayout, HashRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"a#b", "a\rb"}, {"a\\#b", "a#b"}, {"\\\\#", "\\#"}, {"##", "\r\r"}, {"#", "\r"}, {"a\\b", "a\\b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(HashToNewline(in), out) << in;
}

TEST(TextLayout, SplitLines) {
    const CFont f = TestFont();
    struct Case {
        const char* text;
        int64_t w;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", -1, {}},
        {"a#b", -1, {"a", "b"}},
        {"a\\#b", -1, {"a#b"}},
        {"a\r\nb", -1, {"a", "b"}},
        {"a\nb", -1, {"a", "b"}},
        {"a\rb", -1, {"a", "b"}},
        {"a\r\rb", -1, {"a", "", "b"}},
        {"a\n\nb", -1, {"a", "", "b"}},
        {"\nb", -1, {"", "b"}},
        {"a#", -1, {"a"}},
        {"#", -1, {""}},
        // Wrapping: "ab " is 13 wide, "cd" 10.
        {"ab cd", 23, {"ab cd"}},
        {"ab cd", 22, {"ab ", "cd"}},
        {"well-known", 20, {"well-", "known"}},
        {"well-known", 100, {"well-known"}},
        {"abcdefgh x", 10, {"abcdefgh ", "x"}},  // a word wider than the limit stays whole
        {"ab cd", 0, {"ab ", "cd"}},
        {"a b c#d", 16, {"a b ", "c", "d"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Text_SplitLines(f, c.text, c.w), c.lines) << c.text << " w=" << c.w;
}

TEST(TextLayout, Measures) {
    const CFont f = TestFont();
    struct Case {
        const char* text;
        int64_t sep, w;
        int32_t width, height;
    };
    const Case cases[] = {
        {"", -1, -1, 1, 1},        {"ab", -1, -1, 10, 10},
        {"ab ", -1, -1, 13, 10},  // the trailing space counts
        {"#", -1, -1, 1, 10},      {"a#b", -1, -1, 5, 20},
        {"a#b", 15, -1, 5, 25},    {"a#bW", 0, -1, 14, 10},
        {"ab cd", -1, 22, 13, 20}, {"\x7f\x01", -1, -1, 9, 10},  // outside the range: the space's advance
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text_Width(f, c.text, c.w), c.width) << c.text;
        EXPECT_EQ(Text_Height(f, c.text, c.sep, c.w), c.height) << c.text;
    }
    CFont noSpace = TestFont();
    noSpace.s_first = 'a';
    EXPECT_EQ(noSpace.TextWidth("a!"), 10);  // outside a range without 32: the first code's advance
}

TEST(TextLayout, AlignedLines) {
    CFont f = TestFont();
    f.s_shift['o'] = 7;  // "o" alone is 7 wide: centred it starts 3 to the left
    struct Case {
        const char* text;
        int32_t halign, valign;
        std::vector<std::pair<double, double>> starts;
    };
    const Case cases[] = {
        {"o", 0, 0, {{100, 50}}},
        {"o", 1, 0, {{97, 50}}},
        {"o", 2, 0, {{93, 50}}},
        {"o#ab", 1, 1, {{97, 40}, {95, 50}}},
        {"o#ab#c", 0, 1, {{100, 35}, {100, 45}, {100, 55}}},
        {"o#ab", 2, 2, {{93, 30}, {90, 40}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<double, double>> got;
        for (const TextLine& l : Text_Layout(f, c.text, -1, -1, 100, 50, c.halign, c.valign))
            got.emplace_back(l.x, l.y);
        EXPECT_EQ(got, c.starts) << c.text << " " << c.halign << c.valign;
    }
    // Transformed: centred with xscale 1 and width 7 starts round(3.5) = 4 back along the line.
    auto t = Text_LayoutTransformed(f, "o", -1, -1, 100, 50, 1, 1, 0, 1, 0);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_DOUBLE_EQ(t[0].x, 96);
    EXPECT_DOUBLE_EQ(t[0].y, 50);
    // Turned by 90 degrees (bottom, right-aligned): the lines step along x, the pens back off along y.
    t = Text_LayoutTransformed(f, "o#o", -1, -1, 100, 50, 1, 2, 90, 2, 2);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0].x, 100 - 40, 1e-9);
    EXPECT_NEAR(t[0].y, 50 + 7, 1e-9);
    EXPECT_NEAR(t[1].x, 100 - 20, 1e-9);
    EXPECT_NEAR(t[1].y, 50 + 7, 1e-9);
}

TEST(TextLayout, AbsurdArgumentsStayDefined) {
    const CFont f = TestFont();
    EXPECT_EQ(Text_Height(f, "a#b#c", INT32_MAX, -1), INT32_MAX);
    EXPECT_EQ(Text_Width(f, std::string(1000, 'W'), -1), 9000);
    const auto lines = Text_Layout(f, "a#b", INT64_MAX, -1, NAN, 1e300, 7, -3);
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace brindle
