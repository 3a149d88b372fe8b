#include "sound/decoders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "sound/dsp.h"
#include "sound_fixture.h"

namespace brindle::sound {
namespace {

using soundtest::NoteMidi;
using soundtest::ToneWav;

int Peak(const Pcm& p) {
    int m = 0;
    for (int16_t s : p.samples) m = std::max(m, std::abs(static_cast<int>(s)));
    return m;
}

TEST(Decoders, WaveFilesDecodeToTheirFrames) {
    DecoderSet set;
    Pcm pcm;
    std::string error;
    ASSERT_TRUE(set.Decode(ToneWav(1000, 440, 22050, 2), ".wav", pcm, error)) << error;
    EXPECT_EQ(pcm.rate, 22050);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.Frames(), 1000u);
    EXPECT_NEAR(Peak(pcm), 12000, 5);
    // The bytes decide over a misleading extension.
    ASSERT_TRUE(set.Decode(ToneWav(10), ".mp3", pcm, error)) << error;
    EXPECT_EQ(pcm.Frames(), 10u);
}

// Damaged or foreign bytes fail with a reason; nothing crashes, nothing hangs.
TEST(Decoders, BadBytesFailCleanly) {
    DecoderSet set;
    std::vector<uint8_t> wav = ToneWav(100);
    std::vector<uint8_t> truncated(wav.begin(), wav.begin() + 30);
    std::vector<uint8_t> lying = wav;
    lying[40] = 0xFF, lying[41] = 0xFF, lying[42] = 0xFF, lying[43] = 0x7F;  // data size far past the end
    std::vector<uint8_t> midi = NoteMidi();
    std::vector<uint8_t> badMidi(midi.begin(), midi.begin() + 16);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* ext;
    } cases[] = {
        {"empty", {}, ".wav"},
        {"truncated wave", truncated, ".wav"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, ".wav"},
        {"ID3 and nothing else", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}, ".mp3"},
        {"MP3 frame sync then junk", {0xFF, 0xFB, 0x90, 0x00, 1, 2, 3, 4}, ".mp3"},
        {"truncated MIDI", badMidi, ".mid"},
    };
    for (const auto& c : cases) {
        Pcm pcm;
        std::string error;
        EXPECT_FALSE(set.Decode(c.bytes, c.ext, pcm, error)) << c.what << ": " << pcm.Frames() << " frames";
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // A wave file that claims more data than it has gives what is there.
    Pcm pcm;
    std::string error;
    if (set.Decode(lying, ".wav", pcm, error)) {
        EXPECT_LE(pcm.Frames(), 100u);
    }
}

// A short mutation run over the decoders' entry point; BRINDLE_DECODER_RUNS asks for a longer one.
TEST(Decoders, RandomBytesNeverCrash) {
    DecoderSet set;
    std::mt19937 rng(5);
    const std::vector<std::vector<uint8_t>> seeds = {ToneWav(64), NoteMidi(), {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20}};
    const char* env = std::getenv("BRINDLE_DECODER_RUNS");
    const int runs = env ? std::atoi(env) : 200;
    for (int i = 0; i < runs; i++) {
        std::vector<uint8_t> b = seeds[i % seeds.size()];
        for (int k = 0; k < 4; k++) b[rng() % b.size()] = static_cast<uint8_t>(rng());
        b.resize(rng() % (b.size() + 1));
        Pcm pcm;
        std::string error;
        set.Decode(b, ".wav", pcm, error);
        EXPECT_LE(pcm.samples.size(), 2 * 44100u * 60);
    }
}

TEST(Decoders, MidiRendersNotesWhenASoundFontIsInstalled) {
    const std::string font = Sound_FindSoundFont();
    std::unique_ptr<Decoder> midi = Decoder_Midi(font);
    Pcm pcm;
    std::string error;
    if (font.empty()) {
        EXPECT_FALSE(midi->Decode(NoteMidi(), pcm, error));
        EXPECT_NE(error.find("sound font"), std::string::npos);
        GTEST_SKIP() << "no General MIDI sound font installed";
    }
    ASSERT_TRUE(midi->Decode(NoteMidi(), pcm, error)) << error;
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_GT(pcm.Frames(), 44100u / 5);
    EXPECT_GT(Peak(pcm), 500);
    // Rendering is exact: a fresh decoder (a new run) renders the same samples.
    Pcm again;
    ASSERT_TRUE(Decoder_Midi(font)->Decode(NoteMidi(), again, error));
    EXPECT_EQ(again.samples, pcm.samples);
    // The synthesiser is reused for the next file.
    Pcm next;
    ASSERT_TRUE(midi->Decode(NoteMidi(), next, error));
    EXPECT_GT(Peak(next), 500);
}

TEST(Decoders, MissingSoundFontLeavesMidiSilent) {
    std::unique_ptr<Decoder> midi = Decoder_Midi("/nonexistent/font.sf2");
    Pcm pcm;
    std::string error;
    EXPECT_FALSE(midi->Decode(NoteMidi(), pcm, error));
    EXPECT_NE(error.find("sound font"), std::string::npos);
}

TEST(Dsp, GargleModulatesAndCompressorTamesLoudParts) {
    Pcm pcm;
    pcm.rate = 1000;
    pcm.samples.assign(1000, 10000);
    Pcm square = pcm;
    Dsp_Gargle(square, {.rate = 10, .wave = 1});
    EXPECT_EQ(square.samples[10], 10000);  // first half of each 100-frame period on
    EXPECT_EQ(square.samples[60], 0);      // second half off
    Pcm loud = pcm;
    Dsp_Compressor(loud, {.gain = 0, .attack = 1, .release = 100, .threshold = -20, .ratio = 10, .delay = 0});
    EXPECT_LT(loud.samples[900], 5000) << "far above the threshold: strongly reduced";
    Pcm quiet;
    quiet.rate = 1000;
    quiet.samples.assign(1000, 100);  // -50 dB: below the threshold
    Dsp_Compressor(quiet, {.gain = 0, .attack = 1, .release = 100, .threshold = -20, .ratio = 10, .delay = 0});
    EXPECT_EQ(quiet.samples[900], 100);
}

}  // namespace
}  // namespace brindle::sound
