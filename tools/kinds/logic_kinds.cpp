// Objects, rooms, time lines and triggers: "KIND/STEM.json" holds one record in its text form
// (kinds/records_json.h). A record whose text form would not write back the same bytes stays raw.
#include <fmt/format.h>

#include "kinds/records_json.h"
#include "project.h"

namespace brindle::tools {

namespace {

template <typename Record, auto ToJson, auto FromJson>
class JsonCodec : public ResourceCodec {
  public:
    CStream Build(const ResourceFiles& files) const override {
        const auto path = files.Path(".json");
        Record rec;
        try {
            rec = FromJson(nlohmann::json::parse(Project_ReadText(path)));
        } catch (const nlohmann::json::exception& e) {
            throw BuildError(fmt::format("{}: {}", path.string(), e.what()));
        } catch (const KindError& e) {
            throw BuildError(fmt::format("{}: {}", path.string(), e.what()));
        }
        CStream record;
        rec.WriteToStream(record);
        return record;
    }

    bool Dump(const ResourceFiles& files, CStream& record) const override {
        Record rec;
        if (!rec.LoadFromStream(record) || record.Remaining() != 0) return false;
        const nlohmann::json j = ToJson(rec);
        CStream again;
        try {
            FromJson(j).WriteToStream(again);
        } catch (const KindError&) {
            return false;
        }
        if (again.Data() != record.Data()) return false;
        Project_WriteText(files.Path(".json"), j.dump(2) + "\n");
        return true;
    }
};

}  // namespace

void Kinds_RegisterLogic() {
    Project_RegisterCodec(ResourceKind::kObject,
                          std::make_unique<JsonCodec<CObject, Object_ToJson, Object_FromJson>>());
    Project_RegisterCodec(ResourceKind::kRoom,
                          std::make_unique<JsonCodec<CRoomRecord, Room_ToJson, Room_FromJson>>());
    Project_RegisterCodec(ResourceKind::kTimeline,
                          std::make_unique<JsonCodec<CTimeLine, TimeLine_ToJson, TimeLine_FromJson>>());
    Project_RegisterCodec(ResourceKind::kTrigger,
                          std::make_unique<JsonCodec<CTrigger, Trigger_ToJson, Trigger_FromJson>>());
}

}  // namespace brindle::tools
