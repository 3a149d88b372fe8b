/*
 * Finds the game data in an executable image, decodes it and reads its header and sections into a
 * GameFileContents. GameFile_Read locates the marker pair, restores the header version word with a
 * mask taken from the markers and descrambles the body in place. ReadHeader then reads the header
 * fields and hands the section block to Runner_ReadSections. Every exception below that point
 * becomes a LoadFailure, so callers get a value, not an exception. Also small helpers for resource
 * kind names and sections, the game information record and the library init code.
 */
#include "game/gamedata.h"

#include <cstring>
#include <new>

#include "game/load_messages.h"
#include "game/load_ui.h"
#include "game/sections.h"

namespace brindle {

namespace {

// Both tables are indexed by ResourceKind's value and must keep the enum's order: kScript (5)
// gives "script" and section 8.
constexpr std::string_view kKindNames[kResourceKindCount] = {
    "trigger", "sound", "sprite", "background", "path", "script", "font", "timeline", "object", "room",
};
constexpr int kKindSections[kResourceKindCount] = {2, 4, 5, 6, 7, 8, 9, 10, 11, 12};

uint32_t Word(std::span<const uint8_t> f, size_t at) {
    uint32_t v;
    // memcpy avoids an unaligned read; callers make sure at + 4 is within f.
    std::memcpy(&v, f.data() + at, 4);
    return v;
}

LoadFailure Fail(std::string_view message) {
    // Not silent, with no preceding message.
    return LoadFailure{std::string(message), false, {}};
}

// Header, from the version word on: version, date, debug, time, settings, library file, sections.
std::optional<LoadFailure> ReadHeader(CStream& str, GameFileContents& out, LoadUI& ui) {
    if (str.ReadInteger() != kHeaderVersion) return Fail(kMsgWrongVersion);
    GameData& d = out.data;
    d.dateWord = str.ReadInteger();
    d.debug = str.ReadBoolean();
    d.timeWord = str.ReadInteger();
    if (!Settings_Load(str, out.settings, &d.settingsInfo)) return Fail(kMsgResourceData);
    // Progress is reported and ui set up with the settings and debug flag before any section is
    // read.
    ui.Progress(1, "Reading data");
    ui.Init(out.settings, d.debug);
    // The graphics utility library of the original platform: read and dropped, nothing here
    // needs it.
    d.libraryName = str.ReadString();
    (void)str.ReadStreamC();
    CStream block = str.ReadStreamE();
    return Runner_ReadSections(block, out, ui);
}

}  // namespace

std::string_view ResourceKind_Name(ResourceKind kind) {
    // No range check; kind must be a valid enumerator.
    return kKindNames[static_cast<int>(kind)];
}
int ResourceKind_Section(ResourceKind kind) {
    return kKindSections[static_cast<int>(kind)];
}

std::string_view ResourceList::Name(int32_t index) const {
    // Holes and out-of-range indexes both give "<undefined>".
    if (!Exists(index)) return "<undefined>";
    return entries[static_cast<size_t>(index)]->name;
}

void GameInfo::LoadFromStream(CStream& str) {
    colour = str.ReadInteger();
    inGameWindow = str.ReadBoolean();
    caption = str.ReadString();
    left = str.ReadInteger();
    top = str.ReadInteger();
    width = str.ReadInteger();
    height = str.ReadInteger();
    border = str.ReadBoolean();
    sizeable = str.ReadBoolean();
    stayOnTop = str.ReadBoolean();
    freeze = str.ReadBoolean();
    // The text is a length-prefixed block; SaveToStream writes the length and the raw bytes to
    // match.
    CStream t = str.ReadStream();
    text.assign(t.Data().begin(), t.Data().end());
}

void GameInfo::SaveToStream(CStream& str) const {
    str.WriteInteger(colour);
    str.WriteBoolean(inGameWindow);
    str.WriteString(caption);
    str.WriteInteger(left);
    str.WriteInteger(top);
    str.WriteInteger(width);
    str.WriteInteger(height);
    str.WriteBoolean(border);
    str.WriteBoolean(sizeable);
    str.WriteBoolean(stayOnTop);
    str.WriteBoolean(freeze);
    str.WriteLength(text.size());
    str.WriteBytes(text.data(), text.size());
}

std::vector<std::string> GameData_LibraryInitCode(const GameData& data) {
    std::vector<std::string> codes;
    for (const std::string& s : data.libraryInit)
        if (!s.empty()) codes.push_back(s);
    return codes;
}

std::optional<size_t> GameFile_FindMarker(std::span<const uint8_t> file, size_t searchStart) {
    // The s + 8 bound keeps both words inside the file; the search slides one byte at a time.
    for (size_t s = searchStart; s + 8 <= file.size(); s++) {
        if ((Word(file, s) & 0xFF00FF00u) + (Word(file, s + 4) & 0x00FF00FFu) == kMarkerCheck) return s;
    }
    return std::nullopt;
}

std::optional<LoadFailure> GameFile_Read(std::vector<uint8_t> file, GameFileContents& out, LoadUI& ui,
                                         size_t searchStart) {
    // Reset first, so a failure leaves nothing from an earlier read in out.
    out = GameFileContents{};
    std::optional<size_t> found = GameFile_FindMarker(file, searchStart);
    // The decoding words and the header version must follow the markers.
    if (!found || *found + 20 > file.size()) return Fail(kMsgNotValid);
    const size_t p = *found;
    const uint32_t mask = (Word(file, p) & 0x00FF00FFu) + (Word(file, p + 4) & 0xFF00FF00u);
    const uint32_t version = Word(file, p + 16) ^ mask;
    // The decoded version is written back so ReadHeader reads it as a plain integer.
    std::memcpy(file.data() + p + 16, &version, 4);

    CStream str(std::move(file));
    CStream::InitFastCRC();
    // All blocks of the game together may inflate to no more than this.
    InflateBudget budget(Stream_GameInflateBudget());
    // Descrambling starts at the decoding words; a failure gives the silent result, which ends
    // without a message.
    if (!str.DecryptWad(static_cast<int32_t>(p + 8))) return LoadFailure{{}, true, {}};
    // Reading resumes at the restored version word.
    str.SetPosition(p + 16);
    try {
        return ReadHeader(str, out, ui);
    } catch (const std::bad_alloc&) {
        return Fail(kMsgOutOfMemory);
    } catch (const std::exception&) {  // StreamError, or an allocation size the data got wrong
        return Fail(kMsgCorrupted);
    }
}

}  // namespace brindle
