#pragma once
// The game-data container and its loading sequence.
//
// The game data is a block appended to an executable, starting at or after kGameDataSearchStart:
// two marker words, the decoding words W0/W1, the header version (xor a mask from the markers),
// then the body decoded in place. The header holds the settings, a graphics library file (read
// and discarded here) and a table-scrambled block with sixteen sections in fixed order.
//
// Reading keeps every resource record as its own block (GameData) until the subsystem that owns
// the resource kind reads it; constants, included files, settings, the game information, the
// library init code and the room order are read here.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/datafile.h"
#include "game/settings.h"
#include "script/constants.h"
#include "stream/stream.h"

namespace brindle {

struct Game;
class LoadUI;

constexpr uint32_t kGameDataSearchStart = 3800004;
constexpr uint32_t kMarkerCheck = 0xF7140067;
constexpr int32_t kHeaderVersion = 810;

// Resource kinds in the order of their sections (sections 2 and 4 to 12).
enum class ResourceKind : int {
    kTrigger,
    kSound,
    kSprite,
    kBackground,
    kPath,
    kScript,
    kFont,
    kTimeline,
    kObject,
    kRoom,
};
constexpr int kResourceKindCount = 10;
std::string_view ResourceKind_Name(ResourceKind kind);  // "trigger", "sound", ... "room"
int ResourceKind_Section(ResourceKind kind);            // 2, 4, 5, ... 12

// One entry of a resource list. `record` holds the owner's record bytes (everything after the
// exists flag and, except for triggers, the name), positioned at 0.
struct ResourceEntry {
    std::string name;
    CStream record;
};

// Entry i is the resource with index i; an empty slot is a hole (the index does not exist).
struct ResourceList {
    std::vector<std::optional<ResourceEntry>> entries;
    bool Exists(int32_t index) const {
        return index >= 0 && static_cast<size_t>(index) < entries.size() && entries[index].has_value();
    }
    // "<undefined>" for an index that does not exist.
    std::string_view Name(int32_t index) const;
};

// The game information shown with F1 (section 14).
struct GameInfo {
    int32_t colour = 0xFFFFE1;
    bool inGameWindow = false;
    std::string caption = "Game Information";
    int32_t left = -1, top = -1;
    int32_t width = 600, height = 400;
    bool border = true;
    bool sizeable = true;
    bool stayOnTop = false;
    bool freeze = true;
    std::string text;  // rich text (RTF)

    void LoadFromStream(CStream& str);
    void SaveToStream(CStream& str) const;
    bool operator==(const GameInfo&) const = default;
};

// Everything the container holds, as read (and as the builder writes it).
struct GameData {
    // Header
    int32_t dateWord = 0;
    bool debug = false;
    int32_t timeWord = 0;
    SettingsRecordInfo settingsInfo;
    std::string libraryName;
    // Section block prologue
    int32_t flags = 0;
    int32_t gameId = 0;
    std::array<uint8_t, 16> guid{};
    // Section 1: each package record's bytes, from its version word through its contents block.
    std::vector<CStream> extensionPackages;
    // Sections 2, 4-12
    std::array<ResourceList, kResourceKindCount> resources;
    int32_t lastInstanceId = 100000;
    int32_t lastTileId = 10000000;
    // Section 14, 15, 16
    GameInfo info;
    std::vector<std::string> libraryInit;  // as stored, empty strings included
    std::vector<int32_t> roomOrder;

    ResourceList& List(ResourceKind k) { return resources[static_cast<size_t>(k)]; }
    const ResourceList& List(ResourceKind k) const { return resources[static_cast<size_t>(k)]; }
};

// The library init code to run at game start: the non-empty strings, in order.
std::vector<std::string> GameData_LibraryInitCode(const GameData& data);

struct LoadFailure {
    std::string message;  // shown in a plain message box; empty when silent
    bool silent = false;  // the check word did not match: end the program without a message
    // A message shown before `message` (the extension section's own), empty when none.
    std::string preceding;
};

inline constexpr std::string_view kMsgCannotRead = "Error: Cannot read the game file.";
inline constexpr std::string_view kMsgNotValid = "Error: Not a valid game file.";
inline constexpr std::string_view kMsgWrongVersion = "Error: Wrong version number.";
inline constexpr std::string_view kMsgResourceData = "Error: Error in resource data.";
inline constexpr std::string_view kMsgExtensions = "Error in loading extension packages.";
inline constexpr std::string_view kMsgCorrupted = "Failed to load the game data. File seems corrupted.";

// Everything read from one container, before it is handed to a Game.
struct GameFileContents {
    GameSettings settings;
    GameData data;
    std::vector<GameConstant> constants;
    std::vector<CDataFile> dataFiles;
};

// Finds, decodes and reads the container. Progress and stage texts go to ui. A read error
// outside the sections (settings block, library file, section block) gives kMsgCorrupted.
// searchStart: where the marker search begins (only the fuzzer starts it elsewhere, to skip the
// runner image's padding).
std::optional<LoadFailure> GameFile_Read(std::vector<uint8_t> file, GameFileContents& out, LoadUI& ui,
                                         size_t searchStart = kGameDataSearchStart);

// Runner_ReadGameFile: reads the container into game (settings, data, constants, included files).
std::optional<LoadFailure> Runner_ReadGameFile(Game& game, std::span<const uint8_t> file, LoadUI& ui);
std::optional<LoadFailure> Runner_ReadGameFile(Game& game, std::vector<uint8_t> file, LoadUI& ui);
// Reads the file first; an unreadable file gives kMsgCannotRead.
std::optional<LoadFailure> Runner_ReadGameFileFromPath(Game& game, const std::string& path, LoadUI& ui);
// Reads the records of scripts, triggers, time lines, objects and rooms that the container kept
// as bytes. A record that does not read (a wrong version, a truncated record) fails the load with
// "Error: Error in resource data.", as a failing section does.
std::optional<LoadFailure> Runner_ReadRecords(Game& game);

// The settings the scripting language reads: the error flags and the three error-reporting rules.
struct ScriptOptions;
void Settings_ApplyToLanguage(const GameSettings& settings, ScriptOptions& opts);

// Offset of the first marker at or after searchStart, or none.
std::optional<size_t> GameFile_FindMarker(std::span<const uint8_t> file, size_t searchStart = kGameDataSearchStart);

}  // namespace brindle
