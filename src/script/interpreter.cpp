// The tree-walking interpreter.
//
// Invariants: every Eval returns 0 or -1 and writes its value into the given target; every Exec
// returns an outcome code (0 normal, -1 error, -2 exit, -3 break, -4 continue). An error has
// always been recorded in the error slot before -1 is returned. Names were resolved at compile
// time; nothing here looks up a name.
#include "script/interpreter.h"

#include <memory>
#include <vector>

#include "runner/game.h"
#include "world/instance.h"
#include "world/instances.h"

namespace brindle {

namespace {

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

struct Target {
    int32_t owner = kOwnerNone;
    int32_t ind = 0;
    int64_t arr = 0;
};

class Runner {
  public:
    Runner(Game& game, CInstance* self, CInstance* other, const CCode& code)
        : game_(game), rt_(game.script), self_(self), other_(other), code_(code) {}

    int Eval(const RToken& n, RValue& out);
    int Exec(const RToken& n, RValue& result);

  private:
    int Error(const RToken& n, std::string_view msg) {
        Code_Error(rt_, code_, n.position, msg);
        return kError;
    }
    int EvalCall(const RToken& n, RValue& out);
    int EvalBinary(const RToken& n, RValue& out);
    int Resolve(const RToken& n, Target& t);
    int Read(const RToken& n, const Target& t, RValue& out);
    bool Write(const Target& t, const RValue& v);
    int ExecBlock(const RToken& n, RValue& result);
    int ExecAssign(const RToken& n, RValue& result);
    int ExecWith(const RToken& n, RValue& result);
    int ExecSwitch(const RToken& n, RValue& result);
    int ExecLoop(const RToken& n, RValue& result);
    int RunWithBody(const RToken& body, CInstance* inst, RValue& result);
    // Loop bodies: 0 go on, 1 stop with outcome 0, otherwise the outcome to return in `out`.
    static int BodyOutcome(int r) { return (r == kOk || r == kContinue) ? kOk : r; }

