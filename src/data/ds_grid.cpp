// Grids: cells, regions, disks, grid-to-grid operations, statistics and searches.
#include <algorithm>
#include <cmath>

#include "data/ds.h"

namespace brindle {

namespace {

// Disk bounds arrive unrounded and may be anything; keep them in a range where the loops below
// stay bounded by the grid.
int64_t ClampCoord(double v) {
    // Casting a double outside the int64_t range is undefined, so NaN becomes 0 and anything else,
    // infinities included, is pinned to ±1e12 before the cast.
    if (std::isnan(v)) return 0;
    return static_cast<int64_t>(std::clamp(v, -1e12, 1e12));
}

// The part of lo..hi inside 0..n-1; an empty span when they do not meet (lo and hi may lie
// anywhere, far beyond what an int32_t holds).
void Span(int64_t lo, int64_t hi, int32_t n, int32_t& first, int32_t& last) {
    // Example: lo -5, hi 3 on a width of 2 gives first 0, last 1. With no overlap, first 0 and
    // last -1 make the loops run zero times.
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, int64_t{n} - 1);
    if (lo > hi) {
        first = 0;
        last = -1;
        return;
    }
    first = static_cast<int32_t>(lo);
    last = static_cast<int32_t>(hi);
}

// Set always overwrites. Add sums two reals, joins two strings, and replaces the cell with v when
// the kinds differ. Multiply changes only a real cell times a real v and leaves anything else as
// it was. Unknown codes do nothing.
void ApplyOperation(int op, RValue& cell, const RValue& v) {
    switch (op) {
        case kGridSet:
            cell = v;
            break;
        case kGridAdd:
            if (cell.isReal() && v.isReal()) {
                cell.val += v.val;
            } else if (cell.isString() && v.isString()) {
                cell.setString(cell.str() + v.str());
            } else {
                cell = v;
            }
            break;
        case kGridMultiply:
            if (cell.isReal() && v.isReal()) cell.val *= v.val;
            break;
        default:
            break;
    }
}

}  // namespace

// Negative sizes become 0, and every cell is reset to the default value, even when the size is
// unchanged.
void CDS_Grid::Create(int32_t w, int32_t h) {
    i_w = std::max(w, 0);
    i_h = std::max(h, 0);
    i_val.assign(static_cast<size_t>(i_w) * static_cast<size_t>(i_h), RValue());
}

