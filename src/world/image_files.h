#pragma once
// Decoding image files into TBitmap32 with the system's image libraries: PNG (libpng), JPEG
// (libjpeg-turbo), GIF (giflib) and BMP (our bounds-checked reader). Nothing here trusts the
// file: a file that does not decode, or asks for an absurd size, gives none.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "world/bitmap32.h"

namespace brindle {

// Largest image, sprite or background file read: a bigger file, or one that is not a plain
// file (a folder, a device, a pipe), reads as missing.
constexpr uint64_t kImageFileMaxBytes = uint64_t{512} << 20;
std::optional<std::vector<uint8_t>> Image_ReadFile(const std::string& fname);

// The first image of the file, with the opaque test applied (a picture without any alpha
// becomes fully opaque). The format is taken from the file's contents, not its name.
std::optional<TBitmap32> Image_LoadFile(const std::string& fname);
std::optional<TBitmap32> Image_Decode(std::span<const uint8_t> bytes);
std::optional<TBitmap32> Image_DecodePng(std::span<const uint8_t> bytes);

// One frame of a GIF animation: its own pixels (transparent where the frame is transparent),
// its place on the canvas and whether it is left in place for the next frame.
struct GifFrame {
    TBitmap32 image;
    int32_t left = 0;
    int32_t top = 0;
    bool keep = false;  // disposal "do not dispose"
};

struct GifAnimation {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<GifFrame> frames;
};

std::optional<GifAnimation> Image_LoadGif(const std::string& fname);

}  // namespace brindle
