// Saving and loading a running world: every live room comes back, including a persistent room
// visited earlier, and a bad file leaves the world as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/game.h"
#include "runner/standard_keys.h"
#include "world/records/records_hooks.h"
#include "world/run.h"
#include "world/savegame_game.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

// Build sets up a Game in a fixed way, so a second Game built the same way can load a file saved
// by the first.
class SaveWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file =
            (fs::temp_directory_path() / ("brindle_world_" + std::to_string(::getpid()) + ".sav")).string();
        Build(game);
    }
    void TearDown() override { fs::remove(file); }

    // Object 0, a persistent room A holding instance 100001 and room B holding instance 100002, in
    // the order A then B; the id counter starts at the highest placed id.
    static void Build(Game& g) {
        g.data.gameId = 4242;
        g.world.objects.Set(0, std::make_unique<CObject>(), "obj_a");
        auto a = std::make_unique<CRoomRecord>();
        a->r_persistent = true;
        a->r_instances.push_back({10, 20, 0, 100001, "", 1, 1, 0xFFFFFF, 1, 0});
        auto b = std::make_unique<CRoomRecord>();
        b->r_instances.push_back({30, 40, 0, 100002, "", 1, 1, 0xFFFFFF, 1, 0});
        g.world.rooms.Set(0, std::move(a), "room_a");
        g.world.rooms.Set(1, std::move(b), "room_b");
        g.world.room_order = {0, 1};
        g.world.last_instance_id = 100002;
    }

    Game game;
    std::string file;
};

TEST_F(SaveWorldTest, RoundTripWithPersistentRoomVisitedEarlier) {
    // Starting the game enters room A, the first in the order.
    Run_GameStart(game);
    World& w = game.world;
    ASSERT_EQ(w.room_index, 0);
    CInstance* ia = w.room->Instance(0);
    ia->SetPosition(15, 25);
    ia->SetHSpeed(3);
    ia->SetAlarm(2, 7);
    ia->i_timelineindex = 1;
    ia->i_timelineposition = 4.5;
    ia->i_vars.SetVar(100000, 0, RValue(std::string("naïve")));
    ia->i_vars.SetVar(100001, 32002, RValue(9.0));  // row 1, column 2 of a 2-D array
    // The global is declared before it is set, so the load has to restore both the declaration and
    // the value.
    game.script.globals.Declare(100003);
    game.script.globals.SetVar(100003, 0, RValue(64.0));
    Run_GotoRoom(game, 1);
    ASSERT_EQ(w.room_index, 1);
    ASSERT_TRUE(w.live_rooms[0]);  // persistent room A keeps its live copy
    w.score = 120;
    w.lives = 3;
    w.health = 42.5;
    // Adds an instance to B after leaving A, so the current room saved differs from the one Build
    // places.
    w.room->AddInstance(game, 1, 2, 0);
    Game_Save(game, file);

    // A second game, built and started the same way, so the load replaces a world that is already
    // running in room A.
    Game other;
    Build(other);
    Run_GameStart(other);
    Game_Load(other, file);
    World& o = other.world;
    EXPECT_EQ(o.room_index, 1);
    ASSERT_NE(o.room, nullptr);
    EXPECT_EQ(o.room->Number(), 2);
    EXPECT_EQ(o.score, 120);
    EXPECT_EQ(o.lives, 3);
    EXPECT_EQ(o.health, 42.5);
    EXPECT_EQ(o.last_instance_id, w.last_instance_id);
    ASSERT_TRUE(o.live_rooms[0]);
    const CInstance* back = o.live_rooms[0]->Instance(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->i_id, 100001);
    EXPECT_EQ(back->i_x, 15);
    EXPECT_EQ(back->i_hspeed, 3);
    EXPECT_EQ(back->GetAlarm(2), 7);
    EXPECT_EQ(back->i_timelineposition, 4.5);
    // The loaded instance points at the loading game's own object, not at one from the game that
    // saved.
    EXPECT_EQ(back->i_object, other.world.objects.Data(0));
    EXPECT_EQ(o.live_rooms[0]->Obj_Number(0), 1);
    RValue v;
    ASSERT_TRUE(back->i_vars.GetVar(100000, 0, v));
    EXPECT_EQ(v.str(), "naïve");
    ASSERT_TRUE(back->i_vars.GetVar(100001, 32002, v));
    EXPECT_EQ(v.val, 9.0);
    EXPECT_TRUE(other.script.globals.IsDeclared(100003));
    ASSERT_TRUE(other.script.globals.GetVar(100003, 0, v));
    EXPECT_EQ(v.val, 64.0);

    // Going back to A finds its instance where it was.
    Run_GotoRoom(other, 0);
    // Entering A uses the restored live copy, so the instance keeps x 15 instead of the position
    // Build placed it at.
    EXPECT_EQ(o.room->Instance(0)->i_x, 15);
}

TEST_F(SaveWorldTest, CorruptOrTruncatedFileLeavesTheWorldUntouched) {
    Run_GameStart(game);
    Run_GotoRoom(game, 1);
    Game_Save(game, file);
    std::vector<char> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Keeps every byte but the last, then half the file, then only the first 60 bytes.
    for (size_t keep : {bytes.size() - 1, bytes.size() / 2, size_t{60}}) {
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(keep));
        }
        Game other;
        Build(other);
        Run_GameStart(other);
        // The current room, its first instance, the score and a new global are recorded so each
        // can be checked as unchanged after the failed load.
        CRoom* before = other.world.room;
        CInstance* inst = before->Instance(0);
        other.world.score = 7;
        other.script.globals.SetVar(100005, 0, RValue(1.0));
        Game_Load(other, file);
        EXPECT_EQ(other.world.room, before) << keep;
        EXPECT_EQ(other.world.room_index, 0) << keep;
        EXPECT_EQ(before->Instance(0), inst) << keep;
        EXPECT_EQ(other.world.score, 7) << keep;
        RValue g;
        EXPECT_TRUE(other.script.globals.GetVar(100005, 0, g)) << keep;
    }
}

TEST_F(SaveWorldTest, F5SavesAndF6LoadsAtOnce) {
    // The key save file name comes from the game id, and any leftover file is removed first so the
    // exists check proves F5 wrote it.
    const std::string keyFile = Run_SaveFileName(4242);
    fs::remove(keyFile);
    Records_InstallHooks(game);
    Run_GameStart(game);
    World& w = game.world;
    w.score = 11;
    w.input.keyboard_lastkey = 116;  // F5
    Run_StandardKeys(game, StandardKeyOptions{}, 4242);
    ASSERT_TRUE(fs::exists(keyFile));
    w.score = 99;
    w.input.keyboard_lastkey = 117;  // F6
    Run_StandardKeys(game, StandardKeyOptions{}, 4242);
    // F6 loads the file written by F5 at once, bringing the score back from 99 to 11.
    EXPECT_EQ(w.score, 11);
    fs::remove(keyFile);
}

}  // namespace
}  // namespace brindle
