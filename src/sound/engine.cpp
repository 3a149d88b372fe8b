/*
 * Keeps a table of samples addressed by integer ids, decodes sound bytes into PCM, and turns that
 * PCM into device buffers with gargle, reverb and compressor worked into the samples. Each play
 * makes a voice of one source (3D) or two sources (left and right) that holds its buffers until it
 * ends. Mixer effects go through slots that are shared between samples with equal settings and
 * counted by reference. Volume, pan, tempo, sends and 3D placement are pushed to live voices by
 * ApplyVoice whenever they change. The device opens lazily on the first call that needs it, and
 * Update must be called regularly to move fades forward and drop finished voices.
 */
#include "sound/engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "sound/dsp.h"

namespace brindle::sound {

namespace {

// Hundredths of a decibel to a gain; the bottom of the range is silence.
float MbGain(double mb, double silentAt) {
    // At or below silentAt the gain is exactly zero, not the tiny value the formula would give;
    // with silentAt -9600, a volume of -9600 is silence.
    if (mb <= silentAt) return 0.0f;
    // A factor of ten in amplitude per 2000 hundredths of a dB: -600 gives 10^-0.3, about 0.5.
    return static_cast<float>(std::pow(10.0, mb / 2000.0));
}

// Whether two samples' effects of that kind sound the same, so that one slot serves both.
bool SameSettings(FxKind kind, const EffectParams& a, const EffectParams& b) {
    // EffectParams has no fields for I3DL2 reverb or distortion, so any two of those match; gargle
    // and compressor fall through to false and never match.
    switch (kind) {
        case FxKind::Chorus:
            return a.chorus == b.chorus;
        case FxKind::Flanger:
            return a.flanger == b.flanger;
        case FxKind::Echo:
            return a.echo == b.echo;
        case FxKind::Reverb:
            return a.reverb == b.reverb;
        case FxKind::Equalizer:
        case FxKind::Equalizer2:
            return a.equalizer == b.equalizer;
        case FxKind::I3dl2:
        case FxKind::Distortion:
            return true;
        case FxKind::Gargle:
        case FxKind::Compressor:
            break;
    }
    return false;
}

// A slot mixes the sum of what is sent to it, which is the sum of each sound's effect only for
// effects that add up; a distortion of two sounds together is not the two distortions.
bool Shareable(FxKind kind) {
    // So each distortion gets a slot of its own, even when its settings equal another sample's.
    return kind != FxKind::Distortion;
}

// Settings that change nothing need no slot: no wet level, or an equalizer band at 0 dB.
bool Inert(FxKind kind, const EffectParams& p) {
    // Written as !(x > limit) so that a NaN setting also counts as inert; a reverb is inert when
    // either its gain or its mix is at or below -96 dB, the floor Dsp_Reverb clamps to.
    switch (kind) {
        case FxKind::Chorus:
            return !(p.chorus.wetdry > 0);
        case FxKind::Flanger:
            return !(p.flanger.wetdry > 0);
        case FxKind::Echo:
            return !(p.echo.wetdry > 0);
        case FxKind::Reverb:
            return !(p.reverb.gain > -96) || !(p.reverb.mix > -96);
        case FxKind::Equalizer:
        case FxKind::Equalizer2:
            return p.equalizer.gain == 0;
        default:
            return false;
    }
}

// The effects the DSP stage works into a sample's own sound.
constexpr int32_t kDspEffects = kFxGargle | kFxReverb | kFxCompressor;

int32_t RoundI(double v) {
    // NaN and infinities become 0, and the clamp keeps the cast inside int32_t; 9600 * 0.5 gives
    // 4800.
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2.0e9, 2.0e9));
}

}  // namespace

// The device buffers of one version of a sample's sound (left and right channel, the same buffer
// for mono). Voices hold them while they play, so changing a sample's effects never pulls a
// buffer from under a playing voice.
struct SoundEngine::Buffers {
    AudioBackend* backend = nullptr;
    uint32_t left = 0;
    uint32_t right = 0;
    ~Buffers() {
        // A default-made Buffers has no backend and deletes nothing.
        if (!backend) return;
        backend->DeleteBuffer(left);
        // For mono the two ids are equal, so the one buffer is deleted once.
        if (right != left) backend->DeleteBuffer(right);
    }
};

