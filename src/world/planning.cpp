/*
 * Takes single steps of motion towards a goal, plans whole routes from them, and finds routes on
 * cell grids. A step moves the instance once under a place test (a PlaceOk, as Plan_PlaceTest
 * makes). The route planners repeat steps on the instance itself, record each place in an open
 * straight path, and a Restore puts the instance back when they return. A CGrid marks forbidden
 * cells with -1; FindPath numbers free cells by breadth-first distance from the start, walks back
 * from the goal along falling numbers, then resets the numbers. GridTable hands out grid ids and
 * reuses freed slots.
 */
#include "world/planning.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "base/numbers.h"
#include "world/collision.h"
#include "world/instance.h"
#include "world/motion.h"
#include "world/paths.h"

namespace brindle {

namespace {

// Degrees anticlockwise with y growing downward: right is 0, above 90, below 270. Example: dx 1,
// dy 1 give atan2 45, so 315.
double Direction(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    // Vertical offsets get exact values; the same point gives 0.
    if (dx == 0) return dy > 0 ? 270 : (dy < 0 ? 90 : 0);
    const double a = std::atan2(dy, dx) / kDegToRad;
    return a > 0 ? 360 - a : -a;
}

double Wrap360(double a) {
    // Non-finite angles become 0; fmod keeps the sign, so -30 becomes 330 and 725 becomes 5.
    if (!std::isfinite(a)) return 0;
    a = std::fmod(a, 360);
    return a < 0 ? a + 360 : a;
}

// The smaller angle between two directions, 0 to 180: 350 and 10 differ by 20.
double AngleDifference(double a, double b) {
    const double e = std::fabs(Wrap360(a) - Wrap360(b));
    return e > 180 ? 360 - e : e;
}

bool TryDirection(CInstance& inst, double dir, double stepsize, const PotentialSettings& s, const PlaceOk& ok) {
    // A direction turning more than maxrot from the current one is refused.
    if (AngleDifference(inst.i_direction, dir) > s.maxrot) return false;
    // The sine is negated because y grows downward.
    const double c = std::cos(dir * kDegToRad), sn = -std::sin(dir * kDegToRad);
    // A look-ahead place at ahead steps is tested first; the instance turns and moves only when
    // both places pass.
    if (!ok(inst.i_x + stepsize * s.ahead * c, inst.i_y + stepsize * s.ahead * sn)) return false;
    const double nx = inst.i_x + stepsize * c, ny = inst.i_y + stepsize * sn;
    if (!ok(nx, ny)) return false;
    inst.SetDirection(dir);
    inst.SetPosition(nx, ny);
    return true;
}

// Keeps the instance's place and direction across a whole-route search.
class Restore {
  public:
    // The destructor writes place and direction back on every return from the planner holding it.
    explicit Restore(CInstance& inst) : inst_(inst), x_(inst.i_x), y_(inst.i_y), dir_(inst.i_direction) {}
    ~Restore() {
        inst_.SetPosition(x_, y_);
        inst_.SetDirection(dir_);
    }
    // Copies are deleted, since each would restore through the same reference.
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

