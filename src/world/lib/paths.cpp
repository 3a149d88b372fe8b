// The path_ family: following, reading, changing and the path list.
#include "game/game.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/paths.h"

namespace brindle {

namespace {

// Callers treat a null result as a path that does not exist.
CPath* PathArg(CallContext& ctx, const RValue& v) {
    return ctx.game.world.paths.Data(Arg_Int32(v));
}
// Every error from this family is reported through Error_ShowAction with false as the last
// argument.
void Fail(CallContext& ctx, const char* message) {
    Error_ShowAction(ctx, message, false);
}

void F_path_start(CallContext& ctx, int, const RValue* a, RValue&) {
    if (!ctx.self) return;
    // The script passes the path, speed, end action and a flag. They are reordered here for
    // Path_Assign, and the flag is inverted before it is passed; 0 and 1 are fixed values.
    Path_Assign(ctx.game, *ctx.self, Arg_Int32(a[0]), !Arg_Flag(a[3]), Arg_Int32(a[2]), 0, 1,
                Arg_Real(a[1]));
}

void F_path_end(CallContext& ctx, int, const RValue*, RValue&) {
    // Passing path -1 stops the caller from following any path.
    if (ctx.self) Path_Assign(ctx.game, *ctx.self, -1, false, 0, 0, 1, 0);
}

void F_path_exists(CallContext& ctx, int, const RValue* a, RValue& r) {
    // This gives 1 or 0 and never reports an error.
    r.setReal(PathArg(ctx, a[0]) ? 1 : 0);
}

void F_path_get_name(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The name is copied into a std::string before it is stored in the result.
    r.setString(std::string(ctx.game.world.paths.Name(Arg_Int32(a[0]))));
}

// Reading functions: -1 for an invalid path.
template <class Get>
void Read(CallContext& ctx, const RValue* a, RValue& r, Get&& get) {
    // An invalid path gives -1; get runs only on a path that exists.
    const CPath* p = PathArg(ctx, a[0]);
    r.setReal(p ? get(*p) : -1.0);
}

// A waypoint, or (0, 0, 1) for a number outside the waypoints.
RWayPoint Point(const CPath& p, const RValue& n) {
    // The index is read as a 64-bit integer, so large values are not truncated before the range
    // check.
    const int64_t i = Arg_Int(n);
    // For example, index 3 on a path with 3 points is out of range and gives x = 0, y = 0 and
    // speed 1 instead of an error.
    if (i < 0 || i >= p.Count()) return {0, 0, 1};
    return p.Points()[static_cast<size_t>(i)];
}

void F_path_get_length(CallContext& c, int, const RValue* a, RValue& r) {
    Read(c, a, r, [](const CPath& p) { return p.PathLength(); });
}
void F_path_get_kind(CallContext& c, int, const RValue* a, RValue& r) {
    Read(c, a, r, [](const CPath& p) { return double(p.Kind()); });
}
void F_path_get_closed(CallContext& c, int, const RValue* a, RValue& r) {
    Read(c, a, r, [](const CPath& p) { return p.Closed() ? 1.0 : 0.0; });
}
void F_path_get_precision(CallContext& c, int, const RValue* a, RValue& r) {
    Read(c, a, r, [](const CPath& p) { return double(p.Precision()); });
}
void F_path_get_number(CallContext& c, int, const RValue* a, RValue& r) {
    Read(c, a, r, [](const CPath& p) { return double(p.Count()); });
}
void F_path_get_point_x(CallContext& c, int, const RValue* a, RValue& r) {
    // a is captured by reference, so the point index is read from a[1] only after the path has
    // been found.
    Read(c, a, r, [&](const CPath& p) { return Point(p, a[1]).x; });
}
void F_path_get_point_y(CallContext& c, int, const RValue* a, RValue& r) {
    Read(c, a, r, [&](const CPath& p) { return Point(p, a[1]).y; });
}
void F_path_get_point_speed(CallContext& c, int, const RValue* a, RValue& r) {
    Read(c, a, r, [&](const CPath& p) { return Point(p, a[1]).speed; });
}
void F_path_get_x(CallContext& c, int, const RValue* a, RValue& r) {
    // a[1] is the position along the path passed to XPosition; get_y and get_speed read it the
    // same way.
    Read(c, a, r, [&](const CPath& p) { return p.XPosition(Arg_Real(a[1])); });
}
void F_path_get_y(CallContext& c, int, const RValue* a, RValue& r) {
    Read(c, a, r, [&](const CPath& p) { return p.YPosition(Arg_Real(a[1])); });
}
void F_path_get_speed(CallContext& c, int, const RValue* a, RValue& r) {
    Read(c, a, r, [&](const CPath& p) { return p.Speed(Arg_Real(a[1])); });
}

// Changing functions: nothing for an invalid path.
template <class Change>
void Edit(CallContext& ctx, const RValue* a, Change&& change) {
    // For a path that does not exist, nothing changes and no error is shown, unlike append,
    // duplicate and delete.
    if (CPath* p = PathArg(ctx, a[0])) change(*p);
}

void F_path_set_kind(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [&](CPath& p) { p.SetKind(Arg_Int32(a[1])); });
}
void F_path_set_closed(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [&](CPath& p) { p.SetClosed(Arg_Flag(a[1])); });
}
void F_path_set_precision(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [&](CPath& p) { p.SetPrecision(Arg_Int32(a[1])); });
}
void F_path_add_point(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [&](CPath& p) { p.AddPoint(Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3])); });
}
void F_path_insert_point(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a,
         [&](CPath& p) { p.InsertPoint(Arg_Int32(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4])); });
}
void F_path_change_point(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a,
         [&](CPath& p) { p.ChangePoint(Arg_Int32(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Arg_Real(a[4])); });
}
void F_path_delete_point(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [&](CPath& p) { p.DeletePoint(Arg_Int32(a[1])); });
}
void F_path_clear_points(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [](CPath& p) { p.Clear(); });
}
void F_path_reverse(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [](CPath& p) { p.Reverse(); });
}
void F_path_mirror(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [](CPath& p) { p.Mirror(); });
}
void F_path_flip(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [](CPath& p) { p.Flip(); });
}
void F_path_rotate(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [&](CPath& p) { p.Rotate(Arg_Real(a[1])); });
}
void F_path_scale(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [&](CPath& p) { p.Scale(Arg_Real(a[1]), Arg_Real(a[2])); });
}
void F_path_shift(CallContext& c, int, const RValue* a, RValue&) {
    Edit(c, a, [&](CPath& p) { p.Shift(Arg_Real(a[1]), Arg_Real(a[2])); });
}

