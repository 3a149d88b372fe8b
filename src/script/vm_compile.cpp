// Turns a finished tree into bytecode. Every node kind has its instructions here; what a node
// does at run time is the same as in the tree interpreter, the general routines included.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "script/exec_tree.h"
#include "script/real_ops.h"
#include "script/runtime.h"
#include "script/vm.h"

namespace brindle::vm {

namespace {

// A jump target. target stays -1 until Bind gives it an instruction index. uses holds the indexes
// of earlier jumps to it, whose b field Bind then patches. Every jump in this compiler carries its
// destination in b.
struct Label {
    int32_t target = -1;
    std::vector<int32_t> uses;
};

// Where break and continue go: a loop or with statement takes both, a switch only break.
struct Jumps {
    // Set for a switch, so that a continue walks past this entry to the enclosing loop while a
    // break stops here.
    bool is_switch = false;
    // The labels live in the frame of the Stmt case that pushed this entry, and the entry is
    // popped before that frame ends.
    Label* brk = nullptr;
    Label* cont = nullptr;
};

// True for a simple variable with no owner whose index is at or above kInstanceVarLimit. Such a
// node gets the self forms of loads, stores and counting loops.
bool IsUserSelfVar(const RToken& t) {
    return t.kind == kNodeSimpleVariable && t.ind2 == exec::kOwnerNone && t.ind >= kInstanceVarLimit;
}

class Compiler {
  public:
    // Keeps references to the code being filled and to the runtime, so both must outlive the
    // compiler.
    Compiler(Code& code, const ScriptRuntime& rt) : c_(code), rt_(rt) {}

    // The local slots come from a scan of the whole tree before any instruction is emitted, so
    // SlotOf already answers for variables used before their declaration. With program false the
    // root is an expression: its value goes to the result, and Pop(1) brings the depth back to
    // zero.
    void Program(const RToken& root, bool program) {
        c_.root_kind = root.kind;
        c_.root_pos = root.position;
        SlotScan scan;
        scan.Add(root);
        SetSlots(scan.Slots());
        if (program) {
            Stmt(root);
        } else {
            Expr(root);
            Emit(kSetResult, root.position);
            Pop(1);
        }
        // The code always ends in kExit, so control that runs past the last statement stops here.
        Emit(kExit, root.position);
    }

    // A program compiled statement by statement: the outermost list of statements, one at a time.
    void Begin(int32_t pos, const std::vector<int32_t>& slots) {
        // The caller supplies the slots here, since no whole tree is available to scan, and the
        // root counts as a block.
        c_.root_kind = kNodeBlock;
        c_.root_pos = pos;
        SetSlots(slots);
    }
    void Statement(const RToken& t) { Stmt(t); }
    void End(int32_t pos) { Emit(kExit, pos); }

  private:
    // Slots are numbered in the order given, continuing from nlocals, and local_names[k] keeps the
    // variable index of slot k for Dump. An index listed twice gets two slots, and the map keeps
    // the later one.
    void SetSlots(const std::vector<int32_t>& slots) {
        for (int32_t ind : slots) {
            slots_[ind] = c_.nlocals++;
            c_.local_names.push_back(ind);
        }
    }

    // -1 means the variable has no slot, and callers then fall back to the self, argument or
    // generic forms.
    int32_t SlotOf(int32_t ind) const {
        auto it = slots_.find(ind);
        return it == slots_.end() ? -1 : it->second;
    }

    // The returned reference points into c_.ins and is only good until the next emplace_back or
    // pop_back, so callers fill its fields before anything else is emitted or taken back.
    Ins& Emit(Op op, int32_t pos) {
        Ins& i = c_.ins.emplace_back();
        i.op = op;
        i.pos = pos;
        return i;
    }
    // depth_ follows the operand stack at compile time, and nstack keeps the largest depth ever
    // reached.
    void Push(int32_t n) {
        depth_ += n;
        c_.nstack = std::max(c_.nstack, depth_);
    }
    void Pop(int32_t n) { depth_ -= n; }

    // Bind records bound_at_ so that Last refuses to merge across this point. Merging the
    // instruction before a jump target with the one after it would change what the jumps to this
    // label land on.
    void Bind(Label& l) {
        l.target = static_cast<int32_t>(c_.ins.size());
        bound_at_ = l.target;
        for (int32_t u : l.uses) c_.ins[static_cast<size_t>(u)].b = l.target;
    }
    // A label already bound (a backward jump) is resolved at once. A forward one keeps the jump's
    // index, not a pointer, because c_.ins may reallocate before Bind runs.
    void JumpTo(Ins& i, Label& l) {
        if (l.target >= 0) {
            i.b = l.target;
        } else {
            l.uses.push_back(static_cast<int32_t>(&i - c_.ins.data()));
        }
    }
    // The last instruction, when the next one may be merged into it (no jump lands in between).
    Ins* Last() {
        // This is also null right after a Bind, when the next instruction is a jump target.
        if (c_.ins.empty() || bound_at_ == static_cast<int32_t>(c_.ins.size())) return nullptr;
        return &c_.ins.back();
    }

    // No deduplication: each call appends a new entry, even for a value already in the table.
    // Message works the same way.
    int32_t Const(const RValue& v) {
        c_.consts.push_back(v);
        return static_cast<int32_t>(c_.consts.size()) - 1;
    }
    int32_t Message(const std::string& m) {
        c_.messages.push_back(m);
        return static_cast<int32_t>(c_.messages.size()) - 1;
    }
    // The error is compiled into the code as kFail, whose a indexes messages, and compiling goes
    // on past it.
    void Fail(int32_t pos, const std::string& m) { Emit(kFail, pos).a = Message(m); }

