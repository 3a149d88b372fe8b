// Record layouts laid out by hand, byte by byte, as another tool writes them: the reader must take
// every field from its place, and where our builder writes the same record its bytes must be the
// hand-laid ones. Round trips through our own writer cannot catch a layout both sides misread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../layout_bytes.h"
#include "game/game.h"
#include "script/variables.h"
#include "world/records/object_records.h"
#include "world/records/room_records.h"
#include "world/room.h"
#include "world/savegame_game.h"
#include "world/timelines.h"
#include "world/triggers.h"

namespace brindle {
namespace {

using test::HandBytes;

// Wraps the laid bytes in a CStream for reading.
CStream Stream(const HandBytes& h) {
    return CStream(h.b);
}

// Writes a record with whichever method its type has, WriteToStream or SaveToStream. The
// requires-expression picks one at compile time, and the stream's bytes are returned for
// comparison.
template <typename T>
std::vector<uint8_t> Written(const T& rec) {
    CStream s;
    if constexpr (requires { rec.WriteToStream(s); }) {
        rec.WriteToStream(s);
    } else {
        rec.SaveToStream(s);
    }
    return s.Data();
}

// --- actions, events, objects ------------------------------------------------------------------

struct HandAction {
    // Fields of one action record, in the order Lay writes them.
    int32_t libid, id, kind;
    bool userelative, isquestion, useapplyto;
    int32_t exetype;
    std::string function, code;
    int32_t argcount;
    std::vector<int32_t> argtypes;  // as many as the record stores
    int32_t who;
    bool relative;
    std::vector<std::string> args;  // as many as the record stores
    bool isnot;

    // Lays version 440 and the fixed fields. The argument types and the argument strings each go
    // after their own count, so a record may hold fewer than kActionArgs of each.
    void Lay(HandBytes& h) const {
        h.Int(440).Int(libid).Int(id).Int(kind).Bool(userelative).Bool(isquestion).Bool(useapplyto);
        h.Int(exetype).Str(function).Str(code).Int(argcount);
        h.Int(static_cast<int32_t>(argtypes.size()));
        for (int32_t t : argtypes) h.Int(t);
        h.Int(who).Bool(relative);
        h.Int(static_cast<int32_t>(args.size()));
        for (const std::string& s : args) h.Str(s);
        h.Bool(isnot);
    }

