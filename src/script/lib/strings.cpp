// Conversions between reals and strings, and the string functions of game code. Positions and
// lengths count UTF-16 code units (see text.h), except where bytes are named.
#include <utf8proc.h>
#include <cwctype>

#include <algorithm>
#include <cmath>

#include "base/codepage.h"
#include "base/text.h"
#include "game/game.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "script/number_text.h"

namespace brindle {

namespace {

constexpr char kErrReal[] = "Error in function real().";
constexpr const char* kErrTooLong = kStringTooLongMessage;

// Applies a cut or splice on the UTF-16 units themselves: for cuts inside a surrogate pair.
template <typename Fn>
std::string OnUnits(const std::string& s, Fn&& fn) {
    std::u16string units = Utf8ToUtf16(s);
    fn(units);
    return Utf16ToUtf8(units);
}

// Keeps a built result only when it stays within the size limit.
bool FitsLimit(CallContext& ctx, size_t bytes) {
    if (bytes <= kMaxStringBytes) return true;
    Error_ShowAction(ctx, kErrTooLong, false);
    return false;
}

// ---- conversions

void F_real(CallContext& ctx, int, Args args, RValue& r) {
    if (args[0].isReal()) {
        r.setReal(args[0].val);
        return;
    }
    std::optional<double> v = Real_Parse(args[0].str());
    if (!v) {
        Error_ShowAction(ctx, kErrReal, false);
        return;
    }
    r.setReal(*v);
}

void F_string(CallContext&, int, Args args, RValue& r) {
    if (args[0].isString()) {
        r = args[0];
        return;
    }
    r.setString(Real_ToString(args[0].val));
}

void F_string_format(CallContext& ctx, int, Args args, RValue& r) {
    if (args[0].isString()) {
        r = args[0];
        return;
    }
    std::optional<std::string> text = Real_FormatFixed(args[0].val, 18, Arg_Clamp(args[2], 0, 18));
    if (!text) {
        r.setString("ERROR");
        return;
    }
    int64_t total = Arg_Int(args[1]);
    if (total > static_cast<int64_t>(text->size())) {
        if (!FitsLimit(ctx, static_cast<size_t>(std::min<int64_t>(total, kMaxStringBytes + 1)))) return;
        text->insert(0, static_cast<size_t>(total) - text->size(), ' ');
    }
    r.setString(std::move(*text));
}

void F_chr(CallContext& ctx, int, Args args, RValue& r) {
    const WorldHooks& hooks = ctx.game.world.hooks;
    const int32_t charset = hooks.text_charset ? hooks.text_charset(ctx.game) : 1;
    r.setString(CodePage_ByteToUtf8(CharsetToCodePage(charset), Arg_Byte(args[0])));
}

void F_ansi_char(CallContext&, int, Args args, RValue& r) {
    r.setString(std::string(1, static_cast<char>(Arg_Byte(args[0]))));
}

void F_ord(CallContext&, int, Args args, RValue& r) {
    const std::string& s = Arg_Str(args[0]);
    r.setReal(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}

// ---- lengths and positions

void F_string_length(CallContext&, int, Args args, RValue& r) {
    r.setReal(static_cast<double>(Text_CharCount(Arg_Str(args[0]))));
}

void F_string_byte_length(CallContext&, int, Args args, RValue& r) {
    r.setReal(static_cast<double>(Arg_Str(args[0]).size()));
}

// Outside 1 .. byte length there is no byte: 0.
void F_string_byte_at(CallContext&, int, Args args, RValue& r) {
    const std::string& s = Arg_Str(args[0]);
    int64_t n = Arg_Int(args[1]);
    if (n >= 1 && n <= static_cast<int64_t>(s.size()))
        r.setReal(static_cast<unsigned char>(s[static_cast<size_t>(n - 1)]));
}

// Position in UTF-16 units of the byte offset in valid text.
double UnitPosition(const std::string& s, size_t byteOffset) {
    return static_cast<double>(Text_Utf16Length(std::string_view(s).substr(0, byteOffset)) + 1);
}

void F_string_pos(CallContext&, int, Args args, RValue& r) {
    const std::string& sub = Arg_Str(args[0]);
    const std::string& s = Arg_Str(args[1]);
    if (sub.empty()) return;
    size_t at = s.find(sub);
    if (at != std::string::npos) r.setReal(UnitPosition(s, at));
}

// Clamps a 1-based position and count to a start offset and length within size.
std::pair<size_t, size_t> Range(int64_t index, int64_t count, size_t size) {
    int64_t start = std::max<int64_t>(index, 1) - 1;
    if (start >= static_cast<int64_t>(size) || count <= 0) return {0, 0};
    return {static_cast<size_t>(start),
            static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(size) - start))};
}

// The bytes of units [start, start + count) of s, clamped to the text; false when an end falls
// inside a surrogate pair (the caller then works on the units themselves). Going by bytes keeps a
// loop over the characters of a long text from converting the whole text at every step.
bool ByteSpan(const std::string& s, int64_t start, int64_t count, size_t& b0, size_t& b1) {
    // A text has no more units than bytes, so clamping to the byte size loses nothing.
    auto clampUnit = [&](int64_t u) {
        return static_cast<size_t>(std::clamp<int64_t>(u, 0, static_cast<int64_t>(s.size())));
    };
    std::optional<size_t> from = Text_UnitToByte(s, clampUnit(start));
    std::optional<size_t> to =
        Text_UnitToByte(s, clampUnit(static_cast<int64_t>(clampUnit(start)) +
                                     std::clamp<int64_t>(count, 0, static_cast<int64_t>(s.size()))));
    if (!from || !to) return false;
    b0 = *from;
    b1 = std::max(*from, *to);
    return true;
}

void F_string_copy(CallContext&, int, Args args, RValue& r) {
    const std::string& s = Arg_Str(args[0]);
    int64_t start = std::max<int64_t>(Arg_Int(args[1]), 1) - 1, count = Arg_Int(args[2]);
    size_t b0, b1;
    if (ByteSpan(s, start, count, b0, b1)) {
        r.setString(s.substr(b0, b1 - b0));
        return;
    }
    r.setString(OnUnits(s, [&](std::u16string& units) {
        auto [from, len] = Range(start + 1, count, units.size());
        units = units.substr(from, len);
    }));
}

void F_string_char_at(CallContext& ctx, int, Args args, RValue& r) {
    if (!args[0].isString() || Arg_Int(args[1]) < 1) {
        r.setString("");
        return;
    }
    RValue copyArgs[3] = {args[0], args[1], RValue(1.0)};
    F_string_copy(ctx, 3, copyArgs, r);
}

// Like the platform's string delete: a position outside the text deletes nothing.
void F_string_delete(CallContext&, int, Args args, RValue& r) {
    const std::string& s = Arg_Str(args[0]);
    int64_t index = Arg_Int(args[1]), count = Arg_Int(args[2]);
    if (index < 1 || count <= 0) {
        r.setString(s);
        return;
    }
    size_t b0, b1;
    if (ByteSpan(s, index - 1, count, b0, b1)) {
        r.setString(std::string(s).erase(b0, b1 - b0));
        return;
    }
    r.setString(OnUnits(s, [&](std::u16string& units) {
        auto [start, len] = Range(index, count, units.size());
        units.erase(start, len);
    }));
}

void F_string_insert(CallContext& ctx, int, Args args, RValue& r) {
    const std::string& sub = Arg_Str(args[0]);
    const std::string& s = Arg_Str(args[1]);
    if (!FitsLimit(ctx, sub.size() + s.size())) return;
    int64_t at = std::clamp<int64_t>(Arg_Int(args[2]), 1, static_cast<int64_t>(s.size()) + 1) - 1;
    if (std::optional<size_t> b = Text_UnitToByte(s, static_cast<size_t>(at))) {
        r.setString(std::string(s).insert(*b, sub));
        return;
    }
    r.setString(OnUnits(s, [&](std::u16string& units) {
        units.insert(std::min(static_cast<size_t>(at), units.size()), Utf8ToUtf16(sub));
    }));
}

// ---- case and filters

// Case mapping is the C library's in the current locale (its character type category), as the
// platform's own string functions map case. Every valid character goes through it; bytes that
// form no character stay as they are.
template <wint_t (*Map)(wint_t)>
std::string MapCase(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    for (size_t i = 0; i < s.size();) {
        utf8proc_int32_t cp;
        utf8proc_ssize_t len = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
        if (len <= 0) {
            out += s[i++];
            continue;
        }
        utf8proc_uint8_t buf[4];
        const wint_t mapped = Map(static_cast<wint_t>(cp));
        utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(mapped), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        i += static_cast<size_t>(len);
    }
    return out;
}

void F_string_lower(CallContext&, int, Args args, RValue& r) {
    r.setString(MapCase<std::towlower>(Arg_Str(args[0])));
}
void F_string_upper(CallContext&, int, Args args, RValue& r) {
    r.setString(MapCase<std::towupper>(Arg_Str(args[0])));
}

void F_string_repeat(CallContext& ctx, int, Args args, RValue& r) {
    const std::string& s = Arg_Str(args[0]);
    int64_t count = Arg_Int(args[1]);
    std::string out;
    if (count > 0 && !s.empty()) {
        bool huge = static_cast<uint64_t>(count) > kMaxStringBytes / s.size();
        if (!FitsLimit(ctx, huge ? kMaxStringBytes + 1 : s.size() * static_cast<size_t>(count))) return;
        out.reserve(s.size() * static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) out += s;
    }
    r.setString(std::move(out));
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <bool Letters, bool Digits>
void Filter(CallContext&, int, Args args, RValue& r) {
    std::string out;
    for (char c : Arg_Str(args[0])) {
        if ((Letters && IsLetter(c)) || (Digits && IsDigit(c))) out += c;
    }
    r.setString(std::move(out));
}

// ---- search and replace

// Replaces non-overlapping occurrences from the left; at most `limit` of them.
bool Replace(CallContext& ctx, const std::string& s, const std::string& sub, const std::string& with,
             size_t limit, std::string& out) {
    out.clear();
    size_t from = 0;
    for (size_t done = 0; done < limit; ++done) {
        size_t at = s.find(sub, from);
        if (at == std::string::npos) break;
        out.append(s, from, at - from);
        out += with;
        from = at + sub.size();
        if (!FitsLimit(ctx, out.size() + s.size() - from)) return false;
    }
    out.append(s, from);
    return true;
}

template <bool All>
void F_replace(CallContext& ctx, int, Args args, RValue& r) {
    const std::string& s = Arg_Str(args[0]);
    const std::string& sub = Arg_Str(args[1]);
    if (sub.empty()) {
        r.setString(s);
        return;
    }
    std::string out;
    if (Replace(ctx, s, sub, Arg_Str(args[2]), All ? std::string::npos : 1, out)) r.setString(std::move(out));
}

void F_string_count(CallContext&, int, Args args, RValue& r) {
    const std::string& sub = Arg_Str(args[0]);
    const std::string& s = Arg_Str(args[1]);
    if (sub.empty()) return;
    double count = 0;
    for (size_t at = s.find(sub); at != std::string::npos; at = s.find(sub, at + sub.size())) ++count;
    r.setReal(count);
}

constexpr FunctionDef kStringFunctions[] = {
    {"real", F_real, 1},
    {"string", F_string, 1},
    {"string_format", F_string_format, 3},
    {"chr", F_chr, 1},
    {"ansi_char", F_ansi_char, 1},
    {"ord", F_ord, 1},
    {"string_length", F_string_length, 1},
    {"string_byte_length", F_string_byte_length, 1},
    {"string_byte_at", F_string_byte_at, 2},
    {"string_pos", F_string_pos, 2},
    {"string_copy", F_string_copy, 3},
    {"string_char_at", F_string_char_at, 2},
    {"string_delete", F_string_delete, 3},
    {"string_insert", F_string_insert, 3},
    {"string_lower", F_string_lower, 1},
    {"string_upper", F_string_upper, 1},
    {"string_repeat", F_string_repeat, 2},
    {"string_letters", Filter<true, false>, 1},
    {"string_digits", Filter<false, true>, 1},
    {"string_lettersdigits", Filter<true, true>, 1},
    {"string_replace", F_replace<false>, 3},
    {"string_replace_all", F_replace<true>, 3},
    {"string_count", F_string_count, 2},
};

}  // namespace

void Functions_RegisterStrings(FunctionRegistry& registry) {
    registry.AddTable(kStringFunctions);
}

}  // namespace brindle
