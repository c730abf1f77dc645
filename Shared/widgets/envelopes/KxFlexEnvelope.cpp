/*
 * Edits an array of breakpoints and derives from it the coefficients of the exponential curve
 * between neighbouring points. A segment's data sits in the point that ends it, so calcSlope(k)
 * reads point k and the one before it, and may itself adjust the base, position and value of point
 * k. calcinc runs it from front to back, because each segment builds on the settled point before
 * it. Loading, inserting, removing and the whole-envelope rewrites of positions end in calcinc.
 * Lookups by position evaluate the same curve directly from value and base, without the stored
 * coefficients.
 */
#include "KxFlexEnvelope.h"

#include "KxChunk.h"
#include "KxTruncate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct DefaultPoint {
    std::int64_t position;
    float value;
    float base;
};
// The first point's base stays 0: no segment ends there, and calcSlope skips index 0.
constexpr DefaultPoint kDefaultPoints[] = {{0, 0.0f, 0.0f}, {800, 1.0f, 1000.0f}, {1600, 0.8f, 0.9f}, {3000, 0.0f, 10.2f}};

// Words of the body before the points, and per point.
constexpr std::uint32_t kHeadWords = 6;
// With the head words, four points make 6 + 4 * 3 = 18 words. savetochunk writes this layout by
// hand, so both must change together.
constexpr std::uint32_t kPointWords = 3;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

std::int32_t toInt32(double v) { return kxTruncate<std::int32_t>(v); }

} // namespace

KxFlexEnvelope::KxFlexEnvelope(KxSystemInfo& info) : context(&info) { reset(); }

// Fills all the slots first, so that those past the points in use hold defined values too, then
// lays the default shape over the first four. With kFlexSync set and a usable grid, the closing
// calcinc already snaps these positions.
void KxFlexEnvelope::reset() {
    for (KxFlexBreakPoint& p : points) {
        p = KxFlexBreakPoint{};
        p.value = 0.5f;
        p.base = 0.6f;
    }
    for (int k = 0; k < 4; ++k) {
        points[k].position = kDefaultPoints[k].position;
        points[k].value = kDefaultPoints[k].value;
        points[k].base = kDefaultPoints[k].base;
    }
    numPoints = 4;
    sustainStart = 1;
    sustainEnd = 2;
    ready = 1;
    calcinc();
}

// ---- chunk body ----

void KxFlexEnvelope::savetochunk(KxChunk& chunk) {
    // The order of these calls is the file format; loadfromchunk reads the same fields in the same
    // order.
    chunk.addInt(static_cast<int>(flags));
    chunk.addFloat(beatLength != nullptr ? *beatLength : 0.0f);
    chunk.addFloat(syncLength);
    chunk.addInt(sustainStart);
    chunk.addInt(sustainEnd);
    chunk.addInt(numPoints);
    for (long k = 0; k < numPoints; ++k) {
        chunk.addFloat(points[k].value);
        chunk.addFloat(points[k].base);
        chunk.addInt(toInt32(static_cast<double>(points[k].position)));
    }
}

