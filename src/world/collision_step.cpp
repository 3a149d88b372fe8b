// The collision step. Every pair of objects with a collision event is tested instance by
// instance in list order; a uniform grid over the second object's instances gives, for each
// instance of the first, only the candidates whose boxes share a cell with its box, in list order.
// Boxes that change while the step runs (events, solid handling) are fed back into the grids
// before the next query, so the events run exactly as a test of every pair would run them.
#include <algorithm>
#include <bit>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/game.h"
#include "world/collision.h"
#include "world/events.h"

namespace brindle {

namespace {

// A box covering more cells than this is kept in a list that every query reads.
constexpr int64_t kMaxCellsPerBox = 64;

class CellGrid {
  public:
    CellGrid(CRoom& room, int32_t obj) : room_(room), obj_(obj) { Rebuild(); }

    // Takes in the boxes recomputed since the last call, and instances added to the object.
    void Sync(const std::vector<CInstance*>& log) {
        if (room_.Obj_Number(obj_) < static_cast<int32_t>(members_.size())) {
            Rebuild();
            log_seen_ = log.size();
            return;
        }
        for (; log_seen_ < log.size(); ++log_seen_) {
            auto it = where_.find(log[log_seen_]);
            if (it != where_.end()) Place(it->second);
        }
        AddNew();
    }

    // Positions in [from, limit) whose boxes may overlap box, ascending. False when the object's
    // list no longer matches the grid (the caller rebuilds and asks again).
    bool Query(const BBox& box, int32_t from, int32_t limit, std::vector<int32_t>& out) const {
        out.clear();
        auto take = [&](int32_t k) {
            if (k >= from && k < limit) out.push_back(k);
        };
        for (int32_t k : big_) take(k);
        const Span s = SpanOf(box);
        if (s.cells <= kMaxCellsPerBox) {
            for (int64_t cy = s.y0; cy <= s.y1; ++cy)
                for (int64_t cx = s.x0; cx <= s.x1; ++cx)
                    if (auto it = cells_.find(Key(cx, cy)); it != cells_.end())
                        for (int32_t k : it->second) take(k);
        } else {
            for (int32_t k = from; k < std::min<int32_t>(limit, static_cast<int32_t>(members_.size())); ++k) take(k);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        for (int32_t k : out)
            if (room_.Obj_Instance(obj_, k) != members_[static_cast<size_t>(k)]) return false;
        return true;
    }

    void Rebuild() {
        cells_.clear();
        big_.clear();
        members_.clear();
        placed_.clear();
        where_.clear();
        ChooseCellSize();
        AddNew();
    }

  private:
    struct Span {
        int64_t x0, y0, x1, y1, cells;
    };

    static uint64_t Key(int64_t cx, int64_t cy) {
        return (static_cast<uint64_t>(cx) << 32) ^ static_cast<uint32_t>(cy);
    }

    Span SpanOf(const BBox& b) const {
        Span s{static_cast<int64_t>(b.Left) >> shift_, static_cast<int64_t>(b.Top) >> shift_,
               static_cast<int64_t>(b.Right) >> shift_, static_cast<int64_t>(b.Bottom) >> shift_, 0};
        if (s.x1 < s.x0) std::swap(s.x0, s.x1);
        if (s.y1 < s.y0) std::swap(s.y0, s.y1);
        s.cells = (s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1);
        return s;
    }

    // Cells about twice the typical box, so that most boxes touch one to four cells.
    void ChooseCellSize() {
        const int32_t n = room_.Obj_Number(obj_);
        int64_t sum = 0, count = 0;
        for (int32_t k = 0; k < n && count < 256; ++k) {
            const CInstance* inst = room_.Obj_Instance(obj_, k);
            if (!inst) continue;
            sum += std::max(inst->i_bbox.Right - inst->i_bbox.Left, inst->i_bbox.Bottom - inst->i_bbox.Top) + 1;
            ++count;
        }
        const int64_t typical = count ? std::clamp<int64_t>(2 * sum / count, 16, 4096) : 64;
        shift_ = std::bit_width(static_cast<uint64_t>(typical - 1));
    }

    void AddNew() {
        const int32_t n = room_.Obj_Number(obj_);
        for (int32_t k = static_cast<int32_t>(members_.size()); k < n; ++k) {
            CInstance* inst = room_.Obj_Instance(obj_, k);
            members_.push_back(inst);
            placed_.push_back({});
            if (inst) where_[inst] = k;
            Place(k);
        }
    }

    void Unplace(int32_t k) {
        const Placed& p = placed_[static_cast<size_t>(k)];
        if (p.kind == Placed::kBig) {
            big_.erase(std::find(big_.begin(), big_.end(), k));
        } else if (p.kind == Placed::kCells) {
            for (int64_t cy = p.span.y0; cy <= p.span.y1; ++cy)
                for (int64_t cx = p.span.x0; cx <= p.span.x1; ++cx) {
                    std::vector<int32_t>& cell = cells_[Key(cx, cy)];
                    cell.erase(std::find(cell.begin(), cell.end(), k));
                }
        }
        placed_[static_cast<size_t>(k)].kind = Placed::kNone;
    }

    void Place(int32_t k) {
        Unplace(k);
        const CInstance* inst = members_[static_cast<size_t>(k)];
        if (!inst) return;
        Placed& p = placed_[static_cast<size_t>(k)];
        p.span = SpanOf(inst->i_bbox);
        if (p.span.cells > kMaxCellsPerBox) {
            p.kind = Placed::kBig;
            big_.push_back(k);
            return;
        }
        p.kind = Placed::kCells;
        for (int64_t cy = p.span.y0; cy <= p.span.y1; ++cy)
            for (int64_t cx = p.span.x0; cx <= p.span.x1; ++cx) cells_[Key(cx, cy)].push_back(k);
    }

    struct Placed {
        enum Kind { kNone, kCells, kBig } kind = kNone;
        Span span{};
    };

    CRoom& room_;
    int32_t obj_;
    int shift_ = 6;
    std::unordered_map<uint64_t, std::vector<int32_t>> cells_;
    std::vector<int32_t> big_;
    std::vector<CInstance*> members_;
    std::vector<Placed> placed_;
    std::unordered_map<const CInstance*, int32_t> where_;
    size_t log_seen_ = 0;
};

// The pairs (i, j), i <= j, where either object has a collision event with the other; made again
// whenever the per-event object lists are.
const std::vector<std::pair<int32_t, int32_t>>& Pairs(Game& game) {
    World& w = game.world;
    const ObjectLists& lists = w.object_lists;
    if (w.collision_pairs_builds == lists.Builds()) return w.collision_pairs;
    w.collision_pairs_builds = lists.Builds();
    auto& pairs = w.collision_pairs;
    pairs.clear();
    const ObjectList& objs = w.objects;
    for (int32_t i = 0; i < objs.Count(); ++i) {
        if (!objs.Exists(i)) continue;
        for (int32_t j = i; j < objs.Count(); ++j)
            if (objs.Exists(j) && (objs.GetEventRecursive(i, ev_collision, j) || objs.GetEventRecursive(j, ev_collision, i)))
                pairs.emplace_back(i, j);
    }
    return pairs;
}

// Boxes recomputed while the step runs are logged for the grids.
class LogGuard {
  public:
    LogGuard(World& w, std::vector<CInstance*>& log) : w_(w) { w_.bbox_log = &log; }
    ~LogGuard() { w_.bbox_log = nullptr; }
    LogGuard(const LogGuard&) = delete;
    LogGuard& operator=(const LogGuard&) = delete;

