// Checks of a loaded project that the game itself would make only while loading or running: the
// functions that function actions call.
#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "project.h"
#include "project_internal.h"
#include "script/functions.h"
#include "world/records/object_records.h"
#include "world/timelines.h"

namespace brindle::tools {

namespace {

// What the game shows when it loads such an action, before the function's name.
constexpr const char* kMsgNoActionFunction = "Failed to locate action function ";

// Function actions pass at most this many of their arguments.
constexpr int32_t kFunctionActionArgs = 7;

class FunctionNames {
  public:
    explicit FunctionNames(const GameFileContents& c) {
        if (Builtins_Installed().functions) Builtins_Installed().functions(builtins_);
        for (const auto& e : c.data.resources[static_cast<size_t>(ResourceKind::kScript)].entries)
            if (e) scripts_.push_back(e->name);
    }
    bool Known() const { return builtins_.Count() > 0; }
    // The argument count the function takes (-1: any), or nullopt when there is no such function.
    std::optional<int32_t> ArgCount(const std::string& name) const {
        if (std::find(scripts_.begin(), scripts_.end(), name) != scripts_.end()) return -1;
        const int32_t f = builtins_.FindBuiltIn(name);
        if (f < 0) return std::nullopt;
        return builtins_.At(f).f_argnumb;
    }

  private:
    FunctionRegistry builtins_;
    std::vector<std::string> scripts_;
};

void CheckEvent(const FunctionNames& names, const CEvent& event, const std::string& where,
                std::vector<std::string>& warnings) {
    for (size_t i = 0; i < event.e_actions.size(); ++i) {
        const CAction& a = event.e_actions[i];
        if (a.act_exetype != kExeFunction) continue;
        const std::string at = fmt::format("{}, action {}", where, i + 1);
        const std::optional<int32_t> want = names.ArgCount(a.act_functionname);
        if (!want) {
            warnings.push_back(fmt::format("{}: no function or script is named \"{}\"; the game shows \"{}{}\" "
                                           "when it loads, and the action calls nothing",
                                           at, a.act_functionname, kMsgNoActionFunction, a.act_functionname));
        } else if (a.act_argumentcount > kFunctionActionArgs) {
            warnings.push_back(fmt::format("{}: \"{}\" is given {} arguments; a function action passes at most {}",
                                           at, a.act_functionname, a.act_argumentcount, kFunctionActionArgs));
        } else if (*want >= 0 && a.act_argumentcount != *want) {
            warnings.push_back(fmt::format("{}: \"{}\" takes {} argument{}, the action gives {}", at,
                                           a.act_functionname, *want, *want == 1 ? "" : "s",
                                           a.act_argumentcount));
        }
    }
}

template <typename Record>
std::optional<Record> ReadRecord(const ResourceEntry& e) {
    CStream record = e.record;
    record.SetPosition(0);
    Record r;
    if (!r.LoadFromStream(record)) return std::nullopt;
    return r;
}

}  // namespace

std::string KindFiles::Where(ResourceKind kind, size_t index, std::string_view ext) const {
    const auto& list = stems[static_cast<size_t>(kind)];
    const std::string folder(Project_KindFolder(kind));
    if (index < list.size() && !list[index].empty()) return fmt::format("{}/{}{}", folder, list[index], ext);
    return fmt::format("{} {}", folder, index);
}

void Project_CheckActions(const GameFileContents& c, const KindFiles& files, std::vector<std::string>& warnings) {
    const FunctionNames names(c);
    if (!names.Known()) return;
    const auto& objects = c.data.resources[static_cast<size_t>(ResourceKind::kObject)].entries;
    for (size_t o = 0; o < objects.size(); ++o) {
        if (!objects[o]) continue;
        const std::optional<CObject> obj = ReadRecord<CObject>(*objects[o]);
        if (!obj) continue;
        for (size_t t = 0; t < obj->o_events.size(); ++t)
            for (size_t n = 0; n < obj->o_events[t].size(); ++n)
                CheckEvent(names, obj->o_events[t][n],
                           fmt::format("{}: event {}/{}", files.Where(ResourceKind::kObject, o, ".json"), t, n),
                           warnings);
    }
    const auto& timelines = c.data.resources[static_cast<size_t>(ResourceKind::kTimeline)].entries;
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (!timelines[i]) continue;
        const std::optional<CTimeLine> tl = ReadRecord<CTimeLine>(*timelines[i]);
        if (!tl) continue;
        for (size_t m = 0; m < tl->s_event.size(); ++m)
            CheckEvent(names, tl->s_event[m],
                       fmt::format("{}: step {}", files.Where(ResourceKind::kTimeline, i, ".json"), tl->s_step[m]),
                       warnings);
    }
}

}  // namespace brindle::tools
