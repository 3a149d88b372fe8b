// Statement routines of the interpreter, and the entry points that run compiled code.
//
// An error has always been recorded in the error slot before -1 is returned. Names were resolved
// at compile time; nothing here looks up a name.
#include "script/interpreter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "game/game.h"
#include "platform/signals.h"
#include "script/exec_tree.h"
#include "script/real_ops.h"
#include "script/vm.h"
#include "world/instance.h"
#include "world/instances.h"

namespace brindle {

// Polls the platform for a pending end request; when one is pending it marks the runtime as ending
// on error and asks the game to abort before reporting true.
bool Code_EndRequested(Game& game) {
    if (!platform::Signals_EndPending()) [[likely]]
        return false;
    game.script.ending_on_error = true;
    game.Run_NewRoom = kRequestAbort;
    return true;
}

namespace exec {

// Rounds a loop runs between two checks for an end request: well under a millisecond of work.
constexpr int64_t kRoundsBetweenChecks = 1 << 14;

// Grants the next portion of the loop-round budget and checks for an end request once per portion
// rather than every round. Example: with 20000 rounds left, the first call takes 16384 (3616 left,
// 16383 still to count down), the next takes 3616 (0 left), and the one after that reports too
// many loop rounds.
bool LoopRounds_More(Frame& f, int32_t pos) {
    ScriptRuntime& rt = f.rt;
    if (Code_EndRequested(f.game)) {
        f.ErrorAt(pos, "The game is ending.");
        return false;
    }
    if (rt.loop_rounds_left <= 0) {
        f.ErrorAt(pos, "Too many loop rounds.");
        return false;
    }
    // This round is the first of the portion.
    const int64_t portion = std::min(kRoundsBetweenChecks, rt.loop_rounds_left);
    rt.loop_rounds_left -= portion;
    rt.rounds_to_check = portion - 1;
    return true;
}

namespace {

// Every node runs through the routine pointer stored in it.
[[gnu::always_inline]] inline int Run(Frame& f, const ExecNode* n, RValue& out) {
    return n->fn(f, *n, out);
}

// Loop bodies: break and continue end here; everything else but "go on" is passed up.
int BodyOutcome(int r) {
    // kContinue becomes kOk so the loop goes on; kBreak is returned so the loop itself can stop
    // with kOk, and kExit or kError pass further up.
    return (r == kOk || r == kContinue) ? kOk : r;
}

// The rest of an assignment once the target is known, for any target.
[[gnu::always_inline]] inline int AssignTo(Frame& f, const ExecNode& n, const Target& t, RValue& result) {
    // Plain assignment: the right side is copied when it can be read in place, otherwise it is
    // evaluated into result.
    if (n.op == kSymAssign) {
        if (const RValue* p = PeekOperand(f, *n.b)) {
            result = *p;
        } else if (Run(f, n.b, result) != kOk) {
            return kError;
        }
        // A self target is stored straight into self's variables, bypassing Write.
        if (IsSelfTarget(f, t)) {
            f.self->i_vars.SetVar(t.ind, t.arr, result);
            return kOk;
        }
    } else {
        // The right side is read in place when it can be: nothing runs between reading it and
        // using it.
        RValue tmp;
        const RValue* right = PeekOperand(f, *n.b);
        if (!right) {
            if (Run(f, n.b, tmp) != kOk) return kError;
            right = &tmp;
        }
        // Maps the compound operator (such as +=) to the binary operator it applies.
        const int32_t op = Assign_Operator(n.op);
        if (IsSelfTarget(f, t)) {
            // Updating a variable of self in place: the common counter and accumulator case.
            RValue* slot = f.self->i_vars.LookupMut(t.ind, t.arr);
            // Needs an existing real slot and a real right side; when Assign_Fast declines, the
            // general read-modify-write below runs instead.
            if (slot && slot->isReal() && right->isReal() && Assign_Fast(op, slot->val, right->val)) {
                result = *slot;
                return kOk;
            }
        }
        // General case: the current value is read into result, then combined with the right side,
        // first by the fast real routine and otherwise by Operator_Binary, which may fail with an
        // error.
        if (Read(f, *n.a, t, result) != kOk) return kError;
        if (!(result.isReal() && right->isReal() && Assign_Fast(op, result.val, right->val)) &&
            !Operator_Binary(f.rt, f.code, n.position, op, *right, result)) {
            return kError;
        }
    }
    // Reached by every target that no self shortcut above has already stored.
    if (!Write(f, t, result)) return f.Error(n, "Cannot assign to the variable");
    return kOk;
}

int Assign(Frame& f, const ExecNode& n, RValue& result) {
    Target t;
    // A target that fails to resolve stops the assignment before the right side is evaluated.
    if (Resolve(f, *n.a, t) != kOk) return kError;
    return AssignTo(f, n, t, result);
}

// Assignment to an element of an array variable of self without an owner, its indices plain
// operands read in place. Anything unusual about the indices goes the general way, which reads
// them again (they cannot change in between) and reports the error.
int AssignElement(Frame& f, const ExecNode& n, RValue& result) {
    Target t{kOwnerNone, n.a->ind, 0};
    // PeekIndices fills t.arr from the indices when it can; otherwise the general Assign resolves
    // the target.
    if (!PeekIndices(f, *n.a, t.arr)) return Assign(f, n, result);
    return AssignTo(f, n, t, result);
}

// Assignment to a plain variable of self: nothing to resolve.
int AssignSelf(Frame& f, const ExecNode& n, RValue& result) {
    // Array index 0 is used for the plain variable, as ForCounting also does.
    return AssignTo(f, n, Target{kOwnerNone, n.a->ind, 0}, result);
}

int Block(Frame& f, const ExecNode& n, RValue& result) {
    // Stops at the first statement that does not return kOk and passes that outcome up, so break,
    // continue and exit reach the enclosing loop or caller; result holds what the last statement
    // run left there.
    for (const ExecNode* s : n.items) {
        int r = Run(f, s, result);
        if (r != kOk) return r;
    }
    return kOk;
}

int CallStatement(Frame& f, const ExecNode& n, RValue& result) {
    // Any failing outcome of the call is reported as kError; a call statement never passes break,
    // continue or exit up.
    return EvalCall(f, n, result) == kOk ? kOk : kError;
}

int If(Frame& f, const ExecNode& n, RValue& result) {
    RValue cond;
    if (Run(f, n.a, cond) != kOk) return kError;
    // Truth is a real of at least 0.5: 0.5 takes the then branch, 0.49 the else branch; a string
    // condition is an error.
    if (!cond.isReal()) return f.Error(n, "Expression expected");
    if (cond.val >= 0.5) return Run(f, n.b, result);
    // With no else branch a false condition just goes on.
    if (n.c) return Run(f, n.c, result);
    return kOk;
}


int While(Frame& f, const ExecNode& n, RValue& result) {
    RValue cond;
    for (;;) {
        // The round check comes before each test, including the first, so a loop whose condition
        // is false at once still makes one check.
        if (!LoopRound(f, n.position)) [[unlikely]]
            return kError;
        if (Run(f, n.a, cond) != kOk) return kError;
        if (!cond.isReal()) return f.Error(n, "Boolean expression expected");
        if (cond.val < 0.5) return kOk;
        int r = BodyOutcome(Run(f, n.b, result));
        // A break ends only this loop, with kOk; exit and errors pass up.
        if (r == kBreak) return kOk;
        if (r != kOk) return r;
    }
}

int Do(Frame& f, const ExecNode& n, RValue& result) {
    RValue cond;
    for (;;) {
        if (!LoopRound(f, n.position)) [[unlikely]]
            return kError;
        // The body runs before the first test, and the loop ends when the condition becomes true
        // (0.5 or more), not when it becomes false.
        int r = BodyOutcome(Run(f, n.a, result));
        if (r == kBreak) return kOk;
        if (r != kOk) return r;
        if (Run(f, n.b, cond) != kOk) return kError;
        if (!cond.isReal()) return f.Error(n, "Boolean expression expected");
        if (cond.val >= 0.5) return kOk;
    }
}

int For(Frame& f, const ExecNode& n, RValue& result) {
    RValue cond;
    RValue priv;
    // n.a is the initialiser, n.b the test, n.d the body and n.c the step; the values of
    // initialiser and step are dropped into priv, and any non-kOk outcome of the initialiser is
    // returned as it is.
    int r = Run(f, n.a, priv);
    if (r != kOk) return r;
    for (;;) {
        if (!LoopRound(f, n.position)) [[unlikely]]
            return kError;
        if (Run(f, n.b, cond) != kOk) return kError;
        if (!cond.isReal()) return f.Error(n, "Expression expected");
        if (cond.val < 0.5) return kOk;
        r = BodyOutcome(Run(f, n.d, result));
        if (r == kBreak) return kOk;
        if (r != kOk) return r;
        // The step runs only after a body that finished normally or with continue.
        r = Run(f, n.c, priv);
        if (r != kOk) return r;
    }
}

// A counting loop: "for (v = ...; v < K; v += C)" on a plain variable of self with constants K
// and C (any comparison, += or -=). The test and the step are done here while the variable is a
// real of self; otherwise their routines run as in any for loop. Nothing runs between a step and
// the next test, so a step that updated the tested variable hands its slot on to the test.
template <int32_t OP>
int ForCounting(Frame& f, const ExecNode& n, RValue& result) {
    const ExecNode& test = *n.b;
    const ExecNode& step = *n.c;
    // The step's constant becomes a signed delta: "i -= 2" gives -2, "i += 3" gives 3.
    const double delta = step.op == kSymPlusAssign ? step.num : -step.num;
    // True when the step updates the tested variable, as in "for (i = 0; i < 10; i += 1)".
    const bool same = test.a->ind == step.a->ind;
    RValue cond;
    RValue priv;
    int r = Run(f, n.a, priv);
    if (r != kOk) return r;
    // v points at the tested variable's slot in self, or is null when PeekSelf finds none; it is
    // taken again after every step, so a pointer from before the body is never used for a test.
    const RValue* v = PeekSelf(f, *test.a);
    for (;;) {
        if (!LoopRound(f, n.position)) [[unlikely]]
            return kError;
        if (v && v->isReal()) {
            // The test is judged from v - K: with i = 3 and K = 10, the comparison gets -7.
            if (!Real_Compare(OP, v->val - test.num)) return kOk;
        } else {
            // When the variable is missing or not a real, the test node runs as in For.
            if (Run(f, &test, cond) != kOk) return kError;
            if (!cond.isReal()) return f.Error(n, "Expression expected");
            if (cond.val < 0.5) return kOk;
        }
        r = BodyOutcome(Run(f, n.d, result));
        if (r == kBreak) return kOk;
        if (r != kOk) return r;
        // A name declared with globalvar is not looked up in self; its step runs as its own
        // routine.
        RValue* slot = f.rt.globals.IsDeclared(step.a->ind) ? nullptr : f.self->i_vars.LookupMut(step.a->ind, 0);
        if (slot && slot->isReal()) {
            // Adding the delta in place stands for running the step node: i = 9 with += 1 becomes
            // 10 and, when same, the next test reads 10 through this same slot.
            slot->val += delta;
            v = same ? slot : PeekSelf(f, *test.a);
        } else {
            // The general step runs when the slot is missing or not real; the tested variable is
            // then looked up again.
            if ((r = Run(f, &step, priv)) != kOk) return r;
            v = PeekSelf(f, *test.a);
        }
    }
}

ExecFn PickForCounting(int32_t op) {
    // One ForCounting per comparison fixes the operator at compile time; any op not listed,
    // kOpGreater included, gets the kOpGreater version, and IsCountingLoop only lets ops from
    // kOpLess to kOpGreater through.
    switch (op) {
        case kOpLess:
            return &ForCounting<kOpLess>;
        case kOpLessEqual:
            return &ForCounting<kOpLessEqual>;
        case kOpEqual:
            return &ForCounting<kOpEqual>;
        case kOpNotEqual:
            return &ForCounting<kOpNotEqual>;
        case kOpGreaterEqual:
            return &ForCounting<kOpGreaterEqual>;
        default:
            return &ForCounting<kOpGreater>;
    }
}

bool IsCountingLoop(const RToken& t) {
    // items[1] is the test and items[2] the step of the for token; the initialiser may be
    // anything.
    const RToken& test = t.items[1];
    const RToken& step = t.items[2];
    // Comparison operators are taken as the range from kOpLess to kOpGreater.
    const bool compare = test.kind == kNodeBinary && test.ind >= kOpLess && test.ind <= kOpGreater;
    return compare && IsSelfVarToken(test.items[0]) && test.items[1].kind == kNodeConstant &&
           test.items[1].value.isReal() && step.kind == kNodeAssign &&
           (step.ind == kSymPlusAssign || step.ind == kSymMinusAssign) && IsSelfVarToken(step.items[0]) &&
           step.items[1].kind == kNodeConstant && step.items[1].value.isReal();
}

int Repeat(Frame& f, const ExecNode& n, RValue& result) {
    RValue cond;
    if (Run(f, n.a, cond) != kOk) return kError;
    if (!cond.isReal()) return f.Error(n, "Repeat count must be a number");
    // The count is the rounded real, fixed before the first round; zero or a negative count never
    // runs the body.
    const int64_t count = Real_Round(cond.val);
    for (int64_t k = 0; k < count; ++k) {
        if (!LoopRound(f, n.position)) [[unlikely]]
            return kError;
        int r = BodyOutcome(Run(f, n.b, result));
        if (r == kBreak) return kOk;
        if (r != kOk) return r;
    }
    return kOk;
}

int RunWithBody(Frame& f, const ExecNode& body, CInstance* inst, RValue& result) {
    // Inside the body self is the chosen instance and other is the instance that ran the with;
    // both are restored whatever the body returned, error included.
    CInstance* old_self = f.self;
    CInstance* old_other = f.other;
    f.self = inst;
    f.other = old_self;
    int r = body.fn(f, body, result);
    f.self = old_self;
    f.other = old_other;
    return r;
}

int With(Frame& f, const ExecNode& n, RValue& result) {
    RValue v;
    if (Run(f, n.a, v) != kOk) return kError;
    if (!v.isReal()) return f.Error(n, "Object id expected");
    const int32_t owner = Real_RoundInt(v.val);
    const ExecNode& body = *n.b;
    // For a single instance, break and continue just end the body.
    auto outcome = [](int r) { return (r == kBreak || r == kContinue) ? kOk : r; };
    switch (owner) {
        case kOwnerLocal:
            return f.Error(n, "Cannot use local in with statement.");
        case kOwnerGlobal:
            return f.Error(n, "Cannot use global in with statement.");
        case kOwnerNoone:
            // noone runs nothing and is not an error.
            return kOk;
        case kOwnerOther:
            return outcome(RunWithBody(f, body, f.other, result));
        case kOwnerSelf:
        // self and a missing owner both mean the current instance.
        case kOwnerNone:
            return outcome(RunWithBody(f, body, f.self, result));
        default:
            break;
    }
    // An instance id: a missing instance or a marked one runs nothing.
    if (owner >= kFirstInstanceId) {
        CInstance* inst = Instance_FindId(f.game, owner);
        if (!inst || inst->i_marked) return kOk;
        return outcome(RunWithBody(f, body, inst, result));
    }
    // Other negative values run nothing; object indices and the all value go on to every matching
    // instance.
    if (owner < 0 && owner != exec::kOwnerAll) return kOk;
    // The instances are listed before any body runs, so instances a body creates are not visited,
    // and ones marked meanwhile are skipped at their turn.
    std::vector<CInstance*> list;
    Instance_ForEach(f.game, owner, [&](CInstance* inst) {
        list.push_back(inst);
        return true;
    });
    for (CInstance* inst : list) {
        if (inst->i_marked) continue;
        int r = RunWithBody(f, body, inst, result);
        // break stops the remaining instances with kOk; continue moves on to the next; exit and
        // errors pass up.
        if (r == kBreak) return kOk;
        if (r == kError || r == kExit) return r;
    }
    return kOk;
}

int Switch(Frame& f, const ExecNode& n, RValue& result) {
    RValue v;
    if (Run(f, n.a, v) != kOk) return kError;
    // start equal to the size means nothing runs: no label matched and no default was reached.
    size_t start = n.items.size();
    RValue label;
    // Labels are evaluated in order until one matches; the first default stops the search, so
    // labels after it are never evaluated.
    for (size_t k = 1; k < n.items.size(); ++k) {
        const ExecNode& c = *n.items[k];
        if (c.kind == kNodeDefault) {
            start = k + 1;
            break;
        }
        if (c.kind != kNodeCase) continue;
        // A label whose expression fails stops the switch with that error.
        if (Run(f, c.a, label) != kOk) return kError;
        // Reals match by exact equality and strings by content; a real never matches a string.
        bool match = (v.isReal() && label.isReal() && v.val == label.val) ||
                     (v.isString() && label.isString() && v.str() == label.str());
        if (match) {
            start = k + 1;
            break;
        }
    }
    // Statements run from the chosen place to the end, falling through later case and default
    // markers; break ends the switch with kOk, while continue, exit and errors pass up.
    for (size_t k = start; k < n.items.size(); ++k) {
        const ExecNode& c = *n.items[k];
        if (c.kind == kNodeCase || c.kind == kNodeDefault) continue;
        int r = Run(f, &c, result);
        if (r == kBreak) return kOk;
        if (r != kOk) return r;
    }
    return kOk;
}

int Break(Frame&, const ExecNode&, RValue&) {
    return kBreak;
}

int Continue(Frame&, const ExecNode&, RValue&) {
    return kContinue;
}

int Exit(Frame&, const ExecNode&, RValue&) {
    return kExit;
}

int Return(Frame& f, const ExecNode& n, RValue& result) {
    // The value is left in result, and kExit carries it out of the enclosing statements.
    return Run(f, n.a, result) == kOk ? kExit : kError;
}

int Nothing(Frame&, const ExecNode&, RValue&) {
    return kOk;  // a stray ";" or a var declaration does nothing when run
}

int GlobalVar(Frame& f, const ExecNode& n, RValue&) {
    // Declares each listed name's index as global; ForCounting checks these declarations before
    // using a self slot.
    for (const ExecNode* c : n.items) f.rt.globals.Declare(c->ind);
    return kOk;
}

int CaseOutside(Frame& f, const ExecNode& n, RValue&) {
    // A case run as a statement lies outside any switch, since Switch steps over its own markers.
    return f.Error(n, "Case statement only allowed inside switch statement.");
}

int DefaultOutside(Frame& f, const ExecNode& n, RValue&) {
    return f.Error(n, "Default statement only allowed inside switch statement.");
}

int NotStatement(Frame& f, const ExecNode& n, RValue&) {
    return f.Error(n, "Statement expected.");
}

}  // namespace

// With shortcuts off only the general routines are used; otherwise assignments to self variables
// or their elements and counting for loops get the specialised ones.
ExecFn PickStatement(const RToken& t, const ScriptRuntime& rt) {
    switch (t.kind) {
        case kNodeAssign:
            if (!rt.shortcuts) return &Assign;
            if (IsSelfVarToken(t.items[0])) return &AssignSelf;
            return OperandKindOf(t.items[0], rt) == kElementOperand ? &AssignElement : &Assign;
        case kNodeCall:
            return &CallStatement;
        case kNodeBlock:
            return &Block;
        case kNodeIf:
            return &If;
        case kNodeWhile:
            return &While;
        case kNodeDo:
            return &Do;
        case kNodeFor:
            return rt.shortcuts && IsCountingLoop(t) ? PickForCounting(t.items[1].ind) : &For;
        case kNodeRepeat:
            return &Repeat;
        case kNodeBreak:
            return &Break;
        case kNodeContinue:
            return &Continue;
        case kNodeExit:
            return &Exit;
        case kNodeReturn:
            return &Return;
        case kNodeWith:
            return &With;
        case kNodeSwitch:
            return &Switch;
        case kNodeCase:
            return &CaseOutside;
        case kNodeDefault:
            return &DefaultOutside;
        case kNodeVar:
        case kNodeEmpty:
            return &Nothing;
        case kNodeGlobalVar:
            return &GlobalVar;
        default:
            return &NotStatement;
    }
}

}  // namespace exec

// Only the first error is kept: once errflag is set, later errors are dropped until it is cleared,
// as Code_Execute does at the start of each run.
void Code_Error(ScriptRuntime& rt, const CCode& code, int32_t pos, std::string_view message) {
    if (rt.errflag) return;
    rt.errflag = true;
    rt.errmsg = Code_FormatError(code.i_str, code.i_kind == CCode::kProgram, pos, message);
    rt.errpos = pos;
    rt.errtext = std::string(message);
}

std::string Code_FormatError(const std::string& text, bool program, int32_t pos, std::string_view message) {
    const int32_t len = static_cast<int32_t>(text.size());
    // p is pos clamped to 1..len; for empty text only pos below 1 gives 1, and the scan below does
    // nothing.
    int32_t p = pos < 1 ? 1 : (pos > len ? len : pos);
    int32_t line = 1, column = 0;
    for (int32_t k = 0; k < p && k < len; ++k) {
        unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(k)]);
        if (c == '\r') {
            ++line;
            column = 0;
        } else if (c == '\n' && (k == 0 || text[static_cast<size_t>(k - 1)] != '\r')) {
            // A line feed alone (code written with Linux line ends) counts as a CR LF would:
            // the same code reports the same line and position whatever its line ends.
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            // Columns count UTF-16 units, as the text was typed.
            column += c >= 0xF0 ? 2 : 1;
        }
    }
    if (!program) {
        // Expressions report the whole text and the column only.
        return "Error in expression:" + text + "\r position " + std::to_string(column) + ": " +
               std::string(message);
    }
    // The line around p, without its line ends (CR, LF or both).
    size_t from = 0;
    if (p > 1) {
        // Searches back from the byte before the character at p for the last line end; the line
        // starts just after it.
        size_t brk = text.find_last_of("\r\n", static_cast<size_t>(p - 2));
        if (brk != std::string::npos) from = brk + 1;
    }
    // to is the first line end at or after from, or the end of the text when there is none.
    size_t to = p >= 1 && len > 0 ? text.find_first_of("\r\n", from) : std::string::npos;
    std::string linetext = from <= text.size()
                               ? text.substr(from, to == std::string::npos ? std::string::npos : to - from)
                               : std::string();
    return "Error in code at line " + std::to_string(line) + ":\r   " + linetext + "\r" +
           std::string(static_cast<size_t>(column) + 1, ' ') + "^\rat position " + std::to_string(column) +
           ": " + std::string(message);
}

