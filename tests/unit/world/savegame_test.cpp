// Saved games: the file round trip, and that bad files never touch the running game.
#include <gtest/gtest.h>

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
    int32_t gameId = 77;
    bool secure = false;
    SavedCounters counters;
    std::string globals = "g";
    std::vector<std::optional<std::string>> rooms;
    std::vector<std::string> errors;

    int32_t GameId() override { return gameId; }
    bool SecureMode() override { return secure; }
    void ReportError(const std::string& m) override { errors.push_back(m); }
    SavedCounters Counters() override { return counters; }
    void WriteGlobals(CStream& s) override { s.WriteString(globals); }
    int32_t LiveRoomCount() override { return static_cast<int32_t>(rooms.size()); }
    bool WriteLiveRoom(int32_t i, CStream& s) override {
        if (!rooms[static_cast<size_t>(i)]) return false;
        s.WriteInteger(540);
        s.WriteString(*rooms[static_cast<size_t>(i)]);
        return true;
    }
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
        void Commit(const SavedCounters& c, int32_t n) override {
            w.counters = c;
            w.globals = globals;
            w.rooms.assign(static_cast<size_t>(n), std::nullopt);
            for (auto& [i, r] : rooms) w.rooms[static_cast<size_t>(i)] = r;
        }
    };
    std::unique_ptr<SaveGameStage> BeginLoad() override { return std::make_unique<Stage>(*this); }
};

class SaveGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("brindle_save_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = (dir / "a.sav").string();
        w.counters = {1, 3, 120, 2, 55.5, 4, 900, false, 100042, 10000007};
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
    const std::vector<uint8_t> good = Bytes();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        const char* error;
    };
    const char* failed = "Failed to load game from file ";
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
        FakeWorld target;
        target.gameId = 77;
        target.rooms = {std::string("untouched")};
        target.counters.score = 9;
        Game_Load(target, file);
        ASSERT_EQ(target.errors.size(), 1u) << c.what;
        EXPECT_EQ(target.errors[0].rfind(c.error, 0), 0u) << c.what << ": " << target.errors[0];
        EXPECT_EQ(target.rooms, (std::vector<std::optional<std::string>>{std::string("untouched")}))
            << c.what;
        EXPECT_EQ(target.counters.score, 9) << c.what;
    }
}

TEST_F(SaveGameTest, MissingFileDoesNothing) {
    Game_Load(w, (dir / "nothing.sav").string());
    EXPECT_TRUE(w.errors.empty());
    EXPECT_EQ(w.counters.score, 120);
}

TEST_F(SaveGameTest, FailedSaveKeepsThePreviousFile) {
    Game_Save(w, file);
    const std::vector<uint8_t> before = Bytes();
    fs::create_directories(file + ".tmp");  // the temporary file cannot be made
    w.counters.score = 1;
    Game_Save(w, file);
    EXPECT_EQ(w.errors, std::vector<std::string>{"Failed to save game to file " + file});
    EXPECT_EQ(Bytes(), before);
}

TEST_F(SaveGameTest, SecureModeRefusesPaths) {
    w.secure = true;
    Game_Save(w, file);
    EXPECT_EQ(w.errors, std::vector<std::string>{"In secure mode you cannot save game to file " + file});
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(SaveGame_KeyFileName(77), "_save77.sav");
}

}  // namespace
}  // namespace brindle
