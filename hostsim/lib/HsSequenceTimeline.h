// Where the sequence of a render stood at each of its frames, as the plug-in
// counts it: it moves its step only at its control ticks of 64 frames. Following
// the transport, it reads the step from a song position of its own, which it moves
// frame by frame at the tempo it holds and brings to the host's at each block: at a
// block's start it jumps to the host's position where that lies more than half a
// beat away, and it ends the block a block's length at its own tempo past where the
// host's position stood at the block's start (inside the host's loop it goes back to
// the loop's start where it reaches the loop's end). At a tempo it takes that is the
// host's position; at one it does not take (or takes as 45 BPM) the sequence keeps
// the host's pace a stretch behind or ahead of it, or, where that stretch passes half
// a beat, starts each block where the host stands and moves at its own tempo from
// there. Free-running, it moves by a fixed share of a step at every tick while a
// note is held, at the tempo the plug-in holds, starting each pass of the loop bar
// again from 0; that phase moves on under a note also while the sequence follows the
// transport, and a state that takes over from another (a program loaded, an edit) goes
// on from it at its own step rate, back at the loop bar's first step at its first tick
// only where the phase lies at or past its loop bar's length. Through the loop bar, in
// the pattern the notes picked. Under swing the plug-in's lanes read each odd step late:
// its clock writes the step of every tick into a ring and reads an odd step back from
// the ring, the swing's delay in ticks behind, between two of its entries; the timeline
// reads the steps the same way, from the steps the clock wrote before its state took
// effect on. The plot draws the steps and zones from it, and the notes ask it which
// steps played.
#pragma once

#include "HsSequence.h"

#include <cmath>
#include <cstddef>
#include <utility>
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
    // The first frame of the render's audio block that holds `frame`, and the frame after its last.
    static std::pair<double, double> blockAround(const HsPlotTiming& timing, double frame);

    // [any thread] Over a render of `frames` frames, under `swing`. The state's clock takes
    // over at `from` (a tick's frame), after the state `earlier` (null: the render's first),
    // whose timeline must outlive it: the steps its clock wrote are the ones swing reads
    // back, and its free-running phase the one this state's goes on from.
    HsSequenceTimeline(const HsSequence& sequence, const HsPlotTiming& timing, double frames,
                       const HsSwing& swing = {}, const HsSequenceTimeline* earlier = nullptr, double from = 0.0);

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
    // The fewest frames between two ticks at which the plug-in's step changed (a step's
    // where it changed fewer than twice): where it jumps to the host's position, far fewer
    // than a step's, down to a tick.
    double shortestStep() const { return mShortestStep; }
    double framesPerMeterBeat() const { return mFramesPerBeat * mMeterBeat; }
    double framesPerBar() const { return mFramesPerBeat * barLength(); }

    // The step (from 0) that plays at `frame`; -1 where the sequence stands still. Before
    // the state's clock takes over, the earlier state's.
    int stepAt(double frame) const;
    // Where the plug-in's step stands at `frame`, as its window's play cursor shows it: the
    // step its lanes read, or, for the tick where swing reads an odd step between two
    // entries of its ring, a position between the two steps. Where the sequence stands
    // still, the step its clock holds there.
    float stepPositionAt(double frame) const;

    // Following the transport, the blocks after the first and those of them at whose start
    // the plug-in jumped to the host's position.
    struct Jumps {
        long long blocks = 0;
        long long jumped = 0;
    };
    Jumps jumps() const { return mJumps; }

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

    // Where the plug-in begins a step within a stretch, moving on to it or jumping into
    // it (the render's first step only where its position stands at the step's start):
    // its count on its song position (free-running: from the note), the sequence step it
    // plays, and whether the step falls on a beat of the meter within a tick of where the
    // transport passes that beat (never free-running: the meter's beats lie on the
    // transport, not on the note).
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

    // The pattern (from 0) the lanes read at the plug-in's tick at or before `frame`: one a
    // note picked from the tick the plug-in takes the note at, one automation or a state
    // picked from its first tick at or after the frame of the block that brought it.
    int patternAt(double frame) const;

    // The steps that played in the frames [from, to).
    HsSteps stepsPlayed(double from, double to) const;
    // Whether a step that played in the frames [from, to) lay in a zone of a lane in the
    // pattern playing then.
    bool reachesZone(double from, double to) const;

