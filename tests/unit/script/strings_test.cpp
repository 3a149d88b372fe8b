/*
 * Checks the script library's string functions through the LibraryTest fixture's Real, Str and
 * Call helpers, using tables of function name, arguments and expected result. The tests cover
 * number formatting and parsing, bytes and character sets, positions counted in UTF-16 units, case
 * mapping and the refusal of oversized results. Two tests change shared state and depend on it
 * while they run: one installs fonts and selects them with draw_set_font before calling chr, and
 * the locale test switches the process-wide LC_CTYPE and puts it back afterwards.
 */
#include <clocale>
#include <cmath>
#include <limits>

#include "../library_fixture.h"
#include "graphics/fonts.h"
#include "graphics/graphics.h"

namespace brindle::test {
namespace {

using Strings = LibraryTest;

// string() gives integers without decimals and other values with two, rounding decimal ties away
// from zero. A result that rounds to zero loses its minus sign, and NaN and infinity print as
// ERROR. string_format takes value, total width and decimals, and pads on the left: 3.14159 with
// width 8 and 3 decimals gives "   3.142". Negative decimals act as 0, and a string argument
// passes through unchanged.
TEST_F(Strings, RealsAsText) {
    const StrCase cases[] = {
        {"string", {R(7)}, "7"},
        {"string", {R(7.126)}, "7.13"},
        {"string", {R(1.0 / 3)}, "0.33"},
        {"string", {R(-17)}, "-17"},
        {"string", {R(2.5)}, "2.50"},
        {"string", {R(0.125)}, "0.13"},  // decimal ties round away from zero
        {"string", {R(-0.125)}, "-0.13"},
        {"string", {R(-0.001)}, "0.00"},
        {"string", {R(-0.0)}, "0"},
        {"string", {R(123456.789)}, "123456.79"},
        {"string", {R(0.999)}, "1.00"},
        {"string", {R(1e20)}, "100000000000000000000"},
        {"string", {R(12345678901.5)}, "1.23456789E10"},
        {"string", {R(NAN)}, "ERROR"},
        {"string", {R(INFINITY)}, "ERROR"},
        {"string", {S("abc")}, "abc"},
        {"string_format", {R(3.14159), R(8), R(3)}, "   3.142"},
        {"string_format", {R(5), R(4), R(2)}, "5.00"},
        {"string_format", {R(12.5), R(6), R(0)}, "    13"},
        {"string_format", {R(-2.5), R(0), R(0)}, "-3"},
        {"string_format", {R(1.0 / 3), R(0), R(30)}, "0.333333333333333315"},  // at most 18 digits
        {"string_format", {R(1e20), R(0), R(2)}, "1E20"},
        {"string_format", {R(2), R(3), R(-1)}, "  2"},
        {"string_format", {S("x"), R(5), R(2)}, "x"},
        {"string_format", {R(NAN), R(5), R(2)}, "ERROR"},
    };
    for (const auto& c : cases) EXPECT_EQ(Str(c.name, c.args), c.expect) << c.name;
}

// real() trims surrounding whitespace and reads an empty or blank string as 0 without error. Hex,
// inf, nan, commas and overflow such as 1e400 report an error and give 0, while underflow such as
// 1e-400 quietly gives 0.
TEST_F(Strings, TextAsReals) {
    const struct {
        const char* text;
        double value;
        bool ok;
    } cases[] = {
        {"  12.5 ", 12.5, true}, {"", 0, true},       {" \t\n", 0, true}, {"1e3", 1000, true},
        {"-.5", -0.5, true},     {"5.", 5, true},     {"+7", 7, true},    {"1E-2", 0.01, true},
        {"abc", 0, false},       {"0x10", 0, false},  {"inf", 0, false},  {"nan", 0, false},
        {"1e400", 0, false},     {"1,5", 0, false},   {"1e", 0, false},   {".", 0, false},
        {"- 1", 0, false},       {"1e-400", 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Real("real", {S(c.text)}), c.value) << c.text;
        // Each case must report the real() error exactly when it is marked invalid, which shows
        // that blank input parses as a success.
        EXPECT_EQ(errors.find("Error in function real().") != std::string::npos, !c.ok) << c.text << errors;
    }
    EXPECT_EQ(Real("real", {R(3.25)}), 3.25);
}

// chr uses its code modulo 256, so 321 gives "A", and maps the byte through a character set.
// ansi_char instead returns the raw byte itself.
TEST_F(Strings, CharactersAndBytes) {
    const StrCase strs[] = {
        {"chr", {R(65)}, "A"},
        {"chr", {R(321)}, "A"},
        {"chr", {R(128)}, "\u20AC"},  // the default character set's euro sign
        {"chr", {R(233)}, "\u00E9"},
        {"chr", {R(0x81)}, "\u0081"},  // undefined in the set: the byte's own code
        {"ansi_char", {R(200)}, "\xC8"},
        {"ansi_char", {R(65 + 256)}, "A"},
    };
    for (const auto& c : strs) EXPECT_EQ(Str(c.name, c.args), c.expect) << c.name;
    // chr reads bytes in the current font's character set: a Cyrillic font, then a sprite font.
    Graphics& g = Graphics_Of(game);
    auto cyrillic = std::make_unique<CFont>();
    // With charset 204 on an outline font, byte 192 maps to Cyrillic A. The sprite font (s_spr
    // set) ignores its charset, so the same byte gives Latin A with grave.
    cyrillic->s_charset = 204;
    Fonts_Of(g).list.Set(0, std::move(cyrillic), "fnt_cyrillic");
    auto sprite = std::make_unique<CFont>();
    sprite->s_charset = 204;
    sprite->s_spr = 0;
    Fonts_Of(g).list.Set(1, std::move(sprite), "fnt_sprite");
    Call("draw_set_font", {R(0)});
    EXPECT_EQ(Str("chr", {R(192)}), "\u0410");
    Call("draw_set_font", {R(1)});
    EXPECT_EQ(Str("chr", {R(192)}), "\u00C0");

    // ord gives the first byte, so é yields its lead byte 195. string_byte_at is 1-based and gives
    // 0 outside the string. string_length of a real is 0, and the emoji counts as one character
    // here.
    const RealCase reals[] = {
        {"ord", {S("A")}, 65},
        {"ord", {S("")}, 0},
        {"ord", {S("\u00E9")}, 195},
        {"string_length", {S("h\u00E9llo")}, 5},
        {"string_length", {S("\U0001F600")}, 1},
        {"string_length",
         {S("\xC8"
            "A")},
         2},  // a lead byte without its continuation
        {"string_length", {R(12)}, 0},
        {"string_byte_length", {S("\u00E9")}, 2},
        {"string_byte_at", {S("abc"), R(2)}, 98},
        {"string_byte_at", {S("\u00E9"), R(2)}, 0xA9},
        {"string_byte_at", {S("abc"), R(0)}, 0},
        {"string_byte_at", {S("abc"), R(4)}, 0},
    };
    for (const auto& c : reals) EXPECT_EQ(Real(c.name, c.args), c.expect) << c.name;
}

// string_copy, string_delete and string_insert take 1-based positions in UTF-16 units, so an emoji
// fills positions 1 and 2 and "x" is at 3. Index 0 and negative infinity act as 1, counts past the
// end are clipped, and a negative count or a start past the end yields nothing.
TEST_F(Strings, PositionsCountUtf16Units) {
    const StrCase strs[] = {
        {"string_copy", {S("hello"), R(0), R(2)}, "he"},
        {"string_copy", {S("hello"), R(2), R(3)}, "ell"},
        {"string_copy", {S("hello"), R(4), R(10)}, "lo"},
        {"string_copy", {S("hello"), R(6), R(1)}, ""},
        {"string_copy", {S("hello"), R(2), R(-1)}, ""},
        {"string_copy", {S("h\u00E9llo"), R(2), R(2)}, "\u00E9l"},
        {"string_copy", {S("\U0001F600x"), R(3), R(1)}, "x"},
        {"string_copy", {S("\xC8x"), R(1), R(1)}, "\xC8"},  // a stray byte survives cutting
        {"string_char_at", {S("hello"), R(1)}, "h"},
        {"string_char_at", {S("hello"), R(6)}, ""},
        {"string_char_at", {S("hello"), R(0)}, ""},
        {"string_char_at", {R(5), R(1)}, ""},
        {"string_char_at", {S("h\u00E9llo"), R(2)}, "\u00E9"},
        {"string_delete", {S("hello"), R(2), R(2)}, "hlo"},
        {"string_delete", {S("hello"), R(0), R(2)}, "hello"},
        {"string_delete", {S("hello"), R(6), R(1)}, "hello"},
        {"string_delete", {S("hello"), R(4), R(100)}, "hel"},
        {"string_delete", {S("hello"), R(2), R(0)}, "hello"},
        {"string_delete", {S("h\u00E9llo"), R(2), R(1)}, "hllo"},
        {"string_insert", {S("XY"), S("hello"), R(1)}, "XYhello"},
        {"string_insert", {S("XY"), S("hello"), R(0)}, "XYhello"},
        {"string_insert", {S("XY"), S("hello"), R(99)}, "helloXY"},
        {"string_insert", {S("XY"), S("hello"), R(3)}, "heXYllo"},
        {"string_insert", {S("XY"), S("hello"), R(-std::numeric_limits<double>::infinity())}, "XYhello"},
        {"string_insert", {S("XY"), S("hello"), R(std::numeric_limits<double>::infinity())}, "helloXY"},
        {"string_copy", {S("hello"), R(std::numeric_limits<double>::infinity()), R(3)}, ""},
        {"string_delete", {S("hello"), R(std::numeric_limits<double>::infinity()), R(3)}, "hello"},
        {"string_insert", {S("\u00E9"), S("a\u00F1b"), R(3)}, "a\u00F1\u00E9b"},
        // Cuts between the halves of a surrogate pair keep each half.
        {"string_char_at", {S("a\U0001F600"), R(3)}, "\xED\xB8\x80"},
        {"string_delete", {S("\U0001F600"), R(2), R(1)}, "\xED\xA0\xBD"},
        {"string_insert", {S("x"), S("\U0001F600"), R(2)}, "\xED\xA0\xBDx\xED\xB8\x80"},
        {"string_copy", {S("\U0001F600\u00E9"), R(1), R(2)}, "\U0001F600"},
        {"string_copy", {S("\u00E9\U0001F600z"), R(2), R(99)}, "\U0001F600z"},
    };
    for (const auto& c : strs) EXPECT_EQ(Str(c.name, c.args), c.expect) << c.name;

    // string_pos also counts UTF-16 units, so after an emoji "b" is at 3, and 0 means not found or
    // an empty needle. string_count counts non-overlapping matches: "aa" in "aaaa" gives 2.
    const RealCase reals[] = {
        {"string_pos", {S("lo"), S("hello")}, 4},      {"string_pos", {S(""), S("abc")}, 0},
        {"string_pos", {S("z"), S("abc")}, 0},         {"string_pos", {S("b"), S("\u00E4b")}, 2},
        {"string_pos", {S("b"), S("\U0001F600b")}, 3}, {"string_count", {S("aa"), S("aaaa")}, 2},
        {"string_count", {S(""), S("abc")}, 0},        {"string_count", {S("a"), S("banana")}, 3},
        {"string_count", {S("x"), S("")}, 0},
    };
    for (const auto& c : reals) EXPECT_EQ(Real(c.name, c.args), c.expect) << c.name;
}

// string_lower leaves a stray byte untouched. The letter and digit filters keep only ASCII, so ö
// is dropped. string_replace changes only the first case-sensitive match, string_replace_all scans
// left to right without overlap ("aaa" becomes "ba"), and an empty pattern changes nothing.
TEST_F(Strings, CaseFiltersRepeatReplace) {
    const StrCase cases[] = {
        {"string_lower",
         {S("A\xC8"
            "B")},
         "a\xC8"
         "b"},
        {"string_repeat", {S("ab"), R(3)}, "ababab"},
        {"string_repeat", {S("ab"), R(0)}, ""},
        {"string_repeat", {S("ab"), R(-2)}, ""},
        {"string_letters", {S("a1B2-\u00F63")}, "aB"},
        {"string_digits", {S("a1B2-\u00F63")}, "123"},
        {"string_lettersdigits", {S("a1B2-\u00F63")}, "a1B23"},
        {"string_replace", {S("aXbXc"), S("X"), S("--")}, "a--bXc"},
        {"string_replace_all", {S("aXbXc"), S("X"), S("--")}, "a--b--c"},
        {"string_replace_all", {S("aaa"), S("aa"), S("b")}, "ba"},
        {"string_replace_all", {S("abc"), S(""), S("z")}, "abc"},
        {"string_replace", {S("ABC"), S("b"), S("x")}, "ABC"},
        {"string_replace_all", {S("x"), S("x"), S("")}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Str(c.name, c.args), c.expect) << c.name;
}

// Case mapping is the C library's in the locale of the moment: the C locale maps ASCII only;
// C.UTF-8 maps the rest, and leaves sharp s alone (it has no one-character capital there).
TEST_F(Strings, CaseFollowsTheLocale) {
    // LC_CTYPE is process-wide, so the starting locale is copied here and restored after the loop.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    struct Case {
        const char* locale;
        const char* name;
        std::string in, expect;
    } cases[] = {
        {"C.UTF-8", "string_lower", "Hello \u00C4\u00D6", "hello \u00E4\u00F6"},
        {"C.UTF-8", "string_upper", "abc1 \u00E9", "ABC1 \u00C9"},
        {"C.UTF-8", "string_upper", "stra\u00DFe", "STRA\u00DFE"},
        {"C.UTF-8", "string_lower", "\u1E9E", "\u00DF"},
        {"C", "string_upper", "abc \u00E9", "ABC \u00E9"},
        {"C", "string_lower", "ABC \u00C9", "abc \u00C9"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
        EXPECT_EQ(Str(c.name, {S(c.in.c_str())}), c.expect) << c.locale << " " << c.name << " " << c.in;
    }
    std::setlocale(LC_CTYPE, before.c_str());
}

// Both calls would build about 2e12 characters. Each must give a real 0 and report that the result
// is too long.
TEST_F(Strings, HugeResultsAreRefused) {
    RValue v = Call("string_repeat", {S("ab"), R(1e12)});
    EXPECT_TRUE(v.isReal() && v.val == 0);
    EXPECT_NE(errors.find("The resulting string is too long."), std::string::npos);
    v = Call("string_format", {R(1), R(1e12), R(0)});
    EXPECT_TRUE(v.isReal() && v.val == 0);
    EXPECT_NE(errors.find("The resulting string is too long."), std::string::npos);
}

}  // namespace
}  // namespace brindle::test
