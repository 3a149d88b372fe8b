#pragma once
// The sound engine: a table of samples (decoded sounds with their own output settings) played
// through voices over the backend's fixed pool of sources.
//
// Channel rules: normal (kind 0) and 3D (kind 2) samples mix with everything, and playing one
// again while it plays starts another, overlapping voice; a background sample (kind 1) is the one
// primary playback, so starting one stops the background that plays; multimedia samples (kind 3)
// go through the one media player: starting one stops the media sound that plays.
//
// Volumes are kept in hundredths of a decibel as game code sets them; the engine turns them into
// gains. Every operation does nothing when the engine is disabled or the id is not in use.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sound/al_backend.h"
#include "sound/decoders.h"
#include "sound/effects.h"

namespace brindle::sound {

constexpr int32_t kKindNormal = 0;
constexpr int32_t kKindBackground = 1;
constexpr int32_t kKind3D = 2;
constexpr int32_t kKindMultimedia = 3;

inline constexpr std::string_view kMsgNoDevice = "No sound device detected. Sounds might not play.";
inline constexpr std::string_view kMsgNameTooLong = "Music file name too long for player.";

enum class Output {
    None,      // no sound at all (the engine stays disabled)
    Device,    // the system's audio device
    Loopback,  // rendered on request (headless runs, audio capture, benchmarks)
};

struct EngineConfig {
    Output output = Output::Loopback;
    // Messages for the player (message box), notices and notes for the trace log.
    std::function<void(std::string_view)> message;
    std::function<void(std::string_view)> notice;  // must not stop the game (no sound device)
    std::function<void(std::string_view)> trace;
    // Reads a whole file (multimedia sounds); empty when it cannot be read.
    std::function<std::optional<std::vector<uint8_t>>(const std::string&)> readFile;
    // Output::Device: the device to open; empty for the system's default.
    std::string device;
};

class SoundEngine {
  public:
    explicit SoundEngine(EngineConfig config);
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Starts the engine when count > 0 (otherwise the first operation starts it).
    void Init(int32_t soundCount);
    bool Disabled();
    bool Started() const { return started_; }

    // A new sample from file bytes; -1 when the engine cannot decode them.
    int32_t LoadFromMemory(std::span<const uint8_t> bytes, std::string_view extension, int32_t kind);
    // A new multimedia sample from a file; -1 when the file does not exist.
    int32_t LoadFromFile(const std::string& fname, int32_t kind);
    void Free(int32_t id);
    bool InUse(int32_t id) const;
    int32_t KindOf(int32_t id) const;

    void Play(int32_t id, bool loop);
    void Stop(int32_t id);
    void StopAll();
    bool IsPlaying(int32_t id);

    void SetVolume(int32_t id, int32_t durationMs, double v);
    void SetPan(int32_t id, double p);
    void SetEffects(int32_t id, int32_t bits);
    // The parameters of the sample's chain; change them, then call EffectChanged for that effect.
    // Null when the effect is not in the sample's chain.
    EffectParams* EffectParamsOf(int32_t id, int32_t bit);
    void EffectChanged(int32_t id, int32_t bit);

    void Set3DPosition(int32_t id, double x, double y, double z);
    void Set3DVelocity(int32_t id, double x, double y, double z);
    void Set3DDistance(int32_t id, double mindist, double maxdist);
    void Set3DCone(int32_t id, double x, double y, double z, int32_t anglein, int32_t angleout, double voloutside);

    void GlobalVolume(double v);
    void BackgroundTempo(double f);
    void SetSearchDirectory(const std::string& dir) { searchDir_ = dir; }

    // Moves fades on and returns finished voices to the pool; called once per step.
    void Update();
    // Loopback only: mixes the next frames (interleaved 16-bit stereo).
    void Render(int16_t* out, int32_t frames);
    // Stops and frees everything (shutdown).
    void Close();

    // What game code set, for tests: hundredths of a decibel, pan units, tempo factor.
    int32_t VolumeMb(int32_t id) const;
    int32_t PanUnits(int32_t id) const;
    int32_t MasterVolumeMb() const { return masterMb_; }
    double Tempo() const { return tempo_; }
    float MinDistance(int32_t id) const;
    int32_t VoiceCount() const;
    int32_t EffectBits(int32_t id) const;
    int32_t ChainLength(int32_t id) const;
    // Effect slots the mixer runs, and the distinct slots one sample sends to.
    int32_t SlotCount() const { return static_cast<int32_t>(sharedSlots_.size()); }
    int32_t SendCount(int32_t id) const;

  private:
    struct Buffers;
    struct Sample;
    struct Voice;
    // An effect slot shared by every sample whose effect of that kind has the same settings: the
    // mixer runs each distinct effect once, however many voices feed it.
    struct SharedSlot {
        FxKind kind;
        EffectParams params;
        uint32_t slot = 0;
        int32_t refs = 0;
    };

    bool Start();
    Sample* Get(int32_t id);
    const Sample* Get(int32_t id) const;
    int32_t NewSample(int32_t kind);
    std::shared_ptr<Buffers> MakeBuffers(const Sample& s, bool looped);
    bool RebuildBuffers(Sample& s);
    void ApplyVoice(const Sample& s, Voice& v);
    void StopVoicesOf(int32_t id);
    void StopVoice(Voice& v);
    void DropVoice(size_t i);
    void ReapVoices();
    void StartVoice(int32_t id, bool loop);
    void FreeSlots(Sample& s);
    uint32_t AcquireSlot(FxKind kind, const EffectParams& params, uint32_t replacing);
    void RetainSlot(uint32_t slot);
    void ReleaseSlot(uint32_t slot);
    void RouteEffects(int32_t id, Sample& s, std::vector<std::pair<FxKind, uint32_t>> chain);
    float SampleGain(const Sample& s) const;
    void Note(std::string_view what) const;

    EngineConfig config_;
    std::unique_ptr<AudioBackend> backend_;
    std::unique_ptr<DecoderSet> decoders_;
    bool started_ = false;
    bool disabled_ = false;
    std::vector<std::unique_ptr<Sample>> samples_;
    std::vector<Voice> voices_;
    std::vector<SharedSlot> sharedSlots_;
    int32_t mediaSample_ = -1;  // the sample the media player holds
    int32_t masterMb_ = 0;
    double tempo_ = 1.0;
    std::string searchDir_;
};

}  // namespace brindle::sound
