/*
 * Checks that a game container written by tools::Container_Write reads back through GameFile_Read
 * and Runner_ReadGameFile. Each section's values, holes in resource lists and the decoded sprites
 * are compared with the input. The progress stages reported to a LoadUI are checked too. Each way
 * a load can fail has its own test: no marker, wrong header version, a damaged body, an empty room
 * order, a bad extension package, an inflate budget that is exceeded, or an unreadable path. Each
 * failure carries an exact message and a silent flag. The section readers from Sections_Table are
 * also run alone on small hand-written streams to check their version and count handling.
 */
#include "game/gamedata.h"

#include <gtest/gtest.h>

#include <cstring>

#include "container.h"
#include "game/game.h"
#include "game/load_ui.h"
#include "game/sections.h"

namespace brindle {
namespace {

using tools::Container_Write;
using tools::ContainerOptions;

// A LoadUI that records every Progress call as a (percent, text) pair in call order, and whether
// Init ran and with which showtext value. Tests use it to compare the whole stage sequence and to
// see the game's debug flag arrive at the UI.
struct RecordingUI : LoadUI {
    std::vector<std::pair<int, std::string>> stages;
    bool initDone = false;
    bool debug = false;
    void Init(const GameSettings&, bool showtext) override {
        initDone = true;
        debug = showtext;
    }
    void Progress(int percent, std::string_view text) override { stages.emplace_back(percent, text); }
    void Done() override {}
};

// Wraps a name and raw record bytes into a ResourceEntry; the bytes are moved into the entry's
// CStream without being parsed.
ResourceEntry Entry(std::string name, std::vector<uint8_t> record) {
    return ResourceEntry{std::move(name), CStream(std::move(record))};
}

// A sprite record without images whose x origin is x.
std::vector<uint8_t> SpriteRecord(int32_t x) {
    CSprite spr;
    spr.i_xorig = x;
    CStream s;
    // The bytes are exactly what CSprite::SaveToStream writes, so the round-trip test can compare
    // a loaded record with a fresh SpriteRecord(4) byte for byte.
    spr.SaveToStream(s);
    return s.Data();
}

// A small but complete game: one of everything the container itself understands.
GameFileContents SampleGame() {
    GameFileContents c;
    // RoundTripsEverySection expects this flag to reach RecordingUI::Init as showtext = true.
    c.data.debug = true;
    c.data.gameId = 4242;
    // Distinct bytes 0, 3, …, 45, so that a shifted or swapped guid byte shows up in the
    // comparison.
    for (int i = 0; i < 16; i++) c.data.guid[i] = uint8_t(i * 3);
    c.settings.opt_scale = -1;
    c.settings.opt_keyend = false;
    c.settings.opt_createfirst = true;
    c.settings.opt_uninitzero = true;
    c.settings.opt_argerrors = false;
    c.constants = {{"SPEED", "4"}, {"NAME", "\"x\""}};
    // Five sprite slots. Index 3 is a default-constructed entry, which must come back as a hole:
    // Exists is false and Name gives "<undefined>".
    auto& sprites = c.data.List(ResourceKind::kSprite).entries;
    for (int i = 0; i < 5; i++) {
        if (i == 3) {
            sprites.emplace_back();
        } else {
            sprites.emplace_back(Entry("spr" + std::to_string(i), SpriteRecord(i)));
        }
    }
    // A trigger with an empty name; only its two record bytes are checked after loading.
    c.data.List(ResourceKind::kTrigger).entries.emplace_back(Entry("", {9, 9}));
    c.data.List(ResourceKind::kRoom).entries.emplace_back(Entry("room0", {7}));
    c.data.lastInstanceId = 100017;
    c.data.lastTileId = 10000005;
    CDataFile f;
    f.s_filename = "readme.txt";
    f.s_exists = f.s_store = true;
    f.s_data = {'h', 'i'};
    f.s_size = 2;
    c.dataFiles.push_back(f);
    c.data.info.caption = "Help";
    c.data.info.text = "{\\rtf1 hello}";
    // The empty middle line is stored as written, but GameData_LibraryInitCode returns only the
    // two non-empty lines.
    c.data.libraryInit = {"a = 1", "", "b = 2"};
    // The room order must not be empty: EmptyRoomOrderIsAResourceDataError clears it and expects
    // kMsgResourceData.
    c.data.roomOrder = {0};
    return c;
}

// Reads the bytes with a NullLoadUI. Returns nullopt on success, otherwise the failure; out may be
// partly filled either way.
std::optional<LoadFailure> Load(const std::vector<uint8_t>& file, GameFileContents& out) {
    NullLoadUI ui;
    return GameFile_Read(file, out, ui);
}

// Requires a failure whose message is exactly the given one and which is not silent, meaning it is
// meant to be shown to the user.
void ExpectFailure(const std::vector<uint8_t>& file, std::string_view message) {
    GameFileContents out;
    auto failure = Load(file, out);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, message);
    EXPECT_FALSE(failure->silent);
}

// Writes the sample game and reads it through the full runner path into a Game, then checks each
// section. This includes the raw sprite records and the sprites decoded into game.world.
TEST(GameData, RoundTripsEverySection) {
    GameFileContents in = SampleGame();
    std::vector<uint8_t> file = Container_Write(in);
    Game game;
    RecordingUI ui;
    ASSERT_FALSE(Runner_ReadGameFile(game, file, ui).has_value());
    EXPECT_TRUE(ui.initDone);
    EXPECT_TRUE(ui.debug);
    EXPECT_EQ(game.data.gameId, 4242);
    EXPECT_EQ(game.data.guid, in.data.guid);
    EXPECT_EQ(game.settings.opt_scale, -1);
    EXPECT_FALSE(game.settings.opt_keyend);
    EXPECT_TRUE(game.settings.opt_createfirst);
    EXPECT_TRUE(game.settings.opt_uninitzero);
    EXPECT_FALSE(game.settings.opt_argerrors);
    ASSERT_EQ(game.constantDefs.size(), 2u);
    EXPECT_EQ(game.constantDefs[1].value, "\"x\"");
    const ResourceList& sprites = game.data.List(ResourceKind::kSprite);
    ASSERT_EQ(sprites.entries.size(), 5u);
    EXPECT_FALSE(sprites.Exists(3));  // a hole
    EXPECT_EQ(sprites.Name(3), "<undefined>");
    EXPECT_TRUE(sprites.Exists(4));
    EXPECT_EQ(sprites.Name(4), "spr4");
    // The raw record is kept byte for byte, and it is also decoded: slot 4 has x origin 4, and
    // hole 3 has no world sprite.
    EXPECT_EQ(sprites.entries[4]->record.Data(), SpriteRecord(4));
    ASSERT_TRUE(game.world.sprites.Exists(4));
    EXPECT_EQ(game.world.sprites.Data(4)->i_xorig, 4);
    EXPECT_FALSE(game.world.sprites.Exists(3));
    EXPECT_EQ(game.data.List(ResourceKind::kTrigger).entries[0]->record.Data(), (std::vector<uint8_t>{9, 9}));
    EXPECT_EQ(game.data.lastInstanceId, 100017);
    EXPECT_EQ(game.data.lastTileId, 10000005);
    ASSERT_EQ(game.dataFiles.size(), 1u);
    EXPECT_EQ(game.dataFiles[0].s_data, (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(game.data.info, in.data.info);
    EXPECT_EQ(GameData_LibraryInitCode(game.data), (std::vector<std::string>{"a = 1", "b = 2"}));
    EXPECT_EQ(game.data.roomOrder, std::vector<int32_t>{0});
}

// All inflated data of a game shares one budget: large included files that add up beyond it fail
// the load with the resource-data message instead of exhausting memory.
TEST(GameData, InflatedDataBeyondTheBudgetFailsTheLoad) {
    GameFileContents c = SampleGame();
    for (int i = 0; i < 4; i++) {
        CDataFile f;
        f.s_filename = "big" + std::to_string(i);
        f.s_exists = f.s_store = true;
        f.s_data.assign(1 << 20, 0);
        f.s_size = 1 << 20;
        c.dataFiles.push_back(f);
    }
    const std::vector<uint8_t> file = Container_Write(c);
    {
        // The budget is scoped. 3 << 20 is 3 MiB, below the 4 MiB that the four 1 MiB files need
        // together. After the block ends, the same bytes load, so the failure comes from the
        // budget alone.
        InflateBudget budget(3 << 20);
        ExpectFailure(file, kMsgResourceData);
    }
    GameFileContents out;
    ASSERT_FALSE(Load(file, out).has_value());
    ASSERT_EQ(out.dataFiles.size(), 5u);
    // Index 4 is the last big file, since the sample's readme.txt is at index 0.
    EXPECT_EQ(out.dataFiles[4].s_data, std::vector<uint8_t>(1 << 20, 0));
}

// An included file's contents are handed over from the inflated block, not copied.
TEST(GameData, IncludedFileContentsAreHandedOver) {
    CDataFile f;
    f.s_filename = "a.txt";
    f.s_exists = f.s_store = true;
    f.s_data = {1, 2, 3, 4, 5};
    f.s_exportaction = 3;
    f.s_exportdir = "dir";
    CStream block;
    f.SaveToStream(block);
    // Rewinds the block so that LoadFromStream starts at the record's first byte.
    block.SetPosition(0);
    // The address of the block's storage is taken before loading. The checks below require the
    // loaded s_data to use that same storage, and the block to be left with size 0.
    const uint8_t* buffer = block.Data().data();
    CDataFile g;
    ASSERT_TRUE(g.LoadFromStream(block, true));
    EXPECT_EQ(g.s_data, f.s_data);
    EXPECT_EQ(g.s_data.data(), buffer);
    // Fields stored after the contents are still read correctly when the storage is handed over.
    EXPECT_EQ(g.s_exportaction, 3);
    EXPECT_EQ(g.s_exportdir, "dir");
    EXPECT_EQ(block.Size(), 0u);
}

// The expected stages are one "Reading data" at 1 percent, then one stage per Sections_Table entry
// in table order, each with that entry's progress and text.
TEST(GameData, ShowsEveryStageInOrder) {
    RecordingUI ui;
    GameFileContents out;
    ASSERT_FALSE(GameFile_Read(Container_Write(SampleGame()), out, ui).has_value());
    std::vector<std::pair<int, std::string>> expected = {{1, "Reading data"}};
    for (const SectionDef& s : Sections_Table()) expected.emplace_back(s.progress, s.text);
    EXPECT_EQ(ui.stages, expected);
    // These pin two table entries: the ninth stage (index 8) is 32 "Loading scripts", and the last
    // is 49 "Loading room order".
    EXPECT_EQ(ui.stages[8], (std::pair<int, std::string>{32, "Loading scripts"}));
    EXPECT_EQ(ui.stages.back(), (std::pair<int, std::string>{49, "Loading room order"}));
}

TEST(GameData, FindsTheGameAfterARunnerImage) {
    std::vector<uint8_t> image(1000, 0x90);
    ContainerOptions options;
    options.runnerImage = image;
    std::vector<uint8_t> file = Container_Write(SampleGame(), options);
    // The runner image is copied unchanged to the start of the file, and the 1000-byte image still
    // loads.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin()));
    GameFileContents out;
    EXPECT_FALSE(Load(file, out).has_value());
    // A runner larger than the search start carries the game right after its image.
    std::vector<uint8_t> large(kGameDataSearchStart + 1001, 0x90);
    options.runnerImage = large;
    file = Container_Write(SampleGame(), options);
    EXPECT_EQ(GameFile_FindMarker(file), large.size());
    EXPECT_FALSE(Load(file, out).has_value());
    // One whose bytes past the search start read as the start of game data is refused.
    const uint8_t falseStart[] = {0x00, 0x00, 0x00, 0xF7, 0x67, 0x00, 0x14, 0x00};
    // These bytes are placed 10 bytes past the search start inside the image. Container_Write then
    // throws tools::BuildError instead of producing the file.
    std::copy(std::begin(falseStart), std::end(falseStart), large.begin() + kGameDataSearchStart + 10);
    options.runnerImage = large;
    EXPECT_THROW(Container_Write(SampleGame(), options), tools::BuildError);
}

TEST(GameData, NotAValidGameFile) {
    // All-zero files, one just past the search start and one well past it, hold no marker.
    ExpectFailure(std::vector<uint8_t>(kGameDataSearchStart + 7, 0), kMsgNotValid);
    ExpectFailure(std::vector<uint8_t>(kGameDataSearchStart + 5000, 0), kMsgNotValid);
    std::vector<uint8_t> file = Container_Write(SampleGame());
    // A marker before the search start is not seen.
    std::vector<uint8_t> early(file.begin() + 8, file.begin() + kGameDataSearchStart + 20);
    ExpectFailure(early, kMsgNotValid);
    // Markers with nothing after them.
    std::vector<uint8_t> cut(file.begin(), file.begin() + kGameDataSearchStart + 12);
    ExpectFailure(cut, kMsgNotValid);
}

TEST(GameData, TheFirstMarkerWins) {
    std::vector<uint8_t> file = Container_Write(SampleGame());
    // Move the real game data 64 bytes later and put a bare marker pair at the search start.
    std::vector<uint8_t> shifted(file.begin(), file.begin() + kGameDataSearchStart);
    shifted.resize(kGameDataSearchStart + 64, 0);
    shifted.insert(shifted.end(), file.begin() + kGameDataSearchStart, file.end());
    GameFileContents out;
    ASSERT_FALSE(Load(shifted, out).has_value());  // zeros hold no marker: the real data is found
    // Copies the real 8 marker bytes to the search start. The loader now decodes from this first
    // marker, over the zeros, and fails silently instead of going on to the later real marker.
    std::memcpy(&shifted[kGameDataSearchStart], &file[kGameDataSearchStart], 8);
    auto failure = Load(shifted, out);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->silent);  // the bogus first block is decoded and fails its check
}

TEST(GameData, WrongHeaderVersion) {
    // Each of these header versions, including zero, fails with kMsgWrongVersion. The hand-built
    // file in layouts_test uses 810.
    for (int32_t version : {800, 811, 0}) {
        ContainerOptions options;
        options.headerVersion = version;
        ExpectFailure(Container_Write(SampleGame(), options), kMsgWrongVersion);
    }
}

TEST(GameData, DamagedBodyEndsSilently) {
    std::vector<uint8_t> file = Container_Write(SampleGame());
    // Flips one bit 7 bytes before the end, inside the encoded body. The load fails silently with
    // an empty message.
    file[file.size() - 7] ^= 0x20;
    GameFileContents out;
    auto failure = Load(file, out);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->silent);
    EXPECT_TRUE(failure->message.empty());
}

TEST(GameData, EmptyRoomOrderIsAResourceDataError) {
    GameFileContents g = SampleGame();
    g.data.roomOrder.clear();
    ExpectFailure(Container_Write(g), kMsgResourceData);
}

// Runs one section reader on the given bytes from position 0 into a fresh GameFileContents. A
// StreamError from reading past the end counts as failure, the same as a false return.
bool RunReader(const SectionDef& sec, CStream s) {
    GameFileContents out;
    LoadFailure failure;
    s.SetPosition(0);
    try {
        return sec.reader(s, out, &failure);
    } catch (const StreamError&) {
        return false;
    }
}

// For every section in the table: a wrong version, a huge count and a negative count must each
// fail, and a minimal empty section must succeed.
TEST(Sections, VersionsAndCounts) {
    for (const SectionDef& sec : Sections_Table()) {
        SCOPED_TRACE(sec.text);
        CStream wrong;
        wrong.WriteInteger(sec.version + 1);
        wrong.WriteInteger(0);
        EXPECT_FALSE(RunReader(sec, wrong));
        // A count far beyond the bytes left fails before anything is allocated.
        CStream huge;
        huge.WriteInteger(sec.version);
        // This count is far larger than the single word that follows it.
        huge.WriteInteger(0x7FFFFFF0);
        huge.WriteInteger(0);
        EXPECT_FALSE(RunReader(sec, huge));
        CStream negative;
        negative.WriteInteger(sec.version);
        negative.WriteInteger(-1);
        EXPECT_FALSE(RunReader(sec, negative));
        // Sections 14 and 16 are left out of the empty case. In the hand layout, 14 holds a
        // compressed record rather than a count, and an empty room order (16) is a load error.
        if (sec.number != 14 && sec.number != 16) {
            CStream empty;
            empty.WriteInteger(sec.version);
            empty.WriteInteger(0);
            // RunReader does not check that every byte is used, so sections with fewer fields
            // simply leave these trailing zeros unread.
            empty.WriteInteger(0);  // the room section's two id words
            empty.WriteInteger(0);
            EXPECT_TRUE(RunReader(sec, empty));
        }
    }
}

// A package holding only the version word 699 fails the load. The failure carries kMsgExtensions
// as the message shown first, then kMsgResourceData.
TEST(GameData, ExtensionPackageFailureShowsItsOwnMessageFirst) {
    GameFileContents g = SampleGame();
    CStream pkg;
    pkg.WriteInteger(699);
    g.data.extensionPackages.push_back(pkg);
    GameFileContents out;
    auto failure = Load(Container_Write(g), out);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->preceding, kMsgExtensions);
    EXPECT_EQ(failure->message, kMsgResourceData);
}

