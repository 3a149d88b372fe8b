/*
 * Implements the in-memory INI file. Load picks the encoding from a byte-order mark or from UTF-8
 * validity, converts the text to UTF-8 and splits it into sections of trimmed lines. Save writes
 * the sections back with CR LF line ends and converts them to the encoding Load recorded. Read,
 * Write and the delete functions find sections and keys through FindSection and KeyOf, comparing
 * names with ASCII case folding, and act on the first match. IniReadReal and IniRealToText are the
 * number-to-text rules for real values.
 */
#include "host/ini.h"

#include <fmt/format.h>
#include <iconv.h>

#include <cmath>
#include <cstdlib>

#include "base/text.h"

namespace brindle {

namespace {

// Any byte up to the space counts as blank, control characters included; bytes from 0x80 up do
// not, because of the unsigned cast.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// ASCII only, so names with other letters must match byte for byte.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// The key of a "key=value" line; none for a line without "=".
std::optional<std::string_view> KeyOf(std::string_view line) {
    // Splits at the first "=", so a value may itself contain "=".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return line.substr(0, eq);
}

bool ValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Sequence length from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
        // 11110xxx is 4. Any other lead byte, such as a stray continuation byte, gives 0. For
        // example, 0xC3 >> 5 is 6, so it needs 2 bytes.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut short by the end of the text also fails.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            // Each following byte must have the 10xxxxxx form.
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

std::string Convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // When the conversion cannot be opened, the text is returned unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    // The output buffer is sized at four bytes per input byte plus 16; the unused tail is cut off
    // at the end.
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
            // A character the target cannot hold becomes "?".
            if (dstLeft == 0) break;
            *dst++ = '?';
            --dstLeft;
            // The failing byte and any continuation bytes after it are skipped, so one multi-byte
            // character becomes one "?".
            ++src;
            --srcLeft;
            while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
                ++src;
                --srcLeft;
            }
        }
    }
    iconv_close(cd);
    // Keeps only the bytes actually written.
    out.resize(out.size() - dstLeft);
    return out;
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    // Two bytes per unit; an odd last byte is dropped.
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return Utf16ToUtf8(units);
}

std::string ToUtf16(std::string_view text, bool bigEndian) {
    std::u16string units = Utf8ToUtf16(text);
    std::string out;
    out.reserve(units.size() * 2 + 2);
    // The byte-order mark goes first, so a saved file loads back with the same encoding.
    out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : units) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

}  // namespace

void CIniFile::Load(std::string_view bytes) {
    std::string text;
    // Order of tests: UTF-8 mark, UTF-16 LE mark, UTF-16 BE mark, valid UTF-8 text, and otherwise
    // Windows-1252. Every branch leaves UTF-8 text behind.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        encoding_ = Encoding::Utf8Bom;
        text = bytes.substr(3);
    } else if (bytes.starts_with("\xFF\xFE")) {
        encoding_ = Encoding::Utf16LE;
        text = FromUtf16(bytes.substr(2), false);
    } else if (bytes.starts_with("\xFE\xFF")) {
        encoding_ = Encoding::Utf16BE;
        text = FromUtf16(bytes.substr(2), true);
    } else if (ValidUtf8(bytes)) {
        encoding_ = Encoding::Plain;
        text = bytes;
    } else {
        encoding_ = Encoding::Windows1252;
        text = Convert(bytes, "UTF-8", "CP1252");
    }
    // Loading replaces everything that was held before.
    sections_.clear();
    size_t pos = 0;
    // The test is <= so that a last line without a line end is still read; an empty tail trims to
    // nothing and is skipped.
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
        // CR LF is one line end; a lone CR or LF also ends a line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        pos = end + 1;
        // Blank lines and ";" comments are not kept, so Save does not write them back.
        if (line.empty() || line.front() == ';') continue;
        // A header needs both brackets; its name is trimmed. Repeated headers each make their own
        // section, and lookups find the first.
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            sections_.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
            continue;
        }
        if (sections_.empty()) continue;  // lines before the first section are dropped
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            sections_.back().lines.emplace_back(line);
        } else {
            // Blanks around the "=" go, so "  a = b " is stored as "a=b".
            std::string joined(Trim(line.substr(0, eq)));
            joined += '=';
            joined += Trim(line.substr(eq + 1));
            sections_.back().lines.push_back(std::move(joined));
        }
    }
}

