// Every piece of a project's code compiled as the game compiles it when it loads, with the game's
// own compiler and nothing run: scripts, the code and arguments of actions, room and instance
// creation code, trigger conditions and library init code. Unknown functions fail here as they
// would at load; unknown variables do not (they may be made while the game runs).
#include <fmt/format.h>

#include <filesystem>
#include <memory>

#include "game/game.h"
#include "kinds/names_json.h"
#include "package_functions.h"
#include "project.h"
#include "project_files.h"
#include "project_internal.h"
#include "project_names.h"
#include "script/code.h"
#include "script/scripts.h"
#include "world/records/object_records.h"
#include "world/records/room_records.h"
#include "world/timelines.h"
#include "world/triggers.h"

namespace brindle::tools {

namespace fs = std::filesystem;

namespace {

// Indexed by the numeric value of ConstantSource: a source below this array's size is looked up
// among the project names of the kind at that position, so the enumerators and this list must keep
// the same order.
constexpr ResourceKind kSourceKinds[] = {
    ResourceKind::kObject,     ResourceKind::kSprite, ResourceKind::kSound,
    ResourceKind::kBackground, ResourceKind::kPath,   ResourceKind::kFont,
    ResourceKind::kTimeline,   ResourceKind::kScript, ResourceKind::kRoom,
};

// Resource names as game code sees them, from the project's names and its triggers' constants.
class NameLookup : public ResourceNameLookup {
  public:
    // Trigger constants are kept by trigger index; an unreadable or missing trigger holds an empty
    // string, so the positions still line up with trigger indices.
    NameLookup(const ProjectNames& names, std::vector<std::string> triggerConstants)
        : names_(names), triggers_(std::move(triggerConstants)) {}
    // Resolves a name to its resource index, or -1 when unknown. Any source at or past the end of
    // kSourceKinds is taken as a trigger constant and searched in order, with empty entries
    // skipped. Example: constants {"", "open"} and the name "open" give 1.
    int32_t FindName(ConstantSource source, std::string_view name) const override {
        const auto s = static_cast<size_t>(source);
        if (s < std::size(kSourceKinds)) return names_.Find(kSourceKinds[s], name).value_or(-1);
        for (size_t i = 0; i < triggers_.size(); ++i)
            if (!triggers_[i].empty() && triggers_[i] == name) return static_cast<int32_t>(i);
        return -1;
    }

