/*
 * Turns the name-based JSON of objects, rooms and time lines into the index-based JSON that
 * records_json.cpp reads, and turns it back. Reading looks up each text reference in ProjectNames
 * and reports a miss through Kind_Report, leaving -1 so the rest of the file can still be checked.
 * Writing swaps an integer for a name only when ProjectNames gives one. Objects also merge their
 * event map and their per-event code files into one {type, number, actions} list, and on writing
 * move plain code events back out into EventCode. Code file names and event names convert by
 * swapping one colon for one dot.
 */
#include "kinds/names_json.h"

#include <fmt/format.h>

#include "kinds/records_json.h"
#include "toml_out.h"

namespace brindle::tools {

using nlohmann::json;

namespace {

// A reference given as a name becomes the index of the resource of that kind with that name.
void ReadRef(json& obj, const char* key, ResourceKind kind, const ProjectNames& names,
             const std::string& what) {
    // Entries that are not objects, and references already given as numbers, pass through
    // untouched for the record reader to judge.
    if (!obj.is_object()) return;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return;
    const std::string name = it->get<std::string>();
    std::string why;
    const std::optional<int32_t> index = names.Find(kind, name, &why);
    // Kind_Report throws when no KindProblems is collecting. Otherwise the key gets -1 and reading
    // goes on, so later faults are still found.
    if (!index)
        Kind_Report(KindError(fmt::format("{}: field \"{}\": {}", what, key, why), "\"" + name + "\""));
    *it = index.value_or(-1);
}

void WriteRef(json& obj, const char* key, ResourceKind kind, const ProjectNames& names) {
    auto it = obj.find(key);
    // Only integers are renamed. An empty name from SafeName leaves the number as it is.
    if (it == obj.end() || !it->is_number_integer()) return;
    const std::string name = names.SafeName(kind, it->get<int32_t>());
    if (!name.empty()) *it = name;
}

// Each action's "who": "self", "other" or an object's name, as well as -1, -2 or an index.
void ReadActions(json& actions, const ProjectNames& names, const std::string& what) {
    if (!actions.is_array()) return;
    for (json& a : actions) {
        if (!a.is_object()) continue;
        auto it = a.find("who");
        if (it != a.end() && it->is_string()) {
            // "self" and "other" are matched before any lookup, so an object with either name can
            // only be referred to by its number.
            if (*it == "self")
                *it = -1;
            else if (*it == "other")
                *it = -2;
            else
                ReadRef(a, "who", ResourceKind::kObject, names, what);
        }
    }
}

void WriteActions(json& actions, const ProjectNames& names) {
    if (!actions.is_array()) return;
    for (json& a : actions) {
        if (!a.is_object() || !a.contains("who")) continue;
        // The index is copied before renaming so it can be put back by the check below.
        const json index = a["who"];
        WriteRef(a, "who", ResourceKind::kObject, names);
        // Reading the text "self" or "other" back would give -1 or -2 rather than this object's
        // index, so the number is kept.
        if (a["who"] == "self" || a["who"] == "other") a["who"] = index;  // an object of that name
    }
}

json EventEntry(const EventId& id, json actions) {
    return json{{"type", id.type}, {"number", id.number}, {"actions", std::move(actions)}};
}

// One event keyed by name: a list of actions, or a text that is one code action. Null (the fault
// noted) for an event that cannot be read.
json NamedEvent(const std::string& key, const json& value, const ProjectNames& names) {
    std::string why;
    const std::optional<EventId> id = Event_FromName(key, &names, why);
    if (!id) {
        Kind_Report(KindError("object: " + why, "\"" + key + "\""));
        return nullptr;
    }
    // A text becomes a one-action list {"code": text}, the short form that Action_FromJson reads
    // as a code action.
    if (value.is_string()) return EventEntry(*id, json::array({json{{"code", value}}}));
    if (!value.is_array()) {
        Kind_Report(
            KindError(fmt::format("object: event \"{}\" must be a list of actions or a text of code", key),
                      "\"" + key + "\""));
        return nullptr;
    }
    return EventEntry(*id, value);
}

void AddEvent(json& list, json event) {
    // Null marks an event whose fault was already reported. Dropping it lets the other events
    // still be checked.
    if (!event.is_null()) list.push_back(std::move(event));
}

// Matches only the short form that Action_ToJson writes for a plain code action: one action
// holding nothing but a "code" text.
bool IsPlainCode(const json& actions) {
    return actions.is_array() && actions.size() == 1 && actions[0].is_object() && actions[0].size() == 1 &&
           actions[0].contains("code") && actions[0]["code"].is_string();
}

}  // namespace

void Names_ReadObject(json& j, const ProjectNames& names, const EventCode& code) {
    if (!j.is_object()) throw KindError("object: expected an object");
    ReadRef(j, "sprite", ResourceKind::kSprite, names, "object");
    ReadRef(j, "mask", ResourceKind::kSprite, names, "object");
    ReadRef(j, "parent", ResourceKind::kObject, names, "object");
    json list = json::array();
    auto it = j.find("events");
    // Events keyed by name are resolved one by one. Any other value, such as a list already
    // numbered, is copied as it is for Object_FromJson to check.
    if (it != j.end() && it->is_object()) {
        for (auto ev = it->begin(); ev != it->end(); ++ev)
            AddEvent(list, NamedEvent(ev.key(), ev.value(), names));
    } else if (it != j.end()) {
        list = *it;
    }
    for (const auto& [event, text] : code) {
        // Keys are compared as text. On a clash the JSON entry is kept and the code file is
        // skipped.
        if (it != j.end() && it->is_object() && it->contains(event)) {
            Kind_Report(KindError(fmt::format("object: event \"{}\" is given both here and in {}", event,
                                              EventCode_FileName(event)),
                                  "\"" + event + "\""));
            continue;
        }
        // Code file text takes the same path as an event given as text in the JSON.
        AddEvent(list, NamedEvent(event, json(text), names));
    }
    // The list may be a non-array value copied from the input, so it is checked before walking it.
    if (list.is_array()) {
        for (json& ev : list)
            if (ev.is_object() && ev.contains("actions")) ReadActions(ev["actions"], names, "object event");
    }
    // An object with neither an "events" key nor code files gets no "events" key, and
    // Object_FromJson reads that as no events.
    if (it != j.end() || !code.empty()) j["events"] = list;
}

void Names_WriteObject(json& j, const ProjectNames& names, EventCode* code) {
    WriteRef(j, "sprite", ResourceKind::kSprite, names);
    WriteRef(j, "mask", ResourceKind::kSprite, names);
    WriteRef(j, "parent", ResourceKind::kObject, names);
    auto it = j.find("events");
    if (it == j.end()) return;
    json byName = json::object();
    for (json& ev : *it) {
        // Entries come from Object_ToJson, which gives each one an integer type and number.
        const EventId id{ev["type"].get<int32_t>(), ev["number"].get<int32_t>()};
        const std::string name = Event_ToName(id, &names);
        json& actions = ev["actions"];
        WriteActions(actions, names);
        // An event moves to a code file only when the caller asked for files and the text is valid
        // UTF-8. Any other event stays in the JSON under its name.
        if (code && IsPlainCode(actions) && Toml_ValidUtf8(actions[0]["code"].get<std::string>())) {
            (*code)[name] = actions[0]["code"].get<std::string>();
        } else {
            byName[name] = actions;
        }
    }
    // byName is empty when there were no events or when every event moved to a file; the key is
    // then removed.
    if (byName.empty()) {
        j.erase("events");
    } else {
        j["events"] = byName;
    }
}

struct RoomRef {
    const char* list;
    const char* key;
    ResourceKind kind;
};
// Each room list is paired with the key, inside its entries, that names a resource, and with the
// kind to look it up in. The same table drives both reading and writing.
constexpr RoomRef kRoomRefs[] = {{"backgrounds", "index", ResourceKind::kBackground},
                                 {"views", "follow", ResourceKind::kObject},
                                 {"instances", "object", ResourceKind::kObject},
                                 {"tiles", "background", ResourceKind::kBackground}};

void Names_ReadRoom(json& j, const ProjectNames& names) {
    if (!j.is_object()) return;
    for (const RoomRef& r : kRoomRefs) {
        auto it = j.find(r.list);
        if (it == j.end() || !it->is_array()) continue;
        for (json& e : *it) ReadRef(e, r.key, r.kind, names, fmt::format("room {}", r.list));
    }
}

void Names_WriteRoom(json& j, const ProjectNames& names) {
    for (const RoomRef& r : kRoomRefs) {
        auto it = j.find(r.list);
        if (it == j.end()) continue;
        for (json& e : *it) WriteRef(e, r.key, r.kind, names);
    }
}

void Names_ReadTimeLine(json& j, const ProjectNames& names) {
    // A missing or non-array "moments" is left for TimeLine_FromJson to report.
    if (!j.is_object() || !j.contains("moments") || !j["moments"].is_array()) return;
    for (json& m : j["moments"])
        if (m.is_object() && m.contains("actions")) ReadActions(m["actions"], names, "time line moment");
}

void Names_WriteTimeLine(json& j, const ProjectNames& names) {
    if (!j.contains("moments")) return;
    for (json& m : j["moments"])
        if (m.contains("actions")) WriteActions(m["actions"], names);
}

std::string EventCode_FileName(const std::string& event) {
    std::string file = event;
    const size_t colon = file.find(':');
    // Only the first colon changes: "step:begin" becomes "step.begin.bscript".
    if (colon != std::string::npos) file[colon] = '.';
    return file + ".bscript";
}

std::string EventCode_EventOf(const std::string& fileName) {
    constexpr std::string_view ext = ".bscript";
    // A name that does not end in ".bscript", or is nothing but ".bscript", yields "".
    if (fileName.size() <= ext.size() || fileName.compare(fileName.size() - ext.size(), ext.size(), ext) != 0)
        return {};
    std::string event = fileName.substr(0, fileName.size() - ext.size());
    const size_t dot = event.find('.');
    // Only the first dot turns back into a colon, the reverse of EventCode_FileName.
    if (dot != std::string::npos) event[dot] = ':';
    return event;
}

}  // namespace brindle::tools