    // Slots past the stored counts must read back as type 0 and an empty string.
    void Expect(const CAction& a) const {
        EXPECT_EQ(a.act_libid, libid);
        EXPECT_EQ(a.act_id, id);
        EXPECT_EQ(a.act_kind, kind);
        EXPECT_EQ(a.act_userelative, userelative);
        EXPECT_EQ(a.act_isquestion, isquestion);
        EXPECT_EQ(a.act_useapplyto, useapplyto);
        EXPECT_EQ(a.act_exetype, exetype);
        EXPECT_EQ(a.act_functionname, function);
        EXPECT_EQ(a.act_codestring, code);
        EXPECT_EQ(a.act_argumentcount, argcount);
        for (size_t i = 0; i < kActionArgs; i++) {
            EXPECT_EQ(a.act_argtype[i], i < argtypes.size() ? argtypes[i] : 0) << i;
            EXPECT_EQ(a.act_argstring[i], i < args.size() ? args[i] : "") << i;
        }
        EXPECT_EQ(a.act_who, who);
        EXPECT_EQ(a.act_relative, relative);
        EXPECT_EQ(a.act_isnot, isnot);
    }
};

// Our builder stores all eight argument slots; other tools may store fewer.
const HandAction kFull{1,  203, 0, true, true, true, 1, "action_if_variable", "",
                       3,  {0, 2, 1, 0, 0, 0, 0, 0}, 4, true,
                       {"x", "'a'+b", "plain", "", "", "", "", ""}, true};
// kCode keeps its code in the first argument string with exetype 2. kShort stores no arguments,
// and kThree stores three.
const HandAction kCode{1, 603, 7, false, false, true, 2, "", "", 1, {1, 0, 0, 0, 0, 0, 0, 0}, -1, false,
                       {"hp -= 1;", "", "", "", "", "", "", ""}, false};
const HandAction kShort{1, 424, 2, false, false, false, 0, "", "", 0, {}, -1, false, {}, false};
const HandAction kThree{1, 321, 0, true, false, true, 1, "action_set_alarm", "", 2, {0, 0, 1}, -2, true,
                        {"30", "1", "z"}, false};

// Lay writes only version 400, the action count and the actions. The event number is written by
// LayObject, and the type comes from where the event sits in the type loop.
struct HandEvent {
    int32_t type, number;
    std::vector<HandAction> actions;
    void Lay(HandBytes& h) const {
        h.Int(400).Int(static_cast<int32_t>(actions.size()));
        for (const HandAction& a : actions) a.Lay(h);
    }
};

// Lays the object header: version 430, sprite 7, solid, not visible, depth -25, persistent, parent
// 3, mask 9. The last type follows, and then for each type from 0 to lastType its events, each
// after its number, closed by -1. With lastType -1 the loop never runs.
HandBytes LayObject(int32_t lastType, const std::vector<HandEvent>& events) {
    HandBytes h;
    h.Int(430).Int(7).Bool(true).Bool(false).Int(-25).Bool(true).Int(3).Int(9);
    h.Int(lastType);
    // A type with no events still gets its -1 terminator.
    for (int32_t t = 0; t <= lastType; t++) {
        for (const HandEvent& e : events) {
            if (e.type != t) continue;
            h.Int(e.number);
            e.Lay(h);
        }
        h.Int(-1);
    }
    return h;
}

TEST(RecordLayouts, ObjectsWithEventsAndActions) {
    struct Case {
        const char* what;
        int32_t lastType;
        std::vector<HandEvent> events;
        bool builderForm;  // laid out exactly as our builder writes it
    };
    // Only the first case uses lastType 11 and full eight-slot arguments, which is what Written
    // must reproduce byte for byte. In the second case, event numbers 5 then 1 sit under type 2.
    const Case cases[] = {
        {"builder form", 11, {{0, 0, {kCode}}, {3, 2, {kFull, kCode}}, {11, 1, {kCode}}}, true},
        {"fewer types, short argument arrays, numbers out of order",
         3,
         {{2, 5, {kThree}}, {2, 1, {kShort, kShort}}, {3, 0, {kShort}}},
         false},
        {"no events", -1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandBytes h = LayObject(c.lastType, c.events);
        CStream s = Stream(h);
        CObject o;
        ASSERT_TRUE(o.LoadFromStream(s));
        // The reader must consume every laid byte.
        EXPECT_EQ(s.Remaining(), 0u);
        EXPECT_EQ(o.o_spriteindex, 7);
        EXPECT_TRUE(o.o_solid);
        EXPECT_FALSE(o.o_visible);
        EXPECT_EQ(o.o_depth, -25);
        EXPECT_TRUE(o.o_persistent);
        EXPECT_EQ(o.o_parent, 3);
        EXPECT_EQ(o.o_mask, 9);
        // The count of non-empty events must equal the number laid, so loading makes no extra
        // events.
        size_t found = 0;
        for (int32_t t = 0; t < kEventTypes; t++)
            for (const CEvent& e : o.o_events[static_cast<size_t>(t)]) found += e.Empty() ? 0 : 1;
        EXPECT_EQ(found, c.events.size());
        for (const HandEvent& e : c.events) {
            const CEvent* ev = o.GetEventDirect(e.type, e.number);
            ASSERT_NE(ev, nullptr) << e.type << "/" << e.number;
            ASSERT_EQ(ev->Count(), static_cast<int32_t>(e.actions.size()));
            for (size_t i = 0; i < e.actions.size(); i++) e.actions[i].Expect(ev->e_actions[i]);
        }
        if (c.builderForm) {
            EXPECT_EQ(Written(o), h.b);
        }
    }
}

TEST(RecordLayouts, WrongVersionsFailTheObject) {
    // Object, event and action versions each sit in their own word.
    HandBytes good = LayObject(0, {{0, 0, {kShort}}});
    // The header is 8 four-byte words (32 bytes, booleans included), then the last-type word and
    // the event number, so the event version sits at byte 40. The action version comes 8 bytes
    // later, after the event version and the action count.
    const size_t eventAt = 4 * 8 + 4 + 4;
    for (size_t at : {size_t{0}, eventAt, eventAt + 8}) {
        std::vector<uint8_t> bytes = good.b;
        // Words are little-endian, so flipping bit 0 of the first byte turns 430 into 431.
        bytes[at] ^= 1;
        CStream s(bytes);
        CObject o;
        EXPECT_FALSE(o.LoadFromStream(s)) << at;
    }
}

// --- time lines and triggers ---------------------------------------------------------------------

TEST(RecordLayouts, TimeLines) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, std::vector<HandAction>>> moments;
        bool builderForm;
    };
    const Case cases[] = {
        {"builder form", {{0, {kCode}}, {30, {kFull, kCode}}}, true},
        // The smallest action record (no argument slots) ends the record.
        {"short actions last", {{-5, {kThree}}, {12, {kShort}}}, false},
        {"two short actions", {{1, {kShort, kShort}}}, false},
        {"no moments", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandBytes h;
        // Version 500 and the moment count, then each moment's step followed by an event record.
        h.Int(500).Int(static_cast<int32_t>(c.moments.size()));
        for (const auto& [moment, actions] : c.moments) {
            h.Int(moment);
            // HandEvent lays only the actions here; type and number are unused.
            HandEvent{0, 0, actions}.Lay(h);
        }
        CStream s = Stream(h);
        CTimeLine t;
        ASSERT_TRUE(t.LoadFromStream(s));
        EXPECT_EQ(s.Remaining(), 0u);
        ASSERT_EQ(t.Count(), static_cast<int32_t>(c.moments.size()));
        for (size_t i = 0; i < c.moments.size(); i++) {
            EXPECT_EQ(t.s_step[i], c.moments[i].first);
            ASSERT_EQ(t.s_event[i].Count(), static_cast<int32_t>(c.moments[i].second.size()));
            for (size_t k = 0; k < c.moments[i].second.size(); k++)
                c.moments[i].second[k].Expect(t.s_event[i].e_actions[k]);
        }
        if (c.builderForm) {
            EXPECT_EQ(Written(t), h.b);
        }
    }
    // Version 499 is rejected.
    HandBytes old;
    old.Int(499).Int(0);
    CStream s = Stream(old);
    CTimeLine t;
    EXPECT_FALSE(t.LoadFromStream(s));
}

TEST(RecordLayouts, Triggers) {
    HandBytes h;
    // Version 800, name, condition, moment, constant name.
    h.Int(800).Str("enough").Str("return instance_number(obj_a) > 3;").Int(2).Str("trig_enough");
    CStream s = Stream(h);
    CTrigger t;
    ASSERT_TRUE(t.LoadFromStream(s));
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_EQ(t.i_name, "enough");
    EXPECT_EQ(t.i_condition, "return instance_number(obj_a) > 3;");
    EXPECT_EQ(t.i_moment, 2);
    EXPECT_EQ(t.i_constname, "trig_enough");
    EXPECT_EQ(Written(t), h.b);
    h.b[0] = 0x21;  // version 801
    CStream bad = Stream(h);
    EXPECT_FALSE(t.LoadFromStream(bad));
}

// --- rooms in the game data ----------------------------------------------------------------------

void LayBack(HandBytes& h, int32_t i) {
    // Varies every field with i so that each of the layer slots can be told apart. Blend and alpha
    // are not part of this record, and ExpectBack checks their defaults.
    h.Bool(i % 2 == 0).Bool(i % 3 == 0).Int(i + 10).Int(i * 16).Int(-i).Bool(i != 1).Bool(i == 2);
    h.Int(i - 4).Int(2 * i).Bool(i == 3);
}

void ExpectBack(const CBack& b, int32_t i) {
    EXPECT_EQ(b.visible, i % 2 == 0);
    EXPECT_EQ(b.foreground, i % 3 == 0);
    EXPECT_EQ(b.index, i + 10);
    EXPECT_EQ(b.x, i * 16);
    EXPECT_EQ(b.y, -i);
    EXPECT_EQ(b.htiled, i != 1);
    EXPECT_EQ(b.vtiled, i == 2);
    EXPECT_EQ(b.hspeed, i - 4);
    EXPECT_EQ(b.vspeed, 2 * i);
    EXPECT_EQ(b.stretch, i == 3);
    EXPECT_EQ(b.blend, 0xFFFFFF);
    EXPECT_EQ(b.alpha, 1);
}

void LayView(HandBytes& h, int32_t i) {
    // Visible flag, eight rectangle words (view, then port), borders, speeds and index. Angle is
    // not in this record and must read 0.
    h.Bool(i == 1);
    for (int32_t k = 0; k < 8; k++) h.Int(100 * i + k);
    h.Int(30 + i).Int(40 + i).Int(-1 - i).Int(5 + i).Int(100000 + i);
}

void ExpectView(const CView& v, int32_t i) {
    EXPECT_EQ(v.visible, i == 1);
    const int32_t rect[] = {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport};
    for (int32_t k = 0; k < 8; k++) EXPECT_EQ(rect[k], 100 * i + k) << k;
    EXPECT_EQ(v.angle, 0);
    EXPECT_EQ(v.hborder, 30 + i);
    EXPECT_EQ(v.vborder, 40 + i);
    EXPECT_EQ(v.hspeed, -1 - i);
    EXPECT_EQ(v.vspeed, 5 + i);
    EXPECT_EQ(v.index, 100000 + i);
}

// Version 810 and later add, per instance, x and y scale and a word whose low 24 bits are the
// blend and whose top byte is the alpha. Version 811 also adds an angle. Tiles gain scales and the
// blend word from 810.
HandBytes LayRoom(int32_t version, int32_t nb, int32_t nv) {
    HandBytes h;
    h.Int(version).Str("Level ü").Int(800).Int(600).Int(60).Bool(true).Int(0x123456).Int(2);
    h.Str("global.level = 1;");
    h.Int(nb);
    for (int32_t i = 0; i < nb; i++) LayBack(h, i);
    // Views enabled, then the view count.
    h.Bool(true).Int(nv);
    for (int32_t i = 0; i < nv; i++) LayView(h, i);
    h.Int(2);
    for (int32_t i = 0; i < 2; i++) {
        h.Int(32 + i).Int(-48).Int(2 + i).Int(100001 + i).Str(i ? "" : "hp = 3;");
        // 0x80 in the top byte reads as alpha 128/255, and the low bytes give blend 0x00FF00 + i.
        if (version >= 810) h.Real(2 + i).Real(0.5).Word(0x80'00FF00u + static_cast<uint32_t>(i));
        if (version >= 811) h.Real(45 + i);
    }
    h.Int(1);
    // Tile x, y, index, xo, yo, w, h, depth, id.
    h.Int(16).Int(-16).Int(1).Int(0).Int(32).Int(16).Int(8).Int(1000000).Int(10000001);
    if (version >= 810) h.Real(2).Real(3).Word(0x40'0000FFu);
    return h;
}

TEST(RecordLayouts, RoomsInEveryVersion) {
    struct Case {
        int32_t version, nb, nv;
    } cases[] = {{541, 8, 8}, {810, 8, 8}, {811, 8, 8}, {541, 2, 1}, {810, 0, 3}, {811, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.version << " nb " << c.nb << " nv " << c.nv);
        HandBytes h = LayRoom(c.version, c.nb, c.nv);
        CStream s = Stream(h);
        CRoomRecord r;
        ASSERT_TRUE(r.LoadFromStream(s));
        EXPECT_EQ(s.Remaining(), 0u);
        EXPECT_EQ(r.r_version, c.version);
        EXPECT_EQ(r.r_caption, "Level ü");
        EXPECT_EQ(r.r_width, 800);
        EXPECT_EQ(r.r_height, 600);
        EXPECT_EQ(r.r_speed, 60);
        EXPECT_TRUE(r.r_persistent);
        EXPECT_EQ(r.r_color, 0x123456);
        EXPECT_FALSE(r.r_showcolor);
        EXPECT_FALSE(r.r_clearViewBackground);
        EXPECT_EQ(r.r_code, "global.level = 1;");
        for (int32_t i = 0; i < 8; i++) {
            if (i < c.nb) {
                ExpectBack(r.r_background[static_cast<size_t>(i)], i);
            } else {
                // Slots left out keep index -1 for backgrounds and a view width of 640.
                EXPECT_EQ(r.r_background[static_cast<size_t>(i)].index, -1);
            }
            if (i < c.nv) {
                ExpectView(r.r_view[static_cast<size_t>(i)], i);
            } else {
                EXPECT_EQ(r.r_view[static_cast<size_t>(i)].wview, 640);
            }
        }
        EXPECT_TRUE(r.r_enableviews);
        ASSERT_EQ(r.r_instances.size(), 2u);
        for (int32_t i = 0; i < 2; i++) {
            const RRoomInstance& in = r.r_instances[static_cast<size_t>(i)];
            EXPECT_EQ(in.x, 32 + i);
            EXPECT_EQ(in.y, -48);
            EXPECT_EQ(in.objectindex, 2 + i);
            EXPECT_EQ(in.id, 100001 + i);
            EXPECT_EQ(in.initcode, i ? "" : "hp = 3;");
            EXPECT_EQ(in.xscale, c.version >= 810 ? 2 + i : 1);
            EXPECT_EQ(in.yscale, c.version >= 810 ? 0.5 : 1);
            EXPECT_EQ(in.blend, c.version >= 810 ? 0x00FF00 + i : 0xFFFFFF);
            EXPECT_DOUBLE_EQ(in.alpha, c.version >= 810 ? 128 / 255.0 : 1);
            EXPECT_EQ(in.angle, c.version >= 811 ? 45 + i : 0);
        }
        ASSERT_EQ(r.r_tiles.size(), 1u);
        const RTile& t = r.r_tiles[0];
        EXPECT_EQ(t.x, 16);
        EXPECT_EQ(t.y, -16);
        EXPECT_EQ(t.index, 1);
        EXPECT_EQ(t.xo, 0);
        EXPECT_EQ(t.yo, 32);
        EXPECT_EQ(t.w, 16);
        EXPECT_EQ(t.h, 8);
        EXPECT_EQ(t.depth, 1000000);
        EXPECT_EQ(t.id, 10000001);
        EXPECT_EQ(t.xscale, c.version >= 810 ? 2 : 1);
        EXPECT_EQ(t.yscale, c.version >= 810 ? 3 : 1);
        EXPECT_EQ(t.blend, c.version >= 810 ? 0x0000FF : 0xFFFFFF);
        EXPECT_DOUBLE_EQ(t.alpha, c.version >= 810 ? 64 / 255.0 : 1);
        EXPECT_TRUE(t.visible);
        // Our builder always stores all eight layers and views.
        if (c.nb == 8 && c.nv == 8) {
            EXPECT_EQ(Written(r), h.b);
        }
    }
    // Versions next to the accepted 541, 810 and 811 must fail.
    for (int32_t version : {540, 800, 812}) {
        CStream s = Stream(LayRoom(version, 0, 0));
        CRoomRecord r;
        EXPECT_FALSE(r.LoadFromStream(s)) << version;
    }
}

// --- variable lists ------------------------------------------------------------------------------

void LayValue(HandBytes& h, bool isString, double val, std::string_view str) {
    // The kind word (1 for a string) comes first, and both the real and the string are always
    // written.
    h.Int(isString ? 1 : 0).Real(val).Str(str);
}

// Two variables: a plain real, and a string with a two-row array (combined index 32002).
HandBytes LayVariableList() {
    HandBytes h;
    h.Int(440).Int(2);
    h.Int(100000);
    LayValue(h, false, 2.5, "");
    // No array rows for the first variable.
    h.Int(0);
    h.Int(100001);
    LayValue(h, true, 0, "naïve");
    // Two rows, the first holding two values. GetVar index 1 reads its second value, 7.
    h.Int(2).Int(2);
    LayValue(h, false, 0, "");
    LayValue(h, false, 7, "");
    // The second row holds three values. Index 32002 = 32000 × 1 + 2 reads its third value,
    // "r1c2".
    h.Int(3);
    LayValue(h, false, 0, "");
    LayValue(h, false, 0, "");
    LayValue(h, true, 0, "r1c2");
    return h;
}

TEST(RecordLayouts, VariableListsAndTheGlobalStore) {
    HandBytes h = LayVariableList();
    CStream s = Stream(h);
    CVariableList list;
    ASSERT_TRUE(list.LoadFromStream(s));
    EXPECT_EQ(s.Remaining(), 0u);
    RValue v;
    ASSERT_TRUE(list.GetVar(100000, 0, v));
    EXPECT_EQ(v.val, 2.5);
    ASSERT_TRUE(list.GetVar(100001, 0, v));
    EXPECT_EQ(v.str(), "naïve");
    ASSERT_TRUE(list.GetVar(100001, 1, v));
    EXPECT_EQ(v.val, 7);
    ASSERT_TRUE(list.GetVar(100001, 32002, v));
    EXPECT_EQ(v.str(), "r1c2");
    EXPECT_EQ(Written(list), h.b);

    HandBytes g;
    // Version 700, the variable list, then 10000 declared flags. Flag 3 is what IsDeclared(100003)
    // reports, so flag k stands for id 100000 + k.
    g.Int(700).Append(h).Int(10000);
    for (int i = 0; i < 10000; i++) g.Bool(i == 3);
    CStream gs = Stream(g);
    GlobalStore globals;
    ASSERT_TRUE(globals.LoadFromStream(gs));
    EXPECT_EQ(gs.Remaining(), 0u);
    EXPECT_TRUE(globals.IsDeclared(100003));
    EXPECT_FALSE(globals.IsDeclared(100002));
    ASSERT_TRUE(globals.GetVar(100000, 0, v));
    EXPECT_EQ(v.val, 2.5);
    EXPECT_EQ(Written(globals), g.b);
}

// --- saved games ---------------------------------------------------------------------------------

// One saved instance with every field distinct.
void LaySavedInstance(HandBytes& h) {
    // Id 100007 and sprite 2, then image values. The test expects image index 1.5 first and alpha
    // 0.75 last.
    h.Int(100007).Int(2);
    for (double d : {1.5, 0.25, 2.0, 3.0, 90.0, 0.75}) h.Real(d);
    h.Int(0x00FF00).Int(-1);
    // Reals 10 + k: depth 10, x 11, and vspeed 23 at k = 13.
    for (int k = 0; k < 14; k++) h.Real(10 + k);  // depth .. vspeed
    h.Int(1).Int(2).Int(3).Int(4);                // bbox left, right, top, bottom
    h.Bool(false).Bool(true).Bool(true).Int(0);
    // Twelve alarms; only alarm 2 is set, to 7.
    for (int k = 0; k < 12; k++) h.Int(k == 2 ? 7 : -1);
    h.Bool(false).Bool(false).Int(-1);
    // The last value, 45, is the path orientation. The next line gives path end 1 and then the
    // path starts 64 and 96.
    for (double d : {0.5, 0.4, 2.0, 1.0, 45.0}) h.Real(d);
    h.Int(1).Real(64).Real(96);
    h.Int(1).Real(4.5).Real(0.5).Bool(true).Bool(true);
    // Init code, then the instance's own variable list, laid the same way as the global one.
    h.Str("hp = 3;").Append(LayVariableList());
}

HandBytes LaySavedRoom() {
    HandBytes h;
    h.Int(540).Str("Saved").Int(320).Int(240).Int(45).Bool(false).Int(0x00FFFF).Int(1).Str("x = 1;");
    h.Int(8);
    for (int32_t i = 0; i < 8; i++) {
        // Saved rooms store positions and speeds as reals along with scale, blend and alpha. Slot
        // 3 gets x 4.5, slot 5 gets yscale 6, slot 4 gets hspeed 2, and only slot 2 has vtiled
        // false.
        h.Bool(i == 0).Bool(false).Int(i - 1).Real(i * 1.5).Real(-i).Bool(true).Bool(i != 2);
        h.Real(1).Real(1 + i).Real(0.5 * i).Real(0).Int(0xFFFFFF - i).Real(1 - i / 16.0);
    }
    h.Bool(false).Int(8);
    for (int32_t i = 0; i < 8; i++) {
        h.Bool(i == 0);
        // Rectangle words i*10 + k, so slot 2's port height (k = 7) is 27. Angle i*5 gives 15 for
        // slot 3.
        for (int32_t k = 0; k < 8; k++) h.Int(i * 10 + k);
        h.Real(i * 5.0).Int(32).Int(32).Int(-1).Int(-1).Int(-1);
    }
    // One active instance follows, then a deactivated count of 0.
    h.Int(1);
    LaySavedInstance(h);
    h.Int(0);
    h.Int(1);
    // One tile with depth 500, id 10000003, alpha 0.5 and visible set.
    h.Real(8).Real(16).Int(1).Int(0).Int(0).Int(16).Int(16).Real(500).Int(10000003);
    h.Real(1).Real(2).Int(0x0000FF).Real(0.5).Bool(true);
    return h;
}

HandBytes LaySaveFile(int32_t gameId) {
    HandBytes h;
    // Version 540 and game id, then room index 1, transition 3, score 120, lives 2, health 55.5,
    // cursor sprite 4, step count 900, and auto draw off.
    h.Int(540).Int(gameId).Int(1).Int(3).Int(120).Int(2).Real(55.5).Int(4).Int(900).Bool(false);
    h.Int(700).Append(LayVariableList()).Int(10000);
    for (int i = 0; i < 10000; i++) h.Bool(false);
    // Two live-room slots: the first is absent and the second holds the saved room, which becomes
    // the current room.
    h.Int(2).Bool(false).Bool(true).Append(LaySavedRoom());
    // Last instance id and last tile id.
    h.Int(100042).Int(10000007);
    return h;
}

class SavedGameLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps file names apart between test processes running at once.
        const std::string tag = std::to_string(::getpid());
        in = (std::filesystem::temp_directory_path() / ("brindle_layout_in_" + tag + ".sav")).string();
        out = (std::filesystem::temp_directory_path() / ("brindle_layout_out_" + tag + ".sav")).string();
        // Matches the game id that LaySaveFile(4242) writes.
        game.data.gameId = 4242;
        game.world.objects.Set(0, std::make_unique<CObject>(), "obj_a");
    }
    void TearDown() override {
        std::filesystem::remove(in);
        std::filesystem::remove(out);
    }
    static void Put(const std::string& f, const std::vector<uint8_t>& b) {
        std::ofstream o(f, std::ios::binary | std::ios::trunc);
        o.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    static std::vector<uint8_t> Get(const std::string& f) {
        std::ifstream i(f, std::ios::binary);
        return {std::istreambuf_iterator<char>(i), std::istreambuf_iterator<char>()};
    }
    Game game;
    std::string in, out;
};

TEST_F(SavedGameLayout, EveryFieldFromItsPlaceAndWrittenBackTheSame) {
    const HandBytes file = LaySaveFile(4242);
    Put(in, file.b);
    Game_Load(game, in);
    World& w = game.world;
    ASSERT_EQ(w.live_rooms.size(), 2u);
    // Its slot flag was false, so no room was made for it.
    EXPECT_EQ(w.live_rooms[0], nullptr);
    ASSERT_NE(w.room, nullptr);
    EXPECT_EQ(w.room_index, 1);
    EXPECT_EQ(w.transition_kind, 3);
    EXPECT_EQ(w.score, 120);
    EXPECT_EQ(w.lives, 2);
    EXPECT_EQ(w.health, 55.5);
    EXPECT_EQ(w.cursor_sprite, 4);
    EXPECT_EQ(w.Run_StepCount, 900);
    EXPECT_FALSE(w.Run_AutoDraw);
    EXPECT_EQ(w.last_instance_id, 100042);
    EXPECT_EQ(w.last_tile_id, 10000007);
    const CRoom& r = *w.room;
    EXPECT_EQ(r.r_caption, "Saved");
    EXPECT_EQ(r.r_width, 320);
    EXPECT_EQ(r.r_height, 240);
    EXPECT_EQ(r.r_speed, 45);
    EXPECT_EQ(r.r_color, 0x00FFFF);
    EXPECT_TRUE(r.r_showcolor);
    EXPECT_TRUE(r.r_clearViewBackground);
    EXPECT_EQ(r.r_code, "x = 1;");
    EXPECT_EQ(r.r_background[3].x, 4.5);
    EXPECT_FALSE(r.r_background[2].vtiled);
    EXPECT_EQ(r.r_background[5].yscale, 6);
    EXPECT_EQ(r.r_background[4].hspeed, 2);
    EXPECT_EQ(r.r_background[6].blend, 0xFFFFFF - 6);
    EXPECT_EQ(r.r_background[7].alpha, 1 - 7 / 16.0);
    EXPECT_EQ(r.r_view[2].hport, 27);
    EXPECT_EQ(r.r_view[3].angle, 15);
    EXPECT_EQ(r.r_view[3].index, -1);
    ASSERT_EQ(r.Number(), 1);
    EXPECT_EQ(r.Number_Deact(), 0);
    const CInstance& i = *r.Instance(0);
    EXPECT_EQ(i.i_id, 100007);
    EXPECT_EQ(i.i_spriteindex, 2);
    EXPECT_EQ(i.i_imageindex, 1.5);
    EXPECT_EQ(i.i_imagealpha, 0.75);
    EXPECT_EQ(i.i_imageblend, 0x00FF00u);
    EXPECT_EQ(i.i_depth, 10);
    EXPECT_EQ(i.i_x, 11);
    EXPECT_EQ(i.i_vspeed, 23);
    EXPECT_EQ(i.i_bbox.Left, 1);
    EXPECT_EQ(i.i_bbox.Right, 2);
    EXPECT_EQ(i.i_bbox.Top, 3);
    EXPECT_EQ(i.i_bbox.Bottom, 4);
    EXPECT_FALSE(i.i_visible);
    EXPECT_TRUE(i.i_solid);
    EXPECT_TRUE(i.i_persistent);
    EXPECT_EQ(i.i_timer[2], 7);
    EXPECT_EQ(i.i_pathorientation, 45);
    EXPECT_EQ(i.i_pathend, 1);
    EXPECT_EQ(i.i_pathystart, 96);
    EXPECT_EQ(i.i_timelineindex, 1);
    EXPECT_EQ(i.i_timelinespeed, 0.5);
    EXPECT_TRUE(i.i_timelineloop);
    EXPECT_EQ(i.i_initcode, "hp = 3;");
    RValue v;
    ASSERT_TRUE(i.i_vars.GetVar(100001, 32002, v));
    EXPECT_EQ(v.str(), "r1c2");
    ASSERT_EQ(r.TileNumber(), 1);
    EXPECT_EQ(r.r_tile[0].depth, 500);
    EXPECT_EQ(r.r_tile[0].id, 10000003);
    EXPECT_EQ(r.r_tile[0].alpha, 0.5);
    EXPECT_TRUE(r.r_tile[0].visible);

    // Saving the loaded game must give back exactly the hand-laid file.
    Game_Save(game, out);
    EXPECT_EQ(Get(out), file.b);
}

TEST_F(SavedGameLayout, OtherVersionsAndGamesChangeNothing) {
    for (int32_t gameId : {4242, 99}) {
        HandBytes file = LaySaveFile(gameId);
        // Flipping bit 0 of the first byte makes the version 541; id 99 differs from the game's
        // 4242. Either way, loading must leave no live rooms.
        if (gameId == 4242) file.b[0] ^= 1;  // version 541
        Put(in, file.b);
        Game_Load(game, in);
        EXPECT_TRUE(game.world.live_rooms.empty()) << gameId;
    }
}

}  // namespace
}  // namespace brindle
