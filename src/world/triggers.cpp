/*
 * Reads and writes trigger records and the trigger section, compiles the trigger conditions, and
 * runs the checks for one moment of a step. A section is the version, a count, then one compressed
 * block per trigger number holding an exists flag and, when it is set, the record; an empty number
 * is stored as an empty position, so numbers keep their place. Checking asks TriggerHost for the
 * objects with the event, walks their instances, runs the condition and performs the event.
 */
#include "world/triggers.h"

#include <new>

#include "world/records/record_io.h"

namespace brindle {

// Reads in the same order WriteToStream writes: version, name, condition, moment, constant name.
bool CTrigger::LoadFromStream(CStream& str) {
    Clear();
    try {
        Record_ExpectVersion(str, kTriggerVersion);
        i_name = str.ReadString();
        i_condition = str.ReadString();
        i_moment = str.ReadInteger();
        i_constname = str.ReadString();
        return true;
    } catch (const std::bad_alloc&) {
        throw;  // not a bad record: loading reports it as out of memory
    } catch (const std::exception&) {
        // Clears the fields already read before the failure, so a bad record never leaves a
        // half-filled trigger.
        Clear();
        return false;
    }
}

void CTrigger::WriteToStream(CStream& str) const {
    str.WriteInteger(kTriggerVersion);
    str.WriteString(i_name);
    str.WriteString(i_condition);
    str.WriteInteger(i_moment);
    str.WriteString(i_constname);
}

}  // namespace brindle

namespace brindle {

namespace {
constexpr int32_t kEventTrigger = 11;
constexpr int32_t kEventStep = 3;
}  // namespace

CTrigger* TriggerTable::Get(int32_t n) {
    // Null for a negative number, one at or past the end, or an empty position.
    return n >= 0 && n < Count() && items_[static_cast<size_t>(n)] ? &*items_[static_cast<size_t>(n)]
                                                                   : nullptr;
}

const CTrigger* TriggerTable::Get(int32_t n) const {
    // Reuses the non-const lookup; nothing is changed through the cast pointer.
    return const_cast<TriggerTable*>(this)->Get(n);
}

std::string TriggerTable::Name(int32_t n) const {
    return Exists(n) ? Get(n)->i_name : "<Deleted>";
}

int32_t TriggerTable::FindConstName(std::string_view name) const {
    for (int32_t n = 0; n < Count(); ++n)
        if (Exists(n) && Get(n)->i_constname == name) return n;
    return -1;
}

void TriggerTable::Set(int32_t n, std::optional<CTrigger> t) {
    // A number past the end grows the table with empty positions in between: Set(5, t) on a table
    // of 2 gives 6 positions, with 2 to 4 empty.
    if (n < 0) return;
    if (n >= Count()) items_.resize(static_cast<size_t>(n) + 1);
    items_[static_cast<size_t>(n)] = std::move(t);
}

bool Trigger_LoadSection(CStream& str, TriggerTable& table) {
    table.Clear();
    try {
        Record_ExpectVersion(str, kTriggerVersion);
        int32_t n = Record_ReadCount(str, 4);
        for (int32_t i = 0; i < n; ++i) {
            CStream block = str.ReadStreamC();
            // A false flag keeps this number empty, and the block holds no record.
            if (!block.ReadBoolean()) {
                table.Set(i, std::nullopt);
                continue;
            }
            CTrigger t;
            // One bad record fails the whole section; the triggers loaded before it stay in the
            // table.
            if (!t.LoadFromStream(block)) return false;
            table.Set(i, std::move(t));
        }
        return true;
    } catch (const std::bad_alloc&) {
        throw;  // not a bad record: loading reports it as out of memory
    } catch (const std::exception&) {
        return false;
    }
}

void Trigger_WriteSection(CStream& str, const TriggerTable& table) {
    str.WriteInteger(kTriggerVersion);
    str.WriteInteger(table.Count());
    for (int32_t i = 0; i < table.Count(); ++i) {
        CStream block;
        block.WriteBoolean(table.Exists(i));
        // An empty position writes only the false flag.
        if (table.Exists(i)) table.Get(i)->WriteToStream(block);
        str.WriteStreamC(block);
    }
}

bool Trigger_PrepareAll(TriggerTable& table, const ProgramCompiler& compile,
                        const std::function<void(const std::string&)>& fatal) {
    for (int32_t n = 0; n < table.Count(); ++n) {
        CTrigger* t = table.Get(n);
        if (!t) continue;
        std::string error;
        // Overwrites any earlier code, with null when compiling fails.
        t->i_code = compile(t->i_condition, error);
        if (!t->i_code) {
            // Triggers after the failing one are not compiled and keep whatever code they had.
            fatal("COMPILATION ERROR in condition of trigger " + t->i_name + "\r" + error);
            return false;
        }
    }
    return true;
}

void Trigger_Check(const TriggerTable& table, TriggerHost& host, int32_t moment) {
    // Trigger events come before the step event of the same moment, and the step event's number is
    // the moment itself.
    Trigger_CheckConditions(table, host, moment);
    for (int32_t obj : host.ObjectsWithEvent(kEventStep, moment))
        host.ForEachInstanceOf(obj, [&](CInstance* inst) { host.PerformEvent(inst, kEventStep, moment); });
}

void Trigger_CheckConditions(const TriggerTable& table, TriggerHost& host, int32_t moment) {
    for (int32_t n = 0; n < table.Count(); ++n) {
        const CTrigger* t = table.Get(n);
        // Only triggers of this moment; the trigger event's number is the trigger's number n.
        if (!t || t->i_moment != moment) continue;
        for (int32_t obj : host.ObjectsWithEvent(kEventTrigger, n)) {
            host.ForEachInstanceOf(obj, [&](CInstance* inst) {
                RValue result;
                std::string error;
                // A failed run is reported and the walk goes on with the next instance. Only a
                // true result performs the event.
                if (!host.RunCondition(inst, *t, result, error))
                    host.ReportError("ERROR in trigger " + t->i_name + "\r\n" + error);
                else if (RValue_IsTrue(result))
                    host.PerformEvent(inst, kEventTrigger, n);
            });
        }
    }
}

bool LibInit_Load(CStream& str, std::vector<std::string>& code) {
    code.clear();
    try {
        Record_ExpectVersion(str, 500);
        int32_t n = Record_ReadCount(str, 4);
        for (int32_t i = 0; i < n; ++i) code.push_back(str.ReadString());
        return true;
    } catch (const std::bad_alloc&) {
        throw;  // not a bad record: loading reports it as out of memory
    } catch (const std::exception&) {
        // A partly read list is dropped, so a failure leaves no code pieces.
        code.clear();
        return false;
    }
}

void LibInit_Write(CStream& str, const std::vector<std::string>& code) {
    str.WriteInteger(500);
    str.WriteLength(code.size());
    for (const auto& c : code) str.WriteString(c);
}

}  // namespace brindle
