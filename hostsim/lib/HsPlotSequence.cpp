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

HsPlotSequence::HsPlotSequence(const HsStateSpans& spans, const HsPlotTiming& timing, double frames,
                               double plotWidth)
    : mShown(!spans.empty()), mPlayed(spans.empty() ? mBeatsOnly : spans, timing, frames),
      mSequence(mPlayed.parts().front().span.sequence), mTimeline(mPlayed.parts().front().timeline),
      mTiming(timing), mFrames(frames), mPlotWidth(plotWidth),
      mPixelsPerFrame(frames > 0.0 ? plotWidth / frames : 0.0) {
    mDrawable = true;
    for (const Part& part : mPlayed.parts()) {
        mDrawable = part.timeline.stretches(kMostStretches, mStretches.emplace_back()) && mDrawable;
    }
}

// Wherever a note or PatternKeys picked a pattern, also one picked at the first frame
// that then played throughout.
bool HsPlotSequence::patternRow() const {
    return mShown && std::any_of(mPlayed.parts().begin(), mPlayed.parts().end(), [](const Part& part) {
               const auto& patterns = part.span.sequence.patterns;
               return patterns.size() > 1 || std::any_of(patterns.begin(), patterns.end(),
                                                         [](const HsSequence::PatternStart& start) {
                                                             return start.picked();
                                                         });
           });
}

int HsPlotSequence::rows() const {
    if (!mShown) {
        return 0;
    }
    return static_cast<int>(std::max<std::size_t>(mPlayed.lanes().size(), 1)) + (patternRow() ? 1 : 0);
}

double HsPlotSequence::xOf(double frame) const { return std::floor(kLabelWidth + frame * mPixelsPerFrame) + 0.5; }

bool HsPlotSequence::inPart(std::size_t part, double frame) const {
    const Part& p = mPlayed.parts()[part];
    return frame >= p.from && (frame < p.to || (part + 1 == mPlayed.parts().size() && frame <= p.to));
}

void HsPlotSequence::drawGrid(cairo_t* cr, double bottom) const {
    if (!mDrawable) {
        return;
    }
    const double top = kRulerHeight - 6;
    // The meter's beats, which may be finer than the steps (at 12/16 under eighth-note
    // steps): where they give way the steps keep every line of their own.
    const bool beatLines = mTimeline.framesPerMeterBeat() * mPixelsPerFrame >= kFewPixels;
    const long long barEvery = unitsSpanning(mTimeline.framesPerBar() * mPixelsPerFrame, kFewPixels);
    for (std::size_t p = 0; p < mPlayed.parts().size(); ++p) {
        const Part& part = mPlayed.parts()[p];
        const auto& stretches = mStretches[p];
        const double pixelsPerStep = part.timeline.framesPerStep() * mPixelsPerFrame;
        if (mShown && pixelsPerStep >= kFewPixels) {
            for (const auto& start : part.timeline.stepStarts(stretches)) {
                if (inPart(p, start.frame) && (!start.onBeat || !beatLines)) {
                    drawLine(cr, xOf(start.frame), top, bottom, kStepLine);
                }
            }
        }
        for (const auto& start : part.timeline.beatStarts(stretches, beatLines)) {
            if (!inPart(p, start.frame)) {
                continue;
            }
            if (start.bar && start.barCount % barEvery == 0) {
                // Where beats give way, bars take the beats' lighter line.
                drawLine(cr, xOf(start.frame), top, bottom, beatLines ? kBarLine : kBeatLine);
            } else if (!start.bar && beatLines) {
                drawLine(cr, xOf(start.frame), top, bottom, kBeatLine);
            }
        }
        for (const auto& stretch : stretches) {
            if (stretch.from > 0.0 && !part.span.sequence.freeRunning && inPart(p, stretch.from)) {
                drawLine(cr, xOf(stretch.from), top, bottom, kReturnLine);
            }
        }
        // Where another state of the effect took over.
        if (p > 0) {
            drawLine(cr, xOf(part.from), top, bottom, kStateLine);
        }
    }
}

