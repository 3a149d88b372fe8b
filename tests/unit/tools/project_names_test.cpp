// Projects written by hand: resources found by their files, references and events by name, event
// code in files, and every problem reported at once with its file and place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "container.h"
#include "game/load_ui.h"
#include "project.h"
#include "project_names.h"
#include "stream/png.h"
#include "world/records/object_records.h"
#include "world/records/room_records.h"

namespace brindle::tools {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder named by process id and test name, so tests in one run or in parallel
// processes never share files; TearDown removes it.
class ProjectNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("brindle_pn_" + std::to_string(::getpid()) +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // Paths are relative to root_/p, and missing parent folders are created first.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / "p" / rel).parent_path());
        Project_WriteText(root_ / "p" / rel, text);
    }
    // A small game: no index.toml anywhere, names for every reference, code in files.
    void SmallGame() {
        // room_order lists room_b before room_a, while name order of the files gives room_a index
        // 0 and room_b index 1, so the built roomOrder must be {1, 0}.
        Write("game.toml", "[game]\nroom_order = [\"room_b\", \"room_a\"]\n");
        Write("scripts/scr_hit.bscript", "return argument0 + 1;\n");
        Write("sprites/spr_ball.toml", "images = 1\n");
        // An empty placeholder; tests that need a real sprite replace it with OnePixel, while an
        // empty .png is what the fault test uses to get "not a PNG".
        Write("sprites/spr_ball.0.png", "");
        Write("objects/obj_wall.json", "{}");
        // obj_ball names its sprite, its parent and, in the keypress action, the object it applies
        // to, all of which must be resolved to indices.
        Write("objects/obj_ball.json",
              R"({"sprite": "spr_ball", "parent": "obj_wall",
                  "events": {"create": "speed = 4;",
                             "keypress:space": [{"code": "y -= 1;", "who": "obj_wall", "applyto": true}]}})");
        // The file mixes CR LF with a bare LF at its end; the build must store every line end as
        // CR LF, and the dump writes LF only.
        Write("objects/obj_ball/collision.obj_wall.bscript", "x = scr_hit(x);\r\ny = 2;\n");
        // The step.begin file name must map to step event number 1, which the test reads at
        // o_events[3][1].
        Write("objects/obj_ball/step.begin.bscript", "x += 1;\n");
        Write("rooms/room_a.json", R"({"instances": [{"x": 1, "y": 2, "object": "obj_ball"}]})");
        Write("rooms/room_b.json", "{}");
    }
    fs::path root_;
};

// The record is copied and rewound before decoding; EXPECT_TRUE is used because gtest's ASSERT
// macros only work in functions returning void.
CObject ObjectOf(const GameFileContents& c, size_t i) {
    CStream r = c.data.List(ResourceKind::kObject).entries.at(i)->record;
    r.SetPosition(0);
    CObject o;
    EXPECT_TRUE(o.LoadFromStream(r));
    return o;
}

// A 1x1 picture, so the sprite builds.
void OnePixel(const fs::path& png) {
    fs::remove(png);
    ASSERT_TRUE(Png_Write(png.string(), 1, 1, {255, 0, 0, 255}));
}

