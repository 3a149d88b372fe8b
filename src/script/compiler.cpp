// The compiler: lexer, name resolution, recursive-descent parser and the final tree pass that
// marks locals, makes simple variables and folds constants.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <sys/mman.h>

#include "game/game.h"
#include "platform/stack.h"
#include "script/code.h"
#include "script/exec_tree.h"
#include "script/interpreter.h"
#include "script/lexicon.h"
#include "script/node_arena.h"
#include "script/vm.h"

namespace brindle {

namespace {

using namespace lexicon;

// The longest piece of code that compiles, and the message a longer one fails with. The memory a
// compile takes grows with the code, so the limit bounds it; it also keeps every position within
// 32 bits.
constexpr size_t kMaxCodeBytes = size_t{16} << 20;
constexpr std::string_view kCodeTooLong = "Code is too long: one piece of code holds at most 16 MB.";
// Code at least this long keeps its tokens in pages of their own.
constexpr size_t kMappedTokensFrom = size_t{256} << 10;

// A token: three numbers, its text found in the source. Tokens are made by the million for a
// large script, so nothing of theirs lives on the heap; nor have they member initialisers, so a
// chunk of them is allocated without being cleared (Tok t{} clears one).
struct Tok {
    int32_t sym;
    // A name, number or string: the length of its text. Once resolved: the function or variable
    // index, or a named constant's place in the list.
    int32_t ind;
    int32_t pos;  // 1-based byte offset of its first character (a string's: its quote)
};

// The tokens of a compile, in chunks that never move: the list grows without copying, and the
// parser frees each chunk once it has read past it. For a long text the chunks are pages mapped
// for them alone: freed, they go back to the system at once, where the bytecode made meanwhile
// can take them; the heap would keep them.
class TokenList {
  public:
    explicit TokenList(bool mapped) : mapped_(mapped) {}
    size_t size() const { return size_; }
    Tok& operator[](size_t i) { return chunks_[i >> kShift][i & kMask]; }
    void push_back(const Tok& t) {
        // Left uncleared: the pages of a chunk cost nothing until tokens are written to them.
        if ((size_ & kMask) == 0) chunks_.emplace_back(Allocate(), ChunkFree{mapped_});
        (*this)[size_++] = t;
    }
    // Frees the chunks wholly before token i; only later tokens are read from then on.
    void DropBefore(size_t i) {
        for (size_t c = dropped_; c < (i >> kShift); ++c) chunks_[c].reset();
        dropped_ = std::max(dropped_, i >> kShift);
    }
    void clear() {
        std::vector<Chunk>().swap(chunks_);
        size_ = dropped_ = 0;
    }

  private:
    static constexpr size_t kShift = 12;  // 48 KB a chunk
    static constexpr size_t kMask = (size_t{1} << kShift) - 1;
    static constexpr size_t kChunkBytes = (kMask + 1) * sizeof(Tok);
    struct ChunkFree {
        bool mapped;
        void operator()(Tok* p) const {
            if (mapped) {
                munmap(p, kChunkBytes);
            } else {
                delete[] p;
            }
        }
    };
    using Chunk = std::unique_ptr<Tok[], ChunkFree>;
    Tok* Allocate() const {
        if (!mapped_) return new Tok[kMask + 1];
        void* p = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return static_cast<Tok*>(p);
    }
    bool mapped_;
    std::vector<Chunk> chunks_;
    size_t size_ = 0;
    size_t dropped_ = 0;
};

class Compiler {
  public:
    Compiler(Game& game, CCode& code, NodeArena& arena)
        : game_(game),
          rt_(game.script),
          code_(code),
          arena_(arena),
          toks_(code.i_str.size() >= kMappedTokensFrom) {}

    bool Run(RToken& root) {
        if (!Lex() || !ResolveNames()) return false;
        size_t i = 0;
        bool ok = code_.i_kind == CCode::kProgram ? ParseProgram(i, root) : ParseExpressionText(i, root);
        DropParserState();
        if (!ok) return false;
        return Finish(root);
    }