  private:
    CInstance& inst_;
    double x_, y_, dir_;
};

// Straight and open, so the polyline follows the recorded places exactly; precision is kept.
void StartRoute(CPath& path) {
    path.Clear();
    path.SetKind(0);
    path.SetClosed(false);
}

}  // namespace

PlaceOk Plan_PlaceTest(Game& game, CInstance& inst, bool all) {
    // Captures game and inst by reference, so both must outlive the test; all tests against every
    // instance, otherwise solid ones only.
    return [&game, &inst, all](double x, double y) {
        return all ? Motion_Empty(game, inst, x, y) : Motion_Free(game, inst, x, y);
    };
}

bool Plan_LinearStep(CInstance& inst, double x, double y, double stepsize, const PlaceOk& ok) {
    // Standing on the goal counts as reached without moving.
    if (inst.i_x == x && inst.i_y == y) return true;
    const double dist = std::hypot(x - inst.i_x, y - inst.i_y);
    double tx = x, ty = y;
    bool reached = true;
    // Farther than a step: aim stepsize along the line. Example: from (0,0) to (10,0) with step 4
    // the target is (4,0).
    if (dist > stepsize) {
        tx = inst.i_x + (x - inst.i_x) * stepsize / dist;
        ty = inst.i_y + (y - inst.i_y) * stepsize / dist;
        reached = false;
    }
    // A refused place leaves the instance and its direction unchanged.
    if (ok(tx, ty)) {
        inst.SetDirection(Direction(inst.i_x, inst.i_y, tx, ty));
        inst.SetPosition(tx, ty);
    }
    // True whenever the goal was within a step, whether or not the place test let the instance
    // move.
    return reached;
}

bool Plan_PotentialStep(CInstance& inst, double x, double y, double stepsize, const PotentialSettings& s,
                        const PlaceOk& ok) {
    if (inst.i_x == x && inst.i_y == y) return true;
    if (std::hypot(x - inst.i_x, y - inst.i_y) > stepsize) {
        const double g = Direction(inst.i_x, inst.i_y, x, y);
        // Fans out from the goal direction, g - d before g + d, so d = 0 tries g twice; the step
        // is at least 1 degree so the fan always ends.
        for (double d = 0; d < 180; d += std::max(s.rotstep, 1.0))
            if (TryDirection(inst, g - d, stepsize, s, ok) || TryDirection(inst, g + d, stepsize, s, ok)) return false;
        // With nothing passing, onspot turns the instance by maxrot where it stands, so later
        // calls fan from a new direction.
        if (s.onspot) inst.SetDirection(inst.i_direction + s.maxrot);
        return false;
    }
    // Within a step the goal is taken straight, without the turn limit.
    if (ok(x, y)) {
        inst.SetDirection(Direction(inst.i_x, inst.i_y, x, y));
        inst.SetPosition(x, y);
    }
    return true;
}

bool Plan_LinearPath(CInstance& inst, CPath& path, double xg, double yg, double stepsize, const PlaceOk& ok) {
    // NaN and non-positive step sizes are refused.
    if (!(stepsize > 0)) return false;
    Restore keep(inst);
    StartRoute(path);
    for (;;) {
        // Each place is recorded before the step from it.
        path.AddPoint(inst.i_x, inst.i_y, 100);
        const double px = inst.i_x, py = inst.i_y;
        if (Plan_LinearStep(inst, xg, yg, stepsize, ok)) break;
        // A step that did not move means the way is blocked; the path keeps the route up to that
        // place.
        if (inst.i_x == px && inst.i_y == py) return false;
    }
    path.AddPoint(xg, yg, 100);
    return true;
}

bool Plan_PotentialPath(CInstance& inst, CPath& path, double xg, double yg, double stepsize, double factor,
                        const PotentialSettings& s, const PlaceOk& ok) {
    // A factor below 1 would refuse even the straight route.
    if (factor < 1 || !(stepsize > 0)) return false;
    const double e = std::hypot(xg - inst.i_x, yg - inst.i_y);
    Restore keep(inst);
    StartRoute(path);
    path.AddPoint(inst.i_x, inst.i_y, 100);
    // An instance that cannot move never lengthens the path: the number of steps is bounded too.
    const double bound = std::min(1e6, std::max(1000.0, 10 * factor * e / stepsize));
    // Example: distance 200, factor 2 and step 4 give 10 * 2 * 200 / 4 = 1000 steps; fewer rise to
    // 1000 and more stop at 1e6.
    for (double n = 0; n < bound; ++n) {
        if (Plan_PotentialStep(inst, xg, yg, stepsize, s, ok)) {
            path.AddPoint(xg, yg, 100);
            return true;
        }
        path.AddPoint(inst.i_x, inst.i_y, 100);
        // Routes longer than factor times the straight distance are given up.
        if (path.PathLength() > factor * e) return false;
    }
    return false;
}

// --- grids -------------------------------------------------------------------------------------------

bool CGrid::Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellw, int32_t cellh) {
    // Non-positive sizes refuse the grid and leave it as it was.
    if (hcells <= 0 || vcells <= 0 || cellw <= 0 || cellh <= 0) return false;
    // The 64-bit product cannot overflow before the cap check.
    if (static_cast<int64_t>(hcells) * vcells > kGridMaxCells) return false;
    i_left = left, i_top = top, i_hcells = hcells, i_vcells = vcells, i_cellw = cellw, i_cellh = cellh;
    // Cell values: 0 free, -1 forbidden; positive numbers exist only during FindPath.
    i_cells.assign(static_cast<size_t>(hcells) * static_cast<size_t>(vcells), 0);
    return true;
}

