/*
 * Compiles the actions of objects, timelines and triggers into code and runs them against the live
 * world. Action_Compile rewrites variable and code actions into plain code and resolves the
 * function id, then CompileArguments turns each argument into either a constant or a compiled
 * expression. The compile-all stages record the current object, event and action in the world's
 * event state while they work. At run time, WorldActionHost gives the shared action-list runner
 * access to the world. Action_Execute either swaps the argument values into the interpreter for
 * code actions or passes them to scripts, extensions or built-in functions.
 */
#include "world/action_run.h"

#include <array>
#include <cstdio>

#include "game/game.h"
#include "script/errors.h"
#include "script/interpreter.h"
#include "world/actions.h"
#include "world/run.h"

namespace brindle {

namespace {

// Shown at load, before the name, for a function action whose function does not exist.
constexpr const char* kMsgNoActionFunction = "Failed to locate action function ";

// Arguments are evaluated into a list of 7 values for function actions.
constexpr int32_t kFunctionActionArgs = 7;

// Reports through the action error path with no self or other instance attached.
void Fatal(Game& game, const std::string& message) {
    CallContext ctx{game, nullptr, nullptr};
    Error_ShowAction(ctx, message, true);
}

void ShowLoadMessage(Game& game, const std::string& text) {
    if (game.onMessageBox) {
        game.onMessageBox(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Clears the previous error state first, so that errmsg after a failure belongs to this compile.
// Returns null on failure.
std::shared_ptr<CCode> CompileText(Game& game, const std::string& text, bool expression) {
    auto code = std::make_shared<CCode>(text, expression);
    game.script.errflag = false;
    game.script.errmsg.clear();
    if (!code->Compile(game)) return nullptr;
    return code;
}

// A constant argument is returned as it is. An expression argument is evaluated for this
// self/other pair. An argument with neither gives a default RValue.
RValue ArgValue(Game& game, CInstance* self, CInstance* other, const CAction& a, int32_t i) {
    RValue v;
    if (a.act_argtype[static_cast<size_t>(i)] == kArgConstant) return a.act_argvalue[static_cast<size_t>(i)];
    if (const auto& code = a.act_argcode[static_cast<size_t>(i)])
        Code_ExecuteReport(game, self, other, *code, v);
    return v;
}

class WorldActionHost : public ActionHost {
  public:
    explicit WorldActionHost(Game& game) : game_(game) {}
    bool ChangePending() override { return game_.Run_NewRoom.Pending(); }
    void SetCurrentAction(int32_t index) override { game_.world.ev.event_action = index; }
    bool Execute(CInstance* self, CInstance* other, const CAction& a) override {
        return Action_Execute(game_, self, other, a);
    }
    int32_t RepeatCount(CInstance* self, CInstance* other, const CAction& a) override {
        if (a.act_argumentcount < 1) return 0;
        RValue v = ArgValue(game_, self, other, a, 0);
        // A count that is not a real, such as a string, repeats zero times. Reals are rounded to
        // the nearest integer.
        return v.isReal() ? Real_RoundInt(v.val) : 0;
    }
    void ForEachInstanceOf(int32_t obj, const std::function<bool(CInstance*)>& visit) override {
        CRoom* room = game_.world.room;
        if (!room) return;
        const int32_t n = room->Obj_Number_Recursive(obj);
        // Stops early if a visit changed the room, since n and the instance order belong to the
        // old room.
        for (int32_t k = 0; k < n && game_.world.room == room; ++k) {
            CInstance* inst = room->Obj_Instance_Recursive(obj, k);
            // Skips marked instances. A visitor that returns false ends the loop.
            if (inst && !inst->i_marked && !visit(inst)) return;
        }
    }

  private:
    Game& game_;
};

bool CompileArguments(Game& game, CAction& a) {
    for (int32_t i = 0; i < a.act_argumentcount; ++i) {
        auto k = static_cast<size_t>(i);
        std::string& text = a.act_argstring[k];
        int32_t& kind = a.act_argtype[k];
        if (kind == kArgStringOrExpression)
            kind = (!text.empty() && (text[0] == '\'' || text[0] == '"')) ? kArgExpression : kArgString;
        if (kind == kArgString || kind == kArgString2) {
            a.act_argvalue[k] = RValue(text);
            kind = kArgConstant;
        } else {
            auto code = CompileText(game, text, true);
            if (!code) {
                Fatal(game, "COMPILATION ERROR in argument " + std::to_string(i) + "\r" + game.script.errmsg);
                return false;
            }
            // A folded constant expression is stored as a value, so running the action needs no
            // code.
            if (code->i_kind == CCode::kConstantExpression) {
                a.act_argvalue[k] = code->i_value;
                kind = kArgConstant;
            } else {
                a.act_argcode[k] = std::move(code);
                kind = kArgExpression;
            }
        }
        // The source text is not kept after compiling, whatever the argument kind.
        text.clear();
    }
    return true;
}

bool CompileEvent(Game& game, CEvent& event) {
    for (int32_t i = 0; i < event.Count(); ++i) {
        // Records in the world's event state which action of the event is being compiled.
        game.world.ev.event_action = i;
        if (!Action_Compile(game, event.e_actions[static_cast<size_t>(i)])) return false;
    }
    return true;
}

}  // namespace

bool Action_Compile(Game& game, CAction& a) {
    // An empty name gives -1. A negative id from the lookup means no function was found; this is
    // reported, but compiling goes on.
    a.act_functionid = a.act_functionname.empty() ? -1 : game.script.Function_Find(a.act_functionname);
    // Loading goes on; the action then calls nothing.
    if (a.act_exetype == kExeFunction && a.act_functionid < 0)
        ShowLoadMessage(game, std::string(kMsgNoActionFunction) + a.act_functionname);
    std::string code = a.act_codestring;
    // Variable and code actions become plain code. For example, arguments "x" and "5" with
    // relative set give "x += 5". Their arguments now live inside the code, so the count is set to
    // 0 and CompileArguments compiles none of them.
    if (a.act_kind == kActVariable) {
        code = a.act_argstring[0] + (a.act_relative ? " += " : " = ") + a.act_argstring[1];
        a.act_kind = kActNormal;
        a.act_argumentcount = 0;
    } else if (a.act_kind == kActCode) {
        code = a.act_argstring[0];
        a.act_kind = kActNormal;
        a.act_argumentcount = 0;
    }
    if (a.act_exetype == kExeCode) {
        a.act_codecode = CompileText(game, code, false);
        if (!a.act_codecode) {
            Fatal(game, "COMPILATION ERROR in code action\r" + game.script.errmsg);
            return false;
        }
    }
    // Cleared for every action kind, even when it was not used.
    a.act_codestring.clear();
    return CompileArguments(game, a);
}

bool Action_Execute(Game& game, CInstance* self, CInstance* other, const CAction& a) {
    ScriptRuntime& rt = game.script;
    const int32_t savedRelative = rt.relative;
    // relative is on only when the action both allows it and has it set.
    rt.relative = a.act_userelative && a.act_relative ? 1 : 0;
    RValue result;
    if (a.act_exetype == kExeCode) {
        // The shared argument slots are saved before and restored after the code runs, so the
        // caller's argument values come back afterwards.
        const int32_t n = std::min(a.act_argumentcount, kActionArgs);
        std::array<RValue, kActionArgs> saved;
        for (int32_t i = 0; i < n; ++i) saved[static_cast<size_t>(i)] = rt.args[i];
        for (int32_t i = 0; i < n; ++i) rt.args[i] = ArgValue(game, self, other, a, i);
        if (a.act_codecode) Code_ExecuteReport(game, self, other, *a.act_codecode, result);
        for (int32_t i = 0; i < n; ++i) rt.args[i] = saved[static_cast<size_t>(i)];
        rt.relative = savedRelative;
    } else if (a.act_exetype == kExeFunction) {
        std::array<RValue, kMaxArguments> args;
        const int32_t n = std::min(a.act_argumentcount, kFunctionActionArgs);
        for (int32_t i = 0; i < n; ++i) args[static_cast<size_t>(i)] = ArgValue(game, self, other, a, i);
        const int32_t f = a.act_functionid;
        // The id range picks the callee: extensions from kExtensionIndexBase up, then scripts from
        // kScriptIndexBase up (rebased to a script index), then built-ins. Any other id calls
        // nothing and leaves the result at its default.
        if (f >= kExtensionIndexBase) {
            rt.Extension_Call(game, self, other, f, n, args.data(), result);
        } else if (f >= kScriptIndexBase) {
            Script_Call(game, f - kScriptIndexBase, self, other, n, args.data(), true, result);
        } else if (f >= 0 && f < rt.functions.Count()) {
            CallContext ctx{game, self, other};
            rt.functions.At(f).f_routine(ctx, n, args.data(), result);
        }
    } else {
        // An action of any other execution type does nothing and answers false.
        return false;
    }
    const bool answer = RValue_IsTrue(result);
    // act_isnot inverts the truth of the result.
    return a.act_isnot ? !answer : answer;
}

void Action_RunEvent(Game& game, CInstance* self, CInstance* other, const CEvent& event) {
    WorldActionHost host(game);
    Action_RunList(host, self, other, event);
}

bool Trigger_PrepareGame(Game& game) {
    return Trigger_PrepareAll(
        game.records.triggers,
        [&](const std::string& text, std::string& error) {
            // A failed compile passes back its message through error and yields null.
            auto code = CompileText(game, text, false);
            if (!code) error = game.script.errmsg;
            return code;
        },
        // The message names the trigger itself; no event or action header goes before it.
        [&](const std::string& message) { Error_Show(game, message, true); });
}

bool TimeLine_CompileAll(Game& game) {
    TimeLineTable& t = game.records.timelines;
    for (int32_t i = 0; i < t.Count(); ++i) {
        CTimeLine* tl = t.Get(i);
        if (!tl) continue;
        for (int32_t m = 0; m < tl->Count(); ++m) {
            // Each moment is compiled with the timeline's index in the first field and its step as
            // the event number.
            game.world.ev = {i, kTimelineEventType, tl->s_step[static_cast<size_t>(m)], 0};
            if (!CompileEvent(game, *tl->MomentEvent(m))) return false;
        }
    }
    return true;
}

bool Object_CompileAll(Game& game) {
    ObjectList& objects = game.world.objects;
    for (int32_t o = 0; o < objects.Count(); ++o) {
        CObject* obj = objects.Data(o);
        if (!obj) continue;
        game.world.ev.event_object = o;
        for (int32_t t = 0; t < kEventTypes; ++t) {
            auto& list = obj->o_events[static_cast<size_t>(t)];
            for (size_t n = 0; n < list.size(); ++n) {
                game.world.ev.event_type = t;
                // The event number is the event's position within that type's list.
                game.world.ev.event_number = static_cast<int32_t>(n);
                if (!CompileEvent(game, list[n])) return false;
            }
        }
    }
    return true;
}

void LibInit_Run(Game& game) {
    // Compiles and runs each piece before going on to the next. The first compile error is fatal
    // and skips all the pieces after it.
    for (const std::string& text : GameData_LibraryInitCode(game.data)) {
        auto code = CompileText(game, text, false);
        if (!code) {
            Run_Fatal(game, "COMPILATION ERROR in library initialization code\r" + game.script.errmsg);
            return;
        }
        // A freshly created instance serves as both self and other.
        CInstance temp;
        temp.Create(&game, 0, 0, 0, 0);
        RValue result;
        Code_ExecuteReport(game, &temp, &temp, *code, result);
    }
}

void Actions_InstallHooks(Game& game) {
    WorldHooks& h = game.world.hooks;
    h.run_event = Action_RunEvent;
    h.library_init = LibInit_Run;
    game.records.compileAction = Action_Compile;
    // Runs code without the reporting path and hands back the error text instead. The error state
    // is cleared first, so the message comes from this run.
    game.records.runQuiet = [](Game& g, CInstance* inst, const CCode& code, RValue& result,
                               std::string& error) {
        g.script.errflag = false;
        g.script.errmsg.clear();
        if (Code_ExecuteQuiet(g, inst, inst, code, result)) return true;
        error = g.script.errmsg;
        return false;
    };
    // Both lambdas keep a reference to game, so game must outlive every use of these name hooks.
    game.script.timeline_name = [&game](int32_t i) { return game.records.timelines.Name(i); };
    game.script.trigger_name = [&game](int32_t i) { return game.records.triggers.Name(i); };
}

}  // namespace brindle