private:
    // The plug-in's free-running clock, in its own precision: the share of a step it adds
    // at each tick a note is held, its loop bar's length and its ticks a millisecond, and
    // what it keeps from tick to tick (the phase, and the release hold that follows a note).
    struct FreeClock {
        float perTick = 0.0f;
        float length = 1.0f;
        float ticksPerMs = 0.0f;
        float phase = 0.0f;
        float noNotePrevious = 0.0f;
        float hold = 0.0f;
        float holdCount = 0.0f;
        float holdStep = 0.0f;
        float holdPrevious = 0.0f;
        // Nothing moves at a tick without a note once the hold has run out.
        bool still(bool held) const { return !held && noNotePrevious == 1.0f && !(holdCount > 0.0f); }
        void tick(bool held);
    };
    // The ticks [on, off) over which a note is held.
    struct HeldTicks {
        long long on = 0;
        long long off = 0;
    };

    double positionAt(double frame) const;
    // The first frame at which the host's loop sends the position back; the render's
    // end when it does not.
    double firstReturn() const;
    bool onMeterBeat(double position) const;
    bool onTransportBeat(long long count, double frame, const Stretch& stretch) const;
    double barLength() const { return mMeterBeat * static_cast<double>(mBarBeats); } // quarter notes
    long long noteTick(double frame) const;
    std::vector<HeldTicks> heldTicks() const;
    // The clock as it stands before its tick `tick`: this state's from its first tick on,
    // before that the earlier ones'.
    FreeClock clockBefore(long long tick) const;
    // Runs `clock` through the ticks [from, to), calling visit(tick, held) after each that
    // moved it.
    template <class Visit>
    void runClock(FreeClock& clock, long long from, long long to, Visit visit) const;
    void countFreeRunning();
    void followTransport();
    // The state that played at `tick`: this one from its first tick, before that the earlier ones.
    const HsSequenceTimeline& playingAt(long long tick) const;
    // The step the plug-in's clock wrote into its swing ring at `tick`, by whichever state
    // played then: this one from its first tick, before that the earlier ones.
    float ringStepAt(long long tick) const;
    float ownRingStepAt(long long tick) const;
    float samplesPerStepHeld() const;
    void swing(const HsSwing& points);

    const HsSequence& mSequence;
    const HsPlotTiming& mTiming;
    double mFrames;
    double mFramesPerBeat;
    double mFramesPerStepBeat; // the beat a step is a share of
    float mCountRate; // steps per quarter note, as the plug-in counts them
    bool mLooping;
    int mLoopFirst;
    int mLoopLength;
    double mMeterBeat;   // quarter notes
    long long mBarBeats; // meter beats

    // The ticks at which the plug-in's step changes, in order: following the transport,
    // where its count on its song position changes; free-running, where it moves on in
    // the pass (count from the note) or stands (step -1, where no note is held).
    // Under swing, where the step the lanes read or the plug-in's position changes.
    struct Change {
        double frame = 0.0;
        long long count = 0;
        int step = -1;
        bool begins = true; // the step begins here (the render's first where it stands at its start)
        int clock = 0;      // the step the clock writes into the swing ring: `step`, where it stands the loop bar's first
        float position = 0.0f; // the step the lanes read and the window shows, swung
    };
    std::vector<Change> mChanges;
    // The changes before swing, where it acts: the steps the clock wrote.
    std::vector<Change> mUnswung;
    std::vector<Stretch> mHeld;
    std::vector<HeldTicks> mHeldTicks;
    double mShortestStep;
    const HsSequenceTimeline* mEarlier;
    double mFrom;
    long long mFirstTick = 0;
    FreeClock mClockStart; // as it stood before mFirstTick
    bool mSwung = false;
    Jumps mJumps;
};

} // namespace hostsim
