#include "HsSequenceTimeline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace hostsim {
namespace {

// Positions that meet a step or a beat only through rounding count as meeting it.
constexpr double kSlack = 1e-9;

// Far beyond any count a render reaches; keeps the conversion defined.
constexpr double kLargestCount = 4.0e18;

constexpr double kTickFrames = HsSequenceTimeline::kTickFrames;

// Less than any step the plug-in reaches at a tick, more than the rounding of a position.
constexpr double kBeyondTick = 1e-3; // frames

// The host's transport as hostsim runs it: a position in ticks of a quarter note, handed
// over in whole ticks, with the loop's ends in whole ticks converted back at the host
// binding's factor.
constexpr double kHostTicksPerQuarter = 960000.0;
constexpr double kQuartersPerHostTick = 1.0416666666666667e-06;

// The plug-in's reading of the host's time: a position further from its own than this
// (beats) is jumped to; one just past the loop's end counts as the host's wrap; one beyond
// the farthest is no position at all.
constexpr double kResyncDistance = 0.5;
constexpr double kWrapTolerance = 0.15;
constexpr double kFarthestPosition = 1e9;

long long wholeCount(double value) {
    return static_cast<long long>(std::clamp(std::floor(value + kSlack), -kLargestCount, kLargestCount));
}

long long tickIndex(double frame) {
    return static_cast<long long>(std::clamp(std::floor(frame / kTickFrames), 0.0, kLargestCount));
}

// The plug-in's count of steps at a song position: cut towards zero, held within 64 bits.
long long countAtPosition(float stepsPerBeat, double position) {
    const double count = static_cast<double>(stepsPerBeat) * position;
    if (std::isnan(count)) {
        return 0;
    }
    constexpr double lo = static_cast<double>(std::numeric_limits<long long>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<long long>::max());
    return count <= lo ? std::numeric_limits<long long>::min()
           : count >= hi ? std::numeric_limits<long long>::max()
                         : static_cast<long long>(count);
}

// The render's blocks in order, each as its first frame and the frame after its last.
template <class Visit>
void forEachBlock(const HsPlotTiming& timing, long long frames, Visit visit) {
    const std::size_t runs = timing.blockRuns.size();
    for (std::size_t r = 0; r <= runs; ++r) {
        const long long from = r == 0 ? 0 : static_cast<long long>(timing.blockRuns[r - 1].from);
        const long long size = std::max(r == 0 ? timing.blockFrames : timing.blockRuns[r - 1].frames, 1);
        const long long end = std::min(frames, r < runs ? static_cast<long long>(timing.blockRuns[r].from) : frames);
        for (long long block = std::max(from, 0LL); block < end; block += size) {
            visit(block, std::min(block + size, end));
        }
    }
}

} // namespace

