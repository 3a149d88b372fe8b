// Window, display and screen functions: the window's geometry and options, the region and its
// scale, mouse positions through the window and the views, and redrawing and saving the screen.
#include <algorithm>

#include "game/game.h"
#include "graphics/display.h"
#include "graphics/room_draw.h"
#include "platform/platform.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/run.h"

namespace brindle {

namespace {

// Every handler below gets the game's Graphics through this and returns early, leaving the result
// untouched, when the pointer is null.
Graphics* G(CallContext& ctx) {
    return &Graphics_Of(ctx.game);
}

// Window and display positions and sizes stay far enough inside 32 bits to be added and subtracted.
constexpr int32_t kPixelLimit = 1000000000;

// Defines a setter and a getter for one boolean window field. The setter calls Window_Capture
// before the field changes, so that call still sees the old value, then runs the apply statement
// with g in scope. The getter reports 1 or 0, and the setter never writes a result.
#define WINDOW_FLAG(name, field, apply)                                         \
    void F_window_set_##name(CallContext& ctx, int, const RValue* a, RValue&) { \
        Graphics* g = G(ctx);                                                   \
        if (!g) return;                                                         \
        Window_Capture(*g);                                                     \
        g->window.field = Arg_Flag(a[0]);                                       \
        apply;                                                                  \
    }                                                                           \
    void F_window_get_##name(CallContext& ctx, int, const RValue*, RValue& r) { \
        if (Graphics* g = G(ctx)) r.setReal(g->window.field ? 1 : 0);           \
    }

// Five flags re-apply the whole window through Window_Apply. The visible flag instead shows or
// hides the platform window directly, and only when one exists.
WINDOW_FLAG(fullscreen, fullscreen, Window_Apply(*g))
WINDOW_FLAG(showborder, showborder, Window_Apply(*g))
WINDOW_FLAG(showicons, showicons, Window_Apply(*g))
WINDOW_FLAG(stayontop, stayontop, Window_Apply(*g))
WINDOW_FLAG(sizeable, sizeable, Window_Apply(*g))
WINDOW_FLAG(visible, visible, if (g->win) { g->window.visible ? g->win->Show() : g->win->Hide(); })

void F_window_set_caption(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    // The caption is kept in window state even when g->win is null, so window_get_caption still
    // reports it.
    g->window.caption = Arg_Str(a[0]);
    if (g->win) g->win->SetCaption(g->window.caption);
}

void F_window_get_caption(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setString(g->window.caption);
}

void F_window_set_cursor(CallContext& ctx, int, const RValue* a, RValue&) {
    // Arg_Clamp keeps every coordinate and size in this file within ±kPixelLimit. For example,
    // 1000000000 + 1000000000 = 2000000000 still fits below INT32_MAX, 2147483647.
    if (Graphics* g = G(ctx)) Window_SetCursor(*g, Arg_Clamp(a[0], -kPixelLimit, kPixelLimit));
}

void F_window_get_cursor(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(g->window.cursor);
}

void F_window_set_color(CallContext& ctx, int, const RValue* a, RValue&) {
    // The colour is only stored. No window call is made here.
    if (Graphics* g = G(ctx)) g->window.color = Arg_Colour(a[0]);
}

void F_window_get_color(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(g->window.color);
}

void F_window_set_position(CallContext& ctx, int, const RValue* a, RValue&) {
    // Both coordinates are clamped separately, so an out-of-range x does not affect y.
    if (Graphics* g = G(ctx))
        Window_SetPosition(*g, Arg_Clamp(a[0], -kPixelLimit, kPixelLimit),
                           Arg_Clamp(a[1], -kPixelLimit, kPixelLimit));
}

void F_window_set_size(CallContext& ctx, int, const RValue* a, RValue&) {
    // Negative sizes pass the clamp unchanged. Window_SetSize receives whatever lies in
    // ±kPixelLimit.
    if (Graphics* g = G(ctx))
        Window_SetSize(*g, Arg_Clamp(a[0], -kPixelLimit, kPixelLimit),
                       Arg_Clamp(a[1], -kPixelLimit, kPixelLimit));
}

void F_window_set_rectangle(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    // Arguments are x, y, width and height. The position is applied before the size, through the
    // same calls as window_set_position and window_set_size.
    Window_SetPosition(*g, Arg_Clamp(a[0], -kPixelLimit, kPixelLimit),
                       Arg_Clamp(a[1], -kPixelLimit, kPixelLimit));
    Window_SetSize(*g, Arg_Clamp(a[2], -kPixelLimit, kPixelLimit),
                   Arg_Clamp(a[3], -kPixelLimit, kPixelLimit));
}

