#pragma once
// Running an event's action list as a small structured program: blocks, questions with else,
// repeat, exit, and actions applied to self, other or every instance of an object.
//
// The list walker only decides which action runs next; executing one action (arguments, code,
// function calls) and finding the instances an action applies to are the host's. The runner
// implements the host over the live world; tests use a scripted one.
#include <cstdint>
#include <functional>

#include "world/records/object_records.h"

namespace brindle {

struct CInstance;

// Returned instead of an index once the list must stop (exit, or a room or game change pending).
constexpr int32_t kActionEnd = 10000000;

class ActionHost {
  public:
    virtual ~ActionHost() = default;
    // A room change, restart, load or game end is pending.
    virtual bool ChangePending() = 0;
    // The index of the action about to run, for event_action and error messages.
    virtual void SetCurrentAction(int32_t index) = 0;
    // Runs one action for one self/other pair; the result is the answer of a question.
    virtual bool Execute(CInstance* self, CInstance* other, const CAction& action) = 0;
    // The repeat count of a repeat action: its first argument evaluated and rounded.
    virtual int32_t RepeatCount(CInstance* self, CInstance* other, const CAction& action) = 0;
    // Calls visit for every unmarked instance of the object or its descendants, in the room's
    // order, until visit returns false.
    virtual void ForEachInstanceOf(int32_t objindex, const std::function<bool(CInstance*)>& visit) = 0;
};

// Runs the statement that starts at index; returns the index of the next one or kActionEnd.
int32_t Action_RunStatement(ActionHost& host, CInstance* self, CInstance* other, const CEvent& event,
                            int32_t index);
// The index after the statement that starts at index (a question or repeat with what it governs).
int32_t Action_SkipStatement(ActionHost& host, const CEvent& event, int32_t index);
// Runs a whole list from the start.
void Action_RunList(ActionHost& host, CInstance* self, CInstance* other, const CEvent& event);

}  // namespace brindle
