// Record and replay: a headless run fed scripted input writes every event it takes with
// --record; feeding that record back with --input gives the same run and the same record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "container.h"
#include "project.h"
#include "runner/game.h"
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
        // Every step prints what the input state says.
        Write(p / "objects" / "obj.json",
              R"({"events": [{"type": 3, "number": 0, "actions": [{"code": )"
              R"("show_debug_message(string(keyboard_lastkey) + ' ' + keyboard_string + ' ' + )"
              R"(string(mouse_x) + ',' + string(mouse_y) + ' ' + string(mouse_check_button(mb_left)) + ' ' + )"
              R"(string(mouse_wheel_down()) + ' ' + string(keyboard_check(vk_left)) + ' ' + string(random(100)));"}]}]})");
        Write(p / "rooms" / "index.toml", "count = 1\n[[resource]]\nindex = 0\nname = \"room0\"\nfile = \"room0\"\n");
        Write(p / "rooms" / "room0.json", R"({"instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}]})");
        const std::vector<uint8_t> file = tools::Container_Write(tools::Project_Load(p));
        std::ofstream(dir_ / "game.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the game headless with input and a record; gives what it printed.
    std::string Run(const fs::path& input, const fs::path& record) {
        RunOptions options{.game = (dir_ / "game.bin").string(), .headless = true, .frames = 12, .seed = 5};
        options.input = input.string();
        options.record = record.string();
        testing::internal::CaptureStdout();
        const int status = Runner_Main(options, [](Runner& r) {
            World_AttachNames(r.game);
            World_InstallScriptHooks(r.game);
            r.runGame = [](Runner& run) { return World_RunGame(run.game, run.options); };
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
    const std::string first = Run(dir_ / "input.txt", dir_ / "first.rec");
    const std::string record = Read(dir_ / "first.rec");
    EXPECT_NE(record.find("2 key char 233\n"), std::string::npos) << record;
    EXPECT_NE(record.find("4 mouse move 12.5 40\n"), std::string::npos) << record;
    EXPECT_NE(record.find("7 window focus lost\n"), std::string::npos) << record;
    EXPECT_NE(first.find("h\xC3\xA9"), std::string::npos) << "the typed string went in: " << first;
    const std::string second = Run(dir_ / "first.rec", dir_ / "second.rec");
    EXPECT_EQ(second, first);
    EXPECT_EQ(Read(dir_ / "second.rec"), record);
}

}  // namespace
}  // namespace brindle
