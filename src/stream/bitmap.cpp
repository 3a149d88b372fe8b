/*
 * Decodes BMP bytes into an RGBA Bitmap and encodes a Bitmap back to BMP. Decoding runs in two
 * steps. ReadInfo parses the file header and the DIB header into a BmpInfo. DecodePixels then
 * checks the format and size, builds the palette or the channel masks, and copies each row,
 * flipping bottom-up files so that the top row comes first. Every read offset is compared with the
 * span's size before use, and any failure returns none rather than a partial picture. Encoding
 * picks 24 or 32 bits from the alpha bytes and writes a matching header before the rows.
 */
#include "stream/bitmap.h"

#include <bit>
#include <cstring>

namespace brindle {

namespace {

// These are the values of the header's compression field. Only these three are accepted, so
// DecodePixels refuses run-length encoded files.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// Little-endian reads. Callers must already have checked that at+1 (or at+3) lies inside the span.
uint32_t Get16(std::span<const uint8_t> b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Extracts the channel selected by mask from a pixel word, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // shift is the position of the mask's lowest set bit, and bits is the number of set bits above
    // it: 0x03E0 gives shift 5 and bits 5. A zero mask stays an absent channel.
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m >> shift);
    }
    // Channels of 8 bits or more keep their top 8 bits. Narrower ones are scaled with rounding: a
    // 5-bit value of 31 gives (31*255+15)/31 = 255, and 16 gives (4080+15)/31 = 132. An absent
    // channel yields missing.
    uint8_t Get(uint32_t px, uint8_t missing) const {
        if (mask == 0 || bits == 0) return missing;
        uint32_t v = (px & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
        uint32_t max = (1u << bits) - 1;
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

// Holds the header fields DecodePixels needs. header_size is the byte count from offset 14 to the
// palette. palette_entry is 4 bytes except for core headers. masks are r, g, b, a.
struct BmpInfo {
    int32_t width = 0, height = 0;
    bool topdown = false;
    uint32_t bits = 0, compression = kBiRgb, colors_used = 0;
    size_t header_size = 0, palette_entry = 4;
    uint32_t masks[4] = {0, 0, 0, 0};  // r, g, b, a
    bool has_masks = false;
};

// Fills info from the 14-byte file header and the DIB header that starts at offset 14. The first
// check guarantees 26 bytes, enough for a core header. Larger headers are capped at 1024 bytes and
// must fit in the file.
bool ReadInfo(std::span<const uint8_t> f, BmpInfo& info) {
    if (f.size() < 14 + 12 || f[0] != 'B' || f[1] != 'M') return false;
    info.header_size = Get32(f, 14);
    if (info.header_size == 12) {  // core header: 16-bit sizes, 3-byte palette entries
        info.width = static_cast<int32_t>(Get16(f, 18));
        info.height = static_cast<int32_t>(Get16(f, 20));
        info.bits = Get16(f, 24);
        info.palette_entry = 3;
        return true;
    }
    if (info.header_size < 40 || info.header_size > 1024 || f.size() < 14 + info.header_size) return false;
    info.width = static_cast<int32_t>(Get32(f, 18));
    int32_t h = static_cast<int32_t>(Get32(f, 22));
    // INT32_MIN has no positive counterpart, so negating it below would overflow. A negative
    // height marks top-down rows.
    if (h == INT32_MIN) return false;
    info.topdown = h < 0;
    info.height = h < 0 ? -h : h;
    info.bits = Get16(f, 28);
    info.compression = Get32(f, 30);
    info.colors_used = Get32(f, 46);
    // With bit-field compression the masks sit at offset 54. They are either inside a header of 52
    // or more bytes (56 for four masks) or right after a plain 40-byte header. In the second case
    // header_size grows by the masks, so the palette offset still lands past them.
    if (info.compression == kBiBitfields || info.compression == kBiAlphaBitfields) {
        size_t n = info.compression == kBiAlphaBitfields ? 4 : 3;
        if (info.header_size >= 52 + (n == 4 ? 4 : 0)) {
            for (size_t i = 0; i < n; i++) info.masks[i] = Get32(f, 54 + 4 * i);
        } else {  // masks follow a plain info header
            if (f.size() < 14 + 40 + 4 * n) return false;
            for (size_t i = 0; i < n; i++) info.masks[i] = Get32(f, 54 + 4 * i);
            info.header_size += 4 * n;
        }
        // A header of 56 or more bytes stores an alpha mask at offset 66, even when the
        // compression names only three masks.
        if (info.header_size >= 56 && info.compression == kBiBitfields) info.masks[3] = Get32(f, 66);
        info.has_masks = true;
    } else if (info.header_size >= 56 && info.bits == 32) {
        info.masks[3] = Get32(f, 66);  // V4/V5 alpha mask
    }
    return true;
}

// Rejects zero or negative sides and anything past kBitmapMaxSide or kBitmapMaxPixels. The product
// is taken in 64 bits, so 32768 by 32768 is compared as 1,073,741,824 without overflow.
bool ValidSize(const BmpInfo& i) {
    if (i.width <= 0 || i.height <= 0 || i.width > kBitmapMaxSide || i.height > kBitmapMaxSide) return false;
    return int64_t{i.width} * i.height <= kBitmapMaxPixels;
}

// Without explicit masks, 16-bit pixels use 5-5-5, and 32-bit pixels use 8-8-8 with alpha in the
// top byte unless a header gave another alpha mask. Other depths take the indexed or 24-bit path
// and never read the masks.
void SetDefaultMasks(BmpInfo& i) {
    if (i.has_masks) return;
    if (i.bits == 16) {
        i.masks[0] = 0x7C00;
        i.masks[1] = 0x03E0;
        i.masks[2] = 0x001F;
    } else if (i.bits == 32) {
        i.masks[0] = 0x00FF0000;
        i.masks[1] = 0x0000FF00;
        i.masks[2] = 0x000000FF;
        if (i.masks[3] == 0) i.masks[3] = 0xFF000000;  // alpha kept as stored
    }
}

std::optional<Bitmap> DecodePixels(std::span<const uint8_t> f, BmpInfo& info) {
    const uint32_t bits = info.bits;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (!indexed && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    // Compressed files are accepted only as bit fields at 16 or 32 bits.
    if (info.compression != kBiRgb && !(info.has_masks && (bits == 16 || bits == 32))) return std::nullopt;
    if (!ValidSize(info)) return std::nullopt;

    std::vector<uint8_t> palette;  // r, g, b per entry
    if (indexed) {
        // A colors_used of 0 means the full 2^bits palette, and the count is capped at 256. The
        // table is always sized for 256 zeroed entries, so any index a pixel can hold (at most
        // 255) is in range, and unlisted entries read as black.
        size_t count = info.colors_used ? info.colors_used : (1u << bits);
        if (count > 256) count = 256;
        size_t at = 14 + info.header_size;
        if (at + count * info.palette_entry > f.size()) return std::nullopt;
        palette.resize(256 * 3, 0);
        for (size_t i = 0; i < count; i++) {
            const uint8_t* e = &f[at + i * info.palette_entry];
            // Palette entries are stored b, g, r, followed by a pad byte unless the header is a
            // core header.
            palette[i * 3] = e[2];
            palette[i * 3 + 1] = e[1];
            palette[i * 3 + 2] = e[0];
        }
    }
    SetDefaultMasks(info);
    const Channel ch[4] = {Channel(info.masks[0]), Channel(info.masks[1]), Channel(info.masks[2]),
                           Channel(info.masks[3])};

    // Rows are padded to a multiple of 4 bytes: a width of 3 at 24 bits gives (72+31)/32*4 = 12
    // bytes.
    const size_t stride = ((static_cast<size_t>(info.width) * bits + 31) / 32) * 4;
    const size_t offset = Get32(f, 10);
    // The subtraction form keeps offset plus the pixel size from overflowing. Together these
    // checks bound every row read below.
    if (offset > f.size() || stride * info.height > f.size() - offset) return std::nullopt;

    Bitmap bmp(info.width, info.height);
    bmp.source_bits = static_cast<int32_t>(bits);
    for (int32_t y = 0; y < info.height; y++) {
        const uint8_t* row = &f[offset + stride * static_cast<size_t>(y)];
        // Bottom-up files store the last picture row first, so file row y goes to picture row
        // height-1-y.
        int32_t dy = info.topdown ? y : info.height - 1 - y;
        for (int32_t x = 0; x < info.width; x++) {
            uint8_t* px = bmp.Pixel(x, dy);
            if (indexed) {
                size_t bit = static_cast<size_t>(x) * bits;
                // Indexed pixels are packed from the most significant bit. At 4 bits, x = 3 starts
                // at bit 12: byte 1 shifted right by 8-4-4 = 0 and masked with 15 gives its low
                // nibble.
                uint32_t idx = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                std::memcpy(px, &palette[idx * 3], 3);
                px[3] = 255;
            } else if (bits == 24) {
                const uint8_t* p = row + x * 3;
                px[0] = p[2];
                px[1] = p[1];
                px[2] = p[0];
                px[3] = 255;
            } else {
                const uint8_t* p = row + x * (bits / 8);
                uint32_t word = bits == 16 ? (p[0] | (p[1] << 8))
                                           : (p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24));
                // Missing channels default to 255, so 16-bit pixels without an alpha mask come out
                // opaque.
                for (int c = 0; c < 4; c++) px[c] = ch[c].Get(word, 255);
            }
        }
    }
    return bmp;
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

}  // namespace

std::optional<Bitmap> Bitmap_DecodeBmp(std::span<const uint8_t> file) {
    BmpInfo info;
    if (!ReadInfo(file, info)) return std::nullopt;
    return DecodePixels(file, info);
}

std::vector<uint8_t> Bitmap_EncodeBmp(const Bitmap& bmp) {
    bool opaque = true;
    // Scans every alpha byte. A single value below 255 switches the output to the 32-bit form.
    for (size_t i = 3; i < bmp.rgba.size(); i += 4) opaque = opaque && bmp.rgba[i] == 255;
    const uint32_t bits = opaque ? 24 : 32;
    // A 108-byte V4 header with bit-field compression has room for the alpha mask. 40 bytes
    // suffice for plain 24-bit rows.
    const uint32_t header = opaque ? 40 : 108;  // V4 header carries the alpha mask
    const uint32_t w = static_cast<uint32_t>(bmp.width), h = static_cast<uint32_t>(bmp.height);
    const uint32_t stride = ((w * bits + 31) / 32) * 4;
    const uint32_t offset = 14 + header;
    std::vector<uint8_t> v;
    v.reserve(offset + stride * h);
    v.push_back('B');
    v.push_back('M');
    // Writes the file size, a zero reserved word and the pixel offset. The height is written
    // positive, which tells readers the rows run bottom-up.
    Put32(v, offset + stride * h);
    Put32(v, 0);
    Put32(v, offset);
    Put32(v, header);
    Put32(v, w);
    Put32(v, h);
    Put16(v, 1);
    Put16(v, bits);
    Put32(v, opaque ? kBiRgb : kBiBitfields);
    Put32(v, stride * h);
    Put32(v, 2835);  // 72 dpi
    Put32(v, 2835);
    Put32(v, 0);
    Put32(v, 0);
    if (!opaque) {
        Put32(v, 0x00FF0000);
        Put32(v, 0x0000FF00);
        Put32(v, 0x000000FF);
        Put32(v, 0xFF000000);
        Put32(v, 0x73524742);        // "sRGB"
        v.resize(v.size() + 48, 0);  // endpoints and gamma, unused with sRGB
    }
    // Counts y down from height-1 to 0 with the post-decrement test, so the unsigned counter never
    // wraps inside the loop. The bottom row is written first, and each row is padded with zeros to
    // stride.
    for (uint32_t y = h; y-- > 0;) {
        size_t start = v.size();
        for (uint32_t x = 0; x < w; x++) {
            const uint8_t* p = bmp.Pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
            v.push_back(p[2]);
            v.push_back(p[1]);
            v.push_back(p[0]);
            if (!opaque) v.push_back(p[3]);
        }
        v.resize(start + stride, 0);
    }
    return v;
}

}  // namespace brindle
