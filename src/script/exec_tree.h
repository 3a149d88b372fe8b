#pragma once
// The form compiled code runs in: a tree of nodes that each carry the routine that runs them.
//
// The compiler's tree says what the code means; this one says how to run it fast. Each node's
// routine is picked once, when the code is compiled, from what is known then: operands that can
// be read where they are stored (a variable of self without an owner, a constant, an argument
// slot, an array element with such indices), assignments that update a variable in place,
// counting loops. Every routine keeps the language's exact behaviour, including the order of
// evaluation and every error: a shortcut that does not apply at run time (a variable declared
// global meanwhile, a string where a real was expected) goes the general way.
//
// Routines return 0, or -1 after recording an error; statements also -2 (exit), -3 (break) and
// -4 (continue). Expressions leave their value in `out`, statements the code's result.
#include <bit>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/signals.h"
#include "script/code.h"
#include "script/runtime.h"
#include "script/value.h"
#include "script/variables.h"
#include "world/instance.h"

namespace brindle {

struct Game;
struct ExecNode;

namespace exec {

constexpr int kOk = 0;
constexpr int kError = -1;
constexpr int kExit = -2;
constexpr int kBreak = -3;
constexpr int kContinue = -4;

constexpr int32_t kOwnerSelf = -1;
constexpr int32_t kOwnerOther = -2;
constexpr int32_t kOwnerAll = -3;
constexpr int32_t kOwnerNoone = -4;
constexpr int32_t kOwnerGlobal = -5;
constexpr int32_t kOwnerNone = -6;
constexpr int32_t kOwnerLocal = -7;

// Where a variable reference points once its owner and indices are evaluated.
struct Target {
    int32_t owner = kOwnerNone;
    int32_t ind = 0;
    int64_t arr = 0;
};

// The state of one run of one piece of code.
struct Frame {
    Game& game;
    ScriptRuntime& rt;
    CInstance* self;
    CInstance* other;
    const CCode& code;
    std::unique_ptr<CVariableList> locals;

    int Error(const ExecNode& n, std::string_view msg);
    int ErrorAt(int32_t pos, std::string_view msg);
};

// A block of the argument stack for one call; on leaving, the slots the call may have written are
// put back to real 0.
class ArgWindow {
  public:
    explicit ArgWindow(ScriptRuntime& rt) : rt_(rt) {
        if (rt.arg_depth == rt.arg_stack.size()) rt.arg_stack.emplace_back();
        slots = rt.arg_stack[rt.arg_depth++].data();
    }
    // The same, with the blocks' addresses by depth kept in `blocks` (filled in as found).
    ArgWindow(ScriptRuntime& rt, std::vector<RValue*>& blocks) : rt_(rt) {
        const size_t d = rt.arg_depth;
        if (d < blocks.size()) [[likely]] {
            slots = blocks[d];
        } else {
            if (d == rt.arg_stack.size()) rt.arg_stack.emplace_back();
            while (blocks.size() <= d) blocks.push_back(rt.arg_stack[blocks.size()].data());
            slots = blocks[d];
        }
        rt.arg_depth = d + 1;
    }
    ~ArgWindow() {
        for (int32_t k = 0; k < dirty; ++k) {
            RValue& v = slots[k];
            if (v.text || std::bit_cast<uint64_t>(v.val) != 0) v.setReal(0.0);
        }
        --rt_.arg_depth;
    }
    ArgWindow(const ArgWindow&) = delete;
    ArgWindow& operator=(const ArgWindow&) = delete;

    RValue* slots;
    int32_t dirty = 0;  // slots [0, dirty) may hold something else than real 0

