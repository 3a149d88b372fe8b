// The sound record as the game data stores it, written byte by byte from its layout, and the
// project files the builder and dumper make of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "container.h"
#include "game/load_ui.h"
#include "project.h"
#include "sound/sound.h"
#include "sound_fixture.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;
using soundtest::Put32;

void PutString(std::vector<uint8_t>& b, const std::string& s) {
    Put32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

void PutDouble(std::vector<uint8_t>& b, double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    Put32(b, static_cast<uint32_t>(u));
    Put32(b, static_cast<uint32_t>(u >> 32));
}

// version, kind, extension, file name, data flag + length-prefixed data, effects, volume, pan,
// preload: int32s little-endian, strings length-prefixed, reals 8-byte doubles.
std::vector<uint8_t> Record(int32_t version, std::optional<std::vector<uint8_t>> data, int32_t dataLength = -1) {
    std::vector<uint8_t> b;
    Put32(b, static_cast<uint32_t>(version));
    Put32(b, 1);  // background
    PutString(b, ".mid");
    PutString(b, "C:\\music\\theme.mid");
    Put32(b, data ? 1 : 0);
    if (data) {
        Put32(b, static_cast<uint32_t>(dataLength >= 0 ? dataLength : static_cast<int32_t>(data->size())));
        b.insert(b.end(), data->begin(), data->end());
    }
    Put32(b, 16 | 2);
    PutDouble(b, 0.75);
    PutDouble(b, -0.5);
    Put32(b, 0);  // not preloaded
    return b;
}

TEST(SoundRecord, ReadsTheLayoutByteForByte) {
    const std::vector<uint8_t> bytes = Record(800, std::vector<uint8_t>{'M', 'T', 'h', 'd'});
    CStream s(bytes);
    CSound snd;
    ASSERT_TRUE(snd.LoadFromStream(s));
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_EQ(snd.s_kind, 1);
    EXPECT_EQ(snd.s_extension, ".mid");
    EXPECT_EQ(snd.s_origname, "C:\\music\\theme.mid");
    ASSERT_TRUE(snd.s_sound.has_value());
    EXPECT_EQ(*snd.s_sound, (std::vector<uint8_t>{'M', 'T', 'h', 'd'}));
    EXPECT_EQ(snd.s_effects, 18);
    EXPECT_EQ(snd.s_volume, 0.75);
    EXPECT_EQ(snd.s_pan, -0.5);
    EXPECT_FALSE(snd.s_preload);
    // Our writer gives the same bytes.
    CStream out;
    snd.SaveToStream(out);
    EXPECT_EQ(out.Data(), bytes);
}

TEST(SoundRecord, BadRecordsFail) {
    CSound snd;
    CStream wrongVersion(Record(801, std::nullopt));
    EXPECT_FALSE(snd.LoadFromStream(wrongVersion));
    // A data block claiming far more bytes than there are: refused before any allocation.
    CStream absurd(Record(800, std::vector<uint8_t>{1, 2}, 0x7FFFFFF0));
    EXPECT_THROW(snd.LoadFromStream(absurd), StreamError);
    const std::vector<uint8_t> full = Record(800, std::nullopt);
    CStream truncated(std::vector<uint8_t>(full.begin(), full.end() - 6));
    EXPECT_THROW(snd.LoadFromStream(truncated), StreamError);
}

CStream SoundRecord(const CSound& snd) {
    CStream s;
    snd.SaveToStream(s);
    return s;
}

TEST(SoundRecord, ProjectKeepsSoundFilesAndSettings) {
    const fs::path root = fs::temp_directory_path() / ("brindle-sndproj-" + std::to_string(getpid()));
    fs::remove_all(root);
    GameFileContents c;
    c.data.roomOrder = {0};
    c.data.List(ResourceKind::kRoom).entries.emplace_back(ResourceEntry{"room0", CStream(std::vector<uint8_t>{9})});  // the room room_order names
    auto& list = c.data.List(ResourceKind::kSound).entries;
    CSound wav;
    wav.s_kind = 0;
    wav.s_extension = ".wav";
    wav.s_origname = "beep.wav";
    wav.s_sound = soundtest::ToneWav(20);
    wav.s_effects = 64;
    wav.s_volume = 0.1;  // not exact in binary: must come back bit for bit
    wav.s_pan = -1;
    wav.s_preload = false;
    CSound odd = wav;
    odd.s_kind = 3;
    odd.s_extension = "../x";  // not a plain extension: kept as .data
    odd.s_sound = std::vector<uint8_t>{0, 255, 7};
    CSound empty;
    empty.s_kind = 1;
    list.emplace_back(ResourceEntry{"snd_beep", SoundRecord(wav)});
    list.emplace_back();
    list.emplace_back(ResourceEntry{"snd_odd", SoundRecord(odd)});
    list.emplace_back(ResourceEntry{"snd_none", SoundRecord(empty)});
    CStream weird = SoundRecord(wav);
    weird.Data()[weird.Data().size() - 4] = 2;  // preload stored as 2: kept raw, never rewritten
    list.emplace_back(ResourceEntry{"snd_weird", weird});

    tools::Project_Save(c, root / "p");
    EXPECT_EQ(soundtest::ReadWav((root / "p" / "sounds" / "snd_beep.wav").string()).Frames(), 20u);
    EXPECT_TRUE(fs::exists(root / "p" / "sounds" / "snd_odd.data"));
    EXPECT_TRUE(fs::exists(root / "p" / "sounds" / "snd_weird.bin"));
    const GameFileContents back = tools::Project_Load(root / "p");
    const auto& again = back.data.List(ResourceKind::kSound).entries;
    ASSERT_EQ(again.size(), list.size());
    for (size_t i = 0; i < list.size(); i++) {
        ASSERT_EQ(again[i].has_value(), list[i].has_value()) << i;
        if (!list[i]) continue;
        EXPECT_EQ(again[i]->name, list[i]->name);
        EXPECT_EQ(again[i]->record.Data(), list[i]->record.Data()) << list[i]->name;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace brindle
