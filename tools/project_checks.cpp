// Checks of a loaded project that the game itself would make only while loading or running: the
// functions that function actions call.
#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "project.h"
#include "package_functions.h"
#include "project_internal.h"
#include "project_names.h"
#include "script/functions.h"
#include "world/records/object_records.h"
#include "world/records/room_records.h"
#include "world/timelines.h"

namespace brindle::tools {

namespace {

// What the game shows when it loads such an action, before the function's name.
constexpr const char* kMsgNoActionFunction = "Failed to locate action function ";

// Function actions pass at most this many of their arguments.
constexpr int32_t kFunctionActionArgs = 7;

// Resolves a called name to its argument count by looking first at the project's scripts, then at
// extension package functions, then at the installed builtins. A script therefore answers before a
// package or builtin function of the same name.
class FunctionNames {
  public:
    explicit FunctionNames(const GameFileContents& c) : packages_(c.data.extensionPackages) {
        // The builtin table is filled only when an installed functions callback exists. Otherwise
        // it stays empty and Known() is false.
        if (Builtins_Installed().functions) Builtins_Installed().functions(builtins_);
        // Null entries are holes in the script list and are skipped.
        for (const auto& e : c.data.resources[static_cast<size_t>(ResourceKind::kScript)].entries)
            if (e) scripts_.push_back(e->name);
    }
    // Project_CheckActions does no checking at all when this is false, since every builtin call
    // would otherwise look unknown.
    bool Known() const { return builtins_.Count() > 0; }
    // The argument count the function takes (-1: any), or nullopt when there is no such function.
    std::optional<int32_t> ArgCount(const std::string& name) const {
        // Scripts accept any number of arguments, so they answer -1.
        if (std::find(scripts_.begin(), scripts_.end(), name) != scripts_.end()) return -1;
        // Find gives a negative id when no package function has that name, and the lookup falls
        // through to the builtins.
        if (const int32_t id = packages_.Find(name); id >= 0) return packages_.ArgCount(id);
        const int32_t f = builtins_.FindBuiltIn(name);
        if (f < 0) return std::nullopt;
        return builtins_.At(f).f_argnumb;
    }

  private:
    FunctionRegistry builtins_;
    std::vector<std::string> scripts_;
    PackageFunctions packages_;
};

// Reports at most one problem per function action, checked in this order: unknown name, more than
// kFunctionActionArgs arguments, then a count that differs from a fixed one. For example, a
// function taking 2 called with 3 gives "takes 2 arguments, the action gives 3". A function
// answering -1 is only held to the limit of 7.
void CheckEvent(const FunctionNames& names, const CEvent& event, const std::string& where,
                std::vector<std::string>& problems) {
    for (size_t i = 0; i < event.e_actions.size(); ++i) {
        const CAction& a = event.e_actions[i];
        if (a.act_exetype != kExeFunction) continue;
        // Actions are numbered from 1 in messages, so the first action is "action 1".
        const std::string at = fmt::format("{}, action {}", where, i + 1);
        const std::optional<int32_t> want = names.ArgCount(a.act_functionname);
        if (!want) {
            problems.push_back(
                fmt::format("{}: no function or script is named \"{}\"; the game shows \"{}{}\" "
                            "when it loads, and the action calls nothing",
                            at, a.act_functionname, kMsgNoActionFunction, a.act_functionname));
        } else if (a.act_argumentcount > kFunctionActionArgs) {
            // Checked before the exact count, so 8 arguments is reported here even for a function
            // that takes any number.
            problems.push_back(
                fmt::format("{}: \"{}\" is given {} arguments; a function action passes at most {}", at,
                            a.act_functionname, a.act_argumentcount, kFunctionActionArgs));
        } else if (*want >= 0 && a.act_argumentcount != *want) {
            // Picks the singular only for exactly one argument: "takes 1 argument", "takes 0
            // arguments".
            problems.push_back(fmt::format("{}: \"{}\" takes {} argument{}, the action gives {}", at,
                                           a.act_functionname, *want, *want == 1 ? "" : "s",
                                           a.act_argumentcount));
        }
    }
}

// Decodes a record from a local stream rewound to its start. It returns nullopt when
// LoadFromStream fails, and every caller then skips that resource without a message.
template <typename Record>
std::optional<Record> ReadRecord(const ResourceEntry& e) {
    CStream record = e.record;
    record.SetPosition(0);
    Record r;
    if (!r.LoadFromStream(record)) return std::nullopt;
    return r;
}

}  // namespace

// Names a resource for messages as "folder/stem.ext" when its stem is known, e.g.
// "objects/obj_ball.json". Otherwise it falls back to the folder and index, e.g. "objects 3".
std::string KindFiles::Where(ResourceKind kind, size_t index, std::string_view ext) const {
    const auto& list = stems[static_cast<size_t>(kind)];
    const std::string folder(Project_KindFolder(kind));
    if (index < list.size() && !list[index].empty()) return fmt::format("{}/{}{}", folder, list[index], ext);
    return fmt::format("{} {}", folder, index);
}

// Object events are addressed by type t and number n and named through Event_ToName. Timeline
// events are labelled with their step value rather than their position.
void Project_CheckActions(const GameFileContents& c, const KindFiles& files, const ProjectNames& projectNames,
                          std::vector<std::string>& problems) {
    const FunctionNames names(c);
    // Nothing is checked unless builtins were installed.
    if (!names.Known()) return;
    const auto& objects = c.data.resources[static_cast<size_t>(ResourceKind::kObject)].entries;
    for (size_t o = 0; o < objects.size(); ++o) {
        if (!objects[o]) continue;
        const std::optional<CObject> obj = ReadRecord<CObject>(*objects[o]);
        if (!obj) continue;
        for (size_t t = 0; t < obj->o_events.size(); ++t)
            for (size_t n = 0; n < obj->o_events[t].size(); ++n)
                CheckEvent(names, obj->o_events[t][n],
                           fmt::format("{}: event {}", files.Where(ResourceKind::kObject, o, ".json"),
                                       Event_ToName({static_cast<int32_t>(t), static_cast<int32_t>(n)},
                                                    &projectNames)),
                           problems);
    }
    const auto& timelines = c.data.resources[static_cast<size_t>(ResourceKind::kTimeline)].entries;
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (!timelines[i]) continue;
        const std::optional<CTimeLine> tl = ReadRecord<CTimeLine>(*timelines[i]);
        if (!tl) continue;
        // s_event and s_step are read as parallel lists: moment m runs s_event[m] at step
        // s_step[m].
        for (size_t m = 0; m < tl->s_event.size(); ++m)
            CheckEvent(
                names, tl->s_event[m],
                fmt::format("{}: step {}", files.Where(ResourceKind::kTimeline, i, ".json"), tl->s_step[m]),
                problems);
    }
}

