// The game-data container and its records laid out by hand, byte by byte, as another tool writes
// them: markers, decoding words, header, settings, the scrambled section block with all sixteen
// sections, included files, game information. The loader must read every field from its place;
// where our builder writes the same bytes, it must write exactly these.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "../layout_bytes.h"
#include "container.h"
#include "game/game.h"
#include "game/gamedata.h"
#include "game/load_ui.h"
#include "script/scripts.h"
#include "world/records/records_load.h"

namespace brindle {
namespace {

using test::HandBytes;

// Decompresses one compressed sub-stream (ReadStreamC) and returns the plain bytes. Our writer's
// compressed bytes are compared with the hand layout only after inflating, because the compressed
// bytes themselves need not match.
std::vector<uint8_t> Inflated(std::span<const uint8_t> compressedBlock) {
    CStream s(std::vector<uint8_t>(compressedBlock.begin(), compressedBlock.end()));
    return s.ReadStreamC().Data();
}

// --- settings ------------------------------------------------------------------------------------

// A 2×1 24-bit picture: file header, info header, one row of two BGR pixels padded to 8 bytes.
std::vector<uint8_t> HandBmp() {
    HandBytes h;
    h.b = {'B', 'M'};
    // The file size is 14 + 40 + 8 = 62. The zero word covers both reserved fields, and pixels
    // begin at offset 54.
    h.Int(14 + 40 + 8).Int(0).Int(14 + 40);
    // The info header is 40 bytes long, and the image is 2 pixels wide and 1 row high.
    h.Int(40).Int(2).Int(1);
    h.b.insert(h.b.end(), {1, 0, 24, 0});  // planes, bits per pixel
    // No compression, an image size of 8 bytes, the same resolution in both directions, and no
    // palette entries.
    h.Int(0).Int(8).Int(2835).Int(2835).Int(0).Int(0);
    // Pixels are stored as BGR. The first pixel, 30 20 10, must read back as RGBA starting 10 20
    // 30. Two zero bytes pad the 6-byte row to 8.
    h.b.insert(h.b.end(), {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0});
    return h.b;
}

// One settings layout to test: the record's version, the progress-bar flag that decides how many
// picture slots appear, whether pictures are present, and the raw error-flags word.
struct SettingsCase {
    int32_t version;
    bool showprogress;
    bool withPictures;
    int32_t errorFlags;
};

// Every field set away from its default, in the record's order.
HandBytes LaySettingsBlock(const SettingsCase& c) {
    HandBytes h;
    // The order must match ExpectSettings: four window flags, scale -1, sizeable, stay on top,
    // then window colour 0x102030.
    h.Bool(true).Bool(true).Bool(true).Bool(false).Int(-1).Bool(true).Bool(true).Int(0x102030);
    h.Bool(true).Int(2).Int(4).Int(3).Bool(true).Int(1);
    h.Bool(false).Bool(false).Bool(false).Bool(false).Bool(false).Bool(false).Bool(false);
    // Priority 2 and freeze come next, then showprogress, which decides how many picture slots
    // follow.
    h.Int(2).Bool(true).Bool(c.showprogress);
    auto picture = [&](bool present) {
        h.Bool(present);
        if (present) h.Compressed(HandBmp());
    };
    // With progress shown, the back and front images come before the load image. The front image
    // is always absent.
    if (c.showprogress) {
        picture(c.withPictures);
        picture(false);
    }
    picture(c.withPictures);
    // Load transparency, alpha 200, four error-handling flags, then the flags word: bit 1 is
    // uninitzero and bit 2 is argerrors.
    h.Bool(true).Int(200).Bool(false).Bool(false).Bool(true).Bool(true).Int(c.errorFlags);
    // Versions 820 and above, including the 900 case, add one word read as opt_reserved820 and one
    // bool read as opt_createfirst.
    if (c.version >= 820) h.Int(77).Bool(true);
    return h;
}

HandBytes LaySettings(const SettingsCase& c) {
    HandBytes h;
    // Only the version word stays plain; everything after it is one compressed block.
    h.Int(c.version).Compressed(LaySettingsBlock(c));
    return h;
}

void ExpectSettings(const GameSettings& s, const SettingsCase& c) {
    EXPECT_TRUE(s.opt_fullscreen);
    EXPECT_TRUE(s.opt_interpolate);
    EXPECT_TRUE(s.opt_noborder);
    EXPECT_FALSE(s.opt_showcursor);
    EXPECT_EQ(s.opt_scale, -1);
    EXPECT_TRUE(s.opt_sizeable);
    EXPECT_TRUE(s.opt_stayontop);
    EXPECT_EQ(s.opt_windowcolor, 0x102030);
    EXPECT_TRUE(s.opt_setresolution);
    EXPECT_EQ(s.opt_colordepth, 2);
    EXPECT_EQ(s.opt_resolution, 4);
    EXPECT_EQ(s.opt_frequency, 3);
    EXPECT_TRUE(s.opt_nobuttons);
    EXPECT_EQ(s.opt_graphicsflags, 1);
    EXPECT_FALSE(s.opt_noscreensaver);
    EXPECT_FALSE(s.opt_keyfullscreen);
    EXPECT_FALSE(s.opt_keyinfo);
    EXPECT_FALSE(s.opt_keyend);
    EXPECT_FALSE(s.opt_keysaveload);
    EXPECT_FALSE(s.opt_keyscreenshot);
    EXPECT_FALSE(s.opt_closeasesc);
    EXPECT_EQ(s.opt_priority, 2);
    EXPECT_TRUE(s.opt_freeze);
    EXPECT_EQ(s.opt_showprogress, c.showprogress);
    EXPECT_EQ(s.opt_backimage.has_value(), c.showprogress && c.withPictures);
    EXPECT_FALSE(s.opt_frontimage.has_value());
    ASSERT_EQ(s.opt_loadimage.has_value(), c.withPictures);
    if (c.withPictures) {
        EXPECT_EQ(s.opt_loadimage->width, 2);
        EXPECT_EQ(s.opt_loadimage->height, 1);
        EXPECT_EQ((std::vector<uint8_t>(s.opt_loadimage->rgba.begin(), s.opt_loadimage->rgba.begin() + 3)),
                  (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    }
    EXPECT_TRUE(s.opt_loadtransparent);
    EXPECT_EQ(s.opt_loadalpha, 200);
    EXPECT_FALSE(s.opt_scaleprogress);
    EXPECT_FALSE(s.opt_showerrors);
    EXPECT_TRUE(s.opt_logerrors);
    EXPECT_TRUE(s.opt_aborterrors);
    // For the flags word -6, bit 1 is clear and bit 2 is set, so uninitzero is false and argerrors
    // is true.
    EXPECT_EQ(s.opt_uninitzero, (c.errorFlags & 1) != 0);
    EXPECT_EQ(s.opt_argerrors, (c.errorFlags & 2) != 0);
    EXPECT_EQ(s.opt_reserved820, c.version >= 820 ? 77 : 0);
    EXPECT_EQ(s.opt_createfirst, c.version >= 820);
}

TEST(Layouts, SettingsRecordFieldByField) {
    const SettingsCase cases[] = {
        {810, true, false, 2}, {820, true, true, 1}, {820, false, true, 3}, {800, false, false, 0},
        {900, true, false, -6},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.version << " progress " << c.showprogress << " pictures "
                                          << c.withPictures << " flags " << c.errorFlags);
        HandBytes h = LaySettings(c);
        CStream s(h.b);
        GameSettings settings;
        ASSERT_TRUE(Settings_Load(s, settings));
        EXPECT_EQ(s.Remaining(), 0u);
        ExpectSettings(settings, c);
        // Our writer chooses its own picture format and stores only the two known error bits.
        if (c.withPictures || c.errorFlags < 0 || c.errorFlags > 3) continue;
        CStream written;
        Settings_Save(written, settings, c.version);
        ASSERT_GE(written.Size(), 4u);
        // The plain version word must match exactly; the rest is compared after inflating.
        EXPECT_EQ(std::vector<uint8_t>(written.Data().begin(), written.Data().begin() + 4),
                  std::vector<uint8_t>(h.b.begin(), h.b.begin() + 4));
        EXPECT_EQ(Inflated(std::span(written.Data()).subspan(4)), LaySettingsBlock(c).b);
    }
}

// --- included files and game information -----------------------------------------------------

TEST(Layouts, IncludedFileRecord) {
    // Every exists/store combination. The three data bytes are laid out only when both are true.
    struct Case {
        bool exists, store;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "exists " << c.exists << " store " << c.store);
        HandBytes h;
        h.Int(800).Str("music\\theme.ogg").Str("C:\\orig\\theme.ogg").Bool(c.exists).Int(3).Bool(c.store);
        if (c.exists && c.store) h.Block(std::vector<uint8_t>{7, 8, 9});
        // Export action 3, export folder "data", then overwrite, free data and remove at end.
        h.Int(3).Str("data").Bool(true).Bool(false).Bool(false);
        CStream s(h.b);
        CDataFile f;
        ASSERT_TRUE(f.LoadFromStream(s));
        EXPECT_EQ(s.Remaining(), 0u);
        EXPECT_EQ(f.s_filename, "music\\theme.ogg");
        EXPECT_EQ(f.s_origname, "C:\\orig\\theme.ogg");
        EXPECT_EQ(f.s_exists, c.exists);
        EXPECT_EQ(f.s_size, 3);
        EXPECT_EQ(f.s_store, c.store);
        EXPECT_EQ(f.s_data.size(), c.exists && c.store ? 3u : 0u);
        EXPECT_EQ(f.s_exportaction, 3);
        EXPECT_EQ(f.s_exportdir, "data");
        EXPECT_TRUE(f.s_overwrite);
        EXPECT_FALSE(f.s_freedata);
        EXPECT_FALSE(f.s_removeend);
        CStream written;
        f.SaveToStream(written);
        // The writer reproduces the exact bytes, including leaving out the block when it is
        // absent.
        EXPECT_EQ(written.Data(), h.b);
    }
    HandBytes old;
    // A record with version 700 is refused.
    old.Int(700);
    CStream s(old.b);
    CDataFile f;
    EXPECT_FALSE(f.LoadFromStream(s));
}

HandBytes LayGameInfo() {
    HandBytes h;
    // The caption has a non-ASCII letter, and left is -1.
    h.Int(0x00E1FFFF).Bool(true).Str("Help ü").Int(-1).Int(20).Int(500).Int(300);
    h.Bool(false).Bool(true).Bool(true).Bool(false);
    const std::string rtf = "{\\rtf1 hello}";
    h.Block(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    return h;
}

TEST(Layouts, GameInformationRecord) {
    HandBytes h = LayGameInfo();
    CStream s(h.b);
    GameInfo info;
    info.LoadFromStream(s);
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_EQ(info.colour, 0x00E1FFFF);
    EXPECT_TRUE(info.inGameWindow);
    EXPECT_EQ(info.caption, "Help ü");
    EXPECT_EQ(info.left, -1);
    EXPECT_EQ(info.top, 20);
    EXPECT_EQ(info.width, 500);
    EXPECT_EQ(info.height, 300);
    EXPECT_FALSE(info.border);
    EXPECT_TRUE(info.sizeable);
    EXPECT_TRUE(info.stayOnTop);
    EXPECT_FALSE(info.freeze);
    EXPECT_EQ(info.text, "{\\rtf1 hello}");
    CStream written;
    info.SaveToStream(written);
    EXPECT_EQ(written.Data(), h.b);
}

// --- the whole container ---------------------------------------------------------------------

// The sixteen sections and what comes before them, plain (before scrambling).
HandBytes LaySectionsAfterFiller(int32_t existsWord = 5) {
    // Flags 0x55, game id 4242 and guid bytes 1, 4, …, 46. existsWord marks the third entry of
    // each resource kind: hand files may use any positive word, while our builder writes 1.
    HandBytes h;
    h.Int(0x55).Int(4242);
    for (int i = 0; i < 16; i++) h.b.push_back(static_cast<uint8_t>(i * 3 + 1));
    // 1: extension packages: one package with one file, one function, one constant.
    h.Int(700).Int(1);
    h.Int(700).Str("pkg").Str("temp5").Int(1);
    h.Int(700).Str("lib.dll").Int(1).Str("lib_init").Str("lib_final");
    // The function's words, twenty-one in all counting the 17 alternating ones and the word after
    // them.
    h.Int(1).Int(700).Str("f").Str("ext_f").Int(12).Int(3).Int(2);
    for (int i = 0; i < 17; i++) h.Int(i % 2);
    h.Int(1);
    h.Int(1).Int(700).Str("LIBK").Str("5");
    // The contents: key 77, then the library's bytes as one compressed sub-stream, scrambled.
    h.Block(HandBytes().Int(77).Append(HandBytes().Compressed(std::vector<uint8_t>{1, 2, 3}).Substitute(77)));
    // 2: triggers, without names.
    h.Int(800).Int(2);
    h.Compressed(HandBytes().Bool(true).Int(800).Str("t").Str("return 1;").Int(0).Str("trig_t"));
    h.Compressed(HandBytes().Bool(false));
    // 3: constants.
    h.Int(800).Int(2).Str("SPEED").Str("4").Str("NAME").Str("\"x\"");
    // 4 to 11: sounds, sprites, backgrounds, paths, scripts, fonts, time lines, objects. Records
    // are kept as bytes here; scripts are read below, the others have tests of their own.
    for (int kind = 4; kind <= 11; kind++) {
        // Time lines and objects are laid out empty, with a count of 0.
        if (kind == 10 || kind == 11) {
            h.Int(800).Int(0);
            continue;
        }
        // Sprites, backgrounds, paths and fonts are read when the game loads: theirs are real
        // records (no images, an empty image, no points, no glyphs).
        auto record = [kind](HandBytes b, const std::string& script) {
            if (kind == 5) return b.Int(800).Int(0).Int(0).Int(0).Bool(false);
            if (kind == 6) return b.Int(710).Int(800).Int(0).Int(0);
            if (kind == 7) return b.Int(530).Int(0).Bool(true).Int(4).Int(0);
            if (kind == 9) {
                b.Int(800).Str("Arial").Int(12).Bool(false).Bool(false).Int(32).Int(127);
                for (int i = 0; i < 256 * 6; i++) b.Int(0);
                return b.Int(0).Int(0).Block(std::vector<uint8_t>{});
            }
            return b.Int(800).Str(script);
        };
        // Each kind has three entries: a present one, a hole written as the word 0, and one marked
        // by existsWord that must still count as present.
        h.Int(800).Int(3);
        h.Compressed(record(HandBytes().Bool(true).Str("r" + std::to_string(kind)),
                            "return " + std::to_string(kind) + ";"));
        h.Compressed(HandBytes().Int(0));  // a hole
        h.Compressed(record(HandBytes().Int(existsWord).Str("last"), ""));
    }
    // 12: rooms, then the highest instance and tile ids.
    h.Int(800).Int(0).Int(100017).Int(10000005);
    // 13: included files.
    h.Int(800).Int(1);
    h.Compressed(HandBytes()
                     .Int(800)
                     .Str("readme.txt")
                     .Str("")
                     .Bool(true)
                     .Int(2)
                     .Bool(true)
                     .Block(std::vector<uint8_t>{'h', 'i'})
                     .Int(2)
                     .Str("")
                     .Bool(false)
                     .Bool(true)
                     .Bool(true));
    // 14: game information.
    h.Int(800).Compressed(LayGameInfo());
    // 15: library init code.
    h.Int(500).Int(3).Str("a = 1").Str("").Str("b = 2");
    // 16: room order.
    h.Int(700).Int(2).Int(1).Int(0);
    return h;
}

// The table-scrambled block, scrambled by hand: a = 2, b = 1, T[i] = 7i + 3 (mod 256).
HandBytes LayScrambled(std::vector<uint8_t> d) {
    // The body is the words 2, 1, -7 and 99, then the 256-byte table, the word 12345, the length,
    // and the scrambled data. T[0] is 3, T[1] is 10, and T[40] is 283 mod 256 = 27.
    uint8_t t[256];
    for (int i = 0; i < 256; i++) t[i] = static_cast<uint8_t>(7 * i + 3);
    HandBytes h;
    h.Int(2).Int(1).Int(-7).Int(99);
    h.Raw(std::span<const uint8_t>(t, 256));
    h.Int(12345);
    const int64_t n = static_cast<int64_t>(d.size());
    // The first pass swaps d[i] with d[max(0, i - T[i mod 256])]. For example, i = 40 swaps with
    // d[13], and i = 5 (T = 38) swaps with d[0].
    for (int64_t i = 0; i < n; i++) std::swap(d[i], d[std::max<int64_t>(0, i - t[i & 0xFF])]);
    // The second pass replaces each byte from index 1 using the already replaced byte before it,
    // so every output byte depends on all earlier ones. d[0] is left as it is.
    for (int64_t i = 1; i < n; i++) d[i] = t[(d[i] + d[i - 1] + i) & 0xFF];
    h.Int(static_cast<int32_t>(n)).Raw(d);
    return h;
}

HandBytes LayHeaderStart() {
    HandBytes h;
    // Date word, debug flag and time word, which the loader keeps as dateWord, debug and timeWord.
    h.Int(20261213).Bool(true).Int(1234);
    h.Append(LaySettings({820, true, false, 2}));
    // The library name, then an empty compressed block.
    h.Str("D3DX8.dll").Compressed(std::vector<uint8_t>{});
    return h;
}

// A table-driven CRC-32 with the reflected polynomial 0xEDB88320. The register is returned without
// the usual final inversion.
uint32_t Crc(const std::vector<uint8_t>& bytes) {
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0);
        table[i] = c;
    }
    uint32_t reg = 0xFFFFFFFFu;
    for (uint8_t b : bytes) reg = (reg >> 8) ^ table[(reg ^ b) & 0xFF];
    return reg;
}

// The file: zero padding, markers, decoding words, masked version, encoded body.
std::vector<uint8_t> LayFile(std::vector<uint8_t> body) {
    const uint32_t m1 = 0xF7AB00CDu, m2 = 0x12143467u;  // (m1 & FF00FF00) + (m2 & 00FF00FF) = F7140067
    const uint32_t mask = 0x12AB34CDu;
    // w0 is written as the first decoding word; its decimal digits also appear inside the key text
    // below.
    const uint32_t w0 = 3000000000u;
    // w1 is computed over the plain body. It is stored in the file and also seeds the z generator.
    const uint32_t w1 = Crc(body);
    std::string key = "_KTF3000000000#HQX";
    std::vector<uint8_t> utf16;
    // The key is encoded as UTF-16LE, with each ASCII character followed by a zero byte.
    for (char ch : key) utf16.insert(utf16.end(), {static_cast<uint8_t>(ch), 0});
    uint32_t w = Crc(utf16), z = w1;
    const int64_t len = static_cast<int64_t>(body.size());
    // XORs 4-byte groups, starting at offset (w & 0xFF) + 6 and stopping before the last 5 bytes.
    // Each group uses a fresh value r built from two multiply-with-carry generators, applied low
    // byte first.
    for (int64_t i = (w & 0xFF) + 6; i < len - 5; i += 4) {
        z = 36969u * (z & 0xFFFF) + (z >> 16);
        w = 18000u * (w & 0xFFFF) + (w >> 16);
        const uint32_t r = (z << 16) + (w & 0xFFFF);
        for (int k = 0; k < 4; k++) body[static_cast<size_t>(i + k)] ^= static_cast<uint8_t>(r >> (8 * k));
    }
    HandBytes f;
    // The markers begin at offset 3800004, after zero padding.
    f.b.assign(3800004, 0);
    // Two markers, the two decoding words, the version 810 XORed with the mask, then the encoded
    // body.
    f.Word(m1).Word(m2).Word(w0).Word(w1).Word(810u ^ mask).Raw(body);
    return f.b;
}

// The section block starts with a filler count of 3 and three filler words, 1, 2 and 3, before the
// real sections.
std::vector<uint8_t> HandGameFile() {
    HandBytes sections;
    sections.Int(3).Int(1).Int(2).Int(3).Append(LaySectionsAfterFiller());
    HandBytes body = LayHeaderStart();
    body.Append(LayScrambled(sections.b));
    return LayFile(body.b);
}

TEST(Layouts, WholeGameFileFromAnotherTool) {
    Game game;
    NullLoadUI ui;
    auto failure = Runner_ReadGameFile(game, HandGameFile(), ui);
    ASSERT_FALSE(failure.has_value()) << failure->message;
    const GameData& d = game.data;
    EXPECT_EQ(d.dateWord, 20261213);
    EXPECT_TRUE(d.debug);
    EXPECT_EQ(d.timeWord, 1234);
    ExpectSettings(game.settings, {820, true, false, 2});
    EXPECT_EQ(d.libraryName, "D3DX8.dll");
    EXPECT_EQ(d.flags, 0x55);
    EXPECT_EQ(game.gameId, 4242);
    for (int i = 0; i < 16; i++) EXPECT_EQ(d.guid[static_cast<size_t>(i)], i * 3 + 1);
    ASSERT_EQ(d.extensionPackages.size(), 1u);
    ASSERT_EQ(game.constantDefs.size(), 2u);
    EXPECT_EQ(game.constantDefs[0].name, "SPEED");
    EXPECT_EQ(game.constantDefs[1].value, "\"x\"");
    for (ResourceKind k : {ResourceKind::kSound, ResourceKind::kSprite, ResourceKind::kBackground,
                           ResourceKind::kPath, ResourceKind::kScript, ResourceKind::kFont}) {
        SCOPED_TRACE(ResourceKind_Name(k));
        const ResourceList& list = d.List(k);
        ASSERT_EQ(list.entries.size(), 3u);
        EXPECT_EQ(list.Name(0), "r" + std::to_string(ResourceKind_Section(k)));
        EXPECT_FALSE(list.Exists(1));
        EXPECT_EQ(list.Name(1), "<undefined>");
        EXPECT_EQ(list.Name(2), "last");  // any count above 0 means "exists"
    }
    EXPECT_EQ(d.lastInstanceId, 100017);
    EXPECT_EQ(d.lastTileId, 10000005);
    ASSERT_EQ(game.dataFiles.size(), 1u);
    EXPECT_EQ(game.dataFiles[0].s_filename, "readme.txt");
    EXPECT_EQ(game.dataFiles[0].s_data, (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_TRUE(game.dataFiles[0].s_removeend);
    EXPECT_EQ(d.info.caption, "Help ü");
    EXPECT_EQ(d.libraryInit, (std::vector<std::string>{"a = 1", "", "b = 2"}));
    EXPECT_EQ(d.roomOrder, (std::vector<int32_t>{1, 0}));

    // The records kept as bytes reach their owners: scripts and triggers.
    ASSERT_TRUE(Script_LoadAll(game));
    ASSERT_EQ(game.script.scripts.size(), 3u);
    EXPECT_EQ(game.script.scripts[0].s_text, "return 8;");
    EXPECT_FALSE(game.script.scripts[1].exists);
    EXPECT_EQ(game.script.scripts[2].name, "last");
    std::string error;
    // The trigger records kept as bytes are decoded here. The hole at index 1 stays missing.
    ASSERT_TRUE(Records_ReadResources(game, &error)) << error;
    ASSERT_EQ(game.records.triggers.Count(), 2);
    EXPECT_EQ(game.records.triggers.Get(0)->i_condition, "return 1;");
    EXPECT_EQ(game.records.triggers.Get(0)->i_constname, "trig_t");
    EXPECT_FALSE(game.records.triggers.Exists(1));
}

// Reads the hand file, then runs our builder on what was read. Everything after the builder's
// random filler must equal the hand section bytes, and the body must begin with the hand header.
TEST(Layouts, TheBuilderWritesTheSameSectionsAndHeader) {
    Game game;
    NullLoadUI ui;
    ASSERT_FALSE(Runner_ReadGameFile(game, HandGameFile(), ui).has_value());
    GameFileContents c;
    c.settings = game.settings;
    c.data = game.data;
    c.constants = game.constantDefs;
    c.dataFiles = game.dataFiles;
    std::mt19937 rng(9);
    CStream written = tools::Container_WriteSections(c, rng);
    CStream w(written.Data());
    // The builder's filler length comes from rng, so its count word is read back to skip 4 + 4 ×
    // count bytes.
    const size_t start = 4 + 4 * static_cast<size_t>(w.ReadInteger());
    ASSERT_LE(start, written.Size());
    // Our builder marks an existing entry with 1.
    EXPECT_EQ(std::vector<uint8_t>(written.Data().begin() + static_cast<ptrdiff_t>(start), written.Data().end()),
              LaySectionsAfterFiller(1).b);
    CStream body = tools::Container_WriteBody(c, rng);
    const std::vector<uint8_t> header = LayHeaderStart().b;
    // The body must begin with exactly the hand header bytes: words, settings, library name and
    // empty block.
    ASSERT_GE(body.Size(), header.size());
    EXPECT_EQ(std::vector<uint8_t>(body.Data().begin(), body.Data().begin() + static_cast<ptrdiff_t>(header.size())),
              header);
}

}  // namespace
}  // namespace brindle
