// Objects, rooms, time lines and triggers: "KIND/STEM.json" holds one record in its text form
// (kinds/records_json.h), its references given by name or index (kinds/names_json.h). An object's
// event may keep its code in "objects/STEM/EVENT.bscript". A record whose text form would not
// write back the same bytes stays raw.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "kinds/names_json.h"
#include "kinds/records_json.h"
#include "line_ends.h"
#include "parsed_files.h"
#include "project.h"
#include "project_files.h"
#include "toml_out.h"

namespace brindle::tools {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Line and column (from 1, columns in characters) of byte at of text.
std::string LineColumnOf(const std::string& text, size_t at) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return fmt::format("{}:{}", line, column);
}

// Line and column of the first occurrence of needle in text; 1:1 when absent.
std::string LineColumn(const std::string& text, const std::string& needle) {
    const size_t at = needle.empty() ? std::string::npos : text.find(needle);
    return LineColumnOf(text, at == std::string::npos ? 0 : at);
}

// The library's message without its tag and its own count of the place: "[json.exception.
// parse_error.101] parse error at line 1, column 9: syntax error ..." -> "syntax error ...".
std::string JsonMessage(const nlohmann::json::exception& e) {
    std::string m = e.what();
    const size_t tag = m.find("] ");
    if (m.starts_with("[json.exception.") && tag != std::string::npos) m.erase(0, tag + 2);
    if (m.starts_with("parse error")) {
        const size_t colon = m.find(": ");
        if (colon != std::string::npos) m.erase(0, colon + 2);
    }
    return m;
}

// The code files of an object's events, "objects/STEM/EVENT.bscript".
EventCode ReadEventCode(const ResourceFiles& files) {
    EventCode code;
    const fs::path dir = files.dir / files.stem;
    std::error_code ec;
    if (ProjectFiles_Current().TypeOf(dir, &ec, false) != ProjectFiles::Type::kFolder) return code;
    for (const ProjectFiles::Entry& e : ProjectFiles_Current().List(dir, &ec)) {
        const std::string& file = e.name;
        const std::string event = EventCode_EventOf(file);
        if (event.empty())
            throw BuildError(
                fmt::format("{}:1:1: not an event's code file (EVENT.bscript)", (dir / file).string()));
        code[event] = Project_ReadCode(dir / file);
    }
    return code;
}

template <typename Record>
struct LogicKind {
    Record (*fromJson)(const json&);
    json (*toJson)(const Record&);
    void (*readNames)(json&, const ProjectNames&, const EventCode&);
    void (*writeNames)(json&, const ProjectNames&, EventCode*);
    bool eventCode;  // events may keep their code in files of their own
};

template <typename Record>
class JsonCodec : public ResourceCodec {
  public:
    explicit JsonCodec(LogicKind<Record> kind) : kind_(kind) {}

    // Every fault of the file is reported (up to kMaxFileProblems), one a line.
    CStream Build(const ResourceFiles& files) const override {
        const auto path = files.Path(".json");
        const std::string text = Project_ReadText(path);
        Record rec;
        KindProblems problems;
        std::string last;  // the fault that ended the reading
        try {
            std::optional<json> kept = ParsedFiles_TakeJson(path);
            json j = kept ? std::move(*kept) : json::parse(text);
            // The resource's place in its folder's list, read when the folder was listed.
            if (j.is_object()) j.erase("index");
            const EventCode code = kind_.eventCode ? ReadEventCode(files) : EventCode{};
            if (files.names) kind_.readNames(j, *files.names, code);
            rec = kind_.fromJson(j);
        } catch (const json::parse_error& e) {
            throw BuildError(
                fmt::format("{}:{}: {}", path.string(), LineColumnAt(text, e.byte), JsonMessage(e)));
        } catch (const json::exception& e) {
            last = fmt::format("{}:1:1: {}", path.string(), JsonMessage(e));
        } catch (const KindTooMany& e) {
            last = fmt::format("{}: {}", path.string(), e.what());
        } catch (const KindError& e) {
            last = fmt::format("{}:{}: {}", path.string(), LineColumn(text, e.near), e.what());
        }
        std::string all;
        for (const KindError& e : problems.List())
            all += fmt::format("{}:{}: {}\n", path.string(), LineColumn(text, e.near), e.what());
        if (!all.empty() || !last.empty()) throw BuildError(all + (last.empty() ? "" : last + "\n"));
        CStream record;
        rec.WriteToStream(record);
        return record;
    }