    Game& game_;
    ScriptRuntime& rt_;
    CInstance* self_;
    CInstance* other_;
    const CCode& code_;
    std::unique_ptr<CVariableList> locals_;
};

int Runner::Eval(const RToken& n, RValue& out) {
    switch (n.kind) {
        case kNodeConstant:
            out = n.value;
            return kOk;
        case kNodeSimpleVariable: {
            // The common case first: a user variable of self.
            if (n.ind2 == kOwnerNone && n.ind >= kInstanceVarLimit && !rt_.globals.IsDeclared(n.ind)) {
                if (const RValue* p = self_->i_vars.Lookup(n.ind, 0)) {
                    out = *p;
                    return kOk;
                }
            }
            return Read(n, Target{n.ind2, n.ind, 0}, out);
        }
        case kNodeVariable: {
            Target t;
            if (Resolve(n, t) != kOk) return kError;
            return Read(n, t, out);
        }
        case kNodeBinary:
            return EvalBinary(n, out);
        case kNodeUnary:
            if (Eval(n.items[0], out) != kOk) return kError;
            return Operator_Unary(rt_, code_, n.position, n.ind, out) ? kOk : kError;
        case kNodeCall:
            return EvalCall(n, out);
        default:
            return Error(n, "(Sub-)expression expected.");
    }
}

int Runner::EvalBinary(const RToken& n, RValue& out) {
    if (Eval(n.items[0], out) != kOk) return kError;
    RValue right;
    if (Eval(n.items[1], right) != kOk) return kError;
    if (out.kind == RValue::kReal && right.kind == RValue::kReal) {
        // Arithmetic on reals inline; everything else in the general routine.
        switch (n.ind) {
            case kOpPlus:
                out.val += right.val;
                return kOk;
            case kOpMinus:
                out.val -= right.val;
                return kOk;
            case kOpMul:
                out.val *= right.val;
                return kOk;
            case kOpLess:
                out.val = (out.val - right.val < -1e-13) ? 1.0 : 0.0;
                return kOk;
            case kOpGreater:
                out.val = (out.val - right.val > 1e-13) ? 1.0 : 0.0;
                return kOk;
            default:
                break;
        }
    }
    return Operator_Binary(rt_, code_, n.position, n.ind, right, out) ? kOk : kError;
}

int Runner::EvalCall(const RToken& n, RValue& out) {
    RValue args[kMaxArguments];
    const int32_t argc = n.itemnumb();
    for (int32_t k = 0; k < argc; ++k) {
        if (Eval(n.items[static_cast<size_t>(k)], args[k]) != kOk) return kError;
    }
    if (n.ind >= kExtensionIndexBase) return Error(n, "Unknown function or script: <extension>");
    if (n.ind >= kScriptIndexBase) {
        return Script_Call(game_, n.ind - kScriptIndexBase, self_, other_, argc, args, true, out) ? kOk
                                                                                                  : kError;
    }
    out.setReal(0.0);
    CallContext ctx{&game_, self_, other_};
    rt_.functions.At(n.ind).f_routine(ctx, argc, args, out);
    return kOk;
}

int Runner::Resolve(const RToken& n, Target& t) {
    t.ind = n.ind;
    if (n.kind == kNodeSimpleVariable) {
        t.owner = n.ind2;
        t.arr = 0;
        return kOk;
    }
    RValue v;
    if (Eval(n.items[0], v) != kOk) return kError;
    if (!v.isReal()) return Error(n, "Wrong type of variable index");
    t.owner = Real_RoundInt(v.val);
    t.arr = 0;
    for (size_t k = 1; k < n.items.size(); ++k) {
        if (Eval(n.items[k], v) != kOk) return kError;
        if (!v.isReal()) return Error(n, "Wrong type of array index");
        int64_t i = Real_Round(v.val);
        if (i < 0) return Error(n, "Negative array index");
        if (i >= kArrayDim) return Error(n, "Array index >= 32000");
        t.arr = t.arr * kArrayDim + i;
    }
    return kOk;
}

int Runner::Read(const RToken& n, const Target& t, RValue& out) {
    bool ok = false;
    switch (t.owner) {
        case kOwnerLocal:
            ok = locals_ && locals_->GetVar(t.ind, t.arr, out);
            break;
        case kOwnerNone:
            ok = rt_.globals.IsDeclared(t.ind) ? rt_.globals.GetVar(t.ind, t.arr, out)
                                               : Instance_GetVar(game_, self_, t.ind, t.arr, out);
            break;
        case kOwnerGlobal:
            ok = rt_.globals.GetVar(t.ind, t.arr, out);
            break;
        case kOwnerNoone:
            ok = false;
            break;
        case kOwnerOther:
            ok = Instance_GetVar(game_, other_, t.ind, t.arr, out);
            break;
        case kOwnerSelf:
            ok = Instance_GetVar(game_, self_, t.ind, t.arr, out);
            break;
        default:
            ok = Owner_GetVar(game_, t.owner, t.ind, t.arr, out);
            break;
    }
    if (ok) return kOk;
    if (rt_.opts.uninitzero) {
        out.setReal(0.0);
        return kOk;
    }
    std::string msg = "Unknown variable " + rt_.VarName_Name(t.ind);
    if (t.arr != 0) msg += " or array index out of bounds";
    return Error(n, msg);
}

bool Runner::Write(const Target& t, const RValue& v) {
    switch (t.owner) {
        case kOwnerLocal:
            if (!locals_) locals_ = std::make_unique<CVariableList>();
            locals_->SetVar(t.ind, t.arr, v);
            return true;
        case kOwnerNone:
            if (rt_.globals.IsDeclared(t.ind)) {
                rt_.globals.SetVar(t.ind, t.arr, v);
                return true;
            }
            return Instance_SetVar(game_, self_, t.ind, t.arr, v);
        case kOwnerGlobal:
            rt_.globals.SetVar(t.ind, t.arr, v);
            return true;
        case kOwnerNoone:
            return false;
        case kOwnerOther:
            return Instance_SetVar(game_, other_, t.ind, t.arr, v);
        case kOwnerSelf:
            return Instance_SetVar(game_, self_, t.ind, t.arr, v);
        default:
            return Owner_SetVar(game_, t.owner, t.ind, t.arr, v);
    }
}

int Runner::ExecAssign(const RToken& n, RValue& result) {
    const RToken& var = n.items[0];
    Target t;
    if (Resolve(var, t) != kOk) return kError;
    if (n.ind == kSymAssign) {
        if (Eval(n.items[1], result) != kOk) return kError;
        if (t.owner == kOwnerNone && t.ind >= kInstanceVarLimit && !rt_.globals.IsDeclared(t.ind)) {
            self_->i_vars.SetVar(t.ind, t.arr, result);
            return kOk;
        }
    } else {
        RValue right;
        if (Eval(n.items[1], right) != kOk) return kError;
        if (t.owner == kOwnerNone && t.ind >= kInstanceVarLimit && !rt_.globals.IsDeclared(t.ind)) {
            // Updating a variable of self in place: the common counter and accumulator case.
            RValue* slot = self_->i_vars.LookupMut(t.ind, t.arr);
            if (slot && slot->isReal() && right.isReal() && (n.ind == kSymPlusAssign || n.ind == kSymMinusAssign)) {
                slot->val += n.ind == kSymPlusAssign ? right.val : -right.val;
                result = *slot;
                return kOk;
            }
        }
        if (Read(var, t, result) != kOk) return kError;
        int32_t op = 0;
        switch (n.ind) {
            case kSymPlusAssign:
                op = kOpPlus;
                break;
            case kSymMinusAssign:
                op = kOpMinus;
                break;
            case kSymMulAssign:
                op = kOpMul;
                break;
            case kSymDivAssign:
                op = kOpDiv;
                break;
            case kSymOrAssign:
                op = kOpBitOr;
                break;
            case kSymAndAssign:
                op = kOpBitAnd;
                break;
            default:
                op = kOpBitXor;
                break;
        }
        if (op == kOpPlus && result.isReal() && right.isReal()) {
            result.val += right.val;
        } else if (!Operator_Binary(rt_, code_, n.position, op, right, result)) {
            return kError;
        }
    }
    if (!Write(t, result)) return Error(n, "Cannot assign to the variable");
    return kOk;
}

int Runner::ExecBlock(const RToken& n, RValue& result) {
    for (const RToken& s : n.items) {
        int r = Exec(s, result);
        if (r != kOk) return r;
    }
    return kOk;
}

int Runner::ExecLoop(const RToken& n, RValue& result) {
    RValue cond;
    switch (n.kind) {
        case kNodeWhile:
            for (;;) {
                if (Eval(n.items[0], cond) != kOk) return kError;
                if (!cond.isReal()) return Error(n, "Boolean expression expected");
                if (cond.val < 0.5) return kOk;
                int r = BodyOutcome(Exec(n.items[1], result));
                if (r == kBreak) return kOk;
                if (r != kOk) return r;
            }
        case kNodeDo:
            for (;;) {
                int r = BodyOutcome(Exec(n.items[0], result));
                if (r == kBreak) return kOk;
                if (r != kOk) return r;
                if (Eval(n.items[1], cond) != kOk) return kError;
                if (!cond.isReal()) return Error(n, "Boolean expression expected");
                if (cond.val >= 0.5) return kOk;
            }
        case kNodeFor: {
            RValue priv;
            int r = Exec(n.items[0], priv);
            if (r != kOk) return r;
            for (;;) {
                if (Eval(n.items[1], cond) != kOk) return kError;
                if (!cond.isReal()) return Error(n, "Expression expected");
                if (cond.val < 0.5) return kOk;
                r = BodyOutcome(Exec(n.items[3], result));
                if (r == kBreak) return kOk;
                if (r != kOk) return r;
                r = Exec(n.items[2], priv);
                if (r != kOk) return r;
            }
        }
        default: {  // repeat
            if (Eval(n.items[0], cond) != kOk) return kError;
            if (!cond.isReal()) return Error(n, "Repeat count must be a number");
            int64_t count = Real_Round(cond.val);
            for (int64_t k = 0; k < count; ++k) {
                int r = BodyOutcome(Exec(n.items[1], result));
                if (r == kBreak) return kOk;
                if (r != kOk) return r;
            }
            return kOk;
        }
    }
}

int Runner::RunWithBody(const RToken& body, CInstance* inst, RValue& result) {
    CInstance* old_self = self_;
    CInstance* old_other = other_;
    self_ = inst;
    other_ = old_self;
    int r = Exec(body, result);
    self_ = old_self;
    other_ = old_other;
    return r;
}

int Runner::ExecWith(const RToken& n, RValue& result) {
    RValue v;
    if (Eval(n.items[0], v) != kOk) return kError;
    if (!v.isReal()) return Error(n, "Object id expected");
    const int32_t owner = Real_RoundInt(v.val);
    const RToken& body = n.items[1];
    auto outcome = [](int r) { return (r == kBreak || r == kContinue) ? kOk : r; };
    switch (owner) {
        case kOwnerLocal:
            return Error(n, "Cannot use local in with statement.");
        case kOwnerGlobal:
            return Error(n, "Cannot use global in with statement.");
        case kOwnerNoone:
            return kOk;
        case kOwnerOther:
            return outcome(RunWithBody(body, other_, result));
        case kOwnerSelf:
        case kOwnerNone:
            return outcome(RunWithBody(body, self_, result));
        default:
            break;
    }
    if (owner >= kFirstInstanceId) {
        CInstance* inst = Instance_FindId(game_, owner);
        if (!inst || inst->i_marked) return kOk;
        return outcome(RunWithBody(body, inst, result));
    }
    if (owner < 0 && owner != kOwnerAll) return kOk;
    std::vector<CInstance*> list;
    Instance_ForEach(game_, owner, [&](CInstance* inst) {
        list.push_back(inst);
        return true;
    });
    for (CInstance* inst : list) {
        if (inst->i_marked) continue;
        int r = RunWithBody(body, inst, result);
        if (r == kBreak) return kOk;
        if (r == kError || r == kExit) return r;
    }
    return kOk;
}

int Runner::ExecSwitch(const RToken& n, RValue& result) {
    RValue v;
    if (Eval(n.items[0], v) != kOk) return kError;
    size_t start = n.items.size();
    RValue label;
    for (size_t k = 1; k < n.items.size(); ++k) {
        const RToken& c = n.items[k];
        if (c.kind == kNodeDefault) {
            start = k + 1;
            break;
        }
        if (c.kind != kNodeCase) continue;
        // A label whose expression fails stops the switch with that error.
        if (Eval(c.items[0], label) != kOk) return kError;
        bool match = (v.isReal() && label.isReal() && v.val == label.val) ||
                     (v.isString() && label.isString() && v.str() == label.str());
        if (match) {
            start = k + 1;
            break;
        }
    }
    for (size_t k = start; k < n.items.size(); ++k) {
        const RToken& c = n.items[k];
        if (c.kind == kNodeCase || c.kind == kNodeDefault) continue;
        int r = Exec(c, result);
        if (r == kBreak) return kOk;
        if (r != kOk) return r;
    }
    return kOk;
}

int Runner::Exec(const RToken& n, RValue& result) {
    switch (n.kind) {
        case kNodeAssign:
            return ExecAssign(n, result);
        case kNodeCall:
            return EvalCall(n, result) == kOk ? kOk : kError;
        case kNodeBlock:
            return ExecBlock(n, result);
        case kNodeIf: {
            RValue cond;
            if (Eval(n.items[0], cond) != kOk) return kError;
            if (!cond.isReal()) return Error(n, "Expression expected");
            if (cond.val >= 0.5) return Exec(n.items[1], result);
            if (n.items.size() > 2) return Exec(n.items[2], result);
            return kOk;
        }
        case kNodeWhile:
        case kNodeDo:
        case kNodeFor:
        case kNodeRepeat:
            return ExecLoop(n, result);
        case kNodeBreak:
            return kBreak;
        case kNodeContinue:
            return kContinue;
        case kNodeExit:
            return kExit;
        case kNodeReturn:
            return Eval(n.items[0], result) == kOk ? kExit : kError;
        case kNodeWith:
            return ExecWith(n, result);
        case kNodeSwitch:
            return ExecSwitch(n, result);
        case kNodeCase:
            return Error(n, "Case statement only allowed inside switch statement.");
        case kNodeDefault:
            return Error(n, "Default statement only allowed inside switch statement.");
        case kNodeVar:
        case kNodeEmpty:
            return kOk;  // a stray ";" does nothing
        case kNodeGlobalVar:
            for (const RToken& c : n.items) rt_.globals.Declare(c.ind);
            return kOk;
        default:
            return Error(n, "Statement expected.");
    }
}

}  // namespace

void Code_Error(ScriptRuntime& rt, const CCode& code, int32_t pos, std::string_view message) {
    if (rt.errflag) return;
    rt.errflag = true;
    rt.errmsg = Code_FormatError(code.i_str, code.i_kind == CCode::kProgram, pos, message);
}

std::string Code_FormatError(const std::string& text, bool program, int32_t pos, std::string_view message) {
    const int32_t len = static_cast<int32_t>(text.size());
    int32_t p = pos < 1 ? 1 : (pos > len ? len : pos);
    int32_t line = 1, column = 0;
    for (int32_t k = 0; k < p && k < len; ++k) {
        unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(k)]);
        if (c == '\r' || (c == '\n' && (k == 0 || text[static_cast<size_t>(k - 1)] != '\r'))) {
            ++line;
            column = 0;
        } else if ((c & 0xC0) != 0x80) {
            // Columns count UTF-16 units, as the text was typed.
            column += c >= 0xF0 ? 2 : 1;
        }
    }
    if (!program) {
        return "Error in expression:" + text + "\r position " + std::to_string(column) + ": " +
               std::string(message);
    }
    size_t from = 0;
    if (p > 1) {
        size_t cr = text.rfind('\r', static_cast<size_t>(p - 2));
        if (cr != std::string::npos) from = cr + 1;
    }
    size_t to = p >= 1 && len > 0 ? text.find('\r', static_cast<size_t>(p - 1)) : std::string::npos;
    std::string linetext = from <= text.size()
                               ? text.substr(from, to == std::string::npos ? std::string::npos : to - from)
                               : std::string();
    return "Error in code at line " + std::to_string(line) + ":\r   " + linetext + "\r" +
           std::string(static_cast<size_t>(column) + 1, ' ') + "^\rat position " + std::to_string(column) +
           ": " + std::string(message);
}