void F_window_center(CallContext& ctx, int, const RValue*, RValue&) {
    if (Graphics* g = G(ctx)) Window_Center(*g);
}

void F_window_default(CallContext& ctx, int, const RValue*, RValue&) {
    if (Graphics* g = G(ctx)) Window_Default(*g);
}

// These four getters report the client area recorded in window state. They do not query the
// platform window.
void F_window_get_x(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(g->window.clientX);
}
void F_window_get_y(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(g->window.clientY);
}
void F_window_get_width(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(g->window.clientW);
}
void F_window_get_height(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(g->window.clientH);
}

void F_window_set_region_size(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    // The third argument is a flag passed through to Window_SetRegionSize.
    Window_SetRegionSize(*g, Arg_Clamp(a[0], -kPixelLimit, kPixelLimit),
                         Arg_Clamp(a[1], -kPixelLimit, kPixelLimit), Arg_Flag(a[2]));
    // The renderer gets regionW and regionH read back from window state, so it uses whatever
    // values Window_SetRegionSize stored, not the raw arguments.
    if (g->renderer) g->renderer->SetRegion(g->window.regionW, g->window.regionH);
}

void F_window_get_region_width(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(g->window.regionW);
}
void F_window_get_region_height(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(g->window.regionH);
}

void F_window_set_region_scale(CallContext& ctx, int, const RValue* a, RValue&) {
    // Unlike the region size, a new scale is not pushed to the renderer here.
    if (Graphics* g = G(ctx)) Window_SetRegionScale(*g, Arg_Real(a[0]), Arg_Flag(a[1]));
}

void F_window_get_region_scale(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(g->window.regionScale);
}

// Maps the stored window-relative mouse position into region coordinates, using the current client
// size together with the region's size and scale.
IPoint RegionMouse(Game& game, Graphics& g) {
    const InputState& in = game.world.input;
    const platform::Size c = Window_ClientSize(g);
    return Mouse_WindowToRegion(in.window_mouse_x, in.window_mouse_y, c.w, c.h, g.window.regionW, g.window.regionH,
                                g.window.regionScale);
}

// Reads the input state directly, so it needs no Graphics and reports a value even when G would be
// null.
void F_window_mouse_get_x(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setReal(ctx.game.world.input.window_mouse_x);
}
void F_window_mouse_get_y(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setReal(ctx.game.world.input.window_mouse_y);
}

// Stores the new position in the input state at once, so later reads in the same step see it. The
// system pointer moves only when a platform window exists.
void SetMouse(Game& game, Graphics& g, double wx, double wy) {
    // A room or view position of any size puts the mouse at most this far off the window.
    wx = std::clamp(wx, double{-kPixelLimit}, double{kPixelLimit});
    wy = std::clamp(wy, double{-kPixelLimit}, double{kPixelLimit});
    game.world.input.window_mouse_x = wx;
    game.world.input.window_mouse_y = wy;
    // The clamp above keeps the casts in int32_t range. The cast truncates toward zero, so 10.7
    // becomes 10 and -3.9 becomes -3.
    if (g.win) g.win->SetMousePosition(static_cast<int32_t>(wx), static_cast<int32_t>(wy));
}

void F_window_mouse_set(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx))
        SetMouse(ctx.game, *g, Arg_Clamp(a[0], -kPixelLimit, kPixelLimit),
                 Arg_Clamp(a[1], -kPixelLimit, kPixelLimit));
}

// An index that is negative or at least kViewSlots yields a static default ViewSlot instead of
// reading past g.views. The returned reference stays valid for the program's lifetime.
const ViewSlot& Slot(Graphics& g, const RValue& v) {
    static const ViewSlot kNone;
    const int64_t i = Arg_Int(v);
    return (i >= 0 && i < kViewSlots) ? g.views[static_cast<size_t>(i)] : kNone;
}

void F_window_view_mouse_get_x(CallContext& ctx, int, const RValue* a, RValue& r) {
    Graphics* g = G(ctx);
    if (!g) return;
    const IPoint p = RegionMouse(ctx.game, *g);
    // Goes window → region → room through the chosen view. Both coordinates are computed, and only
    // x is returned.
    r.setReal(static_cast<double>(Mouse_RegionToRoom(Slot(*g, a[0]), p.x, p.y).x));
}
void F_window_view_mouse_get_y(CallContext& ctx, int, const RValue* a, RValue& r) {
    Graphics* g = G(ctx);
    if (!g) return;
    const IPoint p = RegionMouse(ctx.game, *g);
    r.setReal(static_cast<double>(Mouse_RegionToRoom(Slot(*g, a[0]), p.x, p.y).y));
}

