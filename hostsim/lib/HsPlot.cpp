#include "HsPlot.h"

#include "HsFiles.h"
#include "HsPlotSequence.h"
#include "HsPlotStyle.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hostsim {

using namespace plotstyle;

namespace {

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
void drawWave(cairo_t* cr, HsPlotWriter& writer, const HsAudio& audio, std::size_t frames, double top, double plotWidth,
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

std::string secondsText(double seconds) {
    char label[32];
    std::snprintf(label, sizeof label, "%gs", std::round(seconds * 1000.0) / 1000.0);
    return label;
}

} // namespace

int sequenceStepAt(double frame, const HsSequence& sequence, const HsPlotTiming& timing) {
    return HsSequenceTimeline(sequence, timing, frame + 1.0).stepAt(frame);
}

bool drawPlot(const std::string& path, const HsAudio& input, const HsAudio& output, const HsSequence* sequence,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels) {
    const std::size_t frames = std::max(input.frames(), output.frames());
    const double plotWidth = kWidth - kLabelWidth - kRightMargin;
    const HsPlotSequence steps(sequence, timing, static_cast<double>(frames), plotWidth);
    const int height = kRulerHeight + 2 * kWaveHeight + 2 * kGap + steps.rows() * kLaneHeight + kBottomMargin;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height);
    cairo_t* cr = cairo_create(surface);
    setColour(cr, kBackground);
    cairo_paint(cr);
    HsPlotWriter writer(cr, labels);

    const double waveTop = kRulerHeight;
    const double outputTop = waveTop + kWaveHeight + kGap;
    const double lanesTop = waveTop + 2 * kWaveHeight + 2 * kGap;
    drawPanel(cr, waveTop, plotWidth);
    drawPanel(cr, outputTop, plotWidth);
    for (int row = 0; row < steps.rows(); ++row) {
        setColour(cr, row % 2 == 0 ? kPanel : kLoopShade);
        cairo_rectangle(cr, kLabelWidth, lanesTop + row * kLaneHeight, plotWidth, kLaneHeight);
        cairo_fill(cr);
    }

    const double pixelsPerFrame = frames > 0 ? plotWidth / static_cast<double>(frames) : 0.0;
    const double gridBottom = lanesTop + steps.rows() * kLaneHeight;
    // The grid, behind everything the render drew.
    steps.drawGrid(cr, gridBottom);

    drawWave(cr, writer, input, frames, waveTop, plotWidth, kInputWave, "input");
    drawWave(cr, writer, output, frames, outputTop, plotWidth, kOutputWave, "output");
    steps.drawRows(cr, writer, lanesTop);
    steps.drawRuler(writer);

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
