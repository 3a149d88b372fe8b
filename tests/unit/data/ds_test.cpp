/*
 * Tests the script-level ds_* container functions and the container classes (CDS_Queue, CDS_List,
 * CDS_Map, CDS_Grid) through the LibraryTest fixture. The Run helper creates one container and
 * passes its id first to every step, so each step sees the state the earlier steps left behind.
 * The tests cover what empty containers return, ordering, comparisons under the shared precision,
 * shuffle determinism, grid clipping and resizing, id allocation per kind, exact written hex text
 * with read-back, and rejection of malformed text.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "../library_fixture.h"
#include "data/ds.h"

namespace brindle::test {
namespace {

// Checked with find, so the error text only has to contain this sentence.
constexpr const char* kNoSuch = "Data structure with index does not exist.";

class Ds : public LibraryTest {
  protected:
    // Runs a sequence of calls on one fresh container and checks each result.
    struct Step {
        const char* name;
        std::initializer_list<RValue> args;  // after the id
        // Both the kind (string or real) and the value are compared; reals go through
        // EXPECT_DOUBLE_EQ.
        RValue expect;
    };
    // create runs once with create_args, and its id is reused by every step. A step therefore
    // depends on all the steps before it.
    void Run(const char* create, std::initializer_list<RValue> create_args, std::initializer_list<Step> steps) {
        RValue id = Call(create, create_args);
        for (const Step& s : steps) {
            std::vector<RValue> a{id};
            a.insert(a.end(), s.args.begin(), s.args.end());
            RValue got = CallV(s.name, a);
            // No step may report an error, including the steps that probe empty or out-of-range
            // cases.
            EXPECT_EQ(errors, "") << s.name;
            // The kind is checked first, so a string result fails when a real is expected even if
            // its val happens to match.
            EXPECT_EQ(got.isString(), s.expect.isString()) << s.name;
            if (s.expect.isString()) {
                EXPECT_EQ(got.str(), s.expect.str()) << s.name;
            } else {
                EXPECT_DOUBLE_EQ(got.val, s.expect.val) << s.name;
            }
        }
    }
    // Call takes a brace list fixed at compile time, so the vector's runtime length picks the
    // matching arity. The longest steps here are the grid region and value calls, which take six
    // arguments including the id.
    RValue CallV(const char* name, const std::vector<RValue>& a) {
        switch (a.size()) {
            case 1: return Call(name, {a[0]});
            case 2: return Call(name, {a[0], a[1]});
            case 3: return Call(name, {a[0], a[1], a[2]});
            case 4: return Call(name, {a[0], a[1], a[2], a[3]});
            case 5: return Call(name, {a[0], a[1], a[2], a[3], a[4]});
            case 6: return Call(name, {a[0], a[1], a[2], a[3], a[4], a[5]});
            default: return Call(name, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
        }
    }
};

// On an empty stack, pop and top return real 0. Push returns 0. Top reads without removing, and
// reals and strings come back in LIFO order.
TEST_F(Ds, Stack) {
    Run("ds_stack_create", {},
        {{"ds_stack_empty", {}, R(1)},
         {"ds_stack_pop", {}, R(0)},
         {"ds_stack_top", {}, R(0)},
         {"ds_stack_push", {R(1)}, R(0)},
         {"ds_stack_push", {S("two")}, R(0)},
         {"ds_stack_size", {}, R(2)},
         {"ds_stack_top", {}, S("two")},
         {"ds_stack_pop", {}, S("two")},
         {"ds_stack_pop", {}, R(1)},
         {"ds_stack_empty", {}, R(1)}});
}

// On an empty queue, dequeue and head return 0. Head is the oldest element, tail the newest.
TEST_F(Ds, Queue) {
    Run("ds_queue_create", {},
        {{"ds_queue_dequeue", {}, R(0)},
         {"ds_queue_head", {}, R(0)},
         {"ds_queue_enqueue", {R(1)}, R(0)},
         {"ds_queue_enqueue", {R(2)}, R(0)},
         {"ds_queue_head", {}, R(1)},
         {"ds_queue_tail", {}, R(2)},
         {"ds_queue_size", {}, R(2)},
         {"ds_queue_dequeue", {}, R(1)},
         {"ds_queue_dequeue", {}, R(2)},
         {"ds_queue_empty", {}, R(1)}});
}

// Once all seventeen elements are removed, both First() and Last() are expected back at 0, not
// left at an advanced index.
TEST_F(Ds, QueueCompactsAfterSeventeenRemovals) {
    CDS_Queue q;
    for (int i = 0; i < 17; ++i) q.Enqueue(RValue(i));
    for (int i = 0; i < 17; ++i) EXPECT_EQ(q.Dequeue().val, i);
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.First(), 0);
    EXPECT_EQ(q.Last(), 0);
}

// The steps trace as follows: [10] → [10,20] → the insert at 3 is ignored → ["a",10,20] → replace
// 1 gives ["a",11,20] → delete 0 gives [11,20]. Out-of-range reads return 0, and out-of-range
// writes change nothing. The search for "A" fails, so string matching is case-sensitive.
TEST_F(Ds, List) {
    Run("ds_list_create", {},
        {{"ds_list_find_value", {R(0)}, R(0)},
         {"ds_list_add", {R(10)}, R(0)},
         {"ds_list_insert", {R(1), R(20)}, R(0)},  // at the size: appends
         {"ds_list_insert", {R(3), R(99)}, R(0)},  // beyond: nothing
         {"ds_list_insert", {R(0), S("a")}, R(0)},
         {"ds_list_size", {}, R(3)},
         {"ds_list_find_value", {R(0)}, S("a")},
         {"ds_list_find_value", {R(-1)}, R(0)},
         {"ds_list_find_value", {R(3)}, R(0)},
         {"ds_list_find_index", {R(20)}, R(2)},
         {"ds_list_find_index", {S("A")}, R(-1)},
         {"ds_list_replace", {R(1), R(11)}, R(0)},
         {"ds_list_replace", {R(5), R(11)}, R(0)},
         {"ds_list_delete", {R(0)}, R(0)},
         {"ds_list_delete", {R(7)}, R(0)},
         {"ds_list_find_value", {R(0)}, R(11)},
         {"ds_list_size", {}, R(2)}});
}

// 0.1+0.2 is not bit-equal to 0.3 but is still found. At precision 0, a difference of 1e-7 at 1e6
// still matches while 1e-5 does not, so the tolerance there is wider than a bare absolute 1e-12.
TEST_F(Ds, PrecisionDecidesEqualReals) {
    RValue l = Call("ds_list_create", {});
    Call("ds_list_add", {l, R(0.1 + 0.2)});
    EXPECT_EQ(Real("ds_list_find_index", {l, R(0.3)}), 0);
    Call("ds_set_precision", {R(0)});
    EXPECT_EQ(Real("ds_list_find_index", {l, R(0.3)}), 0);  // 1e-12 at least
    Call("ds_list_add", {l, R(1e6)});
    EXPECT_EQ(Real("ds_list_find_index", {l, R(1e6 + 1e-7)}), 1);
    EXPECT_EQ(Real("ds_list_find_index", {l, R(1e6 + 1e-5)}), -1);
    Call("ds_set_precision", {R(-0.5)});
    // A negative precision is stored as its absolute value. The setting lives on the game, not on
    // one list, and a difference of exactly 0.5 still matches.
    EXPECT_EQ(DataStructures_Of(game).precision, 0.5);
    EXPECT_EQ(Real("ds_list_find_index", {l, R(1e6 + 0.5)}), 1);
}

TEST_F(Ds, SortOrdersRealsBeforeStringsAndKeepsEqualOrderAscending) {
    CDS_List l;
    for (RValue v : {R(3), S("b"), R(1), S("a")}) l.Add(v);
    l.Sort(true, 1e-8);
    // The expected text comes from writing a list filled in the sorted order, so order and kinds
    // are compared without hard-coding hex.
    EXPECT_EQ(l.WriteToString(), [] {
        CDS_List e;
        for (RValue v : {R(1), R(3), S("a"), S("b")}) e.Add(v);
        return e.WriteToString();
    }());
    // Descending fully reverses the order: strings come first, with "b" leading, and the real 1
    // comes last.
    l.Sort(false, 1e-8);
    EXPECT_EQ(l.GetValue(0).str(), "b");
    EXPECT_EQ(l.GetValue(3).val, 1);
    // Equal within the precision: ascending keeps their order, descending reverses it.
    CDS_List e;
    e.Add(R(1.0));
    e.Add(R(1.1));
    e.Sort(true, 0.5);
    EXPECT_EQ(e.GetValue(0).val, 1.0);
    e.Sort(false, 0.5);
    EXPECT_EQ(e.GetValue(0).val, 1.1);
}

// Shuffle draws from game.random. Starting twice from seed 7 on the same input must give the same
// order and leave the same final seed.
TEST_F(Ds, ShuffleUsesTheGameGenerator) {
    RValue l = Call("ds_list_create", {});
    for (int i = 0; i < 10; ++i) Call("ds_list_add", {l, R(i)});
    game.random.seed = 7;
    Call("ds_list_shuffle", {l});
    std::string once = Str("ds_list_write", {l});
    uint32_t after = game.random.seed;
    // The list is cleared and refilled so the second shuffle starts from the same order as the
    // first.
    Call("ds_list_clear", {l});
    for (int i = 0; i < 10; ++i) Call("ds_list_add", {l, R(i)});
    game.random.seed = 7;
    Call("ds_list_shuffle", {l});
    EXPECT_EQ(Str("ds_list_write", {l}), once);
    EXPECT_EQ(game.random.seed, after);
    // 8 n swaps of two draws each.
    RandomGenerator g;
    g.seed = 7;
    // With n = 10, that is 80 swaps of two draws each, so 160 draws reach the seed the shuffle
    // left.
    for (int i = 0; i < 160; ++i) Random_Next(g);
    EXPECT_EQ(g.seed, after);
}

// A second add of "k" keeps both entries, giving size 3, and find_value still returns the first
// value, 1. Keys sort with reals before strings. find_next and find_previous accept keys that are
// not present and return the neighbouring key, or 0 when there is none. Deleting "k" removes the
// first entry, which leaves 2.
TEST_F(Ds, Map) {
    Run("ds_map_create", {},
        {{"ds_map_find_first", {}, R(0)},
         {"ds_map_add", {S("k"), R(1)}, R(0)},
         {"ds_map_add", {S("k"), R(2)}, R(0)},
         {"ds_map_add", {R(5), S("five")}, R(0)},
         {"ds_map_size", {}, R(3)},
         {"ds_map_find_value", {S("k")}, R(1)},
         {"ds_map_find_first", {}, R(5)},
         {"ds_map_find_last", {}, S("k")},
         {"ds_map_find_next", {R(5)}, S("k")},
         {"ds_map_find_next", {R(-100)}, R(5)},
         {"ds_map_find_next", {S("z")}, R(0)},
         {"ds_map_find_previous", {R(-100)}, R(0)},
         {"ds_map_find_previous", {S("z")}, S("k")},
         {"ds_map_exists", {S("x")}, R(0)},
         {"ds_map_replace", {S("x"), R(9)}, R(0)},  // never adds
         {"ds_map_size", {}, R(3)},
         {"ds_map_delete", {S("k")}, R(0)},
         {"ds_map_find_value", {S("k")}, R(2)},
         {"ds_map_replace", {R(5), S("V")}, R(0)},
         {"ds_map_find_value", {R(5)}, S("V")},
         {"ds_map_find_value", {S("missing")}, R(0)}});
}

// 7919 shares no factor with 5000, so (i*7919)%n visits every key from 0 to 4999 exactly once in a
// scattered order. The largest product, about 3.96e7, fits in an int.
TEST_F(Ds, MapStaysOrderedThroughManyChunks) {
    CDS_Map m;
    const int n = 5000;
    std::vector<int> added_as(n);
    for (int i = 0; i < n; ++i) {
        m.Add(RValue((i * 7919) % n), RValue(i), 1e-8);
        // Maps each key to the insertion index that stored it, so Find can be checked against the
        // value added with it.
        added_as[static_cast<size_t>((i * 7919) % n)] = i;
    }
    ASSERT_EQ(m.Size(), n);
    for (int k = 0; k < n; k += 37) EXPECT_EQ(m.Find(RValue(k), 1e-8).val, added_as[static_cast<size_t>(k)]);
    RValue k = m.FindFirst();
    // Walking FindNext from FindFirst must give 1, 2, …, 4999 in order, so the ordering holds
    // across every chunk.
    for (int i = 1; i < n; ++i) {
        RValue next = m.FindNext(k, 1e-8);
        ASSERT_EQ(next.val, i);
        k = next;
    }
    // After the even keys are removed, 2500 remain and the smallest is 1.
    for (int i = 0; i < n; i += 2) m.Delete(RValue(i), 1e-8);
    EXPECT_EQ(m.Size(), n / 2);
    EXPECT_EQ(m.FindFirst().val, 1);
    EXPECT_FALSE(m.Exists(RValue(2), 1e-8));
    EXPECT_TRUE(m.Exists(RValue(4999), 1e-8));
}

// "b" and "c" tie at priority 1, and find_min returns "b", the first one added. Raising "c" to 5
// makes it the maximum, so delete_max removes "c".
TEST_F(Ds, Priority) {
    Run("ds_priority_create", {},
        {{"ds_priority_find_min", {}, R(0)},
         {"ds_priority_delete_max", {}, R(0)},
         {"ds_priority_add", {S("a"), R(2)}, R(0)},
         {"ds_priority_add", {S("b"), R(1)}, R(0)},
         {"ds_priority_add", {S("c"), R(1)}, R(0)},
         {"ds_priority_find_min", {}, S("b")},
         {"ds_priority_find_max", {}, S("a")},
         {"ds_priority_find_priority", {S("c")}, R(1)},
         {"ds_priority_change_priority", {S("c"), R(5)}, R(0)},
         {"ds_priority_delete_max", {}, S("c")},
         {"ds_priority_delete_value", {S("a")}, R(0)},
         {"ds_priority_size", {}, R(1)},
         {"ds_priority_delete_min", {}, S("b")},
         {"ds_priority_empty", {}, R(1)}});
}

// Cell (1,1) goes (5+2)×3 = 21. Adding a string to a real replaces it, and adding another string
// concatenates, giving "st"; multiplying a string leaves it unchanged. Sums skip strings. The mean
// with reversed corners is 21 over the 11 real cells. A region with no reals gives max −1e8, min
// 1e8 and mean 0. set_region with corners (5,−5)–(2,1) clips to x 2–3 and y 0–1, so four cells
// become 1 and the sum is 25. The disk centred at (1.5,1) with radius 1 covers the cells 0.5 away
// but not (1,0), which is √1.25 ≈ 1.12 away.
TEST_F(Ds, Grid) {
    Run("ds_grid_create", {R(4), R(3)},
        {{"ds_grid_width", {}, R(4)},
         {"ds_grid_height", {}, R(3)},
         {"ds_grid_set", {R(1), R(1), R(5)}, R(0)},
         {"ds_grid_add", {R(1), R(1), R(2)}, R(0)},
         {"ds_grid_multiply", {R(1), R(1), R(3)}, R(0)},
         {"ds_grid_get", {R(1), R(1)}, R(21)},
         {"ds_grid_get", {R(9), R(1)}, R(0)},
         {"ds_grid_set", {R(-1), R(0), R(5)}, R(0)},
         {"ds_grid_add", {R(0), R(0), S("s")}, R(0)},  // a string replaces a real
         {"ds_grid_add", {R(0), R(0), S("t")}, R(0)},
         {"ds_grid_multiply", {R(0), R(0), R(2)}, R(0)},
         {"ds_grid_get", {R(0), R(0)}, S("st")},
         {"ds_grid_get_sum", {R(0), R(0), R(3), R(2)}, R(21)},
         {"ds_grid_get_mean", {R(3), R(2), R(0), R(0)}, R(21.0 / 11)},
         {"ds_grid_get_max", {R(0), R(0), R(0), R(0)}, R(-100000000)},
         {"ds_grid_get_min", {R(0), R(0), R(0), R(0)}, R(100000000)},
         {"ds_grid_get_mean", {R(0), R(0), R(0), R(0)}, R(0)},
         {"ds_grid_value_exists", {R(0), R(0), R(3), R(2), R(21)}, R(1)},
         {"ds_grid_value_x", {R(0), R(0), R(3), R(2), R(21)}, R(1)},
         {"ds_grid_value_y", {R(0), R(0), R(3), R(2), R(21)}, R(1)},
         {"ds_grid_value_x", {R(0), R(0), R(3), R(2), S("st")}, R(0)},
         {"ds_grid_value_exists", {R(0), R(0), R(3), R(2), R(77)}, R(0)},
         {"ds_grid_set_region", {R(5), R(-5), R(2), R(1), R(1)}, R(0)},
         {"ds_grid_get_sum", {R(0), R(0), R(3), R(2)}, R(25)},
         {"ds_grid_clear", {R(0)}, R(0)},
         {"ds_grid_set_disk", {R(1.5), R(1), R(1), R(1)}, R(0)},
         {"ds_grid_get_sum", {R(0), R(0), R(3), R(2)}, R(2)},  // (1, 1) and (2, 1)
         {"ds_grid_get_disk_sum", {R(1.5), R(1), R(1)}, R(2)},
         {"ds_grid_value_disk_exists", {R(0), R(0), R(0.5), R(1)}, R(0)},
         {"ds_grid_value_disk_x", {R(3), R(1), R(1.2), R(1)}, R(2)},
         {"ds_grid_value_disk_y", {R(3), R(1), R(1.2), R(1)}, R(1)}});
}

// Copying x 0..3 onto offset 1 turns [1,2,3,4,5] into [1,1,2,3,4]. The copy reads the source as it
// was before the write, not cell by cell, which would smear the 1 across the row.
TEST_F(Ds, GridCombinesWithAShiftedPartOfItself) {
    CDS_Grid g;
    g.Create(5, 1);
    for (int x = 0; x < 5; ++x) g.Cell_Operation(kGridSet, x, 0, RValue(x + 1));
    g.Grid_Operation(kGridSet, g, 0, 0, 3, 0, 1, 0);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(g.Get_Cell(x, 0).val, x == 0 ? 1 : x) << x;
    g.Grid_Operation(kGridSet, g, 1, 0, 4, 0, 0, 0);  // back to the left
    for (int x = 0; x < 4; ++x) EXPECT_EQ(g.Get_Cell(x, 0).val, x + 1) << x;
    // Off the destination: clipped, nothing outside touched.
    g.Grid_Operation(kGridAdd, g, 0, 0, 4, 0, -2, 0);
    // At offset −2, only source x 2..4 lands on destination x 0..2, so cell 0 gains source cell
    // 2's value, 3.
    EXPECT_EQ(g.Get_Cell(0, 0).val, 1 + 3);
    g.Grid_Operation(kGridAdd, g, 0, 0, 4, 0, 7, 0);
    EXPECT_EQ(g.Get_Cell(4, 0).val, 4);
}

// Shrinking to 2×1 keeps (0,0) and (1,0). Growing back fills the new cells with 0, so the sum is
// 2×7 = 14.
TEST_F(Ds, GridResizeKeepsTheCommonCells) {
    CDS_Grid g;
    g.Create(3, 3);
    g.Clear(RValue(7));
    g.Resize(2, 1);
    g.Resize(3, 3);
    EXPECT_EQ(g.Get_Region(CDS_Grid::Stat::Sum, 0, 0, 2, 2), 14);
    EXPECT_EQ(g.Get_Cell(1, 0).val, 7);
    EXPECT_EQ(g.Get_Cell(2, 0).val, 0);
}

// A negative size and 1e6×1e6 cells are both refused with −1 and an error. A failed resize leaves
// the old height of 2 in place.
TEST_F(Ds, GridSizesAreChecked) {
    EXPECT_EQ(Real("ds_grid_create", {R(-1), R(3)}), -1);
    EXPECT_NE(errors, "");
    EXPECT_EQ(Real("ds_grid_create", {R(1e6), R(1e6)}), -1);
    EXPECT_NE(errors, "");
    RValue g = Call("ds_grid_create", {R(2), R(2)});
    Call("ds_grid_resize", {g, R(3), R(-2)});
    EXPECT_NE(errors, "");
    EXPECT_EQ(Real("ds_grid_height", {g}), 2);
    // An empty grid with a huge width stays harmless.
    RValue wide = Call("ds_grid_create", {R(2000000000), R(0)});
    Call("ds_grid_set_region", {wide, R(0), R(0), R(2e9), R(5), R(1)});
    EXPECT_EQ(Real("ds_grid_get_sum", {wide, R(0), R(0), R(2e9), R(5)}), 0);
}

// Regions and disks wholly beyond the grid (or beyond what an int32_t holds) touch nothing; their
// far edge used to wrap to a negative cell index.
TEST_F(Ds, GridRegionsFarOutsideTouchNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double far[] = {inf, -inf, 1e300, -1e300, 1e12, 2147483648.0, -2147483649.0};
    const int64_t farInt[] = {INT64_MAX, INT64_MIN, int64_t{1} << 40, -(int64_t{1} << 40)};
    for (int w : {0, 3}) {
        CDS_Grid g;
        g.Create(w, w);
        g.Clear(RValue(1));
        for (int64_t i : farInt) {
            g.Region_Operation(kGridAdd, i, i, i, i, RValue(1));
            EXPECT_EQ(g.Get_Region(CDS_Grid::Stat::Sum, i, i, i, i), 0) << i;
        }
        for (double v : far) g.Disk_Operation(kGridAdd, v, v, 1, RValue(1));
        CDS_Grid source;
        source.Create(2, 2);
        source.Clear(RValue(5));
        for (int64_t i : farInt) {
            g.Grid_Operation(kGridAdd, source, 0, 0, 1, 1, i, 0);
            g.Grid_Operation(kGridAdd, source, 0, 0, 1, 1, 0, i);
            g.Grid_Operation(kGridAdd, source, i, i, i, i, i, i);
        }
        g.Disk_Operation(kGridAdd, 1, 1, std::nan(""), RValue(1));
        // Every far region, disk and grid operation above must have touched no cell, so the sum
        // stays at the cleared count: 9 for the 3×3 grid and 0 for the empty one.
        EXPECT_EQ(g.Get_Region(CDS_Grid::Stat::Sum, 0, 0, 2, 2), w * w) << w;
    }
}

// After ids 0–5 are taken and 4 and 1 are destroyed, the next creates return 1, then 4, then 6.
TEST_F(Ds, TheLowestFreeIdIsTakenFirst) {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Real("ds_list_create", {}), i);
    Call("ds_list_destroy", {R(4)});
    Call("ds_list_destroy", {R(1)});
    for (double id : {1, 4, 6}) EXPECT_EQ(Real("ds_list_create", {}), id);
}

TEST_F(Ds, IdsAreReusedAndCheckedPerKind) {
    EXPECT_EQ(Real("ds_list_create", {}), 0);
    EXPECT_EQ(Real("ds_list_create", {}), 1);
    EXPECT_EQ(Real("ds_map_create", {}), 0);  // kinds are independent
    Call("ds_list_destroy", {R(0)});
    EXPECT_EQ(Real("ds_list_create", {}), 0);
    const struct {
        const char* name;
        std::initializer_list<RValue> args;
    } bad[] = {
        {"ds_list_add", {R(5), R(1)}},   {"ds_list_size", {R(-1)}},       {"ds_stack_pop", {R(0)}},
        {"ds_list_copy", {R(0), R(9)}},  {"ds_grid_get", {R(0), R(0), R(0)}}, {"ds_queue_destroy", {R(0)}},
        {"ds_map_read", {R(3), S("")}},  {"ds_list_destroy", {R(1.6)}},  // rounds to 2
    };
    // Each call names an id missing for its own kind: list 1.6 rounds to 2, and ds_list_copy's
    // source 9 does not exist. Each call must report kNoSuch and return real 0.
    for (const auto& b : bad) {
        RValue r = Call(b.name, b.args);
        EXPECT_NE(errors.find(kNoSuch), std::string::npos) << b.name;
        EXPECT_TRUE(r.isReal() && r.val == 0) << b.name;
    }
    EXPECT_EQ(Real("ds_list_size", {R(1)}), 0);
    // The error text from the failing calls above must not carry into this check.
    EXPECT_EQ(errors, "");
}

// ds_map_copy takes the destination first. Changing a afterwards must not show in b.
TEST_F(Ds, CopyMakesAnIndependentCopy) {
    RValue a = Call("ds_map_create", {});
    RValue b = Call("ds_map_create", {});
    Call("ds_map_add", {a, S("x"), R(1)});
    Call("ds_map_copy", {b, a});
    Call("ds_map_replace", {a, S("x"), R(2)});
    EXPECT_EQ(Real("ds_map_find_value", {b, S("x")}), 1);
    EXPECT_EQ(Str("ds_map_write", {b}), [&] {
        CDS_Map m;
        m.Add(S("x"), R(1), 1e-8);
        return m.WriteToString();
    }());
}

// Texts written out by hand from the record layout: header, counts, then per value its kind,
// the real as a little-endian double, the string's byte length and its bytes.
TEST_F(Ds, WrittenTextIsExact) {
    const std::string zero32(32, '0');
    std::string queue = "C9000000" "01000000" "00000000" "10000000" "00000000" "0000000000000040" "00000000";
    // The queue's long zero-filled run is built by repetition rather than spelled out.
    for (int i = 0; i < 15; ++i) queue += zero32;
    const struct {
        const char* create;
        std::vector<std::pair<const char*, std::vector<RValue>>> fill;
        const char* write;
        std::string expect;
    } cases[] = {
        {"ds_stack_create", {{"ds_stack_push", {R(1)}}}, "ds_stack_write",
         "650000000100000000000000000000000000F03F00000000"},
        {"ds_list_create", {{"ds_list_add", {S("ab")}}}, "ds_list_write",
         "2D01000001000000010000000000000000000000020000006162"},
        {"ds_queue_create", {{"ds_queue_enqueue", {R(2)}}}, "ds_queue_write", queue},
        {"ds_map_create", {{"ds_map_add", {S("a"), R(1)}}}, "ds_map_write",
         "91010000" "01000000" "01000000" "0000000000000000" "01000000" "61"
         "00000000" "000000000000F03F" "00000000"},
        {"ds_priority_create", {{"ds_priority_add", {S("v"), R(-2)}}}, "ds_priority_write",
         "F5010000" "01000000" "00000000" "00000000000000C0" "00000000"
         "01000000" "0000000000000000" "01000000" "76"},
        {"ds_grid_create", {}, "ds_grid_write",
         "59020000" "01000000" "02000000" "00000000" "000000000000F03F" "00000000"
         "01000000" "0000000000000000" "03000000" "C3A962"},
    };
    for (const auto& c : cases) {
        // The grid has no fill steps; it is created 1×2, and its two cells are set here, one to a
        // real and one to a string.
        RValue id = std::string(c.create) == "ds_grid_create" ? Call(c.create, {R(1), R(2)}) : Call(c.create, {});
        if (std::string(c.create) == "ds_grid_create") {
            Call("ds_grid_set", {id, R(0), R(0), R(1)});
            Call("ds_grid_set", {id, R(0), R(1), S("\xC3\xA9" "b")});
        }
        for (const auto& [name, args] : c.fill) {
            std::vector<RValue> a{id};
            a.insert(a.end(), args.begin(), args.end());
            CallV(name, a);
        }
        std::string text = Str(c.write, {id});
        EXPECT_EQ(text, c.expect) << c.write;
        // Read back into a fresh container of the same kind (lower-case hex is accepted too).
        RValue copy = std::string(c.create) == "ds_grid_create" ? Call(c.create, {R(0), R(0)}) : Call(c.create, {});
        std::string lower = text;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string read = c.write;
        // Swaps the trailing "write" (five characters) for "read", turning "ds_list_write" into
        // "ds_list_read".
        read.replace(read.size() - 5, 5, "read");
        Call(read.c_str(), {copy, S((lower + "7").c_str())});  // an odd last character is ignored
        EXPECT_EQ(errors, "") << read;
        EXPECT_EQ(Str(c.write, {copy}), c.expect) << read;
    }
}

// A stack's text read into a list must report nothing and leave the list's written text unchanged.
TEST_F(Ds, ReadingAnotherKindsTextChangesNothingSilently) {
    RValue l = Call("ds_list_create", {});
    Call("ds_list_add", {l, R(4)});
    std::string before = Str("ds_list_write", {l});
    Call("ds_list_read", {l, S("650000000100000000000000000000000000F03F00000000")});
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Str("ds_list_write", {l}), before);
}

TEST_F(Ds, HostileTextIsReportedAndChangesNothing) {
    const char* texts[] = {
        "",
        "2D",
        "2D010000",                                   // no count
        "2D010000FFFFFF7F",                           // a huge count
        "2D01000000000080",                           // a negative count
        "2D0100000100000000000000",                   // a value cut short
        "2D01000001000000010000000000000000000000FFFFFF7F61",  // a string longer than the text
        "2D010000010000000000000000000000000000XX00000000",    // not hexadecimal
        "hello",
    };
    RValue l = Call("ds_list_create", {});
    Call("ds_list_add", {l, S("keep")});
    std::string before = Str("ds_list_write", {l});
    // Each bad text must report an error and leave the list exactly as it was written before.
    for (const char* t : texts) {
        Call("ds_list_read", {l, S(t)});
        EXPECT_NE(errors, "") << t;
        EXPECT_EQ(Str("ds_list_write", {l}), before) << t;
    }
    const struct {
        const char* create;
        const char* read;
        const char* text;
    } kinds[] = {
        {"ds_queue_create", "ds_queue_read", "C9000000050000000000000001000000" "00000000" "0000000000000000" "00000000"},  // first beyond the slots
        {"ds_queue_create", "ds_queue_read", "C900000000000000FFFFFFFF00000000"},  // last negative
        {"ds_map_create", "ds_map_read", "91010000FFFFFF3F"},
        {"ds_priority_create", "ds_priority_read", "F501000002000000"},
        {"ds_grid_create", "ds_grid_read", "59020000FFFF0000FFFF0000"},
        {"ds_grid_create", "ds_grid_read", "59020000FFFFFFFF01000000"},
        {"ds_stack_create", "ds_stack_read", "65000000"},
    };
    // For these kinds, only the reported error is checked, not the unchanged content.
    for (const auto& k : kinds) {
        RValue id = std::string(k.create) == "ds_grid_create" ? Call(k.create, {R(1), R(1)}) : Call(k.create, {});
        Call(k.read, {id, S(k.text)});
        EXPECT_NE(errors, "") << k.text;
    }
}

}  // namespace
}  // namespace brindle::test
