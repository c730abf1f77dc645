#include "HsPlot.h"

#include "CFontDesc.h"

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

struct Colour {
    double r, g, b;
};
constexpr Colour kBackground{0.97, 0.97, 0.95};
constexpr Colour kPanel{1.0, 1.0, 1.0};
constexpr Colour kText{0.12, 0.12, 0.14};
constexpr Colour kStepLine{0.88, 0.88, 0.88};
constexpr Colour kBeatLine{0.70, 0.70, 0.72};
constexpr Colour kBarLine{0.30, 0.30, 0.34};
constexpr Colour kInputWave{0.20, 0.42, 0.72};
constexpr Colour kOutputWave{0.85, 0.42, 0.10};
constexpr Colour kClipped{0.85, 0.05, 0.05};
constexpr Colour kLaneOn{0.18, 0.62, 0.36};
constexpr Colour kLoopShade{0.93, 0.95, 1.0};

void setColour(cairo_t* cr, const Colour& c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void text(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold = false,
          bool centred = false) {
    // The kit's fonts: resolved once through fontconfig and released at exit.
    const CFontDesc font(kFont, size, bold ? kBoldFace : kNormalFace);
    cairo_set_font_face(cr, font.getFontFace());
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.c_str(), &extents);
    cairo_move_to(cr, centred ? x - extents.x_advance / 2.0 : x, y);
    cairo_show_text(cr, s.c_str());
}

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

void drawWave(cairo_t* cr, const HsAudio& audio, std::size_t frames, double top, double plotWidth,
              const Colour& colour, const std::string& label) {
    setColour(cr, kPanel);
    cairo_rectangle(cr, kLabelWidth, top, plotWidth, kWaveHeight);
    cairo_fill(cr);
    const double middle = top + kWaveHeight / 2.0;
    const double scale = kWaveHeight / 2.0 - 4.0;
    // Full scale, and the zero line.
    setColour(cr, kBeatLine, 0.6);
    cairo_set_line_width(cr, 1.0);
    for (double y : {middle - scale, middle + scale}) {
        cairo_move_to(cr, kLabelWidth, std::floor(y) + 0.5);
        cairo_line_to(cr, kLabelWidth + plotWidth, std::floor(y) + 0.5);
    }
    cairo_stroke(cr);
    const int columns = static_cast<int>(plotWidth);
    for (int x = 0; x < columns; ++x) {
        const auto from = static_cast<std::size_t>(static_cast<double>(frames) * x / columns);
        const auto to = std::max(from + 1, static_cast<std::size_t>(static_cast<double>(frames) * (x + 1) / columns));
        float low = 0.0f, high = 0.0f;
        extent(audio, from, to, low, high);
        const bool clipped = high > 1.0f || low < -1.0f;
        setColour(cr, clipped ? kClipped : colour);
        const double y0 = middle - std::clamp(static_cast<double>(high), -1.05, 1.05) * scale;
        const double y1 = middle - std::clamp(static_cast<double>(low), -1.05, 1.05) * scale;
        cairo_rectangle(cr, kLabelWidth + x, y0, 1.0, std::max(1.0, y1 - y0));
        cairo_fill(cr);
    }
    setColour(cr, kText);
    text(cr, 10, middle + 5, label, 15, true);
}

} // namespace

int sequenceStepAt(double frame, const HsSequence& sequence, const HsPlotTiming& timing) {
    const double beats = timing.startBeats + frame / timing.sampleRate * timing.tempo / 60.0;
    const auto step = static_cast<long long>(std::floor(beats * sequence.stepsPerBeat + 1e-9));
    const int first = std::clamp(sequence.loopFirst, 0, kSequenceStepCount - 1);
    const int last = std::clamp(sequence.loopLast, first, kSequenceStepCount - 1);
    const long long length = last - first + 1;
    return first + static_cast<int>(((step % length) + length) % length);
}

