#pragma once
// Motion planning: straight-line and potential-field steps towards a goal, and a grid of cells
// searched for a shortest route.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace brindle {

struct Game;
struct CInstance;
class CPath;

// The place test of a planner: true when the instance may stand at (x, y).
using PlaceOk = std::function<bool(double x, double y)>;

struct PotentialSettings {
    double maxrot = 30;
    double rotstep = 10;
    double ahead = 3;
    bool onspot = true;
};

// The place test of the mp_ step and path functions: no solid instance there, or (all) no
// instance at all.
PlaceOk Plan_PlaceTest(Game& game, CInstance& inst, bool all);

// One step; true when the goal was within the step.
bool Plan_LinearStep(CInstance& inst, double x, double y, double stepsize, const PlaceOk& ok);
bool Plan_PotentialStep(CInstance& inst, double x, double y, double stepsize, const PotentialSettings& s,
                        const PlaceOk& ok);
// A whole route into path, leaving the instance where it was; true when the goal was reached.
bool Plan_LinearPath(CInstance& inst, CPath& path, double xg, double yg, double stepsize, const PlaceOk& ok);
bool Plan_PotentialPath(CInstance& inst, CPath& path, double xg, double yg, double stepsize, double factor,
                        const PotentialSettings& s, const PlaceOk& ok);

// Largest grid accepted (cells in total), so that absurd sizes fail instead of allocating.
constexpr int64_t kGridMaxCells = int64_t{16} << 20;

class CGrid {
  public:
    // False (and no grid) for sizes that are not positive or too large.
    bool Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellw, int32_t cellh);
    void ClearAll();
    void ClearCell(int32_t i, int32_t j) { Set(i, j, 0); }
    void AddCell(int32_t i, int32_t j) { Set(i, j, -1); }
    void ClearRectangle(double x1, double y1, double x2, double y2) { Rectangle(x1, y1, x2, y2, 0); }
    void AddRectangle(double x1, double y1, double x2, double y2) { Rectangle(x1, y1, x2, y2, -1); }
    void AddInstance(const CInstance& inst, bool prec);
    bool FindPath(CPath& path, double xs, double ys, double xg, double yg, bool allowdiag);
    int32_t Cell(int32_t i, int32_t j) const;
    int32_t HCells() const { return i_hcells; }
    int32_t VCells() const { return i_vcells; }
    int32_t Left() const { return i_left; }
    int32_t Top() const { return i_top; }
    int32_t CellWidth() const { return i_cellw; }
    int32_t CellHeight() const { return i_cellh; }

  private:
    void Set(int32_t i, int32_t j, int32_t v);
    void Rectangle(double x1, double y1, double x2, double y2, int32_t v);
    int32_t& At(int32_t i, int32_t j) { return i_cells[static_cast<size_t>(j) + static_cast<size_t>(i) * i_vcells]; }
    bool Inside(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < i_hcells && j < i_vcells; }
    int32_t Column(double x) const;
    int32_t Row(double y) const;

    int32_t i_left = 0, i_top = 0, i_cellw = 1, i_cellh = 1, i_hcells = 0, i_vcells = 0;
    std::vector<int32_t> i_cells;
};

// Grids by id; a new grid takes the lowest empty slot.
struct GridTable {
    std::vector<std::unique_ptr<CGrid>> grids;
    int32_t Add(std::unique_ptr<CGrid> g);
    CGrid* Get(int32_t id) const;
    void Destroy(int32_t id);
};

}  // namespace brindle