TEST_F(ProjectNamesTest, HandWrittenProjectBuildsWithNamesAndDumpsThemBack) {
    SmallGame();
    OnePixel(root_ / "p" / "sprites" / "spr_ball.0.png");
    ProjectProblems problems;
    const GameFileContents c = Project_Load(root_ / "p", problems);
    // The streamed errors.front() is only evaluated when the check fails, so it is never called on
    // an empty list.
    ASSERT_TRUE(problems.errors.empty()) << problems.errors.front();
    // Files in name order: obj_ball 0, obj_wall 1; room_a 0, room_b 1.
    EXPECT_EQ(c.data.List(ResourceKind::kObject).entries.at(0)->name, "obj_ball");
    EXPECT_EQ(c.data.roomOrder, (std::vector<int32_t>{1, 0}));
    const CObject ball = ObjectOf(c, 0);
    // spr_ball is the only sprite, so its index is 0; obj_wall is second by name, so the parent is
    // 1.
    EXPECT_EQ(ball.o_spriteindex, 0);
    EXPECT_EQ(ball.o_parent, 1);
    // Collision events are kept by the other object's index, so the event for obj_wall sits at
    // index 1 and the list must have more than one slot.
    ASSERT_GT(ball.o_events[4].size(), 1u);  // collision with obj_wall, object 1
    EXPECT_EQ(ball.o_events[4][1].e_actions.at(0).act_argstring[0], "x = scr_hit(x);\r\ny = 2;\r\n");
    EXPECT_EQ(ball.o_events[3].at(1).e_actions.at(0).act_argstring[0], "x += 1;\r\n");
    // keypress:space is event 9/32, and its action's who of "obj_wall" must resolve to object 1.
    EXPECT_EQ(ball.o_events[9].at(32).e_actions.at(0).act_who, 1);
    CStream room = c.data.List(ResourceKind::kRoom).entries.at(0)->record;
    room.SetPosition(0);
    CRoomRecord r;
    ASSERT_TRUE(r.LoadFromStream(room));
    // The instance named obj_ball resolves to object 0, and the id it left out is filled in at
    // 100001 or above.
    EXPECT_EQ(r.r_instances.at(0).objectindex, 0);
    EXPECT_GE(r.r_instances.at(0).id, 100001);  // given when left out

    // The dump writes the names back, and the same game builds from it.
    Project_Save(c, root_ / "d");
    // Every name here is a unique identifier that alone gives back its index, so no index.toml is
    // written; the clash test below shows the case where one is.
    EXPECT_FALSE(fs::exists(root_ / "d" / "objects" / "index.toml"));
    EXPECT_EQ(Project_ReadText(root_ / "d" / "objects" / "obj_ball" / "collision.obj_wall.bscript"),
              "x = scr_hit(x);\ny = 2;\n");
    const std::string json = Project_ReadText(root_ / "d" / "objects" / "obj_ball.json");
    EXPECT_NE(json.find("\"sprite\": \"spr_ball\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"keypress:space\""), std::string::npos) << json;
    EXPECT_NE(Project_ReadText(root_ / "d" / "game.toml").find("room_order = [\"room_b\", \"room_a\"]"),
              std::string::npos);
    // Two generators with the same seed make both writes draw the same random numbers, so equal
    // bytes mean equal games.
    std::mt19937 a(1), b(1);
    EXPECT_EQ(Container_WriteSections(Project_Load(root_ / "d"), a).Data(),
              Container_WriteSections(c, b).Data());
}

