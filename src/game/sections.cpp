/*
 * Runner_ReadSections reads the head of the section block (a counted run of 4-byte filler words,
 * the flags, the game id and the GUID), then walks kSections in order. Before each entry it shows
 * that entry's progress and stage text, then calls its reader. Readers check their own version
 * word, read counts through ReadCount and fill GameFileContents. A reader that returns false, or a
 * StreamError, ends the walk with a LoadFailure that starts as the generic resource-data message.
 * The extension reader can add a preceding message of its own.
 */
#include "game/sections.h"

#include "game/extension_records.h"
#include "game/load_ui.h"

namespace brindle {

namespace {

// A count that cannot fit in the bytes left (each item takes at least minBytes) fails the
// record before anything is allocated.
int32_t ReadCount(CStream& str, size_t minBytes) {
    int32_t n = str.ReadInteger();
    // The product is taken in 64 bits, so a huge n cannot wrap. For example, n = 10 with minBytes
    // 4 needs 40 bytes; with only 30 left, the read fails before any reserve or loop runs.
    if (n < 0 || static_cast<uint64_t>(n) * minBytes > str.Remaining()) throw StreamError("count too large");
    return n;
}

bool VersionIs(CStream& str, int32_t version) {
    // The word is consumed whatever its value, so on a mismatch the stream is already past it;
    // every caller returns false at once.
    return str.ReadInteger() == version;
}

// --- section 1 -----------------------------------------------------------------------------------

bool ReadExtensions(CStream& s, GameFileContents& out, LoadFailure* failure) {
    if (!VersionIs(s, kExtensionVersion)) return false;
    int32_t n = ReadCount(s, 4);
    for (int32_t i = 0; i < n; i++) {
        // Each package is walked only to check it and find its end. What is stored is the span
        // from this start to where the walk stopped.
        size_t start = s.Position();
        bool ok = false;
        try {
            ok = Sections_WalkExtensionPackage(s);
        } catch (const StreamError&) {
            // A truncated package is treated like one that fails to read, so both get the
            // extensions message ahead of the generic one.
            ok = false;
        }
        if (!ok) {
            if (failure) failure->preceding = kMsgExtensions;
            return false;
        }
        std::span<const uint8_t> bytes = s.Bytes().subspan(start, s.Position() - start);
        out.data.extensionPackages.emplace_back(bytes);
    }
    return true;
}

// --- resource lists ----------------------------------------------------------------------------

bool ReadList(CStream& s, ResourceList& list, bool named) {
    if (!VersionIs(s, kResourceListVersion)) return false;
    // Each entry takes at least one 4-byte word.
    int32_t n = ReadCount(s, 4);
    list.entries.clear();
    list.entries.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) {
        CStream block = s.ReadStreamC();
        // A false flag marks an empty slot. The default entry keeps later entries at their own
        // indices.
        if (!block.ReadBoolean()) {
            list.entries.emplace_back();
            continue;
        }
        ResourceEntry entry;
        // Triggers carry no name (ReadKind passes named = false only for them).
        if (named) entry.name = block.ReadString();
        // The record is handed over from the inflated block, not copied.
        entry.record = CStream(block.TakeBytes(block.Position(), block.Remaining()));
        list.entries.emplace_back(std::move(entry));
    }
    return true;
}

template <ResourceKind K>
bool ReadKind(CStream& s, GameFileContents& out, LoadFailure*) {
    return ReadList(s, out.data.List(K), K != ResourceKind::kTrigger);
}

bool ReadRooms(CStream& s, GameFileContents& out, LoadFailure*) {
    if (!ReadList(s, out.data.List(ResourceKind::kRoom), true)) return false;
    // Two counters follow the room list in the same section.
    out.data.lastInstanceId = s.ReadInteger();
    out.data.lastTileId = s.ReadInteger();
    return true;
}

// --- the other sections --------------------------------------------------------------------------

bool ReadConstants(CStream& s, GameFileContents& out, LoadFailure*) {
    if (!VersionIs(s, kConstantSectionVersion)) return false;
    // Each constant is two strings, counted here as at least 4 bytes each.
    int32_t n = ReadCount(s, 8);
    out.constants.clear();
    for (int32_t i = 0; i < n; i++) {
        GameConstant c;
        c.name = s.ReadString();
        c.value = s.ReadString();
        out.constants.push_back(std::move(c));
    }
    return true;
}

bool ReadIncludedFiles(CStream& s, GameFileContents& out, LoadFailure*) {
    if (!VersionIs(s, 800)) return false;
    int32_t n = ReadCount(s, 4);
    out.dataFiles.clear();
    for (int32_t i = 0; i < n; i++) {
        CStream block = s.ReadStreamC();
        CDataFile f;
        // One included file that fails to load fails the whole section with the generic message.
        if (!f.LoadFromStream(block, true)) return false;
        out.dataFiles.push_back(std::move(f));
    }
    return true;
}

bool ReadHelp(CStream& s, GameFileContents& out, LoadFailure*) {
    if (!VersionIs(s, 800)) return false;
    CStream block = s.ReadStreamC();
    out.data.info.LoadFromStream(block);
    return true;
}

bool ReadLibraryInit(CStream& s, GameFileContents& out, LoadFailure*) {
    if (!VersionIs(s, kLibraryInitVersion)) return false;
    int32_t n = ReadCount(s, 4);
    out.data.libraryInit.clear();
    for (int32_t i = 0; i < n; i++) out.data.libraryInit.push_back(s.ReadString());
    return true;
}

bool ReadRoomOrder(CStream& s, GameFileContents& out, LoadFailure*) {
    if (!VersionIs(s, kRoomOrderVersion)) return false;
    int32_t n = ReadCount(s, 4);
    if (n < 1) return false;  // a game must have a first room
    out.data.roomOrder.clear();
    for (int32_t i = 0; i < n; i++) out.data.roomOrder.push_back(s.ReadInteger());
    return true;
}

using K = ResourceKind;

// Rows run in file order, since the runner walks the table front to back. Progress values rise
// from 0 to 49 for the loading form.
constexpr SectionDef kSections[] = {
    {1, 0, "Loading extension packages", kExtensionVersion, ReadExtensions},
    {2, 5, "Loading triggers", kResourceListVersion, ReadKind<K::kTrigger>},
    {3, 6, "Loading constants", kConstantSectionVersion, ReadConstants},
    {4, 7, "Loading sounds", kResourceListVersion, ReadKind<K::kSound>},
    {5, 10, "Loading sprites", kResourceListVersion, ReadKind<K::kSprite>},
    {6, 23, "Loading backgrounds", kResourceListVersion, ReadKind<K::kBackground>},
    {7, 30, "Loading paths", kResourceListVersion, ReadKind<K::kPath>},
    {8, 32, "Loading scripts", kResourceListVersion, ReadKind<K::kScript>},
    {9, 34, "Loading fonts", kResourceListVersion, ReadKind<K::kFont>},
    {10, 36, "Loading time lines", kResourceListVersion, ReadKind<K::kTimeline>},
    {11, 38, "Loading objects", kResourceListVersion, ReadKind<K::kObject>},
    {12, 40, "Loading rooms", kResourceListVersion, ReadRooms},
    {13, 43, "Loading included files", 800, ReadIncludedFiles},
    {14, 45, "Loading help", 800, ReadHelp},
    {15, 47, "Loading library init code", kLibraryInitVersion, ReadLibraryInit},
    {16, 49, "Loading room order", kRoomOrderVersion, ReadRoomOrder},
};

}  // namespace