    // A program for the machine: each outermost statement is compiled as soon as it is parsed and
    // its nodes are freed before the next, so the tree never holds more than one statement.
    // `slots`: the locals given slots when `given`, else guessed from the tokens. Null on failure,
    // and `held` false when a guess was not what the program needs (`slots` then has that).
    std::shared_ptr<const vm::Code> Stream(std::vector<int32_t>& slots, bool given, bool& held) {
        held = true;
        if (!Lex() || !ResolveNames()) return nullptr;
        size_t i = 0;
        if (Sym(i) == kSymEnd) {
            const RToken root = Node(kNodeEmptyProgram, 0, At(i).pos);
            DropParserState();
            return vm::Compile(root, true, rt_);
        }
        if (!given) slots = guess_.Slots();
        vm::ProgramCompiler out(rt_, At(i).pos, slots, toks_.size());
        if (!StreamStatements(i, out)) return nullptr;
        DropParserState();
        if (!given && !out.SlotsHeld()) {
            held = false;
            slots = out.Slots();
            return nullptr;
        }
        return out.Finish();
    }

    int32_t max_arg = -1;
    bool arg_array = false;

  private:
    static constexpr int32_t kMaxDepth = 5000;
    static constexpr std::string_view kTooDeep = "Code is nested too deeply.";

    bool Fail(int32_t pos, std::string_view msg) {
        Code_Error(rt_, code_, pos, msg);
        return false;
    }

    // Every few thousand tokens or nodes: a long compile stops when a signal asks the game to end.
    bool Ending(int32_t pos) {
        if ((++work_ & 4095) != 0 || !Code_EndRequested(game_)) [[likely]]
            return false;
        Fail(pos, "The game is ending.");
        return true;
    }

    // The text as the lexer sees it: three blanks after the code, so that the last symbol always
    // has a character after it (an unclosed string keeps them).
    static constexpr size_t kPad = 3;
    char Ch(size_t p) const { return p < code_.i_str.size() ? code_.i_str[p] : ' '; }

    // Phase 1.
    bool Lex() {
        const std::string& text = code_.i_str;
        const size_t n = text.size() + kPad;
        size_t p = 0;
        for (;;) {
            while (p < n && static_cast<unsigned char>(Ch(p)) <= 32) ++p;
            Tok t{};
            t.pos = static_cast<int32_t>(p) + 1;
            if (Ending(t.pos)) return false;
            if (p >= n) {
                t.sym = kSymEnd;
                toks_.push_back(t);
                return true;
            }
            char c = Ch(p);
            if (c == '/' && p + 1 < n && Ch(p + 1) == '/') {
                while (p < n && Ch(p) != '\r' && Ch(p) != '\n') ++p;
                continue;
            }
            if (c == '/' && p + 1 < n && Ch(p + 1) == '*') {
                size_t e = text.find("*/", p + 2);
                p = e == std::string::npos ? n : e + 2;
                continue;
            }
            size_t start = p;
            if (IsLetter(c)) {
                while (p < n && (IsLetter(Ch(p)) || IsDigit(Ch(p)))) ++p;
                SetText(t, start, p);
                t.sym = kSymIdent;
                const std::string_view word = Text(t);
                for (const Keyword& k : kKeywords) {
                    if (word == k.word) t.sym = k.sym;
                }
            } else if (IsDigit(c) || c == '$' || (c == '.' && p + 1 < n && IsDigit(Ch(p + 1)))) {
                if (c == '$') {
                    ++p;
                    while (p < n && IsHex(Ch(p))) ++p;
                } else {
                    while (p < n && (IsDigit(Ch(p)) || Ch(p) == '.')) ++p;
                }
                SetText(t, start, p);
                t.sym = kSymNumber;
            } else if (c == '\'' || c == '"') {
                size_t e = text.find(c, p + 1);
                if (e == std::string::npos) {
                    SetText(t, p + 1, n);
                    p = n;
                } else {
                    SetText(t, p + 1, e);
                    p = e + 1;
                }
                t.sym = kSymString;
            } else {
                t.sym = kSymUnknown;
                if (p + 1 < n) {
                    for (const Keyword& k : kTwoChar) {
                        if (Ch(p) == k.word[0] && Ch(p + 1) == k.word[1]) {
                            t.sym = k.sym;
                            p += 2;
                            break;
                        }
                    }
                    if (t.sym == kSymUnknown) {
                        t.sym = OneChar(c);
                        if (t.sym != kSymUnknown) ++p;
                    }
                }
                if (t.sym == kSymUnknown) {
                    toks_.push_back(t);
                    return Fail(static_cast<int32_t>(start) + 1, "Unexpected symbol.");
                }
            }
            toks_.push_back(t);
        }
    }

