/*
 * Converts text between UTF-8 and the bytes of a numbered code page, using iconv to build the
 * tables. PageOf builds one Page per code page on first use and keeps it for the life of the
 * program. BuildPage fills the 256 byte-to-UTF-8 strings; for single-byte pages it also fills the
 * whole reverse map, while double-byte pages keep an open UTF-32LE converter instead.
 * CodePage_FromUtf8 decodes the text with NextChar and looks up each non-ASCII character through
 * Encode, which stores every answer, failures included, in the page's map.
 */
#include "base/codepage.h"

#include <iconv.h>

#include <array>
#include <map>
#include <memory>
#include <unordered_map>

#include "base/utf8.h"

namespace brindle {

namespace {

// Pages in this set get reverse entries only for bytes below 0x80; their other characters are
// encoded through the converter in Page::to.
bool IsDoubleByte(int32_t codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

std::string IconvName(int32_t codePage) {
    // 1361 has its own iconv name; any other number gets the CP prefix, so 1252 becomes "CP1252".
    return codePage == 1361 ? "JOHAB" : "CP" + std::to_string(codePage);
}

// The next character of UTF-8 text; a byte that starts no valid sequence is the character of
// that code.
char32_t NextChar(std::string_view s, size_t& i) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    // n counts the continuation bytes: leads F0..F4 take 3, E0..EF take 2 and C2..DF take 1. Any
    // other byte (ASCII, a stray continuation, C0, C1, F5 and up) stands alone.
    const int n = b0 >= 0xF0 && b0 <= 0xF4  ? 3
                  : b0 >= 0xE0 && b0 < 0xF0 ? 2
                  : b0 >= 0xC2 && b0 < 0xE0 ? 1
                                            : 0;
    // The last continuation byte sits at i + n, so that index must be below the size; a truncated
    // sequence yields just its lead byte.
    if (n == 0 || i + static_cast<size_t>(n) >= s.size()) {
        ++i;
        return b0;
    }
    char32_t c = b0 & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        const auto b = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return b0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and surrogates are
    // refused; only the lead byte is consumed, and the following bytes are then read one at a
    // time.
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        ++i;
        return b0;
    }
    i += static_cast<size_t>(n) + 1;
    return c;
}

// One code page's conversions, built once: they are fixed facts about the code page.
struct Page {
    std::array<std::string, 256> bytes;                  // byte → UTF-8
    std::unordered_map<char32_t, std::string> encoding;  // character → its bytes ("" when lacking)
    // The value iconv_open returns on failure marks "no converter", and the destructor closes only
    // a real one.
    iconv_t to = reinterpret_cast<iconv_t>(-1);          // UTF-32LE → the page (double-byte pages)
    ~Page() {
        if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
    }
};

std::unique_ptr<Page> BuildPage(int32_t codePage) {
    auto page = std::make_unique<Page>();
    const std::string name = IconvName(codePage);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    for (int b = 0; b < 256; ++b) {
        std::string& text = page->bytes[static_cast<size_t>(b)];
        char32_t c = static_cast<char32_t>(b);
        // Bytes below 0x80 are taken as ASCII; when the page cannot be opened, every byte stands
        // for the character of its own code.
        if (b >= 0x80 && cd != reinterpret_cast<iconv_t>(-1)) {
            char in = static_cast<char>(b);
            uint8_t out[8];
            char* inPtr = &in;
            char* outPtr = reinterpret_cast<char*>(out);
            size_t inLeft = 1, outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Only a complete conversion to exactly one 4-byte code point is taken; a lead byte of
            // a double-byte page does not convert alone, so it keeps its own code.
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
                outLeft == 4)
                c = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        }
        Utf8_Append(text, c);
        // emplace keeps the first byte found for a character, so when two bytes give the same
        // character the lower one encodes it.
        if (!IsDoubleByte(codePage) || b < 0x80)
            page->encoding.emplace(c, std::string(1, static_cast<char>(b)));
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    // Double-byte characters never enter the single-byte table, so Encode needs this reverse
    // converter.
    if (IsDoubleByte(codePage)) page->to = iconv_open(name.c_str(), "UTF-32LE");
    return page;
}

Page& PageOf(int32_t codePage) {
    // Entries are never removed, so each page is built once and the returned reference stays
    // valid.
    static std::map<int32_t, std::unique_ptr<Page>> pages;
    auto it = pages.find(codePage);
    if (it == pages.end()) it = pages.emplace(codePage, BuildPage(codePage)).first;
    return *it->second;
}

// Returns a reference into the page's map; unordered_map keeps element references valid when it
// grows, so earlier results stay usable.
const std::string& Encode(Page& page, char32_t c) {
    auto it = page.encoding.find(c);
    if (it != page.encoding.end()) return it->second;
    std::string bytes;
    if (page.to != reinterpret_cast<iconv_t>(-1)) {
        uint8_t in[4] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                         static_cast<uint8_t>(c >> 24)};
        char out[8];
        char* inPtr = reinterpret_cast<char*>(in);
        char* outPtr = out;
        size_t inLeft = 4, outLeft = sizeof out;
        iconv(page.to, nullptr, nullptr, nullptr, nullptr);
        // On failure bytes stays empty; caching that empty string means a lacking character never
        // reaches iconv again.
        if (iconv(page.to, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0)
            bytes.assign(out, static_cast<size_t>(outPtr - out));
    }
    return page.encoding.emplace(c, std::move(bytes)).first->second;
}

}  // namespace

int32_t CharsetToCodePage(int32_t charset) {
    switch (charset) {
        case 0:
            return 1252;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        default:
            return 1252;  // the system's ANSI code page
    }
}

std::string CodePage_ByteToUtf8(int32_t codePage, uint8_t byte) {
    return PageOf(codePage).bytes[byte];
}

std::string CodePage_FromUtf8(int32_t codePage, std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    // The ASCII prefix is copied without touching any page, so pure ASCII text never opens a
    // converter.
    while (i < utf8.size() && static_cast<uint8_t>(utf8[i]) < 0x80) {  // the common case: ASCII
        if (utf8[i] == '\0') return out;
        out += utf8[i++];
    }
    if (i == utf8.size()) return out;
    Page& page = PageOf(codePage);
    while (i < utf8.size()) {
        const char32_t c = NextChar(utf8, i);
        // A NUL decoded later also ends the text, matching the prefix loop.
        if (c == 0) break;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const std::string& bytes = Encode(page, c);
        // An empty encoding means the page lacks the character. A stray byte such as 0xE9 comes
        // back from NextChar as U+00E9 and is encoded as that character.
        out += bytes.empty() ? std::string_view("?") : std::string_view(bytes);
    }
    return out;
}

}  // namespace brindle
