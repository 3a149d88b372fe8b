// Stacks, queues, lists and priority queues (maps are in ds_map.cpp, grids in ds_grid.cpp, the
// text form in ds_text.cpp, the ds_ functions in ds_functions.cpp).
#include "data/ds.h"

#include <algorithm>
#include <cmath>

namespace brindle {

// Reals are equal within precision, or, when precision is 0, within 1e-12 times the smaller
// magnitude (at least 1e-12), so 1.0 and 1.0 + 5e-13 match. Strings compare by UTF-16 units. For
// any other mix the result is -1 only when a is real, so a real sorts before any other kind.
int CompareValues(const RValue& a, const RValue& b, double precision) {
    if (a.isReal() && b.isReal()) {
        double eps = precision;
        if (eps == 0) eps = std::max(std::min(std::fabs(a.val), std::fabs(b.val)) * 1e-12, 1e-12);
        if (std::fabs(a.val - b.val) <= eps) return 0;
        return a.val < b.val ? -1 : 1;
    }
    if (a.isString() && b.isString()) return String_CompareUtf16(a.str(), b.str());
    return a.isReal() ? -1 : 1;
}

// --- stack ---------------------------------------------------------------------------------

RValue CDS_Stack::Pop() {
    // Popping an empty stack gives a default RValue.
    if (i_val.empty()) return RValue();
    RValue v = std::move(i_val.back());
    i_val.pop_back();
    return v;
}

// --- queue ---------------------------------------------------------------------------------

void CDS_Queue::Clear() {
    i_val.clear();
    // shrink_to_fit also releases the storage.
    i_val.shrink_to_fit();
    i_first = 0;
    i_last = 0;
}

void CDS_Queue::Assign(const CDS_Queue* other) {
    if (!other) {
        Clear();
        return;
    }
    i_first = other->i_first;
    i_last = other->i_last;
    // The copy includes dead and stale slots, so both queues keep the same layout.
    i_val = other->i_val;
}

void CDS_Queue::Enqueue(const RValue& v) {
    // i_first is one past the newest element; when it reaches the end, storage grows to 16 slots
    // past it.
    if (static_cast<size_t>(i_first) >= i_val.size()) i_val.resize(static_cast<size_t>(i_first) + 16);
    i_val[static_cast<size_t>(i_first)] = v;
    ++i_first;
}

RValue CDS_Queue::Dequeue() {
    RValue result;
    if (!Empty()) {
        result = i_val[static_cast<size_t>(i_last)];
        ++i_last;
    }
    // Compact only when many dead slots lie before the head, so removal is not a shift each time.
    // Slots above the new end keep stale copies; the written text shows them.
    if (i_last > 16 && i_last > i_first / 2) {
        const int32_t live = i_first - i_last;
        for (int32_t k = 0; k < live; ++k) i_val[static_cast<size_t>(k)] = i_val[static_cast<size_t>(i_last + k)];
        i_first -= i_last;
        i_last = 0;
    }
    return result;
}

// --- list ----------------------------------------------------------------------------------

void CDS_List::Insert(int64_t pos, const RValue& v) {
    // pos equal to the size appends; any other out-of-range position is ignored.
    if (pos < 0 || pos > static_cast<int64_t>(i_val.size())) return;
    i_val.insert(i_val.begin() + pos, v);
}

void CDS_List::Replace(int64_t pos, const RValue& v) {
    if (pos < 0 || pos >= static_cast<int64_t>(i_val.size())) return;
    i_val[static_cast<size_t>(pos)] = v;
}

void CDS_List::Delete(int64_t pos) {
    if (pos < 0 || pos >= static_cast<int64_t>(i_val.size())) return;
    i_val.erase(i_val.begin() + pos);
}

// Returns the index of the first element matching under CompareValues, or -1 when none matches.
int32_t CDS_List::Find(const RValue& v, double precision) const {
    for (size_t i = 0; i < i_val.size(); ++i) {
        if (CompareValues(i_val[i], v, precision) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

RValue CDS_List::GetValue(int64_t pos) const {
    if (pos < 0 || pos >= static_cast<int64_t>(i_val.size())) return RValue();
    return i_val[static_cast<size_t>(pos)];
}

// Insertion sort: stable when ascending; descending also moves an element past equal neighbours,
// so equal elements come out in reverse order. Games see that order, so it is kept.
void CDS_List::Sort(bool ascend, double precision) {
    const size_t n = i_val.size();
    for (size_t i = 1; i < n; ++i) {
        // j stops at 1, so the unsigned index never wraps below zero.
        for (size_t j = i; j >= 1; --j) {
            int c = CompareValues(i_val[j - 1], i_val[j], precision);
            // Ascending swaps only while the left element is greater; descending swaps whenever
            // the left element is less or equal.
            if ((c > 0) != ascend) break;
            std::swap(i_val[j - 1], i_val[j]);
        }
    }
}

void CDS_List::Shuffle(const DsRandom& random) {
    const int32_t n = Size();
    // Makes 8n swaps of two positions drawn by random(n), which must return an index below n; an
    // empty list does nothing.
    for (int64_t k = 0; k < int64_t{8} * n; ++k) {
        int32_t a = random(n);
        int32_t b = random(n);
        std::swap(i_val[static_cast<size_t>(a)], i_val[static_cast<size_t>(b)]);
    }
}

// --- priority queue ------------------------------------------------------------------------

void CDS_Priority::Assign(const CDS_Priority* other) {
    if (!other) {
        Clear();
        return;
    }
    i_val = other->i_val;
    i_priority = other->i_priority;
}

// i_val and i_priority are parallel, so index i holds a value and its priority; the first value
// matching under CompareValues wins.
int32_t CDS_Priority::IndexOf(const RValue& v, double precision) const {
    for (size_t i = 0; i < i_val.size(); ++i) {
        if (CompareValues(i_val[i], v, precision) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

void CDS_Priority::Change(const RValue& v, const RValue& p, double precision) {
    int32_t i = IndexOf(v, precision);
    // Only the first matching entry changes; a value that is not found is ignored.
    if (i >= 0) i_priority[static_cast<size_t>(i)] = p;
}

RValue CDS_Priority::Find(const RValue& v, double precision) const {
    int32_t i = IndexOf(v, precision);
    return i >= 0 ? i_priority[static_cast<size_t>(i)] : RValue();
}

void CDS_Priority::RemoveAt(int32_t i) {
    // The last entry fills the hole; the order of entries carries no meaning.
    size_t last = i_val.size() - 1;
    // i must index an existing entry; moving the last entry onto itself is skipped.
    if (static_cast<size_t>(i) != last) {
        i_val[static_cast<size_t>(i)] = std::move(i_val[last]);
        i_priority[static_cast<size_t>(i)] = std::move(i_priority[last]);
    }
    i_val.pop_back();
    i_priority.pop_back();
}

void CDS_Priority::Delete(const RValue& v, double precision) {
    int32_t i = IndexOf(v, precision);
    if (i >= 0) RemoveAt(i);
}

int32_t CDS_Priority::Best(double precision, int sign) const {
    if (i_val.empty()) return -1;
    int32_t best = 0;
    for (size_t i = 1; i < i_priority.size(); ++i) {
        int c = CompareValues(i_priority[i], i_priority[static_cast<size_t>(best)], precision);
        // The comparison is strict, so among equal priorities the earliest entry wins; a sign of
        // -1 seeks the least priority, any other sign the greatest.
        if (sign < 0 ? c < 0 : c > 0) best = static_cast<int32_t>(i);
    }
    return best;
}

RValue CDS_Priority::Take(int32_t best) {
    // best is the index Best returned; -1, meaning an empty queue, gives a default RValue.
    if (best < 0) return RValue();
    RValue v = i_val[static_cast<size_t>(best)];
    RemoveAt(best);
    return v;
}

RValue CDS_Priority::FindMin(double precision) const {
    int32_t b = Best(precision, -1);
    return b >= 0 ? i_val[static_cast<size_t>(b)] : RValue();
}

RValue CDS_Priority::FindMax(double precision) const {
    int32_t b = Best(precision, 1);
    return b >= 0 ? i_val[static_cast<size_t>(b)] : RValue();
}

}  // namespace brindle