// A package laid out by hand: one file, one function and one constant, then a second file whose
// version word is 5. The load must succeed, and both copies of the package are kept byte for byte.
TEST(GameData, ExtensionPackagesAreWalkedAndKept) {
    CStream pkg;
    pkg.WriteInteger(700);
    pkg.WriteString("pkg");
    pkg.WriteString("temp5");
    pkg.WriteInteger(2);  // two files
    pkg.WriteInteger(700);
    pkg.WriteString("lib.dll");
    pkg.WriteInteger(1);
    pkg.WriteString("init");
    pkg.WriteString("");
    pkg.WriteInteger(1);  // one function
    pkg.WriteInteger(700);
    pkg.WriteString("f");
    pkg.WriteString("");
    // The function's twenty-one integer words, the same count the hand layout in layouts_test
    // writes for its function.
    for (int i = 0; i < 21; i++) pkg.WriteInteger(2);
    pkg.WriteInteger(1);  // one constant, cleared by its bad version
    pkg.WriteInteger(1);
    pkg.WriteInteger(5);  // second file: bad version, only the version is consumed
    // The contents: the key, then the library's bytes compressed, scrambled with the key.
    CStream contents;
    contents.WriteInteger(9);
    contents.WriteStreamC(CStream(std::vector<uint8_t>{1, 2, 3}));
    // Scrambled with 9, the key that was written as the first word of the contents.
    contents.Encrypt(9, 4, 0);
    pkg.WriteStream(contents);
    GameFileContents g = SampleGame();
    g.data.extensionPackages = {pkg, pkg};
    GameFileContents out;
    ASSERT_FALSE(Load(Container_Write(g), out).has_value());
    ASSERT_EQ(out.data.extensionPackages.size(), 2u);
    EXPECT_EQ(out.data.extensionPackages[1].Data(), pkg.Data());
}

TEST(GameData, ReadsFromPath) {
    Game game;
    NullLoadUI ui;
    // A path that cannot be opened fails with kMsgCannotRead.
    auto failure = Runner_ReadGameFileFromPath(game, "/nonexistent/brindle/game", ui);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, kMsgCannotRead);
}

}  // namespace
}  // namespace brindle