// Runs the reverse of the view mouse getters, room → region → window, then moves the mouse through
// SetMouse with its clamp.
void PutMouseAtRoom(Game& game, Graphics& g, const ViewSlot& v, double x, double y) {
    const IPoint rp = Mouse_RoomToRegion(v, x, y);
    const platform::Size c = Window_ClientSize(g);
    const IPoint wp =
        Mouse_RegionToWindow(rp.x, rp.y, c.w, c.h, g.window.regionW, g.window.regionH, g.window.regionScale);
    SetMouse(game, g, static_cast<double>(wp.x), static_cast<double>(wp.y));
}

void F_window_view_mouse_set(CallContext& ctx, int, const RValue* a, RValue&) {
    if (Graphics* g = G(ctx)) PutMouseAtRoom(ctx.game, *g, Slot(*g, a[0]), Arg_Real(a[1]), Arg_Real(a[2]));
}

void F_window_views_mouse_get_x(CallContext& ctx, int, const RValue*, RValue& r) {
    Graphics* g = G(ctx);
    if (!g) return;
    const IPoint p = RegionMouse(ctx.game, *g);
    // Passes all view slots to Mouse_ViewsRegionToRoom, which chooses how the views are used.
    r.setReal(static_cast<double>(Mouse_ViewsRegionToRoom(g->views, p.x, p.y).x));
}
void F_window_views_mouse_get_y(CallContext& ctx, int, const RValue*, RValue& r) {
    Graphics* g = G(ctx);
    if (!g) return;
    const IPoint p = RegionMouse(ctx.game, *g);
    r.setReal(static_cast<double>(Mouse_ViewsRegionToRoom(g->views, p.x, p.y).y));
}

void F_window_views_mouse_set(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    // The mouse is placed through the first slot with used set, in array order. With no used slot
    // it goes through a default ViewSlot.
    const ViewSlot* first = nullptr;
    for (const ViewSlot& v : g->views)
        if (v.used && !first) first = &v;
    static const ViewSlot kNone;
    PutMouseAtRoom(ctx.game, *g, first ? *first : kNone, Arg_Real(a[0]), Arg_Real(a[1]));
}

void F_display_get_width(CallContext& ctx, int, const RValue*, RValue& r) {
    // These getters report the fields of Display_Current.
    if (Graphics* g = G(ctx)) r.setReal(Display_Current(*g).w);
}
void F_display_get_height(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(Display_Current(*g).h);
}
void F_display_get_colordepth(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(Display_Current(*g).bpp);
}
void F_display_get_frequency(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(Display_Current(*g).hz);
}

// A display mode is only ever shown while the window is full screen (the desktop keeps its own),
// so these choose the mode for full screen; 1 when the screen has such a mode.
void SetMode(CallContext& ctx, RValue& r, platform::DisplayMode m, bool testOnly) {
    // With no Graphics, r is left unchanged. Otherwise it holds Display_SetMode's result.
    if (Graphics* g = G(ctx)) r.setReal(Display_SetMode(*g, m, testOnly));
}
void F_display_set_size(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Only w and h are given. The other DisplayMode fields keep their default member values.
    SetMode(
        ctx, r,
        {.w = Arg_Clamp(a[0], -kPixelLimit, kPixelLimit), .h = Arg_Clamp(a[1], -kPixelLimit, kPixelLimit)},
        false);
}
void F_display_set_colordepth(CallContext& ctx, int, const RValue* a, RValue& r) {
    SetMode(ctx, r, {.bpp = Arg_Clamp(a[0], -kPixelLimit, kPixelLimit)}, false);
}
void F_display_set_frequency(CallContext& ctx, int, const RValue* a, RValue& r) {
    SetMode(ctx, r, {.hz = Arg_Clamp(a[0], -kPixelLimit, kPixelLimit)}, false);
}
void F_display_set_all(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The argument order is width, height, frequency, colour depth: a[2] goes to hz and a[3] to
    // bpp.
    SetMode(ctx, r,
            {.w = Arg_Clamp(a[0], -kPixelLimit, kPixelLimit),
             .h = Arg_Clamp(a[1], -kPixelLimit, kPixelLimit),
             .bpp = Arg_Clamp(a[3], -kPixelLimit, kPixelLimit),
             .hz = Arg_Clamp(a[2], -kPixelLimit, kPixelLimit)},
            false);
}
void F_display_test_all(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Same argument mapping as display_set_all, with testOnly set to true.
    SetMode(ctx, r,
            {.w = Arg_Clamp(a[0], -kPixelLimit, kPixelLimit),
             .h = Arg_Clamp(a[1], -kPixelLimit, kPixelLimit),
             .bpp = Arg_Clamp(a[3], -kPixelLimit, kPixelLimit),
             .hz = Arg_Clamp(a[2], -kPixelLimit, kPixelLimit)},
            true);
}

