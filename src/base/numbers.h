#pragma once
// Numbers every part of the runtime shares: pi and the conversions between degrees and radians.
// Game code measures angles in degrees, counter-clockwise; the maths library works in radians.
#include <numbers>

namespace brindle {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDegToRad = kPi / 180.0;
inline constexpr double kRadToDeg = 180.0 / kPi;

inline constexpr double Deg_ToRad(double degrees) {
    return degrees * kDegToRad;
}
inline constexpr double Rad_ToDeg(double radians) {
    return radians * kRadToDeg;
}

}  // namespace brindle