void F_path_add(CallContext& ctx, int, const RValue*, RValue& r) {
    // The new path's index is returned as a number.
    r.setReal(ctx.game.world.paths.Add());
}

void F_path_duplicate(CallContext& ctx, int, const RValue* a, RValue& r) {
    // -1 stays the result when Duplicate gives a negative value, which this code treats as
    // failure.
    r.setReal(-1);
    const int32_t n = ctx.game.world.paths.Duplicate(Arg_Int32(a[0]));
    if (n < 0) return Fail(ctx, "Trying to duplicate non-existing path.");
    r.setReal(n);
}

void F_path_assign(CallContext& ctx, int, const RValue* a, RValue&) {
    // A false return from Assign is only reported; there is no result to set.
    if (!ctx.game.world.paths.Assign(Arg_Int32(a[0]), Arg_Int32(a[1])))
        Fail(ctx, "Error assigning a path.");
}

void F_path_append(CallContext& ctx, int, const RValue* a, RValue&) {
    // The destination is checked first, so when both paths are missing only the destination error
    // is shown.
    CPath* to = PathArg(ctx, a[0]);
    if (!to) return Fail(ctx, "Appending to non-existing path.");
    const CPath* from = PathArg(ctx, a[1]);
    if (!from) return Fail(ctx, "Appending a non-existing path.");
    to->Append(*from);
}

void F_path_delete(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The result becomes 1 only on success; on failure it is left as it was passed in.
    if (!ctx.game.world.paths.Delete(Arg_Int32(a[0])))
        return Fail(ctx, "Trying to delete non-existing path.");
    r.setReal(1);
}

// path_name is a second name for the same handler as path_get_name.
constexpr FunctionDef kPathFunctions[] = {
    {"path_start", F_path_start, 4},
    {"path_end", F_path_end, 0},
    {"path_exists", F_path_exists, 1},
    {"path_get_name", F_path_get_name, 1},
    {"path_name", F_path_get_name, 1},
    {"path_get_length", F_path_get_length, 1},
    {"path_get_kind", F_path_get_kind, 1},
    {"path_get_closed", F_path_get_closed, 1},
    {"path_get_precision", F_path_get_precision, 1},
    {"path_get_number", F_path_get_number, 1},
    {"path_get_point_x", F_path_get_point_x, 2},
    {"path_get_point_y", F_path_get_point_y, 2},
    {"path_get_point_speed", F_path_get_point_speed, 2},
    {"path_get_x", F_path_get_x, 2},
    {"path_get_y", F_path_get_y, 2},
    {"path_get_speed", F_path_get_speed, 2},
    {"path_set_kind", F_path_set_kind, 2},
    {"path_set_closed", F_path_set_closed, 2},
    {"path_set_precision", F_path_set_precision, 2},
    {"path_add", F_path_add, 0},
    {"path_duplicate", F_path_duplicate, 1},
    {"path_assign", F_path_assign, 2},
    {"path_append", F_path_append, 2},
    {"path_delete", F_path_delete, 1},
    {"path_add_point", F_path_add_point, 4},
    {"path_insert_point", F_path_insert_point, 5},
    {"path_change_point", F_path_change_point, 5},
    {"path_delete_point", F_path_delete_point, 2},
    {"path_clear_points", F_path_clear_points, 1},
    {"path_reverse", F_path_reverse, 1},
    {"path_mirror", F_path_mirror, 1},
    {"path_flip", F_path_flip, 1},
    {"path_rotate", F_path_rotate, 2},
    {"path_scale", F_path_scale, 3},
    {"path_shift", F_path_shift, 3},
};

}  // namespace

void Functions_RegisterPaths(FunctionRegistry& registry) {
    registry.AddTable(kPathFunctions);
}

}  // namespace brindle