bool KxFlexEnvelope::loadfromchunk(KxChunk& chunk) {
    if (chunk.wordsRemaining() < kHeadWords) return false;
    const auto readFlags = static_cast<std::uint32_t>(chunk.getInt());
    chunk.getFloat(); // the writer's beat length: the owner's own one holds
    const float readSync = chunk.getFloat();
    const std::int32_t readStart = chunk.getInt();
    const std::int32_t readEnd = chunk.getInt();
    const std::int32_t count = chunk.getInt();
    // The count is tested for being negative before the cast to unsigned, and for exceeding the
    // slots before it can index the scratch array.
    if (count < 0 || count > kSlots || !std::isfinite(readSync) || readSync <= 0.0f ||
        chunk.wordsRemaining() < static_cast<std::uint32_t>(count) * kPointWords)
        return false;

    // Points are read into a scratch array, so a bad value found halfway leaves the live ones
    // alone. Starting from the current points keeps the slots past count as they were.
    KxFlexBreakPoint read[kSlots];
    std::copy(std::begin(points), std::end(points), std::begin(read));
    for (std::int32_t k = 0; k < count; ++k) {
        KxFlexBreakPoint& p = read[k];
        p.value = chunk.getFloat();
        p.base = chunk.getFloat();
        p.position = chunk.getInt();
        if (!std::isfinite(p.value) || !std::isfinite(p.base) || (k > 0 && p.position < read[k - 1].position))
            return false;
    }
    if (chunk.hasError()) return false;

    std::copy(std::begin(read), std::end(read), std::begin(points));
    // A marker past the points marks nothing; kept, it would later be stepped past its type's range.
    const auto marker = [count](std::int32_t m) { return m >= -1 && m < count ? m : -1; };
    flags = readFlags;
    syncLength = readSync;
    sustainStart = marker(readStart);
    sustainEnd = marker(readEnd);
    numPoints = count;
    // Besides the coefficients, this brings loaded bases into range: from point 1 on, a base of 0
    // or below becomes 0.00001.
    calcinc();
    return true;
}

// ---- single points ----

void KxFlexEnvelope::setBreakPoint(int index, int position, float value, float base) {
    if (!inUse(index)) return;
    points[index].position = position;
    points[index].value = value;
    points[index].base = base;
    calcSlope(index);
}

// A moved point stays at least two units away from its neighbours: between points at 800 and 3000
// it accepts 802 to 2998, and anything else leaves it in place. With kFlexSlideFix the later
// points travel along, so only the distance to the previous point is checked.
void KxFlexEnvelope::setPosition(long index, long position) {
    if (index <= 0 || index >= numPoints) return; // the first point never moves
    const std::int64_t previous = points[index - 1].position;
    if ((flags & kFlexSlideFix) != 0) {
        if (position <= previous + 1) return;
        // Taken before the loop, whose first pass already moves the point it is measured from.
        const std::int64_t distance = position - points[index].position;
        for (long k = index; k < numPoints; ++k) points[k].position += distance;
        calcinc();
        return;
    }
    if (position > previous + 1 && (isLast(index) || position < points[index + 1].position - 1))
        points[index].position = position;
    calcSlope(index);
    // The next segment starts at this point, so its length has changed as well. For the last point
    // calcSlope ignores the index.
    calcSlope(index + 1);
}

void KxFlexEnvelope::setValueRelativ(long index, float value) {
    if (!inUse(index)) return;
    points[index].value = isLast(index) ? endValue() : value;
    calcSlope(index);
}

float KxFlexEnvelope::getValueRelativ(int index) const { return inUse(index) ? points[index].value : 0.0f; }

// Maps the upper half through 1 / (2 - 2v)^2 and the lower half through (2v)^12, which meet near
// base 1 at v = 0.5. For example 0.75 gives 1 / 0.5^2 = 4, and 0.25 gives 0.5^12, about 0.00024.
float KxFlexEnvelope::baseOfSlope(double relative) {
    // Past 1 the square below would pass through 0 and the base become infinite.
    const double v = std::isnan(relative) ? 0.5 : std::clamp(relative, 0.0, 1.0);
    if (v >= 0.5) {
        // The constants just under 2 keep the base finite at 1 (about 2.25e30).
        const auto s = static_cast<float>(1.9999999999999996 - 1.999999999999999 * v);
        return 1.0f / (s * s);
    }
    return static_cast<float>(std::pow(2.0 * v, 12.0));
}

// Inverts each half of baseOfSlope: a base of 4 gives 1 - 0.5 * 0.5 = 0.75, and 0.00024 gives its
// twelfth root 0.5, halved to 0.25.
float KxFlexEnvelope::slopeOfBase(float base) {
    if (base >= 1.0f) return static_cast<float>(1.0 - 0.5000000000000003 * std::sqrt(1.0 / base));
    return powf(base, 0.083333336f) * 0.5f;
}