    // Phase 2. Numbers and strings keep their tokens: the parser reads their values from the text.
    bool ResolveNames() {
        for (size_t i = 0; i < toks_.size(); ++i) {
            Tok& t = toks_[i];
            if (Ending(t.pos)) return false;
            if (i > 0) GuessLocals(toks_[i - 1], i > 1 ? toks_[i - 2].sym : kSymEnd, t.sym);
            if (t.sym == kSymIdent) {
                const std::string_view text = Text(t);
                RValue constant;
                if (i + 1 < toks_.size() && toks_[i + 1].sym == kSymOpen) {
                    int32_t f = rt_.Function_Find(text);
                    if (f < 0) return Fail(t.pos, "Unknown function or script: " + std::string(text));
                    t.sym = kSymFunction;
                    t.ind = f;
                } else if (Constant_Find(game_, text, constant)) {
                    AddConstant(t, std::move(constant));
                } else {
                    t.sym = kSymVariable;
                    int32_t b = rt_.builtins.Find(text);
                    if (b >= 0) {
                        t.ind = b;
                        if (rt_.argument0_index >= 0 && b >= rt_.argument0_index &&
                            b < rt_.argument0_index + 16) {
                            max_arg = std::max(max_arg, b - rt_.argument0_index);
                        }
                        if (b == rt_.argument_array_index) arg_array = true;
                    } else {
                        t.ind = rt_.varnames.FindOrAdd(text);
                    }
                }
            }
        }
        return true;
    }

    // Which locals will get slots, guessed from a resolved token `t` (`before` the symbol before
    // it, `after` the one after) as the tree would tell: a name declared by var so far and named
    // later without an owner is a plain local, or an array when an index follows; an owner that
    // is not a number or constant is computed.
    void GuessLocals(const Tok& t, int32_t before, int32_t after) {
        if (t.sym == kSymVar || t.sym == kSymGlobalVar) {
            declaring_ = t.sym;
            return;
        }
        if (declaring_ != 0 && (t.sym == kSymComma || t.sym == kSymVariable)) {
            if (t.sym == kSymVariable && declaring_ == kSymVar) declared_.insert(t.ind);
            return;
        }
        declaring_ = 0;
        if (t.sym == kSymDot && before != kSymNumber && before != kSymConstant) guess_.SetDynamic();
        if (t.sym != kSymVariable || before == kSymDot || declared_.count(t.ind) == 0) return;
        if (after == kSymOpenBracket) {
            guess_.AddArray(t.ind);
        } else {
            guess_.AddPlain(t.ind);
        }
    }

    // The text's start: a string's is after its quote.
    static size_t Start(const Tok& t) { return static_cast<size_t>(t.sym == kSymString ? t.pos : t.pos - 1); }
    void SetText(Tok& t, size_t from, size_t to) { t.ind = static_cast<int32_t>(to - from); }
    // The text of a name or number, which never reaches into the blanks after the code.
    std::string_view Text(const Tok& t) const {
        return std::string_view(code_.i_str)
            .substr(std::min(Start(t), code_.i_str.size()), static_cast<size_t>(t.ind));
    }
    // The text of a string, with the blanks an unclosed string takes in.
    std::string StringText(const Tok& t) const {
        std::string out(Text(t));
        out.resize(static_cast<size_t>(t.ind), ' ');
        return out;
    }
    void AddConstant(Tok& t, RValue value) {
        t.sym = kSymConstant;
        t.ind = static_cast<int32_t>(consts_.size());
        consts_.push_back(std::move(value));
    }

    // Phase 3. A node's children are gathered on the scratch stack above the mark taken when it
    // began, then moved together into a run of the arena (Seal); nested nodes seal theirs before
    // the next child comes, so the stack stays in order and the tree is made children first.
    // The parser reads forward only: tokens behind it are freed as it goes.
    const Tok& At(size_t i) {
        const size_t k = std::min(i, toks_.size() - 1);
        toks_.DropBefore(k);
        return toks_[k];
    }
    int32_t Sym(size_t i) { return At(i).sym; }

    static RToken Node(int32_t kind, int32_t ind, int32_t pos) {
        RToken n;
        n.kind = kind;
        n.ind = ind;
        n.position = pos;
        return n;
    }