std::span<const SectionDef> Sections_Table() {
    return kSections;
}

bool Sections_WalkExtensionPackage(CStream& s) {
    // The whole record is read, contents included, so that a package whose files do not
    // descramble or inflate fails the load here with the section's own message.
    CExtensionPackage pkg;
    return ExtensionPackage_Read(s, pkg);
}

std::optional<LoadFailure> Runner_ReadSections(CStream& block, GameFileContents& out, LoadUI& ui) {
    // Each section starts from a fresh copy of this failure, so a preceding message set by one
    // reader never carries over to another.
    const LoadFailure generic{std::string(kMsgResourceData), false, {}};
    try {
        int32_t c = ReadCount(block, 4);
        // ReadCount has already checked that c words fit in what is left, so this jump stays
        // inside the block. For example, c = 3 skips 12 bytes.
        block.SetPosition(block.Position() + static_cast<size_t>(c) * 4);
        out.data.flags = block.ReadInteger();
        out.data.gameId = block.ReadInteger();
        block.ReadBytes(out.data.guid.data(), out.data.guid.size());
    } catch (const StreamError&) {
        return generic;
    }
    for (const SectionDef& sec : kSections) {
        // Progress is reported before the reader runs, so the stage shown on failure names the
        // section that failed.
        ui.Progress(sec.progress, sec.text);
        LoadFailure failure = generic;
        bool ok = false;
        try {
            ok = sec.reader(block, out, &failure);
        } catch (const StreamError&) {
            ok = false;
        }
        if (!ok) return failure;
    }
    // No value means every row of the table was read.
    return std::nullopt;
}

}  // namespace brindle
