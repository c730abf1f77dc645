#include "HsPlotSequence.h"

#include "HsPlotStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace hostsim {

using namespace plotstyle;

namespace {

// Past this many returns of the host's loop the grid would be one blur: the plot draws
// the lanes alone.
constexpr std::size_t kMostStretches = 2 * kWidth;

// The smallest of 1, 2, 4, 8, ... units, each `pixels` wide, that spans `wanted` pixels.
long long unitsSpanning(double pixels, double wanted) {
    long long n = 1;
    while (static_cast<double>(n) * pixels < wanted && n < (1LL << 40)) {
        n *= 2;
    }
    return n;
}

// A loop this short is a matter of milliseconds, or less.
std::string millisecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g ms", seconds * 1000.0);
    return text;
}

} // namespace

HsPlotSequence::HsPlotSequence(const HsSequence* sequence, const HsPlotTiming& timing, double frames,
                               double plotWidth)
    : mShown(sequence), mSequence(sequence != nullptr ? *sequence : mBeatsOnly), mTiming(timing),
      mTimeline(mSequence, timing, frames), mFrames(frames), mPlotWidth(plotWidth),
      mPixelsPerFrame(frames > 0.0 ? plotWidth / frames : 0.0) {
    mDrawable = mTimeline.stretches(kMostStretches, mStretches);
}

bool HsPlotSequence::patternRow() const { return mShown != nullptr && mShown->patterns.size() > 1; }

int HsPlotSequence::rows() const {
    if (mShown == nullptr) {
        return 0;
    }
    return static_cast<int>(std::max<std::size_t>(mShown->lanes.size(), 1)) + (patternRow() ? 1 : 0);
}

double HsPlotSequence::xOf(double frame) const { return std::floor(kLabelWidth + frame * mPixelsPerFrame) + 0.5; }

void HsPlotSequence::drawGrid(cairo_t* cr, double bottom) const {
    if (!mDrawable) {
        return;
    }
    const double top = kRulerHeight - 6;
    // The meter's beats, which may be finer than the steps (at 12/16 under eighth-note
    // steps): where they give way the steps keep every line of their own.
    const bool beatLines = mTimeline.framesPerMeterBeat() * mPixelsPerFrame >= kFewPixels;
    const double pixelsPerStep = mTimeline.framesPerStep() * mPixelsPerFrame;
    if (mShown != nullptr && pixelsPerStep >= kFewPixels) {
        for (const auto& start : mTimeline.stepStarts(mStretches)) {
            if (!start.onBeat || !beatLines) {
                drawLine(cr, xOf(start.frame), top, bottom, kStepLine);
            }
        }
    }
    const long long barEvery = unitsSpanning(mTimeline.framesPerBar() * mPixelsPerFrame, kFewPixels);
    for (const auto& start : mTimeline.beatStarts(mStretches, beatLines)) {
        if (start.bar && start.barCount % barEvery == 0) {
            // Where beats give way, bars take the beats' lighter line.
            drawLine(cr, xOf(start.frame), top, bottom, beatLines ? kBarLine : kBeatLine);
        } else if (!start.bar && beatLines) {
            drawLine(cr, xOf(start.frame), top, bottom, kBeatLine);
        }
    }
    for (const auto& stretch : mStretches) {
        if (stretch.from > 0.0 && !mSequence.freeRunning) {
            drawLine(cr, xOf(stretch.from), top, bottom, kReturnLine);
        }
    }
}

