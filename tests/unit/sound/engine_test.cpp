/*
 * These tests drive a SoundEngine set to loopback output and read its mixed stereo samples
 * directly. Each test loads hand-written tones, calls play, volume, pan, effect or 3D methods, and
 * then calls Render. Render alternates the engine's Render and Update in 1,470-frame steps, as a
 * headless run does, so state such as ended or faded sounds changes only between steps. Mixed
 * reads the peak of one interleaved channel, and Settle spends one step so the mixer reaches new
 * settings before a measurement. The final two tests build their own engines to check behaviour
 * without a sound font and without a device.
 */
#include "sound/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "sound_fixture.h"

namespace brindle::sound {
namespace {

using soundtest::ToneWav;

// Interleaved stereo: the left channel is at even indices and the right at odd ones.
struct Mixed {
    std::vector<int16_t> samples;
    int Peak(int channel, size_t fromFrame = 0) const {
        int m = 0;
        // Starts at sample 2 × fromFrame + channel; for example, Peak(1, 2205) starts at index
        // 4,411 and steps over the other channel.
        for (size_t i = 2 * fromFrame + static_cast<size_t>(channel); i < samples.size(); i += 2)
            m = std::max(m, std::abs(static_cast<int>(samples[i])));
        return m;
    }
};

class EngineTest : public testing::Test {
  protected:
    EngineTest()
        : engine_(EngineConfig{.output = Output::Loopback,
                               .message = [this](std::string_view m) { messages_.emplace_back(m); },
                               .trace = {},
                               .readFile = {}}) {}
    // A mono 440 Hz tone at amplitude 12,000; the result is the sound id, or -1 when loading
    // fails.
    int32_t Tone(int frames, int32_t kind = kKindNormal) { return engine_.LoadFromMemory(ToneWav(frames), ".wav", kind); }
    // Renders in steps of a room at speed 30, as a headless run does.
    Mixed Render(int frames) {
        Mixed m;
        m.samples.resize(static_cast<size_t>(frames) * 2);
        // The last chunk may be shorter: Render(4410) is three full steps, while Render(441) is
        // one partial step. Update follows each chunk.
        for (int done = 0; done < frames; done += kStep) {
            engine_.Render(m.samples.data() + 2 * done, std::min(kStep, frames - done));
            engine_.Update();
        }
        return m;
    }
    // The mixer moves to new settings over a short ramp: one step lets it arrive.
    void Settle() { Render(kStep); }

    // 44,100 / 30: one step of a room at speed 30.
    static constexpr int kStep = 1470;

