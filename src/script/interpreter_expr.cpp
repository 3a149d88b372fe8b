// Expression routines of the interpreter: constants, variable reads, operators and calls.
#include <bit>
#include <cstdint>

#include "game/game.h"
#include "platform/stack.h"
#include "script/exec_tree.h"
#include "script/interpreter.h"
#include "script/real_ops.h"
#include "world/instance.h"
#include "world/instances.h"

namespace brindle::exec {

// Reports at the node's own byte position and returns kError, so a handler can end with `return
// f.Error(n, ...)`.
int Frame::Error(const ExecNode& n, std::string_view msg) {
    return ErrorAt(n.position, msg);
}

// Records the message through Code_Error and hands back kError for the caller to pass up the chain
// of handlers unchanged.
int Frame::ErrorAt(int32_t pos, std::string_view msg) {
    Code_Error(rt, code, pos, msg);
    return kError;
}

namespace {

// Picked for real constants: only the real field is written, with no copy of a whole RValue.
int ConstReal(Frame&, const ExecNode& n, RValue& out) {
    out.setReal(n.num);
    return kOk;
}

// Picked for non-real constants such as strings: the stored value is copied as it is.
int Constant(Frame&, const ExecNode& n, RValue& out) {
    out = n.value;
    return kOk;
}

// Owner and index are fixed at compile time and the array index is 0; going through Read gives the
// owner switch, the uninitzero option and the error message.
int SimpleVar(Frame& f, const ExecNode& n, RValue& out) {
    return Read(f, n, Target{n.owner, n.ind, 0}, out);
}

// When PeekSelf gives no pointer, the general SimpleVar path reads the variable, with its
// fallbacks and its error.
int SelfVar(Frame& f, const ExecNode& n, RValue& out) {
    if (const RValue* p = PeekSelf(f, n)) {
        out = *p;
        return kOk;
    }
    return SimpleVar(f, n, out);
}

// The local list is created only by the first local write, so it may be null here; a missing list
// or entry falls back to SimpleVar, whose ReadAt then either gives 0 under uninitzero or reports
// the variable.
int LocalVar(Frame& f, const ExecNode& n, RValue& out) {
    if (f.locals) {
        if (const RValue* p = f.locals->Lookup(n.ind, 0)) {
            out = *p;
            return kOk;
        }
    }
    return SimpleVar(f, n, out);
}

// argument0 .. argument15 without an owner: the slot itself.
int ArgumentSlot(Frame& f, const ExecNode& n, RValue& out) {
    // IsArgumentSlot already limited the index to argument0_index up to 15 above it, so argument3
    // reads rt.args[3] with no further check.
    out = f.rt.args[n.ind - f.rt.argument0_index];
    return kOk;
}

// Handles the owner.name[indices] form: an element read in place when PeekElement allows it,
// otherwise the target is resolved and read.
int Variable(Frame& f, const ExecNode& n, RValue& out) {
    if (n.operand == kElementOperand) {
        if (const RValue* p = PeekElement(f, n)) {
            out = *p;
            return kOk;
        }
    }
    Target t;
    if (Resolve(f, n, t) != kOk) return kError;
    // A target of self is looked up straight in self's variable list; a miss there, such as a
    // built-in variable, still goes through Read.
    if (IsSelfTarget(f, t)) {
        if (const RValue* p = f.self->i_vars.Lookup(t.ind, t.arr)) {
            out = *p;
            return kOk;
        }
    }
    return Read(f, n, t, out);
}

// L and R are the operand kinds chosen at compile time; Operand may give a pointer to the value
// where it lives or fill the buffer it is passed. The left side is evaluated before the right,
// into out.
template <int32_t OP, int L, int R>
int Binary(Frame& f, const ExecNode& n, RValue& out) {
    RValue right;
    const RValue* l = Operand<L>(f, *n.a, out);
    if (!l) return kError;
    const RValue* r = Operand<R>(f, *n.b, right);
    if (!r) return kError;
    // When Real_BinaryFast declines the pair, the code falls through to Operator_Binary, which
    // also records any error.
    if (l->isReal() && r->isReal()) {
        double v = l->val;
        if (Real_BinaryFast<OP>(v, r->val)) {
            out.setReal(v);
            return kOk;
        }
    }
    // l may already point at out; otherwise the left value is copied there because Operator_Binary
    // replaces its left argument with the result.
    if (l != &out) out = *l;
    return Operator_Binary(f.rt, f.code, n.position, n.op, *r, out) ? kOk : kError;
}

// Operators without a fast path.
int BinaryOther(Frame& f, const ExecNode& n, RValue& out) {
    if (n.a->fn(f, *n.a, out) != kOk) return kError;
    RValue right;
    if (n.b->fn(f, *n.b, right) != kOk) return kError;
    return Operator_Binary(f.rt, f.code, n.position, n.op, right, out) ? kOk : kError;
}

// The operand is evaluated into out and Operator_Unary replaces it with the result.
int Unary(Frame& f, const ExecNode& n, RValue& out) {
    if (n.a->fn(f, *n.a, out) != kOk) return kError;
    return Operator_Unary(f.rt, f.code, n.position, n.op, out) ? kOk : kError;
}

// Chosen for token kinds that are not expressions; the failure appears only when the node is run.
int NotExpression(Frame& f, const ExecNode& n, RValue&) {
    return f.Error(n, "(Sub-)expression expected.");
}

// Only self and argument operands get their own left specialisation; a constant or element on the
// left reads as kAnyOperand.
template <int32_t OP, int R>
ExecFn PickBinaryLeft(int l) {
    switch (l) {
        case kSelfOperand:
            return &Binary<OP, kSelfOperand, R>;
        case kArgOperand:
            return &Binary<OP, kArgOperand, R>;
        default:
            return &Binary<OP, kAnyOperand, R>;
    }
}

// Example: `x + 1` with x a self variable gives r = kConstOperand and l = kSelfOperand, so
// Binary<kOpPlus, kSelfOperand, kConstOperand>. An element or general operand on the right makes
// both sides kAnyOperand.
template <int32_t OP>
ExecFn PickBinaryOp(int l, int r) {
    switch (r) {
        case kConstOperand:
            return PickBinaryLeft<OP, kConstOperand>(l);
        case kSelfOperand:
            return PickBinaryLeft<OP, kSelfOperand>(l);
        case kArgOperand:
            return PickBinaryLeft<OP, kArgOperand>(l);
        default:
            return &Binary<OP, kAnyOperand, kAnyOperand>;
    }
}

ExecFn PickBinary(const RToken& t, const ScriptRuntime& rt) {
    const int r = OperandKindOf(t.items[1], rt);
    // The left operand is only read in place when the right one cannot change it.
    const int l = r == kAnyOperand ? kAnyOperand : OperandKindOf(t.items[0], rt);
    // Each listed operator gets its own instantiation so Real_BinaryFast<OP> is fixed at compile
    // time; the rest, such as bit operators, shifts and xor, use BinaryOther.
    switch (t.ind) {
        case kOpPlus:
            return PickBinaryOp<kOpPlus>(l, r);
        case kOpMinus:
            return PickBinaryOp<kOpMinus>(l, r);
        case kOpMul:
            return PickBinaryOp<kOpMul>(l, r);
        case kOpDiv:
            return PickBinaryOp<kOpDiv>(l, r);
        case kOpIntDiv:
            return PickBinaryOp<kOpIntDiv>(l, r);
        case kOpMod:
            return PickBinaryOp<kOpMod>(l, r);
        case kOpLess:
            return PickBinaryOp<kOpLess>(l, r);
        case kOpLessEqual:
            return PickBinaryOp<kOpLessEqual>(l, r);
        case kOpEqual:
            return PickBinaryOp<kOpEqual>(l, r);
        case kOpNotEqual:
            return PickBinaryOp<kOpNotEqual>(l, r);
        case kOpGreaterEqual:
            return PickBinaryOp<kOpGreaterEqual>(l, r);
        case kOpGreater:
            return PickBinaryOp<kOpGreater>(l, r);
        case kOpAnd:
            return PickBinaryOp<kOpAnd>(l, r);
        case kOpOr:
            return PickBinaryOp<kOpOr>(l, r);
        default:
            return &BinaryOther;
    }
}

// argument0 .. argument15, without an owner or through self: reading them reads the slot.
bool IsArgumentSlot(const RToken& t, const ScriptRuntime& rt) {
    // A negative argument0_index turns the test off; otherwise the index must lie in the
    // kMaxArguments slots from it.
    return t.kind == kNodeSimpleVariable && (t.ind2 == kOwnerNone || t.ind2 == kOwnerSelf) &&
           rt.argument0_index >= 0 && t.ind >= rt.argument0_index && t.ind < rt.argument0_index + kMaxArguments;
}

// The order matters: a local owner is tested first, then a self variable, then an argument slot.
ExecFn PickSimpleVariable(const RToken& t, const ScriptRuntime& rt) {
    if (t.ind2 == kOwnerLocal) return &LocalVar;
    if (IsSelfVarToken(t)) return &SelfVar;
    return IsArgumentSlot(t, rt) ? &ArgumentSlot : &SimpleVar;
}

}  // namespace

// No owner and an index at or above kInstanceVarLimit; owner self is not included.
bool IsSelfVarToken(const RToken& t) {
    return t.kind == kNodeSimpleVariable && t.ind2 == kOwnerNone && t.ind >= kInstanceVarLimit;
}

// Classifies an operand so Binary can read it in place. An element needs a variable node at or
// above kInstanceVarLimit whose owner is the real constant kOwnerNone and whose every index is
// itself a constant, self or argument operand: `a[i]` with i a self variable qualifies, `a[b[0]]`
// does not.
int OperandKindOf(const RToken& t, const ScriptRuntime& rt) {
    if (t.kind == kNodeConstant) return kConstOperand;
    if (IsSelfVarToken(t)) return kSelfOperand;
    if (IsArgumentSlot(t, rt)) return kArgOperand;
    // items[0] is the owner and each later item one index, so fewer than two items means there is
    // no index.
    if (t.kind != kNodeVariable || t.ind < kInstanceVarLimit || t.items.size() < 2) return kAnyOperand;
    const RToken& owner = t.items[0];
    if (owner.kind != kNodeConstant || !owner.value.isReal() || owner.value.val != kOwnerNone) return kAnyOperand;
    for (size_t k = 1; k < t.items.size(); ++k) {
        const int index = OperandKindOf(t.items[k], rt);
        if (index == kAnyOperand || index == kElementOperand) return kAnyOperand;
    }
    return kElementOperand;
}

// With shortcuts off, simple variables and binary operators use their general handlers; the other
// kinds fall through to the same choice as with shortcuts on.
ExecFn PickExpression(const RToken& t, const ScriptRuntime& rt) {
    if (!rt.shortcuts) {
        switch (t.kind) {
            case kNodeSimpleVariable:
                return &SimpleVar;
            case kNodeBinary:
                return &BinaryOther;
            default:
                break;  // the others have no shortcut of their own
        }
    }
    switch (t.kind) {
        case kNodeConstant:
            return t.value.isReal() ? &ConstReal : &Constant;
        case kNodeSimpleVariable:
            return PickSimpleVariable(t, rt);
        case kNodeVariable:
            return &Variable;
        case kNodeBinary:
            return PickBinary(t, rt);
        case kNodeUnary:
            return &Unary;
        case kNodeCall:
            return &EvalCall;
        default:
            return &NotExpression;
    }
}

// t.ind is read but not set here, so the caller sets it first. Indices combine row by row: with
// t.arr starting at 0, [2, 5] gives 2 and then 2 * kArrayDim + 5.
int ResolveIndexed(Frame& f, const ExecNode& n, Target& t) {
    RValue v;
    if (n.fixed_owner) {
        t.owner = n.owner;
    } else {
        if (n.a->fn(f, *n.a, v) != kOk) return kError;
        if (CheckOwner(f, n.position, v, t.owner) != kOk) return kError;
    }
    for (size_t k = 1; k < n.items.size(); ++k) {
        const ExecNode& index = *n.items[k];
        const RValue* p = PeekOperand(f, index);
        if (!p) {
            if (index.fn(f, index, v) != kOk) return kError;
            p = &v;
        }
        int64_t i = 0;
        // Negative indices are allowed only for a single index where TakesNegativeIndex accepts
        // this owner and variable.
        const bool any_sign = n.items.size() == 2 && TakesNegativeIndex(f, t.owner, t.ind);
        if (CheckIndex(f, n.position, *p, i, any_sign) != kOk) return kError;
        t.arr = t.arr * kArrayDim + i;
    }
    return kOk;
}

// Rounds with Real_Round, so 2.5 gives 2; a negative result fails unless any_sign is set, and
// kArrayDim or more always fails.
int CheckIndex(Frame& f, int32_t pos, const RValue& v, int64_t& i, bool any_sign) {
    if (!v.isReal()) return f.ErrorAt(pos, "Wrong type of array index");
    i = Real_Round(v.val);
    if (i < 0 && !any_sign) return f.ErrorAt(pos, "Negative array index");
    if (i >= kArrayDim) return f.ErrorAt(pos, "Array index >= 32000");
    return kOk;
}

// Only the type is checked here; the rounded owner is sorted out later by the switch in ReadAt or
// Write.
int CheckOwner(Frame& f, int32_t pos, const RValue& v, int32_t& owner) {
    if (!v.isReal()) return f.ErrorAt(pos, "Wrong type of variable index");
    owner = Real_RoundInt(v.val);
    return kOk;
}

int Read(Frame& f, const ExecNode& n, const Target& t, RValue& out) {
    return ReadAt(f, n.position, t, out);
}

// With no owner, a declared global wins over self's variable. kOwnerNoone always fails, and any
// other code goes to Owner_GetVar. On failure uninitzero gives 0; otherwise the error names the
// variable and mentions the bounds when the array index is not 0.
int ReadAt(Frame& f, int32_t pos, const Target& t, RValue& out) {
    bool ok = false;
    switch (t.owner) {
        case kOwnerLocal:
            ok = f.locals && f.locals->GetVar(t.ind, t.arr, out);
            break;
        case kOwnerNone:
            ok = f.rt.globals.IsDeclared(t.ind) ? f.rt.globals.GetVar(t.ind, t.arr, out)
                                                : Instance_GetVar(f.game, f.self, t.ind, t.arr, out);
            break;
        case kOwnerGlobal:
            ok = f.rt.globals.GetVar(t.ind, t.arr, out);
            break;
        case kOwnerNoone:
            ok = false;
            break;
        case kOwnerOther:
            ok = Instance_GetVar(f.game, f.other, t.ind, t.arr, out);
            break;
        case kOwnerSelf:
            ok = Instance_GetVar(f.game, f.self, t.ind, t.arr, out);
            break;
        default:
            ok = Owner_GetVar(f.game, t.owner, t.ind, t.arr, out);
            break;
    }
    if (ok) return kOk;
    if (f.rt.opts.uninitzero) {
        out.setReal(0.0);
        return kOk;
    }
    std::string msg = "Unknown variable " + f.rt.VarName_Name(t.ind);
    if (t.arr != 0) msg += " or array index out of bounds";
    return f.ErrorAt(pos, msg);
}

// Records no error: a false return, as for kOwnerNoone, leaves the message to the caller.
bool Write(Frame& f, const Target& t, const RValue& v) {
    switch (t.owner) {
        case kOwnerLocal:
            if (!f.locals) f.locals = std::make_unique<CVariableList>();
            f.locals->SetVar(t.ind, t.arr, v);
            return true;
        case kOwnerNone:
            if (f.rt.globals.IsDeclared(t.ind)) {
                f.rt.globals.SetVar(t.ind, t.arr, v);
                return true;
            }
            return Instance_SetVar(f.game, f.self, t.ind, t.arr, v);
        case kOwnerGlobal:
            f.rt.globals.SetVar(t.ind, t.arr, v);
            return true;
        case kOwnerNoone:
            return false;
        case kOwnerOther:
            return Instance_SetVar(f.game, f.other, t.ind, t.arr, v);
        case kOwnerSelf:
            return Instance_SetVar(f.game, f.self, t.ind, t.arr, v);
        default:
            return Owner_SetVar(f.game, t.owner, t.ind, t.arr, v);
    }
}

// Arguments are evaluated left to right straight into the window's slots; dirty starts at argc and
// CallWith raises it when the callee writes further slots.
int EvalCall(Frame& f, const ExecNode& n, RValue& out) {
    // Calls nested without end (a script calling itself) stop here, before the stack runs out.
    if (platform::StackLow()) return f.Error(n, "Stack overflow: calls are nested too deeply.");
    ArgWindow args(f.rt);
    const int32_t argc = static_cast<int32_t>(n.items.size());
    args.dirty = argc;
    for (int32_t k = 0; k < argc; ++k) {
        const ExecNode& arg = *n.items[static_cast<size_t>(k)];
        if (arg.fn(f, arg, args.slots[k]) != kOk) return kError;
    }
    return CallWith(f, n.position, n.ind, argc, args, out);
}

// Extension indices are tested before script indices; anything below both is a built-in.
// args_written is saved, zeroed and restored around the call, so nested calls keep separate
// counts.
int CallWith(Frame& f, int32_t /*pos*/, int32_t ind, int32_t argc, ArgWindow& args, RValue& out) {
    if (ind >= kExtensionIndexBase) {
        const int32_t outer_written = f.rt.args_written;
        f.rt.args_written = 0;
        const bool ok = f.rt.Extension_Call(f.game, f.self, f.other, ind, argc, args.slots, out);
        if (f.rt.args_written > argc) args.dirty = f.rt.args_written;
        f.rt.args_written = outer_written;
        return ok ? kOk : kError;
    }
    if (ind >= kScriptIndexBase) {
        // The script may write argument slots besides those it was given.
        const int32_t outer_written = f.rt.args_written;
        f.rt.args_written = 0;
        // The script number is the offset from kScriptIndexBase, and argument counts are always
        // checked for calls made from code.
        const bool ok = Script_Call(f.game, ind - kScriptIndexBase, f.self, f.other, argc, args.slots, true, out);
        if (f.rt.args_written > argc) args.dirty = f.rt.args_written;
        f.rt.args_written = outer_written;
        return ok ? kOk : kError;
    }
    // out is preset to real 0 so a routine that sets nothing returns 0; a built-in call always
    // returns kOk here.
    out.setReal(0.0);
    CallContext ctx{f.game, f.self, f.other};
    f.rt.functions.At(ind).f_routine(ctx, argc, args.slots, out);
    AfterBuiltIn(f.rt);
    return kOk;
}

}  // namespace brindle::exec
