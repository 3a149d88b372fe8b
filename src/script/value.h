#pragma once
// The scripting language's one value type: a real or a string.
//
// Reals carry no heap state, so copying a real value is three plain stores. Strings are immutable
// and shared: copying a string value bumps a reference count instead of copying the text. The
// count is not atomic because all game code runs on one thread. Always go through the helpers
// below so that the representation can change without touching handlers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brindle {

// Strings built by game code (operators and string functions) never grow beyond this many bytes;
// a longer result fails with kStringTooLongMessage instead of exhausting memory.
inline constexpr size_t kMaxStringBytes = size_t{1} << 28;
inline constexpr char kStringTooLongMessage[] = "The resulting string is too long.";

struct RString {
    uint32_t refs = 1;
    std::string s;
    explicit RString(std::string t) : s(std::move(t)) {}
};

struct RValue {
    enum Kind : int32_t { kReal = 0, kString = 1 };

    // Two words: a real keeps text null; a string keeps val 0. Arrays of values stay compact.
    double val = 0.0;
    RString* text = nullptr;

    RValue() = default;
    explicit RValue(double v) : val(v) {}
    explicit RValue(std::string s) : text(new RString(std::move(s))) {}
    explicit RValue(const char* s) : RValue(std::string(s)) {}
    RValue(const RValue& o) : val(o.val), text(o.text) {
        if (text) ++text->refs;
    }
    RValue(RValue&& o) noexcept : val(o.val), text(o.text) { o.text = nullptr; }
    RValue& operator=(const RValue& o) {
        if (o.text) ++o.text->refs;
        Release();
        val = o.val;
        text = o.text;
        return *this;
    }
    RValue& operator=(RValue&& o) noexcept {
        if (this != &o) {
            Release();
            val = o.val;
            text = o.text;
            o.text = nullptr;
        }
        return *this;
    }
    ~RValue() { Release(); }

    static RValue Real(double v) { return RValue(v); }
    static RValue Str(std::string s) { return RValue(std::move(s)); }

    int32_t kind() const { return text ? kString : kReal; }
    bool isReal() const { return text == nullptr; }
    bool isString() const { return text != nullptr; }

    // The text of a string value; the empty string for a real.
    const std::string& str() const {
        static const std::string empty;
        return text ? text->s : empty;
    }

    void setReal(double v) {
        Release();
        val = v;
    }
    void setString(std::string s) {
        Release();
        val = 0.0;
        text = new RString(std::move(s));
    }
    void clear() { setReal(0.0); }

  private:
    void Release() {
        if (text) Unref();
    }
    void Unref();  // drops this value's share of its text
};

// A real is true when it is 0.5 or more; a string is never true.
inline bool RValue_IsTrue(const RValue& v) {
    return v.isReal() && v.val >= 0.5;
}

// Rounds to the nearest integer, ties to even, into 64 bits. NaN and out-of-range values give 0
// or the nearest representable bound instead of undefined behaviour.
int64_t Real_RoundSlow(double v);
inline int64_t Real_Round(double v) {
#if defined(__x86_64__) && defined(__SSE2__)
    // One conversion instruction in the default rounding mode (half to even) for ordinary values.
    if (v > -4.5e15 && v < 4.5e15) return _mm_cvtsd_si64(_mm_set_sd(v));
#endif
    return Real_RoundSlow(v);
}
inline int32_t Real_RoundInt(double v) {
    return static_cast<int32_t>(Real_Round(v));
}

// Ordinal comparison of two UTF-8 texts by their UTF-16 code units: <0, 0 or >0.
int String_CompareUtf16(std::string_view a, std::string_view b);

}  // namespace brindle
