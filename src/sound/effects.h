#pragma once
// The standard sound effects a sound can carry: the effect bits and each effect's parameters as
// game code sets them (the classic DirectX ranges and defaults). Plain data: the engine maps them
// onto OpenAL Soft's EFX effects or onto its own small DSP stage (dsp.h).
#include <cstdint>

namespace brindle::sound {

// Effect bits, in the order the effects are chained.
constexpr int32_t kFxChorus = 1;
constexpr int32_t kFxEcho = 2;
constexpr int32_t kFxFlanger = 4;
constexpr int32_t kFxGargle = 8;
constexpr int32_t kFxReverb = 16;
constexpr int32_t kFxCompressor = 32;
constexpr int32_t kFxEqualizer = 64;
constexpr int32_t kFxDistortion = 128;
constexpr int32_t kFxI3dl2Reverb = 256;

// The chain: one entry per effect instance, in order. The equalizer bit puts two equalizers in it.
enum class FxKind { Chorus, Echo, Flanger, Gargle, Equalizer, Reverb, Compressor, Equalizer2, Distortion, I3dl2 };
struct FxChainEntry {
    FxKind kind;
    int32_t bit;
};
inline constexpr FxChainEntry kFxChain[] = {
    {FxKind::Chorus, kFxChorus},         {FxKind::Echo, kFxEcho},         {FxKind::Flanger, kFxFlanger},
    {FxKind::Gargle, kFxGargle},         {FxKind::Equalizer, kFxEqualizer}, {FxKind::Reverb, kFxReverb},
    {FxKind::Compressor, kFxCompressor}, {FxKind::Equalizer2, kFxEqualizer}, {FxKind::Distortion, kFxDistortion},
    {FxKind::I3dl2, kFxI3dl2Reverb},
};

// Chorus and flanger share their parameters; wave 0 triangle, 1 sine; phase 0..4 = -180..180
// degrees in steps of 90.
struct ModulationParams {
    float wetdry, depth, feedback, frequency;
    int32_t wave;
    float delay;  // milliseconds
    int32_t phase;
    bool operator==(const ModulationParams&) const = default;
};

struct EchoParams {
    float wetdry = 50, feedback = 50, leftdelay = 500, rightdelay = 500;  // percent, milliseconds
    int32_t pandelay = 0;
    bool operator==(const EchoParams&) const = default;
};

struct GargleParams {
    int32_t rate = 20;  // Hz
    int32_t wave = 0;   // 0 triangle, 1 square
    bool operator==(const GargleParams&) const = default;
};

struct ReverbParams {
    float gain = 0, mix = 0, time = 1000, ratio = 0.001f;  // dB, dB, milliseconds, ratio
    bool operator==(const ReverbParams&) const = default;
};

struct CompressorParams {
    float gain = 0, attack = 10, release = 200, threshold = -20, ratio = 3, delay = 4;  // dB, ms, ms, dB, :1, ms
    bool operator==(const CompressorParams&) const = default;
};

struct EqualizerParams {
    float center = 8000, bandwidth = 12, gain = 0;  // Hz, semitones, dB
    bool operator==(const EqualizerParams&) const = default;
};

struct EffectParams {
    ModulationParams chorus{50, 10, 25, 1.1f, 1, 16, 3};
    ModulationParams flanger{50, 100, -50, 0.25f, 1, 2, 2};
    EchoParams echo;
    GargleParams gargle;
    ReverbParams reverb;
    CompressorParams compressor;
    EqualizerParams equalizer;
};

}  // namespace brindle::sound