void CGrid::ClearAll() {
    std::fill(i_cells.begin(), i_cells.end(), 0);
}

int32_t CGrid::Cell(int32_t i, int32_t j) const {
    // Column-major, cell (i, j) at j + i * vcells; outside reads as -1, so beyond the edge counts
    // as forbidden.
    return Inside(i, j) ? i_cells[static_cast<size_t>(j) + static_cast<size_t>(i) * i_vcells] : -1;
}

void CGrid::Set(int32_t i, int32_t j, int32_t v) {
    if (Inside(i, j)) At(i, j) = v;
}

namespace {

// A cell index along one axis; a coordinate that is not a number lies outside the grid (-1).
int32_t CellIndex(double offset, double cell) {
    // Truncates toward zero and clamps to ±1e9, so infinities and huge offsets fit an int32.
    const double c = std::trunc(offset / cell);
    if (std::isnan(c)) return -1;
    return static_cast<int32_t>(std::clamp(c, -1e9, 1e9));
}

}  // namespace

int32_t CGrid::Column(double x) const {
    return CellIndex(x - i_left, i_cellw);
}

int32_t CGrid::Row(double y) const {
    return CellIndex(y - i_top, i_cellh);
}

void CGrid::Rectangle(double x1, double y1, double x2, double y2, int32_t v) {
    // Corners may come in either order; indices are clamped to the grid and both ends are
    // inclusive.
    const int32_t c0 = std::max(Column(std::min(x1, x2)), 0), c1 = std::min(Column(std::max(x1, x2)), i_hcells - 1);
    const int32_t r0 = std::max(Row(std::min(y1, y2)), 0), r1 = std::min(Row(std::max(y1, y2)), i_vcells - 1);
    for (int32_t i = c0; i <= c1; ++i)
        for (int32_t j = r0; j <= r1; ++j) At(i, j) = v;
}

void CGrid::AddInstance(const CInstance& inst, bool prec) {
    const BBox& b = inst.i_bbox;
    const int32_t c0 = std::clamp(Column(b.Left), 0, i_hcells - 1), c1 = std::clamp(Column(b.Right), 0, i_hcells - 1);
    const int32_t r0 = std::clamp(Row(b.Top), 0, i_vcells - 1), r1 = std::clamp(Row(b.Bottom), 0, i_vcells - 1);
    for (int32_t i = c0; i <= c1; ++i) {
        for (int32_t j = r0; j <= r1; ++j) {
            // Imprecise: every cell the bounding box covers becomes forbidden.
            if (!prec) {
                At(i, j) = -1;
                continue;
            }
            // Cells already forbidden skip the collision test.
            if (At(i, j) == -1) continue;
            // The cell's room rectangle, right and bottom inclusive, ending one pixel before the
            // next cell.
            const double l = static_cast<double>(i) * i_cellw + i_left, t = static_cast<double>(j) * i_cellh + i_top;
            if (Collision_Rectangle(inst, l, t, l + i_cellw - 1, t + i_cellh - 1, true)) At(i, j) = -1;
        }
    }
}

