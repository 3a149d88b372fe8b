/*
 * Declares the drawing calls implemented in draw.cpp. Each takes the Graphics whose state supplies
 * depth, colour, precision and the circle table, and whose renderer receives the vertices.
 */
#pragma once
// The drawing operations on the drawing state and the renderer: shapes, user primitives and the
// textured quads. Colours here are device colours (0xAARRGGBB) unless named col (game colours).
// Without a renderer they only keep the state.
#include <cstdint>

#include "graphics/graphics.h"

namespace brindle {

// col is a game colour; together with alpha it becomes the device colour the renderer clears to.
void Draw_Clear(Graphics& g, int64_t col, double alpha);
void Draw_Point(Graphics& g, double x, double y, uint32_t c, bool offset);
void Draw_Line(Graphics& g, double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2);
void Draw_LineWidth(Graphics& g, double x1, double y1, double x2, double y2, double w, uint32_t c1, uint32_t c2);
void Draw_Rectangle(Graphics& g, double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2, uint32_t c3,
                    uint32_t c4, bool outline);
void Draw_Triangle(Graphics& g, double x1, double y1, double x2, double y2, double x3, double y3, uint32_t c1,
                   uint32_t c2, uint32_t c3, bool outline);
// Fills or outlines the ellipse in the box given by either pair of corners, with c1 at the centre
// and c2 on the rim.
void Draw_Ellipse(Graphics& g, double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2, bool outline);
void Draw_RoundRect(Graphics& g, double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2, bool outline);
// Takes no colour: shaft and head use the state colour, and the head is at most size long.
void Draw_Arrow(Graphics& g, double x1, double y1, double x2, double y2, double size);
void Draw_Button(Graphics& g, double x1, double y1, double x2, double y2, bool up);
// amount is a percentage clamped to 0..100; direction 1, 2 and 3 anchor the bar right, top and
// bottom, and any other value anchors it left.
void Draw_Healthbar(Graphics& g, double x1, double y1, double x2, double y2, double amount, int64_t backcol,
                    int64_t mincol, int64_t maxcol, int64_t direction, bool showback, bool showborder);

// User primitives.
void Prim_Begin(Graphics& g, int32_t kind, int32_t texture);
// Appends one vertex with texture coordinates to the list Prim_Begin started; vertices past the
// limit are dropped.
void Prim_Vertex(Graphics& g, double x, double y, uint32_t c, double u, double v);
// Sends the list with the kind and texture given to Prim_Begin.
void Prim_End(Graphics& g);

// Textured quads; nothing for a texture that does not exist.
void GR_Texture_Draw_Simple(Graphics& g, int32_t id, double x, double y);
void GR_Texture_Draw(Graphics& g, int32_t id, double xorig, double yorig, double x, double y, double xscale,
                     double yscale, double angle, int64_t col, double alpha);
// The general form with one colour on all four corners.
void GR_Texture_Draw_Part(Graphics& g, int32_t id, double xo, double yo, double w, double h, double x, double y,
                          double xscale, double yscale, double angle, int64_t col, double alpha);
void GR_Texture_Draw_General(Graphics& g, int32_t id, double xo, double yo, double w, double h, double x, double y,
                             double xscale, double yscale, double angle, int64_t c1, int64_t c2, int64_t c3,
                             int64_t c4, double alpha);
void GR_Texture_Draw_Pos(Graphics& g, int32_t id, double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, double alpha);
// Repeats the image over the region (xr, yr, wr, hr) along the axes whose flag is set, giving up
// past 2^20 tiles.
void GR_Texture_Draw_Tiled(Graphics& g, int32_t id, double xorig, double yorig, double x, double y, double xscale,
                           double yscale, bool htiled, bool vtiled, double xr, double yr, double wr, double hr,
                           int64_t col, double alpha);

}  // namespace brindle