bool Code_Execute(Game& game, CInstance* self, CInstance* other, const CCode& code, RValue& result) {
    ScriptRuntime& rt = game.script;
    // Clears the error slot so a failure recorded later belongs to this run.
    rt.errflag = false;
    if (!code.i_compiled) {
        Code_Error(rt, code, 0, "Internal Error: Executing non-compiled code.");
        return false;
    }
    if (code.i_kind == CCode::kConstantExpression) {
        // A constant expression yields its stored value without needing instances.
        result = code.i_value;
        return true;
    }
    if (!self || !other) {
        Code_Error(rt, code, 0, "Internal Error: Executing code for nil instance.");
        return false;
    }
    const vm::Code* bytecode = code.i_vm.get();
    const int32_t root_kind = bytecode ? bytecode->root_kind : code.i_exec->Root().kind;
    if (code.i_kind == CCode::kProgram) {
        // An empty program succeeds with result untouched; a program whose root is not a block is
        // rejected.
        if (root_kind == kNodeEmptyProgram) return true;
        if (root_kind != kNodeBlock) {
            Code_Error(rt, code, bytecode ? bytecode->root_pos : code.i_exec->Root().position,
                       "This is not a program.");
            return false;
        }
    }
    // Compiled bytecode is preferred; the tree routines run only when there is none.
    if (bytecode) return vm::Run(game, self, other, code, *bytecode, result);
    const ExecNode& root = code.i_exec->Root();
    exec::Frame frame{game, rt, self, other, code, nullptr};
    // Only kError counts as failure: exit, and a break or continue reaching the top, end the run
    // successfully.
    return root.fn(frame, root, result) != exec::kError;
}