    // Expressions: each leaves one value on the operand stack.
    void Expr(const RToken& t) {
        // Every case leaves depth_ one higher, including the error case, so the accounting of the
        // enclosing expression stays balanced.
        switch (t.kind) {
            case kNodeConstant:
                // A real goes straight into the instruction's num, and any other value goes into
                // the constants table.
                if (t.value.isReal()) {
                    Emit(kPushReal, t.position).num = t.value.val;
                } else {
                    Emit(kPushConst, t.position).a = Const(t.value);
                }
                Push(1);
                return;
            case kNodeSimpleVariable:
                SimpleVariable(t);
                return;
            case kNodeVariable:
                IndexedVariable(t);
                return;
            case kNodeBinary:
                Expr(t.items[0]);
                Expr(t.items[1]);
                // Left then right are pushed. Binary then accounts for the two becoming one, and
                // may fold the right or both into the operator.
                Binary(t.ind, t.position);
                return;
            case kNodeUnary:
                Expr(t.items[0]);
                // kUnary replaces the top value, so depth_ is unchanged.
                Emit(kUnary, t.position).a = t.ind;
                return;
            case kNodeCall:
                Call(t, 0);
                return;
            default:
                Fail(t.position, "(Sub-)expression expected.");
                Push(1);
                return;
        }
    }

    // Needs argument0_index to be set (not negative). It accepts kMaxArguments consecutive indices
    // from argument0_index, with no owner or with self. For example, index argument0_index + 3
    // becomes kLoadArg with a = 3.
    bool IsArgumentSlot(const RToken& t) const {
        return (t.ind2 == exec::kOwnerNone || t.ind2 == exec::kOwnerSelf) && rt_.argument0_index >= 0 &&
               t.ind >= rt_.argument0_index && t.ind < rt_.argument0_index + kMaxArguments;
    }

    // The order of the tests decides the form. An index that would pass both IsUserSelfVar and
    // IsArgumentSlot gets kLoadSelf, because that test comes first. kLoadLocal keeps the variable
    // index in b beside the slot in a.
    void SimpleVariable(const RToken& t) {
        Push(1);
        if (t.ind2 == exec::kOwnerLocal && SlotOf(t.ind) >= 0) {
            Ins& i = Emit(kLoadLocal, t.position);
            i.a = SlotOf(t.ind);
            i.b = t.ind;
        } else if (IsUserSelfVar(t)) {
            Emit(kLoadSelf, t.position).a = t.ind;
        } else if (IsArgumentSlot(t)) {
            Emit(kLoadArg, t.position).a = t.ind - rt_.argument0_index;
        } else if ((t.ind2 == exec::kOwnerSelf || t.ind2 == exec::kOwnerOther) && t.ind >= kInstanceVarLimit) {
            Ins& i = Emit(kLoadInst, t.position);
            i.a = t.ind;
            i.y = t.ind2 == exec::kOwnerOther ? 1 : 0;
        } else {
            Ins& i = Emit(kLoadVar, t.position);
            i.a = t.ind;
            i.b = t.ind2;
        }
    }

    // Pushes the owner (when computed) and the combined index (when indexed) of a variable node;
    // the flags say which were pushed, `owner` the fixed owner otherwise.
    uint8_t Target(const RToken& t, int32_t& owner, int32_t& pushed) {
        uint8_t flags = 0;
        pushed = 0;
        const RToken& o = t.items[0];
        if (o.kind == kNodeConstant && o.value.isReal()) {
            owner = Real_RoundInt(o.value.val);
        } else {
            owner = exec::kOwnerNone;
            Expr(o);
            Emit(kOwner, t.position);
            flags |= kDynamicOwner;
            ++pushed;
        }
        if (t.items.size() >= 2) {
            Expr(t.items[1]);
            // TakeOperand is evaluated before Emit runs, so a plain load is popped off first and
            // the index instruction takes its place. The index then sits on the stack exactly
            // where the load's value would have been.
            Ins& index = Emit(TakeOperand(), t.position);
            WithOperand(index, kIndex);
            // Only a single index on the argument array gets this: d nonzero later keeps the index
            // from being merged with a second one.
            if (t.items.size() == 2 && t.ind == rt_.argument_array_index) {
                // The argument slots may take a negative index: d names the array, y says the
                // owner is on the stack below the index, c holds it otherwise.
                index.d = t.ind;
                index.y = (flags & kDynamicOwner) ? 1 : 0;
                index.c = owner;
            }
            flags |= kHasIndex;
            ++pushed;
        }
        if (t.items.size() >= 3) {
            Expr(t.items[2]);
            // first is the instruction before the taken-back second load. It can only be the first
            // index's kIndex if the second index compiled to nothing but that plain load.
            const Op placeholder = TakeOperand();
            Ins* first = Last();
            // Example: a[i, j] with i and j both local slots. kIndex takes i (x = 2), and j's
            // kLoadLocal is taken back. The kIndex becomes kIndex2D with y = 2, b = j's slot, c =
            // j's variable index, and num = j's position.
            if (taken_mode_ && first && first->op == kIndex && first->x) {
                // Both indices plain: the first index instruction reads and checks the second
                // too (y its kind, b and c as a and cache are for the first, num its position).
                first->op = kIndex2D;
                first->y = taken_mode_;
                first->b = taken_.a;
                first->c = taken_mode_ == 2 ? taken_.b : 0;
                first->num = taken_.pos;
            } else if (taken_mode_ && first && first->op == kIndex && !first->x && !first->d) {
                // A computed first index and a plain second: one instruction checks the first
                // and then reads and checks the second.
                WithOperand(*first, kIndex2);
                first->y = 1;
            } else {
                WithOperand(Emit(placeholder, t.position), kIndex2);
            }
            // The two index entries become one on the stack, whichever branch ran.
            Pop(1);
        }
        return flags;
    }

    // An index instruction reads a plain operand just pushed itself: the push is taken back and
    // remembered until the instruction is emitted.
    Op TakeOperand() {
        // The modes are 1 for a variable of self, 2 for a local slot and 3 for an argument. taken_
        // keeps the removed load only until the next TakeOperand.
        taken_mode_ = 0;
        Ins* last = Last();
        if (last && (last->op == kLoadSelf || last->op == kLoadLocal || last->op == kLoadArg)) {
            taken_ = *last;
            taken_mode_ = last->op == kLoadSelf ? 1 : (last->op == kLoadLocal ? 2 : 3);
            c_.ins.pop_back();
        }
        // The returned opcode is only a placeholder. The caller must pass the instruction to
        // WithOperand, or set its op, before it is read.
        return kPop;  // replaced by WithOperand
    }
    // For a local the load's b (the variable index) moves to cache, keeping b free. pos2 keeps the
    // operand's own source position.
    void WithOperand(Ins& i, Op op) {
        i.op = op;
        if (!taken_mode_) return;
        i.x = taken_mode_;
        i.a = taken_.a;
        if (taken_mode_ == 2) i.cache = taken_.b;
        i.pos2 = taken_.pos;
    }