void F_display_reset(CallContext& ctx, int argc, const RValue* a, RValue& r) {
    // The registry entry has argument count -1, so argc is checked here. Without an argument the
    // request is made with 0. The result is always 0, even without Graphics.
    if (Graphics* g = G(ctx)) Display_RequestReset(*g, argc > 0 ? Arg_Int(a[0]) : 0);
    r.setReal(0);
}

// The client area's top-left on the screen: the screen's corner while full screen.
int32_t ClientX(const Graphics& g) {
    return g.window.fullscreen ? 0 : g.window.clientX;
}
int32_t ClientY(const Graphics& g) {
    return g.window.fullscreen ? 0 : g.window.clientY;
}

void F_display_mouse_get_x(CallContext& ctx, int, const RValue*, RValue& r) {
    // For example, a windowed client at (100, 50) with the window mouse at (10, 20) gives (110,
    // 70). Full screen gives (10, 20).
    if (Graphics* g = G(ctx)) r.setReal(ClientX(*g) + ctx.game.world.input.window_mouse_x);
}
void F_display_mouse_get_y(CallContext& ctx, int, const RValue*, RValue& r) {
    if (Graphics* g = G(ctx)) r.setReal(ClientY(*g) + ctx.game.world.input.window_mouse_y);
}
void F_display_mouse_set(CallContext& ctx, int, const RValue* a, RValue&) {
    // This is the inverse of the display mouse getters. Display (110, 70) with the client at (100,
    // 50) sets the window mouse to (10, 20). The difference of two clamped values stays within
    // ±2000000000 before SetMouse clamps it again.
    if (Graphics* g = G(ctx))
        SetMouse(ctx.game, *g, Arg_Clamp(a[0], -kPixelLimit, kPixelLimit) - ClientX(*g),
                 Arg_Clamp(a[1], -kPixelLimit, kPixelLimit) - ClientY(*g));
}

void F_set_synchronization(CallContext& ctx, int, const RValue* a, RValue&) {
    Graphics* g = G(ctx);
    if (!g) return;
    // The flag is kept even without a window. When one exists, it becomes a swap interval of 1 or
    // 0.
    g->vsync = Arg_Flag(a[0]);
    if (g->win) g->win->SetSwapInterval(g->vsync ? 1 : 0);
}

void F_set_automatic_draw(CallContext& ctx, int, const RValue* a, RValue&) {
    // The same flag is written both to Graphics and to the world's Run_AutoDraw. This handler
    // reaches Graphics through Graphics_Of without the null check used elsewhere.
    Graphics_Of(ctx.game).automaticDraw = Arg_Flag(a[0]);
    ctx.game.world.Run_AutoDraw = Arg_Flag(a[0]);
}

void F_screen_redraw(CallContext& ctx, int, const RValue*, RValue&) {
    // Draws the room and then presents it. screen_refresh below only presents what is already
    // drawn.
    Run_DrawRoom(ctx.game);
    Graphics_Present(ctx.game);
}

void F_screen_refresh(CallContext& ctx, int, const RValue*, RValue&) {
    Graphics_Present(ctx.game);
}

// Waits for the next refresh of the display, on the game's clock (a headless run's virtual clock
// moves on to the next 60th of a second).
void F_screen_wait_vsync(CallContext& ctx, int, const RValue*, RValue&) {
    Graphics* g = G(ctx);
    if (!g || !g->platform) return;
    // The period is 1000000 / hz ticks, so 60 Hz gives 16666. A frequency of 0 or less counts as 1
    // Hz.
    const int64_t period = 1000000 / std::max(Display_Current(*g).hz, 1);
    const int64_t now = g->platform->clock().Now();
    // Waits until the next multiple of the period. With now = 40000, the wait is 16666 - 6668 =
    // 9998. When now is an exact multiple, the wait is a full period, not zero.
    g->platform->Wait(period - now % period);
}

void F_screen_save(CallContext& ctx, int, const RValue* a, RValue&) {
    Screen_Save(ctx.game, Arg_Str(a[0]));
}

