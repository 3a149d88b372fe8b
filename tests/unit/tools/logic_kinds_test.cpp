// Objects, rooms, time lines and triggers go through a text project and come back as the same
// records; what the text form cannot carry stays raw.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "container.h"
#include "game/load_ui.h"
#include "project.h"
#include "world/records/object_records.h"
#include "world/records/room_records.h"
#include "world/timelines.h"
#include "world/triggers.h"

namespace brindle::tools {
namespace {

namespace fs = std::filesystem;

// Serializes a record with its own WriteToStream, so the test compares the exact bytes the game
// data holds rather than a field-by-field copy.
template <typename T>
CStream Rec(const T& r) {
    CStream s;
    r.WriteToStream(s);
    return s;
}

TEST(LogicKinds, BuildDumpBuildKeepsTheRecords) {
    GameFileContents c;
    c.data.settingsInfo.version = 810;
    c.data.roomOrder = {0};
    CObject o;
    o.o_depth = 3;
    o.CreateEvent(3, 0)->AddCodeAction("x += 1;");
    CRoomRecord r;
    r.r_version = kRoomVersion810;
    r.r_caption = "start";
    r.r_instances.push_back({8, 8, 0, 100001, "", 2, 1, 0xFF00, 1, 0});
    CTimeLine t;
    t.MomentEvent(t.AddMoment(5))->AddCodeAction("y = 1;");
    CTrigger g;
    g.i_name = "go";
    g.i_condition = "return true;";
    // The nullopt after obj_a leaves an empty slot, and the loop below requires the rebuilt list
    // to keep that hole at index 1, so the indices of the entries around it keep their values.
    c.data.List(ResourceKind::kObject).entries = {ResourceEntry{"obj_a", Rec(o)}, std::nullopt};
    c.data.List(ResourceKind::kRoom).entries = {ResourceEntry{"rm", Rec(r)}};
    c.data.List(ResourceKind::kTimeline).entries = {ResourceEntry{"tl", Rec(t)}};
    // The second trigger is a single byte that is no trigger record, so it can only come back
    // equal if the project keeps it raw.
    c.data.List(ResourceKind::kTrigger).entries = {ResourceEntry{"", Rec(g)},
                                                   ResourceEntry{"", CStream(std::vector<uint8_t>{9})}};
    std::vector<uint8_t> file = Container_Write(c);
    GameFileContents read;
    NullLoadUI ui;
    // GameFile_Read returns a value only when reading fails, so an empty result means the
    // container parsed.
    ASSERT_FALSE(GameFile_Read(file, read, ui).has_value());
    // The process id in the folder name keeps separate test processes apart, and remove_all clears
    // what an earlier run with the same id left.
    const fs::path root = fs::temp_directory_path() / ("brindle_lk_" + std::to_string(::getpid()));
    fs::remove_all(root);
    Project_Save(read, root);
    EXPECT_TRUE(fs::exists(root / "objects" / "obj_a.json"));
    EXPECT_TRUE(fs::exists(root / "rooms" / "rm.json"));
    EXPECT_TRUE(fs::exists(root / "timelines" / "tl.json") || fs::exists(root / "time_lines" / "tl.json"));
    GameFileContents rebuilt = Project_Load(root);
    for (ResourceKind k :
         {ResourceKind::kObject, ResourceKind::kRoom, ResourceKind::kTimeline, ResourceKind::kTrigger}) {
        const auto& a = c.data.List(k).entries;
        const auto& b = rebuilt.data.List(k).entries;
        ASSERT_EQ(a.size(), b.size()) << ResourceKind_Name(k);
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].has_value(), b[i].has_value()) << ResourceKind_Name(k) << i;
            if (a[i]) {
                EXPECT_EQ(a[i]->name, b[i]->name);
                // Comparing the raw record bytes makes any field that the text form drops or
                // changes fail here, not just the name.
                EXPECT_EQ(a[i]->record.Data(), b[i]->record.Data()) << ResourceKind_Name(k) << i;
            }
        }
    }
    // This is only reached when no ASSERT failed; otherwise the folder stays until the next run
    // with that id clears it at the start.
    fs::remove_all(root);
}

}  // namespace
}  // namespace brindle::tools