    // An element of an array variable of self without an owner.
    static bool IsSelfElement(const RToken& t) {
        const RToken& o = t.items[0];
        return t.items.size() >= 2 && t.ind >= kInstanceVarLimit && o.kind == kNodeConstant && o.value.isReal() &&
               Real_RoundInt(o.value.val) == exec::kOwnerNone;
    }

    void IndexedVariable(const RToken& t) {
        const RToken& o = t.items[0];
        // One index, no owner, array at or above kInstanceVarLimit: a single kLoadElem reads the
        // element. Its field layout differs from WithOperand's because a already holds the array.
        if (t.items.size() == 2 && t.ind >= kInstanceVarLimit && o.kind == kNodeConstant && o.value.isReal() &&
            Real_RoundInt(o.value.val) == exec::kOwnerNone) {
            // An element of an array of self: the index is checked by the load itself.
            Expr(t.items[1]);
            Ins& i = Emit(TakeOperand(), t.position);
            i.op = kLoadElem;
            i.a = t.ind;
            if (taken_mode_) {
                // The index operand goes in b (a local's variable in c): a is the array's.
                i.x = taken_mode_;
                i.b = taken_.a;
                if (taken_mode_ == 2) i.c = taken_.b;
                i.pos2 = taken_.pos;
            }
            return;
        }
        int32_t owner = 0, pushed = 0;
        const uint8_t flags = Target(t, owner, pushed);
        // With two indices on an array of self, Target pushed no owner. The element load is folded
        // into the index instruction when it is one of the fused forms, d then naming the array.
        if (IsSelfElement(t)) {
            Ins* last = Last();
            if (last && last->op == kIndex2D) {
                last->op = kLoadElem2D;
                last->d = t.ind;
                return;
            }
            if (last && last->op == kIndex2) {
                last->op = kLoadElem2I;
                last->d = t.ind;
                return;
            }
            Emit(kLoadElem2, t.position).a = t.ind;
            return;
        }
        // The general load: b is the fixed owner, and y holds Target's flags saying which entries
        // are on the stack. Those entries are popped and replaced by the value.
        Ins& i = Emit(kLoadIdx, t.position);
        i.a = t.ind;
        i.b = owner;
        i.y = flags;
        Pop(pushed);
        Push(1);
    }

    void Binary(int32_t op, int32_t pos) {
        // kSymAssign maps to kEqual: an '=' reaching an expression compares. An operator not in
        // the table goes to the generic kBinary with the operator in c.
        static const std::unordered_map<int32_t, Op> kOps = {
            {kOpPlus, kAdd},         {kOpMinus, kSub},          {kOpMul, kMul},     {kOpDiv, kDiv},
            {kOpIntDiv, kIntDiv},    {kOpMod, kMod},            {kOpLess, kLess},   {kOpLessEqual, kLessEqual},
            {kOpEqual, kEqual},      {kSymAssign, kEqual},      {kOpNotEqual, kNotEqual},
            {kOpGreaterEqual, kGreaterEqual},                   {kOpGreater, kGreater},
            {kOpAnd, kAnd},          {kOpOr, kOr},
        };
        // Two operands become one result on every path below, so the accounting is done once up
        // front.
        Pop(1);
        auto it = kOps.find(op);
        if (it == kOps.end()) {
            Emit(kBinary, pos).c = op;
            return;
        }
        Op code = it->second;
        // A constant real on the right is carried by the operator itself (not for && and ||).
        Ins* last = Last();
        // The K form is found by offset from kAdd to kAddK. So the opcodes from kAdd up to kAnd
        // must have K forms in the same order, and && and || take none. Example: x < 10 with x a
        // local gives kLoadLocal, kPushReal 10, which merge into one kLessK with num 10, x = 2, a
        // = slot and cache = the variable index.
        if (last && last->op == kPushReal && code < kAnd) {
            const double num = last->num;
            c_.ins.pop_back();
            // A plain left operand is read by the operator too.
            Ins operand;
            Ins* before = Last();
            uint8_t mode = 0;
            if (before && (before->op == kLoadSelf || before->op == kLoadLocal || before->op == kLoadArg)) {
                operand = *before;
                mode = before->op == kLoadSelf ? 1 : (before->op == kLoadLocal ? 2 : 3);
                c_.ins.pop_back();
            }
            Ins& i = Emit(static_cast<Op>(code - kAdd + kAddK), pos);
            i.num = num;
            i.c = op;
            if (mode) {
                i.x = mode;
                i.a = operand.a;
                if (mode == 2) i.cache = operand.b;  // b may become a jump's target
                i.pos2 = operand.pos;
            }
            return;
        }
        // So is a plain right operand (not for && and ||, which read both from the stack).
        Ins operand;
        // Only the right operand is taken here. For example, a + b with b a variable of self
        // becomes a's value on the stack and one kAdd with x = 1 and a = b's index.
        const uint8_t mode = code < kAnd ? TakePlain(operand) : 0;
        Ins& i = Emit(code, pos);
        i.c = op;
        if (mode) {
            i.x = mode;
            i.a = operand.a;
            if (mode == 2) i.cache = operand.b;
            i.pos2 = operand.pos;
        }
    }

    // The last instruction when it pushes a plain operand (1 a variable of self, 2 a local slot,
    // 3 an argument slot), taken back; 0 otherwise.
    uint8_t TakePlain(Ins& operand) {
        // Only the three plain loads qualify, and the load is removed from the code when taken.
        Ins* last = Last();
        if (!last || (last->op != kLoadSelf && last->op != kLoadLocal && last->op != kLoadArg)) return 0;
        operand = *last;
        c_.ins.pop_back();
        return operand.op == kLoadSelf ? 1 : (operand.op == kLoadLocal ? 2 : 3);
    }

