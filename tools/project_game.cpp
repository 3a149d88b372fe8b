// game.toml: header fields, settings, game information, room order and id counters.
#include <toml.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <variant>

#include "project.h"
#include "project_files.h"
#include "project_internal.h"
#include "project_names.h"
#include "toml_in.h"
#include "toml_out.h"
#include "world/instance.h"
#include "world/records/room_records.h"

namespace brindle::tools {

namespace {

using SettingField = std::variant<bool GameSettings::*, int32_t GameSettings::*>;

// Pairs a TOML key with a settings member; the variant's alternative decides whether it is read
// and written as a boolean or as an integer.
struct SettingKey {
    const char* key;
    SettingField field;
};

// Every plain field of the settings record under its name without the "opt_" prefix, in record
// order. The three pictures are files (settings/*.bmp); the error flags are their two booleans.
const SettingKey kSettingKeys[] = {
    {"fullscreen", &GameSettings::opt_fullscreen},
    {"interpolate", &GameSettings::opt_interpolate},
    {"noborder", &GameSettings::opt_noborder},
    {"showcursor", &GameSettings::opt_showcursor},
    {"scale", &GameSettings::opt_scale},
    {"sizeable", &GameSettings::opt_sizeable},
    {"stayontop", &GameSettings::opt_stayontop},
    {"windowcolor", &GameSettings::opt_windowcolor},
    {"setresolution", &GameSettings::opt_setresolution},
    {"colordepth", &GameSettings::opt_colordepth},
    {"resolution", &GameSettings::opt_resolution},
    {"frequency", &GameSettings::opt_frequency},
    {"nobuttons", &GameSettings::opt_nobuttons},
    {"graphicsflags", &GameSettings::opt_graphicsflags},
    {"noscreensaver", &GameSettings::opt_noscreensaver},
    {"keyfullscreen", &GameSettings::opt_keyfullscreen},
    {"keyinfo", &GameSettings::opt_keyinfo},
    {"keyend", &GameSettings::opt_keyend},
    {"keysaveload", &GameSettings::opt_keysaveload},
    {"keyscreenshot", &GameSettings::opt_keyscreenshot},
    {"closeasesc", &GameSettings::opt_closeasesc},
    {"priority", &GameSettings::opt_priority},
    {"freeze", &GameSettings::opt_freeze},
    {"showprogress", &GameSettings::opt_showprogress},
    {"loadtransparent", &GameSettings::opt_loadtransparent},
    {"loadalpha", &GameSettings::opt_loadalpha},
    {"scaleprogress", &GameSettings::opt_scaleprogress},
    {"showerrors", &GameSettings::opt_showerrors},
    {"logerrors", &GameSettings::opt_logerrors},
    {"aborterrors", &GameSettings::opt_aborterrors},
    {"uninitzero", &GameSettings::opt_uninitzero},
    {"argerrors", &GameSettings::opt_argerrors},
    {"reserved820", &GameSettings::opt_reserved820},
    {"createfirst", &GameSettings::opt_createfirst},
};

// A picture setting: its file name under settings/ and the optional bitmap member it fills. An
// absent file leaves the member as it is; an empty member writes no file.
struct ImageKey {
    const char* file;
    std::optional<Bitmap> GameSettings::*field;
};
const ImageKey kImages[] = {
    {"backimage.bmp", &GameSettings::opt_backimage},
    {"frontimage.bmp", &GameSettings::opt_frontimage},
    {"loadimage.bmp", &GameSettings::opt_loadimage},
};

// Gives fallback when table is not a table or lacks key; a key holding another type makes
// toml::find throw instead of falling back.
template <typename T>
T Get(const toml::value& table, const char* key, T fallback) {
    if (!table.is_table() || !table.contains(key)) return fallback;
    return toml::find<T>(table, key);
}

// A missing section yields a static empty table, so every Get on it returns its fallback and the
// returned reference stays valid.
const toml::value& Sub(const toml::value& root, const char* key) {
    static const toml::value kEmpty = toml::table{};
    if (!root.contains(key)) return kEmpty;
    return toml::find(root, key);
}

// Two lowercase hex digits per byte, high nibble first, 32 characters in all; byte 0xA5 gives
// "a5".
std::string HexGuid(const std::array<uint8_t, 16>& guid) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : guid) {
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 15]);
    }
    return s;
}

