#pragma once
// The sixteen sections of the game data, in their fixed order, with the progress value and stage
// text the loading form shows before each, and their readers.
#include <cstdint>
#include <span>
#include <string_view>

#include "game/gamedata.h"

namespace brindle {

// Each reader takes the stream at the section's version word. False fails the load; a reader
// that wants a message of its own before the generic one sets failure->preceding.
using SectionReader = bool (*)(CStream& str, GameFileContents& out, LoadFailure* failure);

struct SectionDef {
    int number;  // 1..16
    int progress;
    std::string_view text;
    int32_t version;
    SectionReader reader;
};

std::span<const SectionDef> Sections_Table();

constexpr int32_t kExtensionVersion = 700;
constexpr int32_t kResourceListVersion = 800;
constexpr int32_t kLibraryInitVersion = 500;
constexpr int32_t kRoomOrderVersion = 700;

// Reads one extension package record with its contents (kept as bytes by the caller); false when
// its version is not 700. Throws StreamError when the record runs past the end.
bool Sections_WalkExtensionPackage(CStream& str);

// Reads the section block (after ReadStreamE): filler, flags, game id, GUID, then every section.
std::optional<LoadFailure> Runner_ReadSections(CStream& block, GameFileContents& out, LoadUI& ui);

}  // namespace brindle
