// The picture of a render (--plot): the input and the output waveform over the
// sequencer's step grid, with a row for each lane that played and its zones lit
// where they played, so that one sees which lane changed which part of the
// sound. Drawn with cairo into a PNG.
#pragma once

#include "HsAudioFile.h"
#include "HsPlotWriter.h"
#include "HsSequence.h"

#include <string>
#include <vector>

namespace hostsim {

// The sequence step (from 0) that plays at `frame`: following the transport
// from `startBeats` through the host's loop and the loop bar, or,
// free-running, counted from the start of the held note; -1 where the
// sequence stands still.
int sequenceStepAt(double frame, const HsSequence& sequence, const HsPlotTiming& timing);

// [main thread] False, with the reason, when the PNG cannot be written. Each
// pixel column of a wave draws the smallest and largest sample it covers, over
// a pale grid of the steps, beats and bars (at the host's meter) the transport
// passed, which follows each return of the host's loop. With no sequence the
// grid shows beats and bars only. Where steps lie closer than a few pixels the
// grid gives way to beats or bars, and labels are thinned to what fits;
// `labels` (when given) receives every text drawn.
bool drawPlot(const std::string& path, const HsAudio& input, const HsAudio& output, const HsSequence* sequence,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels = nullptr);

} // namespace hostsim