    // y: 0 pushes the value, 1 makes it the code's result, 2 drops it.
    void Call(const RToken& t, uint8_t y) {
        // Arguments are pushed left to right, and x records how many there are. All of them are
        // popped, and a value is pushed back only when y is 0.
        for (const RToken& arg : t.items) Expr(arg);
        Ins& i = Emit(kCall, t.position);
        i.a = t.ind;
        i.x = static_cast<uint8_t>(t.items.size());
        i.y = y;
        Pop(static_cast<int32_t>(t.items.size()));
        if (y == 0) Push(1);
    }

    // Pops a condition and jumps to `to` unless it holds; a comparison just made does both.
    void JumpUnless(Label& to, uint8_t message, int32_t pos) {
        // depth_ drops by one before either path, since the comparison's result is consumed. A
        // comparison just emitted is turned into its jump form by offset, which requires the kJump
        // comparison opcodes to follow kLess..kGreater, and their K forms kLessK..kGreaterK, in
        // the same order. The target goes into b, which is why plain local operands keep their
        // variable index in cache.
        Ins* last = Last();
        Pop(1);
        if (last && last->op >= kLess && last->op <= kGreater) {
            last->op = static_cast<uint16_t>(last->op - kLess + kJumpLess);
            JumpTo(*last, to);
            return;
        }
        if (last && last->op >= kLessK && last->op <= kGreaterK) {
            last->op = static_cast<uint16_t>(last->op - kLessK + kJumpLessK);
            JumpTo(*last, to);
            return;
        }
        // Otherwise the generic jump pops the value; x is the flag passed by the caller, 1 from
        // loops and 0 from if and for.
        Ins& i = Emit(kJumpFalse, pos);
        i.x = message;
        JumpTo(i, to);
    }
    void Jump(Label& to, int32_t pos) { JumpTo(Emit(kJump, pos), to); }

    // Inside the start and step of a for loop, stores do not set the code's result.
    uint8_t ResultFlag() const { return scratch_ ? 0 : kToResult; }

    // Statements: the operand stack is empty before and after each.
    void Stmt(const RToken& t) {
        switch (t.kind) {
            case kNodeAssign:
                Assign(t);
                return;
            case kNodeCall:
                // A call statement hands its value to the result (y = 1), or drops it (y = 2)
                // inside a for loop's start or step.
                Call(t, scratch_ ? 2 : 1);
                return;
            case kNodeBlock:
                for (const RToken& s : t.items) Stmt(s);
                return;
            case kNodeIf: {
                // Without an else branch, other and end are bound at the same index.
                Label other, end;
                Expr(t.items[0]);
                JumpUnless(other, 0, t.position);
                Stmt(t.items[1]);
                if (t.items.size() > 2) {
                    Jump(end, t.position);
                    Bind(other);
                    Stmt(t.items[2]);
                } else {
                    Bind(other);
                }
                Bind(end);
                return;
            }
            case kNodeWhile: {
                Label top, end;
                // top is bound before the condition, so both continue and the loop's back jump
                // evaluate it again.
                Bind(top);
                Expr(t.items[0]);
                JumpUnless(end, 1, t.position);
                Body(t.items[1], &end, &top);
                Jump(top, t.position);
                Bind(end);
                return;
            }
            case kNodeDo: {
                // continue goes to the test and not to the top. The loop jumps back to top when
                // the condition does not hold, so it runs until the condition holds.
                Label top, test, end;
                Bind(top);
                Body(t.items[0], &end, &test);
                Bind(test);
                Expr(t.items[1]);
                JumpUnless(top, 1, t.position);
                Bind(end);
                return;
            }
            case kNodeFor:
                For(t);
                return;
            case kNodeRepeat: {
                Label top, end;
                Expr(t.items[0]);
                // The count is evaluated once and kept in a temporary. kRepeatTest on that
                // temporary leaves the loop through b = end, and the temporary is released after
                // end is bound, so nested repeats use different temporaries.
                const int32_t temp = AllocTemp();
                Emit(kRepeatInit, t.position).a = temp;
                Pop(1);
                Bind(top);
                Ins& test = Emit(kRepeatTest, t.position);
                test.a = temp;
                JumpTo(test, end);
                Body(t.items[1], &end, &top);
                Jump(top, t.position);
                Bind(end);
                --temps_;
                return;
            }
            case kNodeWith:
                With(t);
                return;
            case kNodeSwitch:
                Switch(t);
                return;
            case kNodeBreak:
            case kNodeContinue: {
                Label* to = nullptr;
                // The search runs from the innermost entry outwards. A break takes the innermost
                // loop, with or switch, while a continue takes the innermost entry that is not a
                // switch.
                for (auto it = jumps_.rbegin(); it != jumps_.rend(); ++it) {
                    if (t.kind == kNodeBreak) {
                        to = it->brk;
                        break;
                    }
                    if (!it->is_switch) {
                        to = it->cont;
                        break;
                    }
                }
                // Outside any loop it ends the code, as exit does.
                if (to) {
                    Jump(*to, t.position);
                } else {
                    Emit(kExit, t.position);
                }
                return;
            }
            case kNodeExit:
                Emit(kExit, t.position);
                return;
            case kNodeReturn:
                Expr(t.items[0]);
                // y is 0 inside a for loop's start or step and 1 elsewhere.
                Emit(kReturn, t.position).y = scratch_ ? 0 : 1;
                Pop(1);
                return;
            // These emit no code.
            case kNodeVar:
            case kNodeEmpty:
                return;
            case kNodeGlobalVar:
                // One kDeclare is emitted for each name listed.
                for (const RToken& v : t.items) Emit(kDeclare, v.position).a = v.ind;
                return;
            // Switch binds case and default nodes itself, so one only reaches Stmt when it is
            // outside a switch.
            case kNodeCase:
                Fail(t.position, "Case statement only allowed inside switch statement.");
                return;
            case kNodeDefault:
                Fail(t.position, "Default statement only allowed inside switch statement.");
                return;
            default:
                Fail(t.position, "Statement expected.");
                return;
        }
    }

    void Body(const RToken& body, Label* brk, Label* cont) {
        // The entry makes break and continue inside the body find this loop's labels, and it is
        // removed once the body is compiled.
        jumps_.push_back(Jumps{false, brk, cont});
        Stmt(body);
        jumps_.pop_back();
    }

