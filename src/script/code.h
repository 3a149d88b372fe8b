#pragma once
// Compiled game code: the text of a script, code action, action argument, trigger condition,
// constant value or run-time string, and the tree it compiles to.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/value.h"

namespace brindle {

struct Game;
struct ExecTree;
namespace vm {
struct Code;
}

// Node kinds of the tree.
enum NodeKind : int32_t {
    kNodeConstant = 5,
    kNodeCall = 6,
    kNodeVariable = 7,
    kNodeSimpleVariable = 8,
    kNodeUnary = 1010,
    kNodeBinary = 1011,
    kNodeAssign = 101,
    kNodeBlock = 1000,
    kNodeIf = 13,
    kNodeWhile = 16,
    kNodeDo = 17,
    kNodeFor = 18,
    kNodeRepeat = 20,
    kNodeExit = 21,
    kNodeBreak = 22,
    kNodeContinue = 23,
    kNodeWith = 24,
    kNodeReturn = 25,
    kNodeSwitch = 26,
    kNodeCase = 27,
    kNodeDefault = 28,
    kNodeVar = 29,
    kNodeGlobalVar = 30,
    kNodeEmpty = -1,
    kNodeEmptyProgram = -2,
};

// Token symbols of the lexer and operator codes of the tree.
enum Symbol : int32_t {
    kSymEnd = -2,
    kSymUnknown = -1,
    kSymIdent = 0,
    kSymNumber = 1,
    kSymString = 2,
    kSymConstant = 5,
    kSymFunction = 6,
    kSymVariable = 7,
    kSymBegin = 11,
    kSymEndBlock = 12,
    kSymIf = 13,
    kSymThen = 14,
    kSymElse = 15,
    kSymWhile = 16,
    kSymDo = 17,
    kSymFor = 18,
    kSymUntil = 19,
    kSymRepeat = 20,
    kSymExit = 21,
    kSymBreak = 22,
    kSymContinue = 23,
    kSymWith = 24,
    kSymReturn = 25,
    kSymSwitch = 26,
    kSymCase = 27,
    kSymDefault = 28,
    kSymVar = 29,
    kSymGlobalVar = 30,
    kSymAssign = 101,
    kSymPlusAssign = 102,
    kSymMinusAssign = 103,
    kSymMulAssign = 104,
    kSymDivAssign = 105,
    kSymOpen = 106,
    kSymClose = 107,
    kSymSemicolon = 108,
    kSymComma = 109,
    kSymOpenBracket = 110,
    kSymCloseBracket = 111,
    kSymDot = 112,
    kSymColon = 113,
    kSymOrAssign = 114,
    kSymAndAssign = 115,
    kSymXorAssign = 116,
    kOpAnd = 201,
    kOpOr = 202,
    kOpNot = 203,
    kOpLess = 204,
    kOpLessEqual = 205,
    kOpEqual = 206,
    kOpNotEqual = 207,
    kOpGreaterEqual = 208,
    kOpGreater = 209,
    kOpPlus = 210,
    kOpMinus = 211,
    kOpMul = 212,
    kOpDiv = 213,
    kOpIntDiv = 214,
    kOpMod = 215,
    kOpXor = 216,
    kOpBitOr = 217,
    kOpBitAnd = 218,
    kOpBitXor = 219,
    kOpBitNot = 220,
    kOpShl = 221,
    kOpShr = 222,
};

struct RToken;

// The children of a node: a run of nodes in the arena of the tree they belong to, which owns them.
class NodeList {
  public:
    NodeList() = default;
    NodeList(RToken* first, uint32_t count) : first_(first), count_(count) {}
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    RToken& operator[](size_t k) const;
    RToken* begin() const { return first_; }
    RToken* end() const;

  private:
    RToken* first_ = nullptr;
    uint32_t count_ = 0;
};

// A node of the tree. Nodes are made by the million for a large script: they live in an arena
// (NodeArena) freed in one go, hold no list of their own, and are small.
struct RToken {
    int32_t kind = 0;
    int32_t ind = 0;
    int32_t ind2 = 0;
    int32_t position = 0;  // 1-based byte offset into the text, for messages
    RValue value;
    NodeList items;

    int32_t itemnumb() const { return static_cast<int32_t>(items.size()); }
};
static_assert(sizeof(RToken) <= 48, "a node stays within 48 bytes");

inline RToken& NodeList::operator[](size_t k) const {
    return first_[k];
}
inline RToken* NodeList::end() const {
    return first_ + count_;
}

class CCode {
  public:
    enum Kind : int32_t { kProgram = 1, kExpression = 2, kConstantExpression = 3 };

    int32_t i_kind = kProgram;
    bool i_compiled = false;
    std::string i_str;  // UTF-8
    std::shared_ptr<const ExecTree> i_exec;  // the runnable tree, set by Compile (tree mode)
    std::shared_ptr<const vm::Code> i_vm;    // the bytecode, set by Compile (machine mode)
    RValue i_value;
    int32_t i_Args = 0;
    bool i_ArgArray = false;

    CCode() = default;
    CCode(std::string str, bool isexp) { Create(std::move(str), isexp); }
    void Create(std::string str, bool isexp);
    // Compiles once; on failure the formatted message is in the game's last-error slot.
    bool Compile(Game& game);
    const std::string& GetText() const { return i_str; }
};

}  // namespace brindle
