#include "HsSequenceTimeline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace hostsim {
namespace {

// Positions that meet a step or a beat only through rounding count as meeting it.
constexpr double kSlack = 1e-9;

// Far beyond any count a render reaches; keeps the conversion defined.
constexpr double kLargestCount = 4.0e18;

constexpr double kTickFrames = HsSequenceTimeline::kTickFrames;

// Passes of a host loop that stepsPlayed takes one by one, each at its own ticks.
constexpr std::size_t kMostPasses = 2048;

// Less than any step the plug-in reaches at a tick, more than the rounding of a position.
constexpr double kBeyondTick = 1e-3; // frames

long long wholeCount(double value) {
    return static_cast<long long>(std::clamp(std::floor(value + kSlack), -kLargestCount, kLargestCount));
}

long long tickIndex(double frame) {
    return static_cast<long long>(std::clamp(std::floor(frame / kTickFrames), 0.0, kLargestCount));
}

// The plug-in's free-running clock, as its tick runs it, in its own precision: a share
// of a step added at each tick a note is held, the pass started again from 0 where it
// reaches the loop bar's length; and a release hold of about a millisecond from each
// release, whose start and end also take the phase back to 0.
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

    void tick(bool held) {
        const float noNote = held ? 0.0f : 1.0f;
        if (noNote != noNotePrevious) {
            noNotePrevious = noNote;
            if (noNote == 1.0f) {
                hold = 1.0f;
                holdCount = 1.0f;
                holdStep = 1.0f / (ticksPerMs + 1e-18f);
            } else {
                holdCount -= holdStep;
                hold = 1.0f;
                if (holdCount < 0.0f) {
                    hold = 0.0f;
                }
            }
        } else if (holdCount > 0.0f) {
            holdCount -= holdStep;
            if (holdCount < 0.0f) {
                hold = 0.0f;
            }
        }
        phase += held ? perTick : 0.0f;
        if (!(phase < length)) {
            phase = 0.0f;
        }
        if (hold != holdPrevious) {
            holdPrevious = hold;
            phase = 0.0f;
        }
    }
};

} // namespace

HsSequenceTimeline::HsSequenceTimeline(const HsSequence& sequence, const HsPlotTiming& timing, double frames)
    : mSequence(sequence), mTiming(timing), mFrames(frames),
      mFramesPerBeat(timing.sampleRate * 60.0 / timing.tempo),
      mFramesPerStepBeat(sequence.freeRunning ? timing.sampleRate * 60.0 / timing.heldTempo() : mFramesPerBeat),
      mCountRate(sequence.stepsPerBeatHeld.value_or(static_cast<float>(sequence.stepsPerBeat))),
      mLooping(timing.loopStartBeats && timing.loopEndBeats && *timing.loopEndBeats > *timing.loopStartBeats) {
    mLoopFirst = std::clamp(sequence.loopFirst, 0, kSequenceStepCount - 1);
    mLoopLength = std::clamp(sequence.loopLast, mLoopFirst, kSequenceStepCount - 1) - mLoopFirst + 1;
    mMeterBeat = 4.0 / std::max(timing.meterDenominator, 1);
    mBarBeats = std::max(timing.meterNumerator, 1);
    if (sequence.freeRunning) {
        countFreeRunning();
    }
}

// The tick (its index) at which the plug-in takes a note or a note-off at `frame`: it
// counts the note's frames from the start of the block that brings it as from the block's
// first tick, and at each tick takes the notes due up to the tick after it, so a note on a
// later tick of its block is taken one tick early.
long long HsSequenceTimeline::noteTick(double frame) const {
    const auto& starts = mTiming.blockStarts;
    const auto after = std::upper_bound(starts.begin(), starts.end(), frame);
    const double size = std::max(mTiming.blockFrames, 1);
    const double block = starts.empty() ? std::floor(frame / size) * size
                         : after == starts.begin() ? 0.0
                                                   : *std::prev(after);
    const double first = HsSequenceTimeline::tickAtOrAfter(block);
    const double ticksOn = std::max(std::ceil((frame - block) / kTickFrames) - 1.0, 0.0);
    return tickIndex(first + ticksOn * kTickFrames);
}

