/*
 * Wraps libpng's simplified png_image interface to encode 4-byte pixel buffers to PNG bytes and to
 * decode PNG bytes back. Format turns the caller's PngOrder into a libpng format, so libpng itself
 * puts the channels in RGBA or BGRA order. Png_Write and Png_Read are thin file wrappers around
 * Png_Encode and Png_Decode with RGBA fixed.
 */
#include "stream/png.h"

#include <png.h>

#include <fstream>
#include <iterator>

namespace brindle {

namespace {

// The largest side Png_Read accepts.
constexpr uint32_t kReadMaxSide = 32768;

png_uint_32 Format(PngOrder order) {
    return order == PngOrder::kBgra ? PNG_FORMAT_BGRA : PNG_FORMAT_RGBA;
}

}  // namespace

std::vector<uint8_t> Png_Encode(int32_t w, int32_t h, std::span<const uint8_t> pixels, PngOrder order) {
    // Checks that pixels hold at least w*h*4 bytes by dividing instead of multiplying, so a large
    // w*h cannot overflow.
    if (w <= 0 || h <= 0 || pixels.size() / 4 / static_cast<size_t>(w) < static_cast<size_t>(h)) return {};
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = Format(order);
    png_alloc_size_t size = 0;
    const png_int_32 stride = w * 4;
    // The first call, with a null buffer, only asks libpng for the size needed. The second call
    // writes into a buffer of that size, and the vector is then trimmed to the bytes actually
    // written.
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, pixels.data(), stride, nullptr)) {
        png_image_free(&img);
        return {};
    }
    std::vector<uint8_t> out(size);
    const int ok = png_image_write_to_memory(&img, out.data(), &size, 0, pixels.data(), stride, nullptr);
    png_image_free(&img);
    if (!ok) return {};
    out.resize(size);
    return out;
}

bool Png_Write(const std::string& path, int32_t w, int32_t h, const std::vector<uint8_t>& rgba) {
    const std::vector<uint8_t> png = Png_Encode(w, h, rgba, PngOrder::kRgba);
    if (png.empty()) return false;
    // Any existing file is truncated. A failed open or flush gives false and may leave a partial
    // file behind.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(f.flush());
}

std::optional<PngImage> Png_Decode(std::span<const uint8_t> bytes, PngOrder order,
                                   const std::function<bool(uint32_t w, uint32_t h)>& sizeOk) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    // Only the header is read here, so width and height are known before any pixel buffer is
    // allocated. The format is set afterwards, so finish_read converts to it.
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return std::nullopt;
    img.format = Format(order);
    if (!sizeOk(img.width, img.height)) {
        png_image_free(&img);
        return std::nullopt;
    }
    PngImage out;
    // PNG_IMAGE_SIZE follows the format set above, which gives 4 bytes per pixel for both orders.
    out.pixels.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    out.w = static_cast<int32_t>(img.width);
    out.h = static_cast<int32_t>(img.height);
    return out;
}

bool Png_Read(const std::string& path, int32_t& w, int32_t& h, std::vector<uint8_t>& rgba) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Sides are capped at kReadMaxSide, so a header claiming a huge image is refused before any
    // pixel memory is taken.
    std::optional<PngImage> img = Png_Decode(bytes, PngOrder::kRgba, [](uint32_t pw, uint32_t ph) {
        return pw <= kReadMaxSide && ph <= kReadMaxSide;
    });
    if (!img) return false;
    w = img->w;
    h = img->h;
    rgba = std::move(img->pixels);
    return true;
}

}  // namespace brindle
