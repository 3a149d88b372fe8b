#include "sound/decoders.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The reverb is worked into the sound: it rings on after a burst within the sound, for longer
// with a longer time, not at all at the bottom of its mix, and a looped sound's start carries the
// tail of its end.
TEST(Dsp, ReverbRingsWithinTheSoundAsItsSettingsSay) {
    auto burst = [](size_t at) {
        Pcm pcm;
        pcm.samples.assign(44100, 0);
        for (size_t i = 0; i < 1000; i++) pcm.samples[at + i] = (i % 50 < 25) ? 10000 : -10000;
        return pcm;
    };
    auto peak = [](const Pcm& p, size_t from, size_t to) {
        int m = 0;
        for (size_t i = from; i < to; i++) m = std::max(m, std::abs(static_cast<int>(p.samples[i])));
        return m;
    };
    auto reverb = [](Pcm pcm, ReverbParams p, bool looped) {
        Dsp_Reverb(pcm, p, looped);
        return pcm;
    };
    const Pcm plain = reverb(burst(0), {}, false);
    EXPECT_GE(peak(plain, 0, 1000), 10000) << "the burst is still there";
    EXPECT_GT(peak(plain, 5000, 10000), 100) << "it rings on after the burst";
    EXPECT_LT(peak(plain, 40000, 44100), peak(plain, 5000, 10000) / 10) << "and dies away within a second";
    EXPECT_EQ(peak(reverb(burst(0), {.gain = 0, .mix = -96, .time = 1000, .ratio = 0.5f}, false), 2000, 44100), 0);
    const Pcm longer = reverb(burst(0), {.gain = 0, .mix = 0, .time = 3000, .ratio = 0.5f}, false);
    const Pcm shorter = reverb(burst(0), {.gain = 0, .mix = 0, .time = 300, .ratio = 0.5f}, false);
    EXPECT_GT(peak(longer, 20000, 44100), 4 * std::max(peak(shorter, 20000, 44100), 1));
    // A burst at the end: silence at the start of a single play, its tail there when looped.
    EXPECT_EQ(peak(reverb(burst(43000), {}, false), 0, 3000), 0);
    EXPECT_GT(peak(reverb(burst(43000), {}, true), 0, 3000), 100);
}

}  // namespace
}  // namespace brindle::sound
