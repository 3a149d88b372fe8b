// The ds_ family: thin wrappers that check the container id and call the container.
#include <cmath>

#include "data/ds.h"
#include "game/game.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/random.h"

namespace brindle {

namespace {

// Shown through Error_ShowAction when an id has no container, when a text is damaged, or when a
// grid size is refused.
constexpr const char* kNoSuchStructure = "Data structure with index does not exist.";
constexpr const char* kBadText = "Error reading data structure from string.";
constexpr const char* kBadGridSize = "Illegal size for a grid.";

// Only declared. The specializations below map each container type to its table in DataStructures,
// so using any other type fails to link.
template <class T>
DsTable<T>& TableOf(DataStructures& ds);
template <>
DsTable<CDS_Stack>& TableOf(DataStructures& ds) {
    return ds.stacks;
}
template <>
DsTable<CDS_Queue>& TableOf(DataStructures& ds) {
    return ds.queues;
}
template <>
DsTable<CDS_List>& TableOf(DataStructures& ds) {
    return ds.lists;
}
template <>
DsTable<CDS_Map>& TableOf(DataStructures& ds) {
    return ds.maps;
}
template <>
DsTable<CDS_Priority>& TableOf(DataStructures& ds) {
    return ds.priorities;
}
template <>
DsTable<CDS_Grid>& TableOf(DataStructures& ds) {
    return ds.grids;
}

// One precision is shared by every container's comparisons and is set only by ds_set_precision.
// ds_map.cpp uses its hash index only while this is below 1.
double Prec(CallContext& ctx) {
    return DataStructures_Of(ctx.game).precision;
}

// The container of that id, or null after reporting the error.
template <class T>
T* Find(CallContext& ctx, const RValue& id) {
    // Arg_Int turns the script value into an id. A missing container is reported once here, so
    // callers simply skip their work on null and leave any result unchanged.
    T* c = TableOf<T>(DataStructures_Of(ctx.game)).Get(Arg_Int(id));
    if (!c) Error_ShowAction(ctx, kNoSuchStructure, false);
    return c;
}

// The callback keeps a pointer to the game, so it must not be used after the game is gone. Each
// call with k draws Random_Int(game, k).
DsRandom Rng(CallContext& ctx) {
    Game* g = &ctx.game;
    return [g](int32_t k) { return Random_Int(*g, k); };
}

// --- every kind ----------------------------------------------------------------------------

template <class T>
void F_create(CallContext& ctx, int, const RValue*, RValue& r) {
    // The new container's id is returned to the script as a real.
    r.setReal(TableOf<T>(DataStructures_Of(ctx.game)).Create());
}

template <class T>
void F_destroy(CallContext& ctx, int, const RValue* a, RValue&) {
    // The container is looked up first, so a missing id reports the error and nothing is
    // destroyed.
    if (Find<T>(ctx, a[0])) TableOf<T>(DataStructures_Of(ctx.game)).Destroy(Arg_Int(a[0]));
}

template <class T>
void F_clear(CallContext& ctx, int, const RValue* a, RValue&) {
    if (T* c = Find<T>(ctx, a[0])) c->Clear();
}

template <class T>
void F_copy(CallContext& ctx, int, const RValue* a, RValue&) {
    // The destination is checked first. If it is missing, the source is never looked up and only
    // one error is shown. Copying a container onto itself is skipped.
    T* dst = Find<T>(ctx, a[0]);
    if (!dst) return;
    if (T* src = Find<T>(ctx, a[1])) {
        if (src != dst) dst->Assign(src);
    }
}

template <class T>
void F_size(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (T* c = Find<T>(ctx, a[0])) r.setReal(c->Size());
}

template <class T>
void F_empty(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Returned as 1 or 0.
    if (T* c = Find<T>(ctx, a[0])) r.setReal(c->Empty() ? 1 : 0);
}

template <class T>
void F_write(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (T* c = Find<T>(ctx, a[0])) r.setString(c->WriteToString());
}

// A text of another kind is ignored silently; a damaged one is reported and changes nothing.
template <class T>
void F_read(CallContext& ctx, int, const RValue* a, RValue&) {
    // Only Malformed is reported. Ok and WrongHeader pass without a message, and ReadRecord has
    // already left the container unchanged for both failures.
    T* c = Find<T>(ctx, a[0]);
    if (c && c->ReadFromString(Arg_Str(a[1])) == DsRead::Malformed) Error_ShowAction(ctx, kBadText, false);
}

void F_ds_set_precision(CallContext& ctx, int, const RValue* a, RValue&) {
    // Stored as an absolute value, so -0.5 sets 0.5. Any precision of 1 or more sends map lookups
    // down the ordered search instead of the hash index.
    DataStructures_Of(ctx.game).precision = std::fabs(Arg_Real(a[0]));
}

// --- stack, queue, list --------------------------------------------------------------------

void F_ds_stack_push(CallContext& ctx, int, const RValue* a, RValue&) {
    if (auto* c = Find<CDS_Stack>(ctx, a[0])) c->Push(a[1]);
}
void F_ds_stack_pop(CallContext& ctx, int, const RValue* a, RValue& r) {
    // If the id is missing, r keeps whatever it held.
    if (auto* c = Find<CDS_Stack>(ctx, a[0])) r = c->Pop();
}
void F_ds_stack_top(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Stack>(ctx, a[0])) r = c->Top();
}

void F_ds_queue_enqueue(CallContext& ctx, int, const RValue* a, RValue&) {
    if (auto* c = Find<CDS_Queue>(ctx, a[0])) c->Enqueue(a[1]);
}
void F_ds_queue_dequeue(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Queue>(ctx, a[0])) r = c->Dequeue();
}
void F_ds_queue_head(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Queue>(ctx, a[0])) r = c->Head();
}
void F_ds_queue_tail(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Queue>(ctx, a[0])) r = c->Tail();
}

