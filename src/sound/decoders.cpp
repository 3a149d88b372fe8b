/*
 * Turns sound file bytes held in memory into 16-bit PCM with at most two channels. Three Decoder
 * implementations cover the formats libsndfile reads through in-memory callbacks, MP3 through
 * mpg123 fed the whole buffer at once, and MIDI rendered by FluidSynth with a sound font found on
 * disk. DecoderSet keeps them in a fixed order and picks one by magic number first, then by
 * extension, falling back to libsndfile. Each decoder caps its output length and reports failure
 * through the error string.
 */
#include "sound/decoders.h"

#include <fluidsynth.h>
#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace brindle::sound {

namespace {

// True when magic appears at offset at; too short an input is simply false, never read past.
bool StartsWith(std::span<const uint8_t> b, std::string_view magic, size_t at = 0) {
    return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// ext includes its dot and is matched without regard to case, so ".WAV" matches ".wav".
bool ExtensionIn(std::string_view ext, std::initializer_list<std::string_view> list) {
    const std::string e = Lower(ext);
    return std::find(list.begin(), list.end(), e) != list.end();
}

// Rates outside 1,000..384,000 Hz are refused by both sndfile and MP3 decoding.
bool ValidRate(long rate) {
    return rate >= 1000 && rate <= 384000;
}

// Appends frames of `channels` interleaved samples, keeping at most two channels.
void AppendFrames(Pcm& out, const int16_t* in, size_t frames, int channels) {
    // Mono and stereo are copied as they are. Wider frames keep only their first two samples: from
    // a 6-channel frame, samples 0 and 1.
    if (channels <= 2) {
        out.samples.insert(out.samples.end(), in, in + frames * static_cast<size_t>(channels));
        return;
    }
    for (size_t f = 0; f < frames; f++) {
        out.samples.push_back(in[f * channels]);
        out.samples.push_back(in[f * channels + 1]);
    }
}

// libsndfile reading from memory.
struct MemoryFile {
    // Offset of the next read; the seek and read callbacks keep it within 0..bytes.size().
    std::span<const uint8_t> bytes;
    sf_count_t pos = 0;
};

sf_count_t VLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}
sf_count_t VSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->bytes.size());
    sf_count_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? size : 0;
    sf_count_t to = base + offset;
    // Seeks before the start or past the end fail with -1 and leave the position unchanged.
    if (to < 0 || to > size) return -1;
    f->pos = to;
    return to;
}
sf_count_t VRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->bytes.size());
    // Copies no more than what remains after pos; a negative count reads nothing.
    const sf_count_t n = std::clamp<sf_count_t>(size - f->pos, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(ptr, f->bytes.data() + f->pos, static_cast<size_t>(n));
    f->pos += n;
    return n;
}
// Reading only: nothing is ever written.
sf_count_t VWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t VTell(void* user) {
    return static_cast<MemoryFile*>(user)->pos;
}

class SndfileDecoder : public Decoder {
  public:
    // A WAVE tag at offset 8 must follow RIFF, so other RIFF files such as RMID MIDI are not
    // claimed here by content.
    bool Accepts(std::span<const uint8_t> b, std::string_view ext) const override {
        if (StartsWith(b, "RIFF") && StartsWith(b, "WAVE", 8)) return true;
        if (StartsWith(b, "FORM") || StartsWith(b, "OggS") || StartsWith(b, "fLaC") || StartsWith(b, ".snd"))
            return true;
        return ExtensionIn(ext, {".wav", ".wave", ".aif", ".aiff", ".ogg", ".flac", ".au", ".snd"});
    }

    bool Decode(std::span<const uint8_t> bytes, Pcm& out, std::string& error) override {
        SF_VIRTUAL_IO io{VLength, VSeek, VRead, VWrite, VTell};
        MemoryFile file{bytes, 0};
        SF_INFO info{};
        SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
        if (!sf) {
            error = std::string("not a readable sound file (") + sf_strerror(nullptr) + ")";
            return false;
        }
        const bool ok = Read(sf, info, out, error);
        sf_close(sf);
        return ok;
    }

