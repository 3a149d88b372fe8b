/*
 * Builds a game file: a runner image, masked markers and an encrypted body of settings and
 * resource sections. Container_Write seeds one generator and threads it through
 * Container_WriteBody, which writes header words, settings and the section stream from
 * Container_WriteSections, and then Container_Wrap, which places the markers after the image and
 * encrypts the rest. The generator supplies the filler, the marker bytes and the keys.
 */
#include "container.h"

#include <algorithm>
#include <cstring>

#include "game/sections.h"

namespace brindle::tools {

namespace {

// Each entry is its own block: a presence flag, then, if present, the name when named and the
// record bytes; an absent entry is just the flag.
void WriteList(CStream& s, const ResourceList& list, bool named) {
    s.WriteInteger(kResourceListVersion);
    s.WriteInteger(static_cast<int32_t>(list.entries.size()));
    for (const auto& entry : list.entries) {
        CStream block;
        block.WriteBoolean(entry.has_value());
        if (entry) {
            if (named) block.WriteString(entry->name);
            block.WriteBytes(entry->record.Bytes());
        }
        s.WriteStreamC(block);
    }
}

// Overwrites four bytes at at in host byte order; the vector must already reach at + 4.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    std::memcpy(v.data() + at, &x, 4);
}

}  // namespace

CStream Container_WriteSections(const GameFileContents& c, std::mt19937& rng) {
    const GameData& d = c.data;
    CStream s;
    // Between 0 and 63 random integers follow their own count.
    int32_t filler = static_cast<int32_t>(rng() % 64);
    s.WriteInteger(filler);
    for (int32_t i = 0; i < filler; i++) s.WriteInteger(static_cast<int32_t>(rng()));
    s.WriteInteger(d.flags);
    s.WriteInteger(d.gameId);
    s.WriteBytes(d.guid.data(), d.guid.size());

    s.WriteInteger(kExtensionVersion);
    s.WriteInteger(static_cast<int32_t>(d.extensionPackages.size()));
    for (const CStream& pkg : d.extensionPackages) s.WriteBytes(pkg.Bytes());

    WriteList(s, d.List(ResourceKind::kTrigger), false);

    s.WriteInteger(kConstantSectionVersion);
    s.WriteInteger(static_cast<int32_t>(c.constants.size()));
    for (const GameConstant& k : c.constants) {
        s.WriteString(k.name);
        s.WriteString(k.value);
    }

    // Writes every resource kind from sounds to the last, with names; the trigger list above goes
    // without names.
    for (int k = static_cast<int>(ResourceKind::kSound); k < kResourceKindCount; k++)
        WriteList(s, d.resources[static_cast<size_t>(k)], true);
    s.WriteInteger(d.lastInstanceId);
    s.WriteInteger(d.lastTileId);

    s.WriteInteger(kDataFileVersion);
    s.WriteInteger(static_cast<int32_t>(c.dataFiles.size()));
    for (const CDataFile& f : c.dataFiles) {
        CStream block;
        f.SaveToStream(block);
        s.WriteStreamC(block);
    }

    s.WriteInteger(800);
    CStream info;
    d.info.SaveToStream(info);
    s.WriteStreamC(info);

    s.WriteInteger(kLibraryInitVersion);
    s.WriteInteger(static_cast<int32_t>(d.libraryInit.size()));
    for (const std::string& code : d.libraryInit) s.WriteString(code);

    s.WriteInteger(kRoomOrderVersion);
    s.WriteInteger(static_cast<int32_t>(d.roomOrder.size()));
    for (int32_t room : d.roomOrder) s.WriteInteger(room);
    return s;
}

CStream Container_WriteBody(const GameFileContents& c, std::mt19937& rng) {
    const GameData& d = c.data;
    CStream body;
    body.WriteInteger(d.dateWord);
    body.WriteBoolean(d.debug);
    body.WriteInteger(d.timeWord);
    Settings_Save(body, c.settings,
                  d.settingsInfo.version >= kSettingsMinVersion ? d.settingsInfo.version : kSettingsVersion);
    body.WriteString(d.libraryName);
    body.WriteStreamC(CStream());  // no graphics utility library is needed by this runtime
    CStream sections = Container_WriteSections(c, rng);
    body.WriteStreamE(sections, rng);
    return body;
}

std::vector<uint8_t> Container_Wrap(std::span<const uint8_t> body, const ContainerOptions& options,
                                    std::mt19937& rng) {
    // The game data starts at byte 3,800,004, or right after a larger runner image: the loader
    // searches on from that byte for the first marker.
    std::vector<uint8_t> file(options.runnerImage.begin(), options.runnerImage.end());
    // p is where the markers go; the 20 zeroed bytes hold two marker words, eight zero bytes and
    // the masked header version.
    const size_t p = std::max(options.dataStart, file.size());
    file.resize(p + 20, 0);
    // The markers spell the check value in their masked bytes; the other bytes form the mask.
    const uint32_t m1 = (kMarkerCheck & 0xFF00FF00u) | (rng() & 0x00FF00FFu);
    const uint32_t m2 = (kMarkerCheck & 0x00FF00FFu) | (rng() & 0xFF00FF00u);
    // m1's random bytes lie in lanes 0x00FF00FF and m2's in 0xFF00FF00, so the lanes never overlap
    // and the sum equals their union: random lanes 0x00AB00CD and 0x12003400 give mask 0x12AB34CD.
    const uint32_t mask = (m1 & 0x00FF00FFu) + (m2 & 0xFF00FF00u);
    Put32(file, p, m1);
    Put32(file, p + 4, m2);
    Put32(file, p + 16, static_cast<uint32_t>(options.headerVersion) ^ mask);
    // The search runs from dataStart and covers only bytes up to the markers; if it stops earlier,
    // the image itself holds a marker and the loader would read the wrong data.
    if (GameFile_FindMarker(std::span<const uint8_t>(file.data(), p + 8), options.dataStart) != p)
        throw BuildError("the runner image holds bytes past byte " + std::to_string(options.dataStart) +
                         " that read as the start of game data, so the game would not be found; use a "
                         "stripped executable (strip -o brindle-runner brindle), or one of at most " +
                         std::to_string(options.dataStart) + " bytes");
    file.insert(file.end(), body.begin(), body.end());

    CStream whole(std::move(file));
    // Encryption starts after the two markers, so the image and markers stay readable for the
    // search.
    whole.EncryptWad(static_cast<int32_t>(p + 8), static_cast<uint32_t>(rng()));
    return std::move(whole.Data());
}

std::vector<uint8_t> Container_Write(const GameFileContents& c, const ContainerOptions& options) {
    // A seed of 0 takes a fresh random seed.
    std::mt19937 rng(options.seed ? options.seed : std::random_device{}());
    CStream body = Container_WriteBody(c, rng);
    return Container_Wrap(body.Bytes(), options, rng);
}

}  // namespace brindle::tools
