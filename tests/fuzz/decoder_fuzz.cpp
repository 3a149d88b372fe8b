// libFuzzer target for the sound decoders' entry point: any bytes, under each extension, must
// decode or fail with a reason; never crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sound/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A few bytes of MIDI may ask for the longest sound (15 minutes); rendering that much for
    // many inputs would leave no time for anything else, so MIDI stops after one second here.
    // The file is read whole before it plays, and our rendering and its cut run the same code
    // after one second as after ten; ten seconds spent most of the target's time rendering.
    static brindle::sound::DecoderSet decoders(1);
    if (size == 0) return 0;
    // The first byte picks the extension the bytes claim to have.
    static const char* const kExtensions[] = {".wav", ".mp3", ".mid", ".ogg", ""};
    const char* ext = kExtensions[data[0] % 5];
    brindle::sound::Pcm pcm;
    std::string error;
    decoders.Decode(std::span<const uint8_t>(data + 1, size - 1), ext, pcm, error);
    return 0;
}
