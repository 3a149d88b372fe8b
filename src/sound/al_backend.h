#pragma once
// The only code that talks to OpenAL Soft: the device (a real one, or the loopback device that
// renders into memory for headless runs and audio capture), a fixed pool of sources, buffers and
// EFX effect slots. No OpenAL type leaves this file pair; sources, buffers and slots are plain
// numbers.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sound/effects.h"

namespace brindle::sound {

// The loopback device's format: what audio capture writes.
constexpr int32_t kLoopbackRate = 44100;
constexpr int32_t kLoopbackChannels = 2;
// Sources in the pool; a 2D voice uses two of them, a 3D voice one.
constexpr int32_t kSourcePool = 256;

// Where a 3D voice plays, in the game's left-handed coordinates (x right, y up, z into the screen).
struct Placement3D {
    float pos[3] = {0, 0, 0};
    float vel[3] = {0, 0, 0};
    float minDistance = 1;
    float maxDistance = 1e9f;
    float coneDir[3] = {0, 0, 0};  // (0, 0, 0): no cone
    float coneInside = 360, coneOutside = 360;
    float coneOutsideGain = 1;
};

class AudioBackend {
  public:
    // A real output device (the system's default when name is empty); null with a reason when
    // none can be opened.
    static std::unique_ptr<AudioBackend> OpenDevice(const std::string& name, std::string& error);
    // The loopback device: 44,100 Hz 16-bit stereo rendered on request.
    static std::unique_ptr<AudioBackend> OpenLoopback(std::string& error);
    ~AudioBackend();
    AudioBackend(const AudioBackend&) = delete;
    AudioBackend& operator=(const AudioBackend&) = delete;

    bool loopback() const { return loopback_; }
    // Loopback only: mixes the next frames into out (interleaved stereo).
    void Render(int16_t* out, int32_t frames);
    // Seconds of output so far: rendered frames for the loopback device, the steady clock otherwise.
    double Now() const;

    // A mono buffer; 0 when it cannot be made.
    uint32_t CreateBuffer(std::span<const int16_t> mono, int32_t rate);
    void DeleteBuffer(uint32_t buffer);

    // A free source of the pool, or -1.
    int32_t AcquireSource();
    // Stops the source, detaches its buffer and effects and returns it to the pool.
    void ReleaseSource(int32_t s);
    void Start(int32_t s, uint32_t buffer, bool loop);
    void Stop(int32_t s);
    bool Playing(int32_t s);
    void SetGain(int32_t s, float gain);
    void SetPitch(int32_t s, float pitch);
    // A 2D source heard on one side only (-1 left, +1 right) at full level, or centred (0).
    void SetSide(int32_t s, float side);
    void Set3D(int32_t s, const Placement3D& p);
    // Routes the source through effect slots; dryGain scales its direct (unprocessed) output.
    void SetSends(int32_t s, std::span<const uint32_t> slots, float dryGain);

    // An effect slot holding one EFX effect of the chain; 0 when the effect cannot be made here
    // (effects done by the DSP stage have no slot).
    uint32_t CreateSlot(FxKind kind, const EffectParams& params);
    void UpdateSlot(uint32_t slot, FxKind kind, const EffectParams& params);
    void DeleteSlot(uint32_t slot);
    int32_t MaxSends() const { return maxSends_; }

    // The master gain of everything.
    void SetListenerGain(float gain);

  private:
    struct Impl;
    AudioBackend(std::unique_ptr<Impl> impl, bool loopback);
    void MakeCurrent();

    std::unique_ptr<Impl> impl_;
    bool loopback_;
    int32_t maxSends_ = 0;
    int64_t rendered_ = 0;
};

// Whether an effect of the chain is done through EFX (true) or the DSP stage (false).
bool Backend_IsEfx(FxKind kind);
// Whether an EFX effect replaces the dry sound (equalizer, distortion) rather than adding to it.
bool Backend_Replaces(FxKind kind);

}  // namespace brindle::sound
