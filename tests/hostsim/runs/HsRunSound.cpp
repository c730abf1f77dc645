#include "HsRunSound.h"

#include "HsSequenceTimeline.h"
#include "KxReverbNetwork.h"
#include "KxTonalDelay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace hstest {
namespace {

// Outside a stretch lit as heard, outputs this far apart, for their peak, sound (60 dB
// below it): below what any lane at the smallest Mix, level or GlobalWet a run draws (but a
// table's glide) makes of its input, and above the last of a fade that glides down
// exponentially.
constexpr float kHeardForPeak = 1e-3f;

// The plug-in reads a lane's zone at a control tick; the lane's envelope starts its attack or
// release there and moves the level from the next tick (LaneEnvelope), which the effect takes
// at the tick after that and ramps its wet level to across that tick (KxWetRamp); the loop
// effects, Reverse and Stretch sweep their dry and wet gains from it across the tick after
// (KxEqualPowerGains): the output changes within four ticks of the zone's first or last.
constexpr double kLevelMoves = 4.0 * hostsim::HsSequenceTimeline::kTickFrames;

// What a lane's effect takes before its output first differs from its input, where the
// lane's dry level leaves the input as it was: the Delay its echo and the loopers their
// loop, as the plug-in held them; the Tonal-Delay its delay, at most its line; and the
// Reverb the shortest of its combs, which feed its all-passes.
double effectWait(KxLane lane, const HsLaneTimes& times) {
    switch (lane) {
    case KxLane::Delay:
    case KxLane::XLoop:
    case KxLane::Loop: return times.longestWait;
    case KxLane::Tonal: return KxTonalDelay::kLineLength;
    case KxLane::Reverb:
        return std::min(*std::min_element(std::begin(kxreverb::kCombLengthsL), std::end(kxreverb::kCombLengthsL)),
                        *std::min_element(std::begin(kxreverb::kCombLengthsR), std::end(kxreverb::kCombLengthsR)));
    default: return 0.0;
    }
}

using Stretch = hostsim::HsSequencePlayed::LitStretch;

std::string at(double frame, double rate) {
    char text[64];
    std::snprintf(text, sizeof text, "frame %.0f (%.4f s)", frame, frame / rate);
    return text;
}

// The stretches lit as heard, those that touch joined.
std::vector<Stretch> heardStretches(const std::vector<Stretch>& lit) {
    std::vector<Stretch> heard;
    for (const Stretch& stretch : lit) {
        if (!stretch.running) {
            continue;
        }
        if (!heard.empty() && heard.back().to >= stretch.from) {
            heard.back().to = std::max(heard.back().to, stretch.to);
        } else {
            heard.push_back(stretch);
        }
    }
    return heard;
}

std::string litText(const std::vector<Stretch>& lit) {
    std::string text;
    for (const Stretch& stretch : lit) {
        char line[96];
        std::snprintf(line, sizeof line, "%s%.0f-%.0f%s", text.empty() ? "" : ", ", stretch.from, stretch.to,
                      stretch.running ? "" : " grey");
        text += line;
    }
    return text.empty() ? "none" : text;
}

// Where the outputs differ, as spans of frames that lie less than a tick apart, the first few.
std::string differingText(const std::vector<float>& difference, float least) {
    constexpr std::size_t kShown = 8;
    std::vector<Stretch> spans;
    for (std::size_t i = 0; i < difference.size(); ++i) {
        if (!(difference[i] > least)) {
            continue;
        }
        const auto frame = static_cast<double>(i);
        if (!spans.empty() && frame - spans.back().to < hostsim::HsSequenceTimeline::kTickFrames) {
            spans.back().to = frame + 1.0;
        } else if (spans.size() < kShown) {
            spans.push_back({frame, frame + 1.0, true});
        } else {
            return litText(spans) + ", ...";
        }
    }
    return litText(spans);
}

} // namespace

HsLaneSound laneSound(KxLane lane, const HsLaneTimes& times) {
    const bool rings = lane == KxLane::Delay || lane == KxLane::Reverb || lane == KxLane::Tonal;
    // The release runs its milliseconds at the rate the plug-in counts at, a host frame each.
    const double release = times.releaseMs * 0.001 * times.pluginRate;
    const double runsOn = kLevelMoves + release;
    // What a lane cut off (by GlobalWet, a program) changed stays in the output's DC blocker,
    // a one-pole high-pass whose memory falls by 0.998 a frame: 60 dB over 3451 frames.
    const double blocker = std::ceil(std::log(1e-3) / std::log(0.998));
    return {kLevelMoves + effectWait(lane, times), runsOn, runsOn + blocker, rings};
}

