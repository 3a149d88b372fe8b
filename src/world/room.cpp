/*
 * Keeps a room's live state: instances it owns in an active and a deactivated list, per-object
 * lists of raw pointers into the active list, and the tile list with a cached index of the tile
 * last found. Instances enter through AddInstance or AddStoredInstance, which append to the active
 * list and to the per-object lists at once. Removal, moves between the two lists and deep copies
 * go through RebuildObjectLists, so the per-object lists never keep pointers to instances that
 * were freed or moved out. The recursive list files each instance under its object and under every
 * ancestor reached through o_parent. Tile methods that erase or reorder tiles reset r_lasttile to
 * -1, since FindTile trusts that index before it scans.
 */
#include "world/room.h"

#include <algorithm>

#include "game/game.h"

namespace brindle {

// The values match the member initializers in the header, so a cleared room equals a newly built
// one.
void CRoom::Clear() {
    r_caption.clear();
    r_speed = 30;
    r_width = 640;
    r_height = 480;
    r_persistent = false;
    r_color = 0xC0C0C0;
    r_showcolor = true;
    r_background.fill(CBack{});
    r_enableviews = false;
    r_clearViewBackground = true;
    r_view.fill(CView{});
    r_code.clear();
    ClearInstances();
    ClearTiles();
}

void CRoom::Assign(const CRoom& src, Game* game) {
    // Without this return, copyList would clear the source's own lists before copying from them.
    if (&src == this) return;
    r_caption = src.r_caption;
    r_speed = src.r_speed;
    r_width = src.r_width;
    r_height = src.r_height;
    r_persistent = src.r_persistent;
    r_color = src.r_color;
    r_showcolor = src.r_showcolor;
    r_background = src.r_background;
    r_enableviews = src.r_enableviews;
    r_clearViewBackground = src.r_clearViewBackground;
    r_view = src.r_view;
    r_code = src.r_code;
    auto copyList = [game](const std::vector<std::unique_ptr<CInstance>>& from,
                           std::vector<std::unique_ptr<CInstance>>& to) {
        to.clear();
        to.reserve(from.size());
        for (const auto& inst : from) {
            auto copy = std::make_unique<CInstance>();
            copy->Assign(*inst);
            // With no game given, i_game is not set here and the per-object lists are not rebuilt
            // below.
            if (game) copy->i_game = game;
            to.push_back(std::move(copy));
        }
    };
    copyList(src.r_instance, r_instance);
    copyList(src.r_instance_deact, r_instance_deact);
    r_tile = src.r_tile;
    r_lasttile = src.r_lasttile;
    // The per-object lists still point at the instances that copyList just freed, so they must be
    // rebuilt from the new ones.
    if (game) RebuildObjectLists(*game);
}

void CRoom::AssignRecord(const CRoomRecord& rec, Game& game) {
    r_caption = rec.r_caption;
    r_speed = rec.r_speed;
    r_width = rec.r_width;
    r_height = rec.r_height;
    r_persistent = rec.r_persistent;
    r_color = rec.r_color;
    r_showcolor = rec.r_showcolor;
    r_background = rec.r_background;
    r_enableviews = rec.r_enableviews;
    r_clearViewBackground = rec.r_clearViewBackground;
    r_view = rec.r_view;
    r_code = rec.r_code;
    // AddStoredInstance only appends, so the old instances and their per-object entries go first.
    ClearInstances();
    for (const RRoomInstance& ri : rec.r_instances) {
        CInstance* inst = AddStoredInstance(game, ri.x, ri.y, ri.objectindex, ri.id);
        inst->i_initcode = ri.initcode;
        // Only the low 24 bits are kept: a stored blend of -1 becomes 0xFFFFFF.
        inst->i_imageblend = static_cast<uint32_t>(ri.blend) & 0xFFFFFF;
        inst->i_imagealpha = ri.alpha;
        inst->SetImageScaleX(ri.xscale);
        inst->SetImageScaleY(ri.yscale);
        inst->SetImageAngle(ri.angle);
    }
    r_tile = rec.r_tiles;
    // The tile list was replaced, so any cached index may now name another tile.
    r_lasttile = -1;
}

CInstance* CRoom::AddInstance(Game& game, double x, double y, int32_t objectind) {
    // Pre-increment: with last_instance_id at 100005 the new instance gets 100006, and the counter
    // keeps that value.
    int32_t id = ++game.world.last_instance_id;
    return AddStoredInstance(game, x, y, objectind, id);
}

CInstance* CRoom::AddStoredInstance(Game& game, double x, double y, int32_t objectind, int32_t id) {
    auto inst = std::make_unique<CInstance>();
    inst->Create(&game, x, y, id, objectind);
    // The pointer is taken before the move; it stays valid because the unique_ptr owns a heap
    // object that never moves.
    CInstance* raw = inst.get();
    r_instance.push_back(std::move(inst));
    AppendToObjectLists(game, raw);
    return raw;
}

void CRoom::ClearInstances() {
    r_instance.clear();
    r_instance_deact.clear();
    // The per-object lists are cleared along with the owners so they keep no pointers to freed
    // instances.
    r_obj_instance.clear();
    r_obj_instance_recursive.clear();
}

void CRoom::AppendToObjectLists(const Game& game, CInstance* inst) {
    const ObjectList& objects = game.world.objects;
    const auto count = static_cast<size_t>(objects.Count());
    // The lists only grow, to the current object count, so an instance of an object added after
    // the last rebuild still finds its slot.
    if (r_obj_instance.size() < count) r_obj_instance.resize(count);
    if (r_obj_instance_recursive.size() < count) r_obj_instance_recursive.resize(count);
    int32_t o = inst->i_objectindex;
    // An instance whose object does not exist goes into neither list.
    if (!objects.Exists(o)) return;
    r_obj_instance[static_cast<size_t>(o)].push_back(inst);
    // The chain is bounded by the list size in case of a parent cycle.
    int32_t guard = objects.Count();
    // Object 5 with parent 2, whose parent names no existing object, puts the instance under 5 and
    // 2 in the recursive list; the guard allows at most Count() + 1 entries.
    for (; objects.Exists(o) && guard-- >= 0; o = objects.Data(o)->o_parent)
        r_obj_instance_recursive[static_cast<size_t>(o)].push_back(inst);
}

void CRoom::RebuildObjectLists(const Game& game) {
    const auto count = static_cast<size_t>(game.world.objects.Count());
    // assign empties every slot and sizes both lists to the object count; only active instances
    // are added back, in list order.
    r_obj_instance.assign(count, {});
    r_obj_instance_recursive.assign(count, {});
    for (const auto& inst : r_instance) AppendToObjectLists(game, inst.get());
}

int32_t CRoom::Obj_Number(int32_t objind) const {
    // A negative index or one past the last sized slot counts as 0 instances.
    if (objind < 0 || static_cast<size_t>(objind) >= r_obj_instance.size()) return 0;
    return static_cast<int32_t>(r_obj_instance[static_cast<size_t>(objind)].size());
}

CInstance* CRoom::Obj_Instance(int32_t objind, int32_t numb) const {
    // Obj_Number has already checked objind, so this single test covers both indices.
    if (numb < 0 || numb >= Obj_Number(objind)) return nullptr;
    return r_obj_instance[static_cast<size_t>(objind)][static_cast<size_t>(numb)];
}

int32_t CRoom::Obj_Number_Recursive(int32_t objind) const {
    if (objind < 0 || static_cast<size_t>(objind) >= r_obj_instance_recursive.size()) return 0;
    return static_cast<int32_t>(r_obj_instance_recursive[static_cast<size_t>(objind)].size());
}

CInstance* CRoom::Obj_Instance_Recursive(int32_t objind, int32_t numb) const {
    if (numb < 0 || numb >= Obj_Number_Recursive(objind)) return nullptr;
    return r_obj_instance_recursive[static_cast<size_t>(objind)][static_cast<size_t>(numb)];
}

void CRoom::SortInstances() {
    // Deeper instances come first; stable_sort keeps the list order among equal depths, and the
    // is_sorted check skips the sort when nothing changed.
    auto deeper = [](const std::unique_ptr<CInstance>& a, const std::unique_ptr<CInstance>& b) {
        return a->i_depth > b->i_depth;
    };
    if (std::is_sorted(r_instance.begin(), r_instance.end(), deeper)) return;
    std::stable_sort(r_instance.begin(), r_instance.end(), deeper);
}

void CRoom::RemoveMarked(const Game& game) {
    // Unmarked instances stay in front in their order; the erase below destroys the marked ones.
    auto it = std::stable_partition(r_instance.begin(), r_instance.end(),
                                    [](const std::unique_ptr<CInstance>& i) { return !i->i_marked; });
    if (it == r_instance.end()) return;
    r_instance.erase(it, r_instance.end());
    // The rebuild only runs when something was erased, because the per-object lists would then
    // point at freed instances.
    RebuildObjectLists(game);
}

void CRoom::UpdateActive(const Game& game) {
    bool changed = false;
    auto move = [&changed](std::vector<std::unique_ptr<CInstance>>& from,
                           std::vector<std::unique_ptr<CInstance>>& to, bool wantDeactivated) {
        // Each call moves those whose i_deactivated equals wantDeactivated to the end of the other
        // list.
        auto it = std::stable_partition(from.begin(), from.end(), [wantDeactivated](const auto& i) {
            return i->i_deactivated != wantDeactivated;
        });
        if (it == from.end()) return;
        changed = true;
        for (auto m = it; m != from.end(); ++m) to.push_back(std::move(*m));
        from.erase(it, from.end());
    };
    // Reactivated instances come back first, appended after the active ones; the second call then
    // leaves them where they are, since their flag is false.
    move(r_instance_deact, r_instance, false);
    move(r_instance, r_instance_deact, true);
    if (changed) RebuildObjectLists(game);
}

void CRoom::ScrollBackground() {
    // Each layer moves by its speeds once per call.
    for (auto& b : r_background) {
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}

// ---- Tiles ----

namespace {

bool Covers(const RTile& t, double px, double py) {
    // Half-open: a tile at x 10 with w 16 and xscale 2 covers 10 <= px < 42.
    return t.x <= px && px < t.x + t.w * t.xscale && t.y <= py && py < t.y + t.h * t.yscale;
}

bool CoversInclusive(const RTile& t, double px, double py) {
    // Same area, but the right and bottom edges count: px 42 is inside here.
    return t.x <= px && px <= t.x + t.w * t.xscale && t.y <= py && py <= t.y + t.h * t.yscale;
}

}  // namespace

int32_t CRoom::AddTile(Game& game, const RTile& val) {
    RTile t = val;
    t.id = ++game.world.last_tile_id;
    r_tile.push_back(t);
    // The new tile is last, so its index is also cached.
    r_lasttile = TileNumber() - 1;
    return r_lasttile;
}

void CRoom::ClearTiles() {
    r_tile.clear();
    r_lasttile = -1;
}

int32_t CRoom::FindTile(int32_t id) {
    // The cached index is tried first; it is bounds-checked, since deletions may have shortened
    // the list.
    if (r_lasttile >= 0 && r_lasttile < TileNumber() && r_tile[static_cast<size_t>(r_lasttile)].id == id)
        return r_lasttile;
    for (int32_t i = 0; i < TileNumber(); ++i)
        if (r_tile[static_cast<size_t>(i)].id == id) return r_lasttile = i;
    return -1;
}

int32_t CRoom::FindTileAt(double x, double y, bool foreground) {
    for (int32_t i = 0; i < TileNumber(); ++i) {
        const RTile& t = r_tile[static_cast<size_t>(i)];
        // Foreground means negative depth, background zero or more; the first match in list order
        // wins and becomes the cached index.
        if ((foreground ? t.depth < 0 : t.depth >= 0) && Covers(t, x, y)) return r_lasttile = i;
    }
    return -1;
}

void CRoom::DeleteTilesAt(double x, double y, bool foreground) {
    // Every matching tile is erased, with the edges counting as inside.
    std::erase_if(r_tile, [&](const RTile& t) {
        return (foreground ? t.depth <= 0 : t.depth >= 0) && CoversInclusive(t, x, y);
    });
    r_lasttile = -1;
}

void CRoom::DeleteTile(int32_t ind) {
    if (ind < 0 || ind >= TileNumber()) return;
    r_tile.erase(r_tile.begin() + ind);
    // Tiles after ind shift down by one, so the cached index is reset.
    r_lasttile = -1;
}

void CRoom::SortTiles() {
    auto deeper = [](const RTile& a, const RTile& b) { return a.depth > b.depth; };
    if (!std::is_sorted(r_tile.begin(), r_tile.end(), deeper))
        std::stable_sort(r_tile.begin(), r_tile.end(), deeper);
    // The cache is reset even when the list was already in order.
    r_lasttile = -1;
}

void CRoom::HideTilesDepth(double depth) {
    for (auto& t : r_tile)
        if (t.depth == depth) t.visible = false;
}

void CRoom::ShowTilesDepth(double depth) {
    for (auto& t : r_tile)
        if (t.depth == depth) t.visible = true;
}

void CRoom::DeleteTilesDepth(double depth) {
    std::erase_if(r_tile, [depth](const RTile& t) { return t.depth == depth; });
    r_lasttile = -1;
}

void CRoom::ShiftTilesDepth(double depth, double x, double y) {
    for (auto& t : r_tile) {
        // Positions change but indices do not, so the cache stays valid.
        if (t.depth != depth) continue;
        t.x += x;
        t.y += y;
    }
}

int32_t CRoom::FindTileAtDepth(double depth, double x, double y) {
    for (int32_t i = 0; i < TileNumber(); ++i) {
        const RTile& t = r_tile[static_cast<size_t>(i)];
        // Uses the half-open test, so a point on the right or bottom edge misses the tile.
        if (t.depth == depth && Covers(t, x, y)) return r_lasttile = i;
    }
    return -1;
}

void CRoom::DeleteTilesAtDepth(double depth, double x, double y) {
    std::erase_if(r_tile, [&](const RTile& t) { return t.depth == depth && Covers(t, x, y); });
    r_lasttile = -1;
}

void CRoom::ChangeTilesDepth(double olddepth, double newdepth) {
    for (auto& t : r_tile)
        if (t.depth == olddepth) t.depth = newdepth;
}

}  // namespace brindle
