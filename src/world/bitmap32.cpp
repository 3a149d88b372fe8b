/*
 * Stores an image as a row-major vector of s_w × s_h TColor32 values. The code provides resizing,
 * supersampled stretching, clipped copying, a versioned stream record, PNG encoding in BGRA order,
 * and the preparation passes used on loaded images. GetPixel returns a zero pixel outside the
 * image and SetPixel ignores such coordinates, which lets the edge passes read past the borders
 * without checks.
 */
#include "world/bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "stream/png.h"
#include "stream/stream.h"

namespace brindle {

bool Bitmap32_SizeOk(int64_t w, int64_t h) {
    // The 64-bit product cannot overflow. Example: 32768 × 2048 is exactly the pixel limit and is
    // accepted; 32768 × 2049 is rejected.
    return w > 0 && h > 0 && w <= kBitmap32MaxSide && h <= kBitmap32MaxSide && w * h <= kBitmap32MaxPixels;
}

void TBitmap32::Clear() {
    s_w = s_h = 0;
    s_data.clear();
    s_data.shrink_to_fit();
}

void TBitmap32::Resize(int32_t neww, int32_t newh) {
    // An unchanged or non-positive size keeps the old pixels; any other size discards them. The
    // overload with a colour fills even then.
    if (neww <= 0 || newh <= 0 || (neww == s_w && newh == s_h)) return;
    s_w = neww;
    s_h = newh;
    s_data.assign(static_cast<size_t>(neww) * static_cast<size_t>(newh), TColor32{});
}

void TBitmap32::Resize(int32_t neww, int32_t newh, TColor32 col) {
    Resize(neww, newh);
    Fill(col);
}

void TBitmap32::Stretch(int32_t neww, int32_t newh, int32_t quality) {
    // Each target pixel averages q × q samples at sub-pixel offsets, mapped back by the scale
    // factor. Example: 2 to 4 wide with q = 1 gives target column 3 from source column floor(3 /
    // 2) = 1.
    if (neww <= 0 || newh <= 0 || (neww == s_w && newh == s_h) || Empty()) return;
    const int32_t q = std::max(quality, 1);
    const double fx = static_cast<double>(neww) / s_w, fy = static_cast<double>(newh) / s_h;
    std::vector<TColor32> out(static_cast<size_t>(neww) * static_cast<size_t>(newh));
    for (int32_t i = 0; i < newh; ++i) {
        for (int32_t j = 0; j < neww; ++j) {
            double sum[4] = {0, 0, 0, 0};
            for (int32_t sy = 0; sy < q; ++sy) {
                for (int32_t sx = 0; sx < q; ++sx) {
                    const int32_t px = static_cast<int32_t>(std::floor((static_cast<double>(sx) / q + j) / fx));
                    const int32_t py = static_cast<int32_t>(std::floor((static_cast<double>(sy) / q + i) / fy));
                    const TColor32 c = GetPixel(px, py);
                    // Transparent samples add nothing but still count in n, so partial coverage
                    // lowers alpha and colour alike. Example: with q = 2, two opaque white samples
                    // give 127.5 per channel, which rounds to 128.
                    if (c.a == 0) continue;
                    sum[0] += c.b, sum[1] += c.g, sum[2] += c.r, sum[3] += c.a;
                }
            }
            const double n = static_cast<double>(q) * q;
            auto ch = [&](int k) { return static_cast<uint8_t>(std::clamp(std::nearbyint(sum[k] / n), 0.0, 255.0)); };
            out[static_cast<size_t>(i) * neww + j] = {ch(0), ch(1), ch(2), ch(3)};
        }
    }
    s_w = neww;
    s_h = newh;
    s_data = std::move(out);
}

bool TBitmap32::LoadFromStream(CStream& str) {
    Clear();
    if (str.ReadInteger() != kBitmap32Version) return false;
    const int32_t w = str.ReadInteger();
    const int32_t h = str.ReadInteger();
    if (w < 0 || h < 0) return false;
    // A zero area is a valid empty bitmap whose record has no pixel block, the same form
    // SaveToStream writes.
    if (static_cast<int64_t>(w) * h == 0) return true;
    if (!Bitmap32_SizeOk(w, h)) return false;
    CStream block = str.ReadStream();
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // The pixel block must be exactly w × h × 4 bytes.
    if (block.Size() != bytes) return false;
    s_w = w;
    s_h = h;
    s_data.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // This copy relies on TColor32 being four bytes in b, g, r, a order.
    std::memcpy(s_data.data(), block.Data().data(), bytes);
    return true;
}

void TBitmap32::SaveToStream(CStream& str) const {
    str.WriteInteger(kBitmap32Version);
    str.WriteInteger(s_w);
    str.WriteInteger(s_h);
    if (s_data.empty()) return;
    CStream block;
    block.WriteBytes(s_data.data(), s_data.size() * 4);
    str.WriteStream(block);
}

std::vector<uint8_t> TBitmap32::EncodePng() const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s_data.data());
    return Png_Encode(s_w, s_h, {bytes, s_data.size() * sizeof(TColor32)}, PngOrder::kBgra);
}

