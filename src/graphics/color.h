#pragma once
// The colour model: game colours are 0xBBGGRR integers; vertices carry device colours 0xAARRGGBB.
#include <cstdint>

namespace brindle {

constexpr int32_t c_white = 0xFFFFFF;
constexpr int32_t c_black = 0;

// Alpha byte = round(alpha·255) clamped to 0…255; red from the low byte of c.
uint32_t Color_ToDevice(int64_t c, double alpha);
// The game colour of a device colour (alpha dropped).
int32_t Color_FromDevice(uint32_t argb);
// Alpha 0…255 of a 0…1 value, rounded and clamped.
uint32_t Color_AlphaByte(double alpha);

int32_t Color_MakeHsv(double h, double s, double v);
int32_t Color_Hue(int64_t c);
int32_t Color_Saturation(int64_t c);
int32_t Color_Value(int64_t c);
// Per channel round((1 − amount)·a + amount·b), each channel keeping its low 8 bits.
int32_t Color_Merge(int64_t c1, int64_t c2, double amount);

}  // namespace brindle