  private:
    World& w_;
};

void BackToPrevious(CInstance& inst) {
    inst.SetPosition(inst.i_xprevious, inst.i_yprevious);
    inst.i_pathposition = inst.i_pathpositionprevious;
}

void MoveBySpeed(Game& game, CInstance& inst) {
    if (game.world.hooks.adapt_path) game.world.hooks.adapt_path(game, inst);
    inst.SetPosition(inst.i_x + inst.i_hspeed, inst.i_y + inst.i_vspeed);
}

void Collide(Game& game, CInstance& a, CInstance& b) {
    if (a.i_solid || b.i_solid) {
        BackToPrevious(a);
        BackToPrevious(b);
    }
    Event_Perform(game, &a, &b, a.i_objectindex, ev_collision, b.i_objectindex);
    Event_Perform(game, &b, &a, b.i_objectindex, ev_collision, a.i_objectindex);
    if (!a.i_solid && !b.i_solid) return;
    MoveBySpeed(game, a);
    MoveBySpeed(game, b);
    if (Collision_Instance(a, b, true)) {
        BackToPrevious(a);
        BackToPrevious(b);
    }
}

// Every instance A of object i against the instances of object j from `from` on.
void PairStep(Game& game, CRoom& room, int32_t i, int32_t j, CellGrid& grid, std::vector<CInstance*>& log) {
    std::vector<int32_t> cands;
    const int32_t ni = room.Obj_Number(i);
    for (int32_t a = 0; a < ni && game.world.room == &room; ++a) {
        CInstance* A = room.Obj_Instance(i, a);
        if (!A || A->i_marked) continue;
        const int32_t limit = room.Obj_Number(j);
        int32_t next = i == j ? a : 0;
        for (;;) {
            grid.Sync(log);
            if (!grid.Query(A->i_bbox, next, limit, cands)) {
                grid.Rebuild();
                if (!grid.Query(A->i_bbox, next, limit, cands)) break;
            }
            bool hit = false;
            for (int32_t k : cands) {
                CInstance* B = room.Obj_Instance(j, k);
                if (!B || !Collision_Instance(*A, *B, true)) continue;
                Collide(game, *A, *B);
                next = k + 1;
                hit = true;
                break;
            }
            if (!hit) break;
        }
    }
}

}  // namespace

void Collision_Step(Game& game) {
    CRoom* room = game.world.room;
    if (!room) return;
    const std::vector<std::pair<int32_t, int32_t>> pairs = Pairs(game);
    if (pairs.empty()) return;
    std::vector<CInstance*> log;
    LogGuard guard(game.world, log);
    std::unordered_map<int32_t, CellGrid> grids;
    for (const auto& [i, j] : pairs) {
        if (game.world.room != room) break;
        auto it = grids.find(j);
        if (it == grids.end()) it = grids.emplace(j, CellGrid(*room, j)).first;
        PairStep(game, *room, i, j, it->second, log);
    }
}

}  // namespace brindle