void KxFlexEnvelope::setSlopeRelativ(long index, float relative) {
    if (!inUse(index)) return;
    points[index].base = baseOfSlope(relative);
    calcSlope(index);
}

float KxFlexEnvelope::getSlopeRelativ(long index) const { return inUse(index) ? slopeOfBase(points[index].base) : 0.5f; }

// The new point must fall strictly between two existing ones, after any snapping to the grid. A
// position on a point, before the first or past the last inserts nothing.
void KxFlexEnvelope::insertpoint(long position, float value) {
    if (numPoints >= kMaxPoints) return;
    std::int64_t p = position;
    const float g = gridStep();
    if ((flags & kFlexSync) != 0 && g > 0.0f) p = toInt32(std::trunc(static_cast<float>(p) / g) * g);
    long k = 0;
    while (k + 1 < numPoints && !(points[k].position < p && p < points[k + 1].position)) ++k;
    if (k + 1 >= numPoints) return;

    for (long j = numPoints; j > k + 1; --j) points[j] = points[j - 1];
    // The copy gives the new point the base of the point before it; position and value are then
    // replaced.
    points[k + 1] = points[k];
    points[k + 1].position = p;
    points[k + 1].value = value;
    // Markers behind the gap follow their points: with markers 1 and 2, an insertion after point 1
    // leaves the start at 1 and moves the end to 3.
    if (sustainStart > k) ++sustainStart;
    if (sustainEnd > k) ++sustainEnd;
    ++numPoints;
    calcinc();
}

void KxFlexEnvelope::removepoint(long index) {
    // Fewer than three points come only from files; they are kept as they are too.
    if (numPoints <= 3 || !inUse(index)) return;
    if (index == sustainStart) {
        // The start marker steps back one point to survive the removal; on point 0 or 1 the
        // removal is refused instead.
        if (sustainStart < 2) return;
        --sustainStart;
    }
    if (index == sustainEnd) {
        if (sustainEnd < numPoints - 2) ++sustainEnd;
        return;
    }
    if (isLast(index)) {
        // Otherwise the point carrying the end marker would become the last one.
        if (sustainEnd == index - 1) return;
        points[index - 1].value = 0.0f;
    }
    for (long j = index; j + 1 < numPoints; ++j) points[j] = points[j + 1];
    --numPoints;
    // A start marker already stepped back above is below index here, so it is not moved twice.
    if (sustainStart > index) --sustainStart;
    if (sustainEnd > index) --sustainEnd;
    calcinc();
}

// Returns the upper line once against has reached it, otherwise the lower one. This keeps a
// snapped position where it is: with a grid of 2.5, position 7 lies in step 2, whose lines are 5
// and 7 (7.5 cut), and stays 7 instead of dropping to 5 at the next recalculation.
std::int64_t KxFlexEnvelope::snapped(std::int64_t position, float grid, std::int64_t against) const {
    const float n = std::trunc(static_cast<float>(position) / grid);
    const std::int64_t lo = toInt32(grid * n);
    const std::int64_t hi = toInt32(grid * (n + 1.0f));
    return hi - against <= 0 ? hi : lo;
}

// The point chooses between the two lines around it by the position passed in: with a grid of 100,
// a point at 250 goes to 300 when position is 300, and to 200 when it is 299.
void KxFlexEnvelope::quantizeposition(int index, long position) {
    const float g = gridStep();
    if (index <= 0 || index >= numPoints || g <= 0.0f) return;
    KxFlexBreakPoint& p = points[index];
    p.position = std::max(snapped(p.position, g, position), points[index - 1].position);
}