  private:
    // Held by reference: the ProjectNames must outlive the lookup.
    const ProjectNames& names_;
    std::vector<std::string> triggers_;
};

// Line and column (from 1, in characters) of a 1-based byte offset; CR LF, LF and CR end lines.
std::pair<int, int> LineColumn(const std::string& text, int32_t pos) {
    int line = 1, column = 1;
    // Only bytes before the position are counted; a position below 1 gives 1:1, and one past the
    // end is clamped to the text's length.
    const size_t end = pos < 1 ? 0 : std::min(text.size(), static_cast<size_t>(pos - 1));
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) {
            ++line;
            column = 1;
        } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

// Line and column of the first occurrence of needle in a project file; 1:1 when not found.
std::string PlaceIn(const fs::path& file, const std::string& needle) {
    std::string text;
    // An unreadable file gives 1:1 instead of an error, so the problem is still reported with the
    // code's own line and column.
    try {
        text = Project_ReadText(file);
    } catch (const BuildError&) {
        return "1:1";
    }
    // Only the first match counts, so a needle that occurs several times points at its first
    // occurrence.
    const size_t at = text.find(needle);
    if (at == std::string::npos) return "1:1";
    // find gives a 0-based index, LineColumn takes a 1-based offset.
    auto [line, column] = LineColumn(text, static_cast<int32_t>(at + 1));
    return fmt::format("{}:{}", line, column);
}

// Compiles project code with one Game prepared as a load would prepare it: extension functions,
// resource names and script slots are set up in the constructor before any Compile. Each problem
// found is appended to the caller's list as one line of text.
class Checker {
  public:
    Checker(const GameFileContents& c, const KindFiles& files, const ProjectNames& names,
            const fs::path& root, std::vector<std::string>& problems)
        : c_(c),
          files_(files),
          names_(names),
          root_(root),
          problems_(problems),
          game_(std::make_unique<Game>()) {
        Script_Init(*game_);
        // Extension package functions become known to the compiler, so calls to them are not
        // reported as unknown functions.
        game_->script.extensions = std::make_shared<PackageFunctions>(c.data.extensionPackages);
        std::vector<std::string> triggerConstants;
        // One constant per trigger slot, in slot order; each record is read from a copy rewound to
        // its start.
        for (const auto& e : c.data.List(ResourceKind::kTrigger).entries) {
            CTrigger t;
            CStream r = e ? e->record : CStream();
            r.SetPosition(0);
            triggerConstants.push_back(e && t.LoadFromStream(r) ? t.i_constname : std::string());
        }
        // The game keeps only a raw pointer to the lookup; lookup_ owns it for the Checker's
        // lifetime.
        lookup_ = std::make_unique<NameLookup>(names, std::move(triggerConstants));
        game_->resourceNames = lookup_.get();
        // Every script slot, empty ones too, gets a CScript, so positions in game_->script.scripts
        // match script indices; an empty slot has exists false and no name.
        for (const auto& e : c.data.List(ResourceKind::kScript).entries) {
            CScript s;
            s.exists = e.has_value();
            if (e) s.name = e->name;
            game_->script.scripts.push_back(std::move(s));
        }
    }

    // Code in a file of its own: the problem names that file and the place in it.
    void InFile(const std::string& text, bool expression, const std::string& file) {
        // The error offset is into text itself, so line and column are within the code, giving
        // e.g. "file:3:7: message".
        if (auto error = Compile(text, expression)) {
            auto [line, column] = LineColumn(text, error->first);
            problems_.push_back(fmt::format("{}:{}:{}: {}", file, line, column, error->second));
        }
    }
    // Code inside a project file: the problem names the file and the place of what holds the code
    // there, what it is, and the place inside the code.
    void InField(const std::string& text, bool expression, const std::string& file, const std::string& needle,
                 const std::string& what) {
        if (auto error = Compile(text, expression)) {
            auto [line, column] = LineColumn(text, error->first);
            problems_.push_back(fmt::format("{}:{}: {}, code line {}, column {}: {}", file,
                                            PlaceIn(root_ / file, needle), what, line, column,
                                            error->second));
        }
    }

    void Scripts();
    void Objects();
    void Rooms();
    void TimeLines();
    void Triggers();
    void LibraryInit();

  private:
    // Compiles one piece with the shared Game; on failure the game's recorded error offset and
    // text are read at once, before the next compile can replace them.
    std::optional<std::pair<int32_t, std::string>> Compile(const std::string& text, bool expression) {
        CCode code(text, expression);
        if (code.Compile(*game_)) return std::nullopt;
        return std::pair{game_->script.errpos, game_->script.errtext};
    }
    void Event(const CEvent& event, const std::string& file, const std::string& needle,
               const std::string& what, const std::string& codeFile);

