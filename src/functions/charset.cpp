/*
 * Converts one byte of a legacy character set to UTF-8. The charset number picks an iconv code
 * page name, with CP1252 for any unlisted value. A 256-entry table per code page is built on first
 * use and kept for later calls. Bytes that iconv cannot convert alone keep a Latin-1 reading.
 */
#include "functions/charset.h"

#include <iconv.h>

#include <array>
#include <map>

namespace brindle {

namespace {

const char* CodePageName(int32_t charset) {
    switch (charset) {
        case 77:
            return "MACINTOSH";
        case 128:
            return "CP932";
        case 129:
            return "CP949";
        case 130:
            return "JOHAB";
        case 134:
            return "CP936";
        case 136:
            return "CP950";
        case 161:
            return "CP1253";
        case 162:
            return "CP1254";
        case 163:
            return "CP1258";
        case 177:
            return "CP1255";
        case 178:
            return "CP1256";
        case 186:
            return "CP1257";
        case 204:
            return "CP1251";
        case 222:
            return "CP874";
        case 238:
            return "CP1250";
        case 255:
            return "CP437";
        default:
            return "CP1252";  // ANSI, DEFAULT, SYMBOL and anything unknown
    }
}

std::string Latin1(uint8_t byte) {
    if (byte < 0x80) return std::string(1, static_cast<char>(byte));
    // This is the two-byte UTF-8 form of U+0080 to U+00FF. For 0xE9, 0xC0 | 3 gives 0xC3 and 0x80
    // | 0x29 gives 0xA9.
    return {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
}

using Table = std::array<std::string, 256>;

Table BuildTable(const char* codePage) {
    Table table;
    iconv_t cd = iconv_open("UTF-8", codePage);
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<uint8_t>(b);
        table[byte] = Latin1(byte);
        // If iconv_open failed, every byte keeps its Latin-1 form. Bytes below 0x80 stay as
        // themselves.
        if (cd == reinterpret_cast<iconv_t>(-1) || b < 0x80) continue;
        char in = static_cast<char>(byte);
        char out[8];
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1, outLeft = sizeof out;
        // The shift state is reset before each byte, so no byte's result depends on the byte
        // before it.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A lead byte of a multi-byte sequence does not convert on its own, so its Latin-1
        // fallback stays.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
            outPtr != out) {
            table[byte].assign(out, static_cast<size_t>(outPtr - out));
        }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return table;
}

}  // namespace

std::string Charset_ByteToUtf8(int32_t charset, uint8_t byte) {
    // Built once per code page: the tables are fixed facts about the code pages.
    static std::map<std::string, Table> tables;
    const char* name = CodePageName(charset);
    auto it = tables.find(name);
    // The key is the code page name, so charset numbers that map to the same name, such as every
    // unknown one, share a single table.
    if (it == tables.end()) it = tables.emplace(name, BuildTable(name)).first;
    return it->second[byte];
}

}  // namespace brindle
