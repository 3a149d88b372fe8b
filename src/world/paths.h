#pragma once
// Paths: waypoints turned into a polyline (straight or smoothed) and measured, the path list of
// a game, and instances following paths.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "world/named_list.h"

namespace brindle {

class CStream;
struct Game;
struct CInstance;
struct ResourceList;

constexpr int32_t kPathVersion = 530;

struct RWayPoint {
    double x = 0;
    double y = 0;
    double speed = 100;
    bool operator==(const RWayPoint&) const = default;
};

struct RIntPoint {
    double x = 0;
    double y = 0;
    double speed = 100;
    double l = 0;
};

class CPath {
  public:
    // Path record; false on another version or a count the bytes cannot hold. Throws StreamError
    // when the record runs past the end.
    bool LoadFromStream(CStream& str);
    void SaveToStream(CStream& str) const;
    void Clear();
    void Assign(const CPath& p);

    int32_t Kind() const { return i_kind; }
    bool Closed() const { return i_closed; }
    int32_t Precision() const { return i_precision; }
    int32_t Count() const { return static_cast<int32_t>(i_points.size()); }
    double PathLength() const { return i_length; }
    const std::vector<RWayPoint>& Points() const { return i_points; }
    const std::vector<RIntPoint>& Polyline() const { return i_intpoints; }
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision);

    int32_t AddPoint(double x, double y, double speed);
    void InsertPoint(int32_t n, double x, double y, double speed);
    void ChangePoint(int32_t n, double x, double y, double speed);
    void DeletePoint(int32_t n);

    RWayPoint GetPosition(double t) const;
    double XPosition(double t) const { return GetPosition(t).x; }
    double YPosition(double t) const { return GetPosition(t).y; }
    double Speed(double t) const { return GetPosition(t).speed; }
    void Center(double& x, double& y) const;
    void Reverse();
    void Mirror();
    void Flip();
    void Rotate(double angle);
    void Scale(double xscale, double yscale);
    void Shift(double xtr, double ytr);
    void Append(const CPath& p);

  private:
    void Recompute();
    void Subdivide(const RWayPoint& s, const RWayPoint& c, const RWayPoint& e, int32_t depth);

    std::vector<RWayPoint> i_points;
    int32_t i_kind = 0;
    bool i_closed = true;
    int32_t i_precision = 4;
    std::vector<RIntPoint> i_intpoints;
    double i_length = 0;
};

class PathList {
  public:
    std::optional<std::string> LoadAll(const ResourceList& list);
    bool Exists(int32_t ind) const { return list_.Exists(ind); }
    CPath* Data(int32_t ind) const { return list_.Data(ind); }
    std::string_view Name(int32_t ind) const { return list_.Name(ind); }
    int32_t Find(std::string_view name) const { return list_.Find(name); }
    int32_t Count() const { return list_.Count(); }
    int32_t Add() { return list_.AddEmpty("__newpath"); }
    int32_t Duplicate(int32_t ind);
    bool Assign(int32_t dest, int32_t src);
    bool Delete(int32_t ind);

  private:
    NamedList<CPath> list_;
};

// Starts (index >= 0) or stops following a path.
void Path_Assign(Game& game, CInstance& inst, int32_t index, bool relative, int32_t endaction, double orientation,
                 double scale, double speed);
// One step along the path; true when an end was reached in this step.
bool Path_Adapt(Game& game, CInstance& inst);
// The world's path step (the same as Path_Adapt).
bool World_AdaptPath(Game& game, CInstance& inst);

}  // namespace brindle
