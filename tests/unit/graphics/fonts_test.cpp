// The font_ functions, the text state functions and measuring through the registry.
#include "../library_fixture.h"
#include "graphics/fonts.h"
#include "graphics/graphics.h"

namespace brindle::test {
namespace {

using Fonts = LibraryTest;

TEST_F(Fonts, MissingFontsAndTheirMessages) {
    // Each row pairs a function with its argument and the value expected for a font slot that
    // holds nothing. font_exists answers 0, and every numeric getter answers -1.
    const RealCase reals[] = {
        {"font_exists", {R(0)}, 0},     {"font_get_size", {R(99)}, -1}, {"font_get_bold", {R(-1)}, -1},
        {"font_get_first", {R(2)}, -1}, {"font_get_last", {R(2)}, -1},  {"font_get_italic", {R(2)}, -1},
    };
    // The function name goes into the failure output so a failing row can be told apart from the
    // others.
    for (const auto& c : reals) EXPECT_EQ(Real(c.name, c.args), c.expect) << c.name;
    EXPECT_EQ(Str("font_get_name", {R(3)}), "<undefined>");
    EXPECT_EQ(Str("font_name", {R(3)}), "<undefined>");
    EXPECT_EQ(Str("font_get_fontname", {R(3)}), "");
    // Each call reports its message and returns 0.
    const auto expectFailure = [&](const char* name, double result, const char* message) {
        EXPECT_EQ(result, 0) << name;
        // The message is searched for anywhere in errors rather than compared whole, so messages
        // from earlier calls do not stop a match.
        EXPECT_NE(errors.find(message), std::string::npos) << name << ": " << errors;
    };
    expectFailure("font_delete", Real("font_delete", {R(3)}), "Trying to delete non-existing font.");
    expectFailure("font_replace",
                  Real("font_replace", {R(3), S("DejaVu Sans"), R(10), R(0), R(0), R(32), R(127)}),
                  "Trying to replace non-existing font.");
    expectFailure("font_add_sprite", Real("font_add_sprite", {R(0), R(32), R(1), R(0)}),
                  "Trying to create font from non-existing sprite.");
    expectFailure("font_replace_sprite", Real("font_replace_sprite", {R(3), R(0), R(32), R(1), R(0)}),
                  "Trying to replace non-existing font.");
}

TEST_F(Fonts, AddReplaceDelete) {
    // font_add returns the new slot, 0 for the first font. The checks below show how the arguments
    // are read: bold 0.5 reads back as 1 and italic 0.4 as 0. The character bounds -3 and 400 come
    // back as 0 and 255, so they are held to 0…255.
    EXPECT_EQ(Real("font_add", {S("DejaVu Sans"), R(10), R(0.5), R(0.4), R(-3), R(400)}), 0);
    EXPECT_EQ(Str("font_get_name", {R(0)}), "__newfont0");
    EXPECT_EQ(Str("font_get_fontname", {R(0)}), "DejaVu Sans");
    EXPECT_EQ(Real("font_get_bold", {R(0)}), 1);
    EXPECT_EQ(Real("font_get_italic", {R(0)}), 0);
    EXPECT_EQ(Real("font_get_first", {R(0)}), 0);
    EXPECT_EQ(Real("font_get_last", {R(0)}), 255);
    Call("draw_set_font", {R(0)});
    // The height of one line in the 10-point font is the baseline that the 20-point replacement
    // must beat.
    const double small = Real("string_height", {S("x")});
    EXPECT_GT(small, 5);
    // font_replace answers 1 on success, unlike font_add, which answers the slot index.
    EXPECT_EQ(Real("font_replace", {R(0), S("DejaVu Sans"), R(20), R(0), R(0), R(32), R(127)}), 1);
    EXPECT_EQ(Str("font_get_name", {R(0)}), "__newfont0");  // the slot keeps its name
    EXPECT_EQ(Real("font_get_size", {R(0)}), 20);
    // draw_set_font is not called again, so the taller result shows that the current font follows
    // the slot, not a copy of the old font.
    EXPECT_GT(Real("string_height", {S("x")}), small);  // the current font is the replaced one
    EXPECT_EQ(Real("font_delete", {R(0)}), 1);
    EXPECT_EQ(Real("font_exists", {R(0)}), 0);
    // Slot 0 was deleted, yet the next font_add gives slot 1.
    EXPECT_EQ(Real("font_add", {S("DejaVu Sans"), R(8), R(0), R(0), R(32), R(127)}), 1);
    // Replacing from sprite 9, which does not exist, answers 0 with a message, and the font
    // already in slot 1 stays.
    EXPECT_EQ(Real("font_replace_sprite", {R(1), R(9), R(32), R(1), R(0)}), 0);
    EXPECT_NE(errors.find("Trying to replace font from non-existing sprite."), std::string::npos) << errors;
    EXPECT_EQ(Real("font_exists", {R(1)}), 1);
}

TEST_F(Fonts, TextStateAndMeasuring) {
    // Slot 7 was never filled, so the current font falls back to the default font whose fields are
    // read below.
    Call("draw_set_font", {R(7)});  // no font there: the default font
    const CFont& def = Text_CurrentFont(Graphics_Of(game));
    EXPECT_EQ(def.s_name, "Arial");
    EXPECT_EQ(def.s_size, 12);
    EXPECT_EQ(def.s_first, 32);
    EXPECT_EQ(def.s_last, 127);
    // An empty string still measures 1 wide and 1 high.
    EXPECT_EQ(Real("string_width", {S("")}), 1);
    EXPECT_EQ(Real("string_height", {S("")}), 1);
    EXPECT_EQ(Real("string_width", {R(2.5)}), 1);  // a real is measured as its (empty) string part
    // '#' breaks lines: '#' alone measures one font height, and "a#b" measures two.
    const double h = Real("string_height", {S("#")});
    EXPECT_EQ(h, def.s_FontHeight);
    EXPECT_EQ(Real("string_height", {S("a#b")}), 2 * h);
    // With separation 3, the first line counts the font height and each later line counts the
    // separation. Three lines give h + 3 + 3 = h + 6.
    EXPECT_EQ(Real("string_height_ext", {S("a#b#c"), R(3), R(-1)}), h + 6);
    // A trailing space adds exactly its entry in the font's shift table.
    EXPECT_EQ(Real("string_width", {S("ab ")}), Real("string_width", {S("ab")}) + def.s_shift[' ']);
    // A maximum width of 1 wraps at the space. The widest line, "aaaa ", keeps its trailing space,
    // and the separation of 99 plays no part in width.
    EXPECT_EQ(Real("string_width_ext", {S("aaaa aaaa"), R(99), R(1)}), Real("string_width", {S("aaaa ")}));
    Graphics& g = Graphics_Of(game);
    // Each value is rounded to the nearest integer, and anything outside 0…2 becomes 0. So 1.6
    // gives 2, 0.4 gives 0, and both 3 and -1 give 0.
    const std::pair<double, int32_t> aligns[] = {{1, 1}, {2, 2}, {1.6, 2}, {0.4, 0}, {3, 0}, {-1, 0}};
    for (const auto& [v, want] : aligns) {
        Call("draw_set_halign", {R(v)});
        Call("draw_set_valign", {R(v)});
        EXPECT_EQ(g.state.halign, want) << v;
        EXPECT_EQ(g.state.valign, want) << v;
    }
    // Drawing without a renderer measures and draws nothing, whatever the numbers.
    Call("draw_text_ext_transformed_color", {R(NAN), R(1e308), S("a#b"), R(1e300), R(-1e300), R(NAN),
                                             R(INFINITY), R(1e9), R(1), R(2), R(3), R(4), R(1)});
    // NaN, infinite and huge arguments report no message either.
    EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace brindle::test