bool Code_ExecuteReport(Game& game, CInstance* self, CInstance* other, const CCode& code, RValue& result) {
    if (Code_Execute(game, self, other, code, result)) return true;
    // The message is copied and the flag cleared before it is shown, so the next error can be
    // recorded.
    std::string msg = game.script.errmsg;
    game.script.errflag = false;
    Error_ShowAction(game, msg, false);
    return false;
}

bool Code_ExecuteQuiet(Game& game, CInstance* self, CInstance* other, const CCode& code, RValue& result) {
    if (Code_Execute(game, self, other, code, result)) return true;
    // On failure result becomes the string "ERROR"; the error slot stays set for the caller.
    result.setString("ERROR");
    return false;
}

bool Script_CheckArgs(ScriptRuntime& rt, const CScript& s, int32_t argc) {
    // Counts are checked only when argerrors is on. Example with need 2: an array script accepts 2
    // or 3 and rejects 1; a plain one accepts only 2.
    if (!rt.opts.argerrors) return true;
    const int32_t need = s.s_code.i_Args;
    const bool array = s.s_code.i_ArgArray;
    if ((array && argc < need) || (!array && argc != need)) {
        // Writes the slot directly instead of through Code_Error, replacing any earlier message.
        rt.errmsg = "Illegal argument count calling script \"" + s.name + "\".\rScript requires " +
                    (array ? "at least " : "") + std::to_string(need) + " arguments, " + std::to_string(argc) +
                    " have been supplied.";
        rt.errflag = true;
        return false;
    }
    return true;
}

