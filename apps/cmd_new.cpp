// `brindle new NAME`: a small project that runs at once, for a maker to start from. Its files are
// kept here; its picture and its sound are made by this code.
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "commands.h"
#include "stream/png.h"

namespace brindle::app {

namespace {

namespace fs = std::filesystem;

// room_order names room_main, the room that Template writes from Room(caption).
constexpr const char* kGameToml = R"([game]
id = 1
room_order = ["room_main"]

[settings]
# Runtime errors are shown in a dialog; `brindle run --strict` makes them end the game.
showerrors = true
)";

// The origin is the centre of the 32-pixel image from BallPng.
constexpr const char* kSprite = R"(images = 1
origin = [16, 16]
[mask]
kind = "ellipse"
)";

// data_file names sounds/snd_beep.wav, the file BeepWav writes in Template.
constexpr const char* kSound = R"(extension = ".wav"
original_name = "snd_beep.wav"
data_file = "snd_beep.wav"
)";

// kStep calls this with 16, the distance from the sprite's origin to its edge, so the whole ball
// stays in view.
constexpr const char* kScript =
    R"(// Keeps the calling instance inside the room; argument0 is the margin in pixels.
x = max(argument0, min(x, room_width - argument0));
y = max(argument0, min(y, room_height - argument0));
)";

// The object names its sprite; each event's code is a file of its own named after the event.
constexpr const char* kObject = R"({
  "sprite": "spr_ball"
}
)";

// walk is set once here in the create event and read by kStep every step.
constexpr const char* kCreate = R"(walk = 4;
show_debug_message("Hello! The arrow keys move the ball, space beeps.");
)";

// Each axis moves by walk times the difference of its two key checks, so opposite keys held
// together cancel.
constexpr const char* kStep = R"(x += (keyboard_check(vk_right) - keyboard_check(vk_left)) * walk;
y += (keyboard_check(vk_down) - keyboard_check(vk_up)) * walk;
scr_keep_inside(16);
)";

// snd_beep is the sound described by sounds/snd_beep.toml.
constexpr const char* kPressSpace = R"(sound_play(snd_beep);
)";

// A ball: a disc shaded from its top left, with a soft edge.
std::vector<uint8_t> BallPng() {
    constexpr int32_t kSide = 32;
    std::vector<uint8_t> rgba(size_t{kSide} * kSide * 4);
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            // Each pixel is measured from its centre, hence the 0.5.
            const double dx = x + 0.5 - kSide / 2.0, dy = y + 0.5 - kSide / 2.0;
            // Alpha ramps across one pixel at the rim: a pixel whose centre lies 15.5 from the
            // middle gets edge 0.5, alpha 127.
            const double edge = std::clamp(kSide / 2.0 - std::hypot(dx, dy), 0.0, 1.0);
            // Brightness falls with distance from a point 6 pixels up and left of the centre, and
            // never goes below 0.2. The pixel at that point gets the full colour 255, 160, 40.
            const double light = std::clamp(1.0 - std::hypot(dx + 6, dy + 6) / kSide, 0.2, 1.0);
            // Row-major RGBA: 4 bytes per pixel, kSide pixels per row.
            uint8_t* p = &rgba[(size_t{static_cast<size_t>(y)} * kSide + static_cast<size_t>(x)) * 4];
            p[0] = static_cast<uint8_t>(255 * light);
            p[1] = static_cast<uint8_t>(160 * light);
            p[2] = static_cast<uint8_t>(40 * light);
            p[3] = static_cast<uint8_t>(255 * edge);
        }
    }
    return Png_Encode(kSide, kSide, rgba, PngOrder::kRgba);
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    // Lowest byte first. For example, v = 0x1234 with bytes = 2 gives 0x34, 0x12.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A short beep: a 880 Hz tone that dies away, 16-bit mono PCM at 22,050 Hz.
std::vector<uint8_t> BeepWav() {
    // 22050 / 6 = 3675 frames, about a sixth of a second.
    constexpr uint32_t kRate = 22050, kFrames = kRate / 6;
    std::vector<uint8_t> out;
    const auto chunk = [&out](const char* id) { out.insert(out.end(), id, id + 4); };
    chunk("RIFF");
    // The RIFF size counts everything after this field: 4 for "WAVE", 24 for the fmt chunk, 8 for
    // the data header, then the samples. That is 36 + 7350 = 7386.
    PutLE(out, 36 + kFrames * 2, 4);
    chunk("WAVE");
    chunk("fmt ");
    // Size of the fmt chunk's body that follows.
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);  // PCM
    PutLE(out, 1, 2);  // mono
    PutLE(out, kRate, 4);
    PutLE(out, kRate * 2, 4);  // bytes per second
    PutLE(out, 2, 2);          // bytes per frame
    // Bits per sample.
    PutLE(out, 16, 2);
    chunk("data");
    PutLE(out, kFrames * 2, 4);
    for (uint32_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Half of full scale, decaying as exp(-18t); by the last frame, near t = 0.1667, it has
        // fallen to about exp(-3) of its start.
        const double v = std::sin(2 * kPi * 880 * t) * std::exp(-t * 18) * 0.5;
        // Round, narrow to a signed 16-bit sample, then keep its two's-complement bits. For
        // example, -100 is written as 0xFF9C.
        PutLE(out, static_cast<uint32_t>(static_cast<int16_t>(std::lround(v * 32767))) & 0xFFFF, 2);
    }
    return out;
}

