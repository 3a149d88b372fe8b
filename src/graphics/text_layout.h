#pragma once
// Text layout: the "#" line-break rule, splitting into lines with word wrapping, measuring, and
// where each line of a text starts for an alignment. Pure functions of a font, so every rule is
// testable as a table; the drawing itself is in text_draw.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class CFont;

// "#" becomes a carriage return; "\#" becomes "#".
std::string HashToNewline(std::string_view text);

// The lines of a text (UTF-8) as bytes of the font's code page: the "#" rule, every line break
// (CR, LF, CR LF) one break, and words wrapped at w pixels (w < 0: no wrapping). A word ends
// after a space or a hyphen; a word wider than w keeps a line of its own.
std::vector<std::string> Text_SplitLines(const CFont& f, std::string_view text, int64_t w);
// Widest line, at least 1.
int32_t Text_Width(const CFont& f, std::string_view text, int64_t w);
// Line height plus sep per further line (sep < 0: the line height); 1 for a text without lines.
int32_t Text_Height(const CFont& f, std::string_view text, int64_t sep, int64_t w);

struct TextLine {
    std::string bytes;    // in the font's code page
    double x = 0, y = 0;  // where the pen starts
};

// The lines with their starting pens, unturned: halign 0 left, 1 centre, 2 right; valign 0 top,
// 1 middle, 2 bottom.
std::vector<TextLine> Text_Layout(const CFont& f, std::string_view text, int64_t sep, int64_t w, double x,
                                  double y, int32_t halign, int32_t valign);
// The same for text scaled and turned by angle degrees: the pens walk along the turned lines.
std::vector<TextLine> Text_LayoutTransformed(const CFont& f, std::string_view text, int64_t sep, int64_t w,
                                             double x, double y, double xscale, double yscale, double angle,
                                             int32_t halign, int32_t valign);

}  // namespace brindle