void F_ds_list_add(CallContext& ctx, int, const RValue* a, RValue&) {
    if (auto* c = Find<CDS_List>(ctx, a[0])) c->Add(a[1]);
}
void F_ds_list_insert(CallContext& ctx, int, const RValue* a, RValue&) {
    // The position goes through Arg_Int. The value is passed as given.
    if (auto* c = Find<CDS_List>(ctx, a[0])) c->Insert(Arg_Int(a[1]), a[2]);
}
void F_ds_list_replace(CallContext& ctx, int, const RValue* a, RValue&) {
    if (auto* c = Find<CDS_List>(ctx, a[0])) c->Replace(Arg_Int(a[1]), a[2]);
}
void F_ds_list_delete(CallContext& ctx, int, const RValue* a, RValue&) {
    if (auto* c = Find<CDS_List>(ctx, a[0])) c->Delete(Arg_Int(a[1]));
}
void F_ds_list_find_index(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The index found is returned as a real and is compared under the shared precision.
    if (auto* c = Find<CDS_List>(ctx, a[0])) r.setReal(c->Find(a[1], Prec(ctx)));
}
void F_ds_list_find_value(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_List>(ctx, a[0])) r = c->GetValue(Arg_Int(a[1]));
}
void F_ds_list_sort(CallContext& ctx, int, const RValue* a, RValue&) {
    if (auto* c = Find<CDS_List>(ctx, a[0])) c->Sort(Arg_Flag(a[1]), Prec(ctx));
}
void F_ds_list_shuffle(CallContext& ctx, int, const RValue* a, RValue&) {
    // The shuffle draws from the game's random source through Rng.
    if (auto* c = Find<CDS_List>(ctx, a[0])) c->Shuffle(Rng(ctx));
}

// --- map -----------------------------------------------------------------------------------

