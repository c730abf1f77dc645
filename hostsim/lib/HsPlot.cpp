#include "HsPlot.h"

#include "CFontDesc.h"
#include "HsFiles.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hostsim {
namespace {

constexpr int kWidth = 1600;
constexpr int kLabelWidth = 120;
constexpr int kRightMargin = 16;
constexpr int kRulerHeight = 30;
constexpr int kWaveHeight = 170;
constexpr int kGap = 10;
constexpr int kLaneHeight = 20;
constexpr int kBottomMargin = 26;
constexpr const char* kFont = "Liberation Sans";
constexpr double kBeatsPerBar = 4.0;
// Grid lines closer than this give way to the next coarser kind (steps, beats, bars).
constexpr double kFewPixels = 4.0;
// The least room between two labels of a row.
constexpr double kLabelGap = 8.0;
constexpr double kRulerTextSize = 11.0;

struct Colour {
    double r, g, b;
};
constexpr Colour kBackground{0.97, 0.97, 0.95};
constexpr Colour kPanel{1.0, 1.0, 1.0};
constexpr Colour kText{0.12, 0.12, 0.14};
// The grid lies behind the waves in pale greys that the waves' colours stand out against.
constexpr Colour kStepLine{0.93, 0.93, 0.93};
constexpr Colour kBeatLine{0.85, 0.85, 0.87};
constexpr Colour kBarLine{0.70, 0.72, 0.77};
constexpr Colour kScaleLine{0.80, 0.80, 0.82};
constexpr Colour kInputWave{0.20, 0.42, 0.72};
constexpr Colour kOutputWave{0.85, 0.42, 0.10};
constexpr Colour kClipped{0.85, 0.05, 0.05};
constexpr Colour kLaneOn{0.18, 0.62, 0.36};
constexpr Colour kLaneOff{0.62, 0.62, 0.64};
constexpr Colour kLoopShade{0.93, 0.95, 1.0};

void setColour(cairo_t* cr, const Colour& c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Draws the plot's texts and keeps the box of each: a text that would come closer
// than kLabelGap to one already drawn is left out, so that none covers another.
class Writer {
public:
    Writer(cairo_t* cr, std::vector<HsPlotLabel>* record) : mCr(cr), mRecord(record) {}

    double width(const std::string& s, double size, bool bold = false) {
        select(size, bold);
        cairo_text_extents_t extents;
        cairo_text_extents(mCr, s.c_str(), &extents);
        return extents.x_advance;
    }

    // At baseline y, from x or centred on it; on a panel-coloured box when `boxed`,
    // so that no line runs through it. False when left out.
    bool draw(double x, double y, const std::string& s, double size, bool bold = false, bool centred = false,
              bool boxed = false) {
        const double w = width(s, size, bold);
        cairo_font_extents_t font;
        cairo_font_extents(mCr, &font);
        HsPlotLabel box{s, centred ? x - w / 2.0 : x, y - font.ascent, 0.0, y + font.descent};
        box.right = box.left + w;
        if (box.left < 0.0 || box.right > kWidth) {
            return false;
        }
        for (const HsPlotLabel& other : mDrawn) {
            if (box.left < other.right + kLabelGap && other.left < box.right + kLabelGap && box.top < other.bottom &&
                other.top < box.bottom) {
                return false;
            }
        }
        if (boxed) {
            setColour(mCr, kPanel);
            cairo_rectangle(mCr, box.left - 3, box.top - 1, w + 6, box.bottom - box.top + 2);
            cairo_fill(mCr);
        }
        setColour(mCr, kText);
        cairo_move_to(mCr, box.left, y);
        cairo_show_text(mCr, s.c_str());
        mDrawn.push_back(box);
        if (mRecord != nullptr) {
            mRecord->push_back(box);
        }
        return true;
    }

private:
    void select(double size, bool bold) {
        // The kit's fonts: resolved once through fontconfig and released at exit.
        const CFontDesc font(kFont, size, bold ? kBoldFace : kNormalFace);
        cairo_set_font_face(mCr, font.getFontFace());
        cairo_set_font_size(mCr, size);
    }

    cairo_t* mCr;
    std::vector<HsPlotLabel>* mRecord;
    std::vector<HsPlotLabel> mDrawn;
};

// Smallest and largest sample of all channels over [from, to).
void extent(const HsAudio& audio, std::size_t from, std::size_t to, float& low, float& high) {
    low = 0.0f;
    high = 0.0f;
    for (const auto& channel : audio.channels) {
        for (std::size_t i = from; i < to && i < channel.size(); ++i) {
            low = std::min(low, channel[i]);
            high = std::max(high, channel[i]);
        }
    }
}

void drawPanel(cairo_t* cr, double top, double plotWidth) {
    setColour(cr, kPanel);
    cairo_rectangle(cr, kLabelWidth, top, plotWidth, kWaveHeight);
    cairo_fill(cr);
    // Full scale either way.
    const double middle = top + kWaveHeight / 2.0;
    const double scale = kWaveHeight / 2.0 - 4.0;
    setColour(cr, kScaleLine);
    cairo_set_line_width(cr, 1.0);
    for (double y : {middle - scale, middle + scale}) {
        cairo_move_to(cr, kLabelWidth, std::floor(y) + 0.5);
        cairo_line_to(cr, kLabelWidth + plotWidth, std::floor(y) + 0.5);
    }
    cairo_stroke(cr);
}

// Each pixel column draws the smallest and the largest sample of every frame it covers,
// whole pixels from the one the largest falls in to the one the smallest falls in, so
// that a level reads the same at any length.
void drawWave(cairo_t* cr, Writer& writer, const HsAudio& audio, std::size_t frames, double top, double plotWidth,
              const Colour& colour, const std::string& label) {
    const double middle = top + kWaveHeight / 2.0;
    const double scale = kWaveHeight / 2.0 - 4.0;
    const int columns = static_cast<int>(plotWidth);
    for (int x = 0; x < columns; ++x) {
        const auto from = static_cast<std::size_t>(static_cast<double>(frames) * x / columns);
        const auto to = std::max(from + 1, static_cast<std::size_t>(static_cast<double>(frames) * (x + 1) / columns));
        float low = 0.0f, high = 0.0f;
        extent(audio, from, to, low, high);
        const bool clipped = high > 1.0f || low < -1.0f;
        setColour(cr, clipped ? kClipped : colour);
        const double y0 = std::floor(middle - std::clamp(static_cast<double>(high), -1.05, 1.05) * scale);
        const double y1 = std::floor(middle - std::clamp(static_cast<double>(low), -1.05, 1.05) * scale) + 1.0;
        cairo_rectangle(cr, kLabelWidth + x, y0, 1.0, y1 - y0);
        cairo_fill(cr);
    }
    writer.draw(10, middle + 5, label, 15, true);
}

// The smallest of 1, 2, 4, 8, ... units, each `pixels` wide, that spans `wanted` pixels.
long long unitsSpanning(double pixels, double wanted) {
    long long n = 1;
    while (static_cast<double>(n) * pixels < wanted && n < (1LL << 40)) {
        n *= 2;
    }
    return n;
}

// Where a step of the render starts: its frame, its count from the song's start
// (free-running: from the note's), and the sequence step it plays.
struct StepStart {
    double frame;
    long long count;
    int step;
};

std::vector<StepStart> stepStarts(const HsSequence& sequence, const HsPlotTiming& timing, double frames) {
    const double framesPerStep = timing.sampleRate * 60.0 / timing.tempo / sequence.stepsPerBeat;
    std::vector<StepStart> starts;
    if (sequence.freeRunning) {
        const int first = std::clamp(sequence.loopFirst, 0, kSequenceStepCount - 1);
        const long long length = std::clamp(sequence.loopLast, first, kSequenceStepCount - 1) - first + 1;
        for (const HsFrameSpan& held : timing.notesHeld) {
            for (long long k = 0;; ++k) {
                const double frame = held.from + static_cast<double>(k) * framesPerStep;
                if (frame >= held.to || frame >= frames) {
                    break;
                }
                starts.push_back({frame, k, first + static_cast<int>(k % length)});
            }
        }
        return starts;
    }
    const long long firstStep = static_cast<long long>(std::ceil(timing.startBeats * sequence.stepsPerBeat - 1e-9));
    for (long long s = firstStep;; ++s) {
        const double frame = (static_cast<double>(s) / sequence.stepsPerBeat - timing.startBeats) * timing.sampleRate *
                             60.0 / timing.tempo;
        if (frame >= frames) {
            break;
        }
        starts.push_back({frame, s, sequenceStepAt(frame + 1.0, sequence, timing)});
    }
    return starts;
}

void drawLine(cairo_t* cr, double x, double top, double bottom, const Colour& colour, double alpha, double width) {
    setColour(cr, colour, alpha);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x, top);
    cairo_line_to(cr, x, bottom);
    cairo_stroke(cr);
}

// Lanes: a row each, lit where the playing step lies in the lane's zones; a column
// that holds several steps is lit by the share of them that are. A lane switched off
// draws its zones grey: they did not play.
void drawLanes(cairo_t* cr, Writer& writer, const HsSequence& sequence, const HsPlotTiming& timing, double lanesTop,
               double plotWidth, double pixelsPerFrame) {
    const double framesPerStep = timing.sampleRate * 60.0 / timing.tempo / sequence.stepsPerBeat;
    const double framesPerColumn = pixelsPerFrame > 0.0 ? 1.0 / pixelsPerFrame : 0.0;
    const int samples = std::clamp(static_cast<int>(std::ceil(2.0 * framesPerColumn / framesPerStep)), 1, 32);
    for (std::size_t row = 0; row < sequence.lanes.size(); ++row) {
        const auto& lane = sequence.lanes[row];
        const double top = lanesTop + static_cast<double>(row) * kLaneHeight;
        for (int x = 0; x < static_cast<int>(plotWidth); ++x) {
            int lit = 0;
            for (int i = 0; i < samples; ++i) {
                const int step = sequenceStepAt((x + (i + 0.5) / samples) * framesPerColumn, sequence, timing);
                lit += step >= 0 && lane.on[static_cast<std::size_t>(step)] ? 1 : 0;
            }
            if (lit > 0) {
                setColour(cr, lane.running ? kLaneOn : kLaneOff, static_cast<double>(lit) / samples);
                cairo_rectangle(cr, kLabelWidth + x, top + 3, 1.0, kLaneHeight - 6);
                cairo_fill(cr);
            }
        }
        writer.draw(10, top + 15, lane.running ? lane.name : lane.name + " (off)", 13);
    }
}

std::string secondsText(double seconds) {
    char label[32];
    std::snprintf(label, sizeof label, "%gs", std::round(seconds * 1000.0) / 1000.0);
    return label;
}

} // namespace