// Notes released and pressed again within one tick leave the sequence running on.
void HsSequenceTimeline::countFreeRunning() {
    struct Held {
        long long on, off; // ticks
    };
    std::vector<Held> held;
    for (const HsFrameSpan& span : mTiming.notesHeld) {
        const long long on = noteTick(span.from);
        // A note held to the render's end is never released; a release past the end (of a
        // render cut short) still counts where the plug-in would take it.
        const long long off = span.to == mFrames ? LLONG_MAX : noteTick(span.to);
        if (off <= on) {
            continue;
        }
        if (!held.empty() && on <= held.back().off) {
            held.back().off = std::max(held.back().off, off);
        } else {
            held.push_back({on, off});
        }
    }
    const auto ticks = static_cast<long long>(std::ceil(std::max(mFrames, 0.0) / kTickFrames));
    for (const Held& h : held) {
        if (h.on < ticks) {
            mHeld.push_back({static_cast<double>(h.on) * kTickFrames,
                             std::min(static_cast<double>(std::min(h.off, ticks)) * kTickFrames, mFrames), 0.0});
        }
    }

    // The plug-in's figures: the samples per beat of the tempo it holds, the samples of a
    // step at the step rate it holds, and the share of a step in a tick, each in single
    // precision.
    FreeClock clock;
    const auto rate = static_cast<float>(mTiming.sampleRate);
    const auto samplesPerBeat = static_cast<float>(static_cast<double>(rate) * 60.0 / mTiming.heldTempo());
    const float samplesPerStep = samplesPerBeat / static_cast<float>(mCountRate);
    const float tickSeconds = static_cast<float>(kTickFrames) / rate;
    clock.perTick = rate / samplesPerStep * tickSeconds;
    clock.length = static_cast<float>(mLoopLength);
    clock.ticksPerMs = 0.001f * rate * (1.0f / static_cast<float>(kTickFrames));

    std::size_t next = 0;
    bool wasHeld = false;
    long long pass = 0;
    float lastPhase = 0.0f;
    for (long long t = 0; t < ticks; ++t) {
        while (next < held.size() && held[next].off <= t) {
            ++next;
        }
        const bool isHeld = next < held.size() && held[next].on <= t;
        if (clock.still(isHeld)) {
            t = (next < held.size() ? std::min(held[next].on, ticks) : ticks) - 1;
            continue;
        }
        clock.tick(isHeld);
        const double frame = static_cast<double>(t) * kTickFrames;
        if (!isHeld) {
            if (wasHeld) {
                mChanges.push_back({frame, 0, -1});
            }
            wasHeld = false;
            continue;
        }
        const auto inPass = static_cast<long long>(clock.phase);
        if (!wasHeld) {
            pass = 0;
        } else if (clock.phase < lastPhase) {
            ++pass;
        } else if (inPass == static_cast<long long>(lastPhase)) {
            lastPhase = clock.phase;
            continue;
        }
        wasHeld = true;
        lastPhase = clock.phase;
        mChanges.push_back({frame, pass * mLoopLength + inPass, mLoopFirst + static_cast<int>(inPass)});
    }
}

bool HsSequenceTimeline::runs() const { return mSequence.freeRunning ? !mHeld.empty() : mTiming.playing; }

bool HsSequenceTimeline::runsWithin(double from, double to) const {
    if (to <= from) {
        return false;
    }
    if (!mSequence.freeRunning) {
        return mTiming.playing;
    }
    return std::any_of(mHeld.begin(), mHeld.end(),
                       [&](const Stretch& held) { return held.from < to && held.to > from; });
}

