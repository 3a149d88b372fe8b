// The bytecode machine's dispatch loop.
//
// Nothing with a destructor may live in an instruction's own block: the computed jumps that
// leave it do not run destructors.
//
// Each instruction first tries what the common case needs (reals, a cached variable slot, an
// index in range) and otherwise runs the interpreter's general routine for that node, so values,
// errors and their positions are the tree interpreter's own.
#include <cstring>
#include <memory>

#include "game/game.h"
#include "platform/stack.h"
#include "script/exec_tree.h"
#include "script/functions.h"
#include "script/interpreter.h"
#include "script/real_ops.h"
#include "script/runtime.h"
#include "script/vm.h"
#include "world/instance.h"
#include "world/instances.h"

namespace brindle::vm {

// Values stay two words: registers, argument slots and array elements are copied by the million.
static_assert(sizeof(RValue) == 16, "a value is a real and a string pointer");

namespace {

using exec::Frame;
using exec::kOk;
using exec::Target;

constexpr size_t kBlockSize = 8192;

// Below this address a call goes on the large stack, or is refused there (see
// platform::StackLow).
thread_local uintptr_t t_stack_limit = platform::StackLimit();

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

// The slot of user variable `ind` in a list: where the instruction last found it when that still
// holds it, else found by index (and remembered). Null when the variable does not exist.
[[gnu::always_inline]] inline RVariable* SlotOf(CVariableList& vars, int32_t ind, const Ins& in) {
    std::vector<RVariable>& v = vars.v_vars;
    // Compared as an index: a pointer past the end (or off an empty list's null) is not valid.
    const uint32_t c = static_cast<uint32_t>(in.cache);
    if (c < v.size() && v[c].ind == ind) return &v[c];
    const int32_t p = vars.Position(ind);
    if (p < 0) return nullptr;
    in.cache = p;
    return &v[static_cast<size_t>(p)];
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
    return const_cast<RValue*>(CVariableList::LookupElement(*v, arr));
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

// The limit of a counting loop: constant c (y 0), variable c of self (y 1) or local slot c
// (y 2) where it is stored; null when it must be read the general way. Read before the step,
// it still shows the step when the limit is the counting variable itself.
[[gnu::always_inline]] inline const RValue* ForLimit(Frame& f, const Ins& in, const Code& code, RValue* regs,
                                                     const uint8_t* set) {
    if (in.y == 0) [[likely]]
        return &code.consts[static_cast<size_t>(in.c)];
    if (in.y == 1) return f.rt.globals.IsDeclared(in.c) ? nullptr : f.self->i_vars.Lookup(in.c, 0);
    return set[in.c] ? &regs[in.c] : nullptr;
}

// An index that needs no checking: a real that rounds into range.
[[gnu::always_inline]] inline bool PlainIndex(const RValue& v, int64_t& i);

// Index2D: the first plain index read, checked and pushed, then the second read and checked, and
// the combined index left on top; false after an error.
[[gnu::always_inline]] inline bool TwoIndices(Frame& f, const Ins& in, RValue*& sp, RValue* regs, const uint8_t* set) {
    if (!PushOperand(f, in, sp, regs, set)) return false;
    int64_t i = 0;
    if (!PlainIndex(sp[-1], i)) {
        exec::CheckIndex(f, in.pos, sp[-1], i);  // reports why
        return false;
    }
    const RValue* second = Operand(f, static_cast<int32_t>(in.num), in.y, in.b, in.c, regs, set, *sp);
    if (!second) return false;
    int64_t j = 0;
    if (!PlainIndex(*second, j)) {
        exec::CheckIndex(f, in.pos, *second, j);
        return false;
    }
    sp[-1].val = static_cast<double>(i) * kArrayDim + static_cast<double>(j);
    return true;
}

// An index that needs no checking: a real that rounds into range.
[[gnu::always_inline]] inline bool PlainIndex(const RValue& v, int64_t& i) {
    if (!v.isReal()) return false;
    i = Real_Round(v.val);
    return i >= 0 && i < kArrayDim;
}

// A plain assignment once its target and value are known: the tree's general routine.
bool AssignPlain(Frame& f, int32_t pos, const Target& t, const RValue& value, RValue& res) {
    res = value;
    if (exec::IsSelfTarget(f, t)) {
        f.self->i_vars.SetVar(t.ind, t.arr, res);
        return true;
    }
    if (!exec::Write(f, t, res)) {
        f.ErrorAt(pos, "Cannot assign to the variable");
        return false;
    }
    return true;
}

// The rest of an assignment once its target and value are known: the tree's general routine.
bool AssignGeneral(Frame& f, const Ins& in, const Target& t, const RValue& value, RValue& res) {
    if (in.c == kSymAssign) {
        return AssignPlain(f, in.pos, t, value, res);
    } else {
        const int32_t op = Assign_Operator(in.c);
        // A real variable of self or a global one updated by a real: where it is stored.
        RValue* slot = nullptr;
        if (exec::IsSelfTarget(f, t)) {
            slot = f.self->i_vars.LookupMut(t.ind, t.arr);
        } else if (t.owner == exec::kOwnerGlobal) {
            slot = f.rt.globals.List().LookupMut(t.ind, t.arr);
        }
        if (slot && slot->isReal() && value.isReal() && Assign_Fast(op, slot->val, value.val)) {
            res = *slot;
            return true;
        }
        if (exec::ReadAt(f, in.pos2, t, res) != kOk) return false;
        if (!(res.isReal() && value.isReal() && Assign_Fast(op, res.val, value.val)) &&
            !Operator_Binary(f.rt, f.code, in.pos, op, value, res)) {
            return false;
        }
    }
    if (!exec::Write(f, t, res)) {
        f.ErrorAt(in.pos, "Cannot assign to the variable");
        return false;
    }
    return true;
}

// The right operand of an update by a constant (+= K, -= K): the constant as written.
inline RValue KOperand(const Ins& in) {
    return RValue(in.c == kSymMinusAssign ? -in.num : in.num);
}

// An update of a local slot (+= and the others) the general way: reading an unset local is the
// general read's error, the operator the general routine.
bool StoreLocalGeneral(Frame& f, const Ins& in, RValue& slot, uint8_t& set, const RValue& value, RValue& res) {
    if (set) {
        res = slot;
    } else if (exec::ReadAt(f, in.pos2, Target{exec::kOwnerLocal, in.b, 0}, res) != kOk) {
        return false;
    }
    const int32_t op = Assign_Operator(in.c);
    if (!(res.isReal() && value.isReal() && Assign_Fast(op, res.val, value.val)) &&
        !Operator_Binary(f.rt, f.code, in.pos, op, value, res)) {
        return false;
    }
    slot = res;
    set = 1;
    return true;
}

// Starts a with statement on owner value v; false after an error. `none` is set when nobody
// is to run the body.
bool WithBegin(Frame& f, const Ins& in, const RValue& v, Stack::WithState& w, bool& none) {
    none = true;
    if (!v.isReal()) return f.ErrorAt(in.pos, "Object id expected"), false;
    const int32_t owner = Real_RoundInt(v.val);
    w.list.clear();
    w.next = 0;
    w.self = f.self;
    w.other = f.other;
    switch (owner) {
        case exec::kOwnerLocal:
            return f.ErrorAt(in.pos, "Cannot use local in with statement."), false;
        case exec::kOwnerGlobal:
            return f.ErrorAt(in.pos, "Cannot use global in with statement."), false;
        case exec::kOwnerNoone:
            return true;
        case exec::kOwnerOther:
            w.list.push_back(f.other);
            break;
        case exec::kOwnerSelf:
        case exec::kOwnerNone:
            w.list.push_back(f.self);
            break;
        default:
            if (owner >= kFirstInstanceId) {
                CInstance* inst = Instance_FindId(f.game, owner);
                if (!inst || inst->i_marked) return true;
                w.list.push_back(inst);
            } else if (owner >= 0 || owner == exec::kOwnerAll) {
                Instance_ForEach(f.game, owner, [&](CInstance* inst) {
                    w.list.push_back(inst);
                    return true;
                });
                // Instances destroyed meanwhile are skipped as they come.
                while (w.next < w.list.size() && w.list[w.next]->i_marked) ++w.next;
                if (w.next == w.list.size()) return true;
            } else {
                return true;
            }
            break;
    }
    f.other = w.self;
    f.self = w.list[w.next++];
    none = false;
    return true;
}

bool WithNext(Frame& f, Stack::WithState& w) {
    while (w.next < w.list.size()) {
        CInstance* inst = w.list[w.next++];
        if (inst->i_marked) continue;
        f.self = inst;
        return true;
    }
    return false;
}

// A script compiled to bytecode, called from bytecode: what the general call does (the argument
// slots and script name of the call, result 0 to begin with, "ERROR" and the script's name on
// the message after an error, the argument count checked after the run), without its detours.
bool CallScript(Frame& f, const CScript& s, const Code& code, int32_t argc, exec::ArgWindow& args, RValue& out) {
    ScriptRuntime& rt = f.rt;
    const int32_t outer_written = rt.args_written;
    RValue* const saved_args = rt.args;
    const int32_t saved_count = rt.argcount;
    const std::string* const saved_name = rt.scriptname;
    rt.args_written = 0;
    rt.args = args.slots;
    rt.argcount = argc;
    rt.scriptname = &s.name;
    out.setReal(0.0);
    rt.errflag = false;
    bool ok = Run(f.game, f.self, f.other, s.s_code, code, out);
    if (!ok) {
        out.setString("ERROR");
        rt.errmsg = "In script " + s.name + ":\r" + rt.errmsg;
    }
    const CCode& c = s.s_code;
    const bool counted = !rt.opts.argerrors || (c.i_ArgArray ? argc >= c.i_Args : argc == c.i_Args);
    if (!counted && !Script_CheckArgs(rt, s, argc)) ok = false;
    rt.args = saved_args;
    rt.argcount = saved_count;
    rt.scriptname = saved_name;
    if (rt.args_written > argc) args.dirty = rt.args_written;
    rt.args_written = outer_written;
    return ok;
}

// A call with its arguments on top of the stack. Kept in a function of its own: the dispatch
// loop's jumps would leave the argument window without running its destructor.
bool Call(Frame& f, Stack& stack, const Ins& in, RValue* sp, RValue& out) {
    exec::ArgWindow args(f.rt, stack.arg_blocks);
    const int32_t argc = in.x;
    RValue* first = sp - argc;
    // The slots are real 0 until the call fills them: the values move over without counting.
    for (int32_t k = 0; k < argc; ++k) {
        args.slots[k].val = first[k].val;
        args.slots[k].text = first[k].text;
        first[k].text = nullptr;
    }
    args.dirty = argc;
    if (in.a >= kScriptIndexBase && in.a < kExtensionIndexBase) {
        const int32_t index = in.a - kScriptIndexBase;
        if (f.rt.Script_Exists(index)) {
            const CScript& s = f.rt.scripts[static_cast<size_t>(index)];
            const Code* code = s.s_code.i_vm.get();
            if (s.s_code.i_compiled && code && code->root_kind == kNodeBlock && f.self && f.other)
                return CallScript(f, s, *code, argc, args, out);
        }
    }
    return exec::CallWith(f, in.pos, in.a, argc, args, out) == kOk;
}

// A call made where the thread's stack runs low: it goes on to the large stack, so bytecode
// recursion reaches at least the depth of the tree's; out of both, the call is refused.
[[gnu::noinline]] bool DeepCall(Frame& f, Stack& stack, const Ins& in, RValue* sp, RValue& out) {
    struct Pending {
        Frame& f;
        Stack& stack;
        const Ins& in;
        RValue* sp;
        RValue& out;
        bool ok = false;
    } call{f, stack, in, sp, out};
    const uintptr_t outer_limit = t_stack_limit;
    const bool ran = platform::Stack_RunLarge(
        [](void* p) {
            Pending& c = *static_cast<Pending*>(p);
            t_stack_limit = platform::StackLimit();
            c.ok = Call(c.f, c.stack, c.in, c.sp, c.out);
        },
        &call);
    t_stack_limit = outer_limit;
    if (!ran) f.ErrorAt(in.pos, "Stack overflow: calls are nested too deeply.");
    return ran && call.ok;
}

bool CaseMatches(const RValue& v, const RValue& label) {
    return (v.isReal() && label.isReal() && v.val == label.val) ||
           (v.isString() && label.isString() && v.str() == label.str());
}

}  // namespace

bool Run(Game& game, CInstance* self, CInstance* other, const CCode& ccode, const Code& code, RValue& result) {
    ScriptRuntime& rt = game.script;
    Frame f{game, rt, self, other, ccode, nullptr};
    if (!rt.vm_stack) [[unlikely]]
        rt.vm_stack = std::make_shared<Stack>();
    Stack& stack = *rt.vm_stack;
    if (stack.arg_owner != &rt.arg_stack) [[unlikely]] {
        stack.arg_blocks.clear();
        stack.arg_owner = &rt.arg_stack;
    }
    Registers window(stack, static_cast<size_t>(code.nlocals + code.ntemps + code.nstack));
    WithStates withs(stack, code.nwith);
    RValue* const regs = window.regs;
    RValue* const temps = regs + code.nlocals;
    RValue* sp = temps + code.ntemps;
    // Which slots hold a value; the compiler never gives a code more slots than this.
    uint8_t set[kMaxLocalSlots];
    static_assert(sizeof(set) == kMaxLocalSlots, "one flag per local slot");
    for (int32_t k = 0; k < code.nlocals; ++k) set[k] = 0;
    RValue scratch;
    const Ins* const start = code.ins.data();
    const Ins* pc = start;

#define BRINDLE_VM_LABEL(name) &&L_##name,
    static void* const kLabels[] = {BRINDLE_VM_OPS(BRINDLE_VM_LABEL)};
#undef BRINDLE_VM_LABEL
#define DISPATCH() goto* kLabels[pc->op]
#define NEXT()     \
    do {           \
        ++pc;      \
        DISPATCH(); \
    } while (0)
// A jump back is a loop round, counted against the runtime's allowance.
#define JUMP(to)                                                                          \
    do {                                                                                  \
        const Ins* const to_ = start + (to);                                              \
        if (to_ <= pc && --rt.rounds_to_check < 0 && !exec::LoopRounds_More(f, pc->pos)) \
            [[unlikely]] FAIL();                                                          \
        pc = to_;                                                                         \
        DISPATCH();                                                                       \
    } while (0)
// The same for a jump known to go back.
#define JUMP_BACK(to)                                                                     \
    do {                                                                                  \
        if (--rt.rounds_to_check < 0 && !exec::LoopRounds_More(f, pc->pos)) [[unlikely]] \
            FAIL();                                                                       \
        pc = start + (to);                                                                \
        DISPATCH();                                                                       \
    } while (0)
#define FAIL() goto fail

    DISPATCH();

L_PushReal:
    sp->val = pc->num;
    ++sp;
    NEXT();
L_PushConst:
    Push(sp, code.consts[static_cast<size_t>(pc->a)]);
    NEXT();
L_Pop:
    Drop(*--sp);
    NEXT();
L_LoadLocal:
    if (set[pc->a]) {
        Push(sp, regs[pc->a]);
        NEXT();
    }
    if (exec::ReadAt(f, pc->pos, Target{exec::kOwnerLocal, pc->b, 0}, *sp) != kOk) FAIL();
    ++sp;
    NEXT();
L_LoadSelf:
    if (!rt.globals.IsDeclared(pc->a)) {
        if (RVariable* v = SlotOf(f.self->i_vars, pc->a, *pc)) {
            Push(sp, v->simplevalue);
            NEXT();
        }
    }
    if (exec::ReadAt(f, pc->pos, Target{exec::kOwnerNone, pc->a, 0}, *sp) != kOk) FAIL();
    ++sp;
    NEXT();
L_LoadInst: {
    CInstance* inst = pc->y ? f.other : f.self;
    if (inst) {
        if (RVariable* v = SlotOf(inst->i_vars, pc->a, *pc)) {
            Push(sp, v->simplevalue);
            NEXT();
        }
    }
    const int32_t owner = pc->y ? exec::kOwnerOther : exec::kOwnerSelf;
    if (exec::ReadAt(f, pc->pos, Target{owner, pc->a, 0}, *sp) != kOk) FAIL();
    ++sp;
    NEXT();
}
L_LoadArg:
    Push(sp, rt.args[pc->a]);
    NEXT();
L_LoadVar:
    if (exec::ReadAt(f, pc->pos, Target{pc->b, pc->a, 0}, *sp) != kOk) FAIL();
    ++sp;
    NEXT();
L_Owner: {
    int32_t owner = 0;
    if (exec::CheckOwner(f, pc->pos, sp[-1], owner) != kOk) FAIL();
    sp[-1].setReal(owner);
    NEXT();
}
L_Index: {
    if (pc->x && !PushOperand(f, *pc, sp, regs, set)) FAIL();
    int64_t i = 0;
    if (PlainIndex(sp[-1], i)) {
        sp[-1].val = static_cast<double>(i);
        NEXT();
    }
    // d: the argument array, whose slots also take a negative index (the owner in c, or below the
    // index when computed).
    const bool any_sign =
        pc->d && exec::TakesNegativeIndex(f, pc->y ? static_cast<int32_t>(sp[-2].val) : pc->c, pc->d);
    if (exec::CheckIndex(f, pc->pos, sp[-1], i, any_sign) != kOk) FAIL();
    sp[-1].setReal(static_cast<double>(i));
    NEXT();
}
L_Index2: {
    if (pc->x && !PushOperand(f, *pc, sp, regs, set)) FAIL();
    int64_t j = 0;
    if (!PlainIndex(sp[-1], j) && exec::CheckIndex(f, pc->pos, sp[-1], j) != kOk) FAIL();
    --sp;
    sp[-1].val = sp[-1].val * kArrayDim + static_cast<double>(j);
    NEXT();
}
L_Index2D:
    if (!TwoIndices(f, *pc, sp, regs, set)) FAIL();
    NEXT();
L_LoadElem2D: {
    if (!TwoIndices(f, *pc, sp, regs, set)) FAIL();
    RValue& top = sp[-1];
    const int64_t k = static_cast<int64_t>(top.val);
    if (!rt.globals.IsDeclared(pc->d)) {
        CVariableList& vars = f.self->i_vars;
        const int32_t p = vars.Position(pc->d);
        if (RValue* e = p < 0 ? nullptr : ElementOf(&vars.v_vars[static_cast<size_t>(p)], k)) {
            top.val = e->val;  // top is a real: a plain copy unless the element is a string
            if (e->text) top = *e;
            NEXT();
        }
    }
    if (exec::ReadAt(f, pc->pos, Target{exec::kOwnerNone, pc->d, k}, top) != kOk) FAIL();
    NEXT();
}
L_LoadElem: {
    if (pc->x && !PushOperandB(f, *pc, sp, regs, set)) FAIL();
    int64_t i = 0;
    RValue& top = sp[-1];
    if (PlainIndex(top, i) && !rt.globals.IsDeclared(pc->a)) {
        if (RValue* e = ElementOf(SlotOf(f.self->i_vars, pc->a, *pc), i)) {
            top.val = e->val;  // top is a real: a plain copy unless the element is a string
            if (e->text) top = *e;
            NEXT();
        }
    }
    if (exec::CheckIndex(f, pc->pos, top, i) != kOk) FAIL();
    if (exec::ReadAt(f, pc->pos, Target{exec::kOwnerNone, pc->a, i}, top) != kOk) FAIL();
    NEXT();
}
L_LoadIdx: {
    Target t{pc->b, pc->a, 0};
    RValue* base = sp;
    if (pc->y & kHasIndex) t.arr = static_cast<int64_t>((--base)->val);
    if (pc->y & kDynamicOwner) t.owner = static_cast<int32_t>((--base)->val);
    if (exec::IsSelfTarget(f, t)) {
        if (RValue* e = ElementOf(SlotOf(f.self->i_vars, pc->a, *pc), t.arr)) {
            *base = *e;
            sp = base + 1;
            NEXT();
        }
    }
    if (exec::ReadAt(f, pc->pos, t, *base) != kOk) FAIL();
    sp = base + 1;
    NEXT();
}
L_StoreLocal: {
    RValue& value = sp[-1];
    RValue& slot = regs[pc->a];
    if (pc->c == kSymAssign) {
        slot = std::move(value);
        set[pc->a] = 1;
        if (pc->y & kToResult) Copy(result, slot);
        --sp;
        NEXT();
    }
    if (set[pc->a] && slot.isReal() && value.isReal() && Assign_Fast(pc->x, slot.val, value.val)) {
        if (pc->y & kToResult) Copy(result, slot);
        --sp;
        NEXT();
    }
    if (!StoreLocalGeneral(f, *pc, slot, set[pc->a], value, (pc->y & kToResult) ? result : scratch)) FAIL();
    Drop(*--sp);
    NEXT();
}
L_StoreLocalAdd: {
    RValue& slot = regs[pc->a];
    RValue& value = sp[-1];
    if (set[pc->a] && slot.isReal() && value.isReal()) {
        slot.val += value.val;
        if (pc->y & kToResult) Copy(result, slot);
        --sp;
        NEXT();
    }
    if (set[pc->a] && AppendInPlace(slot, value, pc->y & kToResult, result)) {
        if (pc->y & kToResult) Copy(result, slot);
        Drop(*--sp);
        NEXT();
    }
    if (!StoreLocalGeneral(f, *pc, slot, set[pc->a], value, (pc->y & kToResult) ? result : scratch)) FAIL();
    Drop(*--sp);
    NEXT();
}
L_StoreLocalAddK: {
    RValue& slot = regs[pc->a];
    if (set[pc->a] && slot.isReal()) {
        slot.val += pc->num;
        if (pc->y & kToResult) Copy(result, slot);
        NEXT();
    }
    if (!StoreLocalGeneral(f, *pc, slot, set[pc->a], KOperand(*pc), (pc->y & kToResult) ? result : scratch)) FAIL();
    NEXT();
}
L_StoreSelf: {
    RValue& value = sp[-1];
    if (!rt.globals.IsDeclared(pc->a)) {
        RVariable* v = SlotOf(f.self->i_vars, pc->a, *pc);
        if (pc->c == kSymAssign) {
            if (v) {
                v->simplevalue = std::move(value);
                if (pc->y & kToResult) Copy(result, v->simplevalue);
            } else {
                f.self->i_vars.SetVar(pc->a, 0, value);
                if (pc->y & kToResult) result = value;
                Drop(value);
            }
            --sp;
            NEXT();
        }
        if (v && v->simplevalue.isReal() && value.isReal() && Assign_Fast(pc->x, v->simplevalue.val, value.val)) {
            if (pc->y & kToResult) Copy(result, v->simplevalue);
            --sp;
            NEXT();
        }
    }
    if (!AssignGeneral(f, *pc, Target{pc->b, pc->a, 0}, value, (pc->y & kToResult) ? result : scratch)) FAIL();
    Drop(*--sp);
    NEXT();
}
L_StoreSelfAdd: {
    RValue& value = sp[-1];
    if (!rt.globals.IsDeclared(pc->a)) {
        RVariable* v = SlotOf(f.self->i_vars, pc->a, *pc);
        if (v && v->simplevalue.isReal() && value.isReal()) {
            v->simplevalue.val += value.val;
            if (pc->y & kToResult) Copy(result, v->simplevalue);
            --sp;
            NEXT();
        }
        if (v && AppendInPlace(v->simplevalue, value, pc->y & kToResult, result)) {
            if (pc->y & kToResult) Copy(result, v->simplevalue);
            Drop(*--sp);
            NEXT();
        }
    }
    if (!AssignGeneral(f, *pc, Target{pc->b, pc->a, 0}, value, (pc->y & kToResult) ? result : scratch)) FAIL();
    Drop(*--sp);
    NEXT();
}
L_StoreSelfAddK: {
    if (!rt.globals.IsDeclared(pc->a)) {
        RVariable* v = SlotOf(f.self->i_vars, pc->a, *pc);
        if (v && v->simplevalue.isReal()) {
            v->simplevalue.val += pc->num;
            if (pc->y & kToResult) Copy(result, v->simplevalue);
            NEXT();
        }
    }
    if (!AssignGeneral(f, *pc, Target{pc->b, pc->a, 0}, KOperand(*pc), (pc->y & kToResult) ? result : scratch))
        FAIL();
    NEXT();
}
L_StoreIdx: {
    Target t{pc->b, pc->a, 0};
    RValue* base = sp - 1;
    if (pc->y & kHasIndex) t.arr = static_cast<int64_t>((--base)->val);
    if (pc->y & kDynamicOwner) t.owner = static_cast<int32_t>((--base)->val);
    RValue& value = sp[-1];
    if (pc->c == kSymAssign && exec::IsSelfTarget(f, t)) {
        if (RValue* e = ElementOf(SlotOf(f.self->i_vars, pc->a, *pc), t.arr)) {
            *e = std::move(value);
            if (pc->y & kToResult) Copy(result, *e);
            sp = base;
            NEXT();
        }
    }
    if (!AssignGeneral(f, *pc, t, value, (pc->y & kToResult) ? result : scratch)) FAIL();
    Drop(value);
    sp = base;
    NEXT();
}

L_LoadElem2: {
    RValue& top = sp[-1];
    const int64_t i = static_cast<int64_t>(top.val);
    if (!rt.globals.IsDeclared(pc->a)) {
        if (RValue* e = ElementOf(SlotOf(f.self->i_vars, pc->a, *pc), i)) {
            top.val = e->val;  // top is a real: a plain copy unless the element is a string
            if (e->text) top = *e;
            NEXT();
        }
    }
    if (exec::ReadAt(f, pc->pos, Target{exec::kOwnerNone, pc->a, i}, top) != kOk) FAIL();
    NEXT();
}
L_StoreElem: {
    // The value: on the stack, or read here from where it is stored.
    RValue* base = sp - 1;
    const RValue* value = base;
    if (pc->x == 0) {
        --base;
    } else if (pc->x == 4) {
        sp->val = pc->num;
        value = sp++;
    } else {
        value = Operand(f, pc->pos2, pc->x, pc->b, pc->c, regs, set, *sp);
        if (!value) FAIL();
        if (value == sp) ++sp;
    }
    const int64_t i = static_cast<int64_t>(base->val);
    RValue* e = nullptr;
    if (!rt.globals.IsDeclared(pc->a)) e = ElementOf(SlotOf(f.self->i_vars, pc->a, *pc), i);
    if (e) {
        *e = *value;
        if (pc->y & kToResult) Copy(result, *e);
    } else if (!AssignPlain(f, pc->pos, Target{exec::kOwnerNone, pc->a, i}, *value,
                            (pc->y & kToResult) ? result : scratch)) {
        FAIL();
    }
    // Whatever was pushed above the index goes.
    while (sp > base) Drop(*--sp);
    NEXT();
}

#define BRINDLE_VM_BINARY(name, OPC)                                                  \
    L_##name : {                                                                       \
        if (pc->x && !PushOperand(f, *pc, sp, regs, set)) FAIL();                      \
        RValue& l = sp[-2];                                                            \
        const RValue& r = sp[-1];                                                      \
        double v = l.val;                                                              \
        if (l.isReal() && r.isReal() && Real_BinaryFast<OPC>(v, r.val)) {              \
            l.val = v;                                                                 \
            --sp;                                                                      \
            NEXT();                                                                    \
        }                                                                              \
        if (!Operator_Binary(rt, ccode, pc->pos, pc->c, r, l)) FAIL();                 \
        Drop(*--sp);                                                                   \
        NEXT();                                                                        \
    }                                                                                  \
    L_##name##K : {                                                                    \
        if (pc->x && !PushOperand(f, *pc, sp, regs, set)) FAIL();                      \
        RValue& l = sp[-1];                                                            \
        double v = l.val;                                                              \
        if (l.isReal() && Real_BinaryFast<OPC>(v, pc->num)) {                          \
            l.val = v;                                                                 \
            NEXT();                                                                    \
        }                                                                              \
        if (!Operator_Binary(rt, ccode, pc->pos, pc->c, RValue(pc->num), l)) FAIL();   \
        NEXT();                                                                        \
    }
    BRINDLE_VM_BINARY(Add, kOpPlus)
    BRINDLE_VM_BINARY(Sub, kOpMinus)
    BRINDLE_VM_BINARY(Mul, kOpMul)
    BRINDLE_VM_BINARY(Div, kOpDiv)
    BRINDLE_VM_BINARY(IntDiv, kOpIntDiv)
    BRINDLE_VM_BINARY(Mod, kOpMod)
    BRINDLE_VM_BINARY(Less, kOpLess)
    BRINDLE_VM_BINARY(LessEqual, kOpLessEqual)
    BRINDLE_VM_BINARY(Equal, kOpEqual)
    BRINDLE_VM_BINARY(NotEqual, kOpNotEqual)
    BRINDLE_VM_BINARY(GreaterEqual, kOpGreaterEqual)
    BRINDLE_VM_BINARY(Greater, kOpGreater)
#undef BRINDLE_VM_BINARY
L_And: {
    RValue& l = sp[-2];
    const RValue& r = sp[-1];
    if (l.isReal() && r.isReal()) {
        l.val = (l.val >= 0.5 && r.val >= 0.5) ? 1 : 0;
    } else if (!Operator_Binary(rt, ccode, pc->pos, pc->c, r, l)) {
        FAIL();
    }
    Drop(*--sp);
    NEXT();
}
L_Or: {
    RValue& l = sp[-2];
    const RValue& r = sp[-1];
    if (l.isReal() && r.isReal()) {
        l.val = (l.val >= 0.5 || r.val >= 0.5) ? 1 : 0;
    } else if (!Operator_Binary(rt, ccode, pc->pos, pc->c, r, l)) {
        FAIL();
    }
    Drop(*--sp);
    NEXT();
}

