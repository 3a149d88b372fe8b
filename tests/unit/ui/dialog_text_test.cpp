// The text of the dialogs: a real face (the one `font_add` would give) that keeps the text's case
// and measures with the face's own widths; word wrapping by those widths; what a dialog hands
// its canvas to draw.
#include <gtest/gtest.h>

#include "graphics/system_fonts.h"
#include "ui/dialog_ui.h"

namespace brindle {
namespace {

// Keeps the text a widget draws, as the bytes of its face.
class TextCanvas : public UiCanvas {
  public:
    void Fill(UiRect, int32_t, double) override {}
    void Picture(int32_t, UiRect, double) override {}
    void Text(const SystemFont& face, int32_t, int32_t y, std::string_view bytes, int32_t color, double,
              UiRect clip) override {
        texts.emplace_back(bytes);
        colors.push_back(color);
        EXPECT_GE(y + face.font.TextHeight(), clip.y);
    }
    std::vector<std::string> texts;
    std::vector<int32_t> colors;
};

TEST(DialogText, KeepsCaseAndTheFacesWidths) {
    const UiFace f = UiFace::For(MessageSettings{}.textFont);
    EXPECT_NE(UiText_Width(f, "abc"), UiText_Width(f, "ABC"));
    EXPECT_NE(UiText_Width(f, "iii"), UiText_Width(f, "mmm"));
    // The same face as font_add("Arial", 10, ...) gives.
    CFont arial;
    arial.CreateFont("Arial", 10, false, false, 32, 255);
    EXPECT_EQ(UiText_Width(f, "Hello, World"), arial.TextWidth("Hello, World"));
    EXPECT_EQ(f.LineHeight(), arial.TextHeight());
    EXPECT_EQ(UiFace::For("Arial", 10, 1).face, UiFace::For(MessageSettings{}.buttonFont).face);  // shared
    EXPECT_GT(UiText_Width(UiFace::For("Arial", 10, 1), "Hello"), UiText_Width(f, "Hello"));  // bold is wider

    MessageDialog d(MessageSettings{}, MessagePictures{}, "Hello World\nsecond Line", {"", "&Ok", ""}, false,
                    {});
    d.Layout(640, 480);
    TextCanvas c;
    d.Paint(c);
    EXPECT_EQ(c.texts, (std::vector<std::string>{"Hello World", "second Line", "Ok"}));
    EXPECT_EQ(c.colors.front(), MessageSettings{}.textFont.color);
    // Accented letters are drawn, in the face's code page.
    c.texts.clear();
    MessageDialog accents(MessageSettings{}, MessagePictures{}, "Caf\xC3\xA9", {"", "OK", ""}, false, {});
    accents.Layout(640, 480);
    accents.Paint(c);
    EXPECT_EQ(c.texts.front(), "Caf\xE9");
}

TEST(DialogText, WrapsByTheFacesWidths) {
    const UiFace f = UiFace::For(MessageSettings{}.textFont);
    const int32_t w = UiText_Width(f, "wide words");
    EXPECT_EQ(UiText_Wrap(f, "wide words wide words\n\nWWW", w, 10),
              (std::vector<std::string>{"wide words", "wide words", "", "WWW"}));
    // The same number of letters takes more lines when they are wider.
    EXPECT_LT(UiText_Wrap(f, "iiii iiii iiii iiii", w, 10).size(),
              UiText_Wrap(f, "MMMM MMMM MMMM MMMM", w, 10).size());
    // A word wider than the line is cut, every piece fits, nothing is lost.
    const std::string word(40, 'W');
    const std::vector<std::string> pieces = UiText_Wrap(f, word, w, 100);
    std::string joined;
    for (const std::string& p : pieces) {
        EXPECT_LE(UiText_Width(f, p), w);
        EXPECT_FALSE(p.empty());
        joined += p;
    }
    EXPECT_EQ(joined, word);
    EXPECT_EQ(UiText_Wrap(f, word, 1, 100).size(), word.size());  // one letter a line at the least
    EXPECT_EQ(UiText_Wrap(f, word, w, 2).size(), 2u);
}

}  // namespace
}  // namespace brindle
