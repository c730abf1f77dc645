// The picture of a render (--plot): the input and the output waveform over the
// sequencer's step grid, with a row for each lane that is switched on and its
// steps marked, so that one sees which lane changed which part of the sound.
// Drawn with cairo into a PNG.
#pragma once

#include "HsAudioFile.h"

#include <array>
#include <string>
#include <vector>

namespace hostsim {

constexpr int kSequenceStepCount = 32;

// What the sequencer plays: its step rate, the loop bar, and the lanes that
// have zones in the pattern that plays (steps from 0).
struct HsSequence {
    struct Lane {
        std::string name;
        std::array<bool, kSequenceStepCount> on{};
    };
    double stepsPerBeat = 4.0;
    int loopFirst = 0;
    int loopLast = kSequenceStepCount - 1;
    std::vector<Lane> lanes;
};

// Where the render sits in musical time.
struct HsPlotTiming {
    double sampleRate = 44100.0;
    double tempo = 120.0;
    double startBeats = 0.0;
};

// The sequence step (from 0) that plays at `frame`, following the transport
// from `startBeats` through the loop bar.
int sequenceStepAt(double frame, const HsSequence& sequence, const HsPlotTiming& timing);

// [main thread] False, with the reason, when the PNG cannot be written. With
// no sequence the grid shows beats only.
bool drawPlot(const std::string& path, const HsAudio& input, const HsAudio& output, const HsSequence* sequence,
              const HsPlotTiming& timing, std::string* error);

} // namespace hostsim
