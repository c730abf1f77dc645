/*
 * Keeps a run's automation as a list of lines, each a single point or a whole ramp, and works out
 * a ramp's points from its ends and count when asked. A cursor holds one index per line and merges
 * the lines by frame: each step moves on the line it stands on, then looks through all lines for
 * the earliest point left. Lines must not be added during a walk, since the indices are sized when
 * it starts.
 */
#include "HsAutomation.h"

#include <algorithm>

namespace hostsim {

void HsAutomation::addPoint(const std::string& id, std::int64_t frame, double value) {
    mLines.push_back(Line{id, frame, frame, value, value, 1});
}

void HsAutomation::addRamp(const std::string& id, std::int64_t from, double fromValue, std::int64_t to,
                           double toValue) {
    // A ramp that ends at or before its start is given one frame, so valueOf never divides by
    // zero.
    const std::int64_t span = std::max<std::int64_t>(to - from, 1);
    // Its start, a point every spacing after it, and the end where it falls between two.
    const std::int64_t count = 1 + span / kRampSpacing + (span % kRampSpacing != 0 ? 1 : 0);
    // From 0 to 100 the count is 1 + 3 + 1 = 5: frames 0, 32, 64, 96 and 100.
    mLines.push_back(Line{id, from, from + span, fromValue, toValue, count});
}

std::size_t HsAutomation::size() const {
    std::size_t total = 0;
    for (const Line& line : mLines) {
        total += static_cast<std::size_t>(line.count);
    }
    return total;
}

std::int64_t HsAutomation::Line::frameOf(std::int64_t point) const {
    return std::min(from + point * kRampSpacing, to);
}

double HsAutomation::Line::valueOf(std::int64_t point) const {
    if (point == 0) {
        return fromValue;
    }
    // Returned as given, so rounding cannot make the ramp miss its end value.
    if (point == count - 1) {
        return toValue;
    }
    return fromValue +
           (toValue - fromValue) * (static_cast<double>(frameOf(point) - from) / static_cast<double>(to - from));
}

HsAutomation::Cursor::Cursor(const HsAutomation& automation)
    : mAutomation(automation), mNext(automation.mLines.size(), 0) {
    settle();
}

void HsAutomation::Cursor::next() {
    if (!done()) {
        ++mNext[mLine];
        settle();
    }
}

// Stands on the earliest next point of all lines, the first line's among equals.
void HsAutomation::Cursor::settle() {
    // Stays kNone when every line is used up, which is what done() tests.
    mLine = kNone;
    std::int64_t earliest = 0;
    const auto& lines = mAutomation.mLines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (mNext[i] >= lines[i].count) {
            continue;
        }
        const std::int64_t frame = lines[i].frameOf(mNext[i]);
        if (mLine == kNone || frame < earliest) {
            mLine = i;
            earliest = frame;
        }
    }
    if (mLine != kNone) {
        const Line& line = lines[mLine];
        mPoint.frame = earliest;
        // Spares copying the string while the walk stays on one parameter.
        if (mPoint.id != line.id) {
            mPoint.id = line.id;
        }
        mPoint.value = line.valueOf(mNext[mLine]);
    }
}

std::vector<HsScheduledValue> HsAutomation::points() const {
    std::vector<HsScheduledValue> all;
    for (Cursor cursor(*this); !cursor.done(); cursor.next()) {
        all.push_back(cursor.point());
    }
    return all;
}

std::vector<std::string> HsAutomation::ids() const {
    std::vector<std::string> ids;
    for (const Line& line : mLines) {
        if (std::find(ids.begin(), ids.end(), line.id) == ids.end()) {
            ids.push_back(line.id);
        }
    }
    return ids;
}

} // namespace hostsim