struct SoundEngine::Sample {
    // False marks a free entry that NewSample may hand out again under the same id.
    bool inuse = false;
    int32_t kind = kKindNormal;
    // Never changed after loading, so every rebuild of the buffers starts from the undecorated
    // sound.
    std::shared_ptr<const Pcm> pcm;  // as decoded
    // MIDI samples take tempo_ as their pitch in ApplyVoice.
    bool midi = false;
    std::shared_ptr<Buffers> buffers;
    // For looped plays when the DSP stage's reverb carries the end's tail into the start; made at
    // the first looped play.
    std::shared_ptr<Buffers> loopBuffers;
    std::string fname;
    // The sample's own output path.
    double volumeMb = 0, fadeFromMb = 0, fadeToMb = 0, fadeStart = 0, fadeEnd = 0;
    // Hundredths of a decibel, -10000 to 10000; positive values quieten the left side.
    int32_t pan = 0;
    // Only the low nine bits, as SetEffects masks them.
    int32_t effects = 0;
    EffectParams params;
    std::vector<std::pair<FxKind, uint32_t>> chain;  // effects in chain order, with their slot
    std::vector<uint32_t> slots;                     // the non-empty slots, for the sends
    // Either 0 or 1, set by RouteEffects.
    float dryGain = 1.0f;
    Placement3D place;
};

struct SoundEngine::Voice {
    int32_t sample = -1;
    int32_t left = -1;   // source; a 3D voice has only this one
    int32_t right = -1;  // source
    bool loop = false;
    // Keeps the buffers alive while this voice plays, even after the sample has built new ones.
    std::shared_ptr<Buffers> buffers;
};

// Opens nothing; the device is opened on first use by Start.
SoundEngine::SoundEngine(EngineConfig config) : config_(std::move(config)) {}

SoundEngine::~SoundEngine() {
    Close();
}

void SoundEngine::Note(std::string_view what) const {
    // Without a trace callback notes are dropped.
    if (config_.trace) config_.trace(std::string("Sound: ") + std::string(what));
}

void SoundEngine::Init(int32_t soundCount) {
    // With no sounds the device stays closed; the first call that needs it opens it through
    // Disabled.
    if (soundCount > 0) Start();
}

bool SoundEngine::Start() {
    // Runs only once: a failed open is not retried, and later calls just report the outcome.
    if (started_) return !disabled_;
    started_ = true;
    std::string error;
    if (config_.output == Output::Device) backend_ = AudioBackend::OpenDevice(config_.device, error);
    if (config_.output == Output::Loopback) backend_ = AudioBackend::OpenLoopback(error);
    if (!backend_) {
        disabled_ = true;
        // Output::None leaves the engine disabled without a note or a notice.
        if (config_.output != Output::None) {
            Note(error);
            if (config_.notice) config_.notice(kMsgNoDevice);
        }
        return false;
    }
    decoders_ = std::make_unique<DecoderSet>();
    // started_ is already set, so this call does not recurse; v = 1 gives master +10 dB and a
    // listener gain of 1.
    GlobalVolume(1.0);
    return true;
}

bool SoundEngine::Disabled() {
    // Each public entry point calls this, which is what opens the device on first use.
    return !Start();
}

SoundEngine::Sample* SoundEngine::Get(int32_t id) {
    // Negative, too large and freed ids all give null.
    if (id < 0 || static_cast<size_t>(id) >= samples_.size() || !samples_[id]->inuse) return nullptr;
    return samples_[static_cast<size_t>(id)].get();
}

const SoundEngine::Sample* SoundEngine::Get(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= samples_.size() || !samples_[id]->inuse) return nullptr;
    return samples_[static_cast<size_t>(id)].get();
}

bool SoundEngine::InUse(int32_t id) const {
    return Get(id) != nullptr;
}

int32_t SoundEngine::KindOf(int32_t id) const {
    const Sample* s = Get(id);
    return s ? s->kind : -1;
}

