#include "sound/dsp.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {

// A feedback comb filter with a low-pass in its loop: the decay time sets the feedback, the
// high-frequency ratio how much faster the highs die away. Its input is scaled so that a long
// decay does not make it louder, only longer.
struct Comb {
    std::vector<float> line;
    size_t at = 0;
    float feedback = 0, damp = 0, low = 0;
    float Run(float in) {
        const float out = line[at];
        low = out * (1 - damp) + low * damp;
        line[at] = in * (1 - feedback) + low * feedback;
        if (++at == line.size()) at = 0;
        return out;
    }
};

struct Allpass {
    std::vector<float> line;
    size_t at = 0;
    float Run(float in) {
        const float delayed = line[at];
        const float out = delayed - in;
        line[at] = in + delayed * 0.5f;
        if (++at == line.size()) at = 0;
        return out;
    }
};

// One channel's reverb: four parallel combs into two allpasses (delays in samples at 44.1 kHz,
// spread a little per channel so that the sides do not ring alike).
struct ChannelReverb {
    Comb combs[4];
    Allpass allpasses[2];
    ChannelReverb(double rate, size_t spread, double seconds, double hfRatio) {
        static constexpr size_t kComb[4] = {1116, 1188, 1277, 1356};
        static constexpr size_t kAllpass[2] = {556, 441};
        const double scale = rate / 44100.0;
        for (size_t i = 0; i < 4; i++) {
            const size_t n = std::max<size_t>(1, static_cast<size_t>((kComb[i] + spread) * scale));
            combs[i].line.assign(n, 0.0f);
            const double d = static_cast<double>(n) / rate;
            const double g = std::pow(10.0, -3 * d / seconds);
            const double ghf = std::pow(10.0, -3 * d / (seconds * hfRatio));
            const double q = ghf / g;  // the loop's gain at the top of the band, relative to DC
            combs[i].feedback = static_cast<float>(g);
            combs[i].damp = static_cast<float>(std::clamp((1 - q) / (1 + q), 0.0, 0.99));
        }
        for (size_t i = 0; i < 2; i++)
            allpasses[i].line.assign(std::max<size_t>(1, static_cast<size_t>((kAllpass[i] + spread) * scale)), 0.0f);
    }
    float Run(float in) {
        float sum = 0;
        for (Comb& c : combs) sum += c.Run(in);
        sum *= 0.25f;
        for (Allpass& a : allpasses) sum = a.Run(sum);
        return sum;
    }
};

float DbToGain(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

}  // namespace

void Dsp_Reverb(Pcm& pcm, const ReverbParams& p, bool looped) {
    const double seconds = std::clamp(static_cast<double>(p.time), 1.0, 3000.0) / 1000.0;
    const double hf = std::clamp(static_cast<double>(p.ratio), 0.001, 0.999);
    const float wet = DbToGain(std::clamp(static_cast<double>(p.gain), -96.0, 0.0)) *
                      DbToGain(std::clamp(static_cast<double>(p.mix), -96.0, 0.0));
    const size_t frames = pcm.Frames();
    const auto ch = static_cast<size_t>(std::max(pcm.channels, 1));
    if (frames == 0) return;
    std::vector<ChannelReverb> rev;
    for (size_t c = 0; c < ch; c++) rev.emplace_back(pcm.rate, 23 * c, seconds, hf);
    // A looped sound runs through once first, so that the reverb holds the tail of its end.
    if (looped)
        for (size_t f = 0; f < frames; f++)
            for (size_t c = 0; c < ch; c++) rev[c].Run(pcm.samples[f * ch + c] * wet);
    for (size_t f = 0; f < frames; f++) {
        for (size_t c = 0; c < ch; c++) {
            int16_t& s = pcm.samples[f * ch + c];
            s = ToSample(s + rev[c].Run(s * wet));
        }
    }
}

}  // namespace brindle::sound
