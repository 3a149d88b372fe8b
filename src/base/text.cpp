/*
 * Converts between UTF-8 and UTF-16 so that any byte string survives the round trip, and measures
 * text in UTF-16 units. DecodeSequence checks one sequence. Utf8ToUtf16 turns each byte that
 * starts no valid sequence into the unit 0xDC00 + byte, and Utf16ToUtf8 turns unpaired units
 * 0xDC80..0xDCFF back into that single byte. Text_UnitToByte walks the bytes by the same rules,
 * and the length and comparison helpers skip conversion when the text is ASCII.
 */
#include "base/text.h"

#include <algorithm>

#include "base/utf8.h"

namespace brindle {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Decodes one valid sequence at text[i]; returns its length (0: not valid) and the code point.
// Three-byte surrogate forms are accepted: they are how lone surrogates are stored.
size_t DecodeSequence(std::string_view text, size_t i, char32_t& cp) {
    auto b0 = static_cast<unsigned char>(text[i]);
    size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not valid.
    if (text.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(b)) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 and C1 never pass the lead test; longer overlong forms such as E0 80 80 fall below min.
    if (cp < min || cp > 0x10FFFF) return 0;
    return len;
}

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        char32_t cp;
        size_t len = DecodeSequence(text, i, cp);
        if (len == 0) {
            // b is at least 0x80 here, so the unit lies in 0xDC80..0xDCFF; byte 0xFF becomes
            // 0xDCFF.
            out += static_cast<char16_t>(kEscapeBase + b);
            ++i;
        } else if (cp >= 0x10000) {
            // For U+1F600, subtracting leaves 0xF600, which gives the unit 0xD83D followed by
            // 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            i += len;
        } else {
            out += static_cast<char16_t>(cp);
            i += len;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            Utf8_Append(out, cp);
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            out += static_cast<char>(u - kEscapeBase);  // an escaped byte goes back unchanged
        } else {
            // Any other unit, including a lone surrogate, becomes its one- to three-byte form.
            Utf8_Append(out, u);
        }
    }
    return out;
}

bool Text_IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

size_t Text_Utf16Length(std::string_view text) {
    if (Text_IsAscii(text)) return text.size();
    return Utf8ToUtf16(text).size();
}

size_t Text_CharCount(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        auto b = static_cast<unsigned char>(text[i++]);
        // Bytes outside 194..253 each count as one character. A lead byte claims the continuation
        // bytes that follow it: up to five from 252, four from 248, three from 240, two from 224,
        // otherwise one. So C3 A9 counts once.
        if (b < 194 || b > 253) continue;
        size_t extra = b >= 252 ? 5 : b >= 248 ? 4 : b >= 240 ? 3 : b >= 224 ? 2 : 1;
        // Only continuation bytes that are really there belong to the sequence.
        while (extra > 0 && i < text.size() && IsContinuation(static_cast<unsigned char>(text[i]))) {
            ++i;
            --extra;
        }
    }
    return count;
}

std::optional<size_t> Text_UnitToByte(std::string_view text, size_t unit) {
    size_t units = 0;
    size_t i = 0;
    while (i < text.size() && units < unit) {
        char32_t cp;
        // An invalid byte counts as one unit, just as its escape unit does; a four-byte sequence
        // counts as two.
        size_t len = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : DecodeSequence(text, i, cp);
        if (len == 0) len = 1;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    // With a four-byte character at the start and unit 1, units jumps from 0 to 2, past the
    // requested position.
    if (units > unit) return std::nullopt;
    return i;
}

int Text_Compare(std::string_view a, std::string_view b) {
    // Unit order differs from byte order: characters past U+FFFF start with a 0xD800.. unit, so
    // they sort below U+E000..U+FFFF.
    if (Text_IsAscii(a) && Text_IsAscii(b)) return a.compare(b);
    return Utf8ToUtf16(a).compare(Utf8ToUtf16(b));
}

}  // namespace brindle