    bool Dump(const ResourceFiles& files, CStream& record) const override {
        Record rec;
        if (!rec.LoadFromStream(record) || record.Remaining() != 0) return false;
        const json plain = kind_.toJson(rec);
        if (!WritesBack(plain, {}, record)) return false;
        json named = plain;
        EventCode code;
        if (files.names) kind_.writeNames(named, *files.names, kind_.eventCode ? &code : nullptr);
        // A name or code file that would not read back the same keeps the plain form.
        if (!files.names || !WritesBack(named, code, record, files.names)) {
            named = plain;
            code.clear();
        }
        if (files.numbered) named["index"] = files.index;
        std::string text;
        try {
            text = named.dump(2) + "\n";
        } catch (const json::exception&) {
            return false;  // text that is not UTF-8: the record stays raw
        }
        Project_WriteText(files.Path(".json"), text);
        if (!code.empty()) {
            const fs::path dir = files.dir / files.stem;
            fs::create_directories(dir);
            for (const auto& [event, text] : code) Project_WriteText(dir / EventCode_FileName(event), text);
        }
        return true;
    }

  private:
    // nlohmann counts the byte at fault as read: the place is the byte before byte.
    static std::string LineColumnAt(const std::string& text, size_t byte) {
        return LineColumnOf(text, std::min(text.size(), byte > 0 ? byte - 1 : 0));
    }

    bool WritesBack(const json& j, const EventCode& code, const CStream& record,
                    const ProjectNames* names = nullptr) const {
        CStream again;
        try {
            json copy = j;
            if (names) kind_.readNames(copy, *names, code);
            kind_.fromJson(copy).WriteToStream(again);
        } catch (const KindError&) {
            return false;
        } catch (const json::exception&) {
            return false;
        }
        return again.Data() == record.Data();
    }

    LogicKind<Record> kind_;
};

void ObjectNamesIn(json& j, const ProjectNames& n, const EventCode& code) {
    Names_ReadObject(j, n, code);
}
void RoomNamesIn(json& j, const ProjectNames& n, const EventCode&) {
    Names_ReadRoom(j, n);
}
void TimeLineNamesIn(json& j, const ProjectNames& n, const EventCode&) {
    Names_ReadTimeLine(j, n);
}
void NoNamesIn(json&, const ProjectNames&, const EventCode&) {}
void RoomNamesOut(json& j, const ProjectNames& n, EventCode*) {
    Names_WriteRoom(j, n);
}
void TimeLineNamesOut(json& j, const ProjectNames& n, EventCode*) {
    Names_WriteTimeLine(j, n);
}
void NoNamesOut(json&, const ProjectNames&, EventCode*) {}

}  // namespace

void Kinds_RegisterLogic() {
    Project_RegisterCodec(ResourceKind::kObject,
                          std::make_unique<JsonCodec<CObject>>(LogicKind<CObject>{
                              Object_FromJson, Object_ToJson, ObjectNamesIn, Names_WriteObject, true}));
    Project_RegisterCodec(ResourceKind::kRoom,
                          std::make_unique<JsonCodec<CRoomRecord>>(LogicKind<CRoomRecord>{
                              Room_FromJson, Room_ToJson, RoomNamesIn, RoomNamesOut, false}));
    Project_RegisterCodec(ResourceKind::kTimeline,
                          std::make_unique<JsonCodec<CTimeLine>>(LogicKind<CTimeLine>{
                              TimeLine_FromJson, TimeLine_ToJson, TimeLineNamesIn, TimeLineNamesOut, false}));
    Project_RegisterCodec(ResourceKind::kTrigger,
                          std::make_unique<JsonCodec<CTrigger>>(LogicKind<CTrigger>{
                              Trigger_FromJson, Trigger_ToJson, NoNamesIn, NoNamesOut, false}));
}

}  // namespace brindle::tools
