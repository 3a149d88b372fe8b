// Audio capture through the whole program: a text project with a sound is built, run headless
// with --capture-audio, and the wave file it leaves is checked step by step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "container.h"
#include "game/game.h"
#include "graphics/display.h"
#include "project.h"
#include "runner/harness.h"
#include "runner/runner.h"
#include "sound/decoders.h"
#include "sound_fixture.h"
#include "world/world_script.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

// At 44,100 frames a second, a room at speed 30 moves the capture on by 1,470 frames per step, and
// every expected length below is a multiple of this.
constexpr size_t kStepFrames = 44100 / 30;  // room speed 30
// The counter reaches 10 only after nine whole steps have been mixed, so the sound is first heard
// at frame 9 × 1,470 = 13,230.
constexpr size_t kPlayFrame = 9 * kStepFrames;  // the sound starts with the tenth step
// 22,050 frames is half a second at 44,100 Hz, the length of the tone written as snd_tone.wav.
constexpr size_t kToneFrames = 22050;

// Creating the parent directories first lets any project file be written at any depth; binary mode
// keeps the text byte for byte.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Makes no directories: every caller writes into one that an earlier Write already created.
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Backslash-escapes quotes and backslashes so the code can sit inside a JSON string in obj.json;
// for example, "went" becomes \"went\". Other characters pass through unchanged.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

class CaptureTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel runs and separate tests from sharing files,
        // and removing the directory first drops anything left by an earlier run.
        dir_ = fs::temp_directory_path() /
               ("brindle-capture-" + std::to_string(getpid()) + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A game whose one instance runs `code` in the tenth step; it has a 0.5 s tone (snd_tone)
    // and a MIDI note (snd_midi).
    // With graphics, the game draws (and plays room transitions) on a headless display.
    soundtest::Wav Run(const std::string& code, int frames = 60, bool graphics = false) {
        const fs::path p = dir_ / "project";
        // room_order names the one room, and last_instance_id matches the id of the instance
        // placed in room0.
        Write(p / "game.toml", "[game]\nid = 1\nlast_instance_id = 100001\nroom_order = [0]\n\n[settings]\n");
        Write(p / "sounds" / "index.toml",
              "count = 2\n[[resource]]\nindex = 0\nname = \"snd_tone\"\nfile = \"snd_tone\"\n"
              "[[resource]]\nindex = 1\nname = \"snd_midi\"\nfile = \"snd_midi\"\n");
        Write(p / "sounds" / "snd_tone.toml", "kind = 0\nextension = \".wav\"\ndata_file = \"snd_tone.wav\"\n");
        WriteBytes(p / "sounds" / "snd_tone.wav", soundtest::ToneWav(static_cast<int>(kToneFrames)));
        Write(p / "sounds" / "snd_midi.toml", "kind = 1\nextension = \".mid\"\ndata_file = \"snd_midi.mid\"\n");
        WriteBytes(p / "sounds" / "snd_midi.mid", soundtest::NoteMidi());
        Write(p / "objects" / "index.toml", "count = 1\n[[resource]]\nindex = 0\nname = \"obj\"\nfile = \"obj\"\n");
        // The type 0 event sets n to 0, and each type 3 event adds one, so the code runs on the
        // tenth step only, unless the room starts again and resets n.
        Write(p / "objects" / "obj.json",
              "{\"events\": [{\"type\": 0, \"number\": 0, \"actions\": [{\"code\": \"n = 0;\"}]},"
              "{\"type\": 3, \"number\": 0, \"actions\": [{\"code\": \"n += 1; if (n == 10) {" + Escape(code) +
                  "}\"}]}]}");
        Write(p / "rooms" / "index.toml", "count = 1\n[[resource]]\nindex = 0\nname = \"room0\"\nfile = \"room0\"\n");
        Write(p / "rooms" / "room0.json", "{\"instances\": [{\"x\": 0, \"y\": 0, \"object\": 0, \"id\": 100001}]}");
        // The project directory is loaded and packed into container bytes, and the runner reads
        // these back from game.bin.
        const std::vector<uint8_t> file = tools::Container_Write(tools::Project_Load(p));
        WriteBytes(dir_ / "game.bin", file);
        RunOptions options{.game = (dir_ / "game.bin").string(), .headless = true, .frames = frames, .seed = 1};
        options.captureAudio = (dir_ / "out.wav").string();
        // Graphics are attached only on request, and runGame is replaced so the harness runs the
        // game with these options.
        const int status = Runner_Main(options, [graphics](Runner& r) {
            if (graphics) Graphics_Attach(r.game, r.platform, "", 1);
            World_AttachNames(r.game);
            World_InstallScriptHooks(r.game);
            r.runGame = [](Runner& run) { return Harness_RunGame(run.game, run.options); };
        });
        EXPECT_EQ(status, 0);
        // ReadWav gives an empty Wav when the file is missing, so a failed run fails the checks
        // below instead of crashing.
        return soundtest::ReadWav(options.captureAudio);
    }

    fs::path dir_;
};