// The transport moves on by the block and the plug-in by the frame; where the position
// reaches the loop's end it goes back to the loop's start, and a position that starts at
// or past the end is taken back into the loop as the host takes it.
double HsSequenceTimeline::positionAt(double frame) const {
    const double straight = mTiming.startBeats + frame / mFramesPerBeat;
    if (!mLooping || straight < *mTiming.loopEndBeats) {
        return straight;
    }
    const double first = *mTiming.loopStartBeats;
    return first + std::fmod(straight - first, *mTiming.loopEndBeats - first);
}

double HsSequenceTimeline::firstReturn() const {
    if (!mLooping || mSequence.freeRunning || !mTiming.playing) {
        return mFrames;
    }
    const double first = *mTiming.loopStartBeats, end = *mTiming.loopEndBeats, length = end - first;
    const double start = mTiming.startBeats;
    const double at = start < end ? end : first + (std::floor((start - first) / length) + 1.0) * length;
    return std::min(mFrames, (at - start) * mFramesPerBeat);
}

// The plug-in counts the steps of the song in 32 bits before it takes them into the loop bar.
int HsSequenceTimeline::stepOfCount(long long count) const {
    const auto wrapped = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::max(count, 0LL)));
    return mLoopFirst + static_cast<int>(wrapped % static_cast<std::uint32_t>(mLoopLength));
}

long long HsSequenceTimeline::countAt(double position) const { return wholeCount(position * mCountRate); }

// The host hands over its position in whole ticks of its own, cut short, and the plug-in
// meets it block by block: at a tick that falls on a step's very time its position lies
// within rounding of the step, mostly a hair behind it, and the step begins at the next
// tick. Only at the render's start and at a return does it read the place itself.
long long HsSequenceTimeline::countAtTick(double position, bool exact) const {
    position = std::max(position, 0.0);
    return exact ? countAt(position) : wholeCount(position * mCountRate - 2.0 * kSlack);
}

// Marks the steps of the counts [first, last]: all of the loop bar once they cover it.
void HsSequenceTimeline::markCounts(long long first, long long last, HsSteps& steps) const {
    for (long long s = first; s <= last && s - first < mLoopLength; ++s) {
        steps[static_cast<std::size_t>(stepOfCount(s))] = true;
    }
}

// A bar holds a whole number of the meter's beats, so the beats counted from each bar line
// are those counted from the song's start.
bool HsSequenceTimeline::onMeterBeat(double position) const {
    const double beats = position / mMeterBeat;
    return std::fabs(beats - std::round(beats)) < kSlack;
}

int HsSequenceTimeline::stepAt(double frame) const {
    if (mSequence.freeRunning) {
        const auto after = std::upper_bound(mChanges.begin(), mChanges.end(), frame,
                                            [](double f, const Change& change) { return f < change.frame; });
        return after == mChanges.begin() ? -1 : std::prev(after)->step;
    }
    if (!mTiming.playing) {
        return -1;
    }
    const double tick = HsSequenceTimeline::tickAtOrBefore(frame), position = positionAt(tick);
    return stepOfCount(countAtTick(position, tick <= 0.0 || (mLooping && position == *mTiming.loopStartBeats)));
}

bool HsSequenceTimeline::stretches(std::size_t limit, std::vector<Stretch>& out) const {
    out.clear();
    if (mSequence.freeRunning) {
        out = mHeld;
        return out.size() <= limit;
    }
    if (!mTiming.playing) {
        return true;
    }
    const double firstBack = firstReturn();
    out.push_back({0.0, firstBack, positionAt(0.0)});
    if (firstBack >= mFrames) {
        return true;
    }
    const double period = (*mTiming.loopEndBeats - *mTiming.loopStartBeats) * mFramesPerBeat;
    if ((mFrames - firstBack) / period > static_cast<double>(limit)) {
        return false;
    }
    for (double from = firstBack; from < mFrames; from += period) {
        out.push_back({from, std::min(from + period, mFrames), *mTiming.loopStartBeats});
    }
    return out.size() <= limit;
}

