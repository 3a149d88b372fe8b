#pragma once
// TBitmap32: a 32-bit image (b, g, r, a per pixel, top row first) as sprites, backgrounds and
// fonts keep their pictures, with its stream record, its PNG writer and the preparation steps
// applied to images loaded from files.
#include <cstdint>
#include <string>
#include <vector>

namespace brindle {

class CStream;

// One pixel; as a little-endian 32-bit value 0xAARRGGBB.
struct TColor32 {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0;
    bool operator==(const TColor32&) const = default;
};
static_assert(sizeof(TColor32) == 4);

inline TColor32 Color32_FromValue(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// Inclusive rectangle of image or room pixels.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;
};

// Largest image accepted from game data or files (either side, and in total), so that a hostile
// size cannot ask for gigabytes.
constexpr int32_t kBitmap32MaxSide = 32768;
constexpr int64_t kBitmap32MaxPixels = int64_t{64} << 20;
constexpr int32_t kBitmap32Version = 800;

class TBitmap32 {
  public:
    TBitmap32() = default;
    TBitmap32(int32_t w, int32_t h) { Resize(w, h); }

    int32_t Width() const { return s_w; }
    int32_t Height() const { return s_h; }
    bool Empty() const { return s_data.empty(); }
    // Row-major pixels, s_w × s_h, top row first.
    const std::vector<TColor32>& Pixels() const { return s_data; }
    std::vector<TColor32>& Pixels() { return s_data; }

    void Clear();
    // New pixels (all zero, or col) when the size differs and both sides are positive.
    void Resize(int32_t neww, int32_t newh);
    void Resize(int32_t neww, int32_t newh, TColor32 col);
    void Stretch(int32_t neww, int32_t newh, int32_t quality = 1);
    void Assign(const TBitmap32& src) { *this = src; }

    // Bitmap record; false (and the bitmap left empty) when the version is not 800 or the sizes
    // disagree with the pixel block. Throws StreamError when the record runs past the end.
    bool LoadFromStream(CStream& str);
    void SaveToStream(CStream& str) const;
    // Writes PNG whatever the extension; false when the file cannot be written.
    bool SaveToImageFile(const std::string& fname) const;
    std::vector<uint8_t> EncodePng() const;

    TColor32 GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor32 col);
    void Fill(TColor32 col);
    void Draw(int32_t x, int32_t y, const TBitmap32& src) { DrawPart(x, y, src, 0, 0, src.s_w, src.s_h); }
    void DrawPart(int32_t x, int32_t y, const TBitmap32& src, int32_t xo, int32_t yo, int32_t wo, int32_t ho);
    // Smallest box holding every pixel with alpha above tolerance; (w−1, h−1, 0, 0) when none.
    TRect BoundingBox(int32_t tolerance) const;

    // Image preparation, each in place.
    void OpaqueTest();         // no pixel with alpha: every pixel opaque
    void RemoveBackground();   // the bottom-left colour becomes transparent
    void SmoothEdges();        // opaque pixels next to transparent ones lose 32 alpha
    void BleedColours();       // transparent pixels take a neighbour's colour

    bool operator==(const TBitmap32&) const = default;

  private:
    int32_t s_w = 0;
    int32_t s_h = 0;
    std::vector<TColor32> s_data;
};

// True when w × h is a size the runtime accepts for one image.
bool Bitmap32_SizeOk(int64_t w, int64_t h);

}  // namespace brindle