int32_t SoundEngine::NewSample(int32_t kind) {
    size_t slot = 0;
    while (slot < samples_.size() && samples_[slot]->inuse) slot++;
    // The first free entry is reused, so a freed id comes back; only when all are in use does the
    // table grow.
    if (slot == samples_.size()) samples_.push_back(std::make_unique<Sample>());
    *samples_[slot] = Sample{};
    samples_[slot]->inuse = true;
    // The entry is reset first so nothing of an earlier sample leaks into the new one.
    samples_[slot]->kind = std::clamp(kind, kKindNormal, kKindMultimedia);
    return static_cast<int32_t>(slot);
}

std::shared_ptr<SoundEngine::Buffers> SoundEngine::MakeBuffers(const Sample& s, bool looped) {
    // No PCM or an empty sound gives no buffers, and the sample then never plays.
    if (!s.pcm || s.pcm->samples.empty()) return nullptr;
    const Pcm* pcm = s.pcm.get();
    // The effects done here rather than in the mixer work on a copy.
    Pcm processed;
    // The DSP effects run in kFxChain order (gargle, reverb, compressor) on a copy, so each
    // rebuild starts from the decoded sound; an inert reverb is skipped.
    if (s.effects & kDspEffects) {
        processed = *pcm;
        for (const FxChainEntry& e : kFxChain) {
            if (!(s.effects & e.bit)) continue;
            if (e.kind == FxKind::Gargle) Dsp_Gargle(processed, s.params.gargle);
            if (e.kind == FxKind::Reverb && !Inert(e.kind, s.params)) Dsp_Reverb(processed, s.params.reverb, looped);
            if (e.kind == FxKind::Compressor) Dsp_Compressor(processed, s.params.compressor);
        }
        pcm = &processed;
    }
    auto b = std::make_shared<Buffers>();
    b->backend = backend_.get();
    const size_t frames = pcm->Frames();
    // One buffer serves both sources; Buffers' destructor deletes it once.
    if (pcm->channels == 1) {
        b->left = b->right = backend_->CreateBuffer(pcm->samples, pcm->rate);
    } else if (s.kind == kKind3D) {
        // Only a mono sound can be placed in space.
        std::vector<int16_t> mono(frames);
        // The sum is taken in int, so 30000 and 20000 average to 25000 without wrapping.
        for (size_t f = 0; f < frames; f++) mono[f] = static_cast<int16_t>((pcm->samples[2 * f] + pcm->samples[2 * f + 1]) / 2);
        b->left = b->right = backend_->CreateBuffer(mono, pcm->rate);
    } else {
        // Interleaved stereo is split into two mono buffers, one per source, reusing one scratch
        // vector.
        std::vector<int16_t> side(frames);
        for (size_t f = 0; f < frames; f++) side[f] = pcm->samples[2 * f];
        b->left = backend_->CreateBuffer(side, pcm->rate);
        for (size_t f = 0; f < frames; f++) side[f] = pcm->samples[2 * f + 1];
        b->right = backend_->CreateBuffer(side, pcm->rate);
    }
    // If either buffer was refused, b is dropped here and its destructor passes both ids to
    // DeleteBuffer.
    if (!b->left || !b->right) return nullptr;
    return b;
}

bool SoundEngine::RebuildBuffers(Sample& s) {
    // The loop buffers carry the old effects; they are made again at the next looped play, and
    // voices already playing keep what they hold.
    s.loopBuffers.reset();
    s.buffers = MakeBuffers(s, false);
    return s.buffers != nullptr;
}

int32_t SoundEngine::LoadFromMemory(std::span<const uint8_t> bytes, std::string_view extension, int32_t kind) {
    // Multimedia samples are made only by LoadFromFile.
    if (Disabled() || kind == kKindMultimedia) return -1;
    auto pcm = std::make_shared<Pcm>();
    std::string error;
    // Decoding comes before NewSample, so a sound that cannot be read takes no id.
    if (!decoders_->Decode(bytes, extension, *pcm, error)) {
        Note("cannot decode a sound: " + error);
        return -1;
    }
    const int32_t id = NewSample(kind);
    Sample& s = *samples_[static_cast<size_t>(id)];
    s.midi = Sound_IsMidi(bytes);
    s.pcm = std::move(pcm);
    if (!RebuildBuffers(s)) {
        Note("the audio device refused a sound's data");
        // The entry goes back to the free list and its id is not returned.
        s.inuse = false;
        return -1;
    }
    return id;
}