bool drawPlot(const std::string& path, const HsAudio& input, const HsAudio& output, const HsSequence* sequence,
              const HsPlotTiming& timing, std::string* error) {
    const std::size_t frames = std::max(input.frames(), output.frames());
    const std::size_t laneRows = sequence != nullptr ? std::max<std::size_t>(sequence->lanes.size(), 1) : 0;
    const int height = kRulerHeight + 2 * kWaveHeight + 2 * kGap +
                       static_cast<int>(laneRows) * kLaneHeight + kBottomMargin;
    const double plotWidth = kWidth - kLabelWidth - kRightMargin;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height);
    cairo_t* cr = cairo_create(surface);
    setColour(cr, kBackground);
    cairo_paint(cr);

    const double waveTop = kRulerHeight;
    const double lanesTop = waveTop + 2 * kWaveHeight + 2 * kGap;
    drawWave(cr, input, frames, waveTop, plotWidth, kInputWave, "input");
    drawWave(cr, output, frames, waveTop + kWaveHeight + kGap, plotWidth, kOutputWave, "output");

    const double framesPerBeat = timing.sampleRate * 60.0 / timing.tempo;
    const double stepsPerBeat = sequence != nullptr ? sequence->stepsPerBeat : 1.0;
    const double framesPerStep = framesPerBeat / stepsPerBeat;
    const double pixelsPerFrame = frames > 0 ? plotWidth / static_cast<double>(frames) : 0.0;
    const double pixelsPerStep = framesPerStep * pixelsPerFrame;
    const double gridBottom = lanesTop + static_cast<double>(laneRows) * kLaneHeight;

    // Lanes: a row each, lit where the playing step lies in the lane's zones.
    if (sequence != nullptr) {
        if (sequence->lanes.empty()) {
            setColour(cr, kText);
            text(cr, kLabelWidth + 6, lanesTop + 15, "no lane has a zone: the output is the plug-in's dry sound", 13);
        }
        for (std::size_t row = 0; row < sequence->lanes.size(); ++row) {
            const auto& lane = sequence->lanes[row];
            const double top = lanesTop + static_cast<double>(row) * kLaneHeight;
            setColour(cr, row % 2 == 0 ? kPanel : kLoopShade);
            cairo_rectangle(cr, kLabelWidth, top, plotWidth, kLaneHeight);
            cairo_fill(cr);
            setColour(cr, kLaneOn);
            for (int x = 0; x < static_cast<int>(plotWidth); ++x) {
                const double frame = (x + 0.5) / pixelsPerFrame;
                if (lane.on[static_cast<std::size_t>(sequenceStepAt(frame, *sequence, timing))]) {
                    cairo_rectangle(cr, kLabelWidth + x, top + 3, 1.0, kLaneHeight - 6);
                }
            }
            cairo_fill(cr);
            setColour(cr, kText);
            text(cr, 10, top + 15, lane.name, 13);
        }
    }

    // The grid: steps, beats and bars, numbered by sequence step (from 1).
    const double beatsPerBar = 4.0;
    const long long totalSteps = static_cast<long long>(std::ceil(static_cast<double>(frames) / framesPerStep)) + 1;
    const long long firstStep = static_cast<long long>(std::floor(timing.startBeats * stepsPerBeat));
    const int labelEvery = pixelsPerStep >= 22 ? 1 : pixelsPerStep >= 11 ? 2 : pixelsPerStep >= 5 ? 4 : 16;
    cairo_set_line_width(cr, 1.0);
    for (long long s = firstStep; s < firstStep + totalSteps; ++s) {
        const double frame = (static_cast<double>(s) / stepsPerBeat - timing.startBeats) * framesPerBeat;
        if (frame < 0.0 || frame > static_cast<double>(frames)) {
            continue;
        }
        const double x = std::floor(kLabelWidth + frame * pixelsPerFrame) + 0.5;
        const double beat = static_cast<double>(s) / stepsPerBeat;
        const bool onBeat = std::fabs(beat - std::round(beat)) < 1e-9;
        const bool onBar = onBeat && std::fmod(std::round(beat), beatsPerBar) == 0.0;
        if (pixelsPerStep < 3 && !onBeat) {
            continue;
        }
        setColour(cr, onBar ? kBarLine : onBeat ? kBeatLine : kStepLine, onBar || onBeat ? 0.8 : 1.0);
        cairo_set_line_width(cr, onBar ? 1.5 : 1.0);
        cairo_move_to(cr, x, kRulerHeight - 6);
        cairo_line_to(cr, x, gridBottom);
        cairo_stroke(cr);
        if (sequence != nullptr && (s - firstStep) % labelEvery == 0 && frame + framesPerStep <= static_cast<double>(frames) + 1.0) {
            const int step = sequenceStepAt(frame + 1.0, *sequence, timing);
            setColour(cr, kText);
            text(cr, x + pixelsPerStep * std::min(labelEvery, 1) / 2.0, kRulerHeight - 10, std::to_string(step + 1),
                 11, onBeat, true);
        }
    }
    // Below: time in seconds, and what the numbers are.
    setColour(cr, kText);
    const double seconds = static_cast<double>(frames) / timing.sampleRate;
    const double tick = seconds > 20 ? 5.0 : seconds > 8 ? 1.0 : 0.5;
    for (double t = 0.0; t <= seconds + 1e-9; t += tick) {
        char label[32];
        std::snprintf(label, sizeof label, "%gs", t);
        text(cr, kLabelWidth + t * timing.sampleRate * pixelsPerFrame, gridBottom + 17, label, 11, false, true);
    }
    text(cr, 10, kRulerHeight - 10, sequence != nullptr ? "step" : "beat", 11, true);

    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error != nullptr) {
            *error = "cannot write " + path + ": " + cairo_status_to_string(status);
        }
        return false;
    }
    return true;
}

} // namespace hostsim