// Every fault is reported, each naming its file (and place, where known), in one run.
TEST_F(ProjectNamesTest, EveryProblemIsReportedAtOnceWithItsFile) {
    SmallGame();
    OnePixel(root_ / "p" / "sprites" / "spr_ball.0.png");
    // room_order mixes a valid index 0, an index 5 with no room and a name with no room.
    Write("game.toml", "[game]\nroom_order = [0, 5, \"room_z\"]\n");
    Write("objects/obj_ball/step.bscript", "x = 1;\n  y = nosuchfn(2);\n");
    // obj_wall has a sprite number with no sprite, a parent obj_loop whose parent is obj_wall
    // again, a collision with a missing object 7, a step with a syntax error and an action calling
    // an unknown function.
    Write("objects/obj_wall.json", R"({"sprite": 99, "parent": "obj_loop",
        "events": {"collision:7": "x = 1;", "step": "y = 2 +;", "other:user0": [{"exetype": 1, "function": "no_such_action"}]}})");
    Write("objects/obj_loop.json", R"({"parent": "obj_wall"})");
    // The byte \xE9 is not UTF-8; counting x, space, =, space, quote, c, a, f puts it at column 9,
    // as expected below.
    Write("objects/obj_bad/draw.bscript", "x = \"caf\xE9\";");
    Write("objects/obj_bad.json", R"({"events": {"draw": "x = 1;"}})");
    Write("rooms/room_a.json", R"({"instances": [{"x": 1, "y": 2, "object": 99}]})");
    // The value "obj_none" starts at column 43 of the one-line JSON, the place reported for the
    // unknown object.
    Write("rooms/room_c.json", R"({"instances": [{"x": 1, "y": 2, "object": "obj_none"}]})");
    // An empty sound file named obj_wall clashes with the object of that name across kinds.
    Write("sounds/obj_wall.toml", "");  // a second resource named obj_wall
    Write("scripts/scr_odd.bscript", "show_mesage(1);");
    Write("objects/obj_ghost/step.bscript", "x = 1;");
    // The index lists only bg_a, so bg_b is reported as unlisted, and bg_a is empty, so it is no
    // PNG.
    Write("backgrounds/index.toml", "order = [\"bg_a\"]\n");
    Write("backgrounds/bg_a.png", "");
    Write("backgrounds/bg_b.png", "");
    ProjectProblems problems;
    Project_Load(root_ / "p", problems);
    std::string all;
    for (const std::string& e : problems.errors) all += e + "\n";
    for (const char* want : {
             "the name \"obj_wall\" is used by more than one resource",
             "backgrounds/bg_b.png: not listed in backgrounds/index.toml",
             "objects/obj_bad/draw.bscript:1:9: code files are UTF-8 text",
             "rooms/room_c.json:1:43: room instances: field \"object\": no object is named \"obj_none\"",
             "backgrounds/bg_a.png",  // not a PNG
             "objects/obj_ghost/: event code of an object that is not there",
         }) {
        EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
    }
    // Once the files are mended, the checks of what they say run.
    fs::remove(root_ / "p" / "sounds" / "obj_wall.toml");
    fs::remove(root_ / "p" / "backgrounds" / "bg_b.png");
    fs::remove(root_ / "p" / "backgrounds" / "index.toml");
    fs::remove(root_ / "p" / "backgrounds" / "bg_a.png");
    fs::remove_all(root_ / "p" / "objects" / "obj_bad");
    fs::remove_all(root_ / "p" / "objects" / "obj_ghost");
    fs::remove(root_ / "p" / "rooms" / "room_c.json");
    // problems is reset, so messages from the first run cannot satisfy the second list.
    problems = {};
    Project_Load(root_ / "p", problems);
    all.clear();
    for (const std::string& e : problems.errors) all += e + "\n";
    for (const char* want : {
             "game.toml: room_order: there is no room 5",
             "game.toml: room_order: no room is named \"room_z\"",
             "objects/obj_wall.json: sprite 99: there is no sprite 99",
             "objects/obj_wall.json: event collision:7: object 7: there is no object 7",
             "the parents form a cycle",
             "rooms/room_a.json: instance 1 (id 100001): object 99: there is no object 99",
             "objects/obj_ball/step.bscript:2:7: Unknown function or script: nosuchfn",
             "objects/obj_wall.json:2:45: event step, action 1, code line 1, column 8:",
             "objects/obj_wall.json: event other:user0, action 1: no function or script is named "
             "\"no_such_action\"",
             "scripts/scr_odd.bscript:1:1: Unknown function or script: show_mesage",
         }) {
        EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
    }
    // Without the checks the faults of code and references are warnings, and the game builds.
    Write("game.toml", "[game]\nroom_order = [0]\n");
    problems = {};
    // LoadOptions{false} turns off the checks of code and references described above.
    Project_Load(root_ / "p", problems, LoadOptions{false});
    EXPECT_TRUE(problems.errors.empty()) << problems.errors.front();
    // At least 8 of the faults must still be reported, now as warnings.
    EXPECT_GE(problems.warnings.size(), 8u);
}