void F_screen_save_part(CallContext& ctx, int, const RValue* a, RValue&) {
    // The file name comes first, then four clamped numbers passed in argument order.
    Screen_SavePart(ctx.game, Arg_Str(a[0]), Arg_Clamp(a[1], -kPixelLimit, kPixelLimit),
                    Arg_Clamp(a[2], -kPixelLimit, kPixelLimit),
                    Arg_Clamp(a[3], -kPixelLimit, kPixelLimit),
                    Arg_Clamp(a[4], -kPixelLimit, kPixelLimit));
}

// Argument count -1 marks display_reset, which reads argc itself. Every other entry takes a fixed
// count.
constexpr FunctionDef kWindowFunctions[] = {
    {"display_get_width", F_display_get_width, 0},
    {"display_get_height", F_display_get_height, 0},
    {"display_get_colordepth", F_display_get_colordepth, 0},
    {"display_get_frequency", F_display_get_frequency, 0},
    {"display_set_size", F_display_set_size, 2},
    {"display_set_colordepth", F_display_set_colordepth, 1},
    {"display_set_frequency", F_display_set_frequency, 1},
    {"display_set_all", F_display_set_all, 4},
    {"display_test_all", F_display_test_all, 4},
    {"display_reset", F_display_reset, -1},
    {"display_mouse_get_x", F_display_mouse_get_x, 0},
    {"display_mouse_get_y", F_display_mouse_get_y, 0},
    {"display_mouse_set", F_display_mouse_set, 2},
    {"window_set_visible", F_window_set_visible, 1},
    {"window_get_visible", F_window_get_visible, 0},
    {"window_set_fullscreen", F_window_set_fullscreen, 1},
    {"window_get_fullscreen", F_window_get_fullscreen, 0},
    {"window_set_showborder", F_window_set_showborder, 1},
    {"window_get_showborder", F_window_get_showborder, 0},
    {"window_set_showicons", F_window_set_showicons, 1},
    {"window_get_showicons", F_window_get_showicons, 0},
    {"window_set_stayontop", F_window_set_stayontop, 1},
    {"window_get_stayontop", F_window_get_stayontop, 0},
    {"window_set_sizeable", F_window_set_sizeable, 1},
    {"window_get_sizeable", F_window_get_sizeable, 0},
    {"window_set_caption", F_window_set_caption, 1},
    {"window_get_caption", F_window_get_caption, 0},
    {"window_set_cursor", F_window_set_cursor, 1},
    {"window_get_cursor", F_window_get_cursor, 0},
    {"window_set_color", F_window_set_color, 1},
    {"window_get_color", F_window_get_color, 0},
    {"window_set_position", F_window_set_position, 2},
    {"window_set_size", F_window_set_size, 2},
    {"window_set_rectangle", F_window_set_rectangle, 4},
    {"window_center", F_window_center, 0},
    {"window_default", F_window_default, 0},
    {"window_get_x", F_window_get_x, 0},
    {"window_get_y", F_window_get_y, 0},
    {"window_get_width", F_window_get_width, 0},
    {"window_get_height", F_window_get_height, 0},
    {"window_set_region_size", F_window_set_region_size, 3},
    {"window_get_region_width", F_window_get_region_width, 0},
    {"window_get_region_height", F_window_get_region_height, 0},
    {"window_set_region_scale", F_window_set_region_scale, 2},
    {"window_get_region_scale", F_window_get_region_scale, 0},
    {"window_mouse_get_x", F_window_mouse_get_x, 0},
    {"window_mouse_get_y", F_window_mouse_get_y, 0},
    {"window_mouse_set", F_window_mouse_set, 2},
    {"window_view_mouse_get_x", F_window_view_mouse_get_x, 1},
    {"window_view_mouse_get_y", F_window_view_mouse_get_y, 1},
    {"window_view_mouse_set", F_window_view_mouse_set, 3},
    {"window_views_mouse_get_x", F_window_views_mouse_get_x, 0},
    {"window_views_mouse_get_y", F_window_views_mouse_get_y, 0},
    {"window_views_mouse_set", F_window_views_mouse_set, 2},
    {"set_synchronization", F_set_synchronization, 1},
    {"set_automatic_draw", F_set_automatic_draw, 1},
    {"screen_redraw", F_screen_redraw, 0},
    {"screen_refresh", F_screen_refresh, 0},
    {"screen_wait_vsync", F_screen_wait_vsync, 0},
    {"screen_save", F_screen_save, 1},
    {"screen_save_part", F_screen_save_part, 5},
};

}  // namespace

void Functions_RegisterWindow(FunctionRegistry& registry) {
    registry.AddTable(kWindowFunctions);
}

}  // namespace brindle
