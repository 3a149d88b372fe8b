#pragma once
// Pure geometry of drawing and display: the corners of textured quads, the presented rectangle of
// the region in the window, mouse mapping between window, region and room, and the view
// projection. No GL here, so every rule is testable as a table.
#include <array>
#include <cstdint>

namespace brindle {

struct Point2 {
    double x = 0, y = 0;
    bool operator==(const Point2&) const = default;
};

// Four corners: top-left, top-right, bottom-right, bottom-left.
using Quad = std::array<Point2, 4>;

// Local corners (l, t, r, b) placed at (x, y), turned counter-clockwise on screen by angle
// (radians) about (x, y) unless |angle| < 0.001.
Quad Quad_Place(double x, double y, double l, double t, double r, double b, double angle);
// The whole-image quad of an image w×h with its origin at (x, y), scaled and turned.
Quad Quad_Image(double w, double h, double xorig, double yorig, double x, double y, double xscale,
                double yscale, double angle);
// A part w×h of an image, its top-left at (x, y), scaled and turned.
Quad Quad_Part(double w, double h, double x, double y, double xscale, double yscale, double angle);

struct IRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const IRect&) const = default;
};

// Where the region regionW×regionH lands in a client area clientW×clientH for a region scale
// (0 stretches, < 0 keeps the aspect ratio at the largest size, > 0 a fixed factor).
IRect Display_PresentRect(int32_t clientW, int32_t clientH, int32_t regionW, int32_t regionH, double scale);

// One slot of the view table used for mouse mapping.
struct ViewSlot {
    bool used = false;
    double xview = 0, yview = 0, wview = 0, hview = 0;
    double xport = 0, yport = 0, wport = 0, hport = 0;
    double angle = 0;
};
constexpr int kViewSlots = 32;
using ViewTable = std::array<ViewSlot, kViewSlots>;

struct IPoint {
    int64_t x = 0, y = 0;
    bool operator==(const IPoint&) const = default;
};

// Window (client-relative) → region.
IPoint Mouse_WindowToRegion(double wx, double wy, int32_t clientW, int32_t clientH, int32_t regionW,
                            int32_t regionH, double scale);
// Region → room through a view slot (the region point itself when the slot does not map).
IPoint Mouse_RegionToRoom(const ViewSlot& v, double rx, double ry);
// Room → region through a view slot, the inverse of the above.
IPoint Mouse_RoomToRegion(const ViewSlot& v, double x, double y);
// Region → window (client-relative).
IPoint Mouse_RegionToWindow(double rx, double ry, int32_t clientW, int32_t clientH, int32_t regionW,
                            int32_t regionH, double scale);
// Room point under a region point through the views: slots from 31 down to 0, the first whose view
// holds the room point; with no used slot, the region point.
IPoint Mouse_ViewsRegionToRoom(const ViewTable& table, double rx, double ry);

// Column-major 4×4 matrix for GL.
using Mat4 = std::array<float, 16>;

// The default view projection: room rectangle (x, y, w, h) turned by angle (degrees) about its
// centre, onto a viewport of portW×portH pixels. Pixel centres lie on whole room coordinates, as
// the games expect, so a vertex at (px − 0.5) lands on pixel px's left edge.
Mat4 Projection_View(double x, double y, double w, double h, double angle, int32_t portW, int32_t portH);

}  // namespace brindle