std::string Room(const std::string& caption) {
    // The caption goes through json dump, so quotes or backslashes in a folder name still give
    // valid JSON. The one instance stands at the middle of the 640 by 480 room.
    return "{\n  \"caption\": " + nlohmann::json(caption).dump() +
           ",\n  \"speed\": 30,\n  \"width\": 640,\n  \"height\": 480,\n  \"color\": 4210752,\n"
           "  \"instances\": [\n    { \"x\": 320, \"y\": 240, \"object\": \"obj_ball\" }\n  ]\n}\n";
}

// path is relative to the project folder; bytes holds text or binary data alike.
struct TemplateFile {
    std::string path;
    std::string bytes;
};

std::string Bytes(const std::vector<uint8_t>& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::vector<TemplateFile> Template(const std::string& caption) {
    // Every path here is written under the project folder by RunNew, in this order.
    return {
        {"game.toml", kGameToml},
        {"sprites/spr_ball.toml", kSprite},
        {"sprites/spr_ball.0.png", Bytes(BallPng())},
        {"sounds/snd_beep.toml", kSound},
        {"sounds/snd_beep.wav", Bytes(BeepWav())},
        {"scripts/scr_keep_inside.bscript", kScript},
        {"objects/obj_ball.json", kObject},
        {"objects/obj_ball/create.bscript", kCreate},
        {"objects/obj_ball/step.bscript", kStep},
        {"objects/obj_ball/keypress.space.bscript", kPressSpace},
        {"rooms/room_main.json", Room(caption)},
    };
}

[[noreturn]] void Fail(const std::string& message) {
    fmt::print(stderr, "brindle: {}\n", message);
    throw CLI::RuntimeError(1);
}

void RunNew(const std::string& name) {
    const fs::path dir(name);
    // The existence check reads symlink_status, so even a link whose target is missing counts as
    // existing and is refused.
    std::error_code ec;
    // Nothing is written into what exists, nor through a link.
    if (fs::exists(fs::symlink_status(dir, ec)))
        Fail(name + " already exists: choose a new name, `brindle new NAME` makes the folder");
    // A path ending in a slash has an empty filename, so its parent names the caption. For
    // example, "games/pong/" gives "pong".
    const std::string caption =
        dir.filename().empty() ? dir.parent_path().filename().string() : dir.filename().string();
    for (const TemplateFile& f : Template(caption)) {
        const fs::path path = dir / f.path;
        // An error here is ignored; the open that follows then fails and is reported by Fail.
        fs::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.bytes.data()),
                  static_cast<std::streamsize>(f.bytes.size()));
        // The command stops at the first file that cannot be written, and the files written before
        // it stay.
        if (!out) Fail(path.string() + ": cannot write");
    }
    fmt::print("Made the project {}. Run it with: brindle run {}\n", name, name);
}

}  // namespace

void AddNewCommand(CLI::App& app) {
    auto name = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand("new", "Make a small project that runs at once: brindle new NAME");
    // RunNew itself refuses a name that already exists, with a hint.
    cmd->add_option("NAME", *name, "folder to make (must not exist)")->required();
    cmd->callback([name] { RunNew(*name); });
}

}  // namespace brindle::app
