/*
 * Tests that a game dumped to a project folder and loaded back gives the same container bytes,
 * that faulty project files raise errors that name the fault, and that dump and build stay within
 * their folders and size limits. RichGame builds a game whose entries are edge cases: an empty
 * slot, hostile and clashing names, raw records, included files and an extension package.
 * Fingerprint reduces a game to the bytes the round trip must keep, and each ProjectTest works in
 * its own temporary folder that TearDown removes.
 */
#include "project.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "container.h"
#include "game/load_ui.h"

namespace brindle::tools {
namespace {

namespace fs = std::filesystem;

// A script record is an integer 800 followed by the text; entries made this way can be dumped as
// code, while other bytes must stay raw.
CStream Script(std::string text) {
    CStream s;
    s.WriteInteger(800);
    s.WriteString(text);
    return s;
}

GameFileContents RichGame() {
    GameFileContents c;
    c.data.gameId = 99;
    c.data.debug = true;
    // Only one byte of the guid is set, so a guid dropped or shifted during the round trip shows
    // in the bytes.
    c.data.guid[5] = 0xAB;
    c.data.libraryName = "lib.dll";
    c.data.settingsInfo.version = 810;
    c.settings.opt_scale = -1;
    c.settings.opt_showprogress = false;
    c.settings.opt_loadimage = Bitmap(2, 2);
    // A 2x2 RGBA picture holds 16 bytes, all set to 200.
    c.settings.opt_loadimage->rgba.assign(16, 200);
    c.constants = {{"A", "1"}, {"B", "\"two\\n\""}, {"C", "\"caf\xE9\""}};  // not UTF-8
    auto& scripts = c.data.List(ResourceKind::kScript).entries;
    scripts.emplace_back(ResourceEntry{"scr_move", Script("x += 1;\r\n")});
    // An empty slot at index 1, which the project must keep so later scripts keep their indices.
    scripts.emplace_back();
    // A name with path steps: from p1/scripts, ../../evil would reach root_/evil, which the test
    // checks stays absent, and the file is instead named by its index as _2.
    scripts.emplace_back(ResourceEntry{"../../evil", Script("// hostile name")});
    scripts.emplace_back(
        ResourceEntry{"odd", CStream(std::vector<uint8_t>{1, 2, 3})});  // not a script record
    // SCR_MOVE differs from scr_move only by case, so it is filed by its index as _4 instead of
    // under its name.
    scripts.emplace_back(ResourceEntry{"SCR_MOVE", Script("")});        // clashes by case
    // LF-only code would build back with CR LF and differ, so the dump keeps it raw as
    // lf_only.bin.
    scripts.emplace_back(ResourceEntry{"lf_only", Script("a = 1;\nb = 2;")});  // would build with CR LF
    c.data.List(ResourceKind::kSprite)
        .entries.emplace_back(ResourceEntry{"spr", CStream(std::vector<uint8_t>{5, 6})});
    c.data.List(ResourceKind::kSprite).entries.emplace_back(ResourceEntry{"\xFFgr\xFC\xDF", CStream()});
    c.data.List(ResourceKind::kTrigger)
        .entries.emplace_back(ResourceEntry{"", CStream(std::vector<uint8_t>{7})});
    c.data.lastInstanceId = 100123;
    CDataFile f;
    f.s_filename = "music\\theme.ogg";
    f.s_exists = f.s_store = true;
    f.s_data = {0, 1, 2, 255};
    f.s_size = 4;
    f.s_exportaction = 1;
    c.dataFiles.push_back(f);
    CDataFile g;
    // A data file that is not stored carries only its name and size.
    g.s_filename = "notstored.txt";
    g.s_size = 10;
    c.dataFiles.push_back(g);
    c.data.info.caption = "About";
    c.data.info.text = "{\\rtf1 x}";
    c.data.libraryInit = {"a = 1", "", "b = 2"};
    c.data.roomOrder = {2, 0, 1};
    for (const char* room : {"r0", "r1", "r2"})  // raw records: only their existence matters here
        c.data.List(ResourceKind::kRoom).entries.emplace_back(ResourceEntry{room, CStream(std::vector<uint8_t>{9})});
    // An extension package record of an integer 700, two strings, an integer 0 and a nested
    // stream, carried through as bytes.
    CStream pkg;
    pkg.WriteInteger(700);
    pkg.WriteString("pkg");
    pkg.WriteString("temp1");
    pkg.WriteInteger(0);
    pkg.WriteStream(CStream(std::vector<uint8_t>{4, 4}));
    c.data.extensionPackages.push_back(pkg);
    return c;
}

// Everything a container carries, as bytes: the settings record and the plain section block.
std::vector<uint8_t> Fingerprint(const GameFileContents& c) {
    // Each write gets its own generator seeded with 1, so the fingerprint does not depend on how
    // many random numbers an earlier write used.
    std::mt19937 rng(1);
    CStream s;
    Settings_Save(s, c.settings, c.data.settingsInfo.version);
    s.WriteBytes(Container_WriteBody(c, rng).Bytes().first(12));
    std::mt19937 rng2(1);
    s.WriteBytes(Container_WriteSections(c, rng2).Bytes());
    // The library name is appended on its own, so a change to it alone changes the fingerprint.
    s.WriteString(c.data.libraryName);
    return s.Data();
}

class ProjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("brindle_pj_" + std::to_string(::getpid()) +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(ProjectTest, BuildDumpBuildKeepsEverySection) {
    GameFileContents original = RichGame();
    // The game goes through a real container file first, so the project is dumped from what
    // GameFile_Read gives rather than RichGame's values.
    std::vector<uint8_t> file = Container_Write(original);
    GameFileContents read;
    NullLoadUI ui;
    ASSERT_FALSE(GameFile_Read(file, read, ui).has_value());
    Project_Save(read, root_ / "p1");
    GameFileContents rebuilt = Project_Load(root_ / "p1");
    EXPECT_EQ(Fingerprint(rebuilt), Fingerprint(original));
    // Dumping the rebuilt game gives the same project again.
    Project_Save(rebuilt, root_ / "p2");
    EXPECT_EQ(Fingerprint(Project_Load(root_ / "p2")), Fingerprint(original));

    // Code is written with the system's line ends; code that would not build back the same stays raw.
    EXPECT_EQ(Project_ReadText(root_ / "p1" / "scripts" / "scr_move.bscript"), "x += 1;\n");
    EXPECT_TRUE(fs::exists(root_ / "p1" / "scripts" / "lf_only.bin"));
    EXPECT_TRUE(fs::exists(root_ / "p1" / "scripts" / "odd.bin"));  // kept raw
    EXPECT_TRUE(fs::exists(root_ / "p1" / "scripts" / "_2.bscript"));   // hostile name, safe file
    EXPECT_TRUE(fs::exists(root_ / "p1" / "scripts" / "_4.bscript"));   // case clash
    EXPECT_TRUE(fs::exists(root_ / "p1" / "included" / "data" / "theme.ogg"));
    EXPECT_FALSE(fs::exists(root_ / "evil"));
}

TEST_F(ProjectTest, BadProjectsGiveClearErrors) {
    // Each case below starts from the good index text, replaces the first match of one string and
    // expects the load to throw with the given words in its message.
    Project_Save(RichGame(), root_ / "p");
    const fs::path index = root_ / "p" / "scripts" / "index.toml";
    std::string good = Project_ReadText(index);
    // With six scripts, index 9 is outside 0 to 5, and changing the first index 3 to 0 collides
    // with scr_move at 0; an empty expect matches any message, so that case only needs to throw.
    struct Case {
        std::string from, to, expect;
    } cases[] = {
        {"file = \"odd\"", "file = \"../odd\"", "plain file name"},
        {"index = 3", "index = 9", "index outside"},
        {"index = 3", "index = 0", "given twice"},
        {"count = 6", "count = [", ""},  // TOML syntax error
    };
    for (const Case& c : cases) {
        std::string text = good;
        size_t at = text.find(c.from);
        // ASSERT stops the test if the dump no longer writes the expected text, since writing it
        // unchanged would make the case meaningless.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        Project_WriteText(index, text);
        try {
            Project_Load(root_ / "p");
            ADD_FAILURE() << "accepted: " << c.to;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
    Project_WriteText(index, good);
    // A code file that the index names but that is missing must be refused, as must a project
    // folder that does not exist.
    fs::remove(root_ / "p" / "scripts" / "scr_move.bscript");
    EXPECT_THROW(Project_Load(root_ / "p"), BuildError);
    EXPECT_THROW(Project_Load(root_ / "missing"), BuildError);
}

// Returns the message of the exception thrown, or "<no error>", which contains none of the
// expected words, so a call that succeeds fails the find checks.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

// A dump refuses a folder that holds files; with force it replaces only the files it writes (a
// link among them is replaced, never followed), names the others, and never writes through a
// folder that is a link.
TEST_F(ProjectTest, DumpRefusesUsedFoldersAndNeverWritesThroughLinks) {
    const fs::path p = root_ / "p", victim = root_ / "victim.txt", outside = root_ / "outside";
    fs::create_directories(p);
    fs::create_directories(outside);
    Project_WriteText(victim, "keep");
    Project_WriteText(p / "stale.txt", "old");
    // Without force the dump refuses a folder holding stale.txt and writes nothing into it.
    EXPECT_NE(Message([&] { Project_Save(RichGame(), p); }).find("not empty"), std::string::npos);
    EXPECT_FALSE(fs::exists(p / "game.toml"));

    // game.toml is a link to victim.txt; the forced dump must replace the link with a real file,
    // leave victim's "keep" as it is, and return stale.txt as the one file it did not write.
    fs::create_symlink(victim, p / "game.toml");
    EXPECT_EQ(Project_Save(RichGame(), p, DumpOptions{true}), std::vector<std::string>{"stale.txt"});
    EXPECT_EQ(Project_ReadText(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(p / "game.toml"));
    EXPECT_EQ(Project_ReadText(p / "stale.txt"), "old");

    const fs::path q = root_ / "q";
    fs::create_directories(q);
    // The scripts folder is a link to outside, so the forced dump must refuse it and leave outside
    // empty.
    fs::create_directory_symlink(outside, q / "scripts");
    EXPECT_NE(Message([&] { Project_Save(RichGame(), q, DumpOptions{true}); }).find("symbolic link"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(outside));
}

// A build reads the project folder only, and no file larger than a block can hold.
TEST_F(ProjectTest, BuildRefusesLinksOutOfTheProjectAndHugeFiles) {
    const fs::path p = root_ / "p", data = p / "included" / "data" / "theme.ogg";
    Project_Save(RichGame(), p);
    fs::rename(data, data.parent_path() / "real.ogg");
    // A relative link to real.ogg stays inside the project folder and is accepted.
    fs::create_symlink("real.ogg", data);  // stays inside: fine
    EXPECT_NO_THROW(Project_Load(p));

    fs::remove(data);
    Project_WriteText(root_ / "secret.txt", "secret");
    // An absolute link to a file outside the project must be refused, with the path named relative
    // to the project.
    fs::create_symlink(root_ / "secret.txt", data);
    std::string m = Message([&] { Project_Load(p); });
    EXPECT_NE(m.find("lead out of the project folder"), std::string::npos) << m;
    EXPECT_NE(m.find("included/data/theme.ogg"), std::string::npos) << m;
    fs::remove(data);
    // A folder link back to root_ is refused too, and the message names sprites/up.
    fs::create_directory_symlink(root_, p / "sprites" / "up");
    EXPECT_NE(Message([&] { Project_Load(p); }).find("sprites/up"), std::string::npos);
    fs::remove(p / "sprites" / "up");

    Project_WriteText(data, "");
    // The resize makes a sparse file, so the 2362232012-byte size costs little disk, and the
    // message must give that exact count.
    fs::resize_file(data, uint64_t{2362232012});  // 2.2 GiB, sparse
    m = Message([&] { Project_Load(p); });
    EXPECT_NE(m.find("2362232012 bytes is more than a game can hold"), std::string::npos) << m;
}

// Ids made while the game runs must not repeat the ids of the rooms' instances and tiles: counters
// the project leaves out start above them; counters it gives are kept as given.
TEST_F(ProjectTest, CountersLeftOutStartAboveTheRoomsIds) {
    const fs::path p = root_ / "p";
    fs::create_directories(p / "rooms");
    fs::create_directories(p / "objects");
    fs::create_directories(p / "backgrounds");
    Project_WriteText(p / "objects" / "o.json", "{}");
    Project_WriteText(p / "backgrounds" / "index.toml", "order = [\"b\"]\n");  // an empty background
    // The index gives room r the index 0, read from the file r.json.
    Project_WriteText(p / "rooms" / "index.toml", "count = 1\n[[resource]]\nindex = 0\nname = \"r\"\nfile = \"r\"\n");
    Project_WriteText(p / "rooms" / "r.json",
                      R"({"instances": [{"x": 0, "y": 0, "object": 0, "id": 100777}],
                          "tiles": [{"x": 0, "y": 0, "background": 0, "w": 1, "h": 1, "id": 10000042}]})");
    // Each case gives the counters expected: with none, they equal the highest ids in the rooms,
    // 100777 and 10000042; a higher counter is kept, and a tile counter of 5, below an id in use,
    // becomes 10000042.
    struct Case {
        const char* counters;
        int32_t instance, tile;
    } cases[] = {
        {"", 100777, 10000042},
        {"last_instance_id = 200000\n", 200000, 10000042},
        {"last_tile_id = 10000050\n", 100777, 10000050},
        {"last_tile_id = 5\n", 100777, 10000042},  // below an id in use: raised
    };
    for (const Case& c : cases) {
        Project_WriteText(p / "game.toml", std::string("[game]\nroom_order = [0]\n") + c.counters);
        const GameFileContents game = Project_Load(p);
        EXPECT_EQ(game.data.lastInstanceId, c.instance) << c.counters;
        EXPECT_EQ(game.data.lastTileId, c.tile) << c.counters;
    }
}

}  // namespace
}  // namespace brindle::tools
