#pragma once
// Matrices of 3D drawing in the game's convention: row vectors (v' = v·M), left-handed
// coordinates, depth 0…1 in front of the camera. M[r][c] is stored at m[4·r + c], which is also
// the column-major layout GL reads for the same transform applied to column vectors.
#include <array>

#include "graphics/geometry.h"

namespace brindle {

using DMat = std::array<double, 16>;

DMat DMat_Identity();
// a × b: a is applied first.
DMat DMat_Mul(const DMat& a, const DMat& b);
DMat DMat_Translation(double x, double y, double z);
DMat DMat_Scaling(double x, double y, double z);
// Rotations by angle radians, turning y towards z (x), z towards x (y), x towards y (z), as the
// device does for a positive angle.
DMat DMat_RotationX(double a);
DMat DMat_RotationY(double a);
DMat DMat_RotationZ(double a);
// About an axis (normalised here; a zero or non-finite axis gives the identity).
DMat DMat_RotationAxis(double x, double y, double z, double a);
DMat DMat_LookAtLH(double ex, double ey, double ez, double tx, double ty, double tz, double ux, double uy,
                   double uz);
DMat DMat_OrthoLH(double w, double h, double zn, double zf);
DMat DMat_PerspectiveLH(double w, double h, double zn, double zf);
DMat DMat_PerspectiveFovLH(double fovy, double aspect, double zn, double zf);
// The inverse transpose of the upper 3×3 (normals); the 3×3 itself when it cannot be inverted.
DMat DMat_NormalMatrix(const DMat& m);
double DMat_Det(const DMat& m);
bool DMat_Finite(const DMat& m);

// From the device's clip space to GL's on a port of portW×portH pixels: y turned over (targets
// keep their top row at GL's y = 0), depth 0…1 to −1…1, and pixel centres on whole coordinates.
DMat DMat_ToGL(int32_t portW, int32_t portH);
Mat4 DMat_ToFloat(const DMat& m);

}  // namespace brindle
