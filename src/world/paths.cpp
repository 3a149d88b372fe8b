/*
 * Turns a path's waypoints into a measured polyline and moves instances along it. Every edit to
 * the waypoints or settings ends in Recompute, which rebuilds the polyline and stores in each
 * polyline point the running length up to it. A straight path's polyline is a copy of its
 * waypoints; a smooth path's is subdivided quadratic curves. GetPosition maps a fraction from 0 to
 * 1 of the length to a place by walking that polyline. Path_Assign fixes an instance's start
 * anchor; each Path_Adapt then advances the instance's position and places it at the rotated,
 * scaled offset from the path's start.
 */
#include "world/paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/numbers.h"
#include "game/game.h"
#include "stream/stream.h"
#include "world/records/record_list_load.h"

namespace brindle {

namespace {

// Averages position and speed; it gives the segment ends and the control points of the halves of a
// curve.
RWayPoint Mid(const RWayPoint& a, const RWayPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// Squared distance, so the 4-pixel test in WalkCurve can compare against 16 without a square root.
double Dist2(const RWayPoint& a, const RWayPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

}  // namespace

bool CPath::LoadFromStream(CStream& str) {
    // Clears the waypoints first, so a record refused at its version or its count leaves an empty
    // path.
    Clear();
    if (str.ReadInteger() != kPathVersion) return false;
    // Kind and precision are stored as read, without the clamping of SetKind and SetPrecision;
    // Recompute treats any kind but 1 as straight, and SmoothDepth clamps the precision to 0..8.
    i_kind = str.ReadInteger();
    i_closed = str.ReadBoolean();
    i_precision = str.ReadInteger();
    const int32_t n = str.ReadInteger();
    // Each waypoint takes 24 bytes (three reals), so a count the remaining bytes cannot hold is
    // refused before the vector is sized; the 64-bit product cannot overflow.
    if (n < 0 || static_cast<uint64_t>(n) * 24 > str.Remaining()) return false;
    i_points.resize(static_cast<size_t>(n));
    for (RWayPoint& p : i_points) {
        p.x = str.ReadReal();
        p.y = str.ReadReal();
        p.speed = str.ReadReal();
    }
    // The polyline is not part of the record; it is rebuilt from the waypoints.
    Recompute();
    return true;
}

void CPath::SaveToStream(CStream& str) const {
    // Writes the fields in the order LoadFromStream reads them.
    str.WriteInteger(kPathVersion);
    str.WriteInteger(i_kind);
    str.WriteBoolean(i_closed);
    str.WriteInteger(i_precision);
    str.WriteInteger(Count());
    for (const RWayPoint& p : i_points) {
        str.WriteReal(p.x);
        str.WriteReal(p.y);
        str.WriteReal(p.speed);
    }
}

void CPath::Clear() {
    // Kind, closedness and precision stay; Recompute then leaves an empty polyline of length 0.
    i_points.clear();
    Recompute();
}

void CPath::Assign(const CPath& p) {
    i_kind = p.i_kind;
    i_closed = p.i_closed;
    i_precision = p.i_precision;
    i_points = p.i_points;
    // The polyline is rebuilt, not copied.
    Recompute();
}

void CPath::SetKind(int32_t kind) {
    // Any kind other than 1 (smooth) becomes 0 (straight).
    i_kind = kind == 1 ? 1 : 0;
    Recompute();
}

void CPath::SetClosed(bool closed) {
    i_closed = closed;
    Recompute();
}

void CPath::SetPrecision(int32_t precision) {
    // Precision 12 becomes 8 and -1 becomes 0.
    i_precision = std::clamp(precision, 0, 8);
    Recompute();
}

int32_t CPath::AddPoint(double x, double y, double speed) {
    i_points.push_back({x, y, speed});
    Recompute();
    return Count() - 1;
}

void CPath::InsertPoint(int32_t n, double x, double y, double speed) {
    // An n equal to Count appends; any other index outside the list does nothing.
    if (n < 0 || n > Count()) return;
    i_points.insert(i_points.begin() + n, RWayPoint{x, y, speed});
    Recompute();
}

void CPath::ChangePoint(int32_t n, double x, double y, double speed) {
    if (n < 0 || n >= Count()) return;
    i_points[static_cast<size_t>(n)] = {x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int32_t n) {
    if (n < 0 || n >= Count()) return;
    i_points.erase(i_points.begin() + n);
    Recompute();
}

namespace {

// Visits the curve points of one segment in path order (the ends S and E themselves are not
// visited); stops as soon as visit returns false and then returns false too.
template <typename Visit>
bool WalkCurve(const RWayPoint& s, const RWayPoint& c, const RWayPoint& e, int32_t depth, Visit& visit) {
    // Depth 0 visits nothing, so an unsmoothed segment adds no points.
    if (depth <= 0) return true;
    // m lies halfway along the quadratic curve from s through control c to e. Example: s (0,0), c
    // (8,0) and e (8,8) give m (6,2).
    const RWayPoint m{(s.x + 2 * c.x + e.x) / 4, (s.y + 2 * c.y + e.y) / 4, (s.speed + 2 * c.speed + e.speed) / 4};
    // The half from s to m has control Mid(s, c); it is split further only while c lies more than
    // 4 pixels from s, so short curves stop early whatever the depth.
    if (Dist2(c, s) > 16 && !WalkCurve(s, Mid(s, c), m, depth - 1, visit)) return false;
    if (!visit(m)) return false;
    // The right half is visited after m, which keeps the points in path order.
    return !(Dist2(c, e) > 16) || WalkCurve(m, Mid(c, e), e, depth - 1, visit);
}

// Segment k of a smooth path: the curve from the middle of waypoints k and k + 1, bent towards
// waypoint k + 1, to the middle of waypoints k + 1 and k + 2 (indices wrap).
struct Segment {
    RWayPoint s, c, e;
};

Segment SegmentAt(const std::vector<RWayPoint>& pts, size_t k) {
    const size_t n = pts.size();
    const RWayPoint& p1 = pts[(k + 1) % n];
    // Indices taken modulo the count let a closed path's last segments bend around its first
    // waypoints.
    return {Mid(pts[k % n], p1), p1, Mid(p1, pts[(k + 2) % n])};
}

size_t SegmentCount(size_t waypoints, bool closed) {
    // An open path needs three waypoints per curve: 5 waypoints give 3 segments open, 5 closed.
    return closed ? waypoints : (waypoints >= 2 ? waypoints - 2 : 0);
}

// The most curve points a smooth path keeps (32 MB of polyline).
constexpr size_t kMaxCurvePoints = size_t{1} << 20;

// The deepest smoothing, at most the path's precision, whose curve points fit the cap, and
// their number. Each level can double the points, so a long path of far-apart waypoints is
// smoothed less deeply rather than growing without bound; depth 0 has no curve points at all.
std::pair<int32_t, size_t> SmoothDepth(const std::vector<RWayPoint>& pts, bool closed, int32_t precision) {
    // Lowers the depth from the precision until the curve points of the whole path fit the cap.
    for (int32_t depth = std::clamp(precision, 0, 8); depth > 0; --depth) {
        size_t count = 0;
        // Returns false once the cap is passed, which stops WalkCurve at once instead of counting
        // on.
        auto counter = [&count](const RWayPoint&) { return ++count <= kMaxCurvePoints; };
        bool fits = true;
        for (size_t k = 0; fits && k < SegmentCount(pts.size(), closed); ++k) {
            const Segment g = SegmentAt(pts, k);
            fits = WalkCurve(g.s, g.c, g.e, depth, counter);
        }
        if (fits) return {depth, count};
    }
    // Reached at precision 0, or when even depth 1 overflows the cap.
    return {0, 0};
}

}  // namespace

void CPath::Subdivide(const RWayPoint& s, const RWayPoint& c, const RWayPoint& e, int32_t depth) {
    auto add = [this](const RWayPoint& m) {
        // Lengths are left 0 here; Recompute fills them in afterwards.
        i_intpoints.push_back({m.x, m.y, m.speed, 0});
        return true;
    };
    WalkCurve(s, c, e, depth, add);
}

void CPath::Recompute() {
    const size_t n = i_points.size();
    // Built at its exact size: no spare capacity, no regrowth on the way.
    std::vector<RIntPoint>().swap(i_intpoints);
    auto add = [this](const RWayPoint& p) { i_intpoints.push_back({p.x, p.y, p.speed, 0}); };
    // Straight: the polyline is the waypoints, a closed one returning to its first.
    if (i_kind != 1) {
        i_intpoints.reserve(n + 1);
        for (const RWayPoint& p : i_points) add(p);
        if (i_closed && n > 0) add(i_points[0]);
    } else if (n > 0) {
        const auto [depth, curve] = SmoothDepth(i_points, i_closed, i_precision);
        // An open path adds its two end waypoints, a closed one its first curve point again.
        i_intpoints.reserve(curve + (i_closed && curve > 0 ? 1 : 2));
        // An open path starts on its first waypoint and ends on its last, the curve running
        // through segment midpoints between them; with two waypoints or fewer there are no
        // segments, leaving just those ends.
        if (!i_closed) add(i_points[0]);
        for (size_t k = 0; k < SegmentCount(n, i_closed); ++k) {
            const Segment g = SegmentAt(i_points, k);
            Subdivide(g.s, g.c, g.e, depth);
        }
        if (i_closed) {
            // A closed path at precision 0 has no curve point: it closes on its first waypoint.
            if (i_intpoints.empty()) add(i_points[0]);
            // The loop closes by repeating the first polyline point; with no curve points this
            // gives two equal points and a length of 0.
            const RIntPoint first = i_intpoints[0];
            i_intpoints.push_back(first);
        } else {
            add(i_points[n - 1]);
        }
    }
    // Example: points (0,0), (3,4), (3,10) get l 0, 5 and 11, and the length is 11.
    i_length = 0;
    for (size_t i = 0; i < i_intpoints.size(); ++i) {
        if (i > 0)
            i_length += std::hypot(i_intpoints[i].x - i_intpoints[i - 1].x, i_intpoints[i].y - i_intpoints[i - 1].y);
        i_intpoints[i].l = i_length;
    }
}

RWayPoint CPath::GetPosition(double t) const {
    const size_t n = i_intpoints.size();
    // An empty path yields (0,0) at the default speed of 100.
    if (n == 0) return {0, 0, 100};
    auto at = [this](size_t i) {
        const RIntPoint& p = i_intpoints[i];
        return RWayPoint{p.x, p.y, p.speed};
    };
    // With one point or zero length, every t gives the first point.
    if (n == 1 || i_length == 0) return at(0);
    // Written as "not at least 0" so that NaN also becomes 0.
    if (!(t >= 0)) t = 0;
    if (t > 1) t = 1;
    if (t == 0) return at(0);
    if (t == 1) return at(n - 1);
    // The loop stops at i = n - 2 so b always exists. Example: l 0, 10, 30 and t 0.5 give d 15, i
    // 1 and f (15 - 10) / 20 = 0.25.
    const double d = i_length * t;
    size_t i = 0;
    while (i + 2 < n && d >= i_intpoints[i + 1].l) ++i;
    const RIntPoint& a = i_intpoints[i];
    const RIntPoint& b = i_intpoints[i + 1];
    const double s = b.l - a.l;
    // A zero-length piece (a repeated point) returns its start instead of dividing by zero.
    if (s == 0) return at(i);
    const double f = (d - a.l) / s;
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.speed + (b.speed - a.speed) * f};
}

void CPath::Center(double& x, double& y) const {
    // Centre of the waypoints' bounding box; with no waypoints the starting extremes cancel to (0,
    // 0).
    double minx = 100000000, maxx = -100000000, miny = 100000000, maxy = -100000000;
    for (const RWayPoint& p : i_points) {
        minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
    x = (minx + maxx) / 2;
    y = (miny + maxy) / 2;
}

void CPath::Reverse() {
    std::reverse(i_points.begin(), i_points.end());
    Recompute();
}

void CPath::Mirror() {
    double cx, cy;
    Center(cx, cy);
    // Reflects x about the centre: centre 10 turns x 4 into 16.
    for (RWayPoint& p : i_points) p.x = cx - (p.x - cx);
    Recompute();
}

void CPath::Flip() {
    double cx, cy;
    Center(cx, cy);
    for (RWayPoint& p : i_points) p.y = cy - (p.y - cy);
    Recompute();
}

void CPath::Rotate(double angle) {
    double cx, cy;
    Center(cx, cy);
    // Degrees; with y growing downward an offset (1, 0) at 90 becomes (0, -1), from right of the
    // centre to above it.
    const double a = angle * kPi / 180, c = std::cos(a), s = std::sin(a);
    for (RWayPoint& p : i_points) {
        const double x = p.x - cx, y = p.y - cy;
        p.x = cx + x * c + y * s;
        p.y = cy + y * c - x * s;
    }
    Recompute();
}

void CPath::Scale(double xscale, double yscale) {
    double cx, cy;
    Center(cx, cy);
    for (RWayPoint& p : i_points) {
        p.x = cx + (p.x - cx) * xscale;
        p.y = cy + (p.y - cy) * yscale;
    }
    Recompute();
}

void CPath::Shift(double xtr, double ytr) {
    for (RWayPoint& p : i_points) p.x += xtr, p.y += ytr;
    Recompute();
}

void CPath::Append(const CPath& p) {
    const std::vector<RWayPoint> more = p.i_points;  // p may be this path
    i_points.insert(i_points.end(), more.begin(), more.end());
    Recompute();
}

// --- the path list ---------------------------------------------------------------------------------

std::optional<std::string> PathList::LoadAll(const ResourceList& list) {
    return NamedList_LoadRecords(list_, list, "path");
}

int32_t PathList::Duplicate(int32_t ind) {
    const CPath* src = list_.Data(ind);
    if (!src) return -1;
    // The copy is appended under a new default name, not the source's.
    const int32_t n = Add();
    list_.Data(n)->Assign(*src);
    return n;
}

bool PathList::Assign(int32_t dest, int32_t src) {
    const CPath* from = list_.Data(src);
    // dest must lie inside the list but may be an empty entry, which then gets a new path with an
    // empty name.
    if (!from || dest < 0 || dest >= Count()) return false;
    if (!list_.Exists(dest)) list_.Set(dest, std::make_unique<CPath>(), "");
    list_.Data(dest)->Assign(*from);
    return true;
}

bool PathList::Delete(int32_t ind) {
    if (!list_.Exists(ind)) return false;
    // The slot stays, empty, so later indices do not shift.
    list_.Delete(ind);
    return true;
}

// --- following -------------------------------------------------------------------------------------

void Path_Assign(Game& game, CInstance& inst, int32_t index, bool relative, int32_t endaction, double orientation,
                 double scale, double speed) {
    // Stored before any check, so a negative index simply stops following.
    inst.i_pathindex = index;
    if (index < 0) return;
    const CPath* path = game.world.paths.Data(index);
    // A missing path, or one of zero or NaN length, cannot be followed.
    if (!path || !(path->PathLength() > 0)) {
        inst.i_pathindex = -1;
        return;
    }
    inst.i_pathspeed = speed;
    // A negative speed starts at the end and travels back.
    inst.i_pathposition = inst.i_pathpositionprevious = speed < 0 ? 1 : 0;
    inst.i_pathscale = scale;
    // A negative scale stops following, after speed and position were written.
    if (scale < 0) {
        inst.i_pathindex = -1;
        return;
    }
    inst.i_pathorientation = orientation;
    inst.i_pathend = endaction;
    // Not relative: the instance first jumps to the path's point at the starting position.
    if (!relative) {
        const RWayPoint p = path->GetPosition(inst.i_pathposition);
        inst.SetPosition(p.x, p.y);
    }
    // The anchor: Path_Adapt places the instance at it plus the rotated, scaled offset from the
    // path's start.
    inst.i_pathxstart = inst.i_x;
    inst.i_pathystart = inst.i_y;
}

bool Path_Adapt(Game& game, CInstance& inst) {
    if (inst.i_pathindex < 0 || inst.i_pathspeed == 0) return false;
    const CPath* path = game.world.paths.Data(inst.i_pathindex);
    if (!path || !(path->PathLength() > 0)) return false;
    const double a = inst.i_pathorientation * kPi / 180, c = std::cos(a), s = std::sin(a);
    const double scale = inst.i_pathscale;
    const double sp = path->Speed(inst.i_pathposition);
    // Advance in path fraction: speed times the waypoint speed percentage, divided by the scale (a
    // scaled path is longer in the room) and the length. Example: speed 4, waypoint speed 100,
    // scale 1 and length 200 advance 0.02 a step, 50 steps in all.
    double p = inst.i_pathposition + inst.i_pathspeed * (sp / (100 * scale)) / path->PathLength();
    bool ended = false;
    // Reaching 1, reaching 0 while going back, or NaN counts as an end.
    if (p >= 1 || !(p > 0)) {
        ended = true;
        switch (inst.i_pathend) {
            case 1:
                // Restart: the overshoot carries over, 1.03 becoming 0.03 and -0.03 becoming 0.97.
                p = p >= 0 ? p - 1 : p + 1;
                break;
            case 2: {
                // Continue: the anchor moves by the rotated, scaled vector from path start to path
                // end (backwards when going back), so the next round starts where this one ended.
                const double dx = path->XPosition(1) - path->XPosition(0), dy = path->YPosition(1) - path->YPosition(0);
                const double rx = (dx * c + dy * s) * scale, ry = (dy * c - dx * s) * scale;
                const double sign = p >= 0 ? 1 : -1;
                inst.i_pathxstart += sign * rx;
                inst.i_pathystart += sign * ry;
                p = p >= 0 ? p - 1 : p + 1;
                break;
            }
            case 3:
                // Reverse: the speed's sign flips and the overshoot is reflected, 1.1 becoming 0.9
                // and -0.1 becoming 0.1.
                inst.i_pathspeed = p >= 0 ? -std::fabs(inst.i_pathspeed) : std::fabs(inst.i_pathspeed);
                p = p >= 0 ? 2 - p : -p;
                break;
            default:
                // Any other end action stops following at position 1; this step still places the
                // instance there.
                p = 1;
                inst.i_pathindex = -1;
                break;
        }
    }
    inst.i_pathposition = p;
    const RWayPoint at = path->GetPosition(p);
    // Offset from the path's start, rotated by the orientation as in CPath::Rotate, scaled, then
    // added to the anchor.
    const double x = at.x - path->XPosition(0), y = at.y - path->YPosition(0);
    const double nx = (x * c + y * s) * scale + inst.i_pathxstart;
    const double ny = (y * c - x * s) * scale + inst.i_pathystart;
    // The horizontal and vertical speeds are given this step's displacement before the position is
    // set directly.
    inst.SetHSpeed(nx - inst.i_x);
    inst.SetVSpeed(ny - inst.i_y);
    inst.SetSpeed(0);
    inst.SetPosition(nx, ny);
    return ended;
}

bool World_AdaptPath(Game& game, CInstance& inst) {
    return Path_Adapt(game, inst);
}

}  // namespace brindle