bool Code_Execute(Game& game, CInstance* self, CInstance* other, const CCode& code, RValue& result) {
    ScriptRuntime& rt = game.script;
    rt.errflag = false;
    if (!code.i_compiled) {
        Code_Error(rt, code, 0, "Internal Error: Executing non-compiled code.");
        return false;
    }
    if (code.i_kind == CCode::kConstantExpression) {
        result = code.i_value;
        return true;
    }
    if (!self || !other) {
        Code_Error(rt, code, 0, "Internal Error: Executing code for nil instance.");
        return false;
    }
    Runner run(game, self, other, code);
    const RToken& root = code.i_token;
    if (code.i_kind == CCode::kExpression) return run.Eval(root, result) == kOk;
    if (root.kind == kNodeEmptyProgram) return true;
    if (root.kind != kNodeBlock) {
        Code_Error(rt, code, root.position, "This is not a program.");
        return false;
    }
    return run.Exec(root, result) != kError;
}

bool Code_ExecuteReport(Game& game, CInstance* self, CInstance* other, const CCode& code, RValue& result) {
    if (Code_Execute(game, self, other, code, result)) return true;
    std::string msg = game.script.errmsg;
    game.script.errflag = false;
    Error_ShowAction(game, msg, false);
    return false;
}

bool Code_ExecuteQuiet(Game& game, CInstance* self, CInstance* other, const CCode& code, RValue& result) {
    if (Code_Execute(game, self, other, code, result)) return true;
    result.setString("ERROR");
    return false;
}