// Each section is written as a header, its lines and one empty line, all ended by CR LF.
std::string CIniFile::Save() const {
    std::string text;
    for (const Section& s : sections_) {
        text += '[';
        text += s.name;
        text += "]\r\n";
        for (const std::string& line : s.lines) {
            text += line;
            text += "\r\n";
        }
        text += "\r\n";
    }
    // A file that was never loaded keeps the default Plain encoding and is written as UTF-8
    // without a mark.
    switch (encoding_) {
        case Encoding::Utf8Bom:
            return "\xEF\xBB\xBF" + text;
        case Encoding::Utf16LE:
            return ToUtf16(text, false);
        case Encoding::Utf16BE:
            return ToUtf16(text, true);
        case Encoding::Windows1252:
            return Convert(text, "CP1252", "UTF-8");
        case Encoding::Plain:
            break;
    }
    return text;
}

const CIniFile::Section* CIniFile::FindSection(std::string_view name) const {
    for (const Section& s : sections_) {
        if (SameName(s.name, name)) return &s;
    }
    return nullptr;
}

CIniFile::Section* CIniFile::FindSection(std::string_view name) {
    // The non-const overload reuses the const search.
    return const_cast<Section*>(static_cast<const CIniFile*>(this)->FindSection(name));
}

std::optional<std::string> CIniFile::Read(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    for (const std::string& line : s->lines) {
        std::optional<std::string_view> k = KeyOf(line);
        // Skipping the key and the "=" leaves the value; a key with an empty value returns ""
        // rather than nothing.
        if (k && SameName(*k, key)) return line.substr(k->size() + 1);
    }
    return std::nullopt;
}

void CIniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = FindSection(section);
    if (!s) {
        // A missing section is appended under the name as given.
        sections_.push_back({std::string(section), {}});
        s = &sections_.back();
    }
    std::string line(key);
    line += '=';
    line += value;
    for (std::string& l : s->lines) {
        std::optional<std::string_view> k = KeyOf(l);
        if (k && SameName(*k, key)) {
            // The line keeps its key as spelled; only the value changes.
            l = std::string(*k) + "=" + std::string(value);
            return;
        }
    }
    // A new key goes at the end of its section.
    s->lines.push_back(std::move(line));
}

bool CIniFile::KeyExists(std::string_view section, std::string_view key) const {
    return Read(section, key).has_value();
}

void CIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(section);
    if (!s) return;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        std::optional<std::string_view> k = KeyOf(*it);
        if (k && SameName(*k, key)) {
            // Only the first matching line goes; returning at once also avoids using the iterator
            // after erase.
            s->lines.erase(it);
            return;
        }
    }
}

void CIniFile::DeleteSection(std::string_view section) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        if (SameName(it->name, section)) {
            sections_.erase(it);
            return;
        }
    }
}

// Example: "-1,5e-2" sets the sign to -1, reads 1.5, then reads an exponent of 2 with sign -1,
// giving -0.015. Empty text gives 0.
double IniReadReal(std::string_view text) {
    double mantissa = 0, scale = 1;
    int64_t exponent = 0;
    int msign = 1, esign = 1;
    bool fraction = false, expPart = false;
    for (char c : text) {
        if (c == '.' || c == ',') {
            // A second separator, or a separator after the E, ends the number.
            if (fraction || expPart) break;
            fraction = true;
        } else if (c == 'E' || c == 'e') {
            if (expPart) break;
            expPart = true;
        } else if (c == '-') {
            if (expPart) {
                esign = -esign;
            } else {
                msign = -msign;
            }
        } else if (c >= '0' && c <= '9') {
            int d = c - '0';
            if (expPart) {
                // The exponent is capped at 100000, so the integer cannot overflow.
                exponent = std::min<int64_t>(exponent * 10 + d, 100000);
            } else if (fraction) {
                scale /= 10;
                mantissa += scale * d;
            } else {
                mantissa = mantissa * 10 + d;
            }
        } else {
            break;
        }
    }
    return std::pow(10.0, static_cast<double>(esign * exponent)) * msign * mantissa;
}

std::string IniRealToText(double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    // Both zeros, 0 and -0, give "0".
    if (x == 0) return "0";
    // Fifteen significant digits decide the exponent after rounding (9.9999999999999999 is 10).
    std::string e = fmt::format("{:.14e}", x);
    // The exponent is read from the text after "e".
    int exp = std::atoi(e.c_str() + e.find('e') + 1);
    // Trailing zeros, and then a bare ".", are removed only when there is a fraction part.
    auto strip = [](std::string s) {
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        return s;
    };
    // Example: 1E15 formats as 1.00000000000000e+15 and strips to "1E15".
    if (exp >= 15 || exp < -5) {
        std::string mant = strip(e.substr(0, e.find('e')));
        return mant + "E" + std::to_string(exp);
    }
    // With 14 − exp decimals there are 15 significant digits: 123.456 has exp 2, gets 12 decimals
    // and strips to "123.456".
    return strip(fmt::format("{:.{}f}", x, 14 - exp));
}

}  // namespace brindle