    const GameFileContents& c_;
    const KindFiles& files_;
    const ProjectNames& names_;
    fs::path root_;
    // The caller's vector: problems are only appended, nothing is cleared.
    std::vector<std::string>& problems_;
    // One Game serves every compile of a check.
    std::unique_ptr<Game> game_;
    std::unique_ptr<NameLookup> lookup_;
};

// Decodes a resource record from a rewound copy of its stream; an empty slot or a record that
// fails to load gives nullopt, which callers skip without a problem.
template <typename Record>
std::optional<Record> Read(const std::optional<ResourceEntry>& e) {
    if (!e) return std::nullopt;
    CStream r = e->record;
    r.SetPosition(0);
    Record rec;
    if (!rec.LoadFromStream(r)) return std::nullopt;
    return rec;
}

void Checker::Event(const CEvent& event, const std::string& file, const std::string& needle,
                    const std::string& what, const std::string& codeFile) {
    for (size_t i = 0; i < event.e_actions.size(); ++i) {
        const CAction& a = event.e_actions[i];
        // Actions are numbered from 1 in labels.
        const std::string at = fmt::format("{}, action {}", what, i + 1);
        if (a.act_kind == kActCode) {
            // The event's own code file is used only when the event is a single code action, so
            // that file holds exactly this code; otherwise the code is reported at the event's
            // place in the project file.
            if (!codeFile.empty() && event.e_actions.size() == 1) {
                InFile(a.act_argstring[0], false, codeFile);
            } else {
                InField(a.act_argstring[0], false, file, needle, at);
            }
            continue;
        }
        // A variable action is compiled as the assignment it performs: name "hp", value "10" and
        // relative give "hp += 10".
        if (a.act_kind == kActVariable) {
            InField(a.act_argstring[0] + (a.act_relative ? " += " : " = ") + a.act_argstring[1], false, file,
                    needle, at);
            continue;
        }
        // Code carried in act_codestring is compiled as statements; the action's arguments are
        // still checked below.
        if (a.act_exetype == kExeCode) InField(a.act_codestring, false, file, needle, at);
        // Stops at the action's argument count and never reads past kActionArgs slots.
        for (int32_t n = 0; n < a.act_argumentcount && n < kActionArgs; ++n) {
            const std::string& arg = a.act_argstring[static_cast<size_t>(n)];
            const int32_t type = a.act_argtype[static_cast<size_t>(n)];
            if (type == 1 || type == 15) continue;  // text, not code
            // Type 2 arguments are compiled only when they begin with a quote; any other,
            // including an empty one, is skipped.
            if (type == 2 && (arg.empty() || (arg[0] != '\'' && arg[0] != '"'))) continue;
            // Arguments are compiled as expressions, and the label numbers them from 1.
            InField(arg, true, file, needle, fmt::format("{}, argument {}", at, n + 1));
        }
    }
}

void Checker::Scripts() {
    const auto& list = c_.data.List(ResourceKind::kScript).entries;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        CStream r = list[i]->record;
        r.SetPosition(0);
        std::string text;
        try {
            // A record whose first integer is not 800 is skipped without a problem, as is one
            // whose stream ends early.
            if (r.ReadInteger() != 800) continue;
            text = r.ReadString();
        } catch (const StreamError&) {
            continue;
        }
        // Problems name the script's .bscript file, with positions relative to the script text.
        InFile(text, false, files_.Where(ResourceKind::kScript, i, ".bscript"));
    }
}

void Checker::Objects() {
    const auto& list = c_.data.List(ResourceKind::kObject).entries;
    for (size_t o = 0; o < list.size(); ++o) {
        const auto obj = Read<CObject>(list[o]);
        if (!obj) continue;
        const std::string file = files_.Where(ResourceKind::kObject, o, ".json");
        const auto& stems = files_.stems[static_cast<size_t>(ResourceKind::kObject)];
        // Every event type and number holding a non-empty event is checked.
        for (int32_t t = 0; t < kEventTypes; ++t) {
            const auto& events = obj->o_events[static_cast<size_t>(t)];
            for (size_t n = 0; n < events.size(); ++n) {
                if (events[n].Empty()) continue;
                // The event's name serves as the JSON needle in quotes, as the label, and to
                // derive its code file name.
                const std::string name = Event_ToName({t, static_cast<int32_t>(n)}, &names_);
                std::string codeFile;
                // A code file counts only when the object has a stem and the file exists in the
                // current ProjectFiles; otherwise codeFile stays empty and problems point into the
                // object's JSON.
                if (o < stems.size() && !stems[o].empty()) {
                    const std::string rel = fmt::format("objects/{}/{}", stems[o], EventCode_FileName(name));
                    if (Files_Exists(root_ / rel)) codeFile = rel;
                }
                Event(events[n], file, "\"" + name + "\"", fmt::format("event {}", name), codeFile);
            }
        }
    }
}

void Checker::Rooms() {
    const auto& list = c_.data.List(ResourceKind::kRoom).entries;
    for (size_t r = 0; r < list.size(); ++r) {
        const auto room = Read<CRoomRecord>(list[r]);
        if (!room) continue;
        const std::string file = files_.Where(ResourceKind::kRoom, r, ".json");
        // The needle is the JSON key, so the place shown is that of the first "code" in the file.
        InField(room->r_code, false, file, "\"code\"", "room creation code");
        // Instances are placed by the first appearance of their id's digits in the file; the label
        // numbers them from 1 and adds the id.
        for (size_t i = 0; i < room->r_instances.size(); ++i)
            InField(room->r_instances[i].initcode, false, file, fmt::format("{}", room->r_instances[i].id),
                    fmt::format("instance {} (id {})", i + 1, room->r_instances[i].id));
    }
}

void Checker::TimeLines() {
    const auto& list = c_.data.List(ResourceKind::kTimeline).entries;
    for (size_t i = 0; i < list.size(); ++i) {
        const auto tl = Read<CTimeLine>(list[i]);
        if (!tl) continue;
        const std::string file = files_.Where(ResourceKind::kTimeline, i, ".json");
        // s_step is read at the same index as s_event, and a needle such as "step": 30 finds that
        // step in the JSON. No code file is passed, so timeline code is always reported inside the
        // JSON.
        for (size_t m = 0; m < tl->s_event.size(); ++m)
            Event(tl->s_event[m], file, fmt::format("\"step\": {}", tl->s_step[m]),
                  fmt::format("step {}", tl->s_step[m]), "");
    }
}

void Checker::Triggers() {
    const auto& list = c_.data.List(ResourceKind::kTrigger).entries;
    for (size_t i = 0; i < list.size(); ++i) {
        // Each readable trigger's condition is compiled as statements, not as an expression.
        const auto t = Read<CTrigger>(list[i]);
        if (t)
            InField(t->i_condition, false, files_.Where(ResourceKind::kTrigger, i, ".json"), "\"condition\"",
                    "condition");
    }
}

void Checker::LibraryInit() {
    std::vector<fs::path> files;
    std::error_code ec;
    // A listing error goes to ec and leaves the list empty or partial; texts without a matching
    // file are then labelled by number.
    for (const ProjectFiles::Entry& e : ProjectFiles_Current().List(root_ / "library_init", &ec))
        if (fs::path(e.name).extension() == ".bscript") files.push_back(root_ / "library_init" / e.name);
    // Sorted by path, so the n-th file in that order names the n-th library init text.
    std::sort(files.begin(), files.end());
    // Texts beyond the number of files are named "library init code i", counting from 0.
    for (size_t i = 0; i < c_.data.libraryInit.size(); ++i)
        InFile(c_.data.libraryInit[i], false,
               i < files.size() ? fmt::format("library_init/{}", files[i].filename().string())
                                : fmt::format("library init code {}", i));
}

}  // namespace

// All checks run on one Checker and so share one Game; problems are appended in the order scripts,
// objects, rooms, timelines, triggers, library init.
void Project_CheckCode(const GameFileContents& c, const KindFiles& files, const ProjectNames& names,
                       const fs::path& root, std::vector<std::string>& problems) {
    Checker check(c, files, names, root, problems);
    check.Scripts();
    check.Objects();
    check.Rooms();
    check.TimeLines();
    check.Triggers();
    check.LibraryInit();
}

}  // namespace brindle::tools
