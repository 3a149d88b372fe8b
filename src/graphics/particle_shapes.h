#pragma once
// The fourteen built-in particle shapes: pixel, disk, square, line, star, circle, ring, sphere,
// flare, spark, explosion, cloud, smoke and snowflake, as grey pictures (white is opaque) that
// become white images whose alpha is the grey level, with the origin in the middle.
#include <cstdint>
#include <vector>

namespace brindle {

constexpr int32_t kParticleShapeSide = 64;

// The grey picture of shape 0…13, side × side bytes, top row first (all black for another shape).
void Particle_ShapeImage(int32_t shape, std::vector<uint8_t>& grey);

}  // namespace brindle