std::string soundDisagreement(const std::vector<float>& difference, float peak, const std::vector<Stretch>& lit,
                              const HsLaneSound& sound, double rate, const std::vector<double>& restarts,
                              const std::vector<HsFrameSpan>& heldOut) {
    const std::vector<Stretch> heard = heardStretches(lit);
    const auto frames = static_cast<double>(difference.size());
    const float least = kHeardForPeak * peak;
    const auto differs = [&](double frame) { return difference[static_cast<std::size_t>(frame)] > least; };
    const auto changes = [&](double frame) {
        return difference[static_cast<std::size_t>(frame)] > kChangedForPeak * peak;
    };
    const std::string lights =
        "; the plot lights it over " + litText(lit) + ", and the outputs differ over " + differingText(difference, least);
    for (const Stretch& stretch : heard) {
        // A stretch too short for what the lane takes to come in, and the render's end, may
        // pass unheard. A stretch that starts between ticks (after a block of the host's
        // bypass) comes in from the tick after.
        double until = hostsim::HsSequenceTimeline::tickAtOrAfter(stretch.from) + sound.comesIn;
        for (const double restart : restarts) {
            if (restart >= stretch.from && restart < until) {
                until = hostsim::HsSequenceTimeline::tickAtOrAfter(restart) + sound.comesIn;
            }
        }
        // While another lane holds its input out, what the lane changes may not reach the
        // output: it comes in once the other lets its input through again.
        bool held = false;
        for (const HsFrameSpan& span : heldOut) {
            if (span.from < until && span.to > stretch.from && span.to + sound.comesIn > until) {
                until = span.to + sound.comesIn;
                held = true;
            }
        }
        // Where the stretch goes on grey (its Mix or the master takes it to 0), the lane is cut
        // as its level moves, without its release.
        const bool cut = std::any_of(lit.begin(), lit.end(),
                                     [&](const Stretch& next) { return !next.running && next.from == stretch.to; });
        const double runsOn = cut ? kLevelMoves : sound.runsOn;
        if (until > frames || ((held || sound.comesIn > runsOn) && stretch.to + runsOn < until)) {
            continue;
        }
        // A lane heard only far below the peak (a Mix a table glides down from the 0.0003 its
        // output starts at) first changes the output where the effect's own ramps let so
        // little through: anywhere within the stretch.
        const double end = std::min(frames, std::max(until, stretch.to));
        bool loud = false;
        for (double f = stretch.from; f < end && !loud; ++f) {
            loud = differs(f);
        }
        const double by = loud ? until : end;
        double frame = stretch.from;
        while (frame < by && !changes(frame)) {
            ++frame;
        }
        if (frame >= by) {
            return "the lane is lit as heard from " + at(stretch.from, rate) + ", but the outputs do not differ up to " +
                   at(by, rate) + lights;
        }
    }
    // Where the lane may sound: from each stretch lit as heard to its end and what runs on,
    // and what runs on past a grey one, which the master may let through after it.
    std::vector<Stretch> may;
    for (const Stretch& stretch : lit) {
        const double end = sound.rings && stretch.running ? frames : stretch.to + sound.lingers;
        may.push_back({stretch.running ? stretch.from : stretch.to, end, true});
    }
    // A lane's effect starts with a wet level of its own (0.71), which the plug-in's first
    // tick ramps towards before the lane hands it the Mix, and the second ramps back from:
    // a zone in over those two ticks may sound there whatever the Mix. What it made of them
    // rings on as a heard stretch's does: in its own echo, or in a later lane that keeps what
    // it takes in (the Scratch records without pause and plays its capture back, up to two
    // beats old, whenever its zone comes in).
    constexpr double kWetSettles = 2.0 * hostsim::HsSequenceTimeline::kTickFrames;
    if (!lit.empty() && lit.front().from < kWetSettles) {
        may.push_back({lit.front().from, sound.rings ? frames : kWetSettles + sound.lingers, true});
    }
    std::sort(may.begin(), may.end(), [](const Stretch& a, const Stretch& b) { return a.from < b.from; });
    std::size_t next = 0;
    double reach = -1.0; // the end of the stretches passed, joined
    for (double frame = 0.0; frame < frames; ++frame) {
        if (!differs(frame)) {
            continue;
        }
        while (next < may.size() && may[next].from <= frame) {
            reach = std::max(reach, may[next].to);
            ++next;
        }
        if (frame >= reach) {
            return "the outputs differ at " + at(frame, rate) + ", where the plot lights the lane " +
                   (heard.empty() ? std::string("as heard nowhere") : "as heard neither there nor just before") +
                   lights;
        }
    }
    return {};
}

} // namespace hstest