std::vector<HsSequenceTimeline::StepStart> HsSequenceTimeline::stepStarts(const std::vector<Stretch>& stretches) const {
    std::vector<StepStart> starts;
    if (mSequence.freeRunning) {
        for (const Stretch& stretch : stretches) {
            auto change = std::lower_bound(mChanges.begin(), mChanges.end(), stretch.from,
                                           [](const Change& c, double f) { return c.frame < f; });
            for (; change != mChanges.end() && change->frame < stretch.to; ++change) {
                if (change->step >= 0) {
                    starts.push_back({change->frame, change->count, change->step, false});
                }
            }
        }
        return starts;
    }
    const double perStep = mFramesPerBeat / mCountRate;
    for (const Stretch& stretch : stretches) {
        // The ticks that read this stretch's positions, and the count at each.
        const double first = HsSequenceTimeline::tickAtOrAfter(stretch.from);
        const double end = HsSequenceTimeline::tickAtOrAfter(stretch.to);
        const auto countOfTick = [&](double tick) {
            return countAtTick(stretch.position + (tick - stretch.from) / mFramesPerBeat, tick == stretch.from);
        };
        if (first >= end) {
            continue;
        }
        // A stretch after a return may begin inside a step: that step is played from the
        // stretch's first tick. The render's first step is listed only where it begins.
        const long long firstCount = countOfTick(first);
        const double firstBoundary =
            stretch.from + (static_cast<double>(firstCount) / mCountRate - stretch.position) * mFramesPerBeat;
        const bool begins = firstBoundary > stretch.from - kBeyondTick;
        if (stretch.from > 0.0 || begins) {
            starts.push_back({first, firstCount, stepOfCount(firstCount),
                              begins && onMeterBeat(static_cast<double>(firstCount) / mSequence.stepsPerBeat)});
        }
        // Each later step from the first tick that reaches it. Bounded as well, so that a
        // position too far out to count steps at ends the walk.
        const long long most = wholeCount((stretch.to - stretch.from) / perStep) + 2;
        for (long long s = firstCount + 1; s - firstCount <= most; ++s) {
            const double exact =
                stretch.from + (static_cast<double>(s) / mCountRate - stretch.position) * mFramesPerBeat;
            double tick = std::max(first, tickAtOrAfter(exact) - kTickFrames);
            while (tick < end && countOfTick(tick) < s) {
                tick += kTickFrames;
            }
            if (tick >= end) {
                break;
            }
            starts.push_back({tick, s, stepOfCount(s), onMeterBeat(static_cast<double>(s) / mSequence.stepsPerBeat)});
        }
    }
    return starts;
}

std::vector<HsSequenceTimeline::BeatStart> HsSequenceTimeline::beatStarts(const std::vector<Stretch>& stretches,
                                                                          bool beats) const {
    std::vector<BeatStart> starts;
    if (mSequence.freeRunning) {
        return starts;
    }
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const Stretch& stretch = stretches[i];
        // The last stretch takes in a beat on the render's very end.
        const double end = i + 1 == stretches.size() ? stretch.to + kSlack * mFramesPerBeat : stretch.to;
        // The meter's beats counted from the song's start; every N-th begins a bar.
        const long long every = beats ? 1 : mBarBeats;
        long long beat = wholeCount(std::ceil(stretch.position / (beats ? mMeterBeat : barLength()) - kSlack)) * every;
        const double units = (stretch.to - stretch.from) / (beats ? framesPerMeterBeat() : framesPerBar());
        for (long long most = wholeCount(units) + 2; most > 0; --most, beat += every) {
            const double position = static_cast<double>(beat) * mMeterBeat;
            const double frame = stretch.from + (position - stretch.position) * mFramesPerBeat;
            if (frame >= end) {
                break;
            }
            const long long inBar = (beat % mBarBeats + mBarBeats) % mBarBeats;
            starts.push_back({std::max(frame, stretch.from), inBar == 0, (beat - inBar) / mBarBeats});
        }
    }
    return starts;
}

