// A drum loop made from nothing but arithmetic, for the demo: a sine kick with
// a falling pitch, a snare of tone and noise, and short noise hats, on a
// sixteen-step pattern per bar.
#pragma once

#include "HsAudioFile.h"

namespace hostsim {

// [main thread] Stereo, `bars` bars of 4/4 at `tempo`, reproducible.
HsAudio makeDrumLoop(double sampleRate, double tempo, int bars);

} // namespace hostsim
