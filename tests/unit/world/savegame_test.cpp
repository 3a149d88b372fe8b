// Saved games: the file round trip, and that bad files never touch the running game.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "world/savegame.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

// A tiny world: globals are one string, live rooms are strings (empty optional = empty slot).
struct FakeWorld : SaveGameWorld {
    // Game_Load compares this id with the one stored in the file and refuses a file from another
    // game.
    int32_t gameId = 77;
    bool secure = false;
    SavedCounters counters;
    std::string globals = "g";
    size_t claimedGlobalsSize = 0;  // when set, the globals claim this length (nothing more is read)
    std::vector<std::optional<std::string>> rooms;
    std::vector<std::string> errors;

    int32_t GameId() override { return gameId; }
    bool SecureMode() override { return secure; }
    void ReportError(const std::string& m) override { errors.push_back(m); }
    SavedCounters Counters() override { return counters; }
    void WriteGlobals(CStream& s) override {
        s.WriteString(claimedGlobalsSize ? std::string_view(globals.data(), claimedGlobalsSize) : globals);
    }
    int32_t LiveRoomCount() override { return static_cast<int32_t>(rooms.size()); }
    // An empty slot returns false and writes nothing; a live room writes the room version 540 and
    // then its string, and Stage::ReadRoom checks both.
    bool WriteLiveRoom(int32_t i, CStream& s) override {
        if (!rooms[static_cast<size_t>(i)]) return false;
        s.WriteInteger(540);
        s.WriteString(*rooms[static_cast<size_t>(i)]);
        return true;
    }
    // The stage collects what a load reads in its own members and touches the world only in
    // Commit; the tests below expect a failed load to leave the world as it was.
    struct Stage : SaveGameStage {
        FakeWorld& w;
        std::string globals;
        std::map<int32_t, std::string> rooms;
        explicit Stage(FakeWorld& world) : w(world) {}
        void ReadGlobals(CStream& s) override { globals = s.ReadString(); }
        void ReadRoom(int32_t slot, CStream& s) override {
            if (s.ReadInteger() != 540) throw std::runtime_error("room version");
            rooms[slot] = s.ReadString();
        }
        // Rooms are rebuilt as n empty slots and only the slots that were read get filled, so a
        // slot saved empty comes back as nullopt.
        void Commit(const SavedCounters& c, int32_t n) override {
            w.counters = c;
            w.globals = globals;
            w.rooms.assign(static_cast<size_t>(n), std::nullopt);
            for (auto& [i, r] : rooms) w.rooms[static_cast<size_t>(i)] = r;
        }
    };
    // Each load gets a fresh stage bound to this world, so nothing read earlier carries over.
    std::unique_ptr<SaveGameStage> BeginLoad() override { return std::make_unique<Stage>(*this); }
};

class SaveGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name holds the process id, so test processes running at the same time use
        // different folders.
        dir = fs::temp_directory_path() / ("brindle_save_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = (dir / "a.sav").string();
        // The counter values are chosen distinct so the round trip can check each field on its
        // own.
        w.counters = {1, 3, 120, 2, 55.5, 4, 900, false, 100042, 10000007};
        // Two live rooms and one empty slot, which must come back empty after loading.
        w.rooms = {std::string("persistent A"), std::string("current B"), std::nullopt};
        w.globals = "score table";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<uint8_t> Bytes() {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Put(const std::vector<uint8_t>& b) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    FakeWorld w;
    fs::path dir;
    std::string file;
};

TEST_F(SaveGameTest, RoundTripRestoresEveryLiveRoomAndCounter) {
    Game_Save(w, file);
    ASSERT_TRUE(w.errors.empty());
    FakeWorld other;
    // A different game id must refuse the load with exactly one message; the same file then loads
    // once the id matches.
    other.gameId = 5;
    Game_Load(other, file);
    EXPECT_EQ(other.errors, std::vector<std::string>{"This is a save file for a different game!"});
    other.errors.clear();
    other.gameId = 77;
    Game_Load(other, file);
    EXPECT_TRUE(other.errors.empty());
    EXPECT_EQ(other.rooms, w.rooms);  // the persistent room visited earlier comes back too
    EXPECT_EQ(other.globals, "score table");
    const SavedCounters& c = other.counters;
    EXPECT_EQ(c.room, 1);
    EXPECT_EQ(c.transition_kind, 3);
    EXPECT_EQ(c.score, 120);
    EXPECT_EQ(c.lives, 2);
    EXPECT_EQ(c.health, 55.5);
    EXPECT_EQ(c.cursor_sprite, 4);
    EXPECT_EQ(c.stepcount, 900);
    EXPECT_FALSE(c.autodraw);
    EXPECT_EQ(c.lastInstanceId, 100042);
    EXPECT_EQ(c.lastTileId, 10000007);
}

TEST_F(SaveGameTest, BadFilesLeaveTheGameUntouched) {
    Game_Save(w, file);
    // Each case spoils its own copy of this good file, so the cases do not affect one another.
    const std::vector<uint8_t> good = Bytes();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        const char* error;
    };
    // Load failures report this prefix followed by the file path; the cases compare only the
    // prefix.
    const char* failed = "Failed to load game from file ";
    // The last two cases overwrite a single byte at a fixed offset in the good file's layout;
    // their labels say what that byte holds.
    const Case cases[] = {
        {"other version", [](auto& b) { b[0] = 0x1D; }, "Cannot load game saved with other version."},
        {"truncated in a room", [](auto& b) { b.resize(b.size() - 30); }, failed},
        {"truncated at the end", [](auto& b) { b.resize(b.size() - 1); }, failed},
        {"empty", [](auto& b) { b.clear(); }, failed},
        {"room count beyond the data", [&](auto& b) { b[44 + 4 + 11] = 0x7F; }, failed},
        {"corrupt room version", [&](auto& b) { b[44 + 4 + 11 + 4 + 4] = 0x99; }, failed},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = good;
        c.spoil(b);
        Put(b);
        // A fresh target per case, with a live room and score 9 that the failed load must leave
        // unchanged.
        FakeWorld target;
        target.gameId = 77;
        target.rooms = {std::string("untouched")};
        target.counters.score = 9;
        Game_Load(target, file);
        ASSERT_EQ(target.errors.size(), 1u) << c.what;
        // rfind at position 0 returns 0 only when the message starts with the expected text.
        EXPECT_EQ(target.errors[0].rfind(c.error, 0), 0u) << c.what << ": " << target.errors[0];
        EXPECT_EQ(target.rooms, (std::vector<std::optional<std::string>>{std::string("untouched")}))
            << c.what;
        EXPECT_EQ(target.counters.score, 9) << c.what;
    }
}

