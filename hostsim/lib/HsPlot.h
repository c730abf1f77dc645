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
        // The lane's switch is On, so that its zones switch its effect in.
        bool running = true;
        // Why the effect it switches in changes nothing, with the way out; empty when
        // nothing keeps it from being heard.
        std::string unheard;
    };
    // A lane with zones in a pattern that did not play.
    struct Elsewhere {
        std::string name;
        int pattern = 0;       // its first pattern with zones, from 0
        std::string howToPick; // how a run plays that pattern
    };
    int pattern = 0; // the pattern that plays at the end, from 0
    // Filled only when no pattern that played holds a zone.
    std::vector<Elsewhere> elsewhere;
    double stepsPerBeat = 4.0;
    int loopFirst = 0;
    int loopLast = kSequenceStepCount - 1;
    // Free-running: the sequence starts from the loop bar's first step when a
    // MIDI note is pressed and advances only while one is held; otherwise it
    // follows the host's song position.
    bool freeRunning = false;
    std::vector<Lane> lanes;
};

// A MIDI message as sent: status and two data bytes.
using HsMidiMessage = std::array<unsigned char, 3>;

// A span of frames [from, to).
struct HsFrameSpan {
    double from = 0.0;
    double to = 0.0;
};

// Where the render sits in musical time.
struct HsPlotTiming {
    double sampleRate = 44100.0;
    double tempo = 120.0;
    double startBeats = 0.0;
    std::vector<HsFrameSpan> notesHeld; // where a MIDI note is held, in order
};

// The sequence step (from 0) that plays at `frame`: following the transport
// from `startBeats` through the loop bar, or, free-running, counted from the
// start of the held note; -1 where a free-running sequence stands still.
int sequenceStepAt(double frame, const HsSequence& sequence, const HsPlotTiming& timing);

// A text of the plot and the box it covers, in pixels.
struct HsPlotLabel {
    std::string text;
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

// [main thread] False, with the reason, when the PNG cannot be written. Each
// pixel column of a wave draws the smallest and largest sample it covers, over
// a pale grid. With no sequence the grid shows beats only. Where steps lie
// closer than a few pixels the grid gives way to beats or bars, and labels are
// thinned to what fits; `labels` (when given) receives every text drawn.
bool drawPlot(const std::string& path, const HsAudio& input, const HsAudio& output, const HsSequence* sequence,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels = nullptr);

} // namespace hostsim