void F_ds_map_add(CallContext& ctx, int, const RValue* a, RValue&) {
    // If the key is already present, CDS_Map::Add keeps both entries, the new one after the old.
    // On an indexed map this also drops the index.
    if (auto* c = Find<CDS_Map>(ctx, a[0])) c->Add(a[1], a[2], Prec(ctx));
}
void F_ds_map_replace(CallContext& ctx, int, const RValue* a, RValue&) {
    // Does nothing when no key equals a[1] under the precision; it never adds one.
    if (auto* c = Find<CDS_Map>(ctx, a[0])) c->Replace(a[1], a[2], Prec(ctx));
}
void F_ds_map_delete(CallContext& ctx, int, const RValue* a, RValue&) {
    // Removes only the first equal key in order. Nothing happens if there is none.
    if (auto* c = Find<CDS_Map>(ctx, a[0])) c->Delete(a[1], Prec(ctx));
}
void F_ds_map_exists(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Map>(ctx, a[0])) r.setReal(c->Exists(a[1], Prec(ctx)) ? 1 : 0);
}
void F_ds_map_find_value(CallContext& ctx, int, const RValue* a, RValue& r) {
    // A missing key gives a default RValue.
    if (auto* c = Find<CDS_Map>(ctx, a[0])) r = c->Find(a[1], Prec(ctx));
}
void F_ds_map_find_previous(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Returns the key just before the first key not less than a[1]. With keys 1, 3, 5: asking for
    // 4 finds 5 at position 2 and returns 3; asking for 9 finds none and returns the last key, 5;
    // asking for 1 returns a default RValue.
    if (auto* c = Find<CDS_Map>(ctx, a[0])) r = c->FindPrevious(a[1], Prec(ctx));
}
void F_ds_map_find_next(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Returns the key just after the last key not greater than a[1]. With keys 1, 3, 5: asking for
    // 3 gives position 1 and returns 5; asking for 5 runs past the end and returns a default
    // RValue.
    if (auto* c = Find<CDS_Map>(ctx, a[0])) r = c->FindNext(a[1], Prec(ctx));
}
void F_ds_map_find_first(CallContext& ctx, int, const RValue* a, RValue& r) {
    // A default RValue when the map is empty; the same holds for find_last.
    if (auto* c = Find<CDS_Map>(ctx, a[0])) r = c->FindFirst();
}
void F_ds_map_find_last(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Map>(ctx, a[0])) r = c->FindLast();
}

// --- priority queue ------------------------------------------------------------------------

void F_ds_priority_add(CallContext& ctx, int, const RValue* a, RValue&) {
    // The two values are passed in argument order, a[1] then a[2].
    if (auto* c = Find<CDS_Priority>(ctx, a[0])) c->Add(a[1], a[2]);
}
void F_ds_priority_change_priority(CallContext& ctx, int, const RValue* a, RValue&) {
    if (auto* c = Find<CDS_Priority>(ctx, a[0])) c->Change(a[1], a[2], Prec(ctx));
}
void F_ds_priority_find_priority(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Priority>(ctx, a[0])) r = c->Find(a[1], Prec(ctx));
}
void F_ds_priority_delete_value(CallContext& ctx, int, const RValue* a, RValue&) {
    if (auto* c = Find<CDS_Priority>(ctx, a[0])) c->Delete(a[1], Prec(ctx));
}
void F_ds_priority_delete_min(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The removed entry's result goes to r, and precision is passed along.
    if (auto* c = Find<CDS_Priority>(ctx, a[0])) r = c->DeleteMin(Prec(ctx));
}
void F_ds_priority_find_min(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Priority>(ctx, a[0])) r = c->FindMin(Prec(ctx));
}
void F_ds_priority_delete_max(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Priority>(ctx, a[0])) r = c->DeleteMax(Prec(ctx));
}
void F_ds_priority_find_max(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Priority>(ctx, a[0])) r = c->FindMax(Prec(ctx));
}

// --- grid ----------------------------------------------------------------------------------

// A grid size the game may ask for: not negative and not beyond the cell limit.
bool GridSizeOk(CallContext& ctx, int64_t w, int64_t h) {
    // Each side is checked against INT32_MAX before the product is taken. That keeps w * h within
    // int64_t: at most about 4.6e18. A 100000 by 100000 request gives 1e10 cells, which is then
    // held against CDS_Grid::kMaxCells.
    if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX || w * h > CDS_Grid::kMaxCells) {
        Error_ShowAction(ctx, kBadGridSize, false);
        return false;
    }
    return true;
}