  private:
    static bool Read(SNDFILE* sf, const SF_INFO& info, Pcm& out, std::string& error) {
        // Refuses 0 or more than 64 channels, and rates outside ValidRate.
        if (info.channels < 1 || info.channels > 64 || !ValidRate(info.samplerate)) {
            error = "unsupported channel count or sample rate";
            return false;
        }
        out = Pcm{info.samplerate, std::min(info.channels, 2), {}};
        // The loop checks the cap before each block, so output can pass maxFrames by less than one
        // 4,096-frame block.
        const int64_t maxFrames = kMaxDecodedSeconds * info.samplerate;
        std::vector<int16_t> buf(4096 * static_cast<size_t>(info.channels));
        int64_t total = 0;
        while (total < maxFrames) {
            const sf_count_t got = sf_readf_short(sf, buf.data(), 4096);
            if (got <= 0) break;
            AppendFrames(out, buf.data(), static_cast<size_t>(got), info.channels);
            total += got;
        }
        // A file whose header promises frames but yields none fails. A file that declares no
        // frames succeeds with empty samples.
        if (total == 0 && info.frames > 0) {
            error = "no sound data could be read";
            return false;
        }
        return true;
    }
};

class Mpg123Decoder : public Decoder {
  public:
    Mpg123Decoder() {
        // mpg123_init runs once per process, on the first construction.
        static const bool initialised = [] {
            mpg123_init();
            return true;
        }();
        (void)initialised;
    }

    bool Accepts(std::span<const uint8_t> b, std::string_view ext) const override {
        if (StartsWith(b, "ID3")) return true;
        // An MPEG frame sync: all of the first byte and the top three bits of the second set.
        if (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) return true;
        return ExtensionIn(ext, {".mp3", ".mp2", ".mpga"});
    }

    bool Decode(std::span<const uint8_t> bytes, Pcm& out, std::string& error) override {
        int err = MPG123_OK;
        mpg123_handle* mh = mpg123_new(nullptr, &err);
        if (!mh) {
            error = "cannot start the MP3 decoder";
            return false;
        }
        const bool ok = Run(mh, bytes, out, error);
        mpg123_delete(mh);
        return ok;
    }

  private:
    static bool Run(mpg123_handle* mh, std::span<const uint8_t> bytes, Pcm& out, std::string& error) {
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clears every output format, then allows every rate the library supports in mono or
        // stereo signed 16-bit only, so read bytes can be taken directly as int16_t.
        mpg123_format_none(mh);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; i++)
            mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // The whole file is fed in one call, so MPG123_NEED_MORE below means the input is used up.
        if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, bytes.data(), bytes.size()) != MPG123_OK) {
            error = "cannot read the MP3 data";
            return false;
        }
        out = Pcm{};
        std::vector<unsigned char> buf(32768);
        int channels = 0;
        int64_t maxSamples = 0;
        for (;;) {
            size_t done = 0;
            const int ret = mpg123_read(mh, buf.data(), buf.size(), &done);
            if (ret == MPG123_NEW_FORMAT) {
                long rate = 0;
                int enc = 0;
                mpg123_getformat(mh, &rate, &channels, &enc);
                // A rate change after samples have been decoded is refused, since Pcm has one rate
                // for all its samples.
                if (!ValidRate(rate) || channels < 1 || channels > 2 || (out.rate != rate && !out.samples.empty())) {
                    error = "unsupported MP3 format";
                    return false;
                }
                out.rate = static_cast<int32_t>(rate);
                out.channels = channels;
                // e.g. 44,100 Hz stereo with a 10-second cap allows 882,000 samples.
                maxSamples = kMaxDecodedSeconds * rate * channels;
            }
            if (done > 0 && channels > 0) {
                const auto* s = reinterpret_cast<const int16_t*>(buf.data());
                out.samples.insert(out.samples.end(), s, s + done / 2);
            }
            // The cap is tested only once a format is known; before that maxSamples is 0.
            if (static_cast<int64_t>(out.samples.size()) >= maxSamples && maxSamples > 0) break;
            if (ret == MPG123_NEED_MORE || ret == MPG123_DONE) break;
            // A decoding error after some audio keeps what was decoded; only an error before any
            // sample fails the call.
            if (ret != MPG123_OK && ret != MPG123_NEW_FORMAT) {
                if (out.samples.empty()) {
                    error = std::string("MP3 data is damaged (") + mpg123_strerror(mh) + ")";
                    return false;
                }
                break;
            }
        }
        if (out.samples.empty()) {
            error = "no MP3 frames found";
            return false;
        }
        // Trims to whole frames: 1,001 stereo samples become 1,000.
        out.samples.resize(out.samples.size() - out.samples.size() % static_cast<size_t>(out.channels));
        return true;
    }
};

