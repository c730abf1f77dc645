/*
 * Draws a render as a PNG: the input and output waves one above the other, rows for the sequence's
 * steps below, and a time scale in seconds at the foot. Samples are first reduced to a low and a
 * high per pixel column, block by block or from whole audio, so the drawing needs no samples. The
 * drawPlot overloads lead to the one that takes a pending file and spans, which paints from back
 * to front and fills the file. That one leaves the file sealed for its caller to commit; the
 * overloads that take a path commit it themselves.
 */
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

// The columns of the waves.
const int kWaveColumns = static_cast<int>(kWidth - kLabelWidth - kRightMargin);

void drawPanel(cairo_t* cr, double top, double plotWidth) {
    setColour(cr, kPanel);
    cairo_rectangle(cr, kLabelWidth, top, plotWidth, kWaveHeight);
    cairo_fill(cr);
    // Full scale either way.
    const double middle = top + kWaveHeight / 2.0;
    // Four pixels stay free above and below full scale. drawWave must use the same middle and
    // scale, or a sample at 1.0 would miss these lines.
    const double scale = kWaveHeight / 2.0 - 4.0;
    setColour(cr, kScaleLine);
    cairo_set_line_width(cr, 1.0);
    for (double y : {middle - scale, middle + scale}) {
        // The half pixel centres a line one pixel wide on a pixel row; on a whole coordinate it
        // would blur over two.
        cairo_move_to(cr, kLabelWidth, std::floor(y) + 0.5);
        cairo_line_to(cr, kLabelWidth + plotWidth, std::floor(y) + 0.5);
    }
    cairo_stroke(cr);
}

// Each pixel column draws the smallest and the largest sample of every frame it covers,
// whole pixels from the one the largest falls in to the one the smallest falls in, so
// that a level reads the same at any length.
void drawWave(cairo_t* cr, HsPlotWriter& writer, const HsPlotWave& wave, double top, const Colour& colour,
              const std::string& label) {
    const double middle = top + kWaveHeight / 2.0;
    const double scale = kWaveHeight / 2.0 - 4.0;
    for (int x = 0; x < wave.columns(); ++x) {
        const float low = wave.low(x), high = wave.high(x);
        // Exactly 1.0 or -1.0 is still full scale, not clipped.
        const bool clipped = high > 1.0f || low < -1.0f;
        setColour(cr, clipped ? kClipped : colour);
        // y grows downwards, so the high gives the top edge. With middle 50 and scale 40, a column
        // from -0.5 to 0.5 starts at 30 and ends at 71. The added pixel keeps a silent column
        // visible as a line.
        const double y0 = std::floor(middle - std::clamp(static_cast<double>(high), -1.05, 1.05) * scale);
        const double y1 = std::floor(middle - std::clamp(static_cast<double>(low), -1.05, 1.05) * scale) + 1.0;
        cairo_rectangle(cr, kLabelWidth + x, y0, 1.0, y1 - y0);
        cairo_fill(cr);
    }
    writer.draw(10, middle + 5, label, 15, true);
}

// A sequence that played as it stands for the whole render.
HsStateSpans onlyState(const HsSequence* sequence) {
    // No sequence gives no spans, not a span with an empty sequence.
    return sequence != nullptr ? HsStateSpans{HsStateSpan{0.0, *sequence, false}} : HsStateSpans{};
}

std::string secondsText(double seconds) {
    char label[32];
    std::snprintf(label, sizeof label, "%gs", std::round(seconds * 1000.0) / 1000.0);
    return label;
}

} // namespace

// Lows and highs start at 0, so each column's range includes the zero line, and a column that no
// frame reaches draws as silence.
HsPlotWave::HsPlotWave(std::int64_t frames)
    : mFrames(std::max<std::int64_t>(frames, 0)), mLow(static_cast<std::size_t>(kWaveColumns), 0.0f),
      mHigh(static_cast<std::size_t>(kWaveColumns), 0.0f) {}

// A column covers the frames [from, to): at least one, so that a render shorter than
// the plot is wide draws each frame over the columns it spans.
std::int64_t HsPlotWave::from(int column) const {
    // Rounded down: 1000 frames over 400 columns would start column 1 at frame 2 and end it at 5.
    return static_cast<std::int64_t>(static_cast<double>(mFrames) * column / columns());
}

std::int64_t HsPlotWave::to(int column) const {
    return std::max(from(column) + 1, static_cast<std::int64_t>(static_cast<double>(mFrames) * (column + 1) / columns()));
}

