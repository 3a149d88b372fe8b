/*
 * Draws the current room each step and supplies the sprite and background drawing helpers.
 * Draw_Room blocks re-entry and hands off to DrawRoomNow. DrawRoomNow sorts instances and tiles,
 * fills the graphics view table, then for each visible view (or the whole room when views are off)
 * sets the viewport and projection and calls DrawView. DrawView clears to the room colour, draws
 * the back layers, merges particle systems, instances and tiles by depth, then draws the
 * foreground layers and the cursor sprite. Anything run during drawing may replace or clear
 * game.world.room, so the room pointer is read again after each stage and drawing stops once it is
 * gone.
 */
#include "graphics/room_draw.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "game/game.h"
#include "graphics/d3d_state.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/particle_system.h"
#include "platform/platform.h"
#include "script/number_text.h"
#include "world/events.h"
#include "world/object.h"

namespace brindle {

namespace {

// A room-space rectangle around what a view can show; it is used to cull tiles and to size tiled
// backgrounds.
struct RectD {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Every entry is reset first, so hidden views, views beyond room.r_view and all views of a room
// with views off stay unset; room views past views.size() are dropped.
void FillViewTable(ViewTable& views, const CRoom& room) {
    views = {};
    if (!room.r_enableviews) return;
    for (size_t i = 0; i < room.r_view.size() && i < views.size(); ++i) {
        const CView& v = room.r_view[i];
        if (!v.visible) continue;
        views[i] = {true, double(v.xview), double(v.yview), double(v.wview), double(v.hview),
                      double(v.xport), double(v.yport), double(v.wport), double(v.hport), v.angle};
    }
}

// Draws the backgrounds of one layer (foreground or back) in room order, each tiled over r; a
// background whose lookup fails is skipped.
void DrawLayers(Game& game, Graphics& g, const CRoom& room, const RectD& r, bool foreground) {
    if (!g.backgroundFrame) return;
    for (const CBack& b : room.r_background) {
        if (!b.visible || b.foreground != foreground) continue;
        Frame f;
        if (!g.backgroundFrame(game, b.index, f)) continue;
        GR_Texture_Draw_Tiled(g, f.texture, 0, 0, b.x, b.y, b.xscale, b.yscale, b.htiled, b.vtiled, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, b.blend, b.alpha);
    }
}

void DrawTile(Game& game, Graphics& g, const RTile& t, const RectD& r) {
    // The scaled tile rectangle is put in order so that flipped tiles still cull correctly: a tile
    // at x 100 with w 32 and xscale -1 spans 68 to 100.
    double l = t.x, rt = t.x + t.w * t.xscale, tp = t.y, bt = t.y + t.h * t.yscale;
    if (l > rt) std::swap(l, rt);
    if (tp > bt) std::swap(tp, bt);
    if (rt < r.left || bt < r.top || l > r.right || tp > r.bottom) return;
    Frame f;
    if (!g.backgroundFrame || !g.backgroundFrame(game, t.index, f)) return;
    GR_Texture_Draw_Part(g, f.texture, t.xo, t.yo, t.w, t.h, t.x, t.y, t.xscale, t.yscale, 0, t.blend, t.alpha);
}

void DrawInstance(Game& game, CInstance* inst) {
    int32_t owner = 0;
    // When Event_Find finds a draw event for the instance's object, it runs with the instance as
    // both self and other in place of the default sprite drawing.
    if (Event_Find(game, inst->i_objectindex, ev_draw, 0, &owner)) {
        Event_PerformSelf(game, inst, inst, ev_draw, 0);
        return;
    }
    Instance_DrawDefault(game, *inst);
}

// Particle systems, instances and tiles by depth, highest first; on equal depths the particle
// systems go first, then the instance, then the tile.
void DrawMerged(Game& game, Graphics& g, const RectD& r) {
    // i and j index the sorted instances and tiles; d is the next particle depth, and a d at or
    // below -1e8 counts as no particle depth left.
    size_t i = 0, j = 0;
    double d = Particle_TopDepth(game);
    while (true) {
        // Read again on every pass because a draw event may have replaced or ended the room; i and
        // j then carry on into the new room's lists.
        CRoom* room = game.world.room;
        if (!room) return;
        const bool instLeft = i < room->r_instance.size(), tileLeft = j < room->r_tile.size();
        if (!instLeft && !tileLeft && !(d > -1e8)) return;
        CInstance* inst = instLeft ? room->r_instance[i].get() : nullptr;
        // Marked and invisible instances, and invisible tiles, are stepped over without drawing.
        if (inst && (inst->i_marked || !inst->i_visible)) {
            ++i;
            continue;
        }
        if (tileLeft && !room->r_tile[j].visible) {
            ++j;
            continue;
        }
        // Particles win ties: with d 0 and an instance at depth 0, the systems at 0 draw first.
        // The depth written to the state is capped at 11000, so nothing merged reaches the back
        // layers' 12000.
        if (d > -1e8 && (!inst || d >= inst->i_depth) && (!tileLeft || d >= room->r_tile[j].depth)) {
            g.state.depth = std::min(d, 11000.0);
            Particle_DrawDepth(game, d);
            d = Particle_NextDepth(game, d);
        } else if (!inst || (tileLeft && room->r_tile[j].depth > inst->i_depth)) {
            const RTile tile = room->r_tile[j++];
            g.state.depth = std::min(tile.depth, 11000.0);
            DrawTile(game, g, tile, r);
        } else {
            ++i;
            g.state.depth = std::min(inst->i_depth, 11000.0);
            DrawInstance(game, inst);
        }
    }
}

// Depths per view: back layers at 12000, merged items at 11000 or less, foreground layers at
// -12000, the cursor at -13000, then 0 for drawing outside the room pass. Expects a room;
// Draw_Room checks for one.
void DrawView(Game& game, Graphics& g, const RectD& r) {
    CRoom* room = game.world.room;
    if (room->r_showcolor) Draw_Clear(g, room->r_color, 1);
    g.state.depth = 12000;
    DrawLayers(game, g, *room, r, false);
    DrawMerged(game, g, r);
    // Drawing may have cleared the room, and the foreground pass is then skipped.
    room = game.world.room;
    if (!room) return;
    g.state.depth = -12000;
    DrawLayers(game, g, *room, r, true);
    g.state.depth = -13000;
    const int32_t cursor = game.world.cursor_sprite;
    // The cursor sprite goes at the mouse's room point: window position to region, then through
    // this draw's view table to the room.
    if (cursor >= 0 && g.spriteExists && g.spriteExists(game, cursor)) {
        const WindowState& w = g.window;
        const platform::Size c = Window_ClientSize(g);
        const IPoint r = Mouse_WindowToRegion(game.world.input.window_mouse_x, game.world.input.window_mouse_y,
                                              c.w, c.h, w.regionW, w.regionH, w.regionScale);
        const IPoint m = Mouse_ViewsRegionToRoom(g.views, static_cast<double>(r.x), static_cast<double>(r.y));
        Sprite_DrawSimple(game, cursor, 0, static_cast<double>(m.x), static_cast<double>(m.y));
    }
    g.state.depth = 0;
}

// A caption label shows as text when it is a string, otherwise as its number formatted like any
// real.
std::string CaptionText(const RValue& v) {
    return v.isString() ? v.str() : Real_ToString(v.val);
}

// The room's caption, followed by the score, lives and health the game chose to show.
std::string WindowCaption(const World& w, const CRoom& room) {
    const CaptionDisplay& c = w.caption_display;
    std::string caption = room.r_caption;
    const auto append = [&caption](const RValue& label, double value) {
        caption += ' ';
        caption += CaptionText(label);
        caption += Real_ToString(value);
    };
    // The score shows only once set or above zero; health is rounded first, so 72.6 becomes 73.
    if (RValue_IsTrue(c.show_score) && (c.score_set || w.score > 0)) append(c.caption_score, w.score);
    if (RValue_IsTrue(c.show_lives)) append(c.caption_lives, w.lives);
    if (RValue_IsTrue(c.show_health)) append(c.caption_health, std::round(w.health));
    return caption;
}

void SetCaption(Game& game, Graphics& g, const CRoom& room) {
    std::string caption = WindowCaption(game.world, room);
    // The window is told only when the caption text changes, and only when a window exists.
    if (caption == g.window.caption) return;
    g.window.caption = std::move(caption);
    if (g.win) g.win->SetCaption(g.window.caption);
}

}  // namespace

namespace {

void DrawRoomNow(Game& game, Graphics& g);

}  // namespace

// Builds its own view table from the room instead of reading g.views, which holds the views of the
// last draw, so the result follows the room's views as they are now.
bool Mouse_WindowToRoomNow(Game& game, double wx, double wy, double& x, double& y) {
    const Graphics* g = game.graphics.get();
    if (!g || !g->platform || !g->renderer) return false;
    ViewTable views{};
    if (game.world.room) FillViewTable(views, *game.world.room);
    const WindowState& w = g->window;
    const platform::Size c = Window_ClientSize(*g);
    const IPoint r = Mouse_WindowToRegion(wx, wy, c.w, c.h, w.regionW, w.regionH, w.regionScale);
    const IPoint m = Mouse_ViewsRegionToRoom(views, static_cast<double>(r.x), static_cast<double>(r.y));
    x = static_cast<double>(m.x);
    y = static_cast<double>(m.y);
    return true;
}

void Draw_Room(Game& game) {
    Graphics& g = Graphics_Of(game);
    // The drawing flag turns away a nested call made while the room is being drawn, and it is
    // cleared both on return and when an exception passes through.
    if (g.drawing || !game.world.room) return;
    g.drawing = true;
    try {
        DrawRoomNow(game, g);
    } catch (...) {
        g.drawing = false;
        throw;
    }
    g.drawing = false;
}

namespace {

void DrawRoomNow(Game& game, Graphics& g) {
    CRoom* room = game.world.room;
    // Instances and tiles are sorted before merging; DrawMerged relies on that order.
    room->SortInstances();
    room->SortTiles();
    FillViewTable(g.views, *room);
    Renderer* rd = g.renderer.get();
    if (room->r_enableviews) {
        // With views on, the whole region is cleared to the window colour once, before any view is
        // drawn.
        if (room->r_clearViewBackground && rd) {
            rd->ResetView();
            Draw_Clear(g, g.window.color, 1);
        }
        for (int32_t i = 0; i < kRoomViews; ++i) {
            room = game.world.room;
            if (!room) break;
            // Copied, so this view's values stay fixed even if a draw event edits r_view while the
            // view is drawn.
            const CView v = room->r_view[static_cast<size_t>(i)];
            if (!v.visible) continue;
            // Names the view being drawn for the code run during it; both values go back to 0
            // after drawing.
            game.world.view_current = i;
            g.viewCurrent = i;
            if (rd) {
                rd->SetViewport(v.xport, v.yport, v.wport, v.hport);
                GR_D3D_SetViewProjection(g, v.xview, v.yview, v.wview, v.hview, v.angle, v.wport, v.hport);
                GR_D3D_ClearDepth(g);
            }
            RectD r{double(v.xview), double(v.yview), double(v.xview + v.wview), double(v.yview + v.hview)};
            // A turned view widens the culling rectangle by half the other side on each edge: a
            // 640x480 view at 0,0 culls against -240,-320 to 880,800.
            if (std::fabs(v.angle) >= 0.01)
                r = {double(v.xview - v.hview / 2), double(v.yview - v.wview / 2),
                     double(v.xview + v.wview + v.hview / 2), double(v.yview + v.hview + v.wview / 2)};
            DrawView(game, g, r);
        }
        if (rd) rd->ResetView();
    } else {
        // Without views the room is drawn as view 0, covering the room at its own size.
        game.world.view_current = 0;
        g.viewCurrent = 0;
        if (rd) {
            rd->SetViewport(0, 0, room->r_width, room->r_height);
            GR_D3D_SetViewProjection(g, 0, 0, room->r_width, room->r_height, 0, room->r_width, room->r_height);
            GR_D3D_ClearDepth(g);
        }
        DrawView(game, g, {0, 0, double(room->r_width), double(room->r_height)});
    }
    // The caption comes from whichever room exists after drawing.
    if (game.world.room) SetCaption(game, g, *game.world.room);
    game.world.view_current = 0;
    g.viewCurrent = 0;
}

}  // namespace

void Sprite_DrawSimple(Game& game, int32_t spr, int32_t subimg, double x, double y) {
    Graphics& g = Graphics_Of(game);
    Frame f;
    if (!g.spriteFrame || !g.spriteFrame(game, spr, subimg, f)) return;
    // The frame's origin is subtracted so that the origin lands on (x, y); no scaling or blending
    // is applied.
    GR_Texture_Draw_Simple(g, f.texture, x - f.xorig, y - f.yorig);
}

void Sprite_Draw(Game& game, int32_t spr, int32_t subimg, double x, double y, double xscale, double yscale,
                 double angleDeg, int64_t col, double alpha) {
    Graphics& g = Graphics_Of(game);
    Frame f;
    if (!g.spriteFrame || !g.spriteFrame(game, spr, subimg, f)) return;
    // The angle is turned into radians; the origin is passed so that scaling and turning happen
    // about it.
    GR_Texture_Draw(g, f.texture, f.xorig, f.yorig, x, y, xscale, yscale, angleDeg * kPi / 180, col, alpha);
}

int32_t Sprite_Subimage(const CInstance* self, double subimg) {
    // Rounded and clamped to the int32 range; a negative result with a calling instance means that
    // instance's own subimage, so -1 draws its current frame.
    const auto s = static_cast<int32_t>(std::clamp<int64_t>(Real_Round(subimg), INT32_MIN, INT32_MAX));
    if (s >= 0 || !self) return s;
    return Instance_Subimage(*self);
}

int32_t Instance_Subimage(const CInstance& inst) {
    if (std::isnan(inst.i_imageindex)) return 0;
    // Clamped to ±1e9 before the floor so a huge image_index still converts: 2.7 gives 2 and -0.5
    // gives -1.
    return static_cast<int32_t>(std::floor(std::clamp(inst.i_imageindex, -1e9, 1e9)));
}

void Background_DrawSimple(Game& game, int32_t back, double x, double y) {
    Graphics& g = Graphics_Of(game);
    Frame f;
    if (!g.backgroundFrame || !g.backgroundFrame(game, back, f)) return;
    GR_Texture_Draw_Simple(g, f.texture, x, y);
}

void Background_DrawTiled(Game& game, int32_t back, double x, double y, double xscale, double yscale,
                          int64_t col, double alpha) {
    Graphics& g = Graphics_Of(game);
    Frame f;
    if (!g.backgroundFrame || !g.backgroundFrame(game, back, f)) return;
    const CRoom* room = game.world.room;
    // Tiles over the room's area, or over a zero area when there is no room.
    const double w = room ? room->r_width : 0, h = room ? room->r_height : 0;
    GR_Texture_Draw_Tiled(g, f.texture, 0, 0, x, y, xscale, yscale, true, true, 0, 0, w, h, col, alpha);
}

void Instance_DrawDefault(Game& game, const CInstance& inst) {
    Graphics& g = Graphics_Of(game);
    if (inst.i_spriteindex < 0 || !g.spriteFrame) return;
    const int32_t sub = Instance_Subimage(inst);
    // Only a fully default transform (scale 1, angle 0, white blend, alpha 1) takes the simpler
    // draw.
    if (inst.i_imagescalex != 1 || inst.i_imagescaley != 1 || inst.i_imageangle != 0 ||
        inst.i_imageblend != 0xFFFFFF || inst.i_imagealpha != 1)
        Sprite_Draw(game, inst.i_spriteindex, sub, inst.i_x, inst.i_y, inst.i_imagescalex, inst.i_imagescaley,
                    inst.i_imageangle, inst.i_imageblend, inst.i_imagealpha);
    else
        Sprite_DrawSimple(game, inst.i_spriteindex, sub, inst.i_x, inst.i_y);
}

}  // namespace brindle
