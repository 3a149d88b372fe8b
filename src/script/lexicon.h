/*
 * Tables and helpers that turn source text into symbol codes: whole words, two-character operators
 * and single characters each map to a code, the character tests sort letters, digits and hex
 * digits, and NumberValue computes the value of a numeric literal. Several spellings share one
 * code, so "and" and "&&" are both kOpAnd, "!=" and "<>" are both kOpNotEqual, and "{" and "begin"
 * are both kSymBegin.
 */
#pragma once
// The words and symbols of the language as the lexer reads them, and the value of a number.
#include <cstdint>
#include <string_view>

#include "script/code.h"

namespace brindle::lexicon {

// One spelling and its symbol code; used both for words and for two-character operators.
struct Keyword {
    const char* word;
    int32_t sym;
};

inline constexpr Keyword kKeywords[] = {
    {"begin", kSymBegin},
    {"end", kSymEndBlock},
    {"if", kSymIf},
    {"then", kSymThen},
    {"else", kSymElse},
    {"while", kSymWhile},
    {"do", kSymDo},
    {"for", kSymFor},
    {"until", kSymUntil},
    {"repeat", kSymRepeat},
    {"exit", kSymExit},
    {"break", kSymBreak},
    {"continue", kSymContinue},
    {"with", kSymWith},
    {"return", kSymReturn},
    {"switch", kSymSwitch},
    {"case", kSymCase},
    {"default", kSymDefault},
    {"var", kSymVar},
    {"globalvar", kSymGlobalVar},
    {"and", kOpAnd},
    {"or", kOpOr},
    {"not", kOpNot},
    {"div", kOpIntDiv},
    {"mod", kOpMod},
    {"xor", kOpXor},
};

// "^^" reads as logical xor like the word "xor", while a single "^" is bitwise; a lone "=" is an
// assignment and "==" a comparison.
inline constexpr Keyword kTwoChar[] = {
    {":=", kSymAssign},    {"+=", kSymPlusAssign}, {"-=", kSymMinusAssign}, {"*=", kSymMulAssign},
    {"/=", kSymDivAssign}, {"&&", kOpAnd},         {"||", kOpOr},           {"<=", kOpLessEqual},
    {"==", kOpEqual},      {"!=", kOpNotEqual},    {"<>", kOpNotEqual},     {">=", kOpGreaterEqual},
    {"|=", kSymOrAssign},  {"&=", kSymAndAssign},  {"^=", kSymXorAssign},   {"<<", kOpShl},
    {">>", kOpShr},        {"^^", kOpXor},
};

// Any character not listed gives kSymUnknown.
inline int32_t OneChar(char c) {
    switch (c) {
        case '!':
            return kOpNot;
        case '&':
            return kOpBitAnd;
        case '(':
            return kSymOpen;
        case ')':
            return kSymClose;
        case '*':
            return kOpMul;
        case '+':
            return kOpPlus;
        case ',':
            return kSymComma;
        case '-':
            return kOpMinus;
        case '.':
            return kSymDot;
        case '/':
            return kOpDiv;
        case ':':
            return kSymColon;
        case ';':
            return kSymSemicolon;
        case '<':
            return kOpLess;
        case '=':
            return kSymAssign;
        case '>':
            return kOpGreater;
        case '[':
            return kSymOpenBracket;
        case ']':
            return kSymCloseBracket;
        case '^':
            return kOpBitXor;
        case '{':
            return kSymBegin;
        case '|':
            return kOpBitOr;
        case '}':
            return kSymEndBlock;
        case '~':
            return kOpBitNot;
        default:
            return kSymUnknown;
    }
}

inline bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// No digits are checked here, so the caller passes a valid literal. Hex after "$": "$1F" gives 1 *
// 16 + 15 = 31. Decimal: "12.5" builds 12 and then adds 5 * 0.1. An empty text or a lone "$" gives
// 0, and a second '.' is skipped without effect.
inline double NumberValue(std::string_view t) {
    double v = 0;
    if (!t.empty() && t[0] == '$') {
        for (char c : t.substr(1)) {
            int d = IsDigit(c) ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10);
            v = v * 16 + d;
        }
        return v;
    }
    bool frac = false;
    double f = 1;
    for (char c : t) {
        if (c == '.') {
            frac = true;
            continue;
        }
        if (!frac) {
            v = v * 10 + (c - '0');
        } else {
            f /= 10;
            v += (c - '0') * f;
        }
    }
    return v;
}

}  // namespace brindle::lexicon
