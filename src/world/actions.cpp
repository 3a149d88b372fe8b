/*
 * Walks an event's action list as a small structured program. Action_RunStatement looks at the
 * action at an index, hands blocks, repeats and questions to their helpers, and returns the index
 * after everything it consumed, or kActionEnd. Action_SkipStatement finds that same next index
 * without running anything, so an untaken branch or a finished repeat body can be stepped over.
 * After each action runs, the code checks host.ChangePending and turns a pending change into
 * kActionEnd, which stops the whole list.
 */
#include "world/actions.h"

namespace brindle {

namespace {

// There is no bounds check here; every caller tests the index against event.Count() first.
const CAction& At(const CEvent& event, int32_t i) {
    return event.e_actions[static_cast<size_t>(i)];
}

// Runs one action with its applies-to choice. For questions applied to an object the answer is
// true unless some instance answers false; the first false answer stops the loop.
bool RunApplied(ActionHost& host, CInstance* self, CInstance* other, const CAction& a) {
    // An action that is not applied to others runs with self as self. A "who" of other swaps the
    // pair, so the other instance runs it with this one as its other.
    if (!a.act_useapplyto || a.act_who == kWhoSelf) return host.Execute(self, other, a);
    if (a.act_who == kWhoOther) return host.Execute(other, self, a);
    // A negative "who" that is neither self nor other runs nothing and counts as a true answer.
    if (a.act_who < 0) return true;
    bool answer = true;
    host.ForEachInstanceOf(a.act_who, [&](CInstance* inst) {
        if (host.ChangePending()) return false;
        bool r = host.Execute(inst, other, a);
        // Results of actions that are not questions are ignored, so every instance gets to run
        // them.
        if (a.act_isquestion && !r) {
            answer = false;
            return false;
        }
        return true;
    });
    return answer;
}

// i is the begin action. Nested blocks are consumed whole by Action_RunStatement, so the first end
// action reached here is the matching one. A list that runs out before an end gives kActionEnd.
int32_t RunBlock(ActionHost& host, CInstance* self, CInstance* other, const CEvent& event, int32_t i) {
    int32_t j = i + 1;
    for (;;) {
        if (j >= event.Count()) return kActionEnd;
        if (At(event, j).act_kind == kActEnd) return j + 1;
        j = Action_RunStatement(host, self, other, event, j);
        if (j == kActionEnd || host.ChangePending()) return kActionEnd;
    }
}

int32_t RunRepeat(ActionHost& host, CInstance* self, CInstance* other, const CEvent& event, int32_t i) {
    host.SetCurrentAction(i);
    // The count is evaluated once. With a count of zero or less the body never runs and is only
    // skipped.
    int32_t count = host.RepeatCount(self, other, At(event, i));
    for (int32_t k = 0; k < count; ++k) {
        if (Action_RunStatement(host, self, other, event, i + 1) == kActionEnd) return kActionEnd;
        if (host.ChangePending()) return kActionEnd;
    }
    // Example: a repeat at 4 whose body is a block spanning 5 to 8 runs that block count times and
    // then returns 9.
    return Action_SkipStatement(host, event, i + 1);
}

int32_t RunQuestion(ActionHost& host, CInstance* self, CInstance* other, const CEvent& event, int32_t i) {
    host.SetCurrentAction(i);
    bool answer = RunApplied(host, self, other, At(event, i));
    if (host.ChangePending()) return kActionEnd;
    int32_t r = answer ? Action_RunStatement(host, self, other, event, i + 1)
                       : Action_SkipStatement(host, event, i + 1);
    // An else right after the governed statement takes the opposite branch. Example: a false
    // question at 2 with its body at 3 and an else at 4 skips 3 and then runs the statement at 5.
    if (r >= event.Count() || At(event, r).act_kind != kActElse) return r;
    return answer ? Action_SkipStatement(host, event, r + 1)
                  : Action_RunStatement(host, self, other, event, r + 1);
}

}  // namespace

int32_t Action_RunStatement(ActionHost& host, CInstance* self, CInstance* other, const CEvent& event,
                            int32_t i) {
    if (i < 0 || i >= event.Count() || host.ChangePending()) return kActionEnd;
    const CAction& a = At(event, i);
    // Begin and repeat are handled before the question flag is looked at.
    if (a.act_kind == kActBegin) return RunBlock(host, self, other, event, i);
    if (a.act_kind == kActRepeat) return RunRepeat(host, self, other, event, i);
    if (a.act_isquestion) return RunQuestion(host, self, other, event, i);
    // This is set before the exit test, so an exit is recorded as the current action too.
    host.SetCurrentAction(i);
    if (a.act_kind == kActExit) return kActionEnd;
    RunApplied(host, self, other, a);
    return host.ChangePending() ? kActionEnd : i + 1;
}

int32_t Action_SkipStatement(ActionHost& host, const CEvent& event, int32_t i) {
    if (i < 0 || i >= event.Count() || host.ChangePending()) return kActionEnd;
    const CAction& a = At(event, i);
    if (a.act_kind == kActBegin) {
        int32_t j = i + 1;
        for (;;) {
            if (j >= event.Count()) return kActionEnd;
            if (At(event, j).act_kind == kActEnd) return j + 1;
            j = Action_SkipStatement(host, event, j);
            if (j == kActionEnd) return kActionEnd;
        }
    }
    if (a.act_isquestion || a.act_kind == kActRepeat) return Action_SkipStatement(host, event, i + 1);
    return i + 1;
}

void Action_RunList(ActionHost& host, CInstance* self, CInstance* other, const CEvent& event) {
    int32_t index = 0;
    while (index < event.Count()) index = Action_RunStatement(host, self, other, event, index);
}

}  // namespace brindle
