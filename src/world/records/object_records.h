#pragma once
// The records that make up objects: actions, the action lists of events, and objects themselves.
// These are the data read from (and, by the project builder, written to) the game data; running
// them lives in world/actions.h and the event dispatcher.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/value.h"
#include "stream/stream.h"

namespace brindle {

class CCode;

constexpr int32_t kObjectVersion = 430;
constexpr int32_t kEventVersion = 400;
constexpr int32_t kActionVersion = 440;
constexpr int32_t kEventTypes = 12;
constexpr int32_t kActionArgs = 8;

enum ActionKind : int32_t {
    kActNormal = 0,
    kActBegin = 1,
    kActEnd = 2,
    kActElse = 3,
    kActExit = 4,
    kActRepeat = 5,
    kActVariable = 6,
    kActCode = 7,
};

enum ActionExeType : int32_t { kExeNone = 0, kExeFunction = 1, kExeCode = 2 };

// Argument kinds that matter when compiling; every other kind is an expression.
enum ActionArgKind : int32_t {
    kArgConstant = -1,  // after compiling: act_argvalue holds the value
    kArgExpression = 0,
    kArgString = 1,
    kArgStringOrExpression = 2,
    kArgString2 = 15,
};

enum ActWho : int32_t { kWhoSelf = -1, kWhoOther = -2 };

struct CAction {
    int32_t act_libid = 1;
    int32_t act_id = 0;
    int32_t act_kind = kActNormal;
    bool act_userelative = false;
    bool act_isquestion = false;
    bool act_useapplyto = false;
    int32_t act_exetype = kExeNone;
    std::string act_functionname;  // kept so that tools can write the record back
    int32_t act_functionid = -1;
    std::string act_codestring;
    std::shared_ptr<CCode> act_codecode;
    int32_t act_argumentcount = 0;
    std::array<int32_t, kActionArgs> act_argtype{};
    int32_t act_who = kWhoSelf;
    bool act_relative = false;
    std::array<std::string, kActionArgs> act_argstring;
    std::array<RValue, kActionArgs> act_argvalue;
    std::array<std::shared_ptr<CCode>, kActionArgs> act_argcode;
    bool act_isnot = false;

    static CAction Create(int32_t kind);
    // A code action: runs code, no relative, no question, no applies-to, no arguments.
    static CAction CreateCode(std::string code);

    // Reads one action record. A wrong version or an impossible count fails the record (returns
    // false) rather than leaving the rest of the event to be misread.
    bool LoadFromStream(CStream& str);
    void WriteToStream(CStream& str) const;
};

struct CEvent {
    std::vector<CAction> e_actions;

    int32_t Count() const { return static_cast<int32_t>(e_actions.size()); }
    bool Empty() const { return e_actions.empty(); }
    // The action at index, or null outside 0 .. Count() - 1.
    CAction* Action(int32_t index);
    const CAction* Action(int32_t index) const;
    void Clear() { e_actions.clear(); }
    void AddCodeAction(std::string code) { e_actions.push_back(CAction::CreateCode(std::move(code))); }

    bool LoadFromStream(CStream& str);
    void WriteToStream(CStream& str) const;
};

struct CObject {
    int32_t o_spriteindex = -1;
    bool o_solid = false;
    bool o_visible = true;
    int32_t o_depth = 0;
    bool o_persistent = false;
    int32_t o_parent = -1;
    int32_t o_mask = -1;
    // o_events[type][number]; slots up to the highest number ever created, possibly empty.
    std::array<std::vector<CEvent>, kEventTypes> o_events;

    void Clear() { *this = CObject(); }
    // Grows the type's array up to enumb; null for a type outside 0..11 or a negative number.
    CEvent* CreateEvent(int32_t etype, int32_t enumb);
    // The event when it exists and has actions, otherwise null.
    CEvent* GetEventDirect(int32_t etype, int32_t enumb);
    const CEvent* GetEventDirect(int32_t etype, int32_t enumb) const;
    bool HasEventDirect(int32_t etype) const;

    bool LoadFromStream(CStream& str);
    // Writes only events with actions, so a written record reads back to an equal object.
    void WriteToStream(CStream& str) const;
};

// Looks up each function action's function by name. Unknown names keep -1 and are reported
// through report (the runner shows "Failed to locate action function " + name).
using FunctionLookup = std::function<int32_t(std::string_view name)>;
void Event_ResolveFunctions(CEvent& event, const FunctionLookup& find,
                            const std::function<void(const std::string&)>& report);
void Object_ResolveFunctions(CObject& object, const FunctionLookup& find,
                             const std::function<void(const std::string&)>& report);

}  // namespace brindle
