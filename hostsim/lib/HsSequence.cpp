/*
 * Settles which tempo and sample rate the plug-in counts at under given host values, and looks up
 * patterns and zones in a sequence.
 */
#include "HsSequence.h"

#include <algorithm>

namespace hostsim {

bool tempoKept(double tempo) { return tempo >= kUntakenTempo; }

double tempoTaken(double tempo, double kept) { return tempoKept(tempo) ? kept : std::max(tempo, kLowestTempo); }

float pluginTicksPerMs(double pluginRate) {
    // 64 frames a tick.
    return 0.001f * static_cast<float>(pluginRate) * (1.0f / 64.0f);
}

double pluginRateAt(double rate) {
    // A NaN rate fails both comparisons and so becomes kStartRate, as 8000 Hz does.
    const double taken = rate >= kPluginLowestRate && rate <= kPluginHighestRate ? rate : kStartRate;
    return static_cast<float>(taken);
}

double HsPlotTiming::pluginRate() const { return pluginRateAt(sampleRate); }

int HsSequence::patternAt(double frame) const {
    // With no pattern listed this gives 0; a frame before the first start gets the first pattern.
    int pattern = patterns.empty() ? 0 : patterns.front().pattern;
    for (const PatternStart& start : patterns) {
        // Needs the starts in order of frame; one exactly at `frame` already counts.
        if (start.frame > frame) {
            break;
        }
        pattern = start.pattern;
    }
    return pattern;
}

bool HsSequence::holdsZones(int pattern) const {
    // The clamp keeps the index within the zones array for a pattern out of range.
    const auto p = static_cast<std::size_t>(std::clamp(pattern, 0, kSequencePatternCount - 1));
    return std::any_of(lanes.begin(), lanes.end(), [&](const Lane& lane) {
        return std::any_of(lane.zones[p].begin(), lane.zones[p].end(), [](bool on) { return on; });
    });
}

bool HsSequence::Lane::operator==(const Lane&) const = default;
bool HsSequence::Elsewhere::operator==(const Elsewhere&) const = default;
bool HsSequence::PatternStart::operator==(const PatternStart&) const = default;
bool HsSequence::operator==(const HsSequence&) const = default;

} // namespace hostsim
