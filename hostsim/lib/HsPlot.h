// The picture of a render (--plot): the input and the output waveform over the
// sequencer's step grid, with a row for each lane that played and its zones lit
// where they played, so that one sees which lane changed which part of the
// sound. Drawn with cairo into a PNG.
#pragma once

#include "HsAudioFile.h"
#include "HsPlotWriter.h"
#include "HsSequence.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

// The sequence step (from 0) that plays at `frame`: following the transport
// from `startBeats` through the host's loop and the loop bar, or,
// free-running, counted from the start of the held note; -1 where the
// sequence stands still.
int sequenceStepAt(double frame, const HsSequence& sequence, const HsPlotTiming& timing);

// A wave of the plot: the smallest and largest sample of every channel over each
// pixel column, gathered a block at a time as the render runs, so that the plot
// of a render of any length holds two numbers a column.
class HsPlotWave {
public:
    // [main thread] Over a render of `frames` frames.
    explicit HsPlotWave(std::int64_t frames);

    // [main thread] `count` channels of `n` frames from frame `position`; what lies
    // past the render is left out.
    void add(const float* const* channels, std::size_t count, std::int64_t position, std::int64_t n);
    // [main thread] The whole of `audio`, from its first frame.
    void add(const HsAudio& audio);

    std::int64_t frames() const { return mFrames; }
    int columns() const { return static_cast<int>(mLow.size()); }
    float low(int column) const { return mLow[static_cast<std::size_t>(column)]; }
    float high(int column) const { return mHigh[static_cast<std::size_t>(column)]; }

private:
    std::int64_t from(int column) const;
    std::int64_t to(int column) const;

    std::int64_t mFrames;
    std::vector<float> mLow, mHigh;
    int mNext = 0; // where the next block's columns are looked for
};

// [main thread] Into the output's new file (put in place by its owner); false, with
// the reason, when the PNG cannot be written. Each
// pixel column of a wave draws the smallest and largest sample it covers, over
// a pale grid of the steps, beats and bars (at the host's meter) the transport
// passed, which follows each return of the host's loop. With no sequence the
// grid shows beats and bars only. Where steps lie closer than a few pixels the
// grid gives way to beats or bars, and labels are thinned to what fits;
// `labels` (when given) receives every text drawn.
bool drawPlot(HsPendingFile& file, const HsPlotWave& input, const HsPlotWave& output, const HsSequence* sequence,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels = nullptr);
// [main thread] The same for a render whose effect changed its state as it went: each
// state draws its steps and lights its lanes where it played, none while the host bypassed
// the plug-in; `spans` empty: no sequence.
bool drawPlot(HsPendingFile& file, const HsPlotWave& input, const HsPlotWave& output, const HsStateSpans& spans,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels = nullptr);
// [main thread] The same of two whole waves, over the longer, put in place at `path`.
bool drawPlot(const std::string& path, const HsAudio& input, const HsAudio& output, const HsSequence* sequence,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels = nullptr);
bool drawPlot(const std::string& path, const HsAudio& input, const HsAudio& output, const HsStateSpans& spans,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels = nullptr);

} // namespace hostsim
