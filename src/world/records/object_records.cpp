/*
 * Reads and writes the version-tagged records of actions, events and objects through CStream, and
 * links function actions to function ids by name. Each LoadFromStream resets its target and runs
 * its reads inside LoadGuarded, so a RecordError or other standard exception becomes false. A
 * failing nested record is rethrown as a RecordError, so the enclosing record fails too. An
 * object's events are addressed by type and number and may leave empty slots, which writing skips.
 */
#include "world/records/object_records.h"

#include <new>

#include "world/records/record_io.h"

namespace brindle {

namespace {

// The smallest action record: twelve words (version, two ids, kind, three flags, exe type,
// argument count, applies-to, relative, not), two empty strings and two empty argument lists.
constexpr int32_t kMinActionBytes = 64;
constexpr int32_t kMinEventBytes = 8;

// Runs body and turns any standard exception into false, so a failing read does not unwind past
// the record; running out of memory is the one exception passed on.
template <typename F>
bool LoadGuarded(F&& body) {
    try {
        body();
        return true;
    } catch (const std::bad_alloc&) {
        throw;  // not a bad record: loading reports it as out of memory
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

CAction CAction::Create(int32_t kind) {
    CAction a;
    a.act_kind = kind;
    return a;
}

CAction CAction::CreateCode(std::string code) {
    CAction a;
    a.act_kind = kActCode;
    a.act_exetype = kExeCode;
    a.act_argstring[0] = std::move(code);
    return a;
}

bool CAction::LoadFromStream(CStream& str) {
    *this = CAction();
    return LoadGuarded([&] {
        Record_ExpectVersion(str, kActionVersion);
        act_libid = str.ReadInteger();
        act_id = str.ReadInteger();
        act_kind = str.ReadInteger();
        act_userelative = str.ReadBoolean();
        act_isquestion = str.ReadBoolean();
        act_useapplyto = str.ReadBoolean();
        act_exetype = str.ReadInteger();
        act_functionname = str.ReadString();
        act_codestring = str.ReadString();
        act_argumentcount = str.ReadInteger();
        // The declared count must lie in 0..8, even though the argument arrays below carry their
        // own counts.
        if (act_argumentcount < 0 || act_argumentcount > kActionArgs)
            throw RecordError("action argument count out of range");
        // Argument types and strings each come with their own count (at least four bytes per item,
        // at most eight); slots past that count keep their defaults.
        int32_t n = Record_ReadBoundedCount(str, 4, kActionArgs);
        for (int32_t i = 0; i < n; ++i) act_argtype[i] = str.ReadInteger();
        act_who = str.ReadInteger();
        act_relative = str.ReadBoolean();
        n = Record_ReadBoundedCount(str, 4, kActionArgs);
        for (int32_t i = 0; i < n; ++i) act_argstring[i] = str.ReadString();
        act_isnot = str.ReadBoolean();
    });
}

void CAction::WriteToStream(CStream& str) const {
    str.WriteInteger(kActionVersion);
    str.WriteInteger(act_libid);
    str.WriteInteger(act_id);
    str.WriteInteger(act_kind);
    str.WriteBoolean(act_userelative);
    str.WriteBoolean(act_isquestion);
    str.WriteBoolean(act_useapplyto);
    str.WriteInteger(act_exetype);
    str.WriteString(act_functionname);
    str.WriteString(act_codestring);
    str.WriteInteger(act_argumentcount);
    // Both arrays are always written in full with count kActionArgs, which the reader accepts
    // because eight is within its limit.
    str.WriteInteger(kActionArgs);
    for (int32_t t : act_argtype) str.WriteInteger(t);
    str.WriteInteger(act_who);
    str.WriteBoolean(act_relative);
    str.WriteInteger(kActionArgs);
    for (const auto& s : act_argstring) str.WriteString(s);
    str.WriteBoolean(act_isnot);
}

CAction* CEvent::Action(int32_t index) {
    return index >= 0 && index < Count() ? &e_actions[static_cast<size_t>(index)] : nullptr;
}

const CAction* CEvent::Action(int32_t index) const {
    return index >= 0 && index < Count() ? &e_actions[static_cast<size_t>(index)] : nullptr;
}

// The action count is checked at 64 bytes per action against what is left: with 200 bytes left, a
// count of 4 fails (256) while 3 passes (192).
bool CEvent::LoadFromStream(CStream& str) {
    Clear();
    bool ok = LoadGuarded([&] {
        Record_ExpectVersion(str, kEventVersion);
        int32_t count = Record_ReadCount(str, kMinActionBytes);
        e_actions.resize(static_cast<size_t>(count));
        for (auto& a : e_actions)
            if (!a.LoadFromStream(str)) throw RecordError("bad action record");
    });
    // A failure part-way leaves some actions loaded, so the event is emptied again and callers
    // never see half an event.
    if (!ok) Clear();
    return ok;
}

void CEvent::WriteToStream(CStream& str) const {
    str.WriteInteger(kEventVersion);
    str.WriteInteger(Count());
    for (const auto& a : e_actions) a.WriteToStream(str);
}

// Growing fills the new slots with empty events: enumb 5 on an empty list gives six slots, five of
// them empty. An existing slot is returned as it is.
CEvent* CObject::CreateEvent(int32_t etype, int32_t enumb) {
    if (etype < 0 || etype >= kEventTypes || enumb < 0) return nullptr;
    auto& list = o_events[static_cast<size_t>(etype)];
    if (static_cast<size_t>(enumb) >= list.size()) list.resize(static_cast<size_t>(enumb) + 1);
    return &list[static_cast<size_t>(enumb)];
}

// Out-of-range slots and empty slots both come back as null, so callers cannot tell a missing
// event from one without actions.
const CEvent* CObject::GetEventDirect(int32_t etype, int32_t enumb) const {
    if (etype < 0 || etype >= kEventTypes || enumb < 0) return nullptr;
    const auto& list = o_events[static_cast<size_t>(etype)];
    if (static_cast<size_t>(enumb) >= list.size()) return nullptr;
    const CEvent& e = list[static_cast<size_t>(enumb)];
    return e.Empty() ? nullptr : &e;
}

CEvent* CObject::GetEventDirect(int32_t etype, int32_t enumb) {
    return const_cast<CEvent*>(static_cast<const CObject*>(this)->GetEventDirect(etype, enumb));
}

bool CObject::HasEventDirect(int32_t etype) const {
    if (etype < 0 || etype >= kEventTypes) return false;
    for (const auto& e : o_events[static_cast<size_t>(etype)])
        if (!e.Empty()) return true;
    return false;
}

bool CObject::LoadFromStream(CStream& str) {
    Clear();
    bool ok = LoadGuarded([&] {
        Record_ExpectVersion(str, kObjectVersion);
        o_spriteindex = str.ReadInteger();
        o_solid = str.ReadBoolean();
        o_visible = str.ReadBoolean();
        o_depth = str.ReadInteger();
        o_persistent = str.ReadBoolean();
        o_parent = str.ReadInteger();
        o_mask = str.ReadInteger();
        // The highest event type present; a negative value reads no types. Each type from 0 up to
        // it is a list of numbered events closed by -1.
        int32_t last = str.ReadInteger();
        if (last >= kEventTypes) throw RecordError("event type out of range");
        for (int32_t type = 0; type <= last; ++type) {
            for (;;) {
                int32_t number = str.ReadInteger();
                if (number == -1) break;
                if (number < 0) throw RecordError("negative event number");
                // Each event slot costs at least one record, which bounds how far a corrupt
                // number can grow the array.
                if (static_cast<int64_t>(number) > Record_Remaining(str) + 1024)
                    throw RecordError("event number larger than the data");
                // Not null here, since type stays below kEventTypes and number is non-negative. A
                // repeated number reuses the slot, and the event's load clears it first, so the
                // later record wins.
                CEvent* e = CreateEvent(type, number);
                if (!e->LoadFromStream(str)) throw RecordError("bad event record");
            }
        }
    });
    // As with CEvent, a partly read object is reset to defaults on failure.
    if (!ok) Clear();
    return ok;
}

void CObject::WriteToStream(CStream& str) const {
    str.WriteInteger(kObjectVersion);
    str.WriteInteger(o_spriteindex);
    str.WriteBoolean(o_solid);
    str.WriteBoolean(o_visible);
    str.WriteInteger(o_depth);
    str.WriteBoolean(o_persistent);
    str.WriteInteger(o_parent);
    str.WriteInteger(o_mask);
    // Every type list is written, even an empty one, each followed by -1, so the reader always
    // walks all twelve types.
    str.WriteInteger(kEventTypes - 1);
    for (const auto& list : o_events) {
        for (size_t n = 0; n < list.size(); ++n) {
            if (list[n].Empty()) continue;
            str.WriteInteger(static_cast<int32_t>(n));
            list[n].WriteToStream(str);
        }
        str.WriteInteger(-1);
    }
}

void Event_ResolveFunctions(CEvent& event, const FunctionLookup& find,
                            const std::function<void(const std::string&)>& report) {
    for (auto& a : event.e_actions) {
        // An empty name leaves the id at -1 without calling find; only actions of the function
        // kind are reported, and only when report is set.
        a.act_functionid = a.act_functionname.empty() ? -1 : find(a.act_functionname);
        if (a.act_exetype == kExeFunction && a.act_functionid < 0 && report)
            report("Failed to locate action function " + a.act_functionname);
    }
}

void Object_ResolveFunctions(CObject& object, const FunctionLookup& find,
                             const std::function<void(const std::string&)>& report) {
    for (auto& list : object.o_events)
        for (auto& e : list) Event_ResolveFunctions(e, find, report);
}

}  // namespace brindle