    size_t Mark() const { return scratch_.size(); }
    void Seal(RToken& node, size_t mark) {
        node.items = arena_.Take(scratch_.data() + mark, scratch_.size() - mark);
        scratch_.erase(scratch_.begin() + static_cast<std::ptrdiff_t>(mark), scratch_.end());
    }
    void Push(RToken&& child) { scratch_.push_back(std::move(child)); }

    bool ParseProgram(size_t& i, RToken& root) {
        if (Sym(i) == kSymEnd) {
            root = Node(kNodeEmptyProgram, 0, At(i).pos);
            return true;
        }
        if (Sym(i) == kSymBegin) {
            if (!Statement(i, root)) return false;
            if (Sym(i) != kSymEnd) return Fail(At(i).pos, "Program ends before end of the code.");
            return true;
        }
        root = Node(kNodeBlock, 0, At(i).pos);
        const size_t mark = Mark();
        while (Sym(i) != kSymEnd) {
            if (!Sub(i, false)) return false;
        }
        Seal(root, mark);
        return true;
    }

    // The outermost statements, or those of a program in braces, as ParseProgram reads them. A
    // failure to finish a statement is reported only when the rest of the program parses, as it
    // would be once the whole tree was made.
    bool StreamStatements(size_t& i, vm::ProgramCompiler& out) {
        const bool braced = Sym(i) == kSymBegin;
        if (braced) {
            if (platform::StackLow()) return Fail(At(i).pos, kTooDeep);
            if (Ending(At(i).pos)) return false;
            ++i;
        }
        bool finished = true;
        for (;;) {
            if (braced && Sym(i) == kSymEndBlock) break;
            if (Sym(i) == kSymEnd) {
                if (braced) return Fail(At(i).pos, "Symbol } expected.");
                break;
            }
            RToken s;
            if (!Statement(i, s)) return false;
            if (finished && !Finish(s, 1)) {
                finished = false;
                PutErrorAside();
            }
            if (finished) out.Statement(s);
            s = RToken();
            arena_.Reset();
        }
        if (braced) {
            ++i;
            while (Sym(i) == kSymSemicolon) ++i;
            if (Sym(i) != kSymEnd) return Fail(At(i).pos, "Program ends before end of the code.");
        }
        if (!finished) RestoreError();
        return finished;
    }

    void PutErrorAside() {
        aside_ = {std::move(rt_.errmsg), std::move(rt_.errtext), rt_.errpos};
        rt_.errflag = false;
    }
    void RestoreError() {
        rt_.errflag = true;
        rt_.errmsg = std::move(aside_.msg);
        rt_.errtext = std::move(aside_.text);
        rt_.errpos = aside_.pos;
    }

    // The tree holds all that is needed from here on.
    void DropParserState() {
        toks_.clear();
        std::vector<RValue>().swap(consts_);
        std::vector<RToken>().swap(scratch_);
    }

    bool ParseExpressionText(size_t& i, RToken& root) {
        if (Sym(i) == kSymEnd) {
            root = Node(kNodeConstant, 0, At(i).pos);
            return true;
        }
        return Expression(i, root);
    }

    bool Statement(size_t& i, RToken& out) {
        if (!StatementBody(i, out)) return false;
        while (Sym(i) == kSymSemicolon) ++i;
        return true;
    }

    bool Expect(size_t& i, int32_t sym, std::string_view msg) {
        if (Sym(i) != sym) return Fail(At(i).pos, msg);
        ++i;
        return true;
    }

    // Parses one child onto the scratch stack.
    bool Sub(size_t& i, bool expression) {
        RToken c;
        if (!(expression ? Expression(i, c) : Statement(i, c))) return false;
        Push(std::move(c));
        return true;
    }