// Every event reads back from its name, names of objects included.
TEST(EventNames, EveryEventReadsBackFromItsName) {
    // Only objects 0 and 3 have names, so the other object indices must round trip in their
    // numeric form.
    ProjectNames names;
    names.Add(ResourceKind::kObject, 0, "obj_a");
    names.Add(ResourceKind::kObject, 3, "obj_b");
    // All 12 event types with numbers 0 to 299 must turn into a name and back to the same type and
    // number.
    for (int32_t type = 0; type < 12; ++type) {
        for (int32_t number = 0; number < 300; ++number) {
            const std::string name = Event_ToName({type, number}, &names);
            std::string why;
            const auto back = Event_FromName(name, &names, why);
            ASSERT_TRUE(back.has_value()) << name << ": " << why;
            EXPECT_EQ(back->type, type) << name;
            EXPECT_EQ(back->number, number) << name;
        }
    }
    // "keypress:1" is key 49, the character '1', while "keyboard:#1" is the raw key code 1, so "#"
    // marks a number used as the code itself.
    struct Case {
        const char* name;
        int32_t type, number;
    } cases[] = {{"step", 3, 0},
                 {"step:end", 3, 2},
                 {"alarm:11", 2, 11},
                 {"keyboard:left", 5, 37},
                 {"keypress:space", 9, 32},
                 {"keyrelease:a", 10, 65},
                 {"keypress:1", 9, 49},
                 {"keyboard:#1", 5, 1},
                 {"mouse:left-pressed", 6, 4},
                 {"collision:obj_b", 4, 3},
                 {"other:game-start", 7, 2},
                 {"other:no-more-lives", 7, 6},
                 {"other:user0", 7, 10},
                 {"draw", 8, 0},
                 {"mouse:global-middle-released", 6, 58}};
    for (const Case& c : cases) {
        std::string why;
        const auto id = Event_FromName(c.name, &names, why);
        ASSERT_TRUE(id.has_value()) << c.name << ": " << why;
        EXPECT_EQ(id->type, c.type) << c.name;
        EXPECT_EQ(id->number, c.number) << c.name;
    }
    std::string why;
    // Each of these must fail: obj_z names no object, "stepp" is no event and "alarm" lacks its
    // number.
    EXPECT_FALSE(Event_FromName("collision:obj_z", &names, why).has_value());
    EXPECT_FALSE(Event_FromName("stepp", &names, why).has_value());
    EXPECT_FALSE(Event_FromName("alarm", &names, why).has_value());
}

// A dumped game keeps names that clash or are no identifiers, marked, and refers to them by index.
TEST_F(ProjectNamesTest, ClashingNamesOfADumpedGameKeepNumbers) {
    // The object "thing" and the room "thing" share a name, and "my obj" holds a space, so neither
    // name can stand for an index; the dump must mark them in index.toml and write references as
    // numbers, such as parent 1 and the collision with object 1 in collision.1.bscript.
    GameFileContents c;
    c.data.roomOrder = {0};
    CObject o;
    o.o_parent = 1;
    o.CreateEvent(4, 1)->AddCodeAction("x = 1;");
    CStream rec;
    o.WriteToStream(rec);
    auto& objects = c.data.List(ResourceKind::kObject).entries;
    objects.emplace_back(ResourceEntry{"thing", rec});
    CStream empty;
    CObject().WriteToStream(empty);
    objects.emplace_back(ResourceEntry{"my obj", empty});
    CStream room;
    CRoomRecord().WriteToStream(room);
    c.data.List(ResourceKind::kRoom).entries.emplace_back(ResourceEntry{"thing", room});
    Project_Save(c, root_ / "d");
    const std::string index = Project_ReadText(root_ / "d" / "objects" / "index.toml");
    EXPECT_NE(index.find("shared_name = true"), std::string::npos) << index;
    const std::string json = Project_ReadText(root_ / "d" / "objects" / "thing.json");
    EXPECT_NE(json.find("\"parent\": 1"), std::string::npos) << json;
    EXPECT_TRUE(fs::exists(root_ / "d" / "objects" / "thing" / "collision.1.bscript"));
    EXPECT_NE(Project_ReadText(root_ / "d" / "game.toml").find("room_order = [0]"), std::string::npos);
    std::mt19937 a(1), b(1);
    EXPECT_EQ(Container_WriteSections(Project_Load(root_ / "d"), a).Data(),
              Container_WriteSections(c, b).Data());
}

}  // namespace
}  // namespace brindle::tools