bool TBitmap32::SaveToImageFile(const std::string& fname) const {
    try {
        const std::vector<uint8_t> png = EncodePng();
        std::ofstream f(fname, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return static_cast<bool>(f);
    } catch (const std::exception&) {
        return false;
    }
}

TColor32 TBitmap32::GetPixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= s_w || y >= s_h) return {};
    return s_data[static_cast<size_t>(y) * s_w + x];
}

void TBitmap32::SetPixel(int32_t x, int32_t y, TColor32 col) {
    if (x < 0 || y < 0 || x >= s_w || y >= s_h) return;
    s_data[static_cast<size_t>(y) * s_w + x] = col;
}

void TBitmap32::Fill(TColor32 col) {
    std::fill(s_data.begin(), s_data.end(), col);
}

void TBitmap32::DrawPart(int32_t x, int32_t y, const TBitmap32& src, int32_t xo, int32_t yo, int32_t wo, int32_t ho) {
    // Clip the source rectangle to the source, then the target position to this image.
    if (xo < 0) wo += xo, x -= xo, xo = 0;
    if (yo < 0) ho += yo, y -= yo, yo = 0;
    wo = std::min(wo, src.s_w - xo);
    ho = std::min(ho, src.s_h - yo);
    if (x < 0) wo += x, xo -= x, x = 0;
    if (y < 0) ho += y, yo -= y, y = 0;
    wo = std::min(wo, s_w - x);
    ho = std::min(ho, s_h - y);
    for (int32_t j = 0; j < ho; ++j)
        for (int32_t i = 0; i < wo; ++i)
            s_data[static_cast<size_t>(y + j) * s_w + x + i] = src.s_data[static_cast<size_t>(yo + j) * src.s_w + xo + i];
}

TRect TBitmap32::BoundingBox(int32_t tolerance) const {
    // The box starts inverted so that min and max can only grow. With no pixel above tolerance it
    // stays at (w−1, h−1, 0, 0).
    TRect r{s_w - 1, s_h - 1, 0, 0};
    for (int32_t y = 0; y < s_h; ++y) {
        for (int32_t x = 0; x < s_w; ++x) {
            if (s_data[static_cast<size_t>(y) * s_w + x].a <= tolerance) continue;
            r.Left = std::min(r.Left, x);
            r.Right = std::max(r.Right, x);
            r.Top = std::min(r.Top, y);
            r.Bottom = std::max(r.Bottom, y);
        }
    }
    return r;
}

void TBitmap32::OpaqueTest() {
    // The pass only acts when every alpha is zero.
    if (std::any_of(s_data.begin(), s_data.end(), [](TColor32 c) { return c.a != 0; })) return;
    for (TColor32& c : s_data) c.a = 255;
}

void TBitmap32::RemoveBackground() {
    if (Empty()) return;
    // Pixels are matched on red, green and blue only; the key's alpha is ignored.
    const TColor32 key = GetPixel(0, s_h - 1);
    for (TColor32& c : s_data)
        if (c.r == key.r && c.g == key.g && c.b == key.b) c.a = 0;
}

void TBitmap32::SmoothEdges() {
    for (int32_t y = 0; y < s_h; ++y) {
        for (int32_t x = 0; x < s_w; ++x) {
            // Each pixel in the 3 × 3 block around a transparent pixel loses 32 alpha if it has at
            // least 32, once per transparent neighbour. Example: 255 beside two transparent pixels
            // drops to 191. The pass works in place, so a pixel brought to 0 before the scan
            // reaches it also counts as transparent.
            if (GetPixel(x, y).a != 0) continue;
            for (int32_t j = std::max(y - 1, 0); j <= std::min(y + 1, s_h - 1); ++j)
                for (int32_t i = std::max(x - 1, 0); i <= std::min(x + 1, s_w - 1); ++i) {
                    TColor32& c = s_data[static_cast<size_t>(j) * s_w + i];
                    if (c.a >= 32) c.a = static_cast<uint8_t>(c.a - 32);
                }
        }
    }
}

void TBitmap32::BleedColours() {
    static constexpr int kDx[4] = {-1, 1, 0, 0};
    static constexpr int kDy[4] = {0, 0, -1, 1};
    for (int32_t y = 0; y < s_h; ++y) {
        for (int32_t x = 0; x < s_w; ++x) {
            TColor32& c = s_data[static_cast<size_t>(y) * s_w + x];
            if (c.a != 0) continue;
            // Neighbours are tried left, right, up, down; the first one with nonzero alpha gives
            // its colour. Alpha stays zero, so colours spread only one pixel.
            for (int k = 0; k < 4; ++k) {
                const TColor32 n = GetPixel(x + kDx[k], y + kDy[k]);
                if (n.a == 0) continue;
                c.r = n.r, c.g = n.g, c.b = n.b;
                break;
            }
        }
    }
}

}  // namespace brindle