    bool StatementBody(size_t& i, RToken& out) {
        const Tok t = At(i);
        if (platform::StackLow()) return Fail(t.pos, kTooDeep);
        if (Ending(t.pos)) return false;
        const size_t mark = Mark();
        switch (t.sym) {
            case kSymBegin:
            case kSymSwitch:
                return Braced(i, out);
            case kSymIf: {
                out = Node(kNodeIf, 0, t.pos);
                ++i;
                if (!Sub(i, true)) return false;
                if (Sym(i) == kSymThen) ++i;
                if (!Sub(i, false)) return false;
                if (Sym(i) == kSymElse) {
                    ++i;
                    if (!Sub(i, false)) return false;
                }
                break;
            }
            case kSymWhile:
            case kSymWith: {
                out = Node(t.sym == kSymWhile ? kNodeWhile : kNodeWith, 0, t.pos);
                ++i;
                if (!Sub(i, true)) return false;
                if (Sym(i) == kSymDo) ++i;
                if (!Sub(i, false)) return false;
                break;
            }
            case kSymDo: {
                out = Node(kNodeDo, 0, t.pos);
                ++i;
                if (!Sub(i, false)) return false;
                if (!Expect(i, kSymUntil, "Keyword until expected.")) return false;
                if (!Sub(i, true)) return false;
                break;
            }
            case kSymFor: {
                out = Node(kNodeFor, 0, t.pos);
                ++i;
                if (!Expect(i, kSymOpen, "Symbol ( expected.")) return false;
                if (!Sub(i, false)) return false;
                if (Sym(i) == kSymSemicolon) ++i;
                if (!Sub(i, true)) return false;
                if (Sym(i) == kSymSemicolon) ++i;
                if (!Sub(i, false)) return false;
                if (!Expect(i, kSymClose, "Symbol ) expected.")) return false;
                if (!Sub(i, false)) return false;
                break;
            }
            case kSymRepeat: {
                out = Node(kNodeRepeat, 0, t.pos);
                ++i;
                if (!Sub(i, true) || !Sub(i, false)) return false;
                break;
            }
            case kSymExit:
            case kSymBreak:
            case kSymContinue:
                out = Node(t.sym, 0, t.pos);
                ++i;
                return true;
            case kSymReturn:
                out = Node(kNodeReturn, 0, t.pos);
                ++i;
                if (!Sub(i, true)) return false;
                break;
            case kSymCase: {
                out = Node(kNodeCase, 0, t.pos);
                ++i;
                if (!Sub(i, true)) return false;
                Seal(out, mark);
                return Expect(i, kSymColon, "Symbol : expected.");
            }
            case kSymDefault:
                out = Node(kNodeDefault, 0, t.pos);
                ++i;
                return Expect(i, kSymColon, "Symbol : expected.");
            case kSymVar:
            case kSymGlobalVar:
                return Declaration(i, out);
            case kSymFunction:
                return Call(i, out);
            case kSymSemicolon:
                out = Node(kNodeEmpty, 0, t.pos);
                ++i;
                return true;
            case kSymEnd:
                return Fail(t.pos, "Unexpected end of code reached.");
            default:
                return Assignment(i, out);
        }
        Seal(out, mark);
        return true;
    }

    // A block, or a switch with its value first: statements up to the closing brace.
    bool Braced(size_t& i, RToken& out) {
        const Tok t = At(i);
        const size_t mark = Mark();
        out = Node(t.sym == kSymBegin ? kNodeBlock : kNodeSwitch, 0, t.pos);
        ++i;
        if (t.sym == kSymSwitch) {
            if (!Sub(i, true)) return false;
            if (!Expect(i, kSymBegin, "Symbol { expected.")) return false;
        }
        while (Sym(i) != kSymEndBlock) {
            if (Sym(i) == kSymEnd) return Fail(At(i).pos, "Symbol } expected.");
            if (!Sub(i, false)) return false;
        }
        ++i;
        Seal(out, mark);
        return true;
    }

    bool Declaration(size_t& i, RToken& out) {
        const Tok t = At(i);
        const size_t mark = Mark();
        out = Node(t.sym == kSymVar ? kNodeVar : kNodeGlobalVar, 0, t.pos);
        ++i;
        for (;;) {
            if (Sym(i) == kSymComma) {
                ++i;
                continue;
            }
            if (Sym(i) != kSymVariable) break;
            const Tok& v = At(i);
            if (v.ind < kUserVarBase) return Fail(v.pos, "Cannot redeclare a builtin variable.");
            Push(Node(kNodeConstant, v.ind, v.pos));
            ++i;
        }
        Seal(out, mark);
        return true;
    }