bool CGrid::FindPath(CPath& path, double xs, double ys, double xg, double yg, bool allowdiag) {
    // Written as "not inside" so that a coordinate that is not a number is outside too.
    auto outside = [this](double x, double y) {
        return !(x >= i_left && x < i_left + static_cast<double>(i_hcells) * i_cellw && y >= i_top &&
                 y < i_top + static_cast<double>(i_vcells) * i_cellh);
    };
    // Both ends must lie inside the grid.
    if (outside(xs, ys) || outside(xg, yg)) return false;
    const int32_t si = Column(xs), sj = Row(ys), gi = Column(xg), gj = Row(yg);
    if (At(si, sj) == -1 || At(gi, gj) == -1) return false;
    // Neighbours: left, right, up, down.
    static constexpr int kDi[4] = {-1, 1, 0, 0}, kDj[4] = {0, 0, -1, 1};
    std::deque<std::pair<int32_t, int32_t>> queue;
    // The start is numbered 1 and each cell reached gets its parent's number plus one; only cells
    // still 0 are entered.
    At(si, sj) = 1;
    queue.emplace_back(si, sj);
    bool found = false;
    while (!queue.empty()) {
        const auto [ci, cj] = queue.front();
        queue.pop_front();
        // Breadth-first, so the goal is dequeued at its fewest steps, a diagonal counting as one.
        if (ci == gi && cj == gj) {
            found = true;
            break;
        }
        const int32_t c = At(ci, cj) + 1;
        bool open[4];
        // Open: an inside neighbour neither forbidden nor already numbered.
        for (int k = 0; k < 4; ++k) open[k] = Inside(ci + kDi[k], cj + kDj[k]) && At(ci + kDi[k], cj + kDj[k]) == 0;
        // A diagonal needs both orthogonal cells beside it open, so routes never cut the corner of
        // a forbidden cell.
        const bool diag[4] = {
            allowdiag && open[3] && open[0] && Cell(ci - 1, cj + 1) == 0,  // down-left
            allowdiag && open[2] && open[0] && Cell(ci - 1, cj - 1) == 0,  // up-left
            allowdiag && open[3] && open[1] && Cell(ci + 1, cj + 1) == 0,  // down-right
            allowdiag && open[2] && open[1] && Cell(ci + 1, cj - 1) == 0,  // up-right
        };
        static constexpr int kDdi[4] = {-1, -1, 1, 1}, kDdj[4] = {1, -1, 1, -1};
        for (int k = 0; k < 4; ++k)
            if (open[k]) At(ci + kDi[k], cj + kDj[k]) = c, queue.emplace_back(ci + kDi[k], cj + kDj[k]);
        for (int k = 0; k < 4; ++k)
            if (diag[k]) At(ci + kDdi[k], cj + kDdj[k]) = c, queue.emplace_back(ci + kDdi[k], cj + kDdj[k]);
    }
    if (found) {
        StartRoute(path);
        path.AddPoint(xg, yg, 100);
        // Back from the goal: left, right, up, down, then down-left, down-right, up-left, up-right.
        static constexpr int kBi[8] = {-1, 1, 0, 0, -1, 1, -1, 1}, kBj[8] = {0, 0, -1, 1, 1, 1, -1, -1};
        int32_t ci = gi, cj = gj;
        // Bounded by the cell count, so a walk that finds no lower neighbour still ends.
        for (size_t guard = 0; !(ci == si && cj == sj) && guard < i_cells.size(); ++guard) {
            const int32_t w = At(ci, cj);
            for (int k = 0; k < (allowdiag ? 8 : 4); ++k) {
                // Takes the first neighbour, in the order above, numbered one less; numbers below
                // 1 are free or forbidden cells, never on the route.
                if (Cell(ci + kBi[k], cj + kBj[k]) != w - 1 || w - 1 < 1) continue;
                ci += kBi[k], cj += kBj[k];
                break;
            }
            if (ci == si && cj == sj) break;
            // Cell centres use integer half sizes: width 16 at left 0 puts column 2 at x 40; the
            // start and goal cells use the exact points.
            path.AddPoint(static_cast<double>(ci) * i_cellw + i_left + i_cellw / 2,
                          static_cast<double>(cj) * i_cellh + i_top + i_cellh / 2, 100);
        }
        // When start and goal share a cell the route is just those two points.
        path.AddPoint(xs, ys, 100);
        path.Reverse();
    }
    // Only search numbers are cleared, found or not, so forbidden marks stay for the next search.
    for (int32_t& v : i_cells)
        if (v > 0) v = 0;
    return found;
}

int32_t GridTable::Add(std::unique_ptr<CGrid> g) {
    // The first freed slot is reused, so a destroyed grid's id comes back.
    for (size_t i = 0; i < grids.size(); ++i)
        if (!grids[i]) {
            grids[i] = std::move(g);
            return static_cast<int32_t>(i);
        }
    grids.push_back(std::move(g));
    return static_cast<int32_t>(grids.size()) - 1;
}

CGrid* GridTable::Get(int32_t id) const {
    // Null for ids out of range or destroyed.
    return id >= 0 && static_cast<size_t>(id) < grids.size() ? grids[static_cast<size_t>(id)].get() : nullptr;
}

void GridTable::Destroy(int32_t id) {
    if (Get(id)) grids[static_cast<size_t>(id)].reset();
}

}  // namespace brindle