void F_ds_grid_create(CallContext& ctx, int, const RValue* a, RValue& r) {
    // A refused size returns -1 and creates no grid.
    int64_t w = Arg_Int(a[0]), h = Arg_Int(a[1]);
    if (!GridSizeOk(ctx, w, h)) {
        r.setReal(-1);
        return;
    }
    int32_t id = DataStructures_Of(ctx.game).grids.Create();
    // The grid is created empty and sized afterwards, once the size has been checked.
    DataStructures_Of(ctx.game).grids.Get(id)->Create(static_cast<int32_t>(w), static_cast<int32_t>(h));
    r.setReal(id);
}
void F_ds_grid_resize(CallContext& ctx, int, const RValue* a, RValue&) {
    // Short-circuiting means a missing grid reports only that it does not exist, and no size error
    // follows.
    auto* c = Find<CDS_Grid>(ctx, a[0]);
    int64_t w = Arg_Int(a[1]), h = Arg_Int(a[2]);
    if (c && GridSizeOk(ctx, w, h)) c->Resize(static_cast<int32_t>(w), static_cast<int32_t>(h));
}
void F_ds_grid_width(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) r.setReal(c->Width());
}
void F_ds_grid_height(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) r.setReal(c->Height());
}
void F_ds_grid_clear(CallContext& ctx, int, const RValue* a, RValue&) {
    // a[1] is the value written into the cleared cells.
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) c->Clear(a[1]);
}

template <int Op>
void F_grid_cell(CallContext& ctx, int, const RValue* a, RValue&) {
    // Op selects set, add or multiply at compile time, so each script name gets its own instance
    // from this one body.
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) c->Cell_Operation(Op, Arg_Int(a[1]), Arg_Int(a[2]), a[3]);
}
template <int Op>
void F_grid_region(CallContext& ctx, int, const RValue* a, RValue&) {
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) {
        // Four integer bounds come first, then the value at a[5].
        c->Region_Operation(Op, Arg_Int(a[1]), Arg_Int(a[2]), Arg_Int(a[3]), Arg_Int(a[4]), a[5]);
    }
}
template <int Op>
void F_grid_disk(CallContext& ctx, int, const RValue* a, RValue&) {
    // Three reals are passed as given, followed by the value at a[4].
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) c->Disk_Operation(Op, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), a[4]);
}
template <int Op>
void F_grid_grid(CallContext& ctx, int, const RValue* a, RValue&) {
    // As in F_copy, the destination is checked first. The six integers a[2] to a[7] go through
    // unchanged.
    auto* dst = Find<CDS_Grid>(ctx, a[0]);
    if (!dst) return;
    if (auto* src = Find<CDS_Grid>(ctx, a[1])) {
        dst->Grid_Operation(Op, *src, Arg_Int(a[2]), Arg_Int(a[3]), Arg_Int(a[4]), Arg_Int(a[5]), Arg_Int(a[6]),
                            Arg_Int(a[7]));
    }
}

void F_ds_grid_get(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) r = c->Get_Cell(Arg_Int(a[1]), Arg_Int(a[2]));
}

template <CDS_Grid::Stat S>
void F_grid_stat(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) {
        // The region statistic chosen by S is returned as a real.
        r.setReal(c->Get_Region(S, Arg_Int(a[1]), Arg_Int(a[2]), Arg_Int(a[3]), Arg_Int(a[4])));
    }
}
template <CDS_Grid::Stat S>
void F_grid_disk_stat(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) r.setReal(c->Get_Disk(S, Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3])));
}

enum class Pick { Exists, X, Y };
double PickOf(Pick p, const CDS_Grid::Found& f) {
    // A miss gives 0 for all three picks, so a script needs the exists form to tell a miss from a
    // hit at x or y equal to 0.
    if (!f.found) return 0;
    return p == Pick::Exists ? 1 : (p == Pick::X ? f.x : f.y);
}
template <Pick P>
void F_grid_value(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) {
        // The value searched for is a[5], the last argument, after the four bounds.
        r.setReal(PickOf(P, c->Value_Region(a[5], Arg_Int(a[1]), Arg_Int(a[2]), Arg_Int(a[3]), Arg_Int(a[4]), Prec(ctx))));
    }
}
template <Pick P>
void F_grid_value_disk(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) {
        // The value searched for is a[4], after the three reals.
        r.setReal(PickOf(P, c->Value_Disk(a[4], Arg_Real(a[1]), Arg_Real(a[2]), Arg_Real(a[3]), Prec(ctx))));
    }
}
void F_ds_grid_shuffle(CallContext& ctx, int, const RValue* a, RValue&) {
    if (auto* c = Find<CDS_Grid>(ctx, a[0])) c->Shuffle(Rng(ctx));
}