namespace {

// Collects messages for resource indexes that point at nothing, appending to the caller's problem
// list.
class RefCheck {
  public:
    RefCheck(const GameFileContents& c, std::vector<std::string>& problems) : c_(c), problems_(problems) {}
    // A reference to a resource of kind: -1 (or below) is none, else the resource must exist.
    void Ref(ResourceKind kind, int32_t index, const std::string& where, const char* field) {
        // Any negative index means no reference and passes. For example, a sprite of 5 when only
        // three sprites exist gives "sprite 5: there is no <kind name> 5".
        if (index < 0) return;
        const auto& list = c_.data.List(kind).entries;
        // An index passes only when it is inside the list and that slot is not a hole.
        if (static_cast<size_t>(index) < list.size() && list[static_cast<size_t>(index)]) return;
        problems_.push_back(
            fmt::format("{}: {} {}: there is no {} {}", where, field, index, ResourceKind_Name(kind), index));
    }
    // Only actions with act_useapplyto set have act_who checked. A negative act_who passes like
    // any other "none".
    void Actions(const CEvent& e, const std::string& where) {
        for (size_t i = 0; i < e.e_actions.size(); ++i)
            if (e.e_actions[i].act_useapplyto)
                Ref(ResourceKind::kObject, e.e_actions[i].act_who, fmt::format("{}, action {}", where, i + 1),
                    "who");
    }

  private:
    const GameFileContents& c_;
    std::vector<std::string>& problems_;
};

// The chain of parents from object o; a chain that comes back to an object is a cycle.
void CheckParents(const std::vector<std::optional<CObject>>& objects, size_t o, const std::string& where,
                  const ProjectNames& names, std::vector<std::string>& problems) {
    // The chain starts at o itself. The walk stops at a negative parent, a parent past the list,
    // or a parent whose record is missing or unreadable.
    std::vector<int32_t> chain{static_cast<int32_t>(o)};
    for (int32_t p = objects[o]->o_parent;
         p >= 0 && static_cast<size_t>(p) < objects.size() && objects[static_cast<size_t>(p)];
         p = objects[static_cast<size_t>(p)]->o_parent) {
        // A chain that returns to o is reported with the full path. For example, 0 -> 1 -> 0 is
        // printed with names where known. Each object on a cycle reports it from its own walk, so
        // a two-object cycle gives two messages.
        if (p == static_cast<int32_t>(o)) {
            std::string path;
            for (int32_t x : chain) {
                // An object with no safe name appears in the path by its index.
                const std::string n = names.SafeName(ResourceKind::kObject, x);
                path += (n.empty() ? std::to_string(x) : n) + " -> ";
            }
            const std::string n = names.SafeName(ResourceKind::kObject, p);
            problems.push_back(fmt::format("{}: parent: the parents form a cycle ({}{})", where, path,
                                           n.empty() ? std::to_string(p) : n));
            return;
        }
        // When a chain enters a cycle that o is not on, this walk stops quietly; the objects on
        // that cycle report it themselves.
        if (std::find(chain.begin(), chain.end(), p) != chain.end())
            return;  // a cycle further up: reported there
        chain.push_back(p);
    }
}

}  // namespace

