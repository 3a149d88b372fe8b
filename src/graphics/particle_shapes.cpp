/*
 * Renders each built-in particle shape as a square grey image by sampling one shape function at
 * every pixel centre. Each function maps a point in [-1, 1]² to a coverage value. Hard-edged
 * shapes pass a signed distance through Edge to get a one-pixel soft border. Glows use exponential
 * falloffs, and the explosion, cloud and smoke shapes shape a radial falloff with deterministic
 * value noise. The order of the table fixes which index gives which shape.
 */
#include "graphics/particle_shapes.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"

namespace brindle {

namespace {

// Each shape is a function of the pixel centre (u, v) in [-1, 1]², 0 transparent … 1 opaque.
using Shape = double (*)(double u, double v);

// 1 inside an edge at distance d (negative inside), fading over one pixel for smooth borders.
double Edge(double d) {
    // One pixel spans 2/64 in u, so d * 32 is the distance in pixels: d = -1/64 gives 1, d = 0
    // gives 0.5 and d = 1/64 gives 0, a ramp one pixel wide centred on the edge.
    return std::clamp(0.5 - d * kParticleShapeSide / 2, 0.0, 1.0);
}

double Radius(double u, double v) {
    return std::sqrt(u * u + v * v);
}

// Value noise from a fixed hash: the same picture on every machine.
double Hash(int32_t x, int32_t y, int32_t seed) {
    // The coordinates are cast to unsigned before multiplying, so negative lattice points and
    // wraparound stay defined.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 16 bits are scaled to [0, 1].
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double Noise(double u, double v, double scale, int32_t seed) {
    // u is shifted from [-1, 1] to [0, 2] before scaling, so scale 3 covers lattice cells 0 to 6
    // and every coordinate stays non-negative.
    const double x = (u + 1) * scale, y = (v + 1) * scale;
    const int32_t x0 = static_cast<int32_t>(std::floor(x)), y0 = static_cast<int32_t>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // The smoothstep weights have zero slope at lattice points, which hides the grid in the
    // bilinear blend of the four corner hashes.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Hash(x0, y0, seed), b = Hash(x0 + 1, y0, seed);
    const double c = Hash(x0, y0 + 1, seed), d = Hash(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

double Fractal(double u, double v, int32_t seed) {
    // Three octaves, each doubling the frequency, with weights summing to 1, so the result stays
    // in [0, 1]. Each octave gets its own seed so the octaves are not correlated.
    return 0.5 * Noise(u, v, 3, seed) + 0.3 * Noise(u, v, 6, seed + 1) + 0.2 * Noise(u, v, 12, seed + 2);
}

double Pixel(double u, double v) {
    // There is no soft edge here. Pixel centres sit at ±1/64 and ±3/64 (the next is ±5/64 ≈
    // 0.078), so this gives a 4 × 4 block.
    return std::fabs(u) < 0.07 && std::fabs(v) < 0.07 ? 1 : 0;
}

double Disk(double u, double v) {
    return Edge(Radius(u, v) - 0.95);
}

double Square(double u, double v) {
    // The larger of |u| and |v| is constant along a square.
    return Edge(std::max(std::fabs(u), std::fabs(v)) - 0.95);
}

double Line(double u, double v) {
    // The product of two edges is a bar 0.12 tall that spans almost the full width.
    return Edge(std::fabs(v) - 0.06) * Edge(std::fabs(u) - 0.97);
}

// Five points: the radius of the outline swings between the inner and the outer radius.
double Star(double u, double v) {
    // The angle is measured from -v, which is upward because row 0 is the top, so one point faces
    // up.
    const double a = std::atan2(u, -v), r = Radius(u, v);
    // Adding 100.5 keeps the fmod argument positive. Worked values: a = 0 gives k = 0 and radius
    // 0.95; a = 36° gives k = 1 and radius 0.38.
    const double k =
        std::fabs(std::fmod(a / (2 * kPi) * 5 + 100.5, 1.0) - 0.5) * 2;  // 0 at a point, 1 between
    return Edge(r - (0.95 - 0.57 * k));
}

double Circle(double u, double v) {
    // A band of half-width 0.05 around radius 0.9.
    return Edge(std::fabs(Radius(u, v) - 0.9) - 0.05);
}

double Ring(double u, double v) {
    // A Gaussian band centred on radius 0.75; at 0.18 from the centre line the value is e⁻¹.
    const double d = (Radius(u, v) - 0.75) / 0.18;
    return std::exp(-d * d);
}

double Sphere(double u, double v) {
    const double r = Radius(u, v);
    // The height of a unit hemisphere, brightest in the middle.
    return r >= 1 ? 0 : std::sqrt(1 - r * r);
}

double Flare(double u, double v) {
    const double r = Radius(u, v);
    const double rays =
        std::exp(-std::fabs(u) * 30) * (1 - std::fabs(v)) + std::exp(-std::fabs(v) * 30) * (1 - std::fabs(u));
    return std::clamp(std::exp(-r * 5) + 0.35 * rays * (r < 1 ? 1 - r : 0), 0.0, 1.0);
}

double Spark(double u, double v) {
    // 0.7071 ≈ 1/√2 rotates the axes by 45°; the diagonal rays below get half the weight of the
    // straight ones.
    const double r = Radius(u, v), du = u * 0.7071 + v * 0.7071, dv = u * 0.7071 - v * 0.7071;
    const double straight = std::exp(-std::fabs(u) * 18) + std::exp(-std::fabs(v) * 18);
    const double diagonal = 0.5 * (std::exp(-std::fabs(du) * 25) + std::exp(-std::fabs(dv) * 25));
    return std::clamp((straight + diagonal) * std::max(0.0, 1 - r) + std::exp(-r * 8), 0.0, 1.0);
}

double Explosion(double u, double v) {
    // Noise stretches the radius by a factor between 0.75 and 1.05, which makes the outline
    // ragged.
    const double r = Radius(u, v) / (0.75 + 0.3 * Fractal(u, v, 11));
    return std::clamp((1 - r * r) * (0.6 + 0.6 * Fractal(u, v, 17)), 0.0, 1.0);
}

double Cloud(double u, double v) {
    const double r = Radius(u, v);
    return std::clamp((1 - r) * 1.6 * Fractal(u, v, 23), 0.0, 1.0);
}

double Smoke(double u, double v) {
    const double r = Radius(u, v);
    // A quadratic falloff that is exactly zero from r = 1 outward.
    const double fall = r >= 1 ? 0 : (1 - r) * (1 - r);
    return std::clamp(fall * (0.4 + 0.9 * Fractal(u, v, 31)), 0.0, 1.0);
}

// Six arms with two pairs of side branches each.
double Snow(double u, double v) {
    const double r = Radius(u, v);
    if (r > 0.97) return 0;
    double a = std::atan2(v, u);
    const double sector = kPi / 3;
    // The angle is folded into one 60° sector; adding 100 sectors keeps the fmod argument
    // positive.
    a = std::fmod(a + 100 * sector, sector);
    // Mirroring within the sector makes each arm symmetric, so only one half of an arm has to be
    // described.
    if (a > sector / 2) a = sector - a;
    const double along = r * std::cos(a), across = r * std::sin(a);
    double s = Edge(across - 0.05);
    for (const double at : {0.45, 0.7}) {
        // A branch leaves the arm at 60 degrees.
        const double bx = along - at, by = across;
        // t is the distance along a branch direction at 60° (cos 0.5, sin 0.866), and off is the
        // distance across it; branches are 0.22 long.
        const double t = bx * 0.5 + by * 0.866;
        const double off = std::fabs(-bx * 0.866 + by * 0.5);
        if (t > 0 && t < 0.22) s = std::max(s, Edge(off - 0.045));
    }
    // A hub of radius 0.12 joins the arms.
    return std::max(s, Edge(r - 0.12));
}

constexpr Shape kShapes[] = {Pixel,  Disk,  Square, Line,      Star,  Circle, Ring,
                             Sphere, Flare, Spark,  Explosion, Cloud, Smoke,  Snow};
static_assert(std::size(kShapes) == 14);

}  // namespace

void Particle_ShapeImage(int32_t shape, std::vector<uint8_t>& grey) {
    constexpr int32_t n = kParticleShapeSide;
    // The image is cleared first, so an out-of-range shape leaves an all-black picture of full
    // size.
    grey.assign(static_cast<size_t>(n) * n, 0);
    if (shape < 0 || shape >= static_cast<int32_t>(std::size(kShapes))) return;
    const Shape f = kShapes[shape];
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            // Pixel centres: x = 0 maps to -0.984 and x = 63 to 0.984. v grows downward, so row 0
            // is the top.
            const double u = (x + 0.5) * 2 / n - 1, v = (y + 0.5) * 2 / n - 1;
            const double a = std::clamp(f(u, v), 0.0, 1.0);
            grey[static_cast<size_t>(y) * n + x] = static_cast<uint8_t>(std::lround(a * 255));
        }
}

}  // namespace brindle
