// Text forms of objects, rooms, time lines and triggers: record -> text -> record writes the same
// bytes, and malformed project files are refused with the field named.
#include <gtest/gtest.h>

#include "kinds/records_json.h"

namespace brindle::tools {
namespace {

using nlohmann::json;

// Equality of records is judged by the bytes each writes into the game data.
template <typename T>
std::vector<uint8_t> Bytes(const T& rec) {
    CStream s;
    rec.WriteToStream(s);
    return s.Data();
}

// Through the text a project file holds, not just the in-memory value.
json ViaText(const json& j) {
    // Printing and parsing again checks that what is written to a file, not only the in-memory
    // json, brings the record back.
    return json::parse(j.dump(2));
}

TEST(RecordsJson, ObjectRoundTrip) {
    CObject o;
    o.o_spriteindex = 2;
    o.o_parent = 0;
    o.o_depth = -10;
    o.o_visible = false;
    CAction q;
    q.act_id = 211;
    q.act_isquestion = true;
    q.act_useapplyto = true;
    // A question action applied to the other instance that calls a function with three arguments
    // and the not flag set, so each of these fields must survive the text form.
    q.act_who = kWhoOther;
    q.act_exetype = kExeFunction;
    q.act_functionname = "action_if_variable";
    q.act_argumentcount = 3;
    q.act_argtype = {0, 0, 2, 0, 0, 0, 0, 0};
    q.act_argstring = {"hp", "0", "'a'", "", "", "", "", ""};
    q.act_isnot = true;
    o.CreateEvent(3, 2)->e_actions = {q, CAction::CreateCode("x += 1;\r\ny = 0.1;"), CAction::Create(kActElse)};
    // An event with empty code is kept, while event 4/7 has no actions and must not appear in the
    // json.
    o.CreateEvent(11, 3)->AddCodeAction("");
    o.CreateEvent(4, 7);  // empty: absent
    json j = Object_ToJson(o);
    // The code action appears with only its code, and its CR LF is written as LF.
    EXPECT_EQ(j["events"][0]["actions"][1], json({{"code", "x += 1;\ny = 0.1;"}}));
    EXPECT_EQ(Bytes(Object_FromJson(ViaText(j))), Bytes(o));
    // Code is stored with CR LF whatever line ends the project's text uses.
    EXPECT_EQ(Action_FromJson(json({{"code", "a = 1;\nb = 2;"}})).act_argstring[0], "a = 1;\r\nb = 2;");
}

TEST(RecordsJson, RoomRoundTripInEachVersion) {
    CRoomRecord r;
    r.r_caption = "Cave ✓";
    r.r_speed = 60;
    r.r_persistent = true;
    r.r_showcolor = false;
    r.r_background[3] = {true, false, 2, 16, -8, false, true, 1, 0, 1, 1, 0xFFFFFF, 1, true};
    r.r_enableviews = true;
    r.r_view[0] = {true, 0, 0, 320, 240, 0, 0, 640, 480, 0, 64, 64, -1, 4, 3};
    r.r_instances.push_back({32, 64, 1, 100001, "hp = 3;", 1.5, 0.25, 0x00FF00, 128 / 255.0, 30});
    r.r_tiles.push_back({0, 16, 2, 16, 0, 16, 16, 1000000, 10000001, 2, 1, 0xFF, 1, true});
    // Writing and reading in each version first drops what that version does not store, so the
    // comparison is against the record as read, not as built.
    for (int32_t v : {kRoomVersion541, kRoomVersion810, kRoomVersion811}) {
        CRoomRecord src = r;
        src.r_version = v;
        // Go through the game-data bytes first so the record holds what that version keeps.
        CStream s;
        src.WriteToStream(s);
        s.SetPosition(0);
        CRoomRecord read;
        ASSERT_TRUE(read.LoadFromStream(s));
        EXPECT_EQ(Bytes(Room_FromJson(ViaText(Room_ToJson(read)))), Bytes(read)) << v;
    }
    // A default record gives an empty object, so fields at their defaults are left out of the
    // text.
    EXPECT_EQ(Room_ToJson(CRoomRecord()), json::object());
}

TEST(RecordsJson, TimeLineAndTriggerRoundTrip) {
    CTimeLine t;
    // Moments at a negative step, at 0 and at 40 must all come back with their code.
    for (int32_t m : {-5, 0, 40})
        t.MomentEvent(t.AddMoment(m))->AddCodeAction("m = " + std::to_string(m) + ";");
    EXPECT_EQ(Bytes(TimeLine_FromJson(ViaText(TimeLine_ToJson(t)))), Bytes(t));
    CTrigger g;
    g.i_name = "crowded";
    g.i_condition = "return instance_number(obj) > 3;";
    g.i_moment = kMomentEndStep;
    g.i_constname = "tr_crowded";
    EXPECT_EQ(Bytes(Trigger_FromJson(ViaText(Trigger_ToJson(g)))), Bytes(g));
}

TEST(RecordsJson, MalformedFilesAreRefused) {
    struct Case {
        const char* what;
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        {"typo", [] { Object_FromJson(json::parse(R"({"depht": 3})")); }, "object: unknown field \"depht\""},
        {"wrong type", [] { Object_FromJson(json::parse(R"({"depth": "deep"})")); },
         "object: field \"depth\" has the wrong type"},
        {"event type", [] { Object_FromJson(json::parse(R"({"events": [{"type": 12, "number": 0}]})")); },
         "object event: field \"type\" out of range"},
        {"twice",
         [] {
             Object_FromJson(json::parse(
                 R"({"events": [{"type": 0, "number": 0, "actions": [{"code": "a"}]}, {"type": 0, "number": 0, "actions": [{"code": "b"}]}]})"));
         },
         "object event: event 0/0 given twice"},
        {"nine args",
         [] { Action_FromJson(json::parse(R"({"args": ["1","2","3","4","5","6","7","8","9"]})")); },
         "action: field \"args\" has more than 8 entries"},
        {"room version", [] { Room_FromJson(json::parse(R"({"version": 600})")); },
         "room: field \"version\" must be 541, 810 or 811"},
        {"layer 8", [] { Room_FromJson(json::parse(R"({"backgrounds": [{"layer": 8}]})")); },
         "room background: field \"layer\" out of range"},
        {"moment twice", [] { TimeLine_FromJson(json::parse(R"({"moments": [{"step": 1}, {"step": 1}]})")); },
         "time line moment: step 1 given twice"},
        {"trigger typo", [] { Trigger_FromJson(json::parse(R"({"when": 1})")); },
         "trigger: unknown field \"when\""},
    };
    // Each case must throw KindError with exactly the given message; a call that succeeds is
    // reported by name, and any other exception escapes the catch and fails the test.
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const KindError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
}

}  // namespace
}  // namespace brindle::tools