// As the plug-in's tick runs its clock: a share of a step added at each tick a note is held,
// the pass started again from 0 where it reaches the loop bar's length; and a release hold of
// about a millisecond from each release, whose start and end also take the phase back to 0.
void HsSequenceTimeline::FreeClock::tick(bool held) {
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

HsSequenceTimeline::HsSequenceTimeline(const HsSequence& sequence, const HsPlotTiming& timing, double frames,
                                       const HsSwing& swing, const HsSequenceTimeline* earlier, double from)
    : mSequence(sequence), mTiming(timing), mFrames(frames),
      mFramesPerBeat(timing.sampleRate * 60.0 / timing.tempo),
      mFramesPerStepBeat(sequence.freeRunning ? timing.pluginRate() * 60.0 / timing.heldTempo() : mFramesPerBeat),
      mCountRate(sequence.stepsPerBeatHeld.value_or(static_cast<float>(sequence.stepsPerBeat))),
      mLooping(timing.loopStartBeats && timing.loopEndBeats && *timing.loopEndBeats > *timing.loopStartBeats),
      mEarlier(earlier), mFrom(from) {
    mLoopFirst = std::clamp(sequence.loopFirst, 0, kSequenceStepCount - 1);
    mLoopLength = std::clamp(sequence.loopLast, mLoopFirst, kSequenceStepCount - 1) - mLoopFirst + 1;
    mMeterBeat = 4.0 / std::max(timing.meterDenominator, 1);
    mBarBeats = std::max(timing.meterNumerator, 1);
    // The clock runs on under a new state at its figures: the step rate and loop bar it
    // holds, the tempo and rate the plug-in holds.
    mHeldTicks = heldTicks();
    const auto rate = static_cast<float>(mTiming.pluginRate());
    if (earlier != nullptr) {
        mFirstTick = static_cast<long long>(std::clamp(std::ceil(from / kTickFrames), 0.0, kLargestCount));
        mClockStart = earlier->clockBefore(mFirstTick);
    }
    mClockStart.perTick = rate / samplesPerStepHeld() * (static_cast<float>(kTickFrames) / rate);
    mClockStart.length = static_cast<float>(mLoopLength);
    mClockStart.ticksPerMs = pluginTicksPerMs(rate);
    if (sequence.freeRunning) {
        countFreeRunning();
    } else {
        followTransport();
    }
    if (std::any_of(swing.begin(), swing.end(), [](const HsSwingPoint& point) { return point.amount > 0.0f; })) {
        mUnswung = std::move(mChanges);
        mChanges.clear();
        this->swing(swing);
    }
    // Between the changes of the step, not those of the swung position alone.
    mShortestStep = framesPerStep();
    std::size_t steps = 0;
    double previous = 0.0, shortest = mFrames;
    for (std::size_t i = 0; i < mChanges.size(); ++i) {
        if (i > 0 && mChanges[i].step == mChanges[i - 1].step && mChanges[i].count == mChanges[i - 1].count) {
            continue;
        }
        if (steps++ > 0) {
            shortest = std::min(shortest, std::max(mChanges[i].frame - previous, kTickFrames));
        }
        previous = mChanges[i].frame;
    }
    if (steps >= 2) {
        mShortestStep = shortest;
    }
}

// The plug-in's samples of a step, at the tempo and the step rate it holds, in its single
// precision.
float HsSequenceTimeline::samplesPerStepHeld() const {
    const auto rate = static_cast<float>(mTiming.pluginRate());
    const auto samplesPerBeat = static_cast<float>(static_cast<double>(rate) * 60.0 / mTiming.heldTempo());
    return samplesPerBeat / mCountRate;
}

float HsSequenceTimeline::ownRingStepAt(long long tick) const {
    const std::vector<Change>& written = mSwung ? mUnswung : mChanges;
    const double frame = static_cast<double>(tick) * kTickFrames;
    const auto after = std::upper_bound(written.begin(), written.end(), frame,
                                        [](double f, const Change& change) { return f < change.frame; });
    return static_cast<float>(after == written.begin() ? mLoopFirst : std::prev(after)->clock);
}

const HsSequenceTimeline& HsSequenceTimeline::playingAt(long long tick) const {
    const HsSequenceTimeline* timeline = this;
    while (timeline->mEarlier != nullptr && static_cast<double>(tick) * kTickFrames < timeline->mFrom) {
        timeline = timeline->mEarlier;
    }
    return *timeline;
}

float HsSequenceTimeline::ringStepAt(long long tick) const { return playingAt(tick).ownRingStepAt(tick); }

// The plug-in's swing, tick by tick, in its own precision: its clock writes the step of
// each tick into a ring of entries (as many as its rate factor gives at 44.1 kHz, zero
// before the render) and, for an odd step, reads the step back the delay's ticks behind
// (no further back than the ring holds), between the entry there and the one before it.
// The delay is the swing's amount of a step's samples, in ticks of two.
void HsSequenceTimeline::swing(const HsSwing& points) {
    mSwung = true;
    const auto rate = static_cast<float>(mTiming.pluginRate());
    const float rateFactor = 2.2675737e-5f * rate;
    const int ringSize = static_cast<int>(rateFactor * 44100.0f);
    const float samplesPerStep = samplesPerStepHeld();
    const float twoTicks = static_cast<float>(kTickFrames) + static_cast<float>(kTickFrames);
    // A program load clears the ring: what was written before it reads 0.
    const std::vector<double>& cleared = mTiming.memoryCleared;
    double clearedAt = 0.0;
    const auto entry = [&](long long tick) {
        return tick < 0 || static_cast<double>(tick) * kTickFrames < clearedAt ? 0.0f : ringStepAt(tick);
    };
    const auto ticks = static_cast<long long>(std::ceil(std::max(mFrames, 0.0) / kTickFrames));
    std::size_t counted = 0, point = 0, clear = 0;
    float amount = points.front().amount;
    // A free-running state after another counts its steps from its first tick on.
    for (long long t = mSequence.freeRunning ? mFirstTick : 0; t < ticks; ++t) {
        const double frame = static_cast<double>(t) * kTickFrames;
        while (counted < mUnswung.size() && mUnswung[counted].frame <= frame) {
            ++counted;
        }
        while (point < points.size() && points[point].frame <= frame) {
            amount = points[point++].amount;
        }
        while (clear < cleared.size() && cleared[clear] <= frame) {
            clearedAt = cleared[clear++];
        }
        const Change* now = counted > 0 ? &mUnswung[counted - 1] : nullptr;
        const int clock = now != nullptr ? now->clock : mLoopFirst;
        float position = static_cast<float>(clock);
        if ((clock & 1) != 0 && ringSize > 0) {
            const float delay = amount * samplesPerStep / twoTicks;
            const float d = delay > 0.0f ? std::fmin(delay, static_cast<float>(ringSize - 1)) : 0.0f;
            const int whole = static_cast<int>(d);
            const float r = entry(t - whole);
            // The entry before the oldest the ring holds is the one this tick wrote.
            const float o = whole + 1 >= ringSize ? position : entry(t - whole - 1);
            position = o + (r - o) * (1.0f - (d - static_cast<float>(whole)));
        }
        // Where the sequence stands, no step plays; a step read back is the one of its count
        // the pass before.
        const int step = now == nullptr || now->step < 0
                             ? -1
                             : std::clamp(static_cast<int>(position), 0, kSequenceStepCount - 1);
        long long count = now != nullptr ? now->count : 0;
        if (step >= 0 && step != now->step) {
            count -= ((now->step - step) % mLoopLength + mLoopLength) % mLoopLength;
        }
        if (!mChanges.empty() && mChanges.back().step == step && mChanges.back().count == count &&
            mChanges.back().position == position) {
            continue;
        }
        const bool begins = mChanges.empty()
                                ? now != nullptr && now->begins && now->frame == frame && position == now->position
                                : mChanges.back().step != step || mChanges.back().count != count;
        mChanges.push_back({frame, count, step, begins, clock, position});
    }
}

// The tick (its index) at which the plug-in takes a note or a note-off at `frame`: it
// counts the note's frames from the first tick of the block that brings it (a note before
// that tick is taken there), and at each tick takes the notes due up to the tick after it,
// so a note past that tick is taken at the last tick before it. A note that waited behind a
// program load comes at the frame that load ended before (HsTimedMidi), a block's first:
// the plug-in takes it at that block's first tick.
std::pair<double, double> HsSequenceTimeline::blockAround(const HsPlotTiming& timing, double frame) {
    const auto& runs = timing.blockRuns;
    const auto run = std::upper_bound(runs.begin(), runs.end(), frame,
                                      [](double f, const HsBlockRun& r) { return f < r.from; });
    const double from = run == runs.begin() ? 0.0 : std::prev(run)->from;
    const double size = std::max(run == runs.begin() ? timing.blockFrames : std::prev(run)->frames, 1);
    const double block = from + std::floor((frame - from) / size) * size;
    // A run's blocks end where the next run begins.
    const double end = run == runs.end() ? block + size : std::min(block + size, run->from);
    return {block, end};
}

long long HsSequenceTimeline::noteTick(double frame) const {
    const double block = blockAround(mTiming, frame).first;
    const double first = HsSequenceTimeline::tickAtOrAfter(block);
    const double ticksOn = std::max(std::ceil((frame - first) / kTickFrames) - 1.0, 0.0);
    return tickIndex(first + ticksOn * kTickFrames);
}

// Notes released and pressed again within one tick leave the sequence running on.
std::vector<HsSequenceTimeline::HeldTicks> HsSequenceTimeline::heldTicks() const {
    std::vector<HeldTicks> held;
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
    return held;
}

template <class Visit>
void HsSequenceTimeline::runClock(FreeClock& clock, long long from, long long to, Visit visit) const {
    const auto& held = mHeldTicks;
    std::size_t next = 0;
    for (long long t = from; t < to; ++t) {
        while (next < held.size() && held[next].off <= t) {
            ++next;
        }
        const bool isHeld = next < held.size() && held[next].on <= t;
        if (clock.still(isHeld)) {
            t = (next < held.size() ? std::clamp(held[next].on, t, to) : to) - 1;
            continue;
        }
        clock.tick(isHeld);
        visit(t, isHeld);
    }
}

HsSequenceTimeline::FreeClock HsSequenceTimeline::clockBefore(long long tick) const {
    if (mEarlier != nullptr && tick <= mFirstTick) {
        return mEarlier->clockBefore(tick);
    }
    FreeClock clock = mClockStart;
    runClock(clock, mFirstTick, tick, [](long long, bool) {});
    return clock;
}

// From the state's first tick, with the phase the clock held there: a state after another
// starts at the step that phase gives at its own rate and loop bar, a step that begins there
// only where the step the clock wrote changes.
void HsSequenceTimeline::countFreeRunning() {
    const auto ticks = static_cast<long long>(std::ceil(std::max(mFrames, 0.0) / kTickFrames));
    for (const HeldTicks& h : mHeldTicks) {
        if (h.on < ticks && h.off > mFirstTick) {
            mHeld.push_back({static_cast<double>(std::max(h.on, mFirstTick)) * kTickFrames,
                             std::min(static_cast<double>(std::min(h.off, ticks)) * kTickFrames, mFrames), 0.0});
        }
    }
    FreeClock clock = mClockStart;
    bool first = mFirstTick > 0;
    bool wasHeld = false;
    long long pass = 0;
    float lastPhase = 0.0f;
    runClock(clock, mFirstTick, ticks, [&](long long t, bool isHeld) {
        const double frame = static_cast<double>(t) * kTickFrames;
        // The step the plug-in's clock holds, which its swing ring takes in, also where no
        // note is held (its release hold may keep the phase for a tick or two).
        const int written = mLoopFirst + static_cast<int>(clock.phase);
        const bool taken = first;
        first = false;
        if (!isHeld) {
            if (taken || wasHeld || (!mChanges.empty() && mChanges.back().clock != written)) {
                mChanges.push_back({frame, 0, -1, true, written, static_cast<float>(written)});
            }
            wasHeld = false;
            return;
        }
        const auto inPass = static_cast<long long>(clock.phase);
        if (!wasHeld) {
            pass = 0;
        } else if (clock.phase < lastPhase) {
            ++pass;
        } else if (inPass == static_cast<long long>(lastPhase)) {
            lastPhase = clock.phase;
            return;
        }
        wasHeld = true;
        lastPhase = clock.phase;
        const bool begins = !taken || playingAt(t - 1).stepAt(frame - 1.0) != written;
        mChanges.push_back({frame, pass * mLoopLength + inPass, written, begins, written, static_cast<float>(written)});
    });
}

// The plug-in's song position through the render, read at each tick: the host hands it
// the position in whole ticks of its own at each block's start, and moves on after the
// block by the block's length at the host's tempo (back by whole loop lengths once it
// reaches the loop's end); the plug-in jumps to that position where it lies more than
// half a beat away, and adds at each frame what brings it, by the block's end, a block at
// the tempo it holds past it (going back to the loop's start where it reaches the loop's
// end, when that lies within the block's reach). It holds the tempo it held before the
// render through the first block, and takes the host's at its first tick. Each addition
// is rounded as the plug-in's own, and the count taken at each tick in its precision.
void HsSequenceTimeline::followTransport() {
    if (!mTiming.playing) {
        return; // the plug-in holds its position at 0, and no zone plays
    }
    const double rate = mTiming.sampleRate;
    const double pluginRate = mTiming.pluginRate();
    const auto samplesPerBeat = [pluginRate](double tempo) { return static_cast<float>(pluginRate * 60.0 / tempo); };
    const float taken = samplesPerBeat(mTiming.heldTempo());
    float perBeat = samplesPerBeat(mTiming.keptTempo);

    double hostTicks = mTiming.startBeats * kHostTicksPerQuarter;
    const bool looping = mTiming.loopStartBeats && mTiming.loopEndBeats;
    const auto loopStart = looping ? std::llround(*mTiming.loopStartBeats * kHostTicksPerQuarter) : 0LL;
    const auto loopEnd = looping ? std::llround(*mTiming.loopEndBeats * kHostTicksPerQuarter) : 0LL;
    const double cycleStart = static_cast<double>(loopStart) * kQuartersPerHostTick;
    const double cycleEnd = static_cast<double>(loopEnd) * kQuartersPerHostTick;
    const bool cycle = looping && std::fabs(cycleStart) <= kFarthestPosition && std::fabs(cycleEnd) <= kFarthestPosition;
    const auto frames = static_cast<long long>(std::ceil(std::max(mFrames, 0.0)));
    const auto tick = static_cast<long long>(kTickFrames);

    double position = 0.0;
    forEachBlock(mTiming, frames, [&](long long from, long long to) {
        const auto whole = static_cast<long long>(std::floor(hostTicks));
        const double ppq = whole >= 1 ? static_cast<double>(whole) / kHostTicksPerQuarter : 0.0;
        const auto n = static_cast<int>(to - from);
        double increment = 0.0;
        bool endInReach = false;
        if (std::fabs(ppq) <= kFarthestPosition) {
            const bool wrapped = cycle && ppq > cycleEnd && ppq - cycleEnd < kWrapTolerance;
            const bool jumps = std::fabs(position - ppq) > kResyncDistance && !wrapped && ppq >= 0.0;
            if (jumps) {
                position = ppq;
            }
            if (from > 0) {
                ++mJumps.blocks;
                mJumps.jumped += jumps ? 1 : 0;
            }
            increment = 1.0 / static_cast<double>(perBeat);
            const double expectedEnd = ppq + increment * n;
            endInReach = cycle && ppq < cycleEnd && !wrapped && cycleEnd <= expectedEnd;
            if (!wrapped && n > 0) {
                increment = (expectedEnd - position) / n;
            }
        }
        const auto loopEndAt = static_cast<float>(cycleEnd);
        for (long long f = from; f < to;) {
            if (f % tick == 0) {
                perBeat = taken;
                const long long count = countAtPosition(mCountRate, position);
                if (mChanges.empty() || mChanges.back().count != count) {
                    // The render's first step begins here only where the position stands at its start.
                    const bool begins = !mChanges.empty() ||
                                        (position - static_cast<double>(count) / mCountRate) * mFramesPerBeat < kBeyondTick;
                    const auto wrappedCount = static_cast<std::uint32_t>(static_cast<std::uint64_t>(count));
                    const int step =
                        mLoopFirst + static_cast<int>(wrappedCount % static_cast<std::uint32_t>(mLoopLength));
                    mChanges.push_back({static_cast<double>(f), count, step, begins, step, static_cast<float>(step)});
                }
            }
            for (const long long until = std::min(to, (f / tick + 1) * tick); f < until; ++f) {
                position += increment;
                if (endInReach && static_cast<float>(position) >= loopEndAt) {
                    position = cycleStart;
                }
            }
        }
        if (n > 0 && rate > 0.0 && mTiming.tempo > 0.0) {
            hostTicks += static_cast<double>(n) / rate * (mTiming.tempo / 60.0) * kHostTicksPerQuarter;
            if (looping && loopEnd > loopStart && hostTicks >= static_cast<double>(loopEnd)) {
                const auto length = static_cast<double>(loopEnd - loopStart);
                hostTicks = static_cast<double>(loopStart) + std::fmod(hostTicks - static_cast<double>(loopStart), length);
            }
        }
    });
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

// A bar holds a whole number of the meter's beats, so the beats counted from each bar line
// are those counted from the song's start.
bool HsSequenceTimeline::onMeterBeat(double position) const {
    const double beats = position / mMeterBeat;
    return std::fabs(beats - std::round(beats)) < kSlack;
}

// The step of `count`, begun at `frame`, on a beat of the meter that the transport passes
// within the tick before (the grid draws the beat there; a tick on the beat's very time may
// read a position a hair short of it, and the step begin at the next).
bool HsSequenceTimeline::onTransportBeat(long long count, double frame, const Stretch& stretch) const {
    if (!onMeterBeat(static_cast<double>(count) / mSequence.stepsPerBeat)) {
        return false;
    }
    const double passed =
        stretch.from + (static_cast<double>(count) / mCountRate - stretch.position) * mFramesPerBeat;
    return passed >= frame - kTickFrames && passed < frame + 1.0;
}

int HsSequenceTimeline::stepAt(double frame) const {
    // Before this state's clock takes over (the host's bypass acts from its block, its
    // clock from the tick after) the clock stands where the earlier state left it.
    if (mEarlier != nullptr && frame < mFrom) {
        return mEarlier->stepAt(frame);
    }
    const auto after = std::upper_bound(mChanges.begin(), mChanges.end(), frame,
                                        [](double f, const Change& change) { return f < change.frame; });
    return after == mChanges.begin() ? -1 : std::prev(after)->step;
}

float HsSequenceTimeline::stepPositionAt(double frame) const {
    if (mEarlier != nullptr && frame < mFrom) {
        return mEarlier->stepPositionAt(frame);
    }
    const auto after = std::upper_bound(mChanges.begin(), mChanges.end(), frame,
                                        [](double f, const Change& change) { return f < change.frame; });
    return after == mChanges.begin() ? static_cast<float>(mLoopFirst) : std::prev(after)->position;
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
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const Stretch& stretch = stretches[i];
        auto change = std::lower_bound(mChanges.begin(), mChanges.end(), stretch.from,
                                       [](const Change& c, double f) { return c.frame < f; });
        for (; change != mChanges.end() && change->frame < stretch.to; ++change) {
            if (change->step < 0 || !change->begins) {
                continue;
            }
            // Where the plug-in's position runs ahead of the host's, it reaches the loop's
            // start before the host returns there.
            const bool onBeat =
                !mSequence.freeRunning &&
                (onTransportBeat(change->count, change->frame, stretch) ||
                 (i + 1 < stretches.size() && onTransportBeat(change->count, change->frame, stretches[i + 1])));
            starts.push_back({change->frame, change->count, change->step, onBeat});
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

HsSteps HsSequenceTimeline::stepsPlayed(double from, double to) const {
    HsSteps steps{};
    from = std::max(from, 0.0);
    to = std::min(to, mFrames);
    if (to <= from || !runs()) {
        return steps;
    }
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

int HsSequenceTimeline::patternAt(double frame) const {
    const double tick = tickAtOrBefore(frame);
    const auto& patterns = mSequence.patterns;
    int pattern = patterns.empty() ? 0 : patterns.front().pattern;
    for (const HsSequence::PatternStart& start : patterns) {
        const double read = start.key >= 0 ? static_cast<double>(noteTick(start.frame)) * kTickFrames
                                           : tickAtOrAfter(start.frame);
        if (read > tick) {
            break;
        }
        pattern = start.pattern;
    }
    return std::clamp(pattern, 0, kSequencePatternCount - 1);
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