std::array<uint8_t, 16> ParseGuid(const std::string& text) {
    std::array<uint8_t, 16> guid{};
    CStream s;
    s.ConvertFromString(text);
    // Accepted only when the text has 32 characters and the stream's conversion back to text
    // equals the input in upper case.
    if (text.size() != 32 || s.ConvertToString() != Upper(text))
        throw BuildError("game.toml: guid must be 32 hex digits");
    // The stream's bytes are copied into the zero-initialised array.
    std::copy(s.Data().begin(), s.Data().end(), guid.begin());
    return guid;
}

// A key missing from the table keeps the member's current value; integers are read as 64-bit and
// cast to 32-bit.
void LoadSettings(const toml::value& t, GameSettings& s) {
    for (const SettingKey& k : kSettingKeys) {
        if (auto b = std::get_if<bool GameSettings::*>(&k.field)) {
            s.** b = Get<bool>(t, k.key, s.**b);
        } else {
            auto i = std::get<int32_t GameSettings::*>(k.field);
            s.*i = static_cast<int32_t>(Get<int64_t>(t, k.key, s.*i));
        }
    }
}

}  // namespace

// Only ASCII a to z change; every other byte, UTF-8 included, passes through.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// game.toml is required; absent sections and keys fall back to defaults or to the values already
// in c. The returned GivenCounters records which id counters the file gave and the room order as
// written.
GivenCounters Project_LoadGame(const std::filesystem::path& dir, GameFileContents& c) {
    const std::filesystem::path file = dir / "game.toml";
    if (!Files_Exists(file)) throw BuildError(file.string() + ": missing");
    const toml::value root = Toml_Parse(file);
    GameData& d = c.data;
    const toml::value& g = Sub(root, "game");
    d.gameId = static_cast<int32_t>(Get<int64_t>(g, "id", 0));
    if (g.contains("guid")) d.guid = ParseGuid(Toml_GetString(g, "guid"));
    d.debug = Get<bool>(g, "debug", false);
    d.flags = static_cast<int32_t>(Get<int64_t>(g, "flags", 0));
    d.dateWord = static_cast<int32_t>(Get<int64_t>(g, "date_word", 0));
    d.timeWord = static_cast<int32_t>(Get<int64_t>(g, "time_word", 0));
    d.libraryName = Toml_GetString(g, "library_name", "");
    d.settingsInfo.version = static_cast<int32_t>(Get<int64_t>(g, "settings_version", kSettingsVersion));
    // A version below kSettingsMinVersion is refused.
    if (d.settingsInfo.version < kSettingsMinVersion)
        throw BuildError("game.toml: settings_version must be at least 800");
    d.lastInstanceId = static_cast<int32_t>(Get<int64_t>(g, "last_instance_id", 100000));
    d.lastTileId = static_cast<int32_t>(Get<int64_t>(g, "last_tile_id", 10000000));
    // Whether each counter was written matters later: only a counter given by the file can draw a
    // warning from IdAssigner.
    GivenCounters given{g.contains("last_instance_id"), g.contains("last_tile_id"), {}};
    d.roomOrder.clear();
    if (!g.contains("room_order")) {
        // Without room_order, the order holds one entry, room index 0.
        given.roomOrder.push_back({0, {}});
    } else {
        for (const toml::value& r : toml::find<std::vector<toml::value>>(g, "room_order")) {
            if (r.is_integer()) {
                // Integers are clamped to the range -1 to INT32_MAX, so -5 becomes -1.
                given.roomOrder.push_back({static_cast<int32_t>(std::clamp<int64_t>(r.as_integer(), -1, INT32_MAX)), {}});
            } else {
                // A string entry is kept as a name with index -1; an entry of any other TOML type
                // makes toml::get throw.
                given.roomOrder.push_back({-1, toml::get<std::string>(r)});
            }
        }
    }

    LoadSettings(Sub(root, "settings"), c.settings);
    for (const ImageKey& img : kImages) {
        std::filesystem::path p = dir / "settings" / img.file;
        // Each picture is optional, but a present file that Bitmap_DecodeBmp rejects stops the
        // load.
        if (!Files_Exists(p)) continue;
        std::string bytes = Project_ReadText(p);
        auto bmp = Bitmap_DecodeBmp(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (!bmp) throw BuildError(p.string() + ": not a BMP picture this tool can read");
        c.settings.*img.field = std::move(bmp);
    }

    const toml::value& i = Sub(root, "info");
    GameInfo& info = d.info;
    // Every info key defaults to the value already in info.
    info.colour = static_cast<int32_t>(Get<int64_t>(i, "colour", info.colour));
    info.inGameWindow = Get<bool>(i, "in_game_window", info.inGameWindow);
    info.caption = Toml_GetString(i, "caption", info.caption);
    info.left = static_cast<int32_t>(Get<int64_t>(i, "left", info.left));
    info.top = static_cast<int32_t>(Get<int64_t>(i, "top", info.top));
    info.width = static_cast<int32_t>(Get<int64_t>(i, "width", info.width));
    info.height = static_cast<int32_t>(Get<int64_t>(i, "height", info.height));
    info.border = Get<bool>(i, "border", info.border);
    info.sizeable = Get<bool>(i, "sizeable", info.sizeable);
    info.stayOnTop = Get<bool>(i, "stay_on_top", info.stayOnTop);
    info.freeze = Get<bool>(i, "freeze", info.freeze);
    // info.rtf is read as it is when present; otherwise info.text keeps its value.
    if (Files_Exists(dir / "info.rtf")) info.text = Project_ReadText(dir / "info.rtf");
    return given;
}

namespace {

// The rooms' instance or tile ids: every id at most once, the missing ones (0) given fresh ids
// from the counter, which ends at or above every id.
class IdAssigner {
  public:
    // counter is a reference to the counter stored in the game data, so Fresh and Finish update it
    // in place; lowest is the smallest id accepted.
    IdAssigner(const char* what, const char* counterKey, int32_t lowest, int32_t& counter, bool given,
               std::vector<std::string>* warnings)
        : what_(what), counterKey_(counterKey), lowest_(lowest), counter_(counter), given_(given),
          warnings_(warnings) {}
    void Take(int32_t id, const std::string& where) {
        // Zero marks an id still to be assigned; Fresh fills it in the second pass.
        if (id == 0) return;
        if (id < lowest_)
            throw BuildError(fmt::format("{}: {} id {} is below {}", where, what_, id, lowest_));
        // used_ maps each id to where it was first seen, so a duplicate error names both places.
        auto [it, fresh] = used_.emplace(id, where);
        if (!fresh) throw BuildError(fmt::format("{}: {} id {} is also used by {}", where, what_, id, it->second));
        // Only a counter the file gave draws a warning, and each assigner warns once at most, for
        // the first id above it.
        if (given_ && id > counter_ && !warned_ && warnings_) {
            warnings_->push_back(fmt::format("game.toml: {} = {} is below the id {} of {}; the game counts on from "
                                             "the highest id in use, so that ids made while it runs never repeat one",
                                             counterKey_, counter_, id, where));
            warned_ = true;
        }
        highest_ = std::max(highest_, id);
    }
    // Called after every id was taken.
    int32_t Fresh() {
        // Raising the counter to the highest taken id first keeps fresh ids above every given one:
        // a counter of 500 with ids up to 505 taken makes the next fresh id 506.
        Finish();
        // Refusing at INT32_MAX keeps the increment from overflowing.
        if (counter_ == INT32_MAX) throw BuildError(fmt::format("game.toml: {} leaves no fresh ids", counterKey_));
        return ++counter_;
    }
    // Also called at the end, so the counter ends at or above the highest id even when no id was
    // fresh.
    void Finish() { counter_ = std::max(counter_, highest_); }

  private:
    const char* what_;
    const char* counterKey_;
    int32_t lowest_;
    int32_t& counter_;
    bool given_;
    std::vector<std::string>* warnings_;
    bool warned_ = false;
    int32_t highest_ = 0;
    std::map<int32_t, std::string> used_;
};

}  // namespace

// Two passes over the rooms: the first takes every existing id from all rooms before any fresh id
// is given out, so a fresh id cannot clash with an id in a later room.
void Project_AssignIds(GameFileContents& c, GivenCounters given, const KindFiles& files,
                       std::vector<std::string>* warnings) {
    GameData& d = c.data;
    auto& rooms = d.resources[static_cast<size_t>(ResourceKind::kRoom)].entries;
    std::vector<std::optional<CRoomRecord>> records(rooms.size());
    // Instance ids start at kFirstInstanceId and tile ids at 1; each assigner writes to its own
    // counter in d.
    IdAssigner instances("instance", "last_instance_id", kFirstInstanceId, d.lastInstanceId, given.lastInstanceId,
                         warnings);
    IdAssigner tiles("tile", "last_tile_id", 1, d.lastTileId, given.lastTileId, warnings);
    for (size_t r = 0; r < rooms.size(); ++r) {
        if (!rooms[r]) continue;
        CStream record = rooms[r]->record;
        record.SetPosition(0);
        CRoomRecord room;
        // An unreadable room is skipped in both passes, and its record stays unchanged.
        if (!room.LoadFromStream(record)) continue;
        const std::string file = files.Where(ResourceKind::kRoom, r, ".json");
        for (size_t i = 0; i < room.r_instances.size(); ++i)
            instances.Take(room.r_instances[i].id, fmt::format("{}: instance {}", file, i));
        for (size_t i = 0; i < room.r_tiles.size(); ++i)
            tiles.Take(room.r_tiles[i].id, fmt::format("{}: tile {}", file, i));
        records[r] = std::move(room);
    }
    // Rooms in index order, each in its own order, so the same project always gets the same ids.
    for (size_t r = 0; r < rooms.size(); ++r) {
        if (!records[r]) continue;
        bool changed = false;
        for (RRoomInstance& inst : records[r]->r_instances) {
            if (inst.id != 0) continue;
            inst.id = instances.Fresh();
            changed = true;
        }
        for (RTile& tile : records[r]->r_tiles) {
            if (tile.id != 0) continue;
            tile.id = tiles.Fresh();
            changed = true;
        }
        // Only rooms that gained an id are rewritten, with the new stream rewound for later
        // readers.
        if (!changed) continue;
        CStream out;
        records[r]->WriteToStream(out);
        out.SetPosition(0);
        rooms[r]->record = std::move(out);
    }
    // Counters end at or above every id even when no room needed a fresh one.
    instances.Finish();
    tiles.Finish();
}

void Project_SaveGame(const GameFileContents& c, const std::filesystem::path& dir, const ProjectNames& names) {
    const GameData& d = c.data;
    TomlOut t;
    t.Comment("Brindle game project: header, settings and game information.");
    t.Table("game");
    t.Key("id", int64_t{d.gameId});
    t.Key("guid", HexGuid(d.guid));
    t.Key("debug", d.debug);
    t.Key("flags", int64_t{d.flags});
    t.Key("date_word", int64_t{d.dateWord});
    t.Key("time_word", int64_t{d.timeWord});
    t.Key("library_name", d.libraryName);
    // A version below the minimum would be refused on load, so kSettingsVersion is written in its
    // place.
    t.Key("settings_version",
          int64_t{d.settingsInfo.version >= kSettingsMinVersion ? d.settingsInfo.version : kSettingsVersion});
    t.Key("last_instance_id", int64_t{d.lastInstanceId});
    t.Key("last_tile_id", int64_t{d.lastTileId});
    // Rooms by name where the name reads back to the same room.
    std::vector<std::string> order;
    for (int32_t r : d.roomOrder) {
        const std::string name = names.SafeName(ResourceKind::kRoom, r);
        // An empty SafeName writes the index as a bare integer, which load reads back as an index;
        // otherwise the quoted name is written.
        order.push_back(name.empty() ? std::to_string(r) : Toml_Quote(name));
    }
    t.Raw("room_order", order);
    t.Table("settings");
    // Keys are written in kSettingKeys order, each in its boolean or integer form.
    for (const SettingKey& k : kSettingKeys) {
        if (auto b = std::get_if<bool GameSettings::*>(&k.field)) {
            t.Key(k.key, c.settings.**b);
        } else {
            t.Key(k.key, int64_t{c.settings.*std::get<int32_t GameSettings::*>(k.field)});
        }
    }
    for (const ImageKey& img : kImages) {
        const auto& bmp = c.settings.*img.field;
        if (!bmp) continue;
        std::vector<uint8_t> bytes = Bitmap_EncodeBmp(*bmp);
        // The settings folder is made only when a picture is written, and directly through
        // std::filesystem.
        std::filesystem::create_directories(dir / "settings");
        Project_WriteText(dir / "settings" / img.file,
                          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    const GameInfo& i = d.info;
    t.Table("info");
    t.Key("colour", int64_t{i.colour});
    t.Key("in_game_window", i.inGameWindow);
    t.Key("caption", i.caption);
    t.Key("left", int64_t{i.left});
    t.Key("top", int64_t{i.top});
    t.Key("width", int64_t{i.width});
    t.Key("height", int64_t{i.height});
    t.Key("border", i.border);
    t.Key("sizeable", i.sizeable);
    t.Key("stay_on_top", i.stayOnTop);
    t.Key("freeze", i.freeze);
    // game.toml is written after the pictures. info.rtf is written only when there is text, and
    // load keeps the default text when the file is absent.
    Project_WriteText(dir / "game.toml", t.Text());
    if (!i.text.empty()) Project_WriteText(dir / "info.rtf", i.text);
}

}  // namespace brindle::tools
