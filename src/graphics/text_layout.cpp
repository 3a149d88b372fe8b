/*
 * Turns a text into lines and places them. HashToNewline applies the "#" rule; Text_SplitLines
 * makes every line break one CR, splits on it, converts each line to the font's bytes and wraps it
 * by words when w is not negative. Text_Width and Text_Height measure those lines. Text_Layout and
 * Text_LayoutTransformed give each line its starting pen for an alignment, the latter stepping
 * along a scaled and turned baseline. Everything is computed from the font's measurements alone.
 */
#include "graphics/text_layout.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "graphics/font.h"

namespace brindle {

namespace {

// Measures that overflow 32 bits saturate at the int32 limits instead of wrapping.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Cuts a line into words: each runs up to and including the next space or hyphen.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ' || line[i] == '-') {
            words.push_back(line.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < line.size()) words.push_back(line.substr(start));
    return words;
}

// Words are converted before measuring, so widths are those of the font's bytes. Greedy: each
// piece takes the next word whatever its width, then adds words while the total stays within w.
// With w 50 and widths 20, 20, 20 the pieces are 40 and 20 wide. Trailing spaces count toward a
// piece's width.
void Wrap(const CFont& f, std::string_view line, int64_t w, std::vector<std::string>& out) {
    std::vector<std::string> words;
    std::vector<int64_t> widths;
    for (std::string_view word : Words(line)) {
        words.push_back(f.Convert(word));
        widths.push_back(f.TextWidthBytes(words.back()));
    }
    size_t i = 0;
    while (i < words.size()) {
        std::string piece = std::move(words[i]);
        int64_t width = widths[i++];
        while (width < w && i < words.size() && width + widths[i] <= w) {
            piece += words[i];
            width += widths[i++];
        }
        out.push_back(std::move(piece));
    }
}

// The step between lines: the separation, or the font's line height.
int64_t Sep(const CFont& f, int64_t sep) {
    // A separation above INT32_MAX is held at INT32_MAX.
    return sep < 0 ? f.TextHeight() : std::min<int64_t>(sep, INT32_MAX);
}

}  // namespace

std::string HashToNewline(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '#') {
            out += text[i];
        } else if (i > 0 && text[i - 1] == '\\') {
            // "a\#b" becomes "a#b": the backslash already copied is overwritten by the "#".
            out.back() = '#';
        } else {
            out += '\r';
        }
    }
    return out;
}

std::vector<std::string> Text_SplitLines(const CFont& f, std::string_view text, int64_t w) {
    const std::string hashed = HashToNewline(text);
    // Every break becomes one CR: a LF after a CR of the text belongs to it.
    std::string s;
    s.reserve(hashed.size());
    // "a\r\nb\nc" becomes "a\rb\rc": a LF after a CR is dropped, a lone LF becomes a CR.
    for (size_t i = 0; i < hashed.size(); ++i) {
        if (hashed[i] != '\n') {
            s += hashed[i];
        } else if (i == 0 || hashed[i - 1] != '\r') {
            s += '\r';
        }
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // A trailing break adds no empty last line, an empty text gives no lines, and two breaks in a
    // row give an empty line between them.
    while (start < s.size()) {
        size_t end = s.find('\r', start);
        if (end == std::string::npos) end = s.size();
        const std::string_view line = std::string_view(s).substr(start, end - start);
        // Empty lines skip Wrap, which would give them no pieces and so drop them.
        if (w < 0 || line.empty()) {
            lines.push_back(f.Convert(line));
        } else {
            Wrap(f, line, w, lines);
        }
        start = end + 1;
    }
    return lines;
}

int32_t Text_Width(const CFont& f, std::string_view text, int64_t w) {
    // Starting at 1 makes a text without lines, or with only empty ones, measure 1 wide.
    int64_t widest = 1;
    for (const std::string& line : Text_SplitLines(f, text, w))
        widest = std::max(widest, f.TextWidthBytes(line));
    return Clamp32(widest);
}

int32_t Text_Height(const CFont& f, std::string_view text, int64_t sep, int64_t w) {
    const size_t n = Text_SplitLines(f, text, w).size();
    if (n == 0) return 1;
    // With a line height of 16, sep 20 and 3 lines: 16 + 20 × 2 = 56.
    return Clamp32(f.TextHeight() + Sep(f, sep) * static_cast<int64_t>(n - 1));
}

std::vector<TextLine> Text_Layout(const CFont& f, std::string_view text, int64_t sep, int64_t w, double x,
                                  double y, int32_t halign, int32_t valign) {
    std::vector<std::string> lines = Text_SplitLines(f, text, w);
    const int64_t step = Sep(f, sep), n = static_cast<int64_t>(lines.size());
    // The integer halving truncates: 3 lines with step 15 move up by 45 / 2 = 22. Centred lines
    // truncate too: width 25 starts 12 to the left.
    if (valign == 1) y -= static_cast<double>(n * step / 2);
    if (valign == 2) y -= static_cast<double>(n * step);
    std::vector<TextLine> out;
    out.reserve(lines.size());
    for (std::string& line : lines) {
        const int64_t width = f.TextWidthBytes(line);
        const int64_t dx = halign == 1 ? -(width / 2) : halign == 2 ? -width : 0;
        // Each line string is moved into its TextLine; lines is not read afterwards.
        out.push_back({std::move(line), x + static_cast<double>(dx), y});
        y += static_cast<double>(step);
    }
    return out;
}

std::vector<TextLine> Text_LayoutTransformed(const CFont& f, std::string_view text, int64_t sep, int64_t w,
                                             double x, double y, double xscale, double yscale, double angle,
                                             int32_t halign, int32_t valign) {
    std::vector<std::string> lines = Text_SplitLines(f, text, w);
    const double a = angle * kPi / 180, s = std::sin(a), k = std::cos(a);
    const double step = static_cast<double>(Sep(f, sep)), n = static_cast<double>(lines.size());
    // nearbyint rounds half to even in the default rounding mode.
    if (valign == 1) {
        x -= std::nearbyint(n * s * yscale * step / 2);
        // Alignment moves the block back along the turned line direction (sine, cosine) scaled by
        // yscale: at angle 0 with valign 2, 3 lines of step 16 and yscale 1 give y minus 48.
        y -= std::nearbyint(n * k * yscale * step / 2);
    } else if (valign == 2) {
        x -= std::nearbyint(n * s * yscale * step);
        y -= std::nearbyint(n * k * yscale * step);
    }
    std::vector<TextLine> out;
    out.reserve(lines.size());
    for (std::string& line : lines) {
        const double width = static_cast<double>(f.TextWidthBytes(line));
        // The horizontal offset is in scaled pixels, rounded, and applied along the baseline as
        // Text_DrawLine moves its pen.
        const double dx = halign == 1   ? -std::nearbyint(xscale * width / 2)
                          : halign == 2 ? -std::nearbyint(xscale * width)
                                        : 0;
        out.push_back({std::move(line), x + dx * k, y - dx * s});
        // Each next line starts one scaled step further along the turned down direction: at angle
        // 90 that is along +x.
        x += s * yscale * step;
        y += k * yscale * step;
    }
    return out;
}

}  // namespace brindle