// Lanes: a row each, lit where the playing step lies in the zones of the pattern playing;
// a column that holds several steps is lit by the share of them that are. A lane switched
// off draws its zones grey: they did not play.
void HsPlotSequence::drawRows(cairo_t* cr, HsPlotWriter& writer, double top) const {
    if (mShown == nullptr) {
        return;
    }
    const double framesPerColumn = mPixelsPerFrame > 0.0 ? 1.0 / mPixelsPerFrame : 0.0;
    const int samples =
        std::clamp(static_cast<int>(std::ceil(2.0 * framesPerColumn / mTimeline.framesPerStep())), 1, 32);
    const int columns = static_cast<int>(mPlotWidth);
    for (std::size_t row = 0; row < mSequence.lanes.size(); ++row) {
        const auto& lane = mSequence.lanes[row];
        const double rowTop = top + static_cast<double>(row) * kLaneHeight;
        for (int x = 0; x < columns; ++x) {
            int lit = 0;
            for (int i = 0; i < samples; ++i) {
                const double frame = (x + (i + 0.5) / samples) * framesPerColumn;
                const int step = mTimeline.stepAt(frame);
                const auto pattern = static_cast<std::size_t>(mSequence.patternAt(frame));
                lit += step >= 0 && lane.zones[pattern][static_cast<std::size_t>(step)] ? 1 : 0;
            }
            if (lit > 0) {
                setColour(cr, lane.running ? kLaneOn : kLaneOff, static_cast<double>(lit) / samples);
                cairo_rectangle(cr, kLabelWidth + x, rowTop + 3, 1.0, kLaneHeight - 6);
                cairo_fill(cr);
            }
        }
        writer.draw(10, rowTop + 15, lane.running ? lane.name : lane.name + " (off)", kLaneTextSize);
    }
    if (mSequence.lanes.empty()) {
        std::string where = "no lane has a zone";
        if (mSequence.patterns.size() > 1) {
            where += " in the patterns that played";
        } else if (!mSequence.elsewhere.empty()) {
            where += " in pattern " + std::to_string(mSequence.patterns.front().pattern + 1) + ", the pattern that played";
        }
        writer.draw(kLabelWidth + 6, top + 15, where + ": only the mix, master level and DC blocker acted on the output",
                    kLaneTextSize, false, false, true);
    }
    if (!patternRow()) {
        return;
    }
    // Each pattern from where it began, and whether it held a zone.
    const double rowTop = top + static_cast<double>(rows() - 1) * kLaneHeight;
    writer.draw(10, rowTop + 15, "pattern", kLaneTextSize);
    for (const auto& start : mSequence.patterns) {
        if (start.frame > 0.0) {
            drawLine(cr, xOf(start.frame), rowTop, rowTop + kLaneHeight, kReturnLine);
        }
        const std::string text = std::to_string(start.pattern + 1) + (mSequence.holdsZones(start.pattern) ? "" : ": no zone");
        writer.draw(xOf(start.frame) + 4, rowTop + 15, text, kLaneTextSize);
    }
}

// Step numbers where at least four of each pass through the loop bar fit, else bar numbers.
void HsPlotSequence::drawRuler(HsPlotWriter& writer) const {
    const double baseline = kRulerHeight - 10;
    const double pixelsPerStep = mTimeline.framesPerStep() * mPixelsPerFrame;
    const int loopLength = mSequence.loopLast - mSequence.loopFirst + 1;
    const double stepLabelWidth = writer.width("32", kRulerTextSize, true) + kLabelGap;
    const long long stepEvery = mShown != nullptr ? unitsSpanning(pixelsPerStep, stepLabelWidth) : 0;
    if (mShown != nullptr && !mTimeline.runs()) {
        writer.draw(10, baseline, "step", kRulerTextSize, true);
        writer.draw(kLabelWidth + 6, baseline,
                    mSequence.freeRunning ? "free-running, and no MIDI note was held: the sequence did not run"
                                          : "the transport is stopped: the sequence did not run",
                    kRulerTextSize);
        return;
    }
    if (!mDrawable) {
        const double period = (*mTiming.loopEndBeats - *mTiming.loopStartBeats) * mTimeline.framesPerBeat();
        writer.draw(10, baseline, mShown != nullptr ? "step" : "bar", kRulerTextSize, true);
        writer.draw(kLabelWidth + 6, baseline,
                    "the host's loop sends the transport back every " + millisecondsText(period / mTiming.sampleRate) +
                        ", more often than the plot can draw",
                    kRulerTextSize);
        return;
    }
    if (mShown != nullptr && stepEvery > 0 && stepEvery * 4 <= std::max(loopLength, 4)) {
        writer.draw(10, baseline, "step", kRulerTextSize, true);
        for (const auto& start : mTimeline.stepStarts(mStretches)) {
            // A step the render holds whole, give or take the tick the plug-in takes it at.
            if (start.count % stepEvery != 0 ||
                start.frame + mTimeline.framesPerStep() > mFrames + HsSequenceTimeline::kTickFrames) {
                continue;
            }
            writer.draw(xOf(start.frame) + (stepEvery == 1 ? pixelsPerStep / 2.0 : 0.0), baseline,
                        std::to_string(start.step + 1), kRulerTextSize, start.onBeat, true);
        }
        return;
    }
    writer.draw(10, baseline, "bar", kRulerTextSize, true);
    const double pixelsPerBar = mTimeline.framesPerBar() * mPixelsPerFrame;
    const long long barEvery = unitsSpanning(pixelsPerBar, kFewPixels);
    std::vector<HsSequenceTimeline::BeatStart> bars;
    for (const auto& start : mTimeline.beatStarts(mStretches, false)) {
        if (start.barCount % barEvery == 0) {
            bars.push_back(start);
        }
    }
    const std::string widest = std::to_string(bars.empty() ? 1 : bars.back().barCount + 1);
    const long long labelEvery =
        barEvery * unitsSpanning(pixelsPerBar * static_cast<double>(barEvery),
                                 writer.width(widest, kRulerTextSize, true) + kLabelGap);
    for (const auto& start : bars) {
        if (start.barCount % labelEvery == 0) {
            writer.draw(xOf(start.frame), baseline, std::to_string(start.barCount + 1), kRulerTextSize, true, true);
        }
    }
}

} // namespace hostsim
