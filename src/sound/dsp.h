#pragma once
// The effects done on the sample's own PCM rather than in OpenAL Soft's mixer: gargle (amplitude
// modulation), the compressor with its gain, attack, release, threshold, ratio and look-ahead,
// and the reverb (the mixer's reverb costs more than all the sounds it serves). They run once
// when a sample's effects change, never per frame in the mixer.
#include "sound/decoders.h"
#include "sound/effects.h"

namespace brindle::sound {

void Dsp_Gargle(Pcm& pcm, const GargleParams& p);
void Dsp_Compressor(Pcm& pcm, const CompressorParams& p);
// Adds the reverb of the sound to it: input gain and reverb mix in dB, decay time in ms, and the
// high frequencies' share of that time. Like an effect on a playing buffer, the reverb ends with
// the sound; a looped sound (looped = true) carries the tail of its end into its start, as it
// does from the second time round.
void Dsp_Reverb(Pcm& pcm, const ReverbParams& p, bool looped);

}  // namespace brindle::sound
