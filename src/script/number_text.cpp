/*
 * Converts reals to text and back. ToDecimal turns a magnitude into 18 significant digits and
 * RoundTo cuts them, rounding half away from zero. Real_FormatFixed then places the digits around
 * the point, with DigitAt padding zeros, or passes them to Scientific when the integer part is too
 * long. Real_Parse checks the text's shape by hand before converting it.
 */
#include "script/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace brindle {

namespace {

// A non-zero magnitude as 0.d1d2d3... x 10^exp; digits holds no trailing zeros after rounding.
struct Decimal {
    std::string digits;
    int exp = 0;
    bool IsZero() const { return digits.empty(); }
};

// 18 significant digits of the value: more than a double holds, so the rounding below sees the
// same digits the value has.
Decimal ToDecimal(double magnitude) {
    Decimal d;
    if (magnitude == 0) return d;
    char buf[40];
    // One digit, a point, 17 digits, then the exponent: 2.5 prints as 2.50000000000000000e+00, so
    // digits becomes 250000000000000000.
    int n = std::snprintf(buf, sizeof buf, "%.17e", magnitude);
    std::string_view s(buf, static_cast<size_t>(n));
    size_t e = s.find('e');
    d.digits += s[0];
    d.digits += s.substr(2, e - 2);
    // Plus one because the form is 0.d1d2...: 2.5 is 0.25 x 10^1, so exp is 1.
    d.exp = std::atoi(buf + e + 1) + 1;
    return d;
}

void StripZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Keeps n significant digits, rounding half away from zero.
void RoundTo(Decimal& d, int n) {
    if (d.IsZero()) return;
    // With n below 0 no place is kept. With n 0 only the place above the first digit is kept, and
    // it rounds up only if that digit is 5 or more.
    if (n < 0 || (n == 0 && d.digits[0] < '5')) {
        d.digits.clear();
        return;
    }
    // Rounding up at n 0 gives one unit of the next place: 0.006 (exp -2) becomes digits 1, exp
    // -1, that is 0.01.
    if (n == 0) {
        d.digits = "1";
        d.exp += 1;
        return;
    }
    if (static_cast<size_t>(n) < d.digits.size()) {
        bool up = d.digits[static_cast<size_t>(n)] >= '5';
        d.digits.resize(static_cast<size_t>(n));
        for (int i = n - 1; up && i >= 0; --i) {
            char& c = d.digits[static_cast<size_t>(i)];
            if (c == '9') {
                c = '0';
            } else {
                ++c;
                up = false;
            }
        }
        // Every kept digit was a nine: 999 turns to 000, the leading 1 makes 1000, the last digit
        // drops and exp grows. So 0.9996 to 3 digits becomes 0.1 x 10^1.
        if (up) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            d.exp += 1;
        }
    }
    StripZeros(d);
}

char DigitAt(const Decimal& d, int i) {
    return (i >= 0 && static_cast<size_t>(i) < d.digits.size()) ? d.digits[static_cast<size_t>(i)] : '0';
}

std::string Scientific(bool negative, Decimal d, int precision) {
    RoundTo(d, precision);
    std::string out = negative ? "-" : "";
    out += d.digits[0];
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    // The exponent for the d.ddd form: 1.5e15 has exp 16 and prints as 1.5E15.
    int e = d.exp - 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, "E%s%02d", e < 0 ? "-" : "", std::abs(e));
    return out + buf;
}

}  // namespace

std::optional<std::string> Real_FormatFixed(double x, int precision, int decimals) {
    if (!std::isfinite(x)) return std::nullopt;
    decimals = std::clamp(decimals, 0, 18);
    Decimal d = ToDecimal(std::fabs(x));
    if (d.exp > precision) return Scientific(x < 0, d, precision);
    // Keeps the digits up to the last decimal, but no more than precision: 2.5 with 10 and 2 keeps
    // min(10, 3) digits and gives 2.50.
    RoundTo(d, std::min(precision, d.exp + decimals));
    // The sign is tested after rounding, so -0.001 with two decimals prints as 0.00.
    std::string out = (x < 0 && !d.IsZero()) ? "-" : "";
    if (d.exp <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < d.exp; ++i) out += DigitAt(d, i);
    }
    if (decimals > 0) {
        out += '.';
        for (int i = 0; i < decimals; ++i) out += DigitAt(d, d.exp + i);
    }
    return out;
}

std::string Real_ToString(double x) {
    if (!std::isfinite(x)) return "ERROR";
    if (x == std::nearbyint(x)) {
        if (x == 0) return "0";  // no "-0"
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", x);
        return buf;
    }
    return *Real_FormatFixed(x, 10, 2);
}

std::string Real_ToDebugString(double x) {
    if (!std::isfinite(x) || x == std::nearbyint(x)) return Real_ToString(x);
    return *Real_FormatFixed(x, 18, 2);
}

std::optional<double> Real_Parse(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    if (text.empty()) return 0.0;
    // Check the shape first: from_chars alone would also take "inf", "nan" and hex digits.
    size_t i = 0;
    auto digits = [&] {
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - start;
    };
    bool negative = text[0] == '-';
    // The sign is skipped here and applied at the end, so from_chars sees only the unsigned body.
    if (text[0] == '+' || text[0] == '-') ++i;
    size_t body = i;
    // Digits on either side of the point count, so .5 and 5. pass but a lone point does not.
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + body, text.data() + text.size(), value);
    // from_chars reports a range error both for too small and for too large; strtod tells them
    // apart by giving infinity only for too large.
    if (ec == std::errc::result_out_of_range) {
        // Too small underflows to 0 like any decimal conversion; too large has no real value.
        value = std::strtod(std::string(text.substr(body)).c_str(), nullptr);
        if (std::isinf(value)) return std::nullopt;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace brindle
