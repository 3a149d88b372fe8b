#pragma once
// Text helpers for the string functions. Values hold UTF-8, but positions and lengths of the
// string functions count UTF-16 code units, as the game's platform did. The conversion is
// lossless: a byte that starts no valid sequence travels as the unit 0xDC00 + byte, and a lone
// surrogate is written back as its three-byte form, so cutting and joining never loses text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view units);

bool Text_IsAscii(std::string_view text);
// UTF-16 code units of the text (bytes for ASCII text).
size_t Text_Utf16Length(std::string_view text);
// Characters counted by lead byte: a byte 194 .. 253 starts a multi-byte sequence (its following
// continuation bytes belong to it); every other byte is one character.
size_t Text_CharCount(std::string_view text);
// The byte offset where UTF-16 unit position `unit` (0-based) starts; the text's size when the
// position is at or past the end. None when the position falls between the two halves of a
// surrogate pair, which no byte offset can express.
std::optional<size_t> Text_UnitToByte(std::string_view text, size_t unit);
// Case-sensitive comparison by UTF-16 code units: <0, 0 or >0.
int Text_Compare(std::string_view a, std::string_view b);

}  // namespace brindle