// Lanes: a row each, lit where the playing step lies in the zones of the pattern playing
// in the state playing; a column that holds several steps is lit by the share of them
// that are. A lane switched off, or whose Mix stands at 0, draws its zones grey: they
// changed nothing.
void HsPlotSequence::drawRows(cairo_t* cr, HsPlotWriter& writer, double top) const {
    if (!mShown) {
        return;
    }
    const double framesPerColumn = mPixelsPerFrame > 0.0 ? 1.0 / mPixelsPerFrame : 0.0;
    // Enough samples to meet the shortest step any state held.
    double shortest = mTimeline.framesPerStep();
    for (const Part& part : mPlayed.parts()) {
        shortest = std::min(shortest, part.timeline.shortestStep());
    }
    const int samples = std::clamp(static_cast<int>(std::ceil(2.0 * framesPerColumn / shortest)), 1, 32);
    const int columns = static_cast<int>(mPlotWidth);
    for (std::size_t row = 0; row < mPlayed.lanes().size(); ++row) {
        const double rowTop = top + static_cast<double>(row) * kLaneHeight;
        for (int x = 0; x < columns; ++x) {
            int lit = 0;
            bool running = false;
            for (int i = 0; i < samples; ++i) {
                const auto now = mPlayed.litAt(row, (x + (i + 0.5) / samples) * framesPerColumn);
                lit += now != HsSequencePlayed::Lit::Dark ? 1 : 0;
                running = running || now == HsSequencePlayed::Lit::On;
            }
            if (lit > 0) {
                setColour(cr, running ? kLaneOn : kLaneOff, static_cast<double>(lit) / samples);
                cairo_rectangle(cr, kLabelWidth + x, rowTop + 3, 1.0, kLaneHeight - 6);
                cairo_fill(cr);
            }
        }
        const std::string& name = mPlayed.lanes()[row];
        writer.draw(10, rowTop + 15, mPlayed.laneRunning(row) ? name : name + " (off)", kLaneTextSize);
    }
    // Said from where the plug-in first processed: while the host bypasses it, the input
    // passes through and not even the mix acts on it.
    const auto processed = std::find_if(mPlayed.parts().begin(), mPlayed.parts().end(),
                                        [](const Part& part) { return !part.span.bypassed && part.to > part.from; });
    if (mPlayed.lanes().empty() && processed != mPlayed.parts().end()) {
        const HsSequence& sequence = processed->span.sequence;
        std::string where = "no lane has a zone";
        if (sequence.patterns.size() > 1) {
            where += " in the patterns that played";
        } else if (!sequence.elsewhere.empty()) {
            where += " in pattern " + std::to_string(sequence.patterns.front().pattern + 1) + ", the pattern that played";
        }
        writer.draw(processed->from > 0.0 ? xOf(processed->from) + 4 : kLabelWidth + 6, top + 15,
                    where + ": only the mix, master level and DC blocker acted on the output", kLaneTextSize, false,
                    false, true);
    }
    // Where the host bypassed the plug-in, said over the lanes it kept dark.
    for (const Part& part : mPlayed.parts()) {
        if (part.span.bypassed && part.to > part.from) {
            writer.draw(xOf(part.from) + 4, top + 15, "bypassed by the host", kLaneTextSize, false, false, true);
        }
    }
    if (patternRow()) {
        drawPatterns(cr, writer, top + static_cast<double>(rows() - 1) * kLaneHeight);
    }
}

// Each pattern from where it began, and whether it held a zone; where another state took
// over, the pattern it plays when that differs.
void HsPlotSequence::drawPatterns(cairo_t* cr, HsPlotWriter& writer, double rowTop) const {
    writer.draw(10, rowTop + 15, "pattern", kLaneTextSize);
    std::string shown;
    for (std::size_t p = 0; p < mPlayed.parts().size(); ++p) {
        const Part& part = mPlayed.parts()[p];
        const HsSequence& sequence = part.span.sequence;
        const auto label = [&](double frame, int pattern) {
            const std::string text = std::to_string(pattern + 1) + (sequence.holdsZones(pattern) ? "" : ": no zone");
            if (text == shown && frame <= part.from) {
                return;
            }
            if (frame > 0.0) {
                drawLine(cr, xOf(frame), rowTop, rowTop + kLaneHeight, kReturnLine);
            }
            writer.draw(xOf(frame) + 4, rowTop + 15, text, kLaneTextSize);
            shown = text;
        };
        if (part.to <= part.from && p + 1 < mPlayed.parts().size()) {
            continue;
        }
        label(part.from, sequence.patternAt(part.from));
        for (const auto& start : sequence.patterns) {
            // A pattern the next state's load brings is that state's to name.
            if (start.frame > part.from && start.frame < part.spanTo && inPart(p, start.frame)) {
                label(start.frame, start.pattern);
            }
        }
    }
}