// Receives FluidSynth log messages and drops them.
void SilentLog(int, const char*, void*) {}

class MidiDecoder : public Decoder {
  public:
    // The synthesiser is not made here; Start builds it on the first Decode and later calls reuse
    // it.
    MidiDecoder(std::string font, int64_t maxSeconds) : font_(std::move(font)), maxSeconds_(maxSeconds) {}
    ~MidiDecoder() override {
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    bool Accepts(std::span<const uint8_t> b, std::string_view ext) const override {
        return Sound_IsMidi(b) || ExtensionIn(ext, {".mid", ".midi", ".rmi"});
    }

    bool Decode(std::span<const uint8_t> bytes, Pcm& out, std::string& error) override {
        // Checks the chunk layout first, so the player never receives chunks that run past the end
        // of the bytes.
        if (!Sound_IsMidi(bytes) || !ChunksFit(bytes)) {
            error = "not a standard MIDI file, or one cut short";
            return false;
        }
        if (!Start(error)) return false;
        fluid_player_t* player = new_fluid_player(synth_);
        if (!player) {
            error = "cannot start the MIDI player";
            return false;
        }
        bool ok = fluid_player_add_mem(player, bytes.data(), bytes.size()) == FLUID_OK &&
                  fluid_player_play(player) == FLUID_OK;
        if (ok) Render(player, out);
        fluid_player_stop(player);
        delete_fluid_player(player);
        // Resets the reused synthesiser so held notes and controller changes do not carry into the
        // next file.
        fluid_synth_system_reset(synth_);
        if (!ok) {
            error = "the MIDI file cannot be played";
        } else if (out.samples.empty()) {
            error = "the MIDI file plays nothing";
            ok = false;
        }
        return ok;
    }

  private:
    // Every chunk of a standard MIDI file lies within the file, and there is a track.
    static bool ChunksFit(std::span<const uint8_t> b) {
        if (!StartsWith(b, "MThd")) return true;  // RIFF-wrapped: left to the player
        size_t at = 0;
        bool track = false;
        // Walks 8-byte chunk headers, each a four-letter tag and a big-endian length. Fewer than 8
        // trailing bytes end the walk without error. e.g. a 6-byte MThd chunk moves at from 0 to
        // 14.
        while (at + 8 <= b.size()) {
            const uint32_t len = (uint32_t{b[at + 4]} << 24) | (uint32_t{b[at + 5]} << 16) |
                                 (uint32_t{b[at + 6]} << 8) | uint32_t{b[at + 7]};
            // Written as a subtraction because at + 8 <= size holds here, so a large len cannot
            // overflow the comparison.
            if (len > b.size() - at - 8) return false;
            track = track || StartsWith(b, "MTrk", at);
            at += 8 + len;
        }
        return track;
    }

    bool Start(std::string& error) {
        if (synth_) return true;
        if (font_.empty()) {
            error = "no sound font for MIDI is installed";
            return false;
        }
        // Silences every log level before the synthesiser is made, so loading the font prints
        // nothing.
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; level++) fluid_set_log_function(level, SilentLog, nullptr);
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
        // The player advances with the rendered samples, not the wall clock: rendering is
        // exact and as fast as the machine allows.
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        // Reverb and chorus keep state from one file to the next; without them every file
        // renders the same whatever was rendered before.
        fluid_settings_setint(settings_, "synth.reverb.active", 0);
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        synth_ = new_fluid_synth(settings_);
        // The final argument 1 resets presets on load. After a failure synth_ is null again, so
        // the next Decode tries again.
        if (!synth_ || fluid_synth_sfload(synth_, font_.c_str(), 1) == FLUID_FAILED) {
            error = "cannot load the sound font " + font_;
            if (synth_) delete_fluid_synth(synth_);
            synth_ = nullptr;
            return false;
        }
        return true;
    }