int sequenceStepAt(double frame, const HsSequence& sequence, const HsPlotTiming& timing) {
    const int first = std::clamp(sequence.loopFirst, 0, kSequenceStepCount - 1);
    const int last = std::clamp(sequence.loopLast, first, kSequenceStepCount - 1);
    const long long length = last - first + 1;
    long long step = 0;
    if (sequence.freeRunning) {
        const auto held = std::find_if(timing.notesHeld.begin(), timing.notesHeld.end(),
                                       [frame](const HsFrameSpan& span) { return frame >= span.from && frame < span.to; });
        if (held == timing.notesHeld.end()) {
            return -1;
        }
        const double framesPerStep = timing.sampleRate * 60.0 / timing.tempo / sequence.stepsPerBeat;
        step = static_cast<long long>(std::floor((frame - held->from) / framesPerStep + 1e-9));
    } else {
        const double beats = timing.startBeats + frame / timing.sampleRate * timing.tempo / 60.0;
        step = static_cast<long long>(std::floor(beats * sequence.stepsPerBeat + 1e-9));
    }
    return first + static_cast<int>(((step % length) + length) % length);
}

bool drawPlot(const std::string& path, const HsAudio& input, const HsAudio& output, const HsSequence* sequence,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels) {
    const std::size_t frames = std::max(input.frames(), output.frames());
    const std::size_t laneRows = sequence != nullptr ? std::max<std::size_t>(sequence->lanes.size(), 1) : 0;
    const int height = kRulerHeight + 2 * kWaveHeight + 2 * kGap +
                       static_cast<int>(laneRows) * kLaneHeight + kBottomMargin;
    const double plotWidth = kWidth - kLabelWidth - kRightMargin;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height);
    cairo_t* cr = cairo_create(surface);
    setColour(cr, kBackground);
    cairo_paint(cr);
    Writer writer(cr, labels);

    const double waveTop = kRulerHeight;
    const double outputTop = waveTop + kWaveHeight + kGap;
    const double lanesTop = waveTop + 2 * kWaveHeight + 2 * kGap;
    drawPanel(cr, waveTop, plotWidth);
    drawPanel(cr, outputTop, plotWidth);
    if (sequence != nullptr) {
        for (std::size_t row = 0; row < sequence->lanes.size(); ++row) {
            setColour(cr, row % 2 == 0 ? kPanel : kLoopShade);
            cairo_rectangle(cr, kLabelWidth, lanesTop + static_cast<double>(row) * kLaneHeight, plotWidth, kLaneHeight);
            cairo_fill(cr);
        }
    }

    const double framesPerBeat = timing.sampleRate * 60.0 / timing.tempo;
    const double pixelsPerFrame = frames > 0 ? plotWidth / static_cast<double>(frames) : 0.0;
    const double gridBottom = lanesTop + static_cast<double>(laneRows) * kLaneHeight;
    const double rulerBaseline = kRulerHeight - 10;
    auto xOf = [&](double frame) { return std::floor(kLabelWidth + frame * pixelsPerFrame) + 0.5; };

    // The grid, behind everything the render drew: steps, beats and bars, each kind
    // only where its lines stand a few pixels apart.
    std::vector<StepStart> steps;
    double pixelsPerStep = 0.0;
    if (sequence != nullptr) {
        steps = stepStarts(*sequence, timing, static_cast<double>(frames));
        pixelsPerStep = framesPerBeat / sequence->stepsPerBeat * pixelsPerFrame;
        if (pixelsPerStep >= kFewPixels) {
            for (const StepStart& start : steps) {
                const double beat = start.frame / framesPerBeat + timing.startBeats;
                if (sequence->freeRunning || std::fabs(beat - std::round(beat)) > 1e-9) {
                    drawLine(cr, xOf(start.frame), kRulerHeight - 6, gridBottom, kStepLine, 1.0, 1.0);
                }
            }
        }
    }
    const double pixelsPerBeat = framesPerBeat * pixelsPerFrame;
    const double pixelsPerBar = pixelsPerBeat * kBeatsPerBar;
    const long long barEvery = unitsSpanning(pixelsPerBar, kFewPixels);
    const bool beatLines = pixelsPerBeat >= kFewPixels;
    std::vector<std::pair<double, long long>> barStarts; // frame, bar from the song's start
    for (long long b = static_cast<long long>(std::ceil(timing.startBeats - 1e-9));; ++b) {
        const double frame = (static_cast<double>(b) - timing.startBeats) * framesPerBeat;
        if (frame > static_cast<double>(frames)) {
            break;
        }
        const bool onBar = b % static_cast<long long>(kBeatsPerBar) == 0;
        const long long bar = b / static_cast<long long>(kBeatsPerBar);
        if (onBar && bar % barEvery == 0) {
            barStarts.emplace_back(frame, bar);
            // Where beats give way, bars take the beats' lighter line.
            drawLine(cr, xOf(frame), kRulerHeight - 6, gridBottom, beatLines ? kBarLine : kBeatLine, 1.0, 1.0);
        } else if (!onBar && beatLines) {
            drawLine(cr, xOf(frame), kRulerHeight - 6, gridBottom, kBeatLine, 1.0, 1.0);
        }
    }

    drawWave(cr, writer, input, frames, waveTop, plotWidth, kInputWave, "input");
    drawWave(cr, writer, output, frames, outputTop, plotWidth, kOutputWave, "output");
    if (sequence != nullptr) {
        drawLanes(cr, writer, *sequence, timing, lanesTop, plotWidth, pixelsPerFrame);
    }

    // The ruler: step numbers where at least four of each pass through the loop fit,
    // else bar numbers.
    const int loopLength = sequence != nullptr ? sequence->loopLast - sequence->loopFirst + 1 : 0;
    const double stepLabelWidth = writer.width("32", kRulerTextSize, true) + kLabelGap;
    const long long stepEvery = pixelsPerStep > 0.0 ? unitsSpanning(pixelsPerStep, stepLabelWidth) : 0;
    if (sequence != nullptr && sequence->freeRunning && timing.notesHeld.empty()) {
        writer.draw(10, rulerBaseline, "step", kRulerTextSize, true);
        writer.draw(kLabelWidth + 6, rulerBaseline,
                    "free-running, and no MIDI note was held: the sequence did not run", kRulerTextSize);
    } else if (sequence != nullptr && stepEvery > 0 && stepEvery * 4 <= std::max(loopLength, 4)) {
        writer.draw(10, rulerBaseline, "step", kRulerTextSize, true);
        for (const StepStart& start : steps) {
            if (start.count % stepEvery != 0 || start.frame + framesPerBeat / sequence->stepsPerBeat > frames + 1.0) {
                continue;
            }
            const double beat = start.frame / framesPerBeat + timing.startBeats;
            const bool onBeat = std::fabs(beat - std::round(beat)) < 1e-9;
            writer.draw(xOf(start.frame) + (stepEvery == 1 ? pixelsPerStep / 2.0 : 0.0), rulerBaseline,
                        std::to_string(start.step + 1), kRulerTextSize, onBeat, true);
        }
    } else {
        writer.draw(10, rulerBaseline, "bar", kRulerTextSize, true);
        const std::string widest = std::to_string(barStarts.empty() ? 1 : barStarts.back().second + 1);
        const long long labelEvery =
            barEvery * unitsSpanning(pixelsPerBar * static_cast<double>(barEvery),
                                     writer.width(widest, kRulerTextSize, true) + kLabelGap);
        for (const auto& [frame, bar] : barStarts) {
            if (bar % labelEvery == 0) {
                writer.draw(xOf(frame), rulerBaseline, std::to_string(bar + 1), kRulerTextSize, true, true);
            }
        }
    }
    if (sequence != nullptr && sequence->lanes.empty()) {
        writer.draw(kLabelWidth + 6, lanesTop + 15, "no lane has a zone: the output is the plug-in's dry sound", 13,
                    false, false, true);
    }

    // Below: time in seconds, as often as the labels fit.
    const double seconds = static_cast<double>(frames) / timing.sampleRate;
    const double pixelsPerSecond = timing.sampleRate * pixelsPerFrame;
    const double timeLabelWidth = writer.width(secondsText(std::max(seconds, 0.5)), kRulerTextSize) + kLabelGap;
    double tick = 3600.0;
    for (double candidate : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0}) {
        if (candidate * pixelsPerSecond >= timeLabelWidth) {
            tick = candidate;
            break;
        }
    }
    for (long long i = 0; static_cast<double>(i) * tick <= seconds + 1e-9; ++i) {
        const double t = static_cast<double>(i) * tick;
        writer.draw(kLabelWidth + t * pixelsPerSecond, gridBottom + 17, secondsText(t), kRulerTextSize, false, true);
    }

    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const bool written = writePngFile(path, surface, error);
    cairo_surface_destroy(surface);
    return written;
}

} // namespace hostsim