    // A comparison deciding a jump: the comparison's value is always a real, so the jump cannot
    // fail once the comparison has succeeded.
#define BRINDLE_VM_JUMP(name, OPC)                                                       \
    L_Jump##name : {                                                                      \
        if (pc->x && !PushOperand(f, *pc, sp, regs, set)) FAIL();                         \
        RValue& l = sp[-2];                                                               \
        const RValue& r = sp[-1];                                                         \
        sp -= 2;                                                                          \
        if (l.isReal() && r.isReal()) {                                                   \
            if (Real_Compare(OPC, l.val - r.val)) NEXT();                                 \
            JUMP(pc->b);                                                                  \
        }                                                                                 \
        if (!Operator_Binary(rt, ccode, pc->pos, pc->c, r, l)) FAIL();                    \
        Drop(sp[1]);                                                                      \
        if (l.val >= 0.5) NEXT();                                                         \
        JUMP(pc->b);                                                                      \
    }                                                                                     \
    L_Jump##name##K : {                                                                   \
        if (pc->x && !PushOperand(f, *pc, sp, regs, set)) FAIL();                         \
        RValue& l = sp[-1];                                                               \
        --sp;                                                                             \
        if (l.isReal()) {                                                                 \
            if (Real_Compare(OPC, l.val - pc->num)) NEXT();                               \
            JUMP(pc->b);                                                                  \
        }                                                                                 \
        if (!Operator_Binary(rt, ccode, pc->pos, pc->c, RValue(pc->num), l)) FAIL();      \
        if (l.val >= 0.5) NEXT();                                                         \
        JUMP(pc->b);                                                                      \
    }
    BRINDLE_VM_JUMP(Less, kOpLess)
    BRINDLE_VM_JUMP(LessEqual, kOpLessEqual)
    BRINDLE_VM_JUMP(Equal, kOpEqual)
    BRINDLE_VM_JUMP(NotEqual, kOpNotEqual)
    BRINDLE_VM_JUMP(GreaterEqual, kOpGreaterEqual)
    BRINDLE_VM_JUMP(Greater, kOpGreater)
