#pragma once
// The dispatch loop's helpers: the registers and with states of a run, the fast reads it makes
// inline (cached variable slots, plain operands, checked indices), and the general routines it
// falls back on, kept out of line in vm_general.cpp. Only the machine's own files include this.
#include <cstdint>
#include <memory>

#include "script/exec_tree.h"
#include "script/real_ops.h"
#include "script/runtime.h"
#include "script/vm.h"
#include "world/instance.h"

namespace brindle::vm::detail {

using exec::Frame;
using exec::kOk;
using exec::Target;

constexpr size_t kBlockSize = 8192;

// A run's registers: taken from the runtime's stack, handed back (strings released) at the end.
class Registers {
  public:
    Registers(Stack& s, size_t n) : s_(&s), n_(n), block_(s.block), top_(s.top) {
        if (s.top + n > s.size) [[unlikely]]
            Grow(n);
        regs = s.base + s.top;
        s.top += n;
    }
    ~Registers() {
        for (size_t k = 0; k < n_; ++k) {
            if (regs[k].text) regs[k].setReal(0.0);
        }
        if (s_->block != block_) [[unlikely]] {
            s_->block = block_;
            s_->base = s_->blocks[block_].get();
            s_->size = s_->sizes[block_];
        }
        s_->top = top_;
    }
    Registers(const Registers&) = delete;
    Registers& operator=(const Registers&) = delete;

    RValue* regs = nullptr;
    Stack* s_;

  private:
    // Moves on to the next block (made when missing or too small); the first run makes the first.
    void Grow(size_t n) {
        const size_t next = s_->blocks.empty() ? 0 : s_->block + 1;
        if (next >= s_->blocks.size() || s_->sizes[next] < n) NewBlock(next, n);
        s_->block = next;
        s_->top = 0;
        s_->base = s_->blocks[next].get();
        s_->size = s_->sizes[next];
    }
    void NewBlock(size_t at, size_t n) {
        const size_t size = n > kBlockSize ? n : kBlockSize;
        if (at < s_->blocks.size()) {
            s_->blocks[at] = std::make_unique<RValue[]>(size);
            s_->sizes[at] = size;
        } else {
            s_->blocks.push_back(std::make_unique<RValue[]>(size));
            s_->sizes.push_back(size);
        }
    }

    size_t n_;
    size_t block_;
    size_t top_;
};

// The with states of a run, taken from the runtime's pool.
class WithStates {
  public:
    WithStates(Stack& s, int32_t n) : s_(s), base_(s.with_top) {
        if (n == 0) return;
        s.with_top += static_cast<size_t>(n);
        while (s.withs.size() < s.with_top) s.withs.emplace_back();
    }
    ~WithStates() { s_.with_top = base_; }
    WithStates(const WithStates&) = delete;
    WithStates& operator=(const WithStates&) = delete;
    Stack::WithState& operator[](int32_t k) { return s_.withs[base_ + static_cast<size_t>(k)]; }