bool Script_Call(Game& game, int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* args,
                 bool checkargs, RValue& result) {
    ScriptRuntime& rt = game.script;
    // An unknown index fails without recording any error.
    if (!rt.Script_Exists(index)) return false;
    const CScript& s = rt.scripts[static_cast<size_t>(index)];
    const ScriptArgsScope call(rt, args, argc, &s.name);
    // Preset so a script that returns nothing yields real 0.
    result.setReal(0.0);
    bool ok;
    // With a profile sink attached the run is timed in nanoseconds and reported under the script's
    // index.
    if (ProfileSink* profile = game.world.profile) [[unlikely]] {
        const int64_t start = Profile_NowNs();
        ok = Code_ExecuteQuiet(game, self, other, s.s_code, result);
        profile->OnScript(index, Profile_NowNs() - start);
    } else {
        ok = Code_ExecuteQuiet(game, self, other, s.s_code, result);
    }
    // The script's name is put before the message of a failing run.
    if (!ok) rt.errmsg = "In script " + s.name + ":\r" + rt.errmsg;
    // With checkargs, a count mismatch makes the call fail and its message replaces errmsg.
    if (checkargs && !Script_CheckArgs(rt, s, argc)) ok = false;
    return ok;
}

bool Instance_GetVar(Game& game, CInstance* inst, int32_t var_ind, int64_t arr_ind, RValue& val) {
    // Indices from kInstanceVarLimit up are the instance's own variables and need an instance;
    // lower ones are built-ins read through their getter, which is given inst even when null.
    if (var_ind >= kInstanceVarLimit) return inst && inst->i_vars.GetVar(var_ind, arr_ind, val);
    const RBuiltInVariable* b = game.script.builtins.At(var_ind);
    return b && b->getter && b->getter(game, inst, arr_ind, val);
}