    // Temporaries nest like a stack: each user decrements temps_ when done, and ntemps keeps the
    // peak.
    int32_t AllocTemp() {
        const int32_t k = temps_++;
        c_.ntemps = std::max(c_.ntemps, temps_);
        return k;
    }

    void Assign(const RToken& t) {
        const RToken& target = t.items[0];
        const uint8_t result = ResultFlag();
        // The form is chosen from the target before the value is compiled: a local slot gives
        // kStoreLocal, a user variable of self gives kStoreSelf, and anything else gives
        // kStoreIdx.
        if (target.kind == kNodeSimpleVariable) {
            const int32_t slot = target.ind2 == exec::kOwnerLocal ? SlotOf(target.ind) : -1;
            Op op = kStoreIdx;
            if (slot >= 0) {
                op = kStoreLocal;
            } else if (IsUserSelfVar(target)) {
                op = kStoreSelf;
            }
            Expr(t.items[1]);
            double num = 0.0;
            // Example: x -= 3 on a local becomes kStoreLocalAddK with num = -3. With a
            // non-constant value, only += gets the Add form, and -= stays kStoreLocal with c =
            // kSymMinusAssign.
            if (op != kStoreIdx && (t.ind == kSymPlusAssign || t.ind == kSymMinusAssign)) {
                // The common updates have their own instructions, the constant ones carry it.
                Ins* last = Last();
                const bool constant = last && last->op == kPushReal;
                if (constant) {
                    num = t.ind == kSymPlusAssign ? last->num : -last->num;
                    c_.ins.pop_back();
                }
                if (t.ind == kSymPlusAssign || constant) {
                    if (op == kStoreLocal) op = constant ? kStoreLocalAddK : kStoreLocalAdd;
                    if (op == kStoreSelf) op = constant ? kStoreSelfAddK : kStoreSelfAdd;
                }
            }
            Ins& i = Emit(op, t.position);
            // For a local, a is the slot and b the variable index. Otherwise a is the variable
            // index and b the owner.
            i.a = slot >= 0 ? slot : target.ind;
            i.b = slot >= 0 ? target.ind : target.ind2;
            i.c = t.ind;
            // c keeps the assignment symbol and x the operator from Assign_Operator; pos2 is the
            // target's position.
            i.x = static_cast<uint8_t>(Assign_Operator(t.ind));
            i.y = result;
            i.num = num;
            i.pos2 = target.position;
            Pop(1);
            return;
        }
        int32_t owner = 0, pushed = 0;
        // The owner and index entries are pushed before the value, so the value ends up on top of
        // the stack.
        const uint8_t flags = Target(target, owner, pushed);
        Expr(t.items[1]);
        // Only a plain '=' to an element of an array of self gets kStoreElem. Compound assignments
        // go through kStoreIdx.
        if (t.ind == kSymAssign && IsSelfElement(target)) {
            StoreElem(t, result);
            Pop(pushed + 1);
            return;
        }
        Ins& i = Emit(kStoreIdx, t.position);
        i.a = target.ind;
        i.b = owner;
        i.c = t.ind;
        i.x = static_cast<uint8_t>(Assign_Operator(t.ind));
        // Target's flags and kToResult share y, so they must be distinct bits.
        i.y = flags | result;
        i.pos2 = target.position;
        Pop(pushed + 1);
    }

    // "a[..] = value" on an array of self: a plain value just pushed is read by the store itself.
    void StoreElem(const RToken& t, uint8_t result) {
        Ins operand;
        uint8_t mode = 0;
        // Modes 1 to 4 follow kPlain's order, with mode 4 carrying a constant real in num. With
        // mode 0 the default-built operand supplies b, num and pos2.
        if (Ins* last = Last()) {
            static const Op kPlain[] = {kLoadSelf, kLoadLocal, kLoadArg, kPushReal};
            for (uint8_t k = 0; k < 4; ++k) {
                if (last->op == kPlain[k]) mode = static_cast<uint8_t>(k + 1);
            }
            if (mode) {
                operand = *last;
                c_.ins.pop_back();
            }
        }
        Ins& i = Emit(kStoreElem, t.position);
        i.a = t.items[0].ind;
        i.y = result;
        i.x = mode;
        i.b = operand.a;
        // For a local, b is the slot and c the variable index.
        if (mode == 2) i.c = operand.b;
        i.num = operand.num;
        i.pos2 = operand.pos;
    }

    // The start and the step of a for loop run like statements whose result is thrown away.
    void Scratch(const RToken& s) {
        // The saved value is restored afterwards, so a for loop nested in another's start or step
        // gives the flag back to the outer one unchanged.
        const bool saved = scratch_;
        scratch_ = true;
        Stmt(s);
        scratch_ = saved;
    }

    void For(const RToken& t) {
        // Layout: start; test (condition, leave to end); top (body); step (counting instruction if
        // any, then the plain step); jump back to test; end. continue goes to step and break to
        // end.
        Label test, top, step, end;
        Scratch(t.items[0]);
        Bind(test);
        Expr(t.items[1]);
        JumpUnless(end, 0, t.position);
        Bind(top);
        Body(t.items[3], &end, &step);
        Bind(step);
        const int32_t counting = CountingStep(t, top);
        Scratch(t.items[2]);
        Jump(test, t.position);
        Bind(end);
        // The counting instruction loops back to top through b. Its exit index, unknown while it
        // was emitted, is stored in pos2.
        if (counting >= 0) c_.ins[static_cast<size_t>(counting)].pos2 = end.target;
    }

