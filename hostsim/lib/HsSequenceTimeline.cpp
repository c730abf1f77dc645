#include "HsSequenceTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hostsim {
namespace {

// Positions that meet a step or a beat only through rounding count as meeting it.
constexpr double kSlack = 1e-9;

// Far beyond any count a render reaches; keeps the conversion defined.
constexpr double kLargestCount = 4.0e18;

long long wholeCount(double value) {
    return static_cast<long long>(std::clamp(std::floor(value + kSlack), -kLargestCount, kLargestCount));
}

} // namespace

HsSequenceTimeline::HsSequenceTimeline(const HsSequence& sequence, const HsPlotTiming& timing, double frames)
    : mSequence(sequence), mTiming(timing), mFrames(frames),
      mFramesPerBeat(timing.sampleRate * 60.0 / timing.tempo),
      mLooping(timing.loopStartBeats && timing.loopEndBeats && *timing.loopEndBeats > *timing.loopStartBeats) {
    mLoopFirst = std::clamp(sequence.loopFirst, 0, kSequenceStepCount - 1);
    mLoopLength = std::clamp(sequence.loopLast, mLoopFirst, kSequenceStepCount - 1) - mLoopFirst + 1;
    mMeterBeat = 4.0 / std::max(timing.meterDenominator, 1);
    mBarBeats = std::max(timing.meterNumerator, 1);
}

bool HsSequenceTimeline::runs() const {
    return mSequence.freeRunning ? !mTiming.notesHeld.empty() : mTiming.playing;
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

long long HsSequenceTimeline::countAt(double position) const {
    return wholeCount(position * mSequence.stepsPerBeat);
}

// A bar holds a whole number of the meter's beats, so the beats counted from each bar line
// are those counted from the song's start.
bool HsSequenceTimeline::onMeterBeat(double position) const {
    const double beats = position / mMeterBeat;
    return std::fabs(beats - std::round(beats)) < kSlack;
}

int HsSequenceTimeline::stepAt(double frame) const {
    if (mSequence.freeRunning) {
        const auto held = std::find_if(mTiming.notesHeld.begin(), mTiming.notesHeld.end(),
                                       [frame](const HsFrameSpan& span) { return frame >= span.from && frame < span.to; });
        if (held == mTiming.notesHeld.end()) {
            return -1;
        }
        const long long count = wholeCount((frame - held->from) / framesPerStep());
        return mLoopFirst + static_cast<int>(count % mLoopLength);
    }
    if (!mTiming.playing) {
        return -1;
    }
    return stepOfCount(countAt(std::max(positionAt(frame), 0.0)));
}

bool HsSequenceTimeline::stretches(std::size_t limit, std::vector<Stretch>& out) const {
    out.clear();
    if (mSequence.freeRunning) {
        for (const HsFrameSpan& held : mTiming.notesHeld) {
            if (held.from < mFrames) {
                out.push_back({held.from, std::min(held.to, mFrames), 0.0});
            }
        }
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
    const double perStep = framesPerStep();
    for (const Stretch& stretch : stretches) {
        if (mSequence.freeRunning) {
            for (long long k = 0;; ++k) {
                const double frame = stretch.from + static_cast<double>(k) * perStep;
                if (frame >= stretch.to) {
                    break;
                }
                starts.push_back({frame, k, mLoopFirst + static_cast<int>(k % mLoopLength), false});
            }
            continue;
        }
        // A stretch after a return may begin inside a step: that step is played from there.
        const long long first = wholeCount(std::ceil(stretch.position * mSequence.stepsPerBeat - kSlack));
        if (stretch.from > 0.0 && static_cast<double>(first) / mSequence.stepsPerBeat > stretch.position + kSlack) {
            starts.push_back({stretch.from, countAt(stretch.position), stepOfCount(countAt(stretch.position)), false});
        }
        // Bounded as well, so that a position too far out to count steps at ends the walk.
        const long long most = wholeCount((stretch.to - stretch.from) / perStep) + 2;
        for (long long s = first; s - first < most; ++s) {
            const double position = static_cast<double>(s) / mSequence.stepsPerBeat;
            const double frame = stretch.from + (position - stretch.position) * mFramesPerBeat;
            if (frame >= stretch.to) {
                break;
            }
            starts.push_back({frame, s, stepOfCount(s), onMeterBeat(position)});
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
    const long long last = std::max(first, wholeCount(std::ceil(to * mSequence.stepsPerBeat - kSlack)) - 1);
    for (long long s = first; s <= last && s - first < mLoopLength; ++s) {
        steps[static_cast<std::size_t>(stepOfCount(s))] = true;
    }
}

HsSteps HsSequenceTimeline::stepsPlayed(double from, double to) const {
    HsSteps steps{};
    from = std::max(from, 0.0);
    to = std::min(to, mFrames);
    if (to <= from || !runs()) {
        return steps;
    }
    if (mSequence.freeRunning) {
        for (const HsFrameSpan& held : mTiming.notesHeld) {
            const double a = std::max(from, held.from), b = std::min(to, held.to);
            if (b <= a) {
                continue;
            }
            const long long first = wholeCount((a - held.from) / framesPerStep());
            const long long last = std::max(first, wholeCount(std::ceil((b - held.from) / framesPerStep() - kSlack)) - 1);
            for (long long k = first; k <= last && k - first < mLoopLength; ++k) {
                steps[static_cast<std::size_t>(mLoopFirst + static_cast<int>(k % mLoopLength))] = true;
            }
        }
        return steps;
    }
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

bool HsSequenceTimeline::reachesZone() const {
    const auto& patterns = mSequence.patterns;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const double to = i + 1 < patterns.size() ? patterns[i + 1].frame : mFrames;
        const HsSteps played = stepsPlayed(patterns[i].frame, to);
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
