/*
 * Tests room handling in a TestWorld: the order of create events, instance and room creation code
 * and start/end events on entering and leaving rooms, how persistent instances and persistent
 * rooms survive room changes, navigation along the room order, views following an instance, and
 * tile lookup, deletion and depth changes. LogRoomEvents makes five events of an object append a
 * label@instanceId entry to the world log. The tests compare t.Joined() with expected strings and
 * clear t.log between phases, so each comparison covers a single transition.
 */
#include <gtest/gtest.h>

#include "world_fixture.h"

namespace brindle::test {
namespace {

// Room code logs as code:<label>@0, so the room's own code is told apart from each instance's
// events.
void LogRoomEvents(TestWorld& t, int32_t obj) {
    t.Log(obj, ev_create, 0, "create");
    t.Log(obj, ev_other, ev_game_start, "gamestart");
    t.Log(obj, ev_other, ev_room_start, "roomstart");
    t.Log(obj, ev_other, ev_room_end, "roomend");
    t.Log(obj, ev_other, ev_game_end, "gameend");
}

TEST(Rooms, EntryOrderWithBothCreationOrders) {
    // The same room runs once with opt_createfirst off and once on; only the order of each
    // instance's creation code and its create event may change between the two runs.
    for (bool createFirst : {false, true}) {
        TestWorld t;
        t.w.options.opt_createfirst = createFirst;
        int32_t a = t.AddObject("a");
        LogRoomEvents(t, a);
        CRoomRecord rec;
        rec.r_code = "room";
        rec.r_instances = {TestWorld::Placed(a, 100001, 0, 0, "i1"),
                           TestWorld::Placed(a, 100002, 0, 0, "i2")};
        t.AddRoom("r0", rec);
        t.Start();
        // With createFirst set, an instance's create event comes before its creation code,
        // otherwise after it; i1 finishes both before i2 starts.
        const std::string own = createFirst ? "create@100001 code:i1@100001 create@100002 code:i2@100002"
                                            : "code:i1@100001 create@100001 code:i2@100002 create@100002";
        // Game start fires for every instance only after all of them exist, then the room code
        // runs (id 0), then room start fires for each instance in placement order.
        EXPECT_EQ(t.Joined(), own +
                                  " gamestart@100001 gamestart@100002 code:room@0 roomstart@100001 "
                                  "roomstart@100002")
            << createFirst;
        t.log.clear();
        // At game end, room end reaches every instance before any game end event fires.
        Run_GameEnd(t.game);
        EXPECT_EQ(t.Joined(), "roomend@100001 roomend@100002 gameend@100001 gameend@100002");
    }
}

TEST(Rooms, PersistentInstanceReplacesItsStoredCopyOnReturn) {
    TestWorld t;
    // The player has its third argument set to true and the npc does not; only the player is
    // expected to move with the game from room to room.
    int32_t p = t.AddObject("player", -1, true);
    int32_t n = t.AddObject("npc");
    LogRoomEvents(t, p);
    LogRoomEvents(t, n);
    CRoomRecord a;
    a.r_instances = {TestWorld::Placed(p, 100001, 5, 5, "p"), TestWorld::Placed(n, 100002, 0, 0, "n")};
    t.AddRoom("A", a);
    t.AddRoom("B");
    // Starting the id counter at 100010, above the placed ids, shows how many fresh ids the
    // transitions take: two, ending at 100012.
    t.w.last_instance_id = 100010;
    t.Start();
    // A changed position and alarm let the later checks tell the carried player from the copy
    // stored in room A at (5, 5).
    t.w.room->Instance(0)->SetPosition(40, 41);
    t.w.room->Instance(0)->SetAlarm(2, 9);
    t.log.clear();
    Run_GotoRoom(t.game, 1);
    // Both instances get room end on leaving A, but only the carried player enters B and gets room
    // start.
    EXPECT_EQ(t.Joined(), "roomend@100001 roomend@100002 roomstart@100001");
    t.log.clear();
    Run_GotoRoom(t.game, 0);
    // A is not persistent: a fresh copy whose stored player (same id) gives way to the carried one.
    EXPECT_EQ(t.Joined(), "roomend@100001 code:n@100002 create@100002 roomstart@100002 roomstart@100001");
    // Exactly one player exists afterwards, and it keeps x 40 and alarm 9 from the carried
    // instance.
    EXPECT_EQ(Instance_Number(t.game, p), 1);
    CInstance* player = Instance_FindId(t.game, 100001);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->i_x, 40);
    EXPECT_EQ(player->GetAlarm(2), 9);
    EXPECT_EQ(t.w.last_instance_id, 100012);  // carrying takes new ids before giving the old back
}

TEST(Rooms, PersistentRoomKeepsItsInstancesAndSkipsCreation) {
    TestWorld t;
    int32_t n = t.AddObject("npc");
    LogRoomEvents(t, n);
    CRoomRecord a;
    a.r_persistent = true;
    a.r_code = "room";
    a.r_instances = {TestWorld::Placed(n, 100001, 0, 0, "n")};
    t.AddRoom("A", a);
    t.AddRoom("B");
    t.Start();
    // A new position tells a kept instance from a recreated one, which would be back at (0, 0).
    t.w.room->Instance(0)->SetPosition(7, 8);
    Run_GotoRoom(t.game, 1);
    t.log.clear();
    Run_GotoRoom(t.game, 0);
    // Returning to the persistent room runs no creation code, create event or room code; room
    // start is the only event.
    EXPECT_EQ(t.Joined(), "roomstart@100001");
    EXPECT_EQ(t.w.room->Instance(0)->i_x, 7);
    // room_restart of a persistent room continues it.
    t.log.clear();
    // The request is only queued; Run_HandleRequest then ends and restarts the room, and x 7 shows
    // the instance was kept.
    Run_RoomRequest(t.game, 0, 0);
    Run_HandleRequest(t.game);
    EXPECT_EQ(t.Joined(), "roomend@100001 roomstart@100001");
    EXPECT_EQ(t.w.room->Instance(0)->i_x, 7);
}

TEST(Rooms, OrderNavigation) {
    TestWorld t;
    // Four rooms exist, but the order below lists only 2, 0 and 3, so room 1 lies outside it.
    for (int i = 0; i < 4; ++i) t.w.rooms.Set(i, std::make_unique<CRoomRecord>(), "r" + std::to_string(i));
    t.w.room_order = {2, 0, 3};
    // Each case holds a room with its expected previous and next room: 2 is first in the order and
    // has no previous (-1), and room 1, which is not in the order, gives 0 for both.
    const struct { int32_t r, prev, next; } cases[] = {{2, -1, 0}, {0, 2, 3}, {3, 0, 0}, {1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Room_Previous(t.game, c.r), c.prev) << c.r;
        EXPECT_EQ(Room_Next(t.game, c.r), c.next) << c.r;
    }
    EXPECT_EQ(Room_First(t.game), 2);
    EXPECT_EQ(Room_Last(t.game), 3);
    t.w.room_order = {1};
    // When the order holds a single room, that room has no next room and the result is -1.
    EXPECT_EQ(Room_Next(t.game, 1), -1);
}

TEST(Rooms, ViewsFollowWithBordersClampAndSpeed) {
    TestWorld t;
    int32_t p = t.AddObject("p");
    CRoomRecord rec;
    rec.r_width = 2000;
    rec.r_height = 1000;
    rec.r_enableviews = true;
    rec.r_view[0].visible = true;
    // The view follows the instance of object p placed at (1000, 300) in a room 2000 by 1000.
    rec.r_view[0].index = p;
    rec.r_instances = {TestWorld::Placed(p, 100001, 1000, 300)};
    t.AddRoom("r", rec);
    t.Start();
    CView& v = t.w.room->r_view[0];
    const struct {
        double x, y;
        int32_t hborder, hspeed;
        int32_t wantX, wantY;
    } cases[] = {
        {1000, 300, 400, -1, 680, 0},  // border too large: centred horizontally
        {1990, 300, 32, -1, 1360, 0},  // near the right edge: stops at width - wview
        {100, 300, 32, 50, 1310, 0},   // speed limits the change
    };
    // The cases share one view, so each starts where the previous one left xview. The expected
    // values fit a view 640 wide: centring on 1000 gives 1000 − 320 = 680, the right limit is 2000
    // − 640 = 1360, and the third case starts at 1360 and may move only 50 toward x 100, reaching
    // 1310. yview stays 0 throughout.
    for (const auto& c : cases) {
        t.w.room->Instance(0)->SetPosition(c.x, c.y);
        v.hborder = c.hborder;
        v.hspeed = c.hspeed;
        Run_FollowViews(t.game);
        EXPECT_EQ(v.xview, c.wantX) << c.x;
        EXPECT_EQ(v.yview, c.wantY) << c.x;
    }
}

TEST(Rooms, TilesFindDeleteAndDepthOperations) {
    TestWorld t;
    CRoom room;
    RTile tile;
    tile.w = tile.h = 16;
    tile.depth = 10;
    // AddTile returns the new tile's index; the tile keeps its own id, which FindTile maps back to
    // that index.
    int32_t first = room.AddTile(t.game, tile);
    tile.x = 16;
    tile.depth = -5;
    room.AddTile(t.game, tile);
    EXPECT_EQ(room.FindTileAt(20, 4, true), 1);
    EXPECT_EQ(room.FindTileAt(20, 4, false), -1);
    EXPECT_EQ(room.FindTile(room.r_tile[static_cast<size_t>(first)].id), first);
    // Sorting puts the tile with the larger depth value, 10, first, so the depth −5 tile becomes
    // index 1.
    room.SortTiles();
    EXPECT_EQ(room.r_tile[0].depth, 10);
    // Only the depth −5 tile moves by (100, 0), from x 16 to 116, so (120, 4) falls inside its
    // 16-pixel span.
    room.ShiftTilesDepth(-5, 100, 0);
    EXPECT_EQ(room.FindTileAtDepth(-5, 120, 4), 1);
    room.DeleteTilesAt(16, 16, false);  // the right and bottom edges count here
    // The tile at (0, 0) has its right and bottom edges at 16, so the point (16, 16) removes it;
    // the moved tile is far away, and one tile remains.
    EXPECT_EQ(room.TileNumber(), 1);
}

}  // namespace
}  // namespace brindle::test
