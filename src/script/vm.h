#pragma once
// The bytecode form compiled code runs in, and the machine that runs it.
//
// A stack machine: an expression pushes its operands in the order the language evaluates them
// and the operator replaces them with its result, so evaluation order and "no short-circuit" come
// for free. Each run gets a window of registers from a stack kept by the runtime: the frame's
// locals first (plain `var` locals live in slots), then temporaries (switch values, repeat
// counts), then the operand stack. Statements leave the operand stack empty, so break and
// continue are plain jumps.
//
// Fast paths never decide a result on their own terms: each checks what it relies on (both
// operands reals, the cached slot still holding the variable, the index a real in range) and
// otherwise runs the general routine, which computes the same value or reports the same error at
// the same position.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "script/code.h"
#include "script/value.h"

namespace brindle {

struct Game;
struct CInstance;
struct ScriptRuntime;

namespace vm {

// The instruction set. Operands: a, b, c (indices, targets), x, y (small counts and flags), num
// (a real operand), pos and pos2 (byte positions for messages).
#define BRINDLE_VM_OPS(X)                                                                      \
    X(PushReal)      /* push num */                                                            \
    X(PushConst)     /* push constant a */                                                     \
    X(Pop)           /* drop the top */                                                        \
    X(LoadLocal)     /* push local slot a (variable b); unset: the general read */             \
    X(LoadSelf)      /* push variable a of self (no owner), cached slot */                     \
    X(LoadInst)      /* push user variable a of self (y 0) or other (y 1), cached slot */      \
    X(LoadArg)       /* push argument slot a */                                                \
    X(LoadVar)       /* push variable a of owner b, the general way */                         \
    X(Owner)         /* top: owner value -> owner code */                                      \
    X(Index)         /* top: array index -> checked index (x: read as AddK reads its operand) */ \
    X(Index2)        /* top two: checked index, array index -> combined index (x: as Index; */ \
                     /* y 1: the first index is checked here first, as Index checks it) */  \
    X(Index2D)       /* Index with a plain operand, then Index2 with one too (y, b, c: its */  \
                     /* kind, operand and local's variable; num its position) */               \
    X(LoadElem2D)    /* Index2D, then the element of variable d of self (no owner) */         \
    X(LoadElem)      /* top: array index -> element of variable a of self (no owner); x as */  \
                     /* for Index, the index operand in b */                                   \
    X(LoadIdx)       /* [owner if y&1] [index if y&2] -> variable a (owner b unless y&1) */    \
    X(LoadElem2)     /* top: checked index -> element of variable a of self (no owner) */      \
    X(LoadElem2I)    /* Index2, then the element of variable d of self (no owner) */           \
    X(StoreLocal)    /* value -> local slot a with assignment c */                             \
    X(StoreSelf)     /* value -> variable a of self (no owner) with assignment c */            \
    X(StoreLocalAdd) /* += on a local slot */                                                  \
    X(StoreLocalAddK) /* += num (or -= -num) on a local slot */                                \
    X(StoreSelfAdd)  /* += on a variable of self */                                            \
    X(StoreSelfAddK) /* += num (or -= -num) on a variable of self */                           \
    X(StoreIdx)      /* [owner] [index] value -> variable a (flags as LoadIdx), assignment c */ \
    X(StoreElem)     /* checked index [value] -> element of variable a of self (no owner) by */ \
                     /* =; x 1, 2, 3, 4: the value is variable b of self, local slot b (its */ \
                     /* variable in c), argument slot b or num, read at pos2 */                \
    X(Add)                                                                                     \
    X(Sub)                                                                                     \
    X(Mul)                                                                                     \
    X(Div)                                                                                     \
    X(IntDiv)                                                                                  \
    X(Mod)                                                                                     \
    X(Less)                                                                                    \
    X(LessEqual)                                                                               \
    X(Equal)                                                                                   \
    X(NotEqual)                                                                                \
    X(GreaterEqual)                                                                            \
    X(Greater)                                                                                 \
    X(And)                                                                                     \
    X(Or)                                                                                      \
    X(AddK)          /* the operators above with num as right operand; x 1, 2, 3: the left */  \
                     /* one is variable a of self, local slot a or argument slot a, pushed */  \
                     /* first */                                                               \
    X(SubK)                                                                                    \
    X(MulK)                                                                                    \
    X(DivK)                                                                                    \
    X(IntDivK)                                                                                 \
    X(ModK)                                                                                    \
    X(LessK)                                                                                   \
    X(LessEqualK)                                                                              \
    X(EqualK)                                                                                  \
    X(NotEqualK)                                                                               \
    X(GreaterEqualK)                                                                           \
    X(GreaterK)                                                                                \
    X(JumpLess)      /* compare the top two and jump to b unless it holds */                   \
    X(JumpLessEqual)                                                                           \
    X(JumpEqual)                                                                               \
    X(JumpNotEqual)                                                                            \
    X(JumpGreaterEqual)                                                                        \
    X(JumpGreater)                                                                             \
    X(JumpLessK)     /* compare the top with num and jump to b unless it holds */              \
    X(JumpLessEqualK)                                                                          \
    X(JumpEqualK)                                                                              \
    X(JumpNotEqualK)                                                                           \
    X(JumpGreaterEqualK)                                                                       \
    X(JumpGreaterK)                                                                            \
    /* Counting loop steps: local slot a (or variable a of self) += num, then compared with */ \
    /* constant c: go to b while it holds, else to pos2. Anything unusual falls through to */  \
    /* the plain step and test that follow. */                                                 \
    X(ForLocalLess)                                                                            \
    X(ForLocalLessEqual)                                                                       \
    X(ForLocalEqual)                                                                           \
    X(ForLocalNotEqual)                                                                        \
    X(ForLocalGreaterEqual)                                                                    \
    X(ForLocalGreater)                                                                         \
    X(ForSelfLess)                                                                             \
    X(ForSelfLessEqual)                                                                        \
    X(ForSelfEqual)                                                                            \
    X(ForSelfNotEqual)                                                                         \
    X(ForSelfGreaterEqual)                                                                     \
    X(ForSelfGreater)                                                                          \
    X(Binary)        /* any binary operator a, the general routine */                          \
    X(Unary)         /* unary operator a */                                                    \
    X(Call)          /* call function a with x arguments (enough stack left?); y: 0 push, */   \
                     /* 1 result, 2 drop */                                                    \
    X(Jump)          /* go to b */                                                             \
    X(JumpFalse)     /* pop a condition; go to b unless true (x: which message if no real) */  \
    X(StoreTemp)     /* pop into temporary a */                                                \
    X(CaseJump)      /* pop a label; go to b when it matches temporary a */                    \
    X(CaseJumpK)     /* go to b when constant c matches temporary a */                         \
    X(RepeatInit)    /* pop a count into temporary a */                                        \
    X(RepeatTest)    /* count temporary a down, or go to b when done */                        \
    X(WithBegin)     /* pop an owner; with state a; go to b when there is nobody */            \
    X(WithNext)      /* with state a: next instance and go to b, or fall through */            \
    X(WithEnd)       /* with state a: back to the outer self and other */                      \
    X(Declare)       /* globalvar: variable a */                                               \
    X(SetResult)     /* pop into the code's result */                                          \
    X(Return)        /* pop into the code's result (y 1) or drop it, and end */                \
    X(Exit)          /* end the code */                                                        \
    X(Fail)          /* runtime error: message a */

enum Op : uint16_t {
#define BRINDLE_VM_ENUM(name) k##name,
    BRINDLE_VM_OPS(BRINDLE_VM_ENUM)
#undef BRINDLE_VM_ENUM
    kOpCount
};

// Locals beyond this many are kept in the frame's variable list instead of slots; the machine
// keeps a fixed array of this size for the slots of one run.
constexpr int32_t kMaxLocalSlots = 64;
static_assert(kMaxLocalSlots > 0 && kMaxLocalSlots <= 255, "slot flags are bytes");

// Store flags (y of LoadIdx / StoreIdx and the stores).
constexpr uint8_t kDynamicOwner = 1;
constexpr uint8_t kHasIndex = 2;
constexpr uint8_t kToResult = 4;  // the assigned value becomes the code's result

// 48 bytes: cache3 fills what was padding before num.
struct Ins {
    uint16_t op = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t pos = 0;
    int32_t pos2 = 0;           // the target's position (assignments)
    mutable int32_t cache = -1;  // the variable's last position in the instance's list
    int32_t d = 0;               // LoadElem2D, LoadElem2I: the array's variable
    mutable int32_t cache2 = -1;  // LoadElem2D: the array's last position in the list
    mutable int32_t cache3 = -1;  // Index2D, LoadElem2D: the second index's, when of self
    double num = 0.0;
};

static_assert(sizeof(Ins) == 48, "an instruction stays within 48 bytes");

struct Code {
    std::vector<Ins> ins;
    std::vector<RValue> consts;
    std::vector<std::string> messages;
    int32_t nlocals = 0;  // local slots, at most kMaxLocalSlots
    int32_t ntemps = 0;   // temporaries
    int32_t nstack = 0;   // deepest operand stack
    int32_t nwith = 0;    // with statements nested at most
    std::vector<int32_t> local_names;  // variable index of each local slot
    int32_t root_kind = 0;
    int32_t root_pos = 0;
};

// The registers and with states of running code, shared by the nested runs of one runtime.
// Blocks never move, so a run's registers stay put while it calls further code.
struct Stack {
    struct WithState {
        std::vector<CInstance*> list;
        size_t next = 0;
        CInstance* self = nullptr;
        CInstance* other = nullptr;
    };
    std::vector<std::unique_ptr<RValue[]>> blocks;
    std::vector<size_t> sizes;
    size_t block = 0;  // the block in use
    size_t top = 0;    // first free register in it
    RValue* base = nullptr;  // the block in use, and its size (0 before the first)
    size_t size = 0;
    std::deque<WithState> withs;
    size_t with_top = 0;
    // The runtime's argument blocks by depth of calls, as found in its list (which never moves
    // a block once made).
    std::vector<RValue*> arg_blocks;
    const void* arg_owner = nullptr;  // the list they were found in
};

// Compiles a finished tree; never fails.
std::shared_ptr<const Code> Compile(const RToken& root, bool program, const ScriptRuntime& rt);

// What decides which plain locals get slots: the locals read or set plainly, those also used as
// arrays, and whether some variable's owner is computed (then none gets a slot).
class SlotScan {
  public:
    // Gathers a finished tree (a whole program, or its statements one by one).
    void Add(const RToken& root);
    void AddPlain(int32_t ind) { plain_.insert(ind); }
    void AddArray(int32_t ind) { arrays_.insert(ind); }
    void SetDynamic() { dynamic_ = true; }
    // The variables given slots, in slot order.
    std::vector<int32_t> Slots() const;