#undef BRINDLE_VM_JUMP

#define BRINDLE_VM_FOR(name, OPC)                                                        \
    L_ForSelf##name : if (const RValue* lim = ForLimit(f, *pc, code, regs, set);          \
                          lim && lim->isReal() && !rt.globals.IsDeclared(pc->a)) {        \
        if (RVariable* v = SlotOf(f.self->i_vars, pc->a, *pc); v && v->simplevalue.isReal()) { \
            v->simplevalue.val += pc->num;                                                \
            if (Real_Compare(OPC, v->simplevalue.val - lim->val)) JUMP_BACK(pc->b);       \
            JUMP(pc->pos2);                                                               \
        }                                                                                 \
    }                                                                                     \
    NEXT();                                                                               \
    L_ForLocal##name : if (const RValue* lim = ForLimit(f, *pc, code, regs, set);         \
                           lim && lim->isReal() && set[pc->a] && regs[pc->a].isReal()) {  \
        regs[pc->a].val += pc->num;                                                       \
        if (Real_Compare(OPC, regs[pc->a].val - lim->val)) JUMP_BACK(pc->b);              \
        JUMP(pc->pos2);                                                                   \
    }                                                                                     \
    NEXT();
    BRINDLE_VM_FOR(Less, kOpLess)
    BRINDLE_VM_FOR(LessEqual, kOpLessEqual)
    BRINDLE_VM_FOR(Equal, kOpEqual)
    BRINDLE_VM_FOR(NotEqual, kOpNotEqual)
    BRINDLE_VM_FOR(GreaterEqual, kOpGreaterEqual)
    BRINDLE_VM_FOR(Greater, kOpGreater)
