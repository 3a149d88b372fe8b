#pragma once
// Fonts are code-page fonts: text (UTF-8 in values) becomes bytes of the font's code page before
// each byte picks one of 256 glyphs, and chr() reads a byte back in the current font's code page.
#include <cstdint>
#include <string>
#include <string_view>

namespace brindle {

// The platform character-set number of a font (the *_CHARSET codes) to its code page; any set
// the table does not name (1, the default set, among them) is the system's ANSI code page, 1252.
int32_t CharsetToCodePage(int32_t charset);

// The character that byte stands for in the code page, as UTF-8. A byte the code page does not
// define (or the lead byte of a double-byte page alone) reads as the character with that code.
std::string CodePage_ByteToUtf8(int32_t codePage, uint8_t byte);

// The text as bytes of the code page. A character the page lacks becomes its default character
// "?"; a double-byte character gives its two bytes; the text ends at its first NUL. Bytes that
// are not valid UTF-8 are taken as the characters of the same code, as chr() would have made them.
std::string CodePage_FromUtf8(int32_t codePage, std::string_view utf8);

}  // namespace brindle
