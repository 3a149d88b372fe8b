/*
 * Appends TOML text to out_ in the order the TomlOut methods are called: each key method writes
 * one "key = value" line, and table headers start with a blank line. Strings go through
 * Toml_ValidUtf8: well-formed UTF-8 is written quoted by Toml_Quote, and any other bytes are
 * written as a { hex = "..." } inline table, the form Toml_GetString decodes.
 */
#include "toml_out.h"

#include <fmt/format.h>

#include <cstdio>

namespace brindle::tools {

std::string Toml_Quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04X", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out + "\"";
}

void TomlOut::Comment(std::string_view text) {
    out_ << "# " << text << "\n";
}
void TomlOut::Table(std::string_view name) {
    out_ << "\n[" << name << "]\n";
}
void TomlOut::ArrayTable(std::string_view name) {
    out_ << "\n[[" << name << "]]\n";
}
void TomlOut::Key(std::string_view key, int64_t v) {
    out_ << key << " = " << v << "\n";
}
void TomlOut::Real(std::string_view key, double v) {
    std::string text = fmt::format("{}", v);
    // The shortest form of 2.0 is "2", which TOML would read as an integer, so ".0" is added. The
    // letters e, i, n and a catch "1e+20", "inf" and "nan", which TOML already reads as floats.
    if (text.find_first_of(".eina") == std::string::npos) text += ".0";
    out_ << key << " = " << text << "\n";
}
void TomlOut::Key(std::string_view key, bool v) {
    out_ << key << " = " << (v ? "true" : "false") << "\n";
}
void TomlOut::Key(std::string_view key, std::string_view v) {
    if (Toml_ValidUtf8(v)) {
        out_ << key << " = " << Toml_Quote(v) << "\n";
        return;
    }
    // Each byte becomes two uppercase digits, high nibble first: bytes FF 41 give "FF41".
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : v) {
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 15]);
    }
    out_ << key << " = { hex = \"" << hex << "\" }\n";
}

size_t Toml_Utf8Prefix(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            i++;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return i;
        }
        // The n continuation bytes sit at i+1..i+n, so a sequence cut off by the end stops the
        // prefix at its lead byte.
        if (i + n >= s.size()) return i;
        for (size_t k = 1; k <= n; k++) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, code points above U+10FFFF and surrogates:
        // E0 80 80 decodes to 0, which is below 0x800.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += n + 1;
    }
    return s.size();
}

bool Toml_ValidUtf8(std::string_view s) {
    return Toml_Utf8Prefix(s) == s.size();
}
void TomlOut::Key(std::string_view key, const std::vector<int32_t>& v) {
    out_ << key << " = [";
    for (size_t i = 0; i < v.size(); i++) out_ << (i ? ", " : "") << v[i];
    out_ << "]\n";
}

void TomlOut::Raw(std::string_view key, const std::vector<std::string>& values) {
    out_ << key << " = [";
    // Each value is written exactly as given, unquoted.
    for (size_t i = 0; i < values.size(); i++) out_ << (i ? ", " : "") << values[i];
    out_ << "]\n";
}

}  // namespace brindle::tools