bool Script_Call(Game& game, int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* args,
                 bool checkargs, RValue& result) {
    ScriptRuntime& rt = game.script;
    if (!rt.Script_Exists(index)) return false;
    const CScript& s = rt.scripts[static_cast<size_t>(index)];
    RValue* saved_args = rt.args;
    const int32_t saved_count = rt.argcount;
    const std::string* saved_name = rt.scriptname;
    rt.args = args;
    rt.argcount = argc;
    rt.scriptname = &s.name;
    result.setReal(0.0);
    bool ok = Code_ExecuteQuiet(game, self, other, s.s_code, result);
    if (!ok) rt.errmsg = "In script " + s.name + ":\r" + rt.errmsg;
    if (checkargs && rt.opts.argerrors) {
        const int32_t need = s.s_code.i_Args;
        const bool array = s.s_code.i_ArgArray;
        if ((array && argc < need) || (!array && argc != need)) {
            rt.errmsg = "Illegal argument count calling script \"" + s.name + "\".\rScript requires " +
                        (array ? "at least " : "") + std::to_string(need) + " arguments, " +
                        std::to_string(argc) + " have been supplied.";
            rt.errflag = true;
            ok = false;
        }
    }
    rt.args = saved_args;
    rt.argcount = saved_count;
    rt.scriptname = saved_name;
    return ok;
}

bool Instance_GetVar(Game& game, CInstance* inst, int32_t var_ind, int64_t arr_ind, RValue& val) {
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
    if (!b || !b->canset || !b->setter) return false;
    return b->setter(game, inst, arr_ind, val);
}

bool Owner_GetVar(Game& game, int32_t owner, int32_t var_ind, int64_t arr_ind, RValue& val) {
    CInstance* inst = nullptr;
    if (owner >= kFirstInstanceId) {
        inst = Instance_FindId(game, owner);
    } else if (owner >= 0 || owner == kOwnerAll) {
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
    if (owner >= kFirstInstanceId) {
        CInstance* inst = Instance_FindId(game, owner);
        if (!inst || inst->i_marked) return true;
        return Instance_SetVar(game, inst, var_ind, arr_ind, val);
    }
    if (owner < 0 && owner != kOwnerAll) return false;
    bool result = true;
    Instance_ForEach(game, owner, [&](CInstance* i) {
        if (!i->i_marked) result = Instance_SetVar(game, i, var_ind, arr_ind, val);
        return true;
    });
    return result;
}

}  // namespace brindle