using St = CDS_Stack;
using Qu = CDS_Queue;
using Li = CDS_List;
using Ma = CDS_Map;
using Pr = CDS_Priority;
using Gr = CDS_Grid;
using Stat = CDS_Grid::Stat;

// Each entry holds the script name, its handler and the argument count. The count is one more than
// the highest argument index its handler reads: ds_map_add reads a[0] to a[2] and so gives 3.
constexpr FunctionDef kDsFunctions[] = {
    {"ds_set_precision", F_ds_set_precision, 1},
    {"ds_stack_create", F_create<St>, 0},
    {"ds_stack_destroy", F_destroy<St>, 1},
    {"ds_stack_clear", F_clear<St>, 1},
    {"ds_stack_copy", F_copy<St>, 2},
    {"ds_stack_size", F_size<St>, 1},
    {"ds_stack_empty", F_empty<St>, 1},
    {"ds_stack_push", F_ds_stack_push, 2},
    {"ds_stack_pop", F_ds_stack_pop, 1},
    {"ds_stack_top", F_ds_stack_top, 1},
    {"ds_stack_write", F_write<St>, 1},
    {"ds_stack_read", F_read<St>, 2},
    {"ds_queue_create", F_create<Qu>, 0},
    {"ds_queue_destroy", F_destroy<Qu>, 1},
    {"ds_queue_clear", F_clear<Qu>, 1},
    {"ds_queue_copy", F_copy<Qu>, 2},
    {"ds_queue_size", F_size<Qu>, 1},
    {"ds_queue_empty", F_empty<Qu>, 1},
    {"ds_queue_enqueue", F_ds_queue_enqueue, 2},
    {"ds_queue_dequeue", F_ds_queue_dequeue, 1},
    {"ds_queue_head", F_ds_queue_head, 1},
    {"ds_queue_tail", F_ds_queue_tail, 1},
    {"ds_queue_write", F_write<Qu>, 1},
    {"ds_queue_read", F_read<Qu>, 2},
    {"ds_list_create", F_create<Li>, 0},
    {"ds_list_destroy", F_destroy<Li>, 1},
    {"ds_list_clear", F_clear<Li>, 1},
    {"ds_list_copy", F_copy<Li>, 2},
    {"ds_list_size", F_size<Li>, 1},
    {"ds_list_empty", F_empty<Li>, 1},
    {"ds_list_add", F_ds_list_add, 2},
    {"ds_list_insert", F_ds_list_insert, 3},
    {"ds_list_replace", F_ds_list_replace, 3},
    {"ds_list_delete", F_ds_list_delete, 2},
    {"ds_list_find_index", F_ds_list_find_index, 2},
    {"ds_list_find_value", F_ds_list_find_value, 2},
    {"ds_list_sort", F_ds_list_sort, 2},
    {"ds_list_shuffle", F_ds_list_shuffle, 1},
    {"ds_list_write", F_write<Li>, 1},
    {"ds_list_read", F_read<Li>, 2},
    {"ds_map_create", F_create<Ma>, 0},
    {"ds_map_destroy", F_destroy<Ma>, 1},
    {"ds_map_clear", F_clear<Ma>, 1},
    {"ds_map_copy", F_copy<Ma>, 2},
    {"ds_map_size", F_size<Ma>, 1},
    {"ds_map_empty", F_empty<Ma>, 1},
    {"ds_map_add", F_ds_map_add, 3},
    {"ds_map_replace", F_ds_map_replace, 3},
    {"ds_map_delete", F_ds_map_delete, 2},
    {"ds_map_exists", F_ds_map_exists, 2},
    {"ds_map_find_value", F_ds_map_find_value, 2},
    {"ds_map_find_previous", F_ds_map_find_previous, 2},
    {"ds_map_find_next", F_ds_map_find_next, 2},
    {"ds_map_find_first", F_ds_map_find_first, 1},
    {"ds_map_find_last", F_ds_map_find_last, 1},
    {"ds_map_write", F_write<Ma>, 1},
    {"ds_map_read", F_read<Ma>, 2},
    {"ds_priority_create", F_create<Pr>, 0},
    {"ds_priority_destroy", F_destroy<Pr>, 1},
    {"ds_priority_clear", F_clear<Pr>, 1},
    {"ds_priority_copy", F_copy<Pr>, 2},
    {"ds_priority_size", F_size<Pr>, 1},
    {"ds_priority_empty", F_empty<Pr>, 1},
    {"ds_priority_add", F_ds_priority_add, 3},
    {"ds_priority_change_priority", F_ds_priority_change_priority, 3},
    {"ds_priority_find_priority", F_ds_priority_find_priority, 2},
    {"ds_priority_delete_value", F_ds_priority_delete_value, 2},
    {"ds_priority_delete_min", F_ds_priority_delete_min, 1},
    {"ds_priority_find_min", F_ds_priority_find_min, 1},
    {"ds_priority_delete_max", F_ds_priority_delete_max, 1},
    {"ds_priority_find_max", F_ds_priority_find_max, 1},
    {"ds_priority_write", F_write<Pr>, 1},
    {"ds_priority_read", F_read<Pr>, 2},
    {"ds_grid_create", F_ds_grid_create, 2},
    {"ds_grid_destroy", F_destroy<Gr>, 1},
    {"ds_grid_copy", F_copy<Gr>, 2},
    {"ds_grid_resize", F_ds_grid_resize, 3},
    {"ds_grid_width", F_ds_grid_width, 1},
    {"ds_grid_height", F_ds_grid_height, 1},
    {"ds_grid_clear", F_ds_grid_clear, 2},
    {"ds_grid_set", F_grid_cell<kGridSet>, 4},
    {"ds_grid_add", F_grid_cell<kGridAdd>, 4},
    {"ds_grid_multiply", F_grid_cell<kGridMultiply>, 4},
    {"ds_grid_set_region", F_grid_region<kGridSet>, 6},
    {"ds_grid_add_region", F_grid_region<kGridAdd>, 6},
    {"ds_grid_multiply_region", F_grid_region<kGridMultiply>, 6},
    {"ds_grid_set_disk", F_grid_disk<kGridSet>, 5},
    {"ds_grid_add_disk", F_grid_disk<kGridAdd>, 5},
    {"ds_grid_multiply_disk", F_grid_disk<kGridMultiply>, 5},
    {"ds_grid_set_grid_region", F_grid_grid<kGridSet>, 8},
    {"ds_grid_add_grid_region", F_grid_grid<kGridAdd>, 8},
    {"ds_grid_multiply_grid_region", F_grid_grid<kGridMultiply>, 8},
    {"ds_grid_get", F_ds_grid_get, 3},
    {"ds_grid_get_sum", F_grid_stat<Stat::Sum>, 5},
    {"ds_grid_get_max", F_grid_stat<Stat::Max>, 5},
    {"ds_grid_get_min", F_grid_stat<Stat::Min>, 5},
    {"ds_grid_get_mean", F_grid_stat<Stat::Mean>, 5},
    {"ds_grid_get_disk_sum", F_grid_disk_stat<Stat::Sum>, 4},
    {"ds_grid_get_disk_max", F_grid_disk_stat<Stat::Max>, 4},
    {"ds_grid_get_disk_min", F_grid_disk_stat<Stat::Min>, 4},
    {"ds_grid_get_disk_mean", F_grid_disk_stat<Stat::Mean>, 4},
    {"ds_grid_value_exists", F_grid_value<Pick::Exists>, 6},
    {"ds_grid_value_x", F_grid_value<Pick::X>, 6},
    {"ds_grid_value_y", F_grid_value<Pick::Y>, 6},
    {"ds_grid_value_disk_exists", F_grid_value_disk<Pick::Exists>, 5},
    {"ds_grid_value_disk_x", F_grid_value_disk<Pick::X>, 5},
    {"ds_grid_value_disk_y", F_grid_value_disk<Pick::Y>, 5},
    {"ds_grid_shuffle", F_ds_grid_shuffle, 1},
    {"ds_grid_write", F_write<Gr>, 1},
    {"ds_grid_read", F_read<Gr>, 2},
};

}  // namespace

void Functions_RegisterDataStructures(FunctionRegistry& registry) {
    // The whole table is registered in one call, in the order listed.
    registry.AddTable(kDsFunctions);
}

}  // namespace brindle