// Merges a block whose first sample is frame `position` into the columns it touches, all channels
// into one range. Frames past the wave's length are dropped.
void HsPlotWave::add(const float* const* channels, std::size_t count, std::int64_t position, std::int64_t n) {
    const std::int64_t end = std::min(position + n, mFrames);
    // mNext remembers where the last block began, which spares a search from column 0 for blocks
    // that come in order. A block that starts earlier, such as the next channel of whole audio,
    // rewinds it.
    if (mNext >= columns() || position < from(mNext)) {
        mNext = 0;
    }
    while (mNext < columns() && to(mNext) <= position) {
        ++mNext;
    }
    // mNext stays put here, since the next block may continue a column that this one fills only in
    // part.
    for (int x = mNext; x < columns() && from(x) < end; ++x) {
        const std::int64_t first = std::max(from(x), position), last = std::min(to(x), end);
        float& low = mLow[static_cast<std::size_t>(x)];
        float& high = mHigh[static_cast<std::size_t>(x)];
        for (std::size_t c = 0; c < count; ++c) {
            for (std::int64_t i = first; i < last; ++i) {
                low = std::min(low, channels[c][i - position]);
                high = std::max(high, channels[c][i - position]);
            }
        }
    }
}

void HsPlotWave::add(const HsAudio& audio) {
    // One channel at a time, each from frame 0, so channels may differ in length.
    for (const auto& channel : audio.channels) {
        const float* data = channel.data();
        add(&data, 1, 0, static_cast<std::int64_t>(channel.size()));
    }
}

int sequenceStepAt(double frame, const HsSequence& sequence, const HsPlotTiming& timing) {
    return HsSequenceTimeline(sequence, timing, frame + 1.0).stepAt(frame);
}

bool drawPlot(const std::string& path, const HsAudio& input, const HsAudio& output, const HsSequence* sequence,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels) {
    return drawPlot(path, input, output, onlyState(sequence), timing, error, labels);
}

bool drawPlot(const std::string& path, const HsAudio& input, const HsAudio& output, const HsStateSpans& spans,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels) {
    // Both waves get the longer length, so they share one time scale and the shorter ends in
    // silence.
    const auto frames = static_cast<std::int64_t>(std::max(input.frames(), output.frames()));
    HsPlotWave in(frames), out(frames);
    in.add(input);
    out.add(output);
    HsPendingFile file(path);
    return drawPlot(file, in, out, spans, timing, error, labels) && file.commit(error);
}

bool drawPlot(HsPendingFile& file, const HsPlotWave& input, const HsPlotWave& output, const HsSequence* sequence,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels) {
    return drawPlot(file, input, output, onlyState(sequence), timing, error, labels);
}

// Each wave is stretched over the full width by its own frame count, so both must be made for the
// same count to line up.
bool drawPlot(HsPendingFile& file, const HsPlotWave& input, const HsPlotWave& output, const HsStateSpans& spans,
              const HsPlotTiming& timing, std::string* error, std::vector<HsPlotLabel>* labels) {
    const std::int64_t frames = std::max(input.frames(), output.frames());
    const double plotWidth = kWidth - kLabelWidth - kRightMargin;
    const HsPlotSequence steps(spans, timing, static_cast<double>(frames), plotWidth);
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

    // With no frames this is 0: no tick candidate fits, the tick stays at 3600 and only "0s" is
    // drawn.
    const double pixelsPerFrame = frames > 0 ? plotWidth / static_cast<double>(frames) : 0.0;
    const double gridBottom = lanesTop + steps.rows() * kLaneHeight;
    // The grid, behind everything the render drew.
    steps.drawGrid(cr, gridBottom);

    drawWave(cr, writer, input, waveTop, kInputWave, "input");
    drawWave(cr, writer, output, outputTop, kOutputWave, "output");
    steps.drawRows(cr, writer, lanesTop);
    steps.drawRuler(writer);

    // Below: time in seconds, as often as the labels fit.
    const double seconds = static_cast<double>(frames) / timing.sampleRate;
    const double pixelsPerSecond = timing.sampleRate * pixelsPerFrame;
    const double timeLabelWidth = writer.width(secondsText(std::max(seconds, 0.5)), kRulerTextSize) + kLabelGap;
    double tick = 3600.0;
    // The first step wide enough for a label wins: at 100 pixels a second and 40 needed, 0.1 and
    // 0.2 give 10 and 20, so 0.5 is taken.
    for (double candidate : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0}) {
        if (candidate * pixelsPerSecond >= timeLabelWidth) {
            tick = candidate;
            break;
        }
    }
    // Multiplying a whole count keeps rounding errors from adding up. The small allowance keeps a
    // label at the very end: 3 * 0.1 comes out just above 0.3.
    for (long long i = 0; static_cast<double>(i) * tick <= seconds + 1e-9; ++i) {
        const double t = static_cast<double>(i) * tick;
        writer.draw(kLabelWidth + t * pixelsPerSecond, gridBottom + 17, secondsText(t), kRulerTextSize, false, true);
    }

    cairo_destroy(cr);
    // Drawing still pending must reach the pixels before the writer reads them, and the surface
    // must live until fill returns.
    cairo_surface_flush(surface);
    const bool written = file.fill(pngWriter(surface), error);
    cairo_surface_destroy(surface);
    return written;
}

} // namespace hostsim