int32_t SoundEngine::LoadFromFile(const std::string& fname, int32_t kind) {
    std::error_code ec;
    if (Disabled() || !std::filesystem::is_regular_file(fname, ec)) return -1;
    const int32_t id = NewSample(kind);
    Sample& s = *samples_[static_cast<size_t>(id)];
    // Whatever kind the caller asks for, a file sample is multimedia.
    s.kind = kKindMultimedia;
    s.fname = fname;
    // The media player plays through the same decoders; a file they cannot read stays silent.
    std::optional<std::vector<uint8_t>> bytes = config_.readFile ? config_.readFile(fname) : std::nullopt;
    auto pcm = std::make_shared<Pcm>();
    std::string error;
    const std::string ext = std::filesystem::path(fname).extension().string();
    // The extension keeps its dot, as ".mid". A file that cannot be read or decoded still gets an
    // id, but without buffers Play makes no voice for it.
    if (bytes && decoders_->Decode(*bytes, ext, *pcm, error)) {
        s.midi = Sound_IsMidi(*bytes);
        s.pcm = std::move(pcm);
        RebuildBuffers(s);
    } else {
        Note("cannot play " + fname + (error.empty() ? "" : ": " + error));
    }
    return id;
}

void SoundEngine::FreeSlots(Sample& s) {
    // One reference per chain entry; two entries sharing a slot hold two references, and zero
    // slots are ignored by ReleaseSlot.
    for (auto& [kind, slot] : s.chain) ReleaseSlot(slot);
    s.chain.clear();
    s.slots.clear();
    s.dryGain = 1.0f;
}

uint32_t SoundEngine::AcquireSlot(FxKind kind, const EffectParams& params, uint32_t replacing) {
    // 0 means the effect has no slot of its own.
    if (!Backend_IsEfx(kind) || Inert(kind, params)) return 0;
    for (SharedSlot& sh : sharedSlots_) {
        if (sh.kind == kind && Shareable(kind) && SameSettings(kind, sh.params, params)) {
            sh.refs++;
            return sh.slot;
        }
    }
    // A slot no other sample uses takes the new settings where it is.
    for (SharedSlot& sh : sharedSlots_) {
        // Only when this sample holds the sole reference: refs goes 1 to 2 here, and RouteEffects
        // then releases the old chain's reference, leaving 1.
        if (replacing && sh.slot == replacing && sh.refs == 1 && sh.kind == kind) {
            backend_->UpdateSlot(sh.slot, kind, params);
            sh.params = params;
            sh.refs++;
            return sh.slot;
        }
    }
    const uint32_t slot = backend_->CreateSlot(kind, params);
    // A refused slot (0) is not recorded.
    if (slot) sharedSlots_.push_back(SharedSlot{kind, params, slot, 1});
    return slot;
}

void SoundEngine::RetainSlot(uint32_t slot) {
    // Gives an entry carried over unchanged a second reference, so releasing the old chain in
    // RouteEffects leaves its count where it was.
    for (SharedSlot& sh : sharedSlots_)
        if (slot && sh.slot == slot) sh.refs++;
}

