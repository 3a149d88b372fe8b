#pragma once
// Sound test helpers: wave files written by hand, a tiny MIDI file, and reading a capture back.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace brindle::soundtest {

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 16-bit PCM wave file of a sine tone.
inline std::vector<uint8_t> ToneWav(int frames, double hz = 440, int rate = 44100, int channels = 1,
                                    double amplitude = 12000) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    Put32(b, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, static_cast<uint32_t>(channels));
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate * channels * 2));
    Put16(b, static_cast<uint32_t>(channels * 2));
    Put16(b, 16);
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    Put32(b, dataBytes);
    for (int f = 0; f < frames; f++) {
        const auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * f / rate)));
        for (int c = 0; c < channels; c++) Put16(b, static_cast<uint16_t>(v));
    }
    return b;
}

// A standard MIDI file with one track: a piano note for about half a second.
inline std::vector<uint8_t> NoteMidi() {
    std::vector<uint8_t> track = {0x00, 0xC0, 0x00,         // program: piano
                                  0x00, 0x90, 60,   100,    // note on
                                  0x83, 0x60, 0x80, 60, 0,  // 480 ticks later: note off
                                  0x00, 0xFF, 0x2F, 0x00};  // end of track
    std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0,  // 960 ticks per beat
                              'M', 'T', 'r', 'k'};
    const auto n = static_cast<uint32_t>(track.size());
    b.insert(b.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                       static_cast<uint8_t>(n)});
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

// Interleaved frames of a wave file (empty when it cannot be read), with its format.
struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    // Peak of one channel over frames [from, to).
    int Peak(int channel, size_t from, size_t to) const {
        int peak = 0;
        for (size_t f = from; f < to && (f * channels + channel) < samples.size(); f++)
            peak = std::max(peak, std::abs(static_cast<int>(samples[f * channels + channel])));
        return peak;
    }
    size_t Frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

inline Wav ReadWav(const std::string& path) {
    Wav w;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return w;
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
}

}  // namespace brindle::soundtest
