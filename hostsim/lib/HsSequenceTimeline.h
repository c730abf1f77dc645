// Where the sequence of a render stood at each of its frames, as the plug-in
// counts it: it moves its step only at its control ticks of 64 frames, either
// from the host's transport position as it stands at the tick (which returns to
// the loop's start wherever it reaches the loop's end), or, free-running, by a
// fixed share of a step at every tick while a note is held, at the tempo the
// plug-in holds (not always the host's), starting each pass of the loop bar
// again from 0; through the loop bar, in the pattern the notes picked. The plot
// draws the steps and zones from it, and the notes ask it which steps played.
#pragma once

#include "HsSequence.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace hostsim {

class HsSequenceTimeline {
public:
    // The plug-in runs its sequence at control ticks of this many frames, the first at the
    // render's first frame; what it decides at a tick holds until the next.
    static constexpr double kTickFrames = 64.0;
    // The tick whose step plays at `frame`, and the first tick at or after it.
    static double tickAtOrBefore(double frame) { return std::floor(frame / kTickFrames) * kTickFrames; }
    static double tickAtOrAfter(double frame) { return std::ceil(frame / kTickFrames) * kTickFrames; }

    // [any thread] Over a render of `frames` frames.
    HsSequenceTimeline(const HsSequence& sequence, const HsPlotTiming& timing, double frames);

    // Whether the sequence runs at some time of the render: the transport plays, or a
    // note is held under a free-running sequence.
    bool runs() const;
    // The same within the frames [from, to).
    bool runsWithin(double from, double to) const;
    // Whether the host's loop sends the transport back within the render.
    bool loopReturns() const { return firstReturn() < mFrames; }
    // A beat here is a quarter note, as the sequence counts it, on the host's transport;
    // the host's meter has beats of its own, 4/D quarter notes each, N to a bar. A step
    // lasts a share of a beat: of the transport's, or, free-running, of the tempo the
    // plug-in holds.
    double framesPerBeat() const { return mFramesPerBeat; }
    double framesPerStep() const { return mFramesPerStepBeat / mSequence.stepsPerBeat; }
    double framesPerMeterBeat() const { return mFramesPerBeat * mMeterBeat; }
    double framesPerBar() const { return mFramesPerBeat * barLength(); }

    // The step (from 0) that plays at `frame`; -1 where the sequence stands still.
    int stepAt(double frame) const;

    // A stretch of frames [from, to) over which the transport runs on without a jump
    // (`position` is where it stands at `from`, in quarter notes), or, free-running, the
    // ticks over which the plug-in holds a note (`position` 0).
    struct Stretch {
        double from = 0.0;
        double to = 0.0;
        double position = 0.0;
    };
    // The stretches in order; false when there are more than `limit`, as under a host
    // loop shorter than the render divided by `limit`.
    bool stretches(std::size_t limit, std::vector<Stretch>& out) const;

    // Where the plug-in begins a step within a stretch (or the stretch begins within a
    // step): its count on the transport (free-running: from the note), the sequence step
    // it plays, and whether the step falls on a beat of the meter (never free-running:
    // the meter's beats lie on the transport, not on the note).
    struct StepStart {
        double frame = 0.0;
        long long count = 0;
        int step = 0;
        bool onBeat = false;
    };
    std::vector<StepStart> stepStarts(const std::vector<Stretch>& stretches) const;

    // Where a beat or a bar of the meter begins within a stretch, on the transport: the
    // meter's beats from each bar line, or the bars alone.
    struct BeatStart {
        double frame = 0.0;
        bool bar = false;
        long long barCount = 0; // the bar it begins (or lies in), from the song's start
    };
    std::vector<BeatStart> beatStarts(const std::vector<Stretch>& stretches, bool beats) const;

    // The steps that played in the frames [from, to).
    HsSteps stepsPlayed(double from, double to) const;
    // Whether a step that played in the frames [from, to) lay in a zone of a lane in the
    // pattern playing then.
    bool reachesZone(double from, double to) const;

private:
    double positionAt(double frame) const;
    // The first frame at which the host's loop sends the position back; the render's
    // end when it does not.
    double firstReturn() const;
    int stepOfCount(long long count) const;
    long long countAt(double position) const;
    long long countAtTick(double position, bool exact) const;
    void markCounts(long long first, long long last, HsSteps& steps) const;
    bool onMeterBeat(double position) const;
    double barLength() const { return mMeterBeat * static_cast<double>(mBarBeats); } // quarter notes
    void markPositions(double from, double to, HsSteps& steps) const;
    HsSteps transportStepsPlayed(double from, double to) const;
    long long noteTick(double frame) const;
    void countFreeRunning();

    const HsSequence& mSequence;
    const HsPlotTiming& mTiming;
    double mFrames;
    double mFramesPerBeat;
    double mFramesPerStepBeat; // the beat a step is a share of
    double mCountRate; // steps per quarter note, as the plug-in counts them
    bool mLooping;
    int mLoopFirst;
    int mLoopLength;
    double mMeterBeat;   // quarter notes
    long long mBarBeats; // meter beats

    // Free-running: the ticks at which the plug-in's step changes, in order; step -1
    // where no note is held.
    struct Change {
        double frame = 0.0;
        long long count = 0;
        int step = -1;
    };
    std::vector<Change> mChanges;
    std::vector<Stretch> mHeld;
};

} // namespace hostsim
