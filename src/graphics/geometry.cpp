#include "graphics/geometry.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "script/value.h"

namespace brindle {

namespace {

int64_t Div(int64_t a, int64_t b) {
    return b == 0 ? 0 : a / b;  // truncates towards zero
}

// The scale the region is presented at (for scale ≤ 0 the aspect-keeping one; 0 has none).
double PresentScale(int32_t clientW, int32_t clientH, int32_t regionW, int32_t regionH, double scale) {
    if (scale >= 0) return scale;
    return std::min(static_cast<double>(clientW) / std::max(regionW, 1),
                    static_cast<double>(clientH) / std::max(regionH, 1));
}

}  // namespace

Quad Quad_Place(double x, double y, double l, double t, double r, double b, double angle) {
    if (std::fabs(angle) < 0.001) return {{{x + l, y + t}, {x + r, y + t}, {x + r, y + b}, {x + l, y + b}}};
    const double c = std::cos(angle), s = std::sin(angle);
    auto turn = [&](double cx, double cy) { return Point2{x + cx * c + cy * s, y - cx * s + cy * c}; };
    return {{turn(l, t), turn(r, t), turn(r, b), turn(l, b)}};
}

Quad Quad_Image(double w, double h, double xorig, double yorig, double x, double y, double xscale,
                double yscale, double angle) {
    const double l = -xscale * xorig - 0.5, t = -yscale * yorig - 0.5;
    return Quad_Place(x, y, l, t, w * xscale + l, h * yscale + t, angle);
}

Quad Quad_Part(double w, double h, double x, double y, double xscale, double yscale, double angle) {
    return Quad_Place(x, y, -0.5, -0.5, xscale * w - 0.5, yscale * h - 0.5, angle);
}

IRect Display_PresentRect(int32_t clientW, int32_t clientH, int32_t regionW, int32_t regionH, double scale) {
    if (scale == 0) return {0, 0, clientW, clientH};
    const double s = PresentScale(clientW, clientH, regionW, regionH, scale);
    const int32_t w = Real_RoundInt(regionW * s), h = Real_RoundInt(regionH * s);
    return {static_cast<int32_t>(Div(clientW - w, 2)), static_cast<int32_t>(Div(clientH - h, 2)), w, h};
}

IPoint Mouse_WindowToRegion(double wx, double wy, int32_t clientW, int32_t clientH, int32_t regionW,
                            int32_t regionH, double scale) {
    if (scale == 0)
        return {Real_Round(wx * regionW / std::max(clientW, 1)), Real_Round(wy * regionH / std::max(clientH, 1))};
    const double s = PresentScale(clientW, clientH, regionW, regionH, scale);
    if (s == 0) return {0, 0};
    const int64_t ox = Div(clientW - Real_Round(regionW * s), 2), oy = Div(clientH - Real_Round(regionH * s), 2);
    return {Real_Round((wx - ox) / s), Real_Round((wy - oy) / s)};
}

IPoint Mouse_RegionToRoom(const ViewSlot& v, double rx, double ry) {
    if (!v.used || v.wview == 0 || v.hview == 0 || v.wport == 0 || v.hport == 0)
        return {Real_Round(rx), Real_Round(ry)};
    const double d = (rx - v.xport) * v.wview / v.wport, e = (ry - v.yport) * v.hview / v.hport;
    if (std::fabs(v.angle) < 0.01) return {Real_Round(d + v.xview), Real_Round(e + v.yview)};
    const double dd = d - v.wview / 2, ee = e - v.hview / 2, a = -v.angle * kPi / 180;
    return {Real_Round(std::cos(a) * dd + v.wview / 2 + v.xview + std::sin(a) * ee),
            Real_Round(v.hview / 2 + v.yview - dd * std::sin(a) + ee * std::cos(a))};
}

IPoint Mouse_RoomToRegion(const ViewSlot& v, double x, double y) {
    if (!v.used || v.wview == 0 || v.hview == 0 || v.wport == 0 || v.hport == 0) return {Real_Round(x), Real_Round(y)};
    const double d = (x - v.xview) * v.wport / v.wview, e = (y - v.yview) * v.hport / v.hview;
    if (std::fabs(v.angle) < 0.01) return {Real_Round(d + v.xport), Real_Round(e + v.yport)};
    const double dd = d - v.wport / 2, ee = e - v.hport / 2, a = v.angle * kPi / 180;
    return {Real_Round(std::cos(a) * dd + v.wport / 2 + v.xport + std::sin(a) * ee),
            Real_Round(v.hport / 2 + v.yport - dd * std::sin(a) + ee * std::cos(a))};
}

IPoint Mouse_RegionToWindow(double rx, double ry, int32_t clientW, int32_t clientH, int32_t regionW,
                            int32_t regionH, double scale) {
    if (scale == 0)
        return {Real_Round(rx * clientW / std::max(regionW, 1)), Real_Round(ry * clientH / std::max(regionH, 1))};
    const double s = PresentScale(clientW, clientH, regionW, regionH, scale);
    // Summed as doubles: a far-off point saturates instead of overflowing.
    const auto along = [](int32_t client, double r, int32_t region, double s) {
        return Real_Round(static_cast<double>(client / 2) + static_cast<double>(Real_Round(r * s)) -
                          static_cast<double>(Real_Round(region * s) / 2));
    };
    return {along(clientW, rx, regionW, s), along(clientH, ry, regionH, s)};
}

IPoint Mouse_ViewsRegionToRoom(const ViewTable& table, double rx, double ry) {
    bool any = false;
    IPoint p{Real_Round(rx), Real_Round(ry)};
    for (int i = kViewSlots - 1; i >= 0; --i) {
        const ViewSlot& v = table[static_cast<size_t>(i)];
        if (!v.used) continue;
        any = true;
        p = Mouse_RegionToRoom(v, rx, ry);
        if (p.x >= v.xview && p.x < v.xview + v.wview && p.y >= v.yview && p.y < v.yview + v.hview) return p;
    }
    if (!any) return {Real_Round(rx), Real_Round(ry)};
    // None holds the point: the last one tried (slot 0's mapping, whatever it is).
    return Mouse_RegionToRoom(table[0], rx, ry);
}

Mat4 Projection_View(double x, double y, double w, double h, double angle, int32_t portW, int32_t portH) {
    const double a = -angle * kPi / 180, c = std::cos(a), s = std::sin(a);
    const double cx = x + w / 2, cy = y + h / 2;
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    // View space: vx = dx·c − dy·s, vy = dx·s + dy·c. Targets are stored with their top row at
    // GL's y = 0, so y grows upwards in device coordinates here and GL's fill rule for the lower
    // edge becomes the games' rule for the top edge. The GL pixel centre sits half a pixel off a
    // whole coordinate: the shift of 1/port in device coordinates moves whole coordinates onto
    // pixel centres.
    const double sx = 2 / w, sy = 2 / h;
    const double ox = portW > 0 ? 1.0 / portW : 0, oy = portH > 0 ? 1.0 / portH : 0;
    Mat4 m{};
    // x' = sx·(c·(X−cx) − s·(Y−cy)) + ox
    m[0] = static_cast<float>(sx * c);
    m[4] = static_cast<float>(-sx * s);
    m[12] = static_cast<float>(sx * (-c * cx + s * cy) + ox);
    // y' = sy·(s·(X−cx) + c·(Y−cy)) + oy
    m[1] = static_cast<float>(sy * s);
    m[5] = static_cast<float>(sy * c);
    m[13] = static_cast<float>(sy * (-s * cx - c * cy) + oy);
    // z: the eye sits 16000 in front of z = 0, near 1, far 32000, mapped to −1…1.
    m[10] = static_cast<float>(2.0 / 31999.0);
    m[14] = static_cast<float>(2.0 * (16000.0 - 1.0) / 31999.0 - 1.0);
    m[15] = 1.0f;
    return m;
}

}  // namespace brindle
