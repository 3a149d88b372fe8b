/*
 * Converts between game colours (red in the low byte) and device ARGB words, and does HSV
 * conversion and merging on the game form. Channels run 0…255, and hue is scaled so that 255 is a
 * full turn. Doubles that are not numbers or out of range are held to fixed results before any
 * cast to an integer.
 */
#include "graphics/color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "script/value.h"

namespace brindle {

namespace {

// The unsigned cast makes the shift logical, so a negative c still gives a byte of 0…255.
int32_t Channel(int64_t c, int shift) {
    return static_cast<int32_t>((static_cast<uint64_t>(c) >> shift) & 0xFF);
}

// trunc(v·255) of a 0…1 fraction; anything else is held to the 32-bit range (not a number: 0),
// as game code's own truncation does.
int32_t Byte(double v) {
    const double t = std::trunc(v * 255.0);
    if (std::isnan(t)) return 0;
    return static_cast<int32_t>(std::clamp(t, double{INT32_MIN}, double{INT32_MAX}));
}

struct Hsv {
    double h = 0, s = 0, v = 0;
};

Hsv ToHsv(int64_t c) {
    const double r = Channel(c, 0) / 255.0, g = Channel(c, 8) / 255.0, b = Channel(c, 16) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    Hsv out;
    out.v = mx;
    out.s = mx == 0 ? 0 : d / mx;
    if (out.s == 0) return out;
    // Red as the maximum gives −60…60, wrapped below. Green not being the maximum means blue is,
    // centred on 240. Otherwise green is the maximum, centred on 120. Pure blue (0, 0, 1) gives
    // 0·60/1 + 240 = 240.
    if (r == mx)
        out.h = (g - b) * 60 / d;
    else if (g != mx)
        out.h = (r - g) * 60 / d + 240;
    else
        out.h = (b - r) * 60 / d + 120;
    if (out.h < 0) out.h += 360;
    return out;
}

}  // namespace

uint32_t Color_AlphaByte(double alpha) {
    // The test is false only for a value that is not a number.
    if (!(alpha == alpha)) return 0;
    const double a = Real_Round(alpha * 255.0);
    return static_cast<uint32_t>(std::clamp(a, 0.0, 255.0));
}

uint32_t Color_ToDevice(int64_t c, double alpha) {
    return (Color_AlphaByte(alpha) << 24) | (static_cast<uint32_t>(Channel(c, 0)) << 16) |
           (static_cast<uint32_t>(Channel(c, 8)) << 8) | static_cast<uint32_t>(Channel(c, 16));
}

int32_t Color_FromDevice(uint32_t argb) {
    return static_cast<int32_t>(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}

int32_t Color_MakeHsv(double h, double s, double v) {
    // h is on the 0…255 scale: 127.5 becomes 180°, and 255 becomes 360°, which is folded back to
    // 0.
    double H = h * 360.0 / 255.0;
    if (H == 360) H = 0;
    const double S = s / 255.0, V = v / 255.0;
    double r = V, g = V, b = V;
    if (S > 0) {
        const double i = std::trunc(H / 60.0), f = H / 60.0 - i;
        const double p = V * (1 - S), q = V * (1 - S * f), t = V * (1 - S * (1 - f));
        // Sectors 0 to 4 by name; any other value (infinite, not a number) is the last one.
        switch (i >= 0 && i <= 4 ? static_cast<int>(i) : 5) {
            case 0: r = V, g = t, b = p; break;
            case 1: r = q, g = V, b = p; break;
            case 2: r = p, g = V, b = t; break;
            case 3: r = p, g = q, b = V; break;
            case 4: r = t, g = p, b = V; break;
            default: r = V, g = p, b = q; break;
        }
    }
    // Red goes in the low byte. V = 1 with no saturation gives 255 + 255·256 + 255·65536 =
    // 0xFFFFFF.
    const int64_t out = static_cast<int64_t>(Byte(r)) + static_cast<int64_t>(Byte(g)) * 256 +
                        static_cast<int64_t>(Byte(b)) * 65536;
    return static_cast<int32_t>(out);
}

int32_t Color_Hue(int64_t c) {
    // A hue of 240° gives trunc(240·255/360) = 170.
    return static_cast<int32_t>(std::trunc(ToHsv(c).h * 255.0 / 360.0));
}

int32_t Color_Saturation(int64_t c) {
    return Byte(ToHsv(c).s);
}

int32_t Color_Value(int64_t c) {
    return Byte(ToHsv(c).v);
}

int32_t Color_Merge(int64_t c1, int64_t c2, double amount) {
    int64_t out = 0;
    for (int shift : {0, 8, 16}) {
        const double mix = (1 - amount) * Channel(c1, shift) + amount * Channel(c2, shift);
        // The clamp keeps the int64 cast in range. The & 0xFF below keeps only the low byte, so
        // amount 2 with channels 0 and 200 gives 400, stored as 144.
        const int64_t ch = static_cast<int64_t>(Real_Round(std::isfinite(mix) ? std::clamp(mix, -1e15, 1e15) : 0));
        out |= (ch & 0xFF) << shift;
    }
    return static_cast<int32_t>(out);
}

}  // namespace brindle