TEST_F(CaptureTest, AToneIsHeardFromItsStepForItsLength) {
    const soundtest::Wav w = Run("sound_play(snd_tone);");
    ASSERT_EQ(w.rate, 44100);
    ASSERT_EQ(w.channels, 2);
    // 60 frames × 1,470 = 88,200 frames.
    EXPECT_EQ(w.Frames(), 60 * kStepFrames) << "each step adds 44,100 / room speed frames";
    EXPECT_EQ(w.Peak(0, 0, kPlayFrame), 0) << "silent before its step";
    // A 441-frame window is the first 10 ms; the tone's amplitude of 12,000 must come through
    // nearly whole.
    EXPECT_GT(w.Peak(0, kPlayFrame, kPlayFrame + 441), 11000) << "heard from its step on";
    EXPECT_GT(w.Peak(1, kPlayFrame, kPlayFrame + 441), 11000);
    EXPECT_EQ(w.Peak(0, kPlayFrame + kToneFrames + 64, w.Frames()), 0) << "silent after its length";
}

TEST_F(CaptureTest, LoopedVolumeZeroAndPannedTones) {
    // 13,230 + 22,050 + 64 = frame 35,344, just past the end of a single play.
    const size_t after = kPlayFrame + kToneFrames + 64;
    {
        const soundtest::Wav w = Run("sound_loop(snd_tone);");
        EXPECT_GT(w.Peak(0, after, w.Frames()), 11000) << "a looped sound goes on";
    }
    {
        const soundtest::Wav w = Run("sound_volume(snd_tone, 0); sound_play(snd_tone);");
        EXPECT_EQ(w.Peak(0, 0, w.Frames()), 0);
        EXPECT_EQ(w.Peak(1, 0, w.Frames()), 0);
    }
    {
        const soundtest::Wav w = Run("sound_pan(snd_tone, 1); sound_play(snd_tone);");
        // Below 20 rather than 0 allows a trace on the silent side.
        EXPECT_LT(w.Peak(0, 0, w.Frames()), 20) << "left silent";
        EXPECT_GT(w.Peak(1, kPlayFrame, kPlayFrame + 441), 11000) << "right at full level";
    }
}

TEST_F(CaptureTest, MidiRendersWhenASoundFontIsInstalled) {
    if (sound::Sound_FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    const soundtest::Wav w = Run("sound_play(snd_midi);");
    EXPECT_EQ(w.Peak(0, 0, kPlayFrame), 0);
    EXPECT_GT(w.Peak(0, kPlayFrame, w.Frames()) + w.Peak(1, kPlayFrame, w.Frames()), 500);
}

// The frames of a room transition move the virtual clock by a 60th of a second each, and the
// sound goes on through them: the mix gets their time, and the tone keeps its length.
TEST_F(CaptureTest, SoundGoesOnThroughARoomTransition) {
    // room_goto restarts room0, whose create event sets n to 0 again, so the code runs on a second
    // tenth step; the global flag keeps the sound and transition from happening twice.
    const soundtest::Wav w =
        Run("if (!variable_global_exists(\"went\")) { global.went = 1; sound_play(snd_tone);"
            " transition_steps = 2; transition_kind = 20; room_goto(room0); }",
            60, true);
    // One transition frame is 735 capture frames, so the total must lie between 89,670 and 90,406
    // frames.
    const size_t frame = 44100 / 60;
    EXPECT_GT(w.Frames(), 60 * kStepFrames + 2 * frame) << "three transition frames";
    EXPECT_LE(w.Frames(), 60 * kStepFrames + 3 * frame + 1);
    // The last 10 ms before the tone ends must still be loud, so the transition did not cut the
    // tone short.
    EXPECT_GT(w.Peak(0, kPlayFrame + kToneFrames - 441, kPlayFrame + kToneFrames - 1), 11000) << "heard to its end";
    EXPECT_EQ(w.Peak(0, kPlayFrame + kToneFrames + 64, w.Frames()), 0) << "and no longer";
}

TEST_F(CaptureTest, TheSameRunGivesTheSameAudio) {
    // Pan and effect are included so that their processing is also checked for repeatable output.
    const soundtest::Wav a = Run("sound_pan(snd_tone, -0.3); sound_play(snd_tone); sound_effect_set(snd_tone, 2);", 30);
    const soundtest::Wav b = Run("sound_pan(snd_tone, -0.3); sound_play(snd_tone); sound_effect_set(snd_tone, 2);", 30);
    ASSERT_FALSE(a.samples.empty());
    EXPECT_EQ(a.samples, b.samples);
}

}  // namespace
}  // namespace brindle