#undef BRINDLE_VM_FOR
L_Binary:
    if (!Operator_Binary(rt, ccode, pc->pos, pc->c, sp[-1], sp[-2])) FAIL();
    Drop(*--sp);
    NEXT();
L_Unary: {
    RValue& v = sp[-1];
    if (v.isReal()) {
        if (pc->a == kOpMinus) {
            v.val = -v.val;
            NEXT();
        }
        if (pc->a == kOpNot) {
            v.val = v.val < 0.5 ? 1.0 : 0.0;
            NEXT();
        }
    }
    if (!Operator_Unary(rt, ccode, pc->pos, pc->a, v)) FAIL();
    NEXT();
}
L_Call:
    // Deep calls go on to the large stack; calls nested without end (a script calling itself)
    // stop there, before it runs out.
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < t_stack_limit) [[unlikely]] {
        if (!DeepCall(f, stack, *pc, sp, pc->y == 0 ? *(sp - pc->x) : (pc->y == 1 ? result : scratch))) FAIL();
        sp += pc->y == 0 ? 1 - pc->x : -pc->x;
        NEXT();
    }
    if (pc->a >= 0 && pc->a < kScriptIndexBase) {
        // A built-in function with a fixed number of arguments reads them where they are, on
        // the operand stack (it is given exactly that many); they are dropped after it. A
        // result to push is kept apart until then.
        const RFunction& fn = rt.functions.At(pc->a);
        if (fn.f_argnumb >= 0) {
            RValue* const first = sp - pc->x;
            RValue& out = pc->y == 1 ? result : scratch;
            out.setReal(0.0);
            CallContext ctx{game, f.self, f.other};
            fn.f_routine(ctx, pc->x, first, out);
            for (RValue* p = first; p < sp; ++p) Drop(*p);
            sp = first;
            if (pc->y == 0) {
                sp->val = scratch.val;
                sp->text = scratch.text;
                scratch.text = nullptr;
                ++sp;
            }
            NEXT();
        }
    }
    if (!Call(f, stack, *pc, sp, pc->y == 0 ? *(sp - pc->x) : (pc->y == 1 ? result : scratch))) FAIL();
    sp += pc->y == 0 ? 1 - pc->x : -pc->x;
    NEXT();