bool Instance_SetVar(Game& game, CInstance* inst, int32_t var_ind, int64_t arr_ind, const RValue& val) {
    if (var_ind >= kInstanceVarLimit) {
        if (!inst) return false;
        inst->i_vars.SetVar(var_ind, arr_ind, val);
        return true;
    }
    const RBuiltInVariable* b = game.script.builtins.At(var_ind);
    // A built-in that cannot be set, or has no setter, refuses the write.
    if (!b || !b->canset || !b->setter) return false;
    return b->setter(game, inst, arr_ind, val);
}

bool Owner_GetVar(Game& game, int32_t owner, int32_t var_ind, int64_t arr_ind, RValue& val) {
    CInstance* inst = nullptr;
    // A single id finds that instance; an object index or the all value takes the first unmarked
    // instance the iteration gives; other negative owners find nothing.
    if (owner >= kFirstInstanceId) {
        inst = Instance_FindId(game, owner);
    } else if (owner >= 0 || owner == exec::kOwnerAll) {
        Instance_ForEach(game, owner, [&](CInstance* i) {
            if (i->i_marked) return true;
            inst = i;
            return false;
        });
    }
    if (!inst || inst->i_marked) return false;
    return Instance_GetVar(game, inst, var_ind, arr_ind, val);
}

bool Owner_SetVar(Game& game, int32_t owner, int32_t var_ind, int64_t arr_ind, const RValue& val) {
    // A missing or marked instance counts as success without anything being written.
    if (owner >= kFirstInstanceId) {
        CInstance* inst = Instance_FindId(game, owner);
        if (!inst || inst->i_marked) return true;
        return Instance_SetVar(game, inst, var_ind, arr_ind, val);
    }
    if (owner < 0 && owner != exec::kOwnerAll) return false;
    bool result = true;
    Instance_ForEach(game, owner, [&](CInstance* i) {
        // Each unmarked instance is written; the result is that of the last write, and an owner
        // with no instances gives true.
        if (!i->i_marked) result = Instance_SetVar(game, i, var_ind, arr_ind, val);
        return true;
    });
    return result;
}

}  // namespace brindle