    bool Assignment(size_t& i, RToken& out) {
        int32_t pos = At(i).pos;
        RToken target;
        if (!Postfix(i, target)) return false;
        if (target.kind != kNodeVariable) return Fail(pos, "Variable name expected.");
        int32_t op = Sym(i);
        switch (op) {
            case kSymAssign:
            case kSymPlusAssign:
            case kSymMinusAssign:
            case kSymMulAssign:
            case kSymDivAssign:
            case kSymOrAssign:
            case kSymAndAssign:
            case kSymXorAssign:
                break;
            default:
                return Fail(At(i).pos, "Assignment operator expected.");
        }
        out = Node(kNodeAssign, op, At(i).pos);
        ++i;
        const size_t mark = Mark();
        Push(std::move(target));
        if (!Sub(i, true)) return false;
        Seal(out, mark);
        return true;
    }

    bool Call(size_t& i, RToken& out) {
        const Tok name = At(i);
        const size_t mark = Mark();
        out = Node(kNodeCall, name.ind, name.pos);
        ++i;
        if (!Expect(i, kSymOpen, "Symbol ( expected.")) return false;
        if (Sym(i) != kSymClose) {
            for (;;) {
                if (Sym(i) == kSymEnd) return Fail(At(i).pos, "Symbol ) expected.");
                if (!Sub(i, true)) return false;
                if (Sym(i) == kSymComma) {
                    ++i;
                    continue;
                }
                if (Sym(i) == kSymClose) break;
                if (Sym(i) == kSymEnd) return Fail(At(i).pos, "Symbol ) expected.");
                return Fail(At(i).pos, "Symbol , or ) expected.");
            }
        }
        const auto argc = static_cast<int32_t>(Mark() - mark);
        int32_t want = rt_.Function_ArgCount(out.ind);
        if (argc > kMaxArguments || (want >= 0 && want != argc)) {
            return Fail(At(i).pos, "Wrong number of arguments to function or script.");
        }
        ++i;
        Seal(out, mark);
        return true;
    }

    // A variable token with its optional index list. The owner child comes first: the one given
    // (after a dot) or "no owner" (-6). A plain name without an owner or index has no children
    // at all until Finish makes it a simple variable.
    bool Variable(size_t& i, RToken& out, RToken* owner) {
        const Tok v = At(i);
        const size_t mark = Mark();
        out = Node(kNodeVariable, v.ind, v.pos);
        if (owner) Push(std::move(*owner));
        ++i;
        if (!Indices(i)) return false;
        if (!owner && Mark() > mark) {
            // The index came first onto the stack: put the owner before it.
            RToken none = Node(kNodeConstant, 0, v.pos);
            none.value = RValue(-6.0);
            scratch_.insert(scratch_.begin() + static_cast<std::ptrdiff_t>(mark), std::move(none));
        }
        Seal(out, mark);
        return true;
    }

    // The index list of a variable, when it has one: "[]", "[e]" or "[e, e]".
    bool Indices(size_t& i) {
        if (Sym(i) != kSymOpenBracket) return true;
        ++i;
        if (Sym(i) == kSymCloseBracket) {
            ++i;
            return true;
        }
        if (!Sub(i, true)) return false;
        if (Sym(i) == kSymCloseBracket) {
            ++i;
            return true;
        }
        if (Sym(i) != kSymComma) return Fail(At(i).pos, "Symbol , or ] expected.");
        ++i;
        if (!Sub(i, true)) return false;
        if (Sym(i) == kSymComma) return Fail(At(i).pos, "Only 1- and 2-dimensional arrays are supported.");
        return Expect(i, kSymCloseBracket, "Symbol ] expected.");
    }

    using Level = bool (Compiler::*)(size_t&, RToken&);

    bool BinaryLevel(size_t& i, RToken& out, Level next, std::initializer_list<int32_t> ops) {
        if (!(this->*next)(i, out)) return false;
        for (;;) {
            int32_t s = Sym(i);
            bool match = false;
            for (int32_t o : ops) match = match || o == s;
            if (!match) return true;
            RToken node = Node(kNodeBinary, s, At(i).pos);
            ++i;
            const size_t mark = Mark();
            Push(std::move(out));
            RToken right;
            if (!(this->*next)(i, right)) return false;
            Push(std::move(right));
            Seal(node, mark);
            out = std::move(node);
        }
    }