    void Render(fluid_player_t* player, Pcm& out) {
        // Output is always stereo at the synthesiser's rate, whatever the file holds.
        out = Pcm{kRate, 2, {}};
        constexpr int kChunk = 1024;
        // Float output rounded here: the synthesiser's own 16-bit output is dithered with a
        // running noise table, so the same file would not render the same twice.
        float fbuf[kChunk * 2];
        int16_t buf[kChunk * 2];
        auto write = [&] {
            // Left channel at even positions and right at odd ones of the same buffer, giving
            // interleaved stereo.
            fluid_synth_write_float(synth_, kChunk, fbuf, 0, 2, fbuf, 1, 2);
            for (int i = 0; i < kChunk * 2; i++)
                buf[i] = static_cast<int16_t>(std::lrint(std::clamp(fbuf[i] * 32768.0f, -32768.0f, 32767.0f)));
        };
        const int64_t maxFrames = maxSeconds_ * kRate;
        int64_t frames = 0;
        // Renders whole chunks, so the length rounds up to 1,024 frames and can pass maxFrames by
        // less than one chunk.
        while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && frames < maxFrames) {
            write();
            out.samples.insert(out.samples.end(), buf, buf + kChunk * 2);
            frames += kChunk;
        }
        // Let the last notes ring out (at most two seconds).
        for (int i = 0; i < 2 * kRate / kChunk; i++) {
            write();
            const bool silent = std::all_of(buf, buf + kChunk * 2, [](int16_t v) { return v == 0; });
            if (silent) break;
            out.samples.insert(out.samples.end(), buf, buf + kChunk * 2);
        }
    }

    static constexpr int kRate = 44100;
    std::string font_;
    int64_t maxSeconds_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

}  // namespace

bool Sound_IsMidi(std::span<const uint8_t> bytes) {
    // A bare standard MIDI file, or the RIFF RMID form that wraps one.
    return StartsWith(bytes, "MThd") || (StartsWith(bytes, "RIFF") && StartsWith(bytes, "RMID", 8));
}

std::string Sound_FindSoundFont() {
    // When the variable is set it decides alone: a path that does not exist gives an empty result
    // rather than falling back to the list.
    if (const char* env = std::getenv("BRINDLE_SOUNDFONT")) return std::filesystem::exists(env) ? env : "";
    for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"}) {
        std::error_code ec;
        // The first path that exists wins; the error_code overload keeps a filesystem error from
        // throwing.
        if (std::filesystem::exists(path, ec)) return path;
    }
    return {};
}

std::unique_ptr<Decoder> Decoder_Sndfile() {
    return std::make_unique<SndfileDecoder>();
}
std::unique_ptr<Decoder> Decoder_Mpg123() {
    return std::make_unique<Mpg123Decoder>();
}
std::unique_ptr<Decoder> Decoder_Midi(std::string soundFont, int64_t maxSeconds) {
    return std::make_unique<MidiDecoder>(std::move(soundFont), maxSeconds);
}

DecoderSet::DecoderSet(int64_t maxMidiSeconds) {
    // The order matters: Decode falls back on index 1, which must be the libsndfile decoder.
    decoders_.push_back(Decoder_Midi(Sound_FindSoundFont(), maxMidiSeconds));
    decoders_.push_back(Decoder_Sndfile());
    decoders_.push_back(Decoder_Mpg123());
}

DecoderSet::~DecoderSet() = default;

bool DecoderSet::Decode(std::span<const uint8_t> bytes, std::string_view extension, Pcm& out, std::string& error) {
    if (bytes.empty()) {
        error = "the sound has no data";
        return false;
    }
    // The bytes' own magic number decides first, the file extension second.
    for (auto& d : decoders_)
        if (d->Accepts(bytes, {})) return d->Decode(bytes, out, error);
    for (auto& d : decoders_)
        if (d->Accepts(bytes, extension)) return d->Decode(bytes, out, error);
    // Unknown bytes: libsndfile recognises the most formats by content.
    return decoders_[1]->Decode(bytes, out, error);
}

}  // namespace brindle::sound
