// Resource records: every field written by the builder reads back, and corrupt counts fail.
#include <gtest/gtest.h>

#include <cstring>

#include "world/records/object_records.h"
#include "world/records/room_records.h"
#include "world/timelines.h"
#include "world/triggers.h"

namespace brindle {
namespace {

// Writes the record and rewinds the stream to 0, ready for LoadFromStream.
template <typename T>
CStream Written(const T& rec) {
    CStream s;
    rec.WriteToStream(s);
    s.SetPosition(0);
    return s;
}

// Every field is set away from its default, and the argument strings mix an expression, plain text
// and empty strings, so a field dropped on write or read shows up in ExpectSameAction.
CAction SampleAction() {
    CAction a;
    a.act_libid = 1;
    a.act_id = 203;
    a.act_kind = kActNormal;
    a.act_userelative = true;
    a.act_isquestion = true;
    a.act_useapplyto = true;
    a.act_exetype = kExeFunction;
    a.act_functionname = "action_if_variable";
    a.act_argumentcount = 3;
    a.act_argtype = {0, 2, 1, 0, 0, 0, 0, 0};
    a.act_argstring = {"x", "'a'+b", "plain", "", "", "", "", ""};
    a.act_who = 4;
    a.act_relative = true;
    a.act_isnot = true;
    return a;
}

// act_codestring is compared even though SampleAction leaves it at its default, so it must also
// read back unchanged.
void ExpectSameAction(const CAction& a, const CAction& b) {
    EXPECT_EQ(a.act_libid, b.act_libid);
    EXPECT_EQ(a.act_id, b.act_id);
    EXPECT_EQ(a.act_kind, b.act_kind);
    EXPECT_EQ(a.act_userelative, b.act_userelative);
    EXPECT_EQ(a.act_isquestion, b.act_isquestion);
    EXPECT_EQ(a.act_useapplyto, b.act_useapplyto);
    EXPECT_EQ(a.act_exetype, b.act_exetype);
    EXPECT_EQ(a.act_functionname, b.act_functionname);
    EXPECT_EQ(a.act_codestring, b.act_codestring);
    EXPECT_EQ(a.act_argumentcount, b.act_argumentcount);
    EXPECT_EQ(a.act_argtype, b.act_argtype);
    EXPECT_EQ(a.act_who, b.act_who);
    EXPECT_EQ(a.act_relative, b.act_relative);
    EXPECT_EQ(a.act_argstring, b.act_argstring);
    EXPECT_EQ(a.act_isnot, b.act_isnot);
}

// Two events carry actions and one is created empty; Remaining() of 0 proves the reader consumed
// exactly the bytes written.
TEST(Records, ObjectRoundTripKeepsEveryEventAndAction) {
    CObject o;
    o.o_spriteindex = 3;
    o.o_solid = true;
    o.o_visible = false;
    o.o_depth = -7;
    o.o_persistent = true;
    o.o_parent = 2;
    o.o_mask = 5;
    o.CreateEvent(3, 2)->e_actions.push_back(SampleAction());
    o.CreateEvent(11, 4)->AddCodeAction("x = 1;");
    o.CreateEvent(2, 1);  // empty slot: absent
    CStream s = Written(o);
    CObject r;
    ASSERT_TRUE(r.LoadFromStream(s));
    EXPECT_EQ(s.Remaining(), 0);
    EXPECT_EQ(r.o_spriteindex, 3);
    EXPECT_TRUE(r.o_solid);
    EXPECT_FALSE(r.o_visible);
    EXPECT_EQ(r.o_depth, -7);
    EXPECT_TRUE(r.o_persistent);
    EXPECT_EQ(r.o_parent, 2);
    EXPECT_EQ(r.o_mask, 5);
    ASSERT_NE(r.GetEventDirect(3, 2), nullptr);
    ExpectSameAction(r.GetEventDirect(3, 2)->e_actions[0], SampleAction());
    ASSERT_NE(r.GetEventDirect(11, 4), nullptr);
    EXPECT_EQ(r.GetEventDirect(11, 4)->e_actions[0].act_argstring[0], "x = 1;");
    // An event with no actions is not written, so after reading neither the event nor its type is
    // present.
    EXPECT_EQ(r.GetEventDirect(2, 1), nullptr);
    EXPECT_FALSE(r.HasEventDirect(2));
}

// Nine integers: the version, seven fields, then -1 as the last event type, so there are no event
// types to read and every type must come back absent.
TEST(Records, ObjectWithNoEventTypes) {
    CStream s;
    for (int32_t v : {430, -1, 0, 1, 0, 0, -1, -1, -1}) s.WriteInteger(v);
    s.SetPosition(0);
    CObject o;
    ASSERT_TRUE(o.LoadFromStream(s));
    for (int t = 0; t < kEventTypes; ++t) EXPECT_FALSE(o.HasEventDirect(t));
}

// Each case corrupts a count or version in a written object; the record must fail, never crash.
TEST(Records, CorruptObjectRecordsFail) {
    CObject o;
    o.CreateEvent(0, 0)->e_actions.push_back(SampleAction());
    CStream good = Written(o);
    struct Case {
        const char* what;
        size_t offset;  // byte offset of the integer to replace
        int32_t value;
    };
    // Layout traced from the offsets below: the version at 0, seven fields, the last event type at
    // 32, the event number at 36, so the event's version sits at 40, its action count at 44 and
    // the first action's version at 48.
    const size_t ev = 9 * 4 + 4;  // after the fields, the last type and the event number
    const Case cases[] = {
        {"object version", 0, 431},
        {"event type beyond 11", 32, 12},
        {"negative event number", 36, -2},
        {"event version", ev, 401},
        {"action count beyond the data", ev + 4, 1000000},
        {"negative action count", ev + 4, -3},
        {"action version", ev + 8, 441},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the good bytes, so exactly one integer differs.
        std::vector<uint8_t> bytes = good.Data();
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        CStream s(bytes);
        CObject r;
        EXPECT_FALSE(r.LoadFromStream(s)) << c.what;
    }
    // Truncation anywhere fails too.
    for (size_t n = 0; n < good.Data().size(); n += 7) {
        CStream s(std::vector<uint8_t>(good.Data().begin(), good.Data().begin() + static_cast<long>(n)));
        CObject r;
        EXPECT_FALSE(r.LoadFromStream(s)) << n;
    }
}

// Values are placed in background slot 2 and view slot 1, so a reader that mixes up slots fails;
// the caption's non-ASCII character makes its byte length differ from its character count.
CRoomRecord SampleRoom() {
    CRoomRecord r;
    r.r_caption = "Level ✓";
    r.r_speed = 60;
    r.r_width = 800;
    r.r_height = 600;
    r.r_persistent = true;
    r.r_color = 0x123456;
    r.r_showcolor = false;
    r.r_clearViewBackground = false;
    r.r_code = "global.a = 1;";
    r.r_background[2] = {true, true, 4, 10, 20, false, true, 1, -2, 1, 1, 0xFFFFFF, 1, true};
    r.r_enableviews = true;
    r.r_view[1] = {true, 1, 2, 300, 200, 3, 4, 600, 400, 0, 50, 60, 5, 6, 100001};
    r.r_instances.push_back({32, 48, 2, 100001, "hp = 3;", 2, 0.5, 0x00FF00, 128 / 255.0, 45});
    r.r_instances.push_back({0, 0, 0, 100002, "", 1, 1, 0xFFFFFF, 1, 0});
    r.r_tiles.push_back({16, 16, 1, 0, 32, 16, 16, 1000, 10000001, 2, 3, 0x0000FF, 64 / 255.0, true});
    return r;
}

// Each version is written and read back, and the version read lands in r_version; the scale, blend
// and alpha checks differ for 541, and only 811 keeps the angle.
TEST(Records, RoomRoundTripInEachVersion) {
    for (int32_t version : {kRoomVersion541, kRoomVersion810, kRoomVersion811}) {
        SCOPED_TRACE(version);
        CRoomRecord src = SampleRoom();
        CStream s;
        src.WriteToStream(s, version);
        s.SetPosition(0);
        CRoomRecord r;
        ASSERT_TRUE(r.LoadFromStream(s));
        EXPECT_EQ(s.Remaining(), 0);
        EXPECT_EQ(r.r_version, version);
        EXPECT_EQ(r.r_caption, src.r_caption);
        EXPECT_EQ(r.r_speed, 60);
        EXPECT_EQ(r.r_width, 800);
        EXPECT_EQ(r.r_height, 600);
        EXPECT_TRUE(r.r_persistent);
        EXPECT_EQ(r.r_color, 0x123456);
        EXPECT_FALSE(r.r_showcolor);
        EXPECT_FALSE(r.r_clearViewBackground);
        EXPECT_EQ(r.r_code, src.r_code);
        const CBack& b = r.r_background[2];
        EXPECT_TRUE(b.visible && b.foreground && b.stretch && !b.htiled && b.vtiled);
        EXPECT_EQ(b.index, 4);
        EXPECT_EQ(b.x, 10);
        EXPECT_EQ(b.vspeed, -2);
        EXPECT_TRUE(r.r_enableviews);
        const CView& v = r.r_view[1];
        EXPECT_EQ(v.wview, 300);
        EXPECT_EQ(v.hport, 400);
        EXPECT_EQ(v.hborder, 50);
        EXPECT_EQ(v.index, 100001);
        ASSERT_EQ(r.r_instances.size(), 2u);
        const RRoomInstance& in = r.r_instances[0];
        EXPECT_EQ(in.x, 32);
        EXPECT_EQ(in.objectindex, 2);
        EXPECT_EQ(in.id, 100001);
        EXPECT_EQ(in.initcode, "hp = 3;");
        ASSERT_EQ(r.r_tiles.size(), 1u);
        const RTile& t = r.r_tiles[0];
        EXPECT_EQ(t.depth, 1000);
        EXPECT_EQ(t.id, 10000001);
        EXPECT_TRUE(t.visible);
        // Version 541 carries no scale, blend or alpha, so reading fills xscale 1, blend 0xFFFFFF
        // and alpha 1 instead of the sample's values.
        if (version == kRoomVersion541) {
            // Older rooms carry no scales or colours: defaults apply.
            EXPECT_EQ(in.xscale, 1);
            EXPECT_EQ(in.blend, 0xFFFFFF);
            EXPECT_EQ(t.xscale, 1);
            EXPECT_EQ(t.blend, 0xFFFFFF);
            EXPECT_EQ(t.alpha, 1);
        } else {
            EXPECT_EQ(in.xscale, 2);
            EXPECT_EQ(in.yscale, 0.5);
            EXPECT_EQ(in.blend, 0x00FF00);
            EXPECT_DOUBLE_EQ(in.alpha, 128 / 255.0);
            EXPECT_EQ(t.yscale, 3);
            EXPECT_EQ(t.blend, 0x0000FF);
            EXPECT_DOUBLE_EQ(t.alpha, 64 / 255.0);
        }
        // The instance angle of 45 survives only in version 811; the other two versions read 0.
        EXPECT_EQ(in.angle, version == kRoomVersion811 ? 45 : 0);
    }
}

TEST(Records, CorruptRoomRecordsFail) {
    CStream good = Written(SampleRoom());
    // The version integer comes first, then the caption as a 4-byte length and its bytes; size()
    // counts bytes, not characters.
    const size_t caption = 4 + 4 + SampleRoom().r_caption.size();
    // After the caption come six integers, then the code as a length and its bytes, so code is the
    // offset of the layer count.
    const size_t code = caption + 6 * 4 + 4 + SampleRoom().r_code.size();
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Layers take 40 bytes each and there are eight, then one integer precedes the view count;
    // views take 56 bytes each, eight of them, before the instance count.
    const Case cases[] = {
        {"version", 0, 800},
        {"nine layers", code, 9},
        {"negative layers", code, -1},
        {"nine views", code + 4 + 8 * 40 + 4, 9},
        {"huge instance count", code + 4 + 8 * 40 + 4 + 4 + 8 * 56, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good.Data();
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        CStream s(bytes);
        CRoomRecord r;
        EXPECT_FALSE(r.LoadFromStream(s)) << c.what;
    }
}

// Background 2 has stretch set and index 4; the width lookup gives 200 for index 4, so 800 / 200 =
// 4 for xscale, and a height of 0 leaves yscale alone.
TEST(Records, RoomStretchScalesToTheRoom) {
    CRoomRecord r = SampleRoom();
    r.ApplyStretch([](int32_t i) { return i == 4 ? 200 : 0; }, [](int32_t) { return 0; });
    EXPECT_EQ(r.r_background[2].xscale, 4);
    EXPECT_EQ(r.r_background[2].yscale, 1);  // no height: unchanged
}

// Each saved record has a fixed size, so the total equals the three constants summed; reading in
// the order written gives back the fractional x 1.25 and angle 12.5.
TEST(Records, SavedGameLayersViewsAndTilesRoundTrip) {
    CRoomRecord r = SampleRoom();
    r.r_background[2].x = 1.25;
    r.r_view[1].angle = 12.5;
    CStream s;
    Back_SaveGame(s, r.r_background[2]);
    View_SaveGame(s, r.r_view[1]);
    Tile_SaveGame(s, r.r_tiles[0]);
    EXPECT_EQ(s.Size(), kSavedBackBytes + kSavedViewBytes + kSavedTileBytes);
    s.SetPosition(0);
    CBack b = Back_LoadGame(s);
    CView v = View_LoadGame(s);
    RTile t = Tile_LoadGame(s);
    EXPECT_EQ(b.x, 1.25);
    EXPECT_EQ(b.index, 4);
    EXPECT_EQ(v.angle, 12.5);
    EXPECT_EQ(v.index, 100001);
    EXPECT_EQ(t.id, 10000001);
    EXPECT_DOUBLE_EQ(t.alpha, 64 / 255.0);
}

// AddMoment keeps steps sorted and drops duplicates: 10, 0, 5, 5 becomes {0, 5, 10}, and Find(5)
// gives index 1, so the code lands in s_event[1].
TEST(Records, TimeLineRoundTripAndOrder) {
    CTimeLine tl;
    tl.AddMoment(10);
    tl.AddMoment(0);
    tl.AddMoment(5);
    tl.AddMoment(5);
    tl.s_event[static_cast<size_t>(tl.Find(5))].AddCodeAction("a = 5;");
    ASSERT_EQ(tl.s_step, (std::vector<int32_t>{0, 5, 10}));
    CStream s = Written(tl);
    CTimeLine r;
    ASSERT_TRUE(r.LoadFromStream(s));
    EXPECT_EQ(r.s_step, tl.s_step);
    EXPECT_EQ(r.s_event[1].e_actions[0].act_argstring[0], "a = 5;");

    // Out-of-order moments fail the record.
    CStream bad;
    // The version, a count of 2, then moments 5 and 3, each followed by an empty event; 3 after 5
    // breaks the order.
    for (int32_t v : {500, 2, 5, 400, 0, 3, 400, 0}) bad.WriteInteger(v);
    bad.SetPosition(0);
    EXPECT_FALSE(r.LoadFromStream(bad));
}

// An empty time line answers -1 for both searches.
TEST(Records, TimeLineSearches) {
    CTimeLine tl;
    EXPECT_EQ(tl.FindLarger(0), -1);
    EXPECT_EQ(tl.FindSmaller(0), -1);
    for (int m : {0, 10}) tl.AddMoment(m);
    struct Case {
        double p;
        int32_t larger, smaller;
    };
    // With moments {0, 10}, FindLarger gives the first index whose moment is at least p, or 2 past
    // the end, and FindSmaller gives the last index whose moment is at most p, or -1.
    for (const Case& c : {Case{-1, 0, -1}, Case{0, 0, 0}, Case{0.5, 1, 0}, Case{10, 1, 1}, Case{11, 2, 1}}) {
        EXPECT_EQ(tl.FindLarger(c.p), c.larger) << c.p;
        EXPECT_EQ(tl.FindSmaller(c.p), c.smaller) << c.p;
    }
    // Removes the first entry, moment 0, leaving {10}, so Find(0) now fails.
    tl.DeleteMoment(0);
    EXPECT_EQ(tl.s_step, (std::vector<int32_t>{10}));
    EXPECT_EQ(tl.Find(0), -1);
}

TEST(Records, TriggerRoundTrip) {
    CTrigger t;
    t.i_name = "many";
    t.i_condition = "return x > 3;";
    t.i_moment = kMomentEndStep;
    t.i_constname = "tr_many";
    CStream s = Written(t);
    CTrigger r;
    ASSERT_TRUE(r.LoadFromStream(s));
    EXPECT_EQ(r.i_name, "many");
    EXPECT_EQ(r.i_condition, t.i_condition);
    EXPECT_EQ(r.i_moment, kMomentEndStep);
    EXPECT_EQ(r.i_constname, "tr_many");
    // Version 801 is rejected, so loading fails before any field is read.
    CStream bad;
    bad.WriteInteger(801);
    bad.SetPosition(0);
    EXPECT_FALSE(r.LoadFromStream(bad));
}

}  // namespace
}  // namespace brindle
