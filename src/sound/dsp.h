#pragma once
// The effects OpenAL Soft's EFX cannot shape as games expect, done on the sample's own PCM: gargle
// (amplitude modulation) and the compressor with its gain, attack, release, threshold, ratio and
// look-ahead. They run once when a sample's effects change, never per frame in the mixer.
#include "sound/decoders.h"
#include "sound/effects.h"

namespace brindle::sound {

void Dsp_Gargle(Pcm& pcm, const GargleParams& p);
void Dsp_Compressor(Pcm& pcm, const CompressorParams& p);

}  // namespace brindle::sound
