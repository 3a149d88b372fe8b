#include "sound/dsp.h"

#include <algorithm>
#include <cmath>

namespace brindle::sound {

namespace {

int16_t ToSample(float v) {
    return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0f, 32767.0f)));
}

}  // namespace

void Dsp_Gargle(Pcm& pcm, const GargleParams& p) {
    const double rate = std::clamp(p.rate, 1, 1000);
    const size_t frames = pcm.Frames();
    const auto ch = static_cast<size_t>(pcm.channels);
    for (size_t f = 0; f < frames; f++) {
        const double phase = std::fmod(static_cast<double>(f) * rate / pcm.rate, 1.0);
        const double m = p.wave == 1 ? (phase < 0.5 ? 1.0 : 0.0) : (phase < 0.5 ? 2 * phase : 2 - 2 * phase);
        for (size_t c = 0; c < ch; c++) {
            int16_t& s = pcm.samples[f * ch + c];
            s = ToSample(static_cast<float>(s * m));
        }
    }
}

void Dsp_Compressor(Pcm& pcm, const CompressorParams& p) {
    const double rate = pcm.rate;
    const double attack = std::exp(-1.0 / (std::clamp(p.attack, 0.01f, 500.0f) * 0.001 * rate));
    const double release = std::exp(-1.0 / (std::clamp(p.release, 50.0f, 3000.0f) * 0.001 * rate));
    const double threshold = std::clamp(p.threshold, -60.0f, 0.0f);
    const double ratio = std::clamp(p.ratio, 1.0f, 100.0f);
    const double makeup = std::clamp(p.gain, -60.0f, 60.0f);
    // The detector looks ahead by the pre-delay: the gain for frame f comes from frame f + delay.
    const auto delay = static_cast<size_t>(std::clamp(p.delay, 0.0f, 4.0f) * 0.001 * rate);
    const size_t frames = pcm.Frames();
    const auto ch = static_cast<size_t>(pcm.channels);
    const std::vector<int16_t> in = pcm.samples;
    double env = 0;
    auto peak = [&](size_t f) {
        int m = 0;
        for (size_t c = 0; c < ch; c++) m = std::max(m, std::abs(static_cast<int>(in[f * ch + c])));
        return m / 32768.0;
    };
    for (size_t f = 0; f < frames; f++) {
        const double level = f + delay < frames ? peak(f + delay) : 0.0;
        env = level > env ? attack * env + (1 - attack) * level : release * env + (1 - release) * level;
        const double db = 20 * std::log10(std::max(env, 1e-6));
        const double over = db - threshold;
        const double reduction = over > 0 ? over * (1 - 1 / ratio) : 0;
        const double g = std::pow(10.0, (makeup - reduction) / 20);
        for (size_t c = 0; c < ch; c++) pcm.samples[f * ch + c] = ToSample(static_cast<float>(in[f * ch + c] * g));
    }
}

}  // namespace brindle::sound