  private:
    Stack& s_;
    size_t base_;
};

// Inlined in optimised builds; a call in unoptimised ones, whose run loop would otherwise keep
// every inlined copy's locals in its frame and so reach less deep in recursion.
#ifdef __OPTIMIZE__
#define BRINDLE_VM_HOT [[gnu::always_inline]] inline
#else
#define BRINDLE_VM_HOT [[gnu::noinline]] inline
#endif

// The length of a list in bytes: compared with an index times the element size, it spares the
// division of size().
template <class T>
[[gnu::always_inline]] inline size_t BytesOf(const std::vector<T>& v) {
    return static_cast<size_t>(reinterpret_cast<const char*>(std::to_address(v.end())) -
                               reinterpret_cast<const char*>(v.data()));
}

// The slot of user variable `ind` in a list: where the instruction last found it when that still
// holds it, else found by index (and remembered). Null when the variable does not exist. The cache
// keeps the slot's offset in bytes, so the test needs no multiplication; a slot too far for it is
// not remembered.
BRINDLE_VM_HOT RVariable* SlotOf(CVariableList& vars, int32_t ind, int32_t& cache) {
    std::vector<RVariable>& v = vars.v_vars;
    // Compared as an offset: one past the end (or off an empty list's null) is not valid.
    char* const first = reinterpret_cast<char*>(v.data());
    const uint32_t c = static_cast<uint32_t>(cache);
    if (size_t{c} < BytesOf(v)) {
        RVariable* const slot = reinterpret_cast<RVariable*>(first + c);
        if (slot->ind == ind) return slot;
    }
    const int32_t p = vars.Position(ind);
    if (p < 0) return nullptr;
    const size_t off = static_cast<size_t>(p) * sizeof(RVariable);
    cache = off <= static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(off) : -1;
    return &v[static_cast<size_t>(p)];
}
[[gnu::always_inline]] inline RVariable* SlotOf(CVariableList& vars, int32_t ind, const Ins& in) {
    return SlotOf(vars, ind, in.cache);
}

// ElementOf(v, i * kArrayDim + j) for i and j in 0 .. kArrayDim - 1, without the division.
BRINDLE_VM_HOT RValue* ElementAt(RVariable* v, uint64_t i, uint64_t j) {
    if ((i | j) == 0) return &v->simplevalue;
    if (i * sizeof(std::vector<RValue>) >= BytesOf(v->value)) return nullptr;
    std::vector<RValue>& row = v->value.data()[i];
    return j * sizeof(RValue) < BytesOf(row) ? row.data() + j : nullptr;
}

// ElementOf for an index the index instructions checked (never negative): the combined index
// of row 0 is its element too. Anything else gives null, for the general routine to judge. A 1-D
// index skips the division, whose latency the element's address would wait for.
[[gnu::always_inline]] inline RValue* ElementOfChecked(RVariable* v, int64_t arr) {
    const uint64_t k = static_cast<uint64_t>(arr);
    if (!v) return nullptr;
    if (k < static_cast<uint64_t>(kArrayDim)) return ElementAt(v, 0, k);
    return ElementAt(v, k / kArrayDim, k % kArrayDim);
}

[[gnu::always_inline]] inline RValue* ElementOf(RVariable* v, int64_t arr) {
    if (!v) return nullptr;
    if (arr == 0) return &v->simplevalue;
    if (static_cast<uint64_t>(arr) < static_cast<uint64_t>(kArrayDim)) {
        // A 1-D index: the first row.
        if (v->value.empty()) return nullptr;
        std::vector<RValue>& row = v->value.front();
        return static_cast<uint64_t>(arr) < row.size() ? &row[static_cast<size_t>(arr)] : nullptr;
    }
    if (arr < 0) return nullptr;
    const uint64_t k = static_cast<uint64_t>(arr);
    return ElementAt(v, k / kArrayDim, k % kArrayDim);
}

// The operand stack keeps no strings above its top, so pushing is two stores and a dropped value
// only needs its string released.
[[gnu::always_inline]] inline void Push(RValue*& sp, const RValue& v) {
    sp->val = v.val;
    if (v.text) {
        ++v.text->refs;
        sp->text = v.text;
    }
    ++sp;
}
[[gnu::always_inline]] inline void Drop(RValue& v) {
    if (v.text) v.setReal(0.0);
}
// d = s, without the reference counting when both are reals.
[[gnu::always_inline]] inline void Copy(RValue& d, const RValue& s) {
    if (d.text || s.text) {
        d = s;
    } else {
        d.val = s.val;
    }
}

// A plain operand read where it is stored: mode 1 variable `ind` of self, 2 local slot `ind`
// whose variable is `var`, 3 argument slot `ind`.
// What must be read the general way (a local not set yet, a variable declared global or missing)
// is read into tmp, a read's error at pos2. Null after an error.
[[gnu::always_inline]] inline const RValue* Operand(Frame& f, int32_t pos, uint8_t mode, int32_t ind, int32_t var,
                                                    RValue* regs, const uint8_t* set, RValue& tmp) {
    switch (mode) {
        case 1:
            if (!f.rt.globals.IsDeclared(ind)) {
                if (const RValue* v = f.self->i_vars.Lookup(ind, 0)) return v;
            }
            return exec::ReadAt(f, pos, Target{exec::kOwnerNone, ind, 0}, tmp) == kOk ? &tmp : nullptr;
        case 2:
            if (set[ind]) return &regs[ind];
            return exec::ReadAt(f, pos, Target{exec::kOwnerLocal, var, 0}, tmp) == kOk ? &tmp : nullptr;
        default:
            return &f.rt.args[ind];
    }
}

// The plain operand an instruction reads itself (as Operand reads it), pushed.
template <bool kCached>
[[gnu::always_inline]] inline bool PushPlain(Frame& f, const Ins& in, int32_t ind, int32_t var, RValue*& sp,
                                             RValue* regs, const uint8_t* set) {
    switch (in.x) {
        case 1:
            if (!f.rt.globals.IsDeclared(ind)) {
                const RValue* v;
                if constexpr (kCached) {
                    RVariable* r = SlotOf(f.self->i_vars, ind, in);
                    v = r ? &r->simplevalue : nullptr;
                } else {
                    v = f.self->i_vars.Lookup(ind, 0);
                }
                if (v) {
                    Push(sp, *v);
                    return true;
                }
            }
            if (exec::ReadAt(f, in.pos2, Target{exec::kOwnerNone, ind, 0}, *sp) != kOk) return false;
            ++sp;
            return true;
        case 2:
            if (set[ind]) {
                Push(sp, regs[ind]);
                return true;
            }
            if (exec::ReadAt(f, in.pos2, Target{exec::kOwnerLocal, var, 0}, *sp) != kOk) return false;
            ++sp;
            return true;
        default:
            Push(sp, f.rt.args[ind]);
            return true;
    }
}

// The left operand of an operator with a constant right one (or the right operand of one
// without), read where it is stored and pushed: x 1 variable a of self, 2 local slot a (its
// variable in cache), 3 argument slot a.
[[gnu::always_inline]] inline bool PushOperand(Frame& f, const Ins& in, RValue*& sp, RValue* regs, const uint8_t* set) {
    return PushPlain<true>(f, in, in.a, in.cache, sp, regs, set);
}

// The same for an instruction whose own a is taken: the operand in b (a local's variable in c),
// found without a cache.
[[gnu::always_inline]] inline bool PushOperandB(Frame& f, const Ins& in, RValue*& sp, RValue* regs, const uint8_t* set) {
    return PushPlain<false>(f, in, in.b, in.c, sp, regs, set);
}

// s += t on two strings, where the variable holds the only share of s (or the code's result holds
// the other one, and is about to take the new value too): t is appended in place, which nobody
// can tell from a new string. Too long a result is left to the general routine's error.
[[gnu::always_inline]] inline bool AppendInPlace(RValue& slot, const RValue& value, bool to_result, const RValue& result) {
    RString* const s = slot.text;
    if (!s || !value.text || value.text == s) return false;
    const uint32_t owners = (to_result && result.text == s) ? 2 : 1;
    if (s->refs != owners || s->s.size() + value.text->s.size() > kMaxStringBytes) return false;
    s->s.append(value.text->s);
    return true;
}

// The limit of a counting loop: constant c (y 0, always a real), variable c of self (y 1) or
// local slot c (y 2) where it is stored; null when it must be read the general way or is no
// real. Read before the step, it still shows the step when the limit is the counting variable
// itself.
[[gnu::always_inline]] inline const RValue* ForLimit(Frame& f, const Ins& in, const Code& code, RValue* regs,
                                                     const uint8_t* set) {
    if (in.y == 0) [[likely]]
        return &code.consts[static_cast<size_t>(in.c)];
    const RValue* lim;
    if (in.y == 1) {
        lim = f.rt.globals.IsDeclared(in.c) ? nullptr : f.self->i_vars.Lookup(in.c, 0);
    } else {
        lim = set[in.c] ? &regs[in.c] : nullptr;
    }
    return lim && lim->isReal() ? lim : nullptr;
}

// The value of a counting loop's limit, read after the step: the limit as stored, plus
// constant d - 1 when the loop's test adds one to it (never with a constant limit).
[[gnu::always_inline]] inline double LimitOf(const Ins& in, const Code& code, const RValue& lim) {
    if (in.y == 0 || in.d == 0) [[likely]]
        return lim.val;
    return lim.val + code.consts[static_cast<size_t>(in.d - 1)].val;
}

// An index that needs no checking: a real that rounds into range.
[[gnu::always_inline]] inline bool PlainIndex(const RValue& v, int64_t& i);

// PlainIndex with one range test. The conversion rounds half to even, as Real_Round does, and
// gives the lowest integer for NaN, infinities and reals past its range: all fail the test.
[[gnu::always_inline]] inline bool QuickIndex(const RValue& v, int64_t& i) {
#if defined(__x86_64__) && defined(__SSE2__)
    i = _mm_cvtsd_si64(_mm_set_sd(v.val));
    return !v.text && static_cast<uint64_t>(i) < static_cast<uint64_t>(kArrayDim);
#else
    if (v.text || !(v.val >= -0.5 && v.val < kArrayDim - 0.5)) return false;
    i = Real_Round(v.val);
    return true;
#endif
}

// The common case of Index2D's two indices: both variables of self, or both local slots that are
// set, holding reals that round into range, with neither declared global. False when anything is
// unusual: TwoIndices then reads them the general way, to the same indices or the same error.
// `globals` is the run's own (f.rt.globals), passed so that it is not read again through f.
BRINDLE_VM_HOT bool QuickIndices(Frame& f, const GlobalStore& globals, const Ins& in, RValue* regs,
                                 const uint8_t* set, int64_t& i, int64_t& j) {
    const RValue* first;
    const RValue* second;
    if (in.x == 2 && in.y == 2) {
        if (!(set[in.a] & set[in.b])) return false;
        first = &regs[in.a];
        second = &regs[in.b];
    } else if (in.x == 1 && in.y == 1 && !globals.IsDeclared(in.a) && !globals.IsDeclared(in.b)) {
        CVariableList& vars = f.self->i_vars;
        const RVariable* a = SlotOf(vars, in.a, in);
        const RVariable* b = SlotOf(vars, in.b, in.cache3);
        if (!a || !b) return false;
        first = &a->simplevalue;
        second = &b->simplevalue;
    } else {
        return false;
    }
    return QuickIndex(*first, i) && QuickIndex(*second, j);
}

// LoadElem2D's common case: QuickIndices, then the element of variable d of self, or null when
// it is missing or declared global (`quick` tells whether the indices were read into i and j).
BRINDLE_VM_HOT RValue* QuickElement2D(Frame& f, const GlobalStore& globals, const Ins& in, RValue* regs,
                                      const uint8_t* set, int64_t& i, int64_t& j, bool& quick) {
    quick = QuickIndices(f, globals, in, regs, set, i, j) && !globals.IsDeclared(in.d);
    if (!quick) return nullptr;
    RVariable* v = SlotOf(f.self->i_vars, in.d, in.cache2);
    return v ? ElementAt(v, i, j) : nullptr;
}
// The first operand of Index2D, read as Operand reads it (x its kind, a and cache as for
// PushOperand, pos2 its position) but through the instruction's cached slot.
[[gnu::always_inline]] inline const RValue* FirstOperand(Frame& f, const Ins& in, RValue* regs, const uint8_t* set,
                                                         RValue& tmp) {
    if (in.x == 1 && !f.rt.globals.IsDeclared(in.a)) {
        if (RVariable* r = SlotOf(f.self->i_vars, in.a, in)) return &r->simplevalue;
    }
    return Operand(f, in.pos2, in.x, in.a, in.cache, regs, set, tmp);
}

// Index2D: the first plain index read and checked, then the second, and the combined index
// pushed; i and j are the two indices. False after an error. Reads the general way need two
// registers above the top, as the first index pushed and the second read above it did.
[[gnu::always_inline]] inline bool TwoIndices(Frame& f, const Ins& in, RValue*& sp, RValue* regs, const uint8_t* set,
                                              int64_t& i, int64_t& j) {
    const RValue* first = FirstOperand(f, in, regs, set, sp[0]);
    if (!first) return false;
    if (!PlainIndex(*first, i)) {
        exec::CheckIndex(f, in.pos, *first, i);  // reports why
        return false;
    }
    const RValue* second = Operand(f, static_cast<int32_t>(in.num), in.y, in.b, in.c, regs, set, sp[1]);
    if (!second) return false;
    if (!PlainIndex(*second, j)) {
        exec::CheckIndex(f, in.pos, *second, j);
        return false;
    }
    // Both reals: whatever was read into the registers holds no string.
    sp->val = static_cast<double>(i) * kArrayDim + static_cast<double>(j);
    ++sp;
    return true;
}

// An index that needs no checking: a real that rounds into range.
[[gnu::always_inline]] inline bool PlainIndex(const RValue& v, int64_t& i) {
    if (!v.isReal()) return false;
    i = Real_Round(v.val);
    return i >= 0 && i < kArrayDim;
}

// Index2: [the first index checked as Index checks it, when y is 1,] the second read (x as for
// Index) and checked, and the two combined on top. False after an error.
[[gnu::always_inline]] inline bool SecondIndex(Frame& f, const Ins& in, RValue*& sp, RValue* regs,
                                               const uint8_t* set) {
    if (in.y) {
        int64_t i = 0;
        if (!PlainIndex(sp[-1], i) && exec::CheckIndex(f, in.pos, sp[-1], i) != kOk) return false;
        sp[-1].setReal(static_cast<double>(i));
    }
    if (in.x && !PushOperand(f, in, sp, regs, set)) return false;
    int64_t j = 0;
    if (!PlainIndex(sp[-1], j) && exec::CheckIndex(f, in.pos, sp[-1], j) != kOk) return false;
    --sp;
    sp[-1].val = sp[-1].val * kArrayDim + static_cast<double>(j);
    return true;
}

// The right operand of an update by a constant (+= K, -= K): the constant as written.
inline RValue KOperand(const Ins& in) {
    return RValue(in.c == kSymMinusAssign ? -in.num : in.num);
}

// The general routines, out of line (vm_general.cpp).
bool AssignPlain(Frame& f, int32_t pos, const Target& t, const RValue& value, RValue& res);
bool AssignGeneral(Frame& f, const Ins& in, const Target& t, const RValue& value, RValue& res);
bool StoreLocalGeneral(Frame& f, const Ins& in, RValue& slot, uint8_t& set, const RValue& value, RValue& res);
bool WithBegin(Frame& f, const Ins& in, const RValue& v, Stack::WithState& w, bool& none);
bool WithNext(Frame& f, Stack::WithState& w);
bool Call(Frame& f, Stack& stack, const Ins& in, RValue* sp, RValue& out);
bool CaseMatches(const RValue& v, const RValue& label);

}  // namespace brindle::vm::detail
