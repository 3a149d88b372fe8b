// The general routines the dispatch loop falls back on: assignments the fast paths leave, with
// statements and calls. Each does what the tree interpreter does for the same node.
#include "game/game.h"
#include "script/functions.h"
#include "script/interpreter.h"
#include "script/vm_support.h"
#include "world/instances.h"

namespace brindle::vm::detail {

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
    const ScriptArgsScope call(rt, args.slots, argc, &s.name);
    rt.args_written = 0;
    out.setReal(0.0);
    rt.errflag = false;
    bool ok;
    if (ProfileSink* profile = f.game.world.profile) [[unlikely]] {
        const int64_t start = Profile_NowNs();
        ok = Run(f.game, f.self, f.other, s.s_code, code, out);
        profile->OnScript(static_cast<int32_t>(&s - f.rt.scripts.data()), Profile_NowNs() - start);
    } else {
        ok = Run(f.game, f.self, f.other, s.s_code, code, out);
    }
    if (!ok) {
        out.setString("ERROR");
        rt.errmsg = "In script " + s.name + ":\r" + rt.errmsg;
    }
    const CCode& c = s.s_code;
    const bool counted = !rt.opts.argerrors || (c.i_ArgArray ? argc >= c.i_Args : argc == c.i_Args);
    if (!counted && !Script_CheckArgs(rt, s, argc)) ok = false;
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

bool CaseMatches(const RValue& v, const RValue& label) {
    return (v.isReal() && label.isReal() && v.val == label.val) ||
           (v.isString() && label.isString() && v.str() == label.str());
}

}  // namespace brindle::vm::detail
