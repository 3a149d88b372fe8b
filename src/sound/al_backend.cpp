/*
 * Wraps an OpenAL Soft device and context behind plain integer handles. A factory opens either a
 * real output device or the loopback device, and Impl::Start creates the context and a pool of
 * sources. Sources are pool indices handed out by AcquireSource and returned by ReleaseSource;
 * buffers and effect slots are raw OpenAL names, with 0 meaning none or failure. Whether EFX is
 * used is decided once at start: without the extension, sends are no-ops, slots are never made and
 * MaxSends stays 0. For the loopback device, Render both produces the mix and advances the clock
 * that Now reports.
 */
#include "sound/al_backend.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace brindle::sound {

namespace {

// Returns lo for NaN and for both infinities, so a bad float reaching any setter falls to the
// bottom of its range instead of passing through; e.g. Clamp(NaN, 0.01, 10) gives 0.01.
float Clamp(float v, float lo, float hi) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
}

// Decibels to linear amplitude: 20 dB gives 10, -6 dB about 0.501, 0 dB exactly 1.
float DbGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

}  // namespace

// OpenAL state owned by one backend. sources and busy are filled to the same length in Start, and
// a source handle is an index into both.
struct AudioBackend::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> sources;
    std::vector<bool> busy;
    // One shared lowpass filter used as a flat gain on the direct path; 0 when EFX is absent or
    // the filter could not be made, in which case SetSends leaves the dry path unfiltered.
    ALuint dryFilter = 0;
    bool efx = false;
    std::vector<float> mix;  // the loopback device's float output, reused
    // Origin of Now() for a real device; the loopback clock ignores it.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // Teardown runs with the context current, deletes sources and the filter before the context,
    // and closes the device last because the context belongs to it. It also runs when Start fails,
    // so a device handed to Start is closed either way.
    ~Impl() {
        if (context) {
            alcMakeContextCurrent(context);
            for (ALuint s : sources) alSourceStop(s);
            if (!sources.empty()) alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
            if (dryFilter) alDeleteFilters(1, &dryFilter);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    // Takes ownership of dev at once, so the caller must not close it even on failure. Fills sends
    // with the number of auxiliary sends the device granted, 0 without EFX.
    bool Start(ALCdevice* dev, bool loopback, std::string& error, int32_t& sends) {
        device = dev;
        // Asks for enough mono sources for the whole pool and up to 8 sends per source; the
        // granted send count is read back below.
        std::vector<ALCint> attrs = {ALC_MONO_SOURCES, kSourcePool, ALC_MAX_AUXILIARY_SENDS, 8};
        if (loopback) {
            // Mixed as floats and rounded here: 16-bit output from OpenAL Soft is dithered, which
            // would put noise into silence.
            attrs.insert(attrs.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                       ALC_FREQUENCY, kLoopbackRate, ALC_HRTF_SOFT, ALC_FALSE});
        }
        // The attribute list must end in 0.
        attrs.push_back(0);
        context = alcCreateContext(device, attrs.data());
        if (!context || !alcMakeContextCurrent(context)) {
            error = "cannot create an audio context";
            return false;
        }
        efx = alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE;
        sends = 0;
        if (efx) alcGetIntegerv(device, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        // Clears any pending error so the check after each alGenSources sees only that call's
        // result.
        alGetError();
        for (int i = 0; i < kSourcePool; i++) {
            ALuint s = 0;
            alGenSources(1, &s);
            // Stops at the first failure and keeps a smaller pool; only an empty pool fails Start.
            if (alGetError() != AL_NO_ERROR) break;
            sources.push_back(s);
        }
        busy.assign(sources.size(), false);
        if (sources.empty()) {
            error = "no audio sources";
            return false;
        }
        if (efx) {
            alGenFilters(1, &dryFilter);
            alFilteri(dryFilter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            // On failure the filter handle is dropped and dry-gain control is lost, but Start
            // still succeeds.
            if (alGetError() != AL_NO_ERROR) dryFilter = 0;
        }
        return true;
    }
};

AudioBackend::AudioBackend(std::unique_ptr<Impl> impl, bool loopback) : impl_(std::move(impl)), loopback_(loopback) {}

AudioBackend::~AudioBackend() = default;

std::unique_ptr<AudioBackend> AudioBackend::OpenDevice(const std::string& name, std::string& error) {
    // An empty name asks OpenAL for the default device.
    ALCdevice* dev = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!dev) {
        error = name.empty() ? "no audio device" : "no audio device named " + name;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    int32_t sends = 0;
    // On failure impl is destroyed here, and its destructor closes dev.
    if (!impl->Start(dev, false, error, sends)) return nullptr;
    std::unique_ptr<AudioBackend> b(new AudioBackend(std::move(impl), false));
    b->maxSends_ = sends;
    return b;
}

std::unique_ptr<AudioBackend> AudioBackend::OpenLoopback(std::string& error) {
    // Queried on the null device because the loopback functions are needed before any device
    // exists.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "OpenAL has no loopback device";
        return nullptr;
    }
    ALCdevice* dev = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!dev) {
        error = "cannot open the loopback device";
        return nullptr;
    }
    // Refuses the device unless it can mix 44,100 Hz stereo floats, the format Start requests and
    // Render converts.
    if (!alcIsRenderFormatSupportedSOFT(dev, kLoopbackRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(dev);
        error = "the loopback device cannot render 16-bit stereo";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    int32_t sends = 0;
    if (!impl->Start(dev, true, error, sends)) return nullptr;
    std::unique_ptr<AudioBackend> b(new AudioBackend(std::move(impl), true));
    b->maxSends_ = sends;
    return b;
}

// Called before each group of AL calls so they act on this backend's context; skips the switch
// when it is already current.
void AudioBackend::MakeCurrent() {
    if (alcGetCurrentContext() != impl_->context) alcMakeContextCurrent(impl_->context);
}

// Does nothing for a real device or a count of zero or less. out must hold frames * 2 samples. The
// float mix is scaled by 32768, clamped and rounded to nearest: 1.0 becomes 32767, -1.0 becomes
// -32768, 0.25 becomes 8192.
void AudioBackend::Render(int16_t* out, int32_t frames) {
    if (!loopback_ || frames <= 0) return;
    MakeCurrent();
    impl_->mix.resize(static_cast<size_t>(frames) * kLoopbackChannels);
    alcRenderSamplesSOFT(impl_->device, impl_->mix.data(), frames);
    for (size_t i = 0; i < impl_->mix.size(); i++)
        out[i] = static_cast<int16_t>(std::lrint(std::clamp(impl_->mix[i] * 32768.0f, -32768.0f, 32767.0f)));
    // The loopback clock of Now advances only here, so loopback time stands still between renders.
    rendered_ += frames;
}

double AudioBackend::Now() const {
    // e.g. 88,200 rendered frames read as 2.0 seconds.
    if (loopback_) return static_cast<double>(rendered_) / kLoopbackRate;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - impl_->start).count();
}

// Uploads 16-bit mono samples at the given rate. Returns 0 on any failure, and 0 is never a
// generated buffer name, so callers can test the result directly.
uint32_t AudioBackend::CreateBuffer(std::span<const int16_t> mono, int32_t rate) {
    MakeCurrent();
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(b, AL_FORMAT_MONO16, mono.data(), static_cast<ALsizei>(mono.size_bytes()), rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        return 0;
    }
    return b;
}

void AudioBackend::DeleteBuffer(uint32_t buffer) {
    if (!buffer) return;
    MakeCurrent();
    ALuint b = buffer;
    alDeleteBuffers(1, &b);
    // Errors are discarded, for instance when the buffer is still attached to a source.
    alGetError();
}

// Linear scan for the lowest free index. It marks the index busy but touches no OpenAL state, so
// the source keeps whatever settings ReleaseSource left.
int32_t AudioBackend::AcquireSource() {
    for (size_t i = 0; i < impl_->busy.size(); i++) {
        if (!impl_->busy[i]) {
            impl_->busy[i] = true;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void AudioBackend::ReleaseSource(int32_t s) {
    // Out-of-range handles, including -1 from a failed AcquireSource, are ignored.
    if (s < 0 || static_cast<size_t>(s) >= impl_->sources.size()) return;
    MakeCurrent();
    const ALuint src = impl_->sources[static_cast<size_t>(s)];
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, 0);
    // An empty slot list clears every send, and a dry gain of 1 removes the direct filter.
    SetSends(s, {}, 1.0f);
    alSourcef(src, AL_PITCH, 1.0f);
    alSourcef(src, AL_GAIN, 1.0f);
    alGetError();
    impl_->busy[static_cast<size_t>(s)] = false;
}

// Expects s to be a valid pool index; unlike ReleaseSource, this and the other per-source setters
// do not check it. Errors from a bad buffer name are discarded.
void AudioBackend::Start(int32_t s, uint32_t buffer, bool loop) {
    MakeCurrent();
    const ALuint src = impl_->sources[static_cast<size_t>(s)];
    alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(src);
    alGetError();
}

void AudioBackend::Stop(int32_t s) {
    MakeCurrent();
    alSourceStop(impl_->sources[static_cast<size_t>(s)]);
}

bool AudioBackend::Playing(int32_t s) {
    MakeCurrent();
    ALint state = AL_STOPPED;
    alGetSourcei(impl_->sources[static_cast<size_t>(s)], AL_SOURCE_STATE, &state);
    // Paused, initial and stopped all read as not playing; a non-looping source turns stopped by
    // itself when its buffer ends.
    return state == AL_PLAYING;
}

void AudioBackend::SetGain(int32_t s, float gain) {
    MakeCurrent();
    alSourcef(impl_->sources[static_cast<size_t>(s)], AL_GAIN, Clamp(gain, 0.0f, 16.0f));
}

void AudioBackend::SetPitch(int32_t s, float pitch) {
    MakeCurrent();
    alSourcef(impl_->sources[static_cast<size_t>(s)], AL_PITCH, Clamp(pitch, 0.01f, 10.0f));
}

// With zero rolloff the distance has no effect and only direction pans: side -1 places the source
// at (-1, 0, 0), fully left. A centred source sits at (0, 0, -1), straight ahead, because a
// position of zero has no direction. Zeroing the velocity and opening the cone all round clears
// what an earlier Set3D on the same source may have set.
void AudioBackend::SetSide(int32_t s, float side) {
    MakeCurrent();
    const ALuint src = impl_->sources[static_cast<size_t>(s)];
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
    alSource3f(src, AL_POSITION, side, 0.0f, side == 0.0f ? -1.0f : 0.0f);
    alSource3f(src, AL_VELOCITY, 0, 0, 0);
    alSourcef(src, AL_CONE_INNER_ANGLE, 360);
    alSourcef(src, AL_CONE_OUTER_ANGLE, 360);
}

void AudioBackend::Set3D(int32_t s, const Placement3D& p) {
    MakeCurrent();
    const ALuint src = impl_->sources[static_cast<size_t>(s)];
    // The game's z points into the screen, OpenAL's out of it.
    alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
    alSource3f(src, AL_POSITION, p.pos[0], p.pos[1], -p.pos[2]);
    alSource3f(src, AL_VELOCITY, p.vel[0], p.vel[1], -p.vel[2]);
    // Non-finite distances clamp to 0.
    alSourcef(src, AL_REFERENCE_DISTANCE, Clamp(p.minDistance, 0.0f, 1e30f));
    alSourcef(src, AL_MAX_DISTANCE, Clamp(p.maxDistance, 0.0f, 1e30f));
    alSource3f(src, AL_DIRECTION, p.coneDir[0], p.coneDir[1], -p.coneDir[2]);
    alSourcef(src, AL_CONE_INNER_ANGLE, Clamp(p.coneInside, 0, 360));
    alSourcef(src, AL_CONE_OUTER_ANGLE, Clamp(p.coneOutside, 0, 360));
    alSourcef(src, AL_CONE_OUTER_GAIN, Clamp(p.coneOutsideGain, 0, 1));
    alGetError();
}

// Does nothing without EFX. Send i gets slots[i] while i is below maxSends_. Slots beyond
// maxSends_ are dropped, and sends with no slot given are set to 0, which disconnects them. e.g.
// with 2 sends and slots {5}, send 0 feeds slot 5 and send 1 feeds nothing.
void AudioBackend::SetSends(int32_t s, std::span<const uint32_t> slots, float dryGain) {
    if (!impl_->efx) return;
    MakeCurrent();
    const ALuint src = impl_->sources[static_cast<size_t>(s)];
    for (int32_t i = 0; i < maxSends_; i++) {
        const ALint slot = static_cast<size_t>(i) < slots.size() ? static_cast<ALint>(slots[i]) : 0;
        alSource3i(src, AL_AUXILIARY_SEND_FILTER, slot, i, AL_FILTER_NULL);
    }
    // A dry gain of 1 or more needs no filter. Otherwise the shared filter is set to the wanted
    // gain just before it is attached; EFX copies a filter's settings into the source at
    // attachment, so one filter object serves every source with its own gain.
    if (dryGain >= 1.0f || !impl_->dryFilter) {
        alSourcei(src, AL_DIRECT_FILTER, AL_FILTER_NULL);
    } else {
        alFilterf(impl_->dryFilter, AL_LOWPASS_GAIN, Clamp(dryGain, 0, 1));
        // GAINHF 1 keeps high frequencies at the same level as the rest, so the lowpass is only a
        // volume change.
        alFilterf(impl_->dryFilter, AL_LOWPASS_GAINHF, 1.0f);
        alSourcei(src, AL_DIRECT_FILTER, static_cast<ALint>(impl_->dryFilter));
    }
    alGetError();
}

// The three kinds named here are done by the DSP stage, and CreateSlot makes no slot for them.
bool Backend_IsEfx(FxKind kind) {
    return kind != FxKind::Gargle && kind != FxKind::Compressor && kind != FxKind::Reverb;
}

bool Backend_Replaces(FxKind kind) {
    return kind == FxKind::Equalizer || kind == FxKind::Equalizer2 || kind == FxKind::Distortion;
}

namespace {

// Writes chorus or flanger parameters onto the same effect object, picking each parameter enum by
// the chosen type.
void SetModulation(ALuint fx, bool flanger, const ModulationParams& m) {
    const ALenum type = flanger ? AL_EFFECT_FLANGER : AL_EFFECT_CHORUS;
    alEffecti(fx, AL_EFFECT_TYPE, type);
    // The game's wave 0 is a triangle, 1 a sine; EFX numbers them the other way round.
    alEffecti(fx, flanger ? AL_FLANGER_WAVEFORM : AL_CHORUS_WAVEFORM, m.wave == 0 ? 1 : 0);
    // Phase 0..4 maps to -180..180 degrees in 90-degree steps: 3 gives 90, 2 gives 0.
    alEffecti(fx, flanger ? AL_FLANGER_PHASE : AL_CHORUS_PHASE, (std::clamp(m.phase, 0, 4) - 2) * 90);
    alEffectf(fx, flanger ? AL_FLANGER_RATE : AL_CHORUS_RATE, Clamp(m.frequency, 0, 10));
    // Depth and feedback come in percent: depth 50 becomes 0.5, and feedback keeps its sign,
    // limited to plus or minus 0.99.
    alEffectf(fx, flanger ? AL_FLANGER_DEPTH : AL_CHORUS_DEPTH, Clamp(m.depth / 100, 0, 1));
    alEffectf(fx, flanger ? AL_FLANGER_FEEDBACK : AL_CHORUS_FEEDBACK, Clamp(m.feedback / 100, -0.99f, 0.99f));
    // Delay comes in milliseconds: 2 ms becomes 0.002 s, capped at 4 ms for the flanger and 16 ms
    // for the chorus.
    alEffectf(fx, flanger ? AL_FLANGER_DELAY : AL_CHORUS_DELAY, Clamp(m.delay / 1000, 0, flanger ? 0.004f : 0.016f));
}

// Makes a single peaking band from EFX's four-band equalizer. The outer bands stay at unity, and
// the centre frequency picks which middle band carries the gain. e.g. center 1000, gain -6 dB and
// bandwidth 6 set mid1 to 1000 Hz with gain about 0.501 and width 0.5.
void SetEqualizer(ALuint fx, const EqualizerParams& e) {
    alEffecti(fx, AL_EFFECT_TYPE, AL_EFFECT_EQUALIZER);
    // The dB gain is clamped before conversion, and the linear result is clamped again to the
    // range the band accepts.
    const float gain = Clamp(DbGain(Clamp(e.gain, -15, 15)), 0.126f, 7.943f);
    const float width = Clamp(e.bandwidth / 12, 0.01f, 1.0f);
    // 3000 is the top of mid1's centre range; above it mid2 is used, with its centre clamped to
    // 1000..8000.
    const bool low = e.center <= 3000;
    alEffectf(fx, AL_EQUALIZER_LOW_GAIN, 1.0f);
    alEffectf(fx, AL_EQUALIZER_HIGH_GAIN, 1.0f);
    alEffectf(fx, AL_EQUALIZER_MID1_GAIN, low ? gain : 1.0f);
    alEffectf(fx, AL_EQUALIZER_MID2_GAIN, low ? 1.0f : gain);
    alEffectf(fx, low ? AL_EQUALIZER_MID1_CENTER : AL_EQUALIZER_MID2_CENTER,
              low ? Clamp(e.center, 200, 3000) : Clamp(e.center, 1000, 8000));
    alEffectf(fx, low ? AL_EQUALIZER_MID1_WIDTH : AL_EQUALIZER_MID2_WIDTH, width);
}

// Sets the effect object's type and parameters; returns the slot gain (the wet level).
float Configure(ALuint fx, FxKind kind, const EffectParams& p) {
    // Reads only the EffectParams member that matches kind.
    switch (kind) {
        case FxKind::Chorus:
            SetModulation(fx, false, p.chorus);
            return Clamp(p.chorus.wetdry / 100, 0, 1);
        case FxKind::Flanger:
            SetModulation(fx, true, p.flanger);
            return Clamp(p.flanger.wetdry / 100, 0, 1);
        case FxKind::Echo: {
            const EchoParams& e = p.echo;
            alEffecti(fx, AL_EFFECT_TYPE, AL_EFFECT_ECHO);
            // Delays in milliseconds are clamped to 1..2000 and converted to seconds. The shorter
            // one becomes the base delay and the difference the left-right delay: left 50 and
            // right 150 give delay 0.05 and lrdelay 0.1.
            const float l = Clamp(e.leftdelay, 1, 2000) / 1000, r = Clamp(e.rightdelay, 1, 2000) / 1000;
            alEffectf(fx, AL_ECHO_DELAY, Clamp(std::min(l, r), 0, 0.207f));
            alEffectf(fx, AL_ECHO_LRDELAY, Clamp(std::fabs(r - l), 0, 0.404f));
            alEffectf(fx, AL_ECHO_FEEDBACK, Clamp(e.feedback / 100, 0, 0.99f));
            alEffectf(fx, AL_ECHO_DAMPING, 0.0f);
            // Spread is -1 with pandelay; otherwise its sign follows the side delayed less: -0.5
            // when left comes first, 0.5 when right does.
            alEffectf(fx, AL_ECHO_SPREAD, e.pandelay ? -1.0f : (l <= r ? -0.5f : 0.5f));
            return Clamp(e.wetdry / 100, 0, 1);
        }
        case FxKind::Equalizer:
        case FxKind::Equalizer2:
            SetEqualizer(fx, p.equalizer);
            return 1.0f;
        case FxKind::Distortion:
            // Only the type is set, so the effect runs with EFX's default parameters; the I3dl2
            // case below does the same.
            alEffecti(fx, AL_EFFECT_TYPE, AL_EFFECT_DISTORTION);
            return 1.0f;
        case FxKind::I3dl2:
            alEffecti(fx, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
            return 1.0f;
        // Not EFX effects; their 0 wet level is never reached through CreateSlot, which rejects
        // these kinds first.
        case FxKind::Gargle:
        case FxKind::Reverb:
        case FxKind::Compressor:
            break;
    }
    return 0.0f;
}

}  // namespace

uint32_t AudioBackend::CreateSlot(FxKind kind, const EffectParams& params) {
    // Returns 0 without EFX, for DSP-stage kinds, or when no slot can be generated. A new slot is
    // configured through UpdateSlot.
    if (!impl_->efx || !Backend_IsEfx(kind)) return 0;
    MakeCurrent();
    alGetError();
    ALuint slot = 0;
    alGenAuxiliaryEffectSlots(1, &slot);
    if (alGetError() != AL_NO_ERROR) return 0;
    UpdateSlot(slot, kind, params);
    return slot;
}

void AudioBackend::UpdateSlot(uint32_t slot, FxKind kind, const EffectParams& params) {
    // A 0 slot is ignored, so a failed CreateSlot result can be passed back unchanged. Each call
    // builds a temporary effect object, loads it into the slot, sets the slot gain to the wet
    // level and deletes the effect.
    if (!slot) return;
    MakeCurrent();
    ALuint fx = 0;
    alGenEffects(1, &fx);
    if (alGetError() != AL_NO_ERROR) return;
    const float wet = Configure(fx, kind, params);
    // The slot copies the effect's settings, so the effect object is not kept.
    alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(fx));
    alAuxiliaryEffectSlotf(slot, AL_EFFECTSLOT_GAIN, Clamp(wet, 0, 1));
    alDeleteEffects(1, &fx);
    alGetError();
}

void AudioBackend::DeleteSlot(uint32_t slot) {
    // A 0 slot is ignored, and any error from the delete is discarded.
    if (!slot) return;
    MakeCurrent();
    ALuint s = slot;
    alDeleteAuxiliaryEffectSlots(1, &s);
    alGetError();
}

void AudioBackend::SetListenerGain(float gain) {
    MakeCurrent();
    // Listener gain scales the whole mix, within the same 0..16 range as SetGain.
    alListenerf(AL_GAIN, Clamp(gain, 0.0f, 16.0f));
}

}  // namespace brindle::sound