    bool Expression(size_t& i, RToken& out) {
        if (platform::StackLow()) return Fail(At(i).pos, kTooDeep);
        return BinaryLevel(i, out, &Compiler::Level2, {kOpAnd, kOpOr, kOpXor});
    }
    bool Level2(size_t& i, RToken& out) {
        return BinaryLevel(
            i, out, &Compiler::Level3,
            {kSymAssign, kOpEqual, kOpNotEqual, kOpLess, kOpLessEqual, kOpGreater, kOpGreaterEqual});
    }
    bool Level3(size_t& i, RToken& out) {
        return BinaryLevel(i, out, &Compiler::Level4, {kOpBitOr, kOpBitAnd, kOpBitXor});
    }
    bool Level4(size_t& i, RToken& out) { return BinaryLevel(i, out, &Compiler::Level5, {kOpShl, kOpShr}); }
    bool Level5(size_t& i, RToken& out) {
        return BinaryLevel(i, out, &Compiler::Level6, {kOpPlus, kOpMinus});
    }
    bool Level6(size_t& i, RToken& out) {
        return BinaryLevel(i, out, &Compiler::Unary, {kOpMul, kOpDiv, kOpIntDiv, kOpMod});
    }

    static bool IsUnaryOp(int32_t s) {
        return s == kOpNot || s == kOpMinus || s == kOpPlus || s == kOpBitNot;
    }

    bool Unary(size_t& i, RToken& out) {
        if (!IsUnaryOp(Sym(i))) return Postfix(i, out);
        out = Node(kNodeUnary, Sym(i), At(i).pos);
        ++i;
        const size_t mark = Mark();
        RToken operand;
        if (!Postfix(i, operand)) return false;
        Push(std::move(operand));
        Seal(out, mark);
        return true;
    }

    bool Postfix(size_t& i, RToken& out) {
        if (!Primary(i, out)) return false;
        while (Sym(i) == kSymDot) {
            ++i;
            if (Sym(i) != kSymVariable) return Fail(At(i).pos, "Variable name expected.");
            RToken var;
            if (!Variable(i, var, &out)) return false;
            out = std::move(var);
        }
        return true;
    }

    bool Primary(size_t& i, RToken& out) {
        const Tok& t = At(i);
        if (platform::StackLow()) return Fail(t.pos, kTooDeep);
        switch (t.sym) {
            case kSymNumber:
            case kSymString:
            case kSymConstant:
                out = Node(kNodeConstant, 0, t.pos);
                if (t.sym == kSymNumber) {
                    out.value = RValue(NumberValue(Text(t)));
                } else if (t.sym == kSymString) {
                    out.value = RValue(StringText(t));
                } else {
                    out.value = consts_[static_cast<size_t>(t.ind)];
                }
                ++i;
                return true;
            case kSymFunction:
                return Call(i, out);
            case kSymVariable:
                return Variable(i, out, nullptr);
            case kSymOpen:
                ++i;
                if (!Expression(i, out)) return false;
                return Expect(i, kSymClose, "Symbol ) expected.");
            default:
                if (IsUnaryOp(t.sym)) return Unary(i, out);
                return Fail(t.pos, "Unexpected symbol in expression.");
        }
    }

    // Phase 4. The depth is bounded so that running the tree cannot exhaust the stack.
    bool Finish(RToken& n, int32_t depth = 0) {
        if (depth > kMaxDepth) return Fail(n.position, kTooDeep);
        if (Ending(n.position)) return false;
        for (RToken& c : n.items) {
            if (!Finish(c, depth + 1)) return false;
        }
        switch (n.kind) {
            case kNodeVar:
                for (const RToken& c : n.items) SetLocal(c.ind);
                return true;
            case kNodeVariable: {
                if (n.items.empty()) return PlainVariable(n, depth);
                RToken& owner = n.items[0];
                if (owner.kind != kNodeConstant) return true;
                if (owner.value.isReal() && owner.value.val == -6.0 && IsLocal(n.ind))
                    owner.value = RValue(-7.0);
                if (n.itemnumb() != 1) return true;
                if (owner.value.isString()) return Fail(n.position, "Left hand side must be a real value.");
                n.kind = kNodeSimpleVariable;
                n.ind2 = Real_RoundInt(owner.value.val);
                n.items = {};
                return true;
            }
            case kNodeUnary: {
                if (n.items[0].kind != kNodeConstant) return true;
                RValue v = n.items[0].value;
                if (!Operator_Unary(rt_, code_, n.items[0].position, n.ind, v)) return false;
                return MakeConstant(n, std::move(v));
            }
            case kNodeBinary: {
                if (n.items[0].kind != kNodeConstant || n.items[1].kind != kNodeConstant) return true;
                RValue v = n.items[0].value;
                if (!Operator_Binary(rt_, code_, n.items[1].position, n.ind, n.items[1].value, v))
                    return false;
                return MakeConstant(n, std::move(v));
            }
            default:
                return true;
        }
    }

