// Drawing what the world keeps for motion: a path as a line and a planning grid as cells.
#include <cmath>

#include "game/game.h"
#include "graphics/color.h"
#include "graphics/draw.h"
#include "graphics/renderer.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/paths.h"
#include "world/planning.h"

namespace brindle {

namespace {

// One line strip through the path, a point every four pixels of its length; a strip holds at
// most 500 segments, the next one starts where it ended.
void DrawPath(Graphics& g, const CPath& path, double xoff, double yoff, bool absolute) {
    if (!absolute) {
        const RWayPoint start = path.GetPosition(0);
        xoff -= start.x;
        yoff -= start.y;
    }
    const double steps = std::nearbyint(path.PathLength() / 4);
    if (!(steps >= 1) || !std::isfinite(steps)) return;
    const int64_t n = static_cast<int64_t>(std::min(steps, 1e7));
    Prim_Begin(g, pr_linestrip, -1);
    for (int64_t i = 0; i <= n; ++i) {
        const RWayPoint p = path.GetPosition(static_cast<double>(i) / static_cast<double>(n));
        Prim_Vertex(g, p.x + xoff, p.y + yoff, g.state.colour, 0, 0);
        if (i > 0 && i % 500 == 0 && i < n) {
            Prim_End(g);
            Prim_Begin(g, pr_linestrip, -1);
            Prim_Vertex(g, p.x + xoff, p.y + yoff, g.state.colour, 0, 0);
        }
    }
    Prim_End(g);
}

void F_draw_path(CallContext& ctx, int, const RValue* a, RValue&) {
    const CPath* path = ctx.game.world.paths.Data(Arg_Int32(a[0]));
    if (path == nullptr) {
        Error_ShowAction(ctx, "Trying to drawn non-existing path.", false);
        return;
    }
    DrawPath(Graphics_Of(ctx.game), *path, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Flag(a[3]));
}

// Blocked cells red, free cells green, as filled rectangles in the current alpha.
void F_mp_grid_draw(CallContext& ctx, int, const RValue* a, RValue&) {
    const CGrid* grid = ctx.game.world.mp_grids.Get(Arg_Int32(a[0]));
    if (grid == nullptr) return;
    Graphics& g = Graphics_Of(ctx.game);
    const uint32_t red = Graphics_WithAlpha(g.state, 255), green = Graphics_WithAlpha(g.state, 32768);
    const double w = grid->CellWidth(), h = grid->CellHeight();
    for (int32_t i = 0; i < grid->HCells(); ++i) {
        for (int32_t j = 0; j < grid->VCells(); ++j) {
            const uint32_t c = grid->Cell(i, j) == -1 ? red : green;
            const double x = i * w + grid->Left(), y = j * h + grid->Top();
            Draw_Rectangle(g, x, y, x + w, y + h, c, c, c, c, false);
        }
    }
}

constexpr FunctionDef kDrawPathFunctions[] = {
    {"draw_path", F_draw_path, 4},
    {"mp_grid_draw", F_mp_grid_draw, 1},
};

}  // namespace

void Functions_RegisterDrawPaths(FunctionRegistry& registry) {
    registry.AddTable(kDrawPathFunctions);
}

}  // namespace brindle
