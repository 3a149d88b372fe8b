// libFuzzer target for the game-data loader. The input is used four ways, chosen by its first
// byte, so that the fuzzer reaches the parsers behind the check word and the scrambling:
//   0: a whole game file (only the check word stands between it and the parser);
//   1: a header body (after the header version), wrapped in a valid container;
//   2: a plain section block, read directly;
//   3: one resource record, read by its owner: the second byte picks sprite, background, path,
//      sound (a sound's bytes then go through the decoders as the engine would hand them) or
//      extension package (its contents descrambled and inflated, its code split into sections,
//      its file names checked as unpacking checks them).
// After modes 0-2 read, the sprite, background, path and sound records of the game are read too.
// The game data starts at byte 0 instead of after the runner image's padding, so no input
// carries megabytes of zeros, and each input may inflate at most 64 MiB.
//
// Speed: whatever does not depend on the input (the containers' scrambling generator, the
// decoders, the record lists) is made once; each input only holds what it read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>

#include "container.h"
#include "extensions/extensions.h"
#include "game/extension_records.h"
#include "game/gamedata.h"
#include "game/load_ui.h"
#include "game/sections.h"
#include "sound/decoders.h"
#include "sound/engine.h"
#include "sound/sound.h"
#include "world/backgrounds.h"
#include "world/paths.h"
#include "world/sprites.h"

using namespace brindle;

namespace {

struct Readers {
    SpriteList sprites;
    BackgroundList backgrounds;
    PathList paths;
    // Wave-like files and MP3; MIDI is left to decoder_fuzz, whose synthesiser would make every
    // input slow.
    std::unique_ptr<sound::Decoder> sndfile = sound::Decoder_Sndfile();
    std::unique_ptr<sound::Decoder> mp3 = sound::Decoder_Mpg123();
    ResourceList one;  // mode 3: a list holding the fuzzed record
};

Readers& State() {
    static Readers* r = new Readers();
    return *r;
}

void ReadSound(CStream record) {
    CSound snd;
    record.SetPosition(0);
    try {
        if (!snd.LoadFromStream(record)) return;
    } catch (const StreamError&) {
        return;
    }
    // Sounds of the normal to 3D kinds are decoded from memory.
    if (!snd.s_sound || snd.s_kind < sound::kKindNormal || snd.s_kind > sound::kKind3D) return;
    Readers& r = State();
    sound::Pcm pcm;
    std::string error;
    sound::Decoder& d = r.mp3->Accepts(*snd.s_sound, snd.s_extension) ? *r.mp3 : *r.sndfile;
    (void)d.Decode(*snd.s_sound, pcm, error);
}

// The records the loader keeps as bytes and their owners read at start-up.
void ReadRecords(const GameData& data) {
    Readers& r = State();
    (void)r.sprites.LoadAll(data.List(ResourceKind::kSprite));
    (void)r.backgrounds.LoadAll(data.List(ResourceKind::kBackground));
    (void)r.paths.LoadAll(data.List(ResourceKind::kPath));
    for (const auto& entry : data.List(ResourceKind::kSound).entries)
        if (entry) ReadSound(entry->record);
    r.sprites.ClearAll();
    r.backgrounds.ClearAll();
}

// A sprite that read is tested against itself as two instances at (0, 0) and (1, 1) would be,
// with the boxes the world gives them (kept within ±1e9 as the world keeps them).
void Collide(const CSprite& spr) {
    auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -1000000000, 1000000000)); };
    const SpriteShape& shape = spr.Shape();
    // The box is no larger than the images; a test scans it pixel by pixel, so large images are
    // left out to keep every input quick.
    const int64_t area = (int64_t{shape.bbox.Right} - shape.bbox.Left + 1) * (int64_t{shape.bbox.Bottom} - shape.bbox.Top + 1);
    if (area > 4096) return;
    auto pose = [&](int32_t at) {
        MaskPose p;
        p.x = p.y = at;
        p.bb = {clamp(int64_t{at} + shape.bbox.Left - shape.xorig), clamp(int64_t{at} + shape.bbox.Top - shape.yorig),
                clamp(int64_t{at} + shape.bbox.Right - shape.xorig), clamp(int64_t{at} + shape.bbox.Bottom - shape.yorig)};
        return p;
    };
    const MaskPose a = pose(0), b = pose(1);
    (void)spr.CheckCollision(0, a, spr, spr.Count() - 1, b);
    (void)spr.CheckCollisionPoint(0, a, 0, 0);
    (void)spr.CheckCollisionLine(0, a, -3, -2, 5, 7);
}

void ReadPackage(CStream& record) {
    CExtensionPackage pkg;
    try {
        if (!ExtensionPackage_Read(record, pkg)) return;
    } catch (const StreamError&) {
        return;
    }
    (void)Extension_SafeRelativeName(pkg.s_folder);
    for (const CExtensionFile& f : pkg.s_includes) (void)Extension_SafeRelativeName(f.s_filename);
}

void ReadOneRecord(uint8_t kind, std::span<const uint8_t> bytes) {
    Readers& r = State();
    if (r.one.entries.empty()) r.one.entries.emplace_back(ResourceEntry{"fuzz", CStream()});
    CStream& record = r.one.entries[0]->record;
    record.Clear();
    record.WriteBytes(bytes.data(), bytes.size());
    record.SetPosition(0);
    switch (kind % 5) {
        case 0:
            if (!r.sprites.LoadAll(r.one) && r.sprites.Data(0)) Collide(*r.sprites.Data(0));
            r.sprites.ClearAll();
            break;
        case 1: (void)r.backgrounds.LoadAll(r.one); r.backgrounds.ClearAll(); break;
        case 2: (void)r.paths.LoadAll(r.one); break;
        case 3: ReadSound(record); break;
        default: ReadPackage(record); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 4;
    std::span<const uint8_t> rest(data + 1, size - 1);
    InflateBudget budget(size_t{64} << 20);
    if (mode == 3) {
        if (rest.empty()) return 0;
        ReadOneRecord(rest[0], rest.subspan(1));
        return 0;
    }
    NullLoadUI ui;
    GameFileContents out;
    std::optional<LoadFailure> failure;
    if (mode == 0) {
        failure = GameFile_Read(std::vector<uint8_t>(rest.begin(), rest.end()), out, ui, 0);
    } else if (mode == 1) {
        static std::mt19937 rng;
        rng.seed(1);
        tools::ContainerOptions options;
        options.dataStart = 0;
        failure = GameFile_Read(tools::Container_Wrap(rest, options, rng), out, ui, 0);
    } else {
        CStream block(rest);
        failure = Runner_ReadSections(block, out, ui);
    }
    if (!failure) ReadRecords(out.data);
    return 0;
}