L_Jump:
    JUMP(pc->b);
L_JumpFalse: {
    const RValue& c = *--sp;
    if (!c.isReal()) {
        f.ErrorAt(pc->pos, pc->x ? "Boolean expression expected" : "Expression expected");
        FAIL();
    }
    if (c.val >= 0.5) NEXT();
    JUMP(pc->b);
}
L_StoreTemp:
    temps[pc->a] = std::move(*--sp);
    NEXT();
L_CaseJump: {
    --sp;
    const bool match = CaseMatches(temps[pc->a], *sp);
    Drop(*sp);
    if (match) JUMP(pc->b);
    NEXT();
}
L_CaseJumpK:
    if (CaseMatches(temps[pc->a], code.consts[static_cast<size_t>(pc->c)])) JUMP(pc->b);
    NEXT();
L_RepeatInit: {
    const RValue& c = *--sp;
    if (!c.isReal()) {
        f.ErrorAt(pc->pos, "Repeat count must be a number");
        FAIL();
    }
    temps[pc->a].setReal(static_cast<double>(Real_Round(c.val)));
    NEXT();
}
L_RepeatTest: {
    RValue& n = temps[pc->a];
    if (n.val < 1) JUMP(pc->b);
    n.val -= 1;
    NEXT();
}
L_WithBegin: {
    bool none = true;
    --sp;
    if (!WithBegin(f, *pc, *sp, withs[pc->a], none)) FAIL();
    if (none) JUMP(pc->b);
    NEXT();
}
L_WithNext:
    if (WithNext(f, withs[pc->a])) JUMP(pc->b);
    NEXT();
L_WithEnd: {
    Stack::WithState& w = withs[pc->a];
    f.self = w.self;
    f.other = w.other;
    NEXT();
}
L_Declare:
    rt.globals.Declare(pc->a);
    NEXT();
L_SetResult:
    result = std::move(*--sp);
    NEXT();
L_Return:
    --sp;
    if (pc->y) result = std::move(*sp);
    return true;
L_Exit:
    return true;
L_Fail:
    f.ErrorAt(pc->pos, code.messages[static_cast<size_t>(pc->a)]);
    FAIL();

fail:
    return false;

#undef DISPATCH
#undef NEXT
#undef JUMP
#undef JUMP_BACK
#undef FAIL
}

}  // namespace brindle::vm
