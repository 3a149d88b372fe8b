#pragma once
// Decoders turn the bytes of a sound file into PCM frames. Each library sits behind one small
// interface (bytes in, frames out), so wave files, MP3 and MIDI are interchangeable and can be
// tested without an audio device. Decoding never throws and never trusts the bytes: a file that
// cannot be read gives an error text, and a decoded sound is capped in length.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::sound {

// Interleaved 16-bit PCM with one or two channels.
struct Pcm {
    int32_t rate = 44100;
    int32_t channels = 1;
    std::vector<int16_t> samples;
    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// The longest sound decoded, in seconds; longer files are cut (with a note in the trace log).
constexpr int64_t kMaxDecodedSeconds = 15 * 60;

class Decoder {
  public:
    virtual ~Decoder() = default;
    // True when the bytes look like this decoder's format, or (extension given) the extension is one
    // of its own.
    virtual bool Accepts(std::span<const uint8_t> bytes, std::string_view extension) const = 0;
    // False with a reason when the bytes cannot be decoded.
    virtual bool Decode(std::span<const uint8_t> bytes, Pcm& out, std::string& error) = 0;
};

std::unique_ptr<Decoder> Decoder_Sndfile();  // wave, AIFF, FLAC, Ogg Vorbis ... (libsndfile)
std::unique_ptr<Decoder> Decoder_Mpg123();   // MP3 (libmpg123)
// MIDI through FluidSynth with a General MIDI sound font found at run time; without a font every
// MIDI file fails to decode with the reason "no sound font". A few bytes of MIDI can ask for the
// longest sound, so maxSeconds may lower that bound (the fuzzer does, to stay fast).
std::unique_ptr<Decoder> Decoder_Midi(std::string soundFont, int64_t maxSeconds = kMaxDecodedSeconds);

// The sound font for MIDI: $BRINDLE_SOUNDFONT, else the first General MIDI font installed in the
// usual places; empty when there is none.
std::string Sound_FindSoundFont();

// Every decoder, asked in turn.
class DecoderSet {
  public:
    explicit DecoderSet(int64_t maxMidiSeconds = kMaxDecodedSeconds);
    ~DecoderSet();
    // Decodes with the first decoder that accepts the bytes, else with each in turn.
    bool Decode(std::span<const uint8_t> bytes, std::string_view extension, Pcm& out, std::string& error);

  private:
    std::vector<std::unique_ptr<Decoder>> decoders_;
};

// Whether the bytes are a standard MIDI file.
bool Sound_IsMidi(std::span<const uint8_t> bytes);

}  // namespace brindle::sound
