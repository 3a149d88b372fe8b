#pragma once
// Writing r, g, b, a rows (top first) as a PNG file.
#include <cstdint>
#include <string>
#include <vector>

namespace brindle {

bool Png_Write(const std::string& path, int32_t w, int32_t h, const std::vector<uint8_t>& rgba);
// The pixels of a PNG file (for tests and tools); false when it cannot be read.
bool Png_Read(const std::string& path, int32_t& w, int32_t& h, std::vector<uint8_t>& rgba);

}  // namespace brindle