  private:
    ScriptRuntime& rt_;
};

}  // namespace exec

using ExecFn = int (*)(exec::Frame& f, const ExecNode& n, RValue& out);

struct ExecNode {
    ExecFn fn = nullptr;
    int32_t kind = 0;      // the compiler's node kind
    int32_t op = 0;        // operator or assignment symbol
    int32_t ind = 0;       // variable, function or script index
    int32_t owner = 0;     // owner code of a simple variable, or of a variable with a fixed owner
    bool fixed_owner = false;
    int8_t operand = 0;    // its OperandKind as an operand
    int32_t position = 0;  // for messages
    double num = 0.0;      // a constant real operand
    RValue value;          // a constant
    const ExecNode* a = nullptr;
    const ExecNode* b = nullptr;
    const ExecNode* c = nullptr;
    const ExecNode* d = nullptr;
    std::vector<const ExecNode*> items;  // every child, in order
};

// The nodes of one piece of code; the root is the first.
struct ExecTree {
    std::deque<ExecNode> nodes;
    const ExecNode& Root() const { return nodes.front(); }
};

// Builds the runnable tree of a compiled tree.
std::shared_ptr<const ExecTree> ExecTree_Build(const RToken& root, bool program, const ScriptRuntime& rt);

namespace exec {

// Routine pickers, one per family of nodes (interpreter_expr.cpp and interpreter.cpp).
ExecFn PickExpression(const RToken& t, const ScriptRuntime& rt);
ExecFn PickStatement(const RToken& t, const ScriptRuntime& rt);

// Shared by expression and statement routines.
int ResolveIndexed(Frame& f, const ExecNode& n, Target& t);
inline int Resolve(Frame& f, const ExecNode& n, Target& t) {
    t.ind = n.ind;
    t.arr = 0;
    if (n.kind == kNodeSimpleVariable) {
        t.owner = n.owner;
        return kOk;
    }
    return ResolveIndexed(f, n, t);
}
int Read(Frame& f, const ExecNode& n, const Target& t, RValue& out);
// Read with the error reported at byte position pos.
int ReadAt(Frame& f, int32_t pos, const Target& t, RValue& out);
bool Write(Frame& f, const Target& t, const RValue& v);
int EvalCall(Frame& f, const ExecNode& n, RValue& out);
// The call of function, script or extension `ind` once its argc arguments are in the window.
int CallWith(Frame& f, int32_t pos, int32_t ind, int32_t argc, ArgWindow& args, RValue& out);
// An array index value checked and rounded, or the error at pos. With any_sign a negative index
// is no error (the argument slots, see TakesNegativeIndex).
// A loop has used the rounds it took: it takes more from the allowance, unless that is spent
// (the error "Too many loop rounds." at pos) or a signal asked the game to end. False when the
// code stops.
bool LoopRounds_More(Frame& f, int32_t pos);
// Counts one loop round; false when the code stops.
[[gnu::always_inline]] inline bool LoopRound(Frame& f, int32_t pos);

int CheckIndex(Frame& f, int32_t pos, const RValue& v, int64_t& i, bool any_sign = false);
// An owner value checked and rounded, or the error at pos.
int CheckOwner(Frame& f, int32_t pos, const RValue& v, int32_t& owner);

// The argument slots take an index outside 0 .. 15 as slot 0, a negative one too, where every
// other array refuses a negative index. Through the global or local lists `argument` is an
// ordinary variable and keeps the ordinary rule.
[[gnu::always_inline]] inline bool TakesNegativeIndex(const Frame& f, int32_t owner, int32_t ind) {
    return ind == f.rt.argument_array_index && owner != kOwnerGlobal && owner != kOwnerLocal &&
           !(owner == kOwnerNone && f.rt.globals.IsDeclared(ind));
}

// A user variable of self without an owner, not declared global (which a globalvar statement
// may do at any time, so it is checked each time).
[[gnu::always_inline]] inline bool IsSelfTarget(const Frame& f, const Target& t) {
    return t.owner == kOwnerNone && t.ind >= kInstanceVarLimit && !f.rt.globals.IsDeclared(t.ind);
}

// Operands that can be read without running a routine: a plain variable of self and an argument
// slot are read where they are stored, a constant is used as it is. Anything else runs its
// routine into a temporary.
enum OperandKind { kAnyOperand, kSelfOperand, kConstOperand, kArgOperand, kElementOperand };

int OperandKindOf(const RToken& t, const ScriptRuntime& rt);
// A plain variable of self: no owner, no index, a user variable.
bool IsSelfVarToken(const RToken& t);

// The stored value of a plain variable of self, or null when it must be read the general way
// (declared global, or not set yet).
[[gnu::always_inline]] inline const RValue* PeekSelf(Frame& f, const ExecNode& n) {
    if (f.rt.globals.IsDeclared(n.ind)) return nullptr;
    return f.self->i_vars.Lookup(n.ind, 0);
}

// The operand's value: where it is stored, the constant, or `tmp` after running it; null on error.
// A stored value is only valid until the next code that can change variables runs.
template <int K>
[[gnu::always_inline]] inline const RValue* Operand(Frame& f, const ExecNode& n, RValue& tmp) {
    if constexpr (K == kConstOperand) return &n.value;
    if constexpr (K == kArgOperand) return &f.rt.args[n.ind - f.rt.argument0_index];
    if constexpr (K == kSelfOperand) {
        if (const RValue* p = PeekSelf(f, n)) return p;
    }
    return n.fn(f, n, tmp) == kOk ? &tmp : nullptr;
}

// The value of a plain operand (self variable, constant, argument slot) where it is stored; null
// when it must be run.
[[gnu::always_inline]] inline const RValue* PeekPlain(Frame& f, const ExecNode& n) {
    switch (n.operand) {
        case kSelfOperand:
            return PeekSelf(f, n);
        case kConstOperand:
            return &n.value;
        case kArgOperand:
            return &f.rt.args[n.ind - f.rt.argument0_index];
        default:
            return nullptr;
    }
}

// The combined array index of a variable whose one or two indices are plain operands; false when
// an index is missing, not a real or out of range (the general way then reports it).
[[gnu::always_inline]] inline bool PeekIndex(Frame& f, const ExecNode& index, int64_t& arr) {
    const RValue* p = PeekPlain(f, index);
    if (!p || !p->isReal()) return false;
    const int64_t i = Real_Round(p->val);
    if (i < 0 || i >= kArrayDim) return false;
    arr = arr * kArrayDim + i;
    return true;
}
[[gnu::always_inline]] inline bool PeekIndices(Frame& f, const ExecNode& var, int64_t& arr) {
    arr = 0;
    return PeekIndex(f, *var.b, arr) && (!var.c || PeekIndex(f, *var.c, arr));
}

// An element of an array variable of self without an owner, its indices plain operands: the
// stored element, or null when it must be read the general way (which also reports any error).
inline const RValue* PeekElement(Frame& f, const ExecNode& n) {
    int64_t arr;
    if (f.rt.globals.IsDeclared(n.ind) || !PeekIndices(f, n, arr)) return nullptr;
    return f.self->i_vars.Lookup(n.ind, arr);
}

// The operand's value where it is stored, whatever its kind; null when it must be run.
[[gnu::always_inline]] inline const RValue* PeekOperand(Frame& f, const ExecNode& n) {
    return n.operand == kElementOperand ? PeekElement(f, n) : PeekPlain(f, n);
}

inline bool LoopRound(Frame& f, int32_t pos) {
    return --f.rt.rounds_to_check >= 0 || LoopRounds_More(f, pos);
}

// After a built-in function: one call may take long (loading a file, waiting), so a signal that
// came meanwhile is looked at by the next loop round, not thousands of rounds later.
inline void AfterBuiltIn(ScriptRuntime& rt) {
    if (platform::Signals_EndPending()) [[unlikely]]
        rt.rounds_to_check = 0;
}

}  // namespace exec

}  // namespace brindle
