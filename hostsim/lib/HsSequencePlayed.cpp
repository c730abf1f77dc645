#include "HsSequencePlayed.h"

#include <algorithm>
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
    : mLanes(laneRows(spans)), mTiming(timing), mBypassFade(std::max(timing.bypassFadeFrames, 0.0)) {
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
    const Lit lit = zoneLitAt(row, frame);
    if (lit != Lit::On) {
        return lit;
    }
    // A lane's level moves from the tick after its gate opens: a zone read at one tick
    // alone, heard neither just before it nor at the next tick, closes the gate again
    // before the level has moved, and changes nothing.
    const double tick = HsSequenceTimeline::tickAtOrBefore(frame);
    const bool alone = (tick <= 0.0 || zoneLitAt(row, tick - 1.0) != Lit::On) && zoneLitAt(row, tick) == Lit::On &&
                       zoneLitAt(row, tick + HsSequenceTimeline::kTickFrames) != Lit::On;
    return alone ? Lit::Off : Lit::On;
}

HsSequencePlayed::Lit HsSequencePlayed::zoneLitAt(std::size_t row, double frame) const {
    const std::size_t p = partAt(frame);
    const Part& part = mParts[p];
    const int lane = mLaneOf[p][row];
    // The plug-in fades into a bypass from the block the host bypassed it in, through
    // whatever states (an edit, a program) follow within the fade; it starts out of the
    // bypass, so a render bypassed from its start fades into it too.
    std::size_t bypassedFrom = p;
    while (bypassedFrom > 0 && mParts[bypassedFrom - 1].span.bypassed) {
        --bypassedFrom;
    }
    const bool fading = part.span.bypassed && frame < mParts[bypassedFrom].from + mBypassFade;
    // A bypass ends from its block on, before the next state's first tick.
    const bool unbypassed = p + 1 < mParts.size() && frame >= mParts[p + 1].spanFrom && !mParts[p + 1].span.bypassed;
    if ((part.span.bypassed && !fading && !unbypassed) || lane < 0) {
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
    // Where the master level alone keeps the lane from being heard, the block around the
    // tick that took the level to 0 ramps down to it from the level before, and the block
    // around the tick that takes the next one ramps up to that.
    if (sequence.silencedByLevel && zones.heardButForMaster) {
        const auto masterLets = [&](std::size_t q) {
            return !mParts[q].span.bypassed && mParts[q].span.sequence.silenced.empty();
        };
        const bool rampsDown =
            p > 0 && frame < HsSequenceTimeline::blockAround(mTiming, part.from).second && masterLets(p - 1);
        const bool rampsUp = p + 1 < mParts.size() &&
                             frame >= HsSequenceTimeline::blockAround(mTiming, mParts[p + 1].from).first &&
                             masterLets(p + 1);
        if (rampsDown || rampsUp) {
            return Lit::On;
        }
    }
    // Grey wherever the notes say its zones change nothing: switched off, or its Mix at 0.
    return zones.running && zones.unheard.empty() ? Lit::On : Lit::Off;
}

// A row's light can change only at a tick, where a pattern starts, and where a part does.
std::vector<HsSequencePlayed::LitStretch> HsSequencePlayed::lit(std::size_t row, double from, double to) const {
    std::vector<double> changes;
    for (const Part& part : mParts) {
        changes.push_back(part.from);
        changes.push_back(part.from + mBypassFade);
        changes.push_back(part.spanFrom);
        const auto [blockFrom, blockTo] = HsSequenceTimeline::blockAround(mTiming, part.from);
        changes.insert(changes.end(), {blockFrom, blockTo});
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
