#pragma once
// A plain decoded picture and a small, fully bounds-checked BMP reader and writer. Game data
// stores pictures as BMP files inside compressed blocks; everything past the stream works with
// Bitmap only.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brindle {

// Top-down rows of RGBA pixels, 4 bytes per pixel (r, g, b, a).
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
    // Bits per pixel of the file the picture came from (0 when made in memory). Pictures of
    // fewer than 32 bits are opaque; 32-bit pictures keep the alpha bytes as stored.
    int32_t source_bits = 0;

    Bitmap() = default;
    Bitmap(int32_t w, int32_t h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* Pixel(int32_t x, int32_t y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* Pixel(int32_t x, int32_t y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
    bool operator==(const Bitmap& o) const {
        return width == o.width && height == o.height && rgba == o.rgba;
    }
};

// Largest picture the reader accepts (either side and in total), so that a hostile header cannot
// ask for gigabytes.
constexpr int32_t kBitmapMaxSide = 32768;
constexpr int64_t kBitmapMaxPixels = int64_t{64} << 20;

// Reads a BMP file ("BM" header; core, info and V4/V5 headers; 1, 4, 8, 16, 24 and 32 bits;
// uncompressed and bit fields). Anything it cannot read, RLE included, gives none.
std::optional<Bitmap> Bitmap_DecodeBmp(std::span<const uint8_t> file);

// Writes a bottom-up BMP: 24 bits when every pixel is opaque, else 32 bits with an alpha mask.
std::vector<uint8_t> Bitmap_EncodeBmp(const Bitmap& bmp);

}  // namespace brindle