TEST_F(SaveGameTest, MissingFileDoesNothing) {
    // A file that does not exist is not an error: nothing is reported and the counters keep their
    // values.
    Game_Load(w, (dir / "nothing.sav").string());
    EXPECT_TRUE(w.errors.empty());
    EXPECT_EQ(w.counters.score, 120);
}

// The files in the save folder besides the save itself (temporary files left behind).
std::vector<std::string> Others(const fs::path& dir, const std::string& keep) {
    // Full paths are compared to skip the save, and the names are sorted so the result does not
    // depend on the order the directory is listed in.
    std::vector<std::string> others;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().string() != keep) others.push_back(e.path().filename().string());
    std::sort(others.begin(), others.end());
    return others;
}

TEST_F(SaveGameTest, FailedSaveKeepsThePreviousFile) {
    Game_Save(w, file);
    const std::vector<uint8_t> before = Bytes();
    w.counters.score = 1;
    // 4096 bytes of globals make the new save larger than the 1 KiB file size limit set below.
    w.globals.assign(4096, 'x');
    // The disk fills up in the middle of the write: files may not grow beyond 1 KiB.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring the
    // signal turns it into a failed write instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    // Only the soft limit is lowered, and the saved limit and handler are restored right after the
    // save.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Game_Save(w, file);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(w.errors, std::vector<std::string>{"Failed to save game to file " + file});
    // The earlier save is unchanged byte for byte, and no partly written temporary file is left in
    // the folder.
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Others(dir, file), std::vector<std::string>{});
}

// A length beyond 32 bits cannot be stored: the save fails instead of writing a broken file.
TEST_F(SaveGameTest, RecordTooLongForTheFormatKeepsThePreviousFile) {
    Game_Save(w, file);
    const std::vector<uint8_t> before = Bytes();
    // The globals claim a length of 2^31 bytes; the expected error and the unchanged file show the
    // save refuses it.
    w.claimedGlobalsSize = size_t{1} << 31;
    Game_Save(w, file);
    EXPECT_EQ(w.errors, std::vector<std::string>{"Failed to save game to file " + file});
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Others(dir, file), std::vector<std::string>{});
}

// The temporary file has a fresh name: a link planted under a predictable one is never written
// through, and nothing is left beside the save.
TEST_F(SaveGameTest, SaveNeverWritesThroughAPlantedLink) {
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "keep";
    // A symbolic link with the save's name plus .tmp points at victim.txt.
    fs::create_symlink(victim, file + ".tmp");
    Game_Save(w, file);
    EXPECT_TRUE(w.errors.empty());
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    // The link and its target remain as they were and no other file appears, so the save went
    // through a temporary file of some other name.
    EXPECT_EQ(Others(dir, file), (std::vector<std::string>{"a.sav.tmp", "victim.txt"}));
    FakeWorld loaded;
    Game_Load(loaded, file);
    // The new save still loads with the right counters.
    EXPECT_EQ(loaded.counters.score, 120);
}

// Loading reads a bounded amount: a file without a size (a device) or a huge one fails cleanly.
TEST_F(SaveGameTest, UnboundedOrHugeFilesFailToLoad) {
    Game_Load(w, "/dev/zero");  // not a regular file: nothing happens
    EXPECT_TRUE(w.errors.empty());
    {
        // Creates an empty file for resize_file to extend.
        std::ofstream out(file, std::ios::binary);
    }
    fs::resize_file(file, (uint64_t{1} << 32) + 1);  // sparse: takes no room on the disk
    Game_Load(w, file);
    EXPECT_EQ(w.errors, std::vector<std::string>{"Failed to load game from file " + file});
    EXPECT_EQ(w.counters.score, 120);
}

TEST_F(SaveGameTest, SecureModeRefusesPaths) {
    w.secure = true;
    Game_Save(w, file);
    EXPECT_EQ(w.errors, std::vector<std::string>{"In secure mode you cannot save game to file " + file});
    EXPECT_FALSE(fs::exists(file));
    // The key save name is built from the game id: 77 gives _save77.sav.
    EXPECT_EQ(SaveGame_KeyFileName(77), "_save77.sav");
}

}  // namespace
}  // namespace brindle
