#pragma once
// PNG files, through libpng: the one reader and the one writer of the runtime, its tools and its
// tests. Pixels are 4 bytes each, top row first, in the order the caller keeps them.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindle {

enum class PngOrder { kRgba, kBgra };

// The image as PNG bytes (8-bit RGBA, not interlaced); empty when the size is not positive or the
// pixels are too few.
std::vector<uint8_t> Png_Encode(int32_t w, int32_t h, std::span<const uint8_t> pixels, PngOrder order);
bool Png_Write(const std::string& path, int32_t w, int32_t h, const std::vector<uint8_t>& rgba);

struct PngImage {
    int32_t w = 0;
    int32_t h = 0;
    std::vector<uint8_t> pixels;
};
// The pixels of PNG bytes; none when they do not decode or sizeOk refuses the size (checked
// before any pixel memory is taken).
std::optional<PngImage> Png_Decode(std::span<const uint8_t> bytes, PngOrder order,
                                   const std::function<bool(uint32_t w, uint32_t h)>& sizeOk);
// The pixels of a PNG file as RGBA (for tests and tools); false when it cannot be read.
bool Png_Read(const std::string& path, int32_t& w, int32_t& h, std::vector<uint8_t>& rgba);

}  // namespace brindle