void CDS_Grid::Resize(int32_t w, int32_t h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    std::vector<RValue> cells(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Only the overlap of old and new sizes is kept, moved out of the old cells; new cells are
    // default values. When either height is 0, no cell is copied.
    const int32_t cw = std::min(h, i_h) > 0 ? std::min(w, i_w) : 0, ch = std::min(h, i_h);
    for (int32_t x = 0; x < cw; ++x) {
        for (int32_t y = 0; y < ch; ++y) {
            // The old and new heights differ, so the new index uses h and not Cell.
            cells[static_cast<size_t>(x) * static_cast<size_t>(h) + static_cast<size_t>(y)] = std::move(Cell(x, y));
        }
    }
    i_w = w;
    i_h = h;
    i_val = std::move(cells);
}

void CDS_Grid::Clear(const RValue& v) {
    // Only the contents change; width and height stay.
    std::fill(i_val.begin(), i_val.end(), v);
}

void CDS_Grid::Assign(const CDS_Grid* other) {
    if (!other) {
        Create(0, 0);
        return;
    }
    i_w = other->i_w;
    i_h = other->i_h;
    i_val = other->i_val;
}

void CDS_Grid::Cell_Operation(int op, int64_t x, int64_t y, const RValue& v) {
    // Cells outside the grid are ignored, so callers need not check bounds.
    if (x < 0 || x >= i_w || y < 0 || y >= i_h) return;
    ApplyOperation(op, Cell(static_cast<int32_t>(x), static_cast<int32_t>(y)), v);
}

RValue CDS_Grid::Get_Cell(int64_t x, int64_t y) const {
    // Outside the grid this returns the default value, as an empty cell holds.
    if (x < 0 || x >= i_w || y < 0 || y >= i_h) return RValue();
    return Cell(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

CDS_Grid::Range CDS_Grid::RegionRange(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
    Range r;
    // The corners may come in either order.
    Span(std::min(x1, x2), std::max(x1, x2), i_w, r.x0, r.x1);
    Span(std::min(y1, y2), std::max(y1, y2), i_h, r.y0, r.y1);
    return r;
}

CDS_Grid::Range CDS_Grid::DiskRange(double xm, double ym, double r) const {
    Range d;
    // The disk's bounding box. Example: centre (2.5, 0) and r 1 give columns floor(1.5)=1 to
    // ceil(3.5)=4.
    Span(ClampCoord(std::floor(xm - r)), ClampCoord(std::ceil(xm + r)), i_w, d.x0, d.x1);
    Span(ClampCoord(std::floor(ym - r)), ClampCoord(std::ceil(ym + r)), i_h, d.y0, d.y1);
    return d;
}

// Columns in ascending x, and within a column rows in ascending y; f returns false to stop.
template <class F>
void CDS_Grid::ForRegion(const Range& r, F&& f) const {
    if (r.x1 < r.x0 || r.y1 < r.y0) return;
    for (int32_t x = r.x0; x <= r.x1; ++x) {
        for (int32_t y = r.y0; y <= r.y1; ++y) {
            if (!f(x, y)) return;
        }
    }
}

template <class F>
void CDS_Grid::ForDisk(double xm, double ym, double r, F&& f) const {
    ForRegion(DiskRange(xm, ym, r), [&](int32_t x, int32_t y) {
        double dx = x - xm, dy = y - ym;
        // The test includes the boundary. With centre (2, 2) and r 1, the four neighbours and the
        // centre are kept, and the corner (1, 1), at distance² 2, is not.
        if (!(dx * dx + dy * dy <= r * r)) return true;  // a NaN centre or radius holds no cell
        return f(x, y);
    });
}

void CDS_Grid::Region_Operation(int op, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const RValue& v) {
    ForRegion(RegionRange(x1, y1, x2, y2), [&](int32_t x, int32_t y) {
        ApplyOperation(op, Cell(x, y), v);
        return true;
    });
}

void CDS_Grid::Disk_Operation(int op, double xm, double ym, double r, const RValue& v) {
    ForDisk(xm, ym, r, [&](int32_t x, int32_t y) {
        ApplyOperation(op, Cell(x, y), v);
        return true;
    });
}

// The visiting order follows the direction of the shift, so a grid combined with an overlapping
// part of itself reads every source cell before it is overwritten.
void CDS_Grid::Grid_Operation(int op, const CDS_Grid& source, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                              int64_t xpos, int64_t ypos) {
    // Clipped to the source first, then shifted and clipped to this grid.
    Range s = source.RegionRange(x1, y1, x2, y2);
    int64_t sx0 = s.x0, sx1 = s.x1, sy0 = s.y0, sy1 = s.y1;
    // Both grids are narrower than 2^31: a shift beyond 2^32 misses as surely as an infinite one,
    // and keeps the sums below from overflowing.
    constexpr int64_t kFar = int64_t{1} << 32;
    xpos = std::clamp(xpos, -kFar, kFar);
    ypos = std::clamp(ypos, -kFar, kFar);
    // A negative offset drops the source columns that would land left of 0. Example: source 2..5
    // at xpos -1 becomes 3..5 at 0.
    if (xpos < 0) {
        sx0 -= xpos;
        xpos = 0;
    }
    if (ypos < 0) {
        sy0 -= ypos;
        ypos = 0;
    }
    // Trims the far side. Example: i_w 10, xpos 8, source 0..4 gives sx1 = 1, so columns 0..1 land
    // on 8..9.
    if (xpos + (sx1 - sx0) > i_w - 1) sx1 = i_w - 1 - xpos + sx0;
    if (ypos + (sy1 - sy0) > i_h - 1) sy1 = i_h - 1 - ypos + sy0;
    if (sx1 < sx0 || sy1 < sy0) return;
    // When moving towards higher coordinates, the walk starts at the far end.
    const bool xdown = sx0 < xpos, ydown = sy0 < ypos;
    for (int64_t i = 0; i <= sx1 - sx0; ++i) {
        int64_t sx = xdown ? sx1 - i : sx0 + i;
        for (int64_t j = 0; j <= sy1 - sy0; ++j) {
            int64_t sy = ydown ? sy1 - j : sy0 + j;
            // Copied first, because the source may be this very grid and the same cell.
            RValue v = source.Cell(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
            ApplyOperation(op, Cell(static_cast<int32_t>(xpos + sx - sx0), static_cast<int32_t>(ypos + sy - sy0)), v);
        }
    }
}

namespace {

struct StatAcc {
    // An empty or all-string region reports Max -100000000, Min 100000000, Sum 0 and Mean 0. Cells
    // that are not reals never count.
    double sum = 0, max = -100000000, min = 100000000;
    int64_t count = 0;
    void Add(const RValue& c) {
        if (!c.isReal()) return;
        sum += c.val;
        if (c.val >= max) max = c.val;
        if (c.val <= min) min = c.val;
        ++count;
    }
    double Result(CDS_Grid::Stat stat) const {
        switch (stat) {
            case CDS_Grid::Stat::Sum:
                return sum;
            case CDS_Grid::Stat::Max:
                return max;
            case CDS_Grid::Stat::Min:
                return min;
            case CDS_Grid::Stat::Mean:
                // Mean divides only by the real cells counted, not by the area.
                return count ? sum / static_cast<double>(count) : 0;
        }
        return 0;
    }
};

}  // namespace

double CDS_Grid::Get_Region(Stat stat, int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
    StatAcc acc;
    ForRegion(RegionRange(x1, y1, x2, y2), [&](int32_t x, int32_t y) {
        acc.Add(Cell(x, y));
        return true;
    });
    return acc.Result(stat);
}

double CDS_Grid::Get_Disk(Stat stat, double xm, double ym, double r) const {
    StatAcc acc;
    ForDisk(xm, ym, r, [&](int32_t x, int32_t y) {
        acc.Add(Cell(x, y));
        return true;
    });
    return acc.Result(stat);
}

CDS_Grid::Found CDS_Grid::Value_Region(const RValue& v, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                                       double precision) const {
    Found f;
    ForRegion(RegionRange(x1, y1, x2, y2), [&](int32_t x, int32_t y) {
        // Returning false ends the walk at the first match. Found stays not found when nothing
        // matches.
        if (CompareValues(Cell(x, y), v, precision) != 0) return true;
        f = {true, x, y};
        return false;
    });
    return f;
}

CDS_Grid::Found CDS_Grid::Value_Disk(const RValue& v, double xm, double ym, double r, double precision) const {
    Found f;
    ForDisk(xm, ym, r, [&](int32_t x, int32_t y) {
        if (CompareValues(Cell(x, y), v, precision) != 0) return true;
        f = {true, x, y};
        return false;
    });
    return f;
}

void CDS_Grid::Shuffle(const DsRandom& random) {
    // Eight random swaps per cell. A grid with no cells makes no swaps, so random is never asked
    // for a number below 0.
    const int64_t swaps = int64_t{8} * i_w * i_h;
    for (int64_t k = 0; k < swaps; ++k) {
        int32_t x1 = random(i_w), x2 = random(i_w), y1 = random(i_h), y2 = random(i_h);
        std::swap(Cell(x1, y1), Cell(x2, y2));
    }
}

}  // namespace brindle