    // "for (..; v CMP K; v += C)" (or -= C) on a variable of self or a local slot: one instruction
    // steps, tests and jumps while v is a real where it is stored; otherwise it falls through to
    // the plain step and test.
    int32_t CountingStep(const RToken& t, Label& top) {
        // The step and test must name the same variable, with the same index and owner; the test
        // must be one of the six comparisons, and the step must add or subtract a constant real.
        // Example: for (i = 0; i < n + 1; i += 2) goes on with limit n and offset 1.
        const RToken& test = t.items[1];
        const RToken& step = t.items[2];
        const bool compare = test.kind == kNodeBinary && test.ind >= kOpLess && test.ind <= kOpGreater;
        if (!compare || step.kind != kNodeAssign ||
            (step.ind != kSymPlusAssign && step.ind != kSymMinusAssign))
            return -1;
        const RToken& v = step.items[0];
        const RToken& tv = test.items[0];
        const RToken& limit = test.items[1];
        const RToken& delta = step.items[1];
        if (v.kind != kNodeSimpleVariable || tv.kind != kNodeSimpleVariable || v.ind != tv.ind ||
            v.ind2 != tv.ind2 || delta.kind != kNodeConstant || !delta.value.isReal())
            return -1;
        // The limit: a constant real, or a plain variable of self or local slot read in place,
        // perhaps with a constant real added or taken away (d: that constant, negated for a
        // subtraction, in the constants from 1; x - k is x + -k to the last bit).
        if (limit.kind == kNodeBinary && (limit.ind == kOpPlus || limit.ind == kOpMinus) && limit.items.size() == 2 &&
            limit.items[0].kind == kNodeSimpleVariable && limit.items[1].kind == kNodeConstant &&
            limit.items[1].value.isReal()) {
            const double k = limit.items[1].value.val;
            return CountingStepTo(t, top, limit.items[0], RValue(limit.ind == kOpPlus ? k : -k));
        }
        return CountingStepTo(t, top, limit, std::nullopt);
    }

    // limit_kind 0 stores a constant limit in the constants table with c as its index. Kind 1
    // keeps a variable of self's index in c, and kind 2 a local slot's number. Any other limit, or
    // a variable that is neither a local slot nor a user variable of self, emits nothing and
    // returns -1.
    int32_t CountingStepTo(const RToken& t, Label& top, const RToken& limit, const std::optional<RValue>& offset) {
        const RToken& test = t.items[1];
        const RToken& step = t.items[2];
        const RToken& v = step.items[0];
        const RToken& delta = step.items[1];
        uint8_t limit_kind;
        int32_t limit_at;
        if (limit.kind == kNodeConstant && limit.value.isReal()) {
            limit_kind = 0;
            limit_at = -1;
        } else if (IsUserSelfVar(limit)) {
            limit_kind = 1;
            limit_at = limit.ind;
        } else if (limit.kind == kNodeSimpleVariable && limit.ind2 == exec::kOwnerLocal && SlotOf(limit.ind) >= 0) {
            limit_kind = 2;
            limit_at = SlotOf(limit.ind);
        } else {
            return -1;
        }
        Op op;
        int32_t a;
        if (v.ind2 == exec::kOwnerLocal && SlotOf(v.ind) >= 0) {
            op = kForLocalLess;
            a = SlotOf(v.ind);
        } else if (IsUserSelfVar(v)) {
            op = kForSelfLess;
            a = v.ind;
        } else {
            return -1;
        }
        // The comparison is added as an offset from kOpLess, so the six kFor opcodes of each group
        // must follow the comparison operators' order.
        Ins& i = Emit(static_cast<Op>(op + (test.ind - kOpLess)), step.position);
        i.a = a;
        // The step is signed: -= 2 gives num = -2.
        i.num = step.ind == kSymPlusAssign ? delta.value.val : -delta.value.val;
        i.c = limit_kind == 0 ? Const(limit.value) : limit_at;
        i.y = limit_kind;
        // 0 means no offset, so the constant's index is stored plus one.
        i.d = offset ? Const(*offset) + 1 : 0;
        i.x = static_cast<uint8_t>(test.ind - kOpLess);
        JumpTo(i, top);
        return static_cast<int32_t>(c_.ins.size()) - 1;  // its exit is filled in once known
    }

    void With(const RToken& t) {
        Label body, next, brk, end;
        Expr(t.items[0]);
        // w is the nesting depth of with statements, and nwith keeps the peak.
        const int32_t w = withs_++;
        c_.nwith = std::max(c_.nwith, withs_);
        Ins& begin = Emit(kWithBegin, t.position);
        begin.a = w;
        // kWithBegin's b is end, past kWithEnd.
        JumpTo(begin, end);
        Pop(1);
        Bind(body);
        Body(t.items[1], &brk, &next);
        Bind(next);
        // continue lands on kWithNext, whose b leads back to the body. Falling out of it reaches
        // kWithEnd, which a break reaches too, through brk.
        Ins& n = Emit(kWithNext, t.position);
        n.a = w;
        JumpTo(n, body);
        Bind(brk);
        Emit(kWithEnd, t.position).a = w;
        Bind(end);
        --withs_;
    }

    // Labels are tried in order up to the first default; the body then runs from the matching
    // case (or the default, or nowhere) to its end, the case labels themselves doing nothing.
    void Switch(const RToken& t) {
        Expr(t.items[0]);
        // The switch value is evaluated once into a temporary, which every case test reads, and is
        // released after end.
        const int32_t temp = AllocTemp();
        Emit(kStoreTemp, t.position).a = temp;
        Pop(1);
        // at is indexed like t.items; entry 0, the switch value, is unused.
        std::vector<Label> at(t.items.size());
        Label end;
        Label* start = &end;
        // Constant labels are compared by kCaseJumpK against the constants table (c). Other labels
        // are evaluated at this point and consumed by kCaseJump.
        for (size_t k = 1; k < t.items.size(); ++k) {
            const RToken& c = t.items[k];
            if (c.kind == kNodeDefault) {
                start = &at[k];
                break;
            }
            if (c.kind != kNodeCase) continue;
            const RToken& label = c.items[0];
            if (label.kind == kNodeConstant) {
                Ins& i = Emit(kCaseJumpK, c.position);
                i.a = temp;
                i.c = Const(label.value);
                JumpTo(i, at[k]);
            } else {
                Expr(label);
                Ins& i = Emit(kCaseJump, c.position);
                i.a = temp;
                JumpTo(i, at[k]);
                Pop(1);
            }
        }
        // With no matching case, control goes to the first default if one comes before any
        // untested case, or else past the body. Example: switch (x) { case 1: a; default: b; case
        // 2: c } tests only case 1. Case 2 is reached only by falling through from b.
        Jump(*start, t.position);
        jumps_.push_back(Jumps{true, &end, nullptr});
        for (size_t k = 1; k < t.items.size(); ++k) {
            const RToken& c = t.items[k];
            if (c.kind == kNodeCase || c.kind == kNodeDefault) {
                Bind(at[k]);
            } else {
                Stmt(c);
            }
        }
        jumps_.pop_back();
        Bind(end);
        --temps_;
    }

