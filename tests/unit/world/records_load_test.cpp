// Loaded game data reaches its owners: time lines and triggers here, with objects and rooms.
#include <gtest/gtest.h>

#include "game/game.h"
#include "world/records/records_load.h"

namespace brindle {
namespace {

// Serialises the record into the entry's stream and rewinds it to position 0, so the loader reads
// from the first byte rather than from the end of what was just written.
template <typename T>
ResourceEntry Entry(const std::string& name, const T& rec) {
    ResourceEntry e;
    e.name = name;
    rec.WriteToStream(e.record);
    e.record.SetPosition(0);
    return e;
}

// The lists are sparse: a nullopt slot stays empty, so object index 0 does not exist while the
// object written at index 1 keeps that index, name and depth.
TEST(RecordsLoad, EveryKindReachesItsOwner) {
    Game g;
    CObject obj;
    obj.o_depth = 5;
    obj.CreateEvent(0, 0)->AddCodeAction("a = 1;");
    CRoomRecord room;
    room.r_caption = "first";
    CTimeLine tl;
    tl.AddMoment(3);
    CTrigger tr;
    tr.i_name = "t";
    g.data.List(ResourceKind::kObject).entries = {std::nullopt, Entry("obj", obj), std::nullopt};
    g.data.List(ResourceKind::kRoom).entries = {Entry("rm", room)};
    g.data.List(ResourceKind::kTimeline).entries = {Entry("tl", tl)};
    // The entry name is empty and Name(1) is expected to be "t", the i_name read from the record;
    // the empty slot 0 reads back as "<Deleted>", and trigger_count counts both slots, giving 2.
    g.data.List(ResourceKind::kTrigger).entries = {std::nullopt, Entry("", tr)};
    g.data.roomOrder = {0};
    // Room order and both id counters are copied into the world unchanged.
    g.data.lastInstanceId = 100050;
    g.data.lastTileId = 10000009;
    ASSERT_TRUE(Records_ReadResources(g));
    EXPECT_FALSE(g.world.objects.Exists(0));
    ASSERT_TRUE(g.world.objects.Exists(1));
    EXPECT_EQ(g.world.objects.Name(1), "obj");
    EXPECT_EQ(g.world.objects.Data(1)->o_depth, 5);
    EXPECT_EQ(g.world.rooms.Data(0)->r_caption, "first");
    EXPECT_EQ(g.records.timelines.Name(0), "tl");
    EXPECT_EQ(g.records.timelines.Get(0)->s_step, std::vector<int32_t>{3});
    EXPECT_EQ(g.records.triggers.Name(0), "<Deleted>");
    EXPECT_EQ(g.records.triggers.Name(1), "t");
    EXPECT_EQ(g.world.trigger_count, 2);
    EXPECT_EQ(g.world.room_order, std::vector<int32_t>{0});
    EXPECT_EQ(g.world.last_instance_id, 100050);
    EXPECT_EQ(g.world.last_tile_id, 10000009);
}

// A lone integer 501 is not a readable record, and the error names the kind and the slot index
// with empty slots counted, so two nullopt slots put it at index 2.
TEST(RecordsLoad, BadRecordFailsWithItsPlace) {
    Game g;
    ResourceEntry bad;
    bad.name = "broken";
    bad.record.WriteInteger(501);
    g.data.List(ResourceKind::kTimeline).entries = {std::nullopt, std::nullopt, bad};
    std::string error;
    EXPECT_FALSE(Records_ReadResources(g, &error));
    EXPECT_EQ(error, "bad timeline record at index 2");

    // A fresh Game is used so nothing loaded into g carries over; the same bytes as a room fail at
    // index 0.
    Game h;
    h.data.List(ResourceKind::kRoom).entries = {bad};
    EXPECT_FALSE(Records_ReadResources(h, &error));
    EXPECT_EQ(error, "bad room record at index 0");
}

}  // namespace
}  // namespace brindle