// Tells in which direction position has left the point by more than half a grid step: for a point
// at 200 and a grid of 100, 251 gives 100, 149 gives -100 and 250 gives 0.
float KxFlexEnvelope::checkposition(int index, float position) const {
    const float g = gridStep();
    if (!inUse(index) || g <= 0.0f) return 0.0f;
    const double half = static_cast<double>(g) / 2.0;
    const double offset = static_cast<double>(position) - static_cast<double>(points[index].position);
    if (offset > half) return g;
    if (offset < -half) return -g;
    return 0.0f;
}

// ---- queries ----

float KxFlexEnvelope::segmentValue(long k, long t) const {
    const KxFlexBreakPoint& a = points[k - 1];
    const KxFlexBreakPoint& b = points[k];
    const float f = static_cast<float>(t - a.position) / static_cast<float>(b.position - a.position);
    // The fraction runs from 0 at f = 0 to 1 at f = 1. It has no result for a base of exactly 1,
    // which calcSlope replaces by 1.00001.
    return a.value + (b.value - a.value) * (1.0f - powf(b.base, f)) / (1.0f - b.base);
}

// The search stops at the first point beyond position, so the segment handed on has a length above
// 0 and its division is defined. At or past the last point, and with no points, the result is 0.
float KxFlexEnvelope::getValueByPosition(long position) const {
    long k = 0;
    while (k < numPoints && points[k].position <= position) ++k;
    if (k >= numPoints) return 0.0f;
    // Before the first point there is no segment: the first point's level holds.
    if (k == 0) return points[0].value;
    return segmentValue(k, position);
}

long KxFlexEnvelope::getSize() const { return numPoints > 0 ? static_cast<long>(points[numPoints - 1].position) : 0; }