// The steps the transport positions [from, to) play: all of the loop bar once the span
// covers it.
void HsSequenceTimeline::markPositions(double from, double to, HsSteps& steps) const {
    from = std::max(from, 0.0);
    if (to <= from) {
        return;
    }
    const long long first = countAt(from);
    markCounts(first, std::max(first, wholeCount(std::ceil(to * mCountRate - kSlack)) - 1), steps);
}

// The steps of the transport positions the frames [from, to) pass through.
HsSteps HsSequenceTimeline::transportStepsPlayed(double from, double to) const {
    HsSteps steps{};
    // Before the first return the position runs straight on; after it, every pass covers
    // the same stretch of the loop.
    const double firstBack = firstReturn();
    if (from < firstBack) {
        const double a = positionAt(from);
        markPositions(a, a + (std::min(to, firstBack) - from) / mFramesPerBeat, steps);
    }
    if (to > firstBack) {
        const double loopFirst = *mTiming.loopStartBeats, loopEnd = *mTiming.loopEndBeats;
        const double a = std::max(from, firstBack);
        const double start = positionAt(a), end = start + (to - a) / mFramesPerBeat;
        if (end - start >= loopEnd - loopFirst) {
            markPositions(loopFirst, loopEnd, steps);
        } else {
            markPositions(start, std::min(end, loopEnd), steps);
            markPositions(loopFirst, loopFirst + std::max(end - loopEnd, 0.0), steps);
        }
    }
    return steps;
}

HsSteps HsSequenceTimeline::stepsPlayed(double from, double to) const {
    HsSteps steps{};
    from = std::max(from, 0.0);
    to = std::min(to, mFrames);
    if (to <= from || !runs()) {
        return steps;
    }
    if (mSequence.freeRunning) {
        auto change = std::upper_bound(mChanges.begin(), mChanges.end(), from,
                                       [](double f, const Change& c) { return f < c.frame; });
        if (change != mChanges.begin()) {
            --change;
        }
        for (; change != mChanges.end() && change->frame < to; ++change) {
            if (change->step >= 0) {
                steps[static_cast<std::size_t>(change->step)] = true;
            }
        }
        return steps;
    }
    // The positions the plug-in reads: at the ticks from the one that plays at `from` to
    // the last before `to`. A step is longer than a tick, so none between them is skipped;
    // a tick reads the transport where it stands then, after a return or before it.
    const double firstTick = tickAtOrBefore(from), lastTick = tickAtOrBefore(std::nextafter(to, 0.0));
    std::vector<Stretch> passes;
    if (stretches(kMostPasses, passes)) {
        for (const Stretch& pass : passes) {
            const double a = std::max(firstTick, tickAtOrAfter(pass.from));
            const double b = std::min(lastTick, std::ceil(pass.to / kTickFrames) * kTickFrames - kTickFrames);
            if (a <= b) {
                const auto count = [&](double tick) {
                    return countAtTick(pass.position + (tick - pass.from) / mFramesPerBeat, tick == pass.from);
                };
                markCounts(count(a), count(b), steps);
            }
        }
        return steps;
    }
    // Passes too many to take one by one: what the frames pass through.
    return transportStepsPlayed(firstTick, lastTick + kBeyondTick);
}

bool HsSequenceTimeline::reachesZone(double from, double to) const {
    const auto& patterns = mSequence.patterns;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const double end = i + 1 < patterns.size() ? patterns[i + 1].frame : mFrames;
        const HsSteps played = stepsPlayed(std::max(patterns[i].frame, from), std::min(end, to));
        const auto p = static_cast<std::size_t>(std::clamp(patterns[i].pattern, 0, kSequencePatternCount - 1));
        for (const HsSequence::Lane& lane : mSequence.lanes) {
            for (int s = 0; s < kSequenceStepCount; ++s) {
                if (played[static_cast<std::size_t>(s)] && lane.zones[p][static_cast<std::size_t>(s)]) {
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace hostsim