// Whether the ruler counts steps: at least four of each pass through the loop bar fit
// with their numbers, in every state that moved the sequence.
bool HsPlotSequence::stepNumbers(double labelWidth) const {
    if (!mShown) {
        return false;
    }
    bool any = false;
    for (const Part& part : mPlayed.parts()) {
        if (!part.timeline.runsWithin(part.from, part.to) && mPlayed.parts().size() > 1) {
            continue;
        }
        const HsSequence& sequence = part.span.sequence;
        const int loopLength = sequence.loopLast - sequence.loopFirst + 1;
        const double pixelsPerStep = part.timeline.framesPerStep() * mPixelsPerFrame;
        if (unitsSpanning(pixelsPerStep, labelWidth) * 4 > std::max(loopLength, 4)) {
            return false;
        }
        any = true;
    }
    return any;
}

// Step numbers where they fit, else bar numbers.
void HsPlotSequence::drawRuler(HsPlotWriter& writer) const {
    const double baseline = kRulerHeight - 10;
    const double stepLabelWidth = writer.width("32", kRulerTextSize, true) + kLabelGap;
    if (mShown && !mPlayed.runs()) {
        writer.draw(10, baseline, "step", kRulerTextSize, true);
        writer.draw(kLabelWidth + 6, baseline,
                    mSequence.freeRunning ? "free-running, and no MIDI note was held: the sequence did not run"
                                          : "the transport is stopped: the sequence did not run",
                    kRulerTextSize);
        return;
    }
    if (!mDrawable) {
        const double period = (*mTiming.loopEndBeats - *mTiming.loopStartBeats) * mTimeline.framesPerBeat();
        writer.draw(10, baseline, mShown ? "step" : "bar", kRulerTextSize, true);
        writer.draw(kLabelWidth + 6, baseline,
                    "the host's loop sends the transport back every " + millisecondsText(period / mTiming.sampleRate) +
                        ", more often than the plot can draw",
                    kRulerTextSize);
        return;
    }
    if (stepNumbers(stepLabelWidth)) {
        writer.draw(10, baseline, "step", kRulerTextSize, true);
        const auto& parts = mPlayed.parts();
        std::vector<std::vector<HsSequenceTimeline::StepStart>> partStarts;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            partStarts.push_back(parts[p].timeline.stepStarts(mStretches[p]));
        }
        // Where a later state than `p` first begins a step of its own.
        const auto nextBegun = [&](std::size_t p) {
            for (std::size_t q = p + 1; q < parts.size(); ++q) {
                for (const auto& start : partStarts[q]) {
                    if (inPart(q, start.frame)) {
                        return start.frame;
                    }
                }
            }
            return mFrames;
        };
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const HsSequenceTimeline& timeline = parts[p].timeline;
            const double pixelsPerStep = timeline.framesPerStep() * mPixelsPerFrame;
            const long long stepEvery = unitsSpanning(pixelsPerStep, stepLabelWidth);
            const std::vector<HsSequenceTimeline::StepStart>& starts = partStarts[p];
            for (std::size_t i = 0; i < starts.size(); ++i) {
                const auto& start = starts[i];
                // A step the render holds whole, give or take the tick the plug-in takes it at.
                if (start.count % stepEvery != 0 || !inPart(p, start.frame) ||
                    start.frame + timeline.framesPerStep() > mFrames + HsSequenceTimeline::kTickFrames) {
                    continue;
                }
                // A number of its own stands over the middle of its step as played: swing
                // starts a step late and shortens the one before it.
                double x = xOf(start.frame);
                if (stepEvery == 1) {
                    const bool nextFollows = i + 1 < starts.size() && starts[i + 1].count == start.count + 1;
                    double end = nextFollows ? starts[i + 1].frame : start.frame + timeline.framesPerStep();
                    // A step the next state goes on with (it may take a free-running phase over
                    // mid-step) ends where that state begins its next; any other where this
                    // state ends.
                    if (const double to = parts[p].to; p + 1 < parts.size() && end > to) {
                        const int then = parts[mPlayed.partAt(to)].timeline.stepAt(to);
                        end = then == start.step ? std::min(end, std::max(nextBegun(p), to)) : to;
                    }
                    x += (end - start.frame) * mPixelsPerFrame / 2.0;
                }
                writer.draw(x, baseline, std::to_string(start.step + 1), kRulerTextSize, start.onBeat, true);
            }
        }
        return;
    }
    writer.draw(10, baseline, "bar", kRulerTextSize, true);
    const double pixelsPerBar = mTimeline.framesPerBar() * mPixelsPerFrame;
    const long long barEvery = unitsSpanning(pixelsPerBar, kFewPixels);
    std::vector<HsSequenceTimeline::BeatStart> bars;
    for (std::size_t p = 0; p < mPlayed.parts().size(); ++p) {
        for (const auto& start : mPlayed.parts()[p].timeline.beatStarts(mStretches[p], false)) {
            if (start.barCount % barEvery == 0 && inPart(p, start.frame)) {
                bars.push_back(start);
            }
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
