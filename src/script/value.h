#pragma once
// The scripting language's one value type: a real or a string.
//
// Reals carry no heap state, so copying a real value is a few plain stores. Strings are immutable
// and shared: copying a string value bumps a reference count instead of copying the text. Always
// go through the helpers below so that the representation can change without touching handlers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace brindle {

struct RValue {
    enum Kind : int32_t { kReal = 0, kString = 1 };

    int32_t kind = kReal;
    double val = 0.0;
    std::shared_ptr<const std::string> text;  // only meaningful when kind == kString

    RValue() = default;
    explicit RValue(double v) : val(v) {}
    explicit RValue(std::string s) : kind(kString), text(std::make_shared<const std::string>(std::move(s))) {}

    static RValue Real(double v) { return RValue(v); }
    static RValue Str(std::string s) { return RValue(std::move(s)); }

    bool isReal() const { return kind == kReal; }
    bool isString() const { return kind == kString; }

    // The text of a string value; the empty string for a real.
    const std::string& str() const;

    void setReal(double v) {
        kind = kReal;
        val = v;
        text.reset();
    }
    void setString(std::string s) {
        kind = kString;
        text = std::make_shared<const std::string>(std::move(s));
    }
    void clear() { setReal(0.0); }
};

// A real is true when it is 0.5 or more; a string is never true.
inline bool RValue_IsTrue(const RValue& v) { return v.kind == RValue::kReal && v.val >= 0.5; }

// Rounds to the nearest integer, ties to even, into 64 bits. NaN and out-of-range values give 0
// or the nearest representable bound instead of undefined behaviour.
int64_t Real_Round(double v);
inline int32_t Real_RoundInt(double v) { return static_cast<int32_t>(Real_Round(v)); }

}  // namespace brindle
