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
#include "script/functions.h"
#include "script/interpreter.h"
#include "script/vm_support.h"

namespace brindle::vm {

// Values stay two words: registers, argument slots and array elements are copied by the million.
static_assert(sizeof(RValue) == 16, "a value is a real and a string pointer");

using namespace detail;

namespace {

// Below this address a call goes on the large stack, or is refused there (see
// platform::StackLow).
thread_local uintptr_t t_stack_limit = platform::StackLimit();

// A call made where the thread's stack runs low: it goes on to the large stack, so bytecode
// recursion reaches at least the depth of the tree's; out of both, the call is refused.
[[gnu::noinline]] bool DeepCall(Frame& f, Stack& stack, const Ins& in, RValue* sp, RValue& out) {
    // Stack_RunLarge hands its body a single untyped pointer, so everything the call needs travels
    // in this record. ok stays false unless the body actually runs Call.
    struct Pending {
        Frame& f;
        Stack& stack;
        const Ins& in;
        RValue* sp;
        RValue& out;
        bool ok = false;
    } call{f, stack, in, sp, out};
    // Kept so the caller's own limit comes back once the large stack is left, because the body
    // overwrites the thread-wide value.
    const uintptr_t outer_limit = t_stack_limit;
    const bool ran = platform::Stack_RunLarge(
        [](void* p) {
            Pending& c = *static_cast<Pending*>(p);
            // Recomputed from inside the body, so the test at L_Call now compares addresses on the
            // stack the body runs on; a call made where that one also runs low comes back through
            // DeepCall.
            t_stack_limit = platform::StackLimit();
            c.ok = Call(c.f, c.stack, c.in, c.sp, c.out);
        },
        &call);
    // Restored whether or not the body ran, and before any error is reported.
    t_stack_limit = outer_limit;
    // Only a refusal is reported here. When the body ran, any failure inside the call is left as
    // Call recorded it, so false comes back without a second message.
    if (!ran) f.ErrorAt(in.pos, "Stack overflow: calls are nested too deeply.");
    return ran && call.ok;
}

}  // namespace

// Runs one compiled code against self and other and leaves its value in result. It returns true
// after Return or Exit, and false after an error that the failing step has already recorded.
// Registers and with states come from the runtime's shared Stack, so runs nested through calls
// draw on the same store.
bool Run(Game& game, CInstance* self, CInstance* other, const CCode& ccode, const Code& code, RValue& result) {
    ScriptRuntime& rt = game.script;
    Frame f{game, rt, self, other, ccode, nullptr};
    // Made on first use and kept in the runtime, so every later run uses the same Stack, including
    // runs nested through CallScript.
    if (!rt.vm_stack) [[unlikely]]
        rt.vm_stack = std::make_shared<Stack>();
    Stack& stack = *rt.vm_stack;
    // Cached argument blocks belong to one argument stack. When the runtime's argument stack is
    // not the recorded owner, the blocks are cleared rather than reused, and the new owner is
    // recorded.
    if (stack.arg_owner != &rt.arg_stack) [[unlikely]] {
        stack.arg_blocks.clear();
        stack.arg_owner = &rt.arg_stack;
    }
    // One window holds the locals, then the temporaries, then the operand stack. With 3 locals, 1
    // temp and 4 stack slots it is 8 values, with temps at regs+3 and sp starting at regs+4.
    Registers window(stack, static_cast<size_t>(code.nlocals + code.ntemps + code.nstack));
    WithStates withs(stack, code.nwith);
    RValue* const regs = window.regs;
    RValue* const temps = regs + code.nlocals;
    RValue* sp = temps + code.ntemps;
    // Which slots hold a value; the compiler never gives a code more slots than this.
    uint8_t set[kMaxLocalSlots];
    static_assert(sizeof(set) == kMaxLocalSlots, "one flag per local slot");
    // Only this code's own locals are cleared. A local read before any store finds 0 here and
    // takes the general read, which reports it.
    for (int32_t k = 0; k < code.nlocals; ++k) set[k] = 0;
    // Takes the results nobody keeps, such as an assignment or call whose value is not wanted, so
    // the general routines always have somewhere to write.
    RValue scratch;
    // Jump targets are instruction indices, turned into addresses relative to this start.
    const Ins* const start = code.ins.data();
    const RValue* const consts = code.consts.data();
    const Ins* pc = start;

#define BRINDLE_VM_LABEL(name) &&L_##name,
    // Static, so it is filled once. It is built from the same op list that numbers the
    // instructions, so an op's value indexes its own label, and a new op in the list gets its
    // label here.
    static void* const kLabels[] = {BRINDLE_VM_OPS(BRINDLE_VM_LABEL)};
#undef BRINDLE_VM_LABEL
// Each handler ends by jumping straight to the next one through the table; there is no loop around
// a switch.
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
// Every failure jumps to the single false return at the end. The message is already on record,
// either from ErrorAt or from the routine that failed.
#define FAIL() goto fail

    // Execution starts at the first instruction and leaves only through Return, Exit or a failure.
    DISPATCH();

L_PushReal:
    // Only val is written: slots above the top hold no string, so this is already a real.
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
    // a indexes the register and its flag, while b is the variable number handed to the general
    // read. An unset local goes there, so its error text and position match the tree
    // interpreter's.
    if (set[pc->a]) {
        Push(sp, regs[pc->a]);
        NEXT();
    }
    if (exec::ReadAt(f, pc->pos, Target{exec::kOwnerLocal, pc->b, 0}, *sp) != kOk) FAIL();
    ++sp;
    NEXT();
L_LoadSelf:
    // A name declared global takes the general read with owner none, which resolves it. Otherwise
    // self's own slot is read directly, and a missing slot also falls to the general read.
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
    // A nonzero y picks other. When there is no such instance, or no slot for the variable, the
    // general read for that owner gives the value or the error.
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
    // The owner is b and the variable is a; this op has only the general read.
    if (exec::ReadAt(f, pc->pos, Target{pc->b, pc->a, 0}, *sp) != kOk) FAIL();
    ++sp;
    NEXT();
L_Owner: {
    // Replaces the top value with the owner id CheckOwner derives from it, stored as a real so
    // later ops can read it with a plain cast.
    int32_t owner = 0;
    if (exec::CheckOwner(f, pc->pos, sp[-1], owner) != kOk) FAIL();
    sp[-1].setReal(owner);
    NEXT();
}
L_Index: {
    // When x is set, the index operand is pushed first. A plain index only needs to be written
    // back as a whole real; otherwise CheckIndex converts it or reports the error.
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
    // Only argument arrays, whose owner TakesNegativeIndex accepts, pass true, and CheckIndex
    // decides what a negative index means from that.
    if (exec::CheckIndex(f, pc->pos, sp[-1], i, any_sign) != kOk) FAIL();
    sp[-1].setReal(static_cast<double>(i));
    NEXT();
}
L_Index2:
    // SecondIndex has already recorded its error when it returns false.
    if (!SecondIndex(f, *pc, sp, regs, set)) FAIL();
    NEXT();
L_Index2D: {
    int64_t i, j;  // written by whichever reads them
    // Both indices fold into the one real i*kArrayDim + j, the form the general read takes, so i =
    // 2 and j = 5 give 2*kArrayDim + 5. Without the quick path, TwoIndices leaves that same
    // combined index on top itself.
    if (QuickIndices(f, rt.globals, *pc, regs, set, i, j)) {
        sp->val = static_cast<double>(i) * kArrayDim + static_cast<double>(j);
        ++sp;
        NEXT();
    }
    if (!TwoIndices(f, *pc, sp, regs, set, i, j)) FAIL();
    NEXT();
}
L_LoadElem2D: {
    int64_t i, j;  // written by whichever reads them
    bool quick = false;
    // QuickElement2D either returns the element itself or, when it returns null, sets quick if it
    // still found both indices cheaply; only the element lookup is then left.
    if (RValue* e = QuickElement2D(f, rt.globals, *pc, regs, set, i, j, quick)) {
        // Pushed straight from the element; the combined index is only needed the general way.
        Push(sp, *e);
        NEXT();
    }
    // Either way, the combined index now sits on top, where the element or the general read's
    // value replaces it.
    if (quick) {
        sp->val = static_cast<double>(i) * kArrayDim + static_cast<double>(j);
        ++sp;
    } else if (!TwoIndices(f, *pc, sp, regs, set, i, j)) {
        FAIL();
    }
    RValue& top = sp[-1];
    // Here the array is named by d. A global declaration sends the read to the general routine.
    if (!rt.globals.IsDeclared(pc->d)) {
        CVariableList& vars = f.self->i_vars;
        const int32_t p = vars.Position(pc->d);
        // Position is negative when self has no such variable, and ElementAt may also give null;
        // both lead to the general read with the combined index.
        if (RValue* e = p < 0 ? nullptr : ElementAt(&vars.v_vars[static_cast<size_t>(p)], i, j)) {
            top.val = e->val;  // top is a real: a plain copy unless the element is a string
            if (e->text) top = *e;
            NEXT();
        }
    }
    if (exec::ReadAt(f, pc->pos, Target{exec::kOwnerNone, pc->d, i * kArrayDim + j}, top) != kOk) FAIL();
    NEXT();
}
L_LoadElem: {
    // When x is set, the index operand is pushed first by PushOperandB. The direct path needs a
    // plain index and a name that is not declared global.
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
    // CheckIndex turns a non-plain index into an integer, or reports it, before the general read
    // uses it.
    if (exec::CheckIndex(f, pc->pos, top, i) != kOk) FAIL();
    if (exec::ReadAt(f, pc->pos, Target{exec::kOwnerNone, pc->a, i}, top) != kOk) FAIL();
    NEXT();
}
L_LoadIdx: {
    // With both flags, the stack holds [owner, index]. The index is popped first, then the owner,
    // and base ends on the lowest slot consumed, so the value lands in the owner's slot; with
    // neither flag, base = sp and the value is pushed.
    Target t{pc->b, pc->a, 0};
    RValue* base = sp;
    // The cast goes toward zero, so 2.9 reads element 2.
    if (pc->y & kHasIndex) t.arr = static_cast<int64_t>((--base)->val);
    if (pc->y & kDynamicOwner) t.owner = static_cast<int32_t>((--base)->val);
    // Only a target that is self's goes straight to the element. A null from ElementOf sends it to
    // the general read.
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
    // A plain assignment moves the value into the register and marks it set, so later loads take
    // the fast path. The top is popped with no Drop after the move.
    if (pc->c == kSymAssign) {
        slot = std::move(value);
        set[pc->a] = 1;
        if (pc->y & kToResult) Copy(result, slot);
        --sp;
        NEXT();
    }
    // An update of a set real by a real is done in place when Assign_Fast takes the operator in x.
    // Otherwise StoreLocalGeneral reads, combines and stores through the general routines.
    if (set[pc->a] && slot.isReal() && value.isReal() && Assign_Fast(pc->x, slot.val, value.val)) {
        if (pc->y & kToResult) Copy(result, slot);
        --sp;
        NEXT();
    }
    // The general routine writes into result or scratch, and the value it was given is then
    // dropped from the stack.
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
    // AppendInPlace is tried only on a set slot and is told whether the result is wanted. Whatever
    // it declines goes the general way, which also reports an unset local.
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
    // The step is the constant in num and nothing is on the stack. An unset or non-real slot hands
    // KOperand's value to the general routine instead.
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
        // A plain assignment moves the value into an existing slot. Without a slot, SetVar stores
        // it, the result is copied if wanted, and the stack value is then dropped.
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
        // An update of a real by a real is done in place when Assign_Fast takes it. A global
        // declaration, a missing slot or other kinds of value go to AssignGeneral, which tries the
        // stored slot itself first.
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
        // Two reals are added straight in the variable's slot, with no general read.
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
// A constant step on self's variable needs nothing from the stack, so neither path pops.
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
    // The value is on top, with the index and then the owner below it. base starts on the value
    // and steps down once per flag, so with both flags it is sp-3, and setting sp = base at the
    // end consumes [owner, index, value] entirely.
    RValue* base = sp - 1;
    if (pc->y & kHasIndex) t.arr = static_cast<int64_t>((--base)->val);
    if (pc->y & kDynamicOwner) t.owner = static_cast<int32_t>((--base)->val);
    RValue& value = sp[-1];
    // Only a plain assignment to self's element writes directly; compound updates need the general
    // read, combine and write.
    if (pc->c == kSymAssign && exec::IsSelfTarget(f, t)) {
        if (RValue* e = ElementOf(SlotOf(f.self->i_vars, pc->a, *pc), t.arr)) {
            *e = std::move(value);
            if (pc->y & kToResult) Copy(result, *e);
            sp = base;
            NEXT();
        }
    }
    if (!AssignGeneral(f, *pc, t, value, (pc->y & kToResult) ? result : scratch)) FAIL();
    // Only the value is dropped; the index and owner below it were read as plain numbers.
    Drop(value);
    sp = base;
    NEXT();
}

L_LoadElem2: {
    RValue& top = sp[-1];
    // The index is cast toward zero here. Any check is left to ElementOfChecked or, when it gives
    // null, to the general read.
    const int64_t i = static_cast<int64_t>(top.val);
    if (!rt.globals.IsDeclared(pc->a)) {
        if (RValue* e = ElementOfChecked(SlotOf(f.self->i_vars, pc->a, *pc), i)) {
            top.val = e->val;  // top is a real: a plain copy unless the element is a string
            if (e->text) top = *e;
            NEXT();
        }
    }
    if (exec::ReadAt(f, pc->pos, Target{exec::kOwnerNone, pc->a, i}, top) != kOk) FAIL();
    NEXT();
}
L_LoadElem2I: {
    // SecondIndex leaves the index to use on top; the array is named by d.
    if (!SecondIndex(f, *pc, sp, regs, set)) FAIL();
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
L_StoreElem: {
    // The value: on the stack, or read here from where it is stored.
    RValue* base = sp - 1;
    const RValue* value = base;
    // x says where the value is. With 0 it is on the stack above the index, so base steps down to
    // the index. With 4 it is the constant num, written into the free slot above the top. Any
    // other x means Operand fetches it, possibly into that free slot.
    if (pc->x == 0) {
        --base;
    } else if (pc->x == 4) {
        sp->val = pc->num;
        value = sp++;
    } else {
        value = Operand(f, pc->pos2, pc->x, pc->b, pc->c, regs, set, *sp);
        if (!value) FAIL();
        // When Operand built the value in the free slot, sp moves over it so it is dropped with
        // the rest; a value read where it is stored is used in place.
        if (value == sp) ++sp;
    }
    // base is the index slot in every case, so base[1] is either the value's slot or the free slot
    // above the top.
    const int64_t i = static_cast<int64_t>(base->val);
    RValue* e = nullptr;
    if (!rt.globals.IsDeclared(pc->a)) e = ElementOfChecked(SlotOf(f.self->i_vars, pc->a, *pc), i);
    if (e) {
        // The element takes a copy, and the value's own slot is dropped below.
        Copy(*e, *value);
        if (pc->y & kToResult) Copy(result, *e);
    } else if (!AssignPlain(f, pc->pos, Target{exec::kOwnerNone, pc->a, i}, *value,
                            (pc->y & kToResult) ? result : scratch)) {
        FAIL();
    }
    // The index is a real; at most the value was pushed above it (and nothing above the top
    // holds a string).
    Drop(base[1]);
    sp = base;
    NEXT();
}

// Each expansion gives two handlers: Name, with both operands on the stack, and NameK, whose right
// operand is the constant in num. The fast result is computed in a copy and written back only when
// Real_BinaryFast accepts. A refusal therefore leaves l intact for Operator_Binary, which puts its
// result in l.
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
    // These are the operators with a fast real form; other operators go through L_Binary.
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
    // Reals count as true from 0.5 up, so 0.4 and 1 give 0, while 0.5 and 1 give 1. Both operands
    // are already evaluated here.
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
    // Same threshold: 0.4 or 0.6 gives 1, and 0.2 or 0.3 gives 0.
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
    // sp drops by two before the test, yet l and r stay readable in the vacated slots. A true
    // comparison falls through and a false one jumps to b. After Operator_Binary, the right slot
    // is dropped and the real left in l decides.
    BRINDLE_VM_JUMP(Less, kOpLess)
    BRINDLE_VM_JUMP(LessEqual, kOpLessEqual)
    BRINDLE_VM_JUMP(Equal, kOpEqual)
    BRINDLE_VM_JUMP(NotEqual, kOpNotEqual)
    BRINDLE_VM_JUMP(GreaterEqual, kOpGreaterEqual)
    BRINDLE_VM_JUMP(Greater, kOpGreater)
#undef BRINDLE_VM_JUMP

// A constant limit (the common case) is a real read at any time: the step and test need nothing
// else. Other limits are read before the step (see ForLimit).
#define BRINDLE_VM_FOR(name, OPC)                                                        \
    L_ForSelf##name : if (pc->y == 0 && !rt.globals.IsDeclared(pc->a)) [[likely]] {       \
        if (RVariable* v = SlotOf(f.self->i_vars, pc->a, *pc); v && v->simplevalue.isReal()) { \
            v->simplevalue.val += pc->num;                                                \
            if (Real_Compare(OPC, v->simplevalue.val - consts[pc->c].val)) JUMP_BACK(pc->b); \
            JUMP(pc->pos2);                                                               \
        }                                                                                 \
        NEXT();                                                                           \
    }                                                                                     \
    if (const RValue* lim = ForLimit(f, *pc, code, regs, set);          \
                          lim && !rt.globals.IsDeclared(pc->a)) {                         \
        if (RVariable* v = SlotOf(f.self->i_vars, pc->a, *pc); v && v->simplevalue.isReal()) { \
            v->simplevalue.val += pc->num;                                                \
            if (Real_Compare(OPC, v->simplevalue.val - LimitOf(*pc, code, *lim))) JUMP_BACK(pc->b); \
            JUMP(pc->pos2);                                                               \
        }                                                                                 \
    }                                                                                     \
    NEXT();                                                                               \
    L_ForLocal##name : if (pc->y == 0 && set[pc->a] && regs[pc->a].isReal()) [[likely]] { \
        regs[pc->a].val += pc->num;                                                       \
        if (Real_Compare(OPC, regs[pc->a].val - consts[pc->c].val)) JUMP_BACK(pc->b);     \
        JUMP(pc->pos2);                                                                   \
    }                                                                                     \
    if (const RValue* lim = ForLimit(f, *pc, code, regs, set);         \
                           lim && set[pc->a] && regs[pc->a].isReal()) {                   \
        regs[pc->a].val += pc->num;                                                       \
        if (Real_Compare(OPC, regs[pc->a].val - LimitOf(*pc, code, *lim))) JUMP_BACK(pc->b); \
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
    // Serves operators with no handler of their own; the result replaces the left operand.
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
    // The slot flags stand for the frame's address: asking for the frame itself would cost the
    // whole loop a register.
    if (reinterpret_cast<uintptr_t>(set) < t_stack_limit) [[unlikely]] {
        // y chooses where the result goes. With 0 it is pushed into the first argument's slot,
        // which Call empties before writing there; with 1 it goes to result; otherwise to scratch.
        // With x = 3 and y = 0, sp ends 2 lower; with y nonzero, it ends 3 lower.
        if (!DeepCall(f, stack, *pc, sp, pc->y == 0 ? *(sp - pc->x) : (pc->y == 1 ? result : scratch))) FAIL();
        sp += pc->y == 0 ? 1 - pc->x : -pc->x;
        NEXT();
    }
    // Indices below kScriptIndexBase are built-in functions, and only those with f_argnumb >= 0
    // take this path.
    if (pc->a >= 0 && pc->a < kScriptIndexBase) {
        // A built-in function with a fixed number of arguments reads them where they are, on
        // the operand stack (it is given exactly that many); they are dropped after it. A
        // result to push is kept apart until then.
        const RFunction& fn = rt.functions.At(pc->a);
        if (fn.f_argnumb >= 0) {
            RValue* const first = sp - pc->x;
            // When the result is to be pushed it goes to scratch, not to the first argument's
            // slot, because the routine still reads its arguments there.
            RValue& out = pc->y == 1 ? result : scratch;
            // The result starts as real 0 before the routine runs.
            out.setReal(0.0);
            CallContext ctx{game, f.self, f.other};
            fn.f_routine(ctx, pc->x, first, out);
            exec::AfterBuiltIn(rt);
            for (RValue* p = first; p < sp; ++p) Drop(*p);
            sp = first;
            // Both words are copied onto the new top and scratch's pointer is cleared, so only the
            // stack slot holds the string afterwards.
            if (pc->y == 0) {
                sp->val = scratch.val;
                sp->text = scratch.text;
                scratch.text = nullptr;
                ++sp;
            }
            NEXT();
        }
    }
    // Everything else goes through Call, including scripts and built-ins without a fixed count,
    // with the same result placement as in DeepCall.
    if (!Call(f, stack, *pc, sp, pc->y == 0 ? *(sp - pc->x) : (pc->y == 1 ? result : scratch))) FAIL();
    sp += pc->y == 0 ? 1 - pc->x : -pc->x;
    NEXT();
L_Jump:
    // Counted as a loop round only when b is at or before this instruction.
    JUMP(pc->b);
L_JumpFalse: {
    // Pops the condition. Only reals are accepted, true from 0.5 up, and x picks the message for a
    // condition that must be boolean.
    const RValue& c = *--sp;
    if (!c.isReal()) {
        f.ErrorAt(pc->pos, pc->x ? "Boolean expression expected" : "Expression expected");
        FAIL();
    }
    if (c.val >= 0.5) NEXT();
    JUMP(pc->b);
}
L_StoreTemp:
    // Holds the value that the following case tests compare against.
    temps[pc->a] = std::move(*--sp);
    NEXT();
L_CaseJump: {
    --sp;
    // Reals must be exactly equal and strings equal in text, so a real never matches a string. The
    // label is dropped whether or not it matched.
    const bool match = CaseMatches(temps[pc->a], *sp);
    Drop(*sp);
    if (match) JUMP(pc->b);
    NEXT();
}
L_CaseJumpK:
    // A constant label stays in the table and needs no drop.
    if (CaseMatches(temps[pc->a], code.consts[static_cast<size_t>(pc->c)])) JUMP(pc->b);
    NEXT();
L_RepeatInit: {
    const RValue& c = *--sp;
    if (!c.isReal()) {
        f.ErrorAt(pc->pos, "Repeat count must be a number");
        FAIL();
    }
    // The rounded count lives in a temp, and a value that is not a number is an error.
    temps[pc->a].setReal(static_cast<double>(Real_Round(c.val)));
    NEXT();
}
L_RepeatTest: {
    // The body runs while the count is at least 1. A count of 3 tests 3, 2 and 1, then leaves at
    // 0, giving three rounds; 0 or a negative count never enters.
    RValue& n = temps[pc->a];
    if (n.val < 1) JUMP(pc->b);
    n.val -= 1;
    NEXT();
}
L_WithBegin: {
    // Pops the owner. When nobody is to run the body, control jumps past it to b; otherwise self
    // is the first instance and other is the outer self.
    bool none = true;
    --sp;
    if (!WithBegin(f, *pc, *sp, withs[pc->a], none)) FAIL();
    if (none) JUMP(pc->b);
    NEXT();
}
L_WithNext:
    // Moves self to the next instance not marked since the list was built and jumps back to b;
    // other stays the outer self. With no instance left it falls through.
    if (WithNext(f, withs[pc->a])) JUMP(pc->b);
    NEXT();
L_WithEnd: {
    // Restores the self and other that WithBegin saved before changing them.
    Stack::WithState& w = withs[pc->a];
    f.self = w.self;
    f.other = w.other;
    NEXT();
}
L_Declare:
    // After this, the fast paths that check IsDeclared pass this name to the general routines.
    rt.globals.Declare(pc->a);
    NEXT();
L_SetResult:
    // This value stays as the run's result unless a later store or Return replaces it.
    result = std::move(*--sp);
    NEXT();
L_Return:
    --sp;
    // y says whether the popped value becomes the result; otherwise result keeps whatever was last
    // stored there.
    if (pc->y) result = std::move(*sp);
    return true;
L_Exit:
    // Leaves with result as it stands.
    return true;
L_Fail:
    // The message comes from the code's own table, indexed by a.
    f.ErrorAt(pc->pos, code.messages[static_cast<size_t>(pc->a)]);
    FAIL();

// Every FAIL ends here, with its error already recorded.
fail:
    return false;

#undef DISPATCH
#undef NEXT
#undef JUMP
#undef JUMP_BACK
#undef FAIL
}

}  // namespace brindle::vm
