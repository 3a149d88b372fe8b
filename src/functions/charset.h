#pragma once
// Single bytes read in the character set of a font, as chr() needs them.
#include <cstdint>
#include <string>

namespace brindle {

// The character that byte stands for in the font character set (the *_CHARSET codes), as UTF-8.
// Unknown sets read as the system's default set; a byte the set does not define reads as the
// character with that code (as Latin-1 would).
std::string Charset_ByteToUtf8(int32_t charset, uint8_t byte);

}  // namespace brindle
