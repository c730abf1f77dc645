// Plain loops over the frames of a block: the engine's (staging the input, mixing the
// chain's output with the dry input, the scans of the silence test and the DC blocker)
// and a fixed gain per channel that effects apply. Each is built twice, for the build's baseline and with AVX2, and the
// processor way in force (KxProcessorWay.h) chooses one when the library loads; the arithmetic is the same
// sample for sample, so the output is the same bits either way.
#pragma once

#include "KxProcessorWay.h"

#include <cstdint>

// [audio thread] True when a sample of either channel is at or above `threshold` in
// magnitude (a NaN never is).
bool kxAnyAtOrAbove(const float* left, const float* right, int frames, float threshold);

// [audio thread] The host's input, made finite (a non-finite sample enters as 0: it
// would stay in every recursive filter for good), into the wet and dry staging of both
// channels, and the louder of the two into `louder`. No array may overlap another.
void kxStageCopies(const float* inL, const float* inR, float* wetL, float* wetR, float* dryL, float* dryR,
                   float* louder, int frames);

// [audio thread] out[k] = (0 + wet[k] × wetGain) + dry[k] × dryGain: a frame's wet share,
// then its dry share, onto the +0 it starts from.
void kxMixShares(float* out, const float* wet, const float* dry, float wetGain, float dryGain, int frames);

// [audio thread] left[i] × factorL and right[i] × factorR in place; the two may be one
// buffer, which then takes both factors.
void kxScaleChannels(float* left, float* right, int frames, float factorL, float factorR);

// [audio thread] The bits of every sample's magnitude ORed: at or above each of them,
// so that a bound it stays below holds for every sample.
std::uint32_t kxMagnitudesOred(const float* x, int frames);

// [any thread] The way the loops above were built for, read from the table they run
// from: baseline, or AVX2 (which the AVX-512 way runs too).
KxProcessorWay kxFrameLoopsWay();
