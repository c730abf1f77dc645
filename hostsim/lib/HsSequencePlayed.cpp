#include "HsSequencePlayed.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace hostsim {
namespace {

// Each lane once: a lane a later state brings in goes after the lane it follows there,
// so that the rows keep the plug-in's order of its lanes.
std::vector<std::string> laneRows(const HsStateSpans& spans) {
    std::vector<std::string> rows;
    for (const HsStateSpan& span : spans) {
        auto after = rows.begin();
        for (const HsSequence::Lane& lane : span.sequence.lanes) {
            const auto found = std::find(rows.begin(), rows.end(), lane.name);
            after = found != rows.end() ? std::next(found) : std::next(rows.insert(after, lane.name));
        }
    }
    return rows;
}

} // namespace

HsSequencePlayed::HsSequencePlayed(const HsStateSpans& spans, const HsPlotTiming& timing, double frames)
    : mLanes(laneRows(spans)) {
    mParts.reserve(spans.size());
    double from = 0.0, ticksFrom = 0.0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const HsStateSpan& span = spans[i];
        // The plug-in passes its input through from the block on; a sequence moves at its ticks.
        const double acts = i == 0 ? 0.0 : span.bypassed ? span.from : HsSequenceTimeline::tickAtOrAfter(span.from);
        from = std::clamp(acts, from, frames);
        // Its clock writes the state's steps into the swing ring from the state's first tick.
        ticksFrom = std::clamp(i == 0 ? 0.0 : HsSequenceTimeline::tickAtOrAfter(span.from), ticksFrom, frames);
        const HsSequenceTimeline* earlier = mParts.empty() ? nullptr : &mParts.back().timeline;
        if (!mParts.empty()) {
            mParts.back().to = from;
        }
        const double spanTo = i + 1 < spans.size() ? spans[i + 1].from : frames;
        // Reserved: the earlier parts' timelines stay where they are.
        mParts.push_back(Part{span, HsSequenceTimeline(span.sequence, timing, frames, span.swing, earlier, ticksFrom),
                              from, frames, i == 0 ? 0.0 : span.from, spanTo});
    }
    for (const Part& part : mParts) {
        std::vector<int>& of = mLaneOf.emplace_back(mLanes.size(), -1);
        const auto& lanes = part.span.sequence.lanes;
        for (std::size_t l = 0; l < lanes.size(); ++l) {
            const auto row = std::find(mLanes.begin(), mLanes.end(), lanes[l].name) - mLanes.begin();
            of[static_cast<std::size_t>(row)] = static_cast<int>(l);
        }
    }
}

std::size_t HsSequencePlayed::partAt(double frame) const {
    const auto after = std::upper_bound(mParts.begin(), mParts.end(), frame,
                                        [](double f, const Part& part) { return f < part.from; });
    return after == mParts.begin() ? 0 : static_cast<std::size_t>(std::prev(after) - mParts.begin());
}

int HsSequencePlayed::patternAt(double frame) const {
    return mParts[partAt(frame)].timeline.patternAt(frame);
}

bool HsSequencePlayed::laneRunning(std::size_t row) const {
    for (std::size_t p = 0; p < mParts.size(); ++p) {
        const int lane = mLaneOf[p][row];
        if (lane >= 0 && mParts[p].span.sequence.lanes[static_cast<std::size_t>(lane)].running) {
            return true;
        }
    }
    return false;
}

HsSequencePlayed::Lit HsSequencePlayed::litAt(std::size_t row, double frame) const {
    const std::size_t p = partAt(frame);
    const Part& part = mParts[p];
    const int lane = mLaneOf[p][row];
    if (part.span.bypassed || lane < 0) {
        return Lit::Dark;
    }
    const int step = part.timeline.stepAt(frame);
    if (step < 0) {
        return Lit::Dark;
    }
    const HsSequence& sequence = part.span.sequence;
    const HsSequence::Lane& zones = sequence.lanes[static_cast<std::size_t>(lane)];
    const auto pattern = static_cast<std::size_t>(patternAt(frame));
    if (!zones.zones[pattern][static_cast<std::size_t>(step)]) {
        return Lit::Dark;
    }
    // Grey wherever the notes say its zones change nothing: switched off, or its Mix at 0.
    return zones.running && zones.unheard.empty() ? Lit::On : Lit::Off;
}

// A row's light can change only at a tick, where a pattern starts, and where a part does.
std::vector<HsSequencePlayed::LitStretch> HsSequencePlayed::lit(std::size_t row, double from, double to) const {
    std::vector<double> changes;
    for (const Part& part : mParts) {
        changes.push_back(part.from);
        for (const HsSequence::PatternStart& start : part.span.sequence.patterns) {
            changes.push_back(start.frame);
        }
    }
    std::sort(changes.begin(), changes.end());
    std::vector<LitStretch> stretches;
    for (double at = from; at < to;) {
        double next = std::min(to, HsSequenceTimeline::tickAtOrBefore(at) + HsSequenceTimeline::kTickFrames);
        const auto change = std::upper_bound(changes.begin(), changes.end(), at);
        if (change != changes.end()) {
            next = std::min(next, *change);
        }
        const Lit now = litAt(row, at);
        if (now != Lit::Dark) {
            const bool running = now == Lit::On;
            if (!stretches.empty() && stretches.back().to == at && stretches.back().running == running) {
                stretches.back().to = next;
            } else {
                stretches.push_back({at, next, running});
            }
        }
        at = next;
    }
    return stretches;
}

bool HsSequencePlayed::runs() const {
    return std::any_of(mParts.begin(), mParts.end(),
                       [](const Part& part) { return part.timeline.runsWithin(part.from, part.to); });
}

} // namespace hostsim
