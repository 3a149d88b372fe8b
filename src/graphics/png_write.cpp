/*
 * Moves RGBA pixel buffers to and from PNG files through libpng's simplified png_image interface.
 * Each function zeroes a png_image, sets its version and format, lets libpng encode or decode,
 * frees the image and reports success as a bool.
 */
#include "graphics/png_write.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace brindle {

bool Png_Write(const std::string& path, int32_t w, int32_t h, const std::vector<uint8_t>& rgba) {
    // Rejects empty sizes and buffers shorter than w·h·4 bytes; for w = 3, h = 2 at least 24 bytes
    // are needed.
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * h * 4) return false;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_RGBA;
    // The row stride is w·4 bytes with no colour map; a positive stride takes the first buffer row
    // as the top row.
    const int ok = png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), w * 4, nullptr);
    png_image_free(&img);
    return ok != 0;
}

bool Png_Read(const std::string& path, int32_t& w, int32_t& h, std::vector<uint8_t>& rgba) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGBA;
    // Sides above 32768 are refused before the buffer is sized.
    if (img.width > 32768 || img.height > 32768) {
        png_image_free(&img);
        return false;
    }
    rgba.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    // w and h are written only on success; on failure the caller's values stay as they were.
    w = static_cast<int32_t>(img.width);
    h = static_cast<int32_t>(img.height);
    return true;
}

}  // namespace brindle