    std::vector<std::string> messages_;
    // Declared after messages_ so that the vector exists before the engine's message callback can
    // use it.
    SoundEngine engine_;
};

TEST_F(EngineTest, PlaysOverlapsAndStopsEveryCopy) {
    const int32_t id = Tone(44100);
    ASSERT_GE(id, 0);
    EXPECT_EQ(engine_.KindOf(id), kKindNormal);
    for (int i = 0; i < 3; i++) engine_.Play(id, false);
    EXPECT_EQ(engine_.VoiceCount(), 3);
    EXPECT_TRUE(engine_.IsPlaying(id));
    // Three copies in phase: three times as loud (on each side).
    EXPECT_GT(Render(441).Peak(0), 30000);
    engine_.Stop(id);
    EXPECT_FALSE(engine_.IsPlaying(id));
    EXPECT_EQ(engine_.VoiceCount(), 0);
    // Stopping starts a ramp down; one step lets it finish so the next render can be exactly
    // silent.
    Settle();
    EXPECT_EQ(Render(441).Peak(0), 0);
}

TEST_F(EngineTest, OneBackgroundAtATime) {
    const int32_t a = Tone(44100, kKindBackground);
    const int32_t b = Tone(44100, kKindBackground);
    const int32_t n = Tone(44100, kKindNormal);
    engine_.Play(a, true);
    engine_.Play(n, false);
    // Starting background b stops background a, while the normal sound n is left alone.
    engine_.Play(b, true);
    Render(100);
    EXPECT_FALSE(engine_.IsPlaying(a));
    EXPECT_TRUE(engine_.IsPlaying(b));
    EXPECT_TRUE(engine_.IsPlaying(n)) << "normal sounds are not background music";
}

TEST_F(EngineTest, SoundsEndAfterTheirLengthUnlessLooped) {
    const int32_t once = Tone(4410);
    const int32_t looped = Tone(4410);
    engine_.Play(once, false);
    engine_.Play(looped, true);
    // 4,410 frames is a tenth of a second; rendering a fifth of a second outlasts one play.
    Render(44100 / 5);
    EXPECT_FALSE(engine_.IsPlaying(once));
    EXPECT_TRUE(engine_.IsPlaying(looped));
    EXPECT_EQ(engine_.VoiceCount(), 1);
}

TEST_F(EngineTest, VolumesAreHundredthsOfADecibel) {
    const int32_t id = Tone(100);
    const struct {
        double v;
        int32_t mb;
    } volumes[] = {{0, -9600}, {1, 0}, {0.5, -4800}, {2, 0}, {-1, -9600}};
    for (const auto& c : volumes) {
        engine_.SetVolume(id, 0, c.v);
        EXPECT_EQ(engine_.VolumeMb(id), c.mb) << c.v;
    }
    const struct {
        double v;
        int32_t mb;
    } master[] = {{1, 1000}, {0, -10000}, {0.5, -4500}, {5, 1000}};
    for (const auto& c : master) {
        engine_.GlobalVolume(c.v);
        EXPECT_EQ(engine_.MasterVolumeMb(), c.mb) << c.v;
    }
    engine_.BackgroundTempo(0);
    // A tempo of 0 is raised to 0.01.
    EXPECT_DOUBLE_EQ(engine_.Tempo(), 0.01);
    engine_.SetPan(id, 0.25);
    // Pan is held in units where 1 is 10,000, so 0.25 is 2,500.
    EXPECT_EQ(engine_.PanUnits(id), 2500);
}

TEST_F(EngineTest, FadesReachTheirVolumeOverTime) {
    const int32_t id = Tone(44100 * 3);
    engine_.Play(id, false);
    engine_.SetVolume(id, 1000, 0);  // fade out over one second
    // 15 steps are 22,050 frames, half of the one-second fade, so the volume is halfway to -9,600.
    Render(kStep * 15);
    EXPECT_NEAR(engine_.VolumeMb(id), -4800, 100);
    // At -48 dB, 12,000 falls to about 48, which lies inside the expected bounds of 0 and 200.
    const int half = Render(441).Peak(0);  // -48 dB
    EXPECT_GT(half, 0);
    EXPECT_LT(half, 200);
    // 16 more steps take the render past the full second, so the fade has ended at its floor.
    Render(kStep * 16);
    EXPECT_EQ(engine_.VolumeMb(id), -9600);
    Settle();
    EXPECT_EQ(Render(441).Peak(0), 0);
}

TEST_F(EngineTest, PanMovesTheSoundToOneSide) {
    const int32_t id = Tone(44100);
    engine_.SetPan(id, 1);
    engine_.Play(id, false);
    Mixed right = Render(4410);
    EXPECT_LT(right.Peak(0), 20);
    EXPECT_GT(right.Peak(1), 11000);
    engine_.SetPan(id, -1);  // also for the voice that plays
    Settle();
    Mixed left = Render(4410);
    // Reading from frame 2,205 skips the first half of the render, while the pan is still moving.
    EXPECT_GT(left.Peak(0, 2205), 11000);
    EXPECT_LT(left.Peak(1, 2205), 20);
}

TEST_F(EngineTest, EffectChainsFollowTheirBits) {
    const int32_t id = Tone(44100);
    engine_.SetEffects(id, kFxEqualizer);
    EXPECT_EQ(engine_.ChainLength(id), 2) << "the equalizer bit inserts two equalizers";
    engine_.SetEffects(id, 0);
    EXPECT_EQ(engine_.ChainLength(id), 0);
    EXPECT_EQ(engine_.EffectParamsOf(id, kFxEcho), nullptr) << "no parameters for an effect not in the chain";
    // 511 sets the nine low bits; the expected length of 10 counts the equalizer twice.
    engine_.SetEffects(id, 511);
    EXPECT_EQ(engine_.ChainLength(id), 10);
    ASSERT_NE(engine_.EffectParamsOf(id, kFxGargle), nullptr);
    // The parameters are edited in place through the returned pointer, and EffectChanged is what
    // gives the engine the new values.
    engine_.EffectParamsOf(id, kFxGargle)->gargle = {.rate = 50, .wave = 1};
    engine_.EffectChanged(id, kFxGargle);
    engine_.Play(id, false);
    EXPECT_GT(Render(4410).Peak(0), 0);
}

// The mixer runs one slot per distinct effect: sounds whose effect has the same settings share it.
TEST_F(EngineTest, EffectsWithTheSameSettingsShareOneSlot) {
    const int32_t a = Tone(44100), b = Tone(44100), c = Tone(44100);
    for (int32_t id : {a, b, c}) engine_.SetEffects(id, kFxEcho | kFxChorus | kFxReverb);
    EXPECT_EQ(engine_.SlotCount(), 2) << "one echo and one chorus for all three (the reverb is not the mixer's)";
    // One send for each slot the sound uses: its echo and its chorus.
    EXPECT_EQ(engine_.SendCount(a), 2);
    auto setFeedback = [this](int32_t id, float percent) {
        engine_.EffectParamsOf(id, kFxEcho)->echo.feedback = percent;
        engine_.EffectChanged(id, kFxEcho);
    };
    setFeedback(c, 20);
    EXPECT_EQ(engine_.SlotCount(), 3) << "c's echo goes its own way";
    setFeedback(b, 20);
    EXPECT_EQ(engine_.SlotCount(), 3) << "b joins c";
    // Freeing a leaves its echo slot with no sounds, because b and c already moved to the 20%
    // slot.
    engine_.Free(a);
    EXPECT_EQ(engine_.SlotCount(), 2) << "the first echo went with its last sound";
    engine_.SetEffects(b, kFxEqualizer | kFxDistortion);
    engine_.SetEffects(c, kFxEqualizer | kFxDistortion);
    EXPECT_EQ(engine_.SlotCount(), 2) << "a distortion each (they do not add up); flat equalizers need none";
    EXPECT_EQ(engine_.SendCount(c), 1);
    engine_.EffectParamsOf(c, kFxEqualizer)->equalizer.gain = -6;
    engine_.EffectChanged(c, kFxEqualizer);
    // A non-flat equalizer now needs a slot, so c gains a second send.
    EXPECT_EQ(engine_.SendCount(c), 2);
    engine_.SetEffects(b, 0);
    engine_.SetEffects(c, 0);
    EXPECT_EQ(engine_.SlotCount(), 0);
}

TEST_F(EngineTest, SharedAndFlatEffectsSoundAsTheirOwn) {
    // A flat equalizer leaves the sound as it is (two equalizers must not double it).
    const int32_t plain = Tone(44100), flat = Tone(44100);
    engine_.SetEffects(flat, kFxEqualizer);
    engine_.Play(plain, false);
    const int alone = Render(4410).Peak(0);
    engine_.StopAll();
    engine_.Play(flat, false);
    // Within 2% of the plain tone's peak.
    EXPECT_NEAR(Render(4410).Peak(0), alone, alone / 50);
    engine_.StopAll();
    // Stopped voices ramp out during this render, so the next measurement starts from silence.
    Render(4410);
    // Two sounds through one shared echo sound as through an echo each (echoes add up).
    const int32_t a = Tone(44100), b = Tone(44100);
    engine_.SetEffects(a, kFxEcho);
    engine_.SetEffects(b, kFxEcho);
    engine_.SetPan(a, -1);
    engine_.SetPan(b, 1);
    engine_.Play(a, false);
    engine_.Play(b, false);
    // The one-second tone plus 8,820 frames, a fifth of a second, where only the echo remains.
    const Mixed shared = Render(44100 + 8820);
    engine_.StopAll();
    // Three seconds of rendering let the echo die out before the second run.
    Render(44100 * 3);
    // A difference of a thousandth of a millisecond gives b settings of its own, and so its own
    // slot, while it sounds the same.
    engine_.EffectParamsOf(b, kFxEcho)->echo.leftdelay = 500.001f;  // the same sound, a slot of its own
    engine_.EffectChanged(b, kFxEcho);
    ASSERT_EQ(engine_.SlotCount(), 2);
    engine_.Play(a, false);
    engine_.Play(b, false);
    const Mixed own = Render(44100 + 8820);
    for (int ch = 0; ch < 2; ch++) {
        EXPECT_GT(shared.Peak(ch, 44100 + 2000), 0) << "the echo after the tone";
        // The tolerance is 5% of the separate-slot peak plus one, so a near-silent echo still
        // compares.
        EXPECT_NEAR(shared.Peak(ch, 44100 + 2000), own.Peak(ch, 44100 + 2000), 1 + own.Peak(ch, 44100 + 2000) / 20);
    }
}

TEST_F(EngineTest, ThreeDSoundsClampTheirDistance) {
    const int32_t id = Tone(100, kKind3D);
    engine_.Set3DDistance(id, -5, 100);
    // A negative minimum distance is raised to 0.
    EXPECT_EQ(engine_.MinDistance(id), 0.0f);
    // Far to the right of the listener: heard on the right only.
    engine_.Set3DDistance(id, 1, 1000);
    // x = 10 places the sound on the listener's right.
    engine_.Set3DPosition(id, 10, 0, 0);
    const int32_t tone = Tone(44100, kKind3D);
    engine_.Set3DPosition(tone, 10, 0, 0);
    engine_.Play(tone, false);
    Mixed m = Render(4410);
    EXPECT_GT(m.Peak(1), 100);
    EXPECT_LT(m.Peak(0), m.Peak(1) / 10);
}

TEST_F(EngineTest, UndecodableBytesAndUnusedIdsDoNothing) {
    EXPECT_EQ(engine_.LoadFromMemory(std::vector<uint8_t>{1, 2, 3}, ".wav", kKindNormal), -1);
    // No sound has loaded in this fixture, so 0 is as unused as -1 and 99.
    for (int32_t bad : {-1, 0, 99}) {
        engine_.Play(bad, false);
        engine_.Stop(bad);
        engine_.SetVolume(bad, 0, 1);
        EXPECT_FALSE(engine_.IsPlaying(bad));
    }
    EXPECT_EQ(engine_.LoadFromFile("/nonexistent/x.wav", kKindMultimedia), -1);
}

// Without a sound font MIDI cannot be rendered: that sound stays silent with a note saying why,
// and every other sound plays on.
TEST(EngineSoundFont, WithoutOneMidiIsSilentAndTheRestPlays) {
    const char* before = std::getenv("BRINDLE_SOUNDFONT");
    // The old value is kept so it can be restored right after loading, before any assertion can
    // end the test and leave the false path in the environment.
    const std::string saved = before ? before : "";
    setenv("BRINDLE_SOUNDFONT", "/nonexistent/font.sf2", 1);
    std::vector<std::string> notes;
    SoundEngine engine(EngineConfig{.output = Output::Loopback,
                                    .message = {},
                                    .trace = [&notes](std::string_view t) { notes.emplace_back(t); },
                                    .readFile = {}});
    const int32_t midi = engine.LoadFromMemory(soundtest::NoteMidi(), ".mid", kKindBackground);
    if (before) setenv("BRINDLE_SOUNDFONT", saved.c_str(), 1);
    else unsetenv("BRINDLE_SOUNDFONT");
    EXPECT_EQ(midi, -1);
    ASSERT_EQ(notes.size(), 1u);
    // The reason goes to the trace callback; no message callback is given here.
    EXPECT_EQ(notes[0], "Sound: cannot decode a sound: no sound font for MIDI is installed");
    const int32_t tone = engine.LoadFromMemory(ToneWav(4410), ".wav", kKindNormal);
    engine.Play(tone, false);
    // 1,470 stereo frames, so two samples each.
    std::vector<int16_t> out(2 * 1470);
    engine.Render(out.data(), 1470);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0);
}

// No output asked for (headless without capture) or no device to be had (a machine without
// sound): nothing plays, nothing fails, and only a missing device is worth one message.
TEST(EngineNoDevice, WithoutADeviceEverythingIsSilent) {
    struct Case {
        Output output;
        const char* device;
        size_t messages;
        const char* note;
    };
    const Case cases[] = {
        {Output::None, "", 0, nullptr},
        {Output::Device, "brindle test: no such device", 1, "Sound: no audio device named brindle test: no such device"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages, notes;
        SoundEngine e(EngineConfig{.output = c.output,
                                   .notice = [&](std::string_view m) { messages.emplace_back(m); },
                                   .trace = [&](std::string_view t) { notes.emplace_back(t); },
                                   .readFile = {},
                                   .device = c.device});
        // Init must leave the engine disabled in both cases; every call below it must then do
        // nothing.
        e.Init(3);
        EXPECT_TRUE(e.Disabled());
        EXPECT_EQ(e.LoadFromMemory(ToneWav(100), ".wav", kKindNormal), -1);
        e.Play(0, false);
        e.SetEffects(0, kFxReverb);
        e.GlobalVolume(0.5);
        e.StopAll();
        e.Update();
        // Filled with 7 so the check sees that Render overwrote all 20 samples with silence.
        std::vector<int16_t> out(20, 7);
        e.Render(out.data(), 10);
        EXPECT_EQ(out, std::vector<int16_t>(20, 0));
        ASSERT_EQ(messages.size(), c.messages) << "the message comes once, however much the game asks";
        if (c.messages) {
            EXPECT_EQ(messages[0], kMsgNoDevice);
        }
        // The Device case expects exactly one trace note naming the device; the None case expects
        // no notes at all.
        EXPECT_EQ(notes, c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace brindle::sound