    // A name without owner or index: its owner "no owner" (-6), or "local" (-7) once declared
    // by var, is checked as a child one level down would be.
    bool PlainVariable(RToken& n, int32_t depth) {
        if (depth + 1 > kMaxDepth) return Fail(n.position, kTooDeep);
        n.kind = kNodeSimpleVariable;
        n.ind2 = IsLocal(n.ind) ? -7 : -6;
        return true;
    }

    static bool MakeConstant(RToken& n, RValue v) {
        n.kind = kNodeConstant;
        n.value = std::move(v);
        n.items = {};
        return true;
    }

    void SetLocal(int32_t ind) {
        if (ind < 0) return;
        const size_t k = static_cast<size_t>(ind);
        if (k >= locals_.size()) locals_.resize(k + 1, false);
        locals_[k] = true;
    }
    bool IsLocal(int32_t ind) const {
        return ind >= 0 && static_cast<size_t>(ind) < locals_.size() && locals_[static_cast<size_t>(ind)];
    }

    Game& game_;
    ScriptRuntime& rt_;
    CCode& code_;
    NodeArena& arena_;
    TokenList toks_;
    std::vector<RValue> consts_;   // the named constants the tokens stand for
    std::vector<RToken> scratch_;  // children of the nodes being parsed
    std::vector<bool> locals_;     // by variable index: declared by var so far
    uint32_t work_ = 0;
    vm::SlotScan guess_;                    // the locals guessed to get slots
    std::unordered_set<int32_t> declared_;  // declared by var so far, as the tokens tell
    int32_t declaring_ = 0;                 // var or globalvar while its names are read
    struct {
        std::string msg, text;
        int32_t pos = 0;
    } aside_;  // a failure to finish a statement while the rest is parsed
};

// A program for the machine, compiled statement by statement.
bool CompileProgram(Game& game, CCode& code) {
    std::vector<int32_t> slots;
    bool given = false;
    for (;;) {
        NodeArena arena;
        Compiler c(game, code, arena);
        bool held = true;
        code.i_vm = c.Stream(slots, given, held);
        if (!held) {
            // Seldom: compiled again with the slots the first pass found.
            given = true;
            continue;
        }
        if (!code.i_vm) return false;
        code.i_compiled = true;
        code.i_Args = c.max_arg + 1;
        code.i_ArgArray = c.arg_array;
        return true;
    }
}

}  // namespace

void CCode::Create(std::string str, bool isexp) {
    i_str = std::move(str);
    i_kind = isexp ? kExpression : kProgram;
    i_compiled = false;
    i_exec.reset();
    i_vm.reset();
    i_value = RValue();
    i_Args = 0;
    i_ArgArray = false;
}

bool CCode::Compile(Game& game) {
    ScriptRuntime& rt = game.script;
    rt.errflag = false;
    if (i_compiled) {
        Code_Error(rt, *this, 0, "Internal Error: Recompiling compiled code.");
        return false;
    }
    if (i_str.size() > kMaxCodeBytes) {
        // Not quoted: the line of the message would be most of the text.
        rt.errflag = true;
        rt.errmsg = std::string(kCodeTooLong);
        rt.errpos = 0;
        rt.errtext = rt.errmsg;
        return false;
    }
    if (rt.use_vm && i_kind == kProgram) return CompileProgram(game, *this);
    NodeArena arena;
    Compiler c(game, *this, arena);
    RToken root;
    if (!c.Run(root)) return false;
    if (i_kind == kExpression && root.kind == kNodeConstant) {
        i_value = root.value;
        i_kind = kConstantExpression;
    }
    if (rt.use_vm) {
        i_vm = vm::Compile(root, i_kind == kProgram, rt);
    } else {
        i_exec = ExecTree_Build(root, i_kind == kProgram, rt);
    }
    i_compiled = true;
    i_Args = c.max_arg + 1;
    i_ArgArray = c.arg_array;
    return true;
}

}  // namespace brindle
