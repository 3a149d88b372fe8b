/*
 * Builds and combines row-vector 4×4 double matrices for 3D drawing, stored so that element (r, c)
 * sits at m[4·r + c]. A translation lives in the bottom row at 12, 13 and 14. The perspective
 * builders put 1 at m[11], so w receives the view-space z. DMat_ToFloat narrows a matrix to floats
 * for uniform upload.
 */
#include "graphics/d3d_math.h"

#include <cmath>

namespace brindle {

DMat DMat_Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// r = a·b, so v·r = (v·a)·b. Mul(Translation(x, y, z), world) therefore moves a point before world
// applies.
DMat DMat_Mul(const DMat& a, const DMat& b) {
    DMat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    return r;
}

DMat DMat_Translation(double x, double y, double z) {
    DMat m = DMat_Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

DMat DMat_Scaling(double x, double y, double z) {
    DMat m = DMat_Identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

DMat DMat_RotationX(double a) {
    const double c = std::cos(a), s = std::sin(a);
    // With a = π/2, c = 0 and s = 1, so row 1 becomes (0, 0, 1, 0) and (0, 1, 0) maps to (0, 0,
    // 1): y turns towards z.
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

DMat DMat_RotationY(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

DMat DMat_RotationZ(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

DMat DMat_RotationAxis(double x, double y, double z, double a) {
    const double len = std::sqrt(x * x + y * y + z * z);
    // !(len > 0) also catches a length that is not a number, so zero, NaN and infinite axes all
    // give the identity.
    if (!(len > 0) || !std::isfinite(len)) return DMat_Identity();
    x /= len, y /= len, z /= len;
    const double c = std::cos(a), s = std::sin(a), t = 1 - c;
    return {t * x * x + c,
            t * x * y + s * z,
            t * x * z - s * y,
            0,
            t * x * y - s * z,
            t * y * y + c,
            t * y * z + s * x,
            0,
            t * x * z + s * y,
            t * y * z - s * x,
            t * z * z + c,
            0,
            0,
            0,
            0,
            1};
}

namespace {

void Normalize(double v[3]) {
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero-length vector is left unchanged rather than divided by zero.
    if (len > 0)
        for (int i = 0; i < 3; ++i) v[i] /= len;
}

void Cross(const double a[3], const double b[3], double r[3]) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

DMat DMat_LookAtLH(double ex, double ey, double ez, double tx, double ty, double tz, double ux, double uy,
                   double uz) {
    const double eye[3] = {ex, ey, ez}, up[3] = {ux, uy, uz};
    // z points from the eye to the target, x = up × z and y = z × x. The bottom row holds
    // −dot(axis, eye), so the eye maps to the origin. An up parallel to the view direction leaves
    // x and y zero and the matrix singular.
    double zaxis[3] = {tx - ex, ty - ey, tz - ez}, xaxis[3], yaxis[3];
    Normalize(zaxis);
    Cross(up, zaxis, xaxis);
    Normalize(xaxis);
    Cross(zaxis, xaxis, yaxis);
    return {xaxis[0], yaxis[0], zaxis[0], 0, xaxis[1],         yaxis[1],         zaxis[1],         0,
            xaxis[2], yaxis[2], zaxis[2], 0, -Dot(xaxis, eye), -Dot(yaxis, eye), -Dot(zaxis, eye), 1};
}

DMat DMat_OrthoLH(double w, double h, double zn, double zf) {
    DMat m{};
    m[0] = 2 / w;
    m[5] = 2 / h;
    // Depth zn maps to zn/(zf − zn) + zn/(zn − zf) = 0, and depth zf maps to (zf − zn)/(zf − zn) =
    // 1.
    m[10] = 1 / (zf - zn);
    m[14] = zn / (zn - zf);
    m[15] = 1;
    return m;
}

DMat DMat_PerspectiveLH(double w, double h, double zn, double zf) {
    DMat m{};
    m[0] = 2 * zn / w;
    m[5] = 2 * zn / h;
    // z' = z·zf/(zf − zn) + zn·zf/(zn − zf) with w = z. At z = zn, z' is 0. At z = zf, z' equals
    // zf, which gives 1 after the divide by w.
    m[10] = zf / (zf - zn);
    m[11] = 1;
    m[14] = zn * zf / (zn - zf);
    return m;
}

DMat DMat_PerspectiveFovLH(double fovy, double aspect, double zn, double zf) {
    // ys is the cotangent of half the vertical field of view: fovy = π/2 gives 1, and x is
    // narrowed by the aspect.
    const double ys = 1 / std::tan(fovy / 2);
    DMat m{};
    m[0] = ys / aspect;
    m[5] = ys;
    m[10] = zf / (zf - zn);
    m[11] = 1;
    m[14] = zn * zf / (zn - zf);
    return m;
}

DMat DMat_NormalMatrix(const DMat& m) {
    // Cofactors of the 3×3 are the inverse transpose times the determinant; the scale does not
    // matter, as normals are normalised in the shader, but the sign does.
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // A singular or non-finite 3×3 returns the input itself.
    if (det == 0 || !std::isfinite(det)) return m;
    // Multiplying the cofactors by the sign of det gives |det| times the inverse transpose.
    // Without it, a mirroring matrix would point every normal inward.
    const double s = det > 0 ? 1 : -1;
    DMat r = DMat_Identity();
    r[0] = s * (e * i - f * h), r[1] = s * (f * g - d * i), r[2] = s * (d * h - e * g);
    r[4] = s * (c * h - b * i), r[5] = s * (a * i - c * g), r[6] = s * (b * g - a * h);
    r[8] = s * (b * f - c * e), r[9] = s * (c * d - a * f), r[10] = s * (a * e - b * d);
    return r;
}

double DMat_Det(const DMat& m) {
    // Laplace expansion along row 0, with each 3×3 minor taken from rows 1–3 without column j.
    auto minor3 = [&](int c0, int c1, int c2) {
        auto at = [&](int r, int c) { return m[r * 4 + c]; };
        return at(1, c0) * (at(2, c1) * at(3, c2) - at(2, c2) * at(3, c1)) -
               at(1, c1) * (at(2, c0) * at(3, c2) - at(2, c2) * at(3, c0)) +
               at(1, c2) * (at(2, c0) * at(3, c1) - at(2, c1) * at(3, c0));
    };
    return m[0] * minor3(1, 2, 3) - m[1] * minor3(0, 2, 3) + m[2] * minor3(0, 1, 3) - m[3] * minor3(0, 1, 2);
}

bool DMat_Finite(const DMat& m) {
    for (double v : m)
        if (!std::isfinite(v)) return false;
    return true;
}

// Applied after the device projection: x is kept, y is negated, z' = 2z − w maps depth 0…1 to
// −1…1, and w/portW and w/portH are added to x and y. Since 2 clip units span portW pixels, that
// shift is half a pixel. A zero or negative port size gives no shift.
DMat DMat_ToGL(int32_t portW, int32_t portH) {
    DMat m{};
    m[0] = 1;
    m[5] = -1;
    m[10] = 2;
    m[12] = portW > 0 ? 1.0 / portW : 0;
    m[13] = portH > 0 ? 1.0 / portH : 0;
    m[14] = -1;
    m[15] = 1;
    return m;
}

Mat4 DMat_ToFloat(const DMat& m) {
    Mat4 r{};
    for (int i = 0; i < 16; ++i) r[static_cast<size_t>(i)] = static_cast<float>(m[static_cast<size_t>(i)]);
    return r;
}

}  // namespace brindle