void Project_CheckReferences(const GameFileContents& c, const KindFiles& files, const ProjectNames& names,
                             std::vector<std::string>& problems) {
    RefCheck ref(c, problems);
    const auto& objects = c.data.List(ResourceKind::kObject).entries;
    // Decoded up front, aligned with the entries, so CheckParents can follow parents across
    // records. Holes and undecodable records stay nullopt.
    std::vector<std::optional<CObject>> records(objects.size());
    for (size_t o = 0; o < objects.size(); ++o)
        if (objects[o]) records[o] = ReadRecord<CObject>(*objects[o]);
    for (size_t o = 0; o < records.size(); ++o) {
        if (!records[o]) continue;
        const CObject& obj = *records[o];
        const std::string where = files.Where(ResourceKind::kObject, o, ".json");
        ref.Ref(ResourceKind::kSprite, obj.o_spriteindex, where, "sprite");
        ref.Ref(ResourceKind::kSprite, obj.o_mask, where, "mask");
        // A parent index past the list is reported here, while CheckParents simply stops at it.
        ref.Ref(ResourceKind::kObject, obj.o_parent, where, "parent");
        CheckParents(records, o, where, names, problems);
        for (size_t t = 0; t < obj.o_events.size(); ++t) {
            for (size_t n = 0; n < obj.o_events[t].size(); ++n) {
                // Empty events are skipped, so a collision with a missing object is reported only
                // when that event holds something.
                if (obj.o_events[t][n].Empty()) continue;
                const std::string ev =
                    fmt::format("{}: event {}", where,
                                Event_ToName({static_cast<int32_t>(t), static_cast<int32_t>(n)}, &names));
                // For collision events the event number is itself an object index, checked like
                // any other reference.
                if (t == 4)  // collision: the number is the other object
                    ref.Ref(ResourceKind::kObject, static_cast<int32_t>(n), ev, "object");
                ref.Actions(obj.o_events[t][n], ev);
            }
        }
    }
    const auto& rooms = c.data.List(ResourceKind::kRoom).entries;
    for (size_t r = 0; r < rooms.size(); ++r) {
        if (!rooms[r]) continue;
        const std::optional<CRoomRecord> room = ReadRecord<CRoomRecord>(*rooms[r]);
        if (!room) continue;
        const std::string where = files.Where(ResourceKind::kRoom, r, ".json");
        // Background layers and views are numbered from 0 in messages, while instances and tiles
        // are numbered from 1 and also show their id.
        for (size_t i = 0; i < room->r_background.size(); ++i)
            ref.Ref(ResourceKind::kBackground, room->r_background[i].index,
                    fmt::format("{}: background layer {}", where, i), "index");
        for (size_t i = 0; i < room->r_view.size(); ++i)
            ref.Ref(ResourceKind::kObject, room->r_view[i].index, fmt::format("{}: view {}", where, i),
                    "follow");
        for (size_t i = 0; i < room->r_instances.size(); ++i)
            ref.Ref(ResourceKind::kObject, room->r_instances[i].objectindex,
                    fmt::format("{}: instance {} (id {})", where, i + 1, room->r_instances[i].id), "object");
        for (size_t i = 0; i < room->r_tiles.size(); ++i)
            ref.Ref(ResourceKind::kBackground, room->r_tiles[i].index,
                    fmt::format("{}: tile {} (id {})", where, i + 1, room->r_tiles[i].id), "background");
    }
    // Timeline actions are checked for their "who" object only. Their function calls are covered
    // by Project_CheckActions.
    const auto& timelines = c.data.List(ResourceKind::kTimeline).entries;
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (!timelines[i]) continue;
        const std::optional<CTimeLine> tl = ReadRecord<CTimeLine>(*timelines[i]);
        if (!tl) continue;
        for (size_t m = 0; m < tl->s_event.size(); ++m)
            ref.Actions(
                tl->s_event[m],
                fmt::format("{}: step {}", files.Where(ResourceKind::kTimeline, i, ".json"), tl->s_step[m]));
    }
}

}  // namespace brindle::tools
