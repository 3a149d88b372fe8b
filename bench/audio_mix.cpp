// Mixing benchmark: 32 overlapping looped sounds, each with a chain of effects, rendered through
// the loopback device one step's worth of frames at a time, as a headless run renders them.
// Prints how many times faster than real time the mix renders, by wall-clock time and by the
// process's CPU time (the fairer figure on a busy machine). "plain" plays the same voices without
// effects, to show what the effects cost.
//   bench_audio [SECONDS] [plain]
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/engine.h"

namespace {

std::vector<uint8_t> ToneWav(int frames, double hz) {
    std::vector<uint8_t> b;
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t data = static_cast<uint32_t>(frames) * 4;
    for (char c : std::string("RIFF")) b.push_back(static_cast<uint8_t>(c));
    put(36 + data, 4);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    put(16, 4), put(1, 2), put(2, 2), put(44100, 4), put(44100 * 4, 4), put(4, 2), put(16, 2);
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    put(data, 4);
    for (int f = 0; f < frames; f++) {
        const auto v = static_cast<int16_t>(3000 * std::sin(2 * M_PI * hz * f / 44100));
        put(static_cast<uint16_t>(v), 2);
        put(static_cast<uint16_t>(-v), 2);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brindle::sound;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const bool plain = argc > 2 && std::string(argv[2]) == "plain";
    const std::clock_t setupStart = std::clock();
    SoundEngine engine(EngineConfig{.output = Output::Loopback, .message = {}, .trace = {}, .readFile = {}});
    engine.Init(1);
    if (engine.Disabled()) {
        std::fprintf(stderr, "no loopback device\n");
        return 1;
    }
    // Chains mixing what EFX does (chorus, echo, flanger, reverb, equalizer) with the DSP stage's
    // gargle and compressor.
    const int32_t chains[] = {kFxChorus | kFxReverb, kFxEcho | kFxEqualizer, kFxFlanger | kFxGargle,
                              kFxReverb | kFxCompressor};
    for (int i = 0; i < 32; i++) {
        const int32_t id = engine.LoadFromMemory(ToneWav(44100 * 2 + i * 100, 220 + 20 * i), ".wav", kKindNormal);
        if (!plain) engine.SetEffects(id, chains[i % 4]);
        engine.SetPan(id, (i % 9 - 4) / 4.0);
        engine.Play(id, true);
    }
    // Decoding and the DSP stage's effects happen here, once, not in the mix.
    const double setup = static_cast<double>(std::clock() - setupStart) / CLOCKS_PER_SEC;
    const int step = 44100 / 30;
    std::vector<int16_t> out(static_cast<size_t>(step) * 2);
    const auto frames = static_cast<int64_t>(seconds * 44100);
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    for (int64_t done = 0; done < frames; done += step) {
        engine.Render(out.data(), step);
        engine.Update();
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("audio mix: 32 voices %s, %.0f s of sound in %.3f s (%.3f s of CPU): %.0f x real time "
                "(%.0f x by CPU time; %d voices, %d effect slots; set-up %.3f s of CPU)\n",
                plain ? "without effects" : "with effects", seconds, took, cpu, seconds / took, seconds / cpu,
                engine.VoiceCount(), engine.SlotCount(), setup);
    return 0;
}