    // Target of every Emit, Const and Message.
    Code& c_;
    const ScriptRuntime& rt_;
    // Maps a variable index to its local slot.
    std::unordered_map<int32_t, int32_t> slots_;
    // Innermost entry last.
    std::vector<Jumps> jumps_;
    int32_t depth_ = 0;
    int32_t temps_ = 0;
    int32_t withs_ = 0;
    // Index at which the last label was bound; Last compares against it.
    int32_t bound_at_ = -1;
    // The plain load last taken back by TakeOperand, with its mode in taken_mode_ (0 when nothing
    // was taken).
    Ins taken_;
    uint8_t taken_mode_ = 0;
    // Set only while Scratch compiles a for loop's start or step.
    bool scratch_ = false;
};

}  // namespace

// Gives Compiler a name outside the anonymous namespace; ProgramCompiler holds one through
// compiler_.
class StatementCompiler : public Compiler {
  public:
    using Compiler::Compiler;
};

namespace {

std::string Name(const ScriptRuntime& rt, int32_t ind) {
    return rt.VarName_Name(ind);
}

// Ranges are tested from kExtensionIndexBase down, then script indices are taken relative to
// kScriptIndexBase. Any other index outside the function table prints as "?".
std::string FunctionName(const ScriptRuntime& rt, int32_t ind) {
    if (ind >= kExtensionIndexBase) return rt.Extension_Name(ind);
    if (ind >= kScriptIndexBase) return rt.Script_Name(ind - kScriptIndexBase);
    if (ind >= 0 && ind < rt.functions.Count()) return rt.functions.At(ind).f_name;
    return "?";
}

std::string Real_Text(double v) {
    char buf[40];
    // 17 significant digits print any double so that it reads back to the same value; 0.1 prints
    // as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string Quoted(const RValue& v) {
    if (v.isReal()) return Real_Text(v.val);
    // Strings are quoted without escaping.
    return "\"" + v.str() + "\"";
}

}  // namespace

std::string Dump(const Code& code, const ScriptRuntime& rt) {
    // Built from the BRINDLE_VM_OPS list, one string per entry, and indexed by opcode.
    static const char* const kNames[] = {
#define BRINDLE_VM_NAME(name) #name,
        BRINDLE_VM_OPS(BRINDLE_VM_NAME)
#undef BRINDLE_VM_NAME
    };
    // Layout: a header line with the counts, one line per local slot, then one line per
    // instruction with its index, name and operands.
    std::string out = "; " + std::to_string(code.ins.size()) + " instructions, " + std::to_string(code.nlocals) +
                      " local slots, " + std::to_string(code.ntemps) + " temporaries, stack " +
                      std::to_string(code.nstack) + "\n";
    for (size_t k = 0; k < code.local_names.size(); ++k) {
        out += "; local " + std::to_string(k) + " = " + Name(rt, code.local_names[k]) + "\n";
    }
    char head[64];
    for (size_t k = 0; k < code.ins.size(); ++k) {
        const Ins& i = code.ins[k];
        // The index is right-aligned in four columns, and the name is left-aligned and padded to
        // 18.
        std::snprintf(head, sizeof head, "%4zu  %-18s", k, kNames[i.op]);
        std::string line = head;
        switch (i.op) {
            case kPushReal:
                line += Real_Text(i.num);
                break;
            case kPushConst:
                line += Quoted(code.consts[static_cast<size_t>(i.a)]);
                break;
            case kLoadLocal:
            case kStoreLocal:
                // kStoreLocal also takes this path, showing the slot and, from b, the variable's
                // name.
                line += "slot " + std::to_string(i.a) + " (" + Name(rt, i.b) + ")";
                break;
            case kLoadElem:
                line += Name(rt, i.a);
                if (i.x == 1) line += ", index " + Name(rt, i.b);
                if (i.x == 2) line += ", index slot " + std::to_string(i.b);
                if (i.x == 3) line += ", index argument" + std::to_string(i.b);
                break;
            case kStoreElem:
                line += Name(rt, i.a);
                if (i.x == 1) line += ", value " + Name(rt, i.b);
                if (i.x == 2) line += ", value slot " + std::to_string(i.b);
                if (i.x == 3) line += ", value argument" + std::to_string(i.b);
                if (i.x == 4) line += ", value " + Real_Text(i.num);
                break;
            case kLoadElem2:
            case kLoadSelf:
            case kStoreSelf:
            case kDeclare:
                line += Name(rt, i.a);
                break;
            case kLoadInst:
                line += std::string(i.y ? "other." : "self.") + Name(rt, i.a);
                break;
            case kLoadArg:
                line += "argument" + std::to_string(i.a);
                break;
            case kLoadVar:
            case kLoadIdx:
            case kStoreIdx:
                // The owner prints as "computed" when it was on the stack, and " indexed" marks an
                // index on the stack.
                line += Name(rt, i.a) + " owner " +
                        ((i.y & kDynamicOwner) ? std::string("computed") : std::to_string(i.b)) +
                        ((i.y & kHasIndex) ? " indexed" : "");
                break;
            case kCall:
                line += FunctionName(rt, i.a) + " args " + std::to_string(i.x) +
                        (i.y == 0 ? "" : (i.y == 1 ? " -> result" : " dropped"));
                break;
            case kCaseJumpK:
                line += "temp " + std::to_string(i.a) + " == " + Quoted(code.consts[static_cast<size_t>(i.c)]) +
                        " -> " + std::to_string(i.b);
                break;
            case kFail:
                line += "\"" + code.messages[static_cast<size_t>(i.a)] + "\"";
                break;
            case kStoreTemp:
            case kRepeatInit:
                line += "temp " + std::to_string(i.a);
                break;
            case kWithEnd:
                line += std::to_string(i.a);
                break;
            case kRepeatTest:
            case kCaseJump:
            case kWithBegin:
            case kWithNext:
                // These instructions carry a jump target in b.
                line += std::to_string(i.a) + " -> " + std::to_string(i.b);
                break;
            default:
                if ((i.op >= kAdd && i.op <= kGreaterK) || (i.op >= kJumpLess && i.op <= kJumpGreaterK) ||
                    i.op == kIndex || i.op == kIndex2 || i.op == kIndex2D || i.op == kLoadElem2D ||
                    i.op == kLoadElem2I) {
                    // y on kIndex2, and on kLoadElem2I made from it, marks a first index that was
                    // computed on the stack.
                    if ((i.op == kIndex2 || i.op == kLoadElem2I) && i.y) line += "index, ";
                    if (i.x == 1) line += Name(rt, i.a) + ", ";
                    if (i.x == 2) line += "slot " + std::to_string(i.a) + ", ";
                    if (i.x == 3) line += "argument" + std::to_string(i.a) + ", ";
                }
                if (i.op == kLoadElem2D) line += Name(rt, i.d) + ", ";
                if (i.op == kLoadElem2I) line += Name(rt, i.d);
                if (i.op == kIndex2D || i.op == kLoadElem2D) {
                    if (i.y == 1) line += Name(rt, i.b);
                    if (i.y == 2) line += "slot " + std::to_string(i.b);
                    if (i.y == 3) line += "argument" + std::to_string(i.b);
                }
                if (i.op >= kAddK && i.op <= kGreaterK) line += Real_Text(i.num);
                // Shows the variable, the step, the comparison and limit, the offset constant
                // (stored at d - 1), the loop target b and the exit index pos2.
                if (i.op >= kForLocalLess && i.op <= kForSelfGreater) {
                    static const char* const kCmp[] = {"<", "<=", "==", "!=", ">=", ">"};
                    const bool self = i.op >= kForSelfLess;
                    line += (self ? Name(rt, i.a) : "slot " + std::to_string(i.a)) + " by " + Real_Text(i.num) +
                            " while " + kCmp[i.op - (self ? kForSelfLess : kForLocalLess)] + " " +
                            (i.y == 0   ? Quoted(code.consts[static_cast<size_t>(i.c)])
                             : i.y == 1 ? Name(rt, i.c)
                                        : "slot " + std::to_string(i.c)) +
                            (i.d ? " + " + Quoted(code.consts[static_cast<size_t>(i.d - 1)]) : "") +
                            " -> " + std::to_string(i.b) +
                            " else " + std::to_string(i.pos2);
                }
                if (i.op == kStoreLocalAdd || i.op == kStoreLocalAddK) line += "slot " + std::to_string(i.a);
                if (i.op == kStoreSelfAdd || i.op == kStoreSelfAddK) line += Name(rt, i.a);
                if (i.op == kStoreLocalAddK || i.op == kStoreSelfAddK) line += " by " + Real_Text(i.num);
                if (i.op >= kJumpLessK && i.op <= kJumpGreaterK) line += Real_Text(i.num) + " else";
                if ((i.op >= kJumpLess && i.op <= kJumpGreaterK) || i.op == kJump || i.op == kJumpFalse)
                    line += " -> " + std::to_string(i.b);
                break;
        }
        // kStoreElem shows only whether its value also becomes the result.
        if (i.op == kStoreElem) line += (i.y & kToResult) ? "  = result" : "  =";
        if (i.op == kStoreLocal || i.op == kStoreSelf || i.op == kStoreIdx || (i.op >= kStoreLocalAdd && i.op <= kStoreSelfAddK)) {
            static const char* const kAssign[] = {"=", "+=", "-=", "*=", "/="};
            const int32_t s = i.c - kSymAssign;
            line += "  ";
            // kAssign is indexed by c - kSymAssign and covers the five symbols in that order. Any
            // other c prints as |=, &= or, failing both, ^=.
            line += s >= 0 && s < 5 ? kAssign[s] : (i.c == kSymOrAssign ? "|=" : (i.c == kSymAndAssign ? "&=" : "^="));
            if (i.y & kToResult) line += " result";
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

// Instruction lists shorter than this are cut to their size.
constexpr size_t kExactListBelow = size_t{1} << 16;

// Compiles a whole tree in one call; the code is shared and read-only from here on.
std::shared_ptr<const Code> Compile(const RToken& root, bool program, const ScriptRuntime& rt) {
    auto code = std::make_shared<Code>();
    // The compiler is a temporary that ends with this statement, while the code lives on in the
    // shared pointer.
    Compiler(*code, rt).Program(root, program);
    // The threshold is 65536 instructions; longer lists keep their spare capacity.
    if (code->ins.size() < kExactListBelow) code->ins.shrink_to_fit();
    return code;
}

// Begin runs here, so the slots are set before the first Statement.
ProgramCompiler::ProgramCompiler(const ScriptRuntime& rt, int32_t pos, const std::vector<int32_t>& slots,
                                 size_t expected)
    : code_(std::make_shared<Code>()), slots_(slots), pos_(pos) {
    // Room for the instructions expected is taken at once, so that a long list is not copied as
    // it grows; the pages of a large list left unused are never touched, and a small list is cut
    // to its size at the end.
    code_->ins.reserve(expected + 8);
    // The compiler keeps a reference to *code_, so code_ must stay in place until compiler_ is
    // reset.
    compiler_ = std::make_unique<StatementCompiler>(*code_, rt);
    compiler_->Begin(pos, slots_);
}

ProgramCompiler::~ProgramCompiler() = default;

// Each statement is compiled at once, in call order, and is also added to scan_.
void ProgramCompiler::Statement(const RToken& t) {
    scan_.Add(t);
    compiler_->Statement(t);
}

// To be called once, after the last Statement. The closing kExit is emitted, and the compiler's
// reference is dropped before code_ is moved out, leaving code_ empty.
std::shared_ptr<const Code> ProgramCompiler::Finish() {
    compiler_->End(pos_);
    compiler_.reset();
    if (code_->ins.size() < kExactListBelow) code_->ins.shrink_to_fit();
    return std::move(code_);
}

}  // namespace brindle::vm