// Both limits are exclusive. Among the points between them the nearest in value wins, and of
// equally near ones the later.
long KxFlexEnvelope::hitBP(long from, long to, float value) const {
    long best = -1;
    float bestDistance = 0.0f;
    for (long k = 0; k < numPoints; ++k) {
        const std::int64_t p = points[k].position;
        if (p <= from || p >= to) continue;
        const float d = std::fabs(points[k].value - value);
        if (best < 0 || d <= bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

// A segment is grabbed by its middle: one from 0 to 800 is hit when 400 lies within the limits,
// both included. The first match wins.
long KxFlexEnvelope::hitSlope(long from, long to) const {
    for (long k = 1; k < numPoints; ++k) {
        const std::int64_t a = points[k - 1].position;
        const std::int64_t m = a + (points[k].position - a) / 2;
        if (from <= m && m <= to) return k;
    }
    return -1;
}

// ---- whole envelope ----

float KxFlexEnvelope::gridStep() const {
    // Written as a negated comparison so that a NaN beat length also counts as no grid.
    if (beatLength == nullptr || !(*beatLength >= 1.0f)) return 0.0f;
    // A whole note has four beats: a beat of 1000 units and a syncLength of 0.25 give a step of
    // 1000.
    const float g = *beatLength * 4.0f * syncLength;
    return std::isfinite(g) && g >= 1.0f ? g : 0.0f;
}

void KxFlexEnvelope::calcSlope(long index) {
    if (index <= 0 || index >= numPoints) return;
    KxFlexBreakPoint& p = points[index];
    const KxFlexBreakPoint& before = points[index - 1];
    // The formulas below divide by b - 1, so a base of 1 is moved just above it.
    if (p.base >= 1.0f && p.base < 1.00001f)
        p.base = 1.00001f;
    else if (!(p.base >= 1e-5f)) // NaN bends as little as the smallest base
        p.base = 1e-5f;
    const float g = gridStep();
    // Snapping may not carry the point behind its predecessor, hence the maximum.
    if ((flags & kFlexSync) != 0 && g > 0.0f) p.position = std::max(snapped(p.position, g, p.position), before.position);
    // Keeps the two ends of a segment different by changing the stored value: 0.5 after 0.5
    // becomes 0.500001, while 1 goes down to 0.999999 to stay within range.
    if (p.value == before.value) p.value = p.value == 1.0f ? 0.999999f : p.value + 0.000001f;

    const float b = p.base;
    const float d = before.value - p.value;
    const auto len = static_cast<float>(p.position - before.position);
    const float a = std::fabs(d);
    // Both branches solve for a curve that meets the previous value at w = 1 and this one at w =
    // b. Rising from 0 to 1 with b = 4 gives offset -1/3 and scale 1/3, so w = 1 yields 0 and w =
    // 4 yields 1.
    if (d >= 0.0f) {
        p.curveOffset = a * b / (b - 1.0f) + std::min(before.value, p.value);
        p.curveScale = a / (1.0f - b);
    } else {
        p.curveOffset = p.value - b * a / (b - 1.0f);
        p.curveScale = a / (b - 1.0f);
    }
    // Multiplied in once per unit, this takes w from 1 to b over the segment's length.
    p.curveFactor = powf(b, 1.0f / len);
}

void KxFlexEnvelope::calcinc() {
    for (long k = 0; k < numPoints; ++k) calcSlope(k);
}

// Snaps whether or not kFlexSync is set. The running maximum keeps the positions from decreasing.
void KxFlexEnvelope::quantize() {
    const float g = gridStep();
    if (numPoints < 2 || g <= 0.0f) return;
    std::int64_t running = points[0].position;
    for (long k = 1; k < numPoints; ++k) {
        running = std::max(running, snapped(points[k].position, g, points[k].position));
        points[k].position = running;
    }
    calcinc();
}

void KxFlexEnvelope::resyncTo(float newSyncLength) {
    if (!std::isfinite(newSyncLength) || newSyncLength <= 0.0f) return;
    ready = 0;
    const double ratio = static_cast<double>(newSyncLength) / static_cast<double>(syncLength);
    syncLength = newSyncLength;
    for (long k = 1; k < numPoints; ++k) points[k].position = toInt32(static_cast<double>(points[k].position) * ratio);
    calcinc();
    ready = 1;
}

void KxFlexEnvelope::scaleposition(float factor) {
    ready = 0;
    for (long k = 1; k < numPoints; ++k)
        points[k].position = toInt32(static_cast<double>(points[k].position) * static_cast<double>(factor));
    calcinc();
    ready = 1;
}

// Shifts the values instead of multiplying them: factor 2 turns 0.30 into 0.31, 0.5 turns it into
// 0.29, and other factors add nothing. Clamping comes before calcinc so that the coefficients
// match the clamped values.
void KxFlexEnvelope::scalevalue(float factor) {
    const float step = factor == 2.0f ? 0.01f : factor == 0.5f ? -0.01f : 0.0f;
    for (long k = 0; k < numPoints; ++k) points[k].value += step;
    normalize();
    calcinc();
}

void KxFlexEnvelope::normalize() {
    for (KxFlexBreakPoint& p : points) p.value = clamp01(p.value);
}

void KxFlexEnvelope::randomize() {
    if (numPoints < 2) return;
    // The last point is left out and keeps its end value.
    for (long k = 0; k + 1 < numPoints; ++k) points[k].value = static_cast<float>(std::rand() * 0x1p-31);
}

void KxFlexEnvelope::randomizeSlope() {
    if (numPoints < 3) return;
    for (long k = 1; k + 1 < numPoints; ++k) {
        points[k].base = baseOfSlope(std::rand() * 0x1p-31);
        // A base bends only the segment ending at its point, so no neighbour needs recalculating.
        calcSlope(k);
    }
}

void KxFlexEnvelope::mirror() {
    ready = 0;
    for (long k = 0; k + 1 < numPoints; ++k) points[k].value = 1.0f - points[k].value;
    calcinc();
    ready = 1;
}

void KxFlexEnvelope::backward() {
    ready = 0;
    // From point 1 and the slot after the last point inwards; the storage ends at its last slot.
    long low = 1;
    long high = std::min<long>(numPoints, kSlots - 1);
    for (; low < high; ++low, --high) std::swap(points[low].value, points[high].value);
    calcinc();
    ready = 1;
}