void SoundEngine::ReleaseSlot(uint32_t slot) {
    if (!slot) return;
    for (size_t i = 0; i < sharedSlots_.size(); i++) {
        if (sharedSlots_[i].slot != slot) continue;
        // At zero references the device slot is deleted and forgotten; an unknown id is ignored.
        if (--sharedSlots_[i].refs <= 0) {
            backend_->DeleteSlot(slot);
            sharedSlots_.erase(sharedSlots_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}

// Gives the sample its new chain, points its voices' sends at it and lets go of the old chain.
void SoundEngine::RouteEffects(int32_t id, Sample& s, std::vector<std::pair<FxKind, uint32_t>> chain) {
    // After the swap, chain holds the old entries, released only at the end so that a slot in both
    // chains never drops to zero references and gets deleted in between.
    std::swap(s.chain, chain);
    s.slots.clear();
    int replacing = 0;
    for (auto& [kind, slot] : s.chain) {
        if (!slot) continue;
        if (std::find(s.slots.begin(), s.slots.end(), slot) == s.slots.end()) {
            // A distinct slot beyond the backend's send limit is released and zeroed in the chain,
            // so that effect is dropped; with a limit of 2, a third distinct slot goes. A repeat
            // of a counted slot costs no extra send.
            if (static_cast<int32_t>(s.slots.size()) >= backend_->MaxSends()) {
                ReleaseSlot(slot);
                slot = 0;
                continue;
            }
            s.slots.push_back(slot);
        }
        // Dropped and empty entries have already continued, so only routed effects count here.
        if (Backend_Replaces(kind)) replacing++;
    }
    // An equalizer or a distortion replaces the dry sound.
    s.dryGain = replacing > 0 ? 0.0f : 1.0f;
    // Live voices are pointed at the new slots before the old ones can be deleted.
    for (Voice& voice : voices_)
        if (voice.sample == id) ApplyVoice(s, voice);
    for (auto& [kind, slot] : chain) ReleaseSlot(slot);
}

void SoundEngine::Free(int32_t id) {
    Sample* s = Get(id);
    if (!s || Disabled()) return;
    // Voices are stopped and reaped first so their sources no longer send to the slots released
    // next.
    StopVoicesOf(id);
    ReapVoices();
    FreeSlots(*s);
    if (mediaSample_ == id) mediaSample_ = -1;
    *s = Sample{};
}

float SoundEngine::SampleGain(const Sample& s) const {
    // -9600, the bottom of SetVolume's range, is silence; 0 gives a gain of 1.
    return MbGain(s.volumeMb, -9600);
}

void SoundEngine::ApplyVoice(const Sample& s, Voice& v) {
    const float gain = SampleGain(s);
    // BackgroundTempo changes a MIDI sound's speed through its pitch; other sounds keep pitch 1.
    const float pitch = s.midi ? static_cast<float>(tempo_) : 1.0f;
    if (s.kind == kKind3D) {
        backend_->Set3D(v.left, s.place);
        backend_->SetGain(v.left, gain);
        backend_->SetPitch(v.left, pitch);
        backend_->SetSends(v.left, s.slots, s.dryGain);
        return;
    }
    // Pan attenuates the far side by pan hundredths of a decibel; the near side stays as it is.
    const float leftGain = s.pan > 0 ? MbGain(-s.pan, -10000) : 1.0f;
    // Pan 500 gives the left side 10^-0.25, about 0.56, and the right 1; at ±10000 the far side is
    // silent.
    const float rightGain = s.pan < 0 ? MbGain(s.pan, -10000) : 1.0f;
    for (int side = 0; side < 2; side++) {
        const int32_t src = side == 0 ? v.left : v.right;
        backend_->SetSide(src, side == 0 ? -1.0f : 1.0f);
        backend_->SetGain(src, gain * (side == 0 ? leftGain : rightGain));
        backend_->SetPitch(src, pitch);
        backend_->SetSends(src, s.slots, s.dryGain);
    }
}

void SoundEngine::StopVoice(Voice& v) {
    // The voice stays in voices_ until ReapVoices sees it has ended.
    if (v.left >= 0) backend_->Stop(v.left);
    if (v.right >= 0) backend_->Stop(v.right);
}

void SoundEngine::DropVoice(size_t i) {
    Voice& v = voices_[i];
    backend_->ReleaseSource(v.left);
    if (v.right >= 0) backend_->ReleaseSource(v.right);
    // Erasing shifts later voices down, which is why every loop that drops voices walks backwards.
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
}

void SoundEngine::ReapVoices() {
    for (size_t i = voices_.size(); i-- > 0;) {
        // Only the left source is checked; both sides were started together.
        if (!backend_->Playing(voices_[i].left)) DropVoice(i);
    }
}

void SoundEngine::StopVoicesOf(int32_t id) {
    for (Voice& v : voices_)
        if (v.sample == id) StopVoice(v);
}

void SoundEngine::StartVoice(int32_t id, bool loop) {
    // The id must be valid; Play checks it before calling.
    Sample& s = *Get(id);
    if (!s.buffers) return;
    // Finished voices give back their sources before new ones are asked for.
    ReapVoices();
    Voice v;
    v.sample = id;
    v.loop = loop;
    v.buffers = s.buffers;
    // Looped reverb uses buffers whose start already holds the end's tail; if they cannot be made,
    // the plain buffers play.
    if (loop && (s.effects & kFxReverb) && !Inert(FxKind::Reverb, s.params)) {
        if (!s.loopBuffers) s.loopBuffers = MakeBuffers(s, true);
        if (s.loopBuffers) v.buffers = s.loopBuffers;
    }
    v.left = backend_->AcquireSource();
    // With no free source nothing plays and nothing is reported.
    if (v.left < 0) return;
    if (s.kind != kKind3D) {
        v.right = backend_->AcquireSource();
        if (v.right < 0) {
            // A two-sided voice needs both sources, so the left one goes back.
            backend_->ReleaseSource(v.left);
            return;
        }
    }
    // Gain, pan and sends are set before starting, so the first frames already sound right.
    ApplyVoice(s, v);
    // Both sides start in the same call sequence, so the loopback mixer sees them together.
    backend_->Start(v.left, v.buffers->left, loop);
    if (v.right >= 0) backend_->Start(v.right, v.buffers->right, loop);
    voices_.push_back(std::move(v));
}

void SoundEngine::Play(int32_t id, bool loop) {
    Sample* s = Get(id);
    if (!s || Disabled()) return;
    if (s->kind == kKindMultimedia) {
        // Names of 127 characters or more are refused with a message.
        if (s->fname.size() >= 127) {
            if (config_.message) config_.message(kMsgNameTooLong);
            return;
        }
        std::error_code ec;
        if (!std::filesystem::exists(s->fname, ec)) return;
        // Only one multimedia sample plays at a time; the one before is stopped.
        if (mediaSample_ >= 0) StopVoicesOf(mediaSample_);
        mediaSample_ = id;
    } else if (s->kind == kKindBackground) {
        // Only one background sound plays at a time: every background voice is stopped, this
        // sample's own included. Other kinds add a voice per play, so plays overlap.
        for (Voice& v : voices_)
            if (KindOf(v.sample) == kKindBackground) StopVoice(v);
    }
    StartVoice(id, loop);
}

void SoundEngine::Stop(int32_t id) {
    Sample* s = Get(id);
    if (!s || Disabled()) return;
    // A multimedia sample other than the current one has no voices to stop.
    if (s->kind == kKindMultimedia && mediaSample_ != id) return;
    StopVoicesOf(id);
    ReapVoices();
}

void SoundEngine::StopAll() {
    if (Disabled()) return;
    for (Voice& v : voices_) StopVoice(v);
    ReapVoices();
}

bool SoundEngine::IsPlaying(int32_t id) {
    const Sample* s = Get(id);
    if (!s || Disabled()) return false;
    if (s->kind == kKindMultimedia && mediaSample_ != id) return false;
    for (const Voice& v : voices_)
        if (v.sample == id && backend_->Playing(v.left)) return true;
    return false;
}

void SoundEngine::SetVolume(int32_t id, int32_t durationMs, double v) {
    Sample* s = Get(id);
    if (!s || Disabled() || s->kind == kKindMultimedia) return;
    // v from 0 to 1 maps to -9600 to 0: v = 0.5 gives -4800.
    const double target = std::clamp(RoundI(9600 * v) - 9600, -9600, 0);
    const double now = backend_->Now();
    // The fade starts from the current volume, even mid-fade; with no duration the volume jumps at
    // once, otherwise Update moves it.
    s->fadeFromMb = s->volumeMb;
    s->fadeToMb = target;
    s->fadeStart = now;
    s->fadeEnd = now + std::max(durationMs, 0) / 1000.0;
    if (durationMs <= 0) s->volumeMb = target;
    for (Voice& voice : voices_)
        if (voice.sample == id) ApplyVoice(*s, voice);
}

void SoundEngine::SetPan(int32_t id, double p) {
    Sample* s = Get(id);
    if (!s || Disabled() || s->kind == kKindMultimedia) return;
    // p from -1 to 1 maps to -10000 to 10000; 0.25 gives 2500, which quietens the left side to
    // about 0.056.
    s->pan = std::clamp(RoundI(10000 * p), -10000, 10000);
    for (Voice& voice : voices_)
        if (voice.sample == id) ApplyVoice(*s, voice);
}

void SoundEngine::SetEffects(int32_t id, int32_t bits) {
    Sample* s = Get(id);
    if (!s || Disabled() || s->kind == kKindMultimedia) return;
    const bool dspBefore = s->effects & kDspEffects;
    // Negative bits become 0 and only nine bits are kept; all parameters return to their defaults.
    s->effects = std::max(bits, 0) & 511;
    s->params = EffectParams{};
    std::vector<std::pair<FxKind, uint32_t>> chain;
    for (const FxChainEntry& e : kFxChain)
        if (s->effects & e.bit) chain.emplace_back(e.kind, AcquireSlot(e.kind, s->params, 0));
    RouteEffects(id, *s, std::move(chain));
    // Buffers are rebuilt only when DSP effects were or are on, so that removing them also takes
    // them out of the sound.
    if (dspBefore || (s->effects & kDspEffects)) RebuildBuffers(*s);
}

EffectParams* SoundEngine::EffectParamsOf(int32_t id, int32_t bit) {
    Sample* s = Get(id);
    if (!s || Disabled() || !(s->effects & bit)) return nullptr;
    // Points into the sample, whose address stays fixed as samples_ grows because each Sample is
    // held by unique_ptr; edits are heard only after EffectChanged.
    return &s->params;
}

void SoundEngine::EffectChanged(int32_t id, int32_t bit) {
    Sample* s = Get(id);
    if (!s || Disabled() || !(s->effects & bit)) return;
    if (bit & kDspEffects) {
        // Playing voices keep their old buffers, so the change is heard from the next play.
        RebuildBuffers(*s);
        return;
    }
    // Only the first effect of that type takes the parameters.
    FxKind changed = FxKind::Chorus;
    for (const FxChainEntry& e : kFxChain) {
        if (e.bit != bit) continue;
        changed = e.kind;
        break;
    }
    std::vector<std::pair<FxKind, uint32_t>> chain = s->chain;
    for (auto& [kind, slot] : chain)
        if (kind == changed) slot = AcquireSlot(kind, s->params, slot);
    for (auto& [kind, slot] : chain)
        if (kind != changed) RetainSlot(slot);
    RouteEffects(id, *s, std::move(chain));
}

int32_t SoundEngine::EffectBits(int32_t id) const {
    const Sample* s = Get(id);
    return s ? s->effects : 0;
}

int32_t SoundEngine::SendCount(int32_t id) const {
    const Sample* s = Get(id);
    // Distinct slots actually sent to, at most the backend's send limit.
    return s ? static_cast<int32_t>(s->slots.size()) : 0;
}

int32_t SoundEngine::ChainLength(int32_t id) const {
    const Sample* s = Get(id);
    return s ? static_cast<int32_t>(s->chain.size()) : 0;
}

void SoundEngine::Set3DPosition(int32_t id, double x, double y, double z) {
    Sample* s = Get(id);
    if (!s || Disabled() || s->kind != kKind3D) return;
    s->place.pos[0] = static_cast<float>(x), s->place.pos[1] = static_cast<float>(y), s->place.pos[2] = static_cast<float>(z);
    for (Voice& v : voices_)
        if (v.sample == id) ApplyVoice(*s, v);
}

void SoundEngine::Set3DVelocity(int32_t id, double x, double y, double z) {
    Sample* s = Get(id);
    if (!s || Disabled() || s->kind != kKind3D) return;
    s->place.vel[0] = static_cast<float>(x), s->place.vel[1] = static_cast<float>(y), s->place.vel[2] = static_cast<float>(z);
    for (Voice& v : voices_)
        if (v.sample == id) ApplyVoice(*s, v);
}

void SoundEngine::Set3DDistance(int32_t id, double mindist, double maxdist) {
    Sample* s = Get(id);
    if (!s || Disabled() || s->kind != kKind3D) return;
    // A negative minimum distance becomes 0.
    s->place.minDistance = static_cast<float>(std::max(mindist, 0.0));
    s->place.maxDistance = static_cast<float>(maxdist);
    for (Voice& v : voices_)
        if (v.sample == id) ApplyVoice(*s, v);
}

void SoundEngine::Set3DCone(int32_t id, double x, double y, double z, int32_t anglein, int32_t angleout,
                            double voloutside) {
    Sample* s = Get(id);
    if (!s || Disabled() || s->kind != kKind3D) return;
    Placement3D& p = s->place;
    p.coneDir[0] = static_cast<float>(x), p.coneDir[1] = static_cast<float>(y), p.coneDir[2] = static_cast<float>(z);
    p.coneInside = static_cast<float>(anglein);
    p.coneOutside = static_cast<float>(angleout);
    // voloutside 1 gives 0 and a gain of 1, 0.5 gives -5000 (about 0.003), and 0 gives -10000,
    // silence.
    p.coneOutsideGain = MbGain(RoundI(10000 * voloutside - 10000), -10000);
    for (Voice& v : voices_)
        if (v.sample == id) ApplyVoice(*s, v);
}

float SoundEngine::MinDistance(int32_t id) const {
    const Sample* s = Get(id);
    return s ? s->place.minDistance : 0.0f;
}

void SoundEngine::GlobalVolume(double v) {
    if (Disabled()) return;
    // v from 0 to 1 maps to -10000 to +1000; v = 1 gives a listener gain of 1 and v = 0 gives
    // silence.
    masterMb_ = std::clamp(RoundI(11000 * v - 10000), -10000, 1000);
    // The loudest setting, +10 dB, is the sound as decoded: louder would only clip.
    backend_->SetListenerGain(MbGain(masterMb_ - 1000, -11000));
}

void SoundEngine::BackgroundTempo(double f) {
    if (Disabled()) return;
    // Non-finite factors reset to 1; voices whose sample is gone are skipped.
    tempo_ = std::isfinite(f) ? std::clamp(f, 0.01, 100.0) : 1.0;
    for (Voice& v : voices_)
        if (const Sample* s = Get(v.sample)) ApplyVoice(*s, v);
}

int32_t SoundEngine::VolumeMb(int32_t id) const {
    const Sample* s = Get(id);
    return s ? static_cast<int32_t>(std::lround(s->volumeMb)) : 0;
}

int32_t SoundEngine::VoiceCount() const {
    return static_cast<int32_t>(voices_.size());
}

int32_t SoundEngine::PanUnits(int32_t id) const {
    const Sample* s = Get(id);
    return s ? s->pan : 0;
}

void SoundEngine::Update() {
    // Does not call Disabled, so it never opens the device.
    if (!started_ || disabled_) return;
    const double now = backend_->Now();
    for (size_t id = 0; id < samples_.size(); id++) {
        Sample& s = *samples_[id];
        if (!s.inuse || s.volumeMb == s.fadeToMb) continue;
        const double span = s.fadeEnd - s.fadeStart;
        // Linear: a fade from 0 to -4800 over 2 s stands at -1200 after 0.5 s; with no span the
        // volume jumps to the target.
        const double t = span > 0 ? std::clamp((now - s.fadeStart) / span, 0.0, 1.0) : 1.0;
        s.volumeMb = s.fadeFromMb + (s.fadeToMb - s.fadeFromMb) * t;
        for (Voice& v : voices_)
            if (v.sample == static_cast<int32_t>(id)) ApplyVoice(s, v);
    }
    ReapVoices();
}

void SoundEngine::Render(int16_t* out, int32_t frames) {
    if (!started_ || disabled_ || !backend_->loopback()) {
        // Without a loopback mixer the caller gets frames × kLoopbackChannels zeros; a negative
        // count writes nothing.
        std::fill(out, out + static_cast<size_t>(std::max(frames, 0)) * kLoopbackChannels, int16_t{0});
        return;
    }
    backend_->Render(out, frames);
}

void SoundEngine::Close() {
    if (!backend_) return;
    // Voices go first, giving back their sources and buffer references.
    for (size_t i = voices_.size(); i-- > 0;) DropVoice(i);
    for (auto& s : samples_) {
        if (s->inuse) FreeSlots(*s);
        s->buffers.reset();
    }
    samples_.clear();
    // Slots are deleted before backend_ is reset, as are all buffers, because their destructors
    // call the backend through a raw pointer.
    for (const SharedSlot& sh : sharedSlots_) backend_->DeleteSlot(sh.slot);
    sharedSlots_.clear();
    mediaSample_ = -1;
    backend_.reset();
}

}  // namespace brindle::sound
