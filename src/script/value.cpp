#include "script/value.h"

#include <cmath>
#include <limits>

namespace brindle {

void RValue::Unref() {
    if (--text->refs == 0) delete text;
    text = nullptr;
}

int64_t Real_RoundSlow(double v) {
    if (std::isnan(v)) return 0;
    double r = std::nearbyint(v);  // the default rounding mode rounds half to even
    if (r >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

namespace {

// The first UTF-16 unit of the character that starts at byte i. Malformed bytes count as
// themselves so that any byte string still orders consistently.
uint32_t FirstUtf16Unit(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return k < s.size() ? static_cast<uint8_t>(s[k]) : 0u; };
    uint32_t c = b(i);
    uint32_t cp = c;
    if (c >= 0xF0) {
        cp = ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
    } else if (c >= 0xE0) {
        cp = ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    } else if (c >= 0xC0) {
        cp = ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
    }
    if (cp >= 0x10000) return 0xD800 + ((cp - 0x10000) >> 10);
    return cp;
}

}  // namespace

int String_CompareUtf16(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    // Byte order equals code point order; it differs from UTF-16 unit order only where a
    // surrogate pair meets a character from U+E000 to U+FFFF, so compare whole characters.
    size_t start = i;
    while (start > 0 && (static_cast<uint8_t>(a[start]) & 0xC0) == 0x80) --start;
    uint32_t ua = FirstUtf16Unit(a, start), ub = FirstUtf16Unit(b, start);
    if (ua != ub) return ua < ub ? -1 : 1;
    return static_cast<uint8_t>(a[i]) < static_cast<uint8_t>(b[i]) ? -1 : 1;
}

}  // namespace brindle