  private:
    bool dynamic_ = false;
    std::unordered_set<int32_t> arrays_;
    std::unordered_set<int32_t> plain_;
    std::vector<const RToken*> todo_;
};

class StatementCompiler;

// Compiles a program one outermost statement at a time, as the parser finishes each, so that no
// more than one statement's tree is held at once. Which locals get slots must be known before
// the first statement, but depends on all of them: the slots are given (guessed from the tokens)
// and checked against the statements as they come; when the guess was wrong, the code made is
// thrown away and the program compiled again with the slots it needs.
class ProgramCompiler {
  public:
    // `pos`: the program's first symbol; `expected`: about how many instructions it makes.
    ProgramCompiler(const ScriptRuntime& rt, int32_t pos, const std::vector<int32_t>& slots, size_t expected);
    ~ProgramCompiler();
    ProgramCompiler(const ProgramCompiler&) = delete;
    ProgramCompiler& operator=(const ProgramCompiler&) = delete;

    void Statement(const RToken& t);
    // The slots the statements so far need; the code is right when they are the ones given.
    std::vector<int32_t> Slots() const { return scan_.Slots(); }
    bool SlotsHeld() const { return Slots() == slots_; }
    std::shared_ptr<const Code> Finish();

  private:
    std::shared_ptr<Code> code_;
    std::unique_ptr<StatementCompiler> compiler_;
    std::vector<int32_t> slots_;
    SlotScan scan_;
    int32_t pos_;
};
// Runs code for self with other; false after recording an error.
bool Run(Game& game, CInstance* self, CInstance* other, const CCode& ccode, const Code& code, RValue& result);
// The compiled form as text, one instruction a line.
std::string Dump(const Code& code, const ScriptRuntime& rt);

}  // namespace vm

}  // namespace brindle
