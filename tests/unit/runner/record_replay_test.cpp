// Record and replay: a headless run fed scripted input writes every event it takes with
// --record; feeding that record back with --input gives the same run, the same frames and the
// same record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "container.h"
#include "game/game.h"
#include "graphics/display.h"
#include "project.h"
#include "runner/harness.h"
#include "runner/runner.h"
#include "world/world_script.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RecordReplay : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("brindle-record-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        const fs::path p = dir_ / "project";
        Write(p / "game.toml", "[game]\nid = 1\nlast_instance_id = 100001\nroom_order = [0]\n\n[settings]\n");
        Write(p / "objects" / "index.toml", "count = 1\n[[resource]]\nindex = 0\nname = \"obj\"\nfile = \"obj\"\n");
        // Every step prints what the input state says; the drawing follows the mouse and the keys.
        Write(p / "objects" / "obj.json",
              R"({"events": [{"type": 8, "number": 0, "actions": [{"code": )"
              R"("draw_set_color(make_color_rgb(255 * keyboard_check(vk_left), 255 * mouse_check_button(mb_left), 255)); )"
              R"(draw_rectangle(mouse_x, mouse_y, mouse_x + 9, mouse_y + 5 + string_length(keyboard_string), false);"}]},)"
              R"({"type": 3, "number": 0, "actions": [{"code": )"
              R"("show_debug_message(string(keyboard_lastkey) + ' ' + keyboard_string + ' ' + )"
              R"(string(mouse_x) + ',' + string(mouse_y) + ' ' + string(mouse_check_button(mb_left)) + ' ' + )"
              R"(string(mouse_wheel_down()) + ' ' + string(keyboard_check(vk_left)) + ' ' + string(random(100)));"}]}]})");
        Write(p / "rooms" / "index.toml", "count = 1\n[[resource]]\nindex = 0\nname = \"room0\"\nfile = \"room0\"\n");
        Write(p / "rooms" / "room0.json",
              R"({"width": 64, "height": 48, "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}]})");
        const std::vector<uint8_t> file = tools::Container_Write(tools::Project_Load(p));
        std::ofstream(dir_ / "game.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the game headless with input and a record, capturing its frames; gives what it printed.
    std::string Run(const fs::path& input, const fs::path& record, const fs::path& frames) {
        RunOptions options{.game = (dir_ / "game.bin").string(), .headless = true, .frames = 12, .seed = 5};
        options.input = input.string();
        options.record = record.string();
        options.capture = frames.string();
        testing::internal::CaptureStdout();
        const int status = Runner_Main(options, [](Runner& r) {
            World_AttachNames(r.game);
            World_InstallScriptHooks(r.game);
            Graphics_Attach(r.game, r.platform, r.options.capture, r.options.captureEvery);
            r.runGame = [](Runner& run) { return Harness_RunGame(run.game, run.options); };
        });
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        return out;
    }

    fs::path dir_;
};

TEST_F(RecordReplay, ReplayingARecordGivesTheSameRun) {
    Write(dir_ / "input.txt",
          "1 key tap left\n2 key char 104\n2 key char 233\n3 key char 8\n3 key char 105\n"
          "4 mouse move 12.5 40\n4 mouse down left\n5 mouse up left\n6 mouse wheel down\n"
          "7 window focus lost\n8 window focus gained\n9 key down 65\n");
    const std::string first = Run(dir_ / "input.txt", dir_ / "first.rec", dir_ / "first");
    const std::string record = Read(dir_ / "first.rec");
    EXPECT_NE(record.find("2 key char 233\n"), std::string::npos) << record;
    EXPECT_NE(record.find("4 mouse move 12.5 40\n"), std::string::npos) << record;
    EXPECT_NE(record.find("7 window focus lost\n"), std::string::npos) << record;
    EXPECT_NE(first.find("h\xC3\xA9"), std::string::npos) << "the typed string went in: " << first;
    const std::string second = Run(dir_ / "first.rec", dir_ / "second.rec", dir_ / "second");
    EXPECT_EQ(second, first);
    EXPECT_EQ(Read(dir_ / "second.rec"), record);
    // The same frames, and frames that show the input (the rectangle moves with the mouse).
    auto frame = [](const fs::path& d, int i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", i);
        return Read(d / name);
    };
    // Frame k is drawn by the k-th step; the events of step index k come before frame k + 1.
    for (int i = 1; i <= 12; i++) {
        ASSERT_FALSE(frame(dir_ / "first", i).empty()) << "frame " << i;
        EXPECT_EQ(frame(dir_ / "second", i), frame(dir_ / "first", i)) << "frame " << i;
    }
    EXPECT_NE(frame(dir_ / "first", 4), frame(dir_ / "first", 5)) << "the mouse moved before step 4";
    EXPECT_NE(frame(dir_ / "first", 5), frame(dir_ / "first", 6)) << "the button went up before step 5";
}

}  // namespace
}  // namespace brindle
