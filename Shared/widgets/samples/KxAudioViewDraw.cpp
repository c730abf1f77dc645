// The waveform view's drawing: the loader handshake, the reader handshakes of
// the sample records, and the column painter over the shown window.
#include "KxAudioView.h"

#include "KxFrame.h"
#include "KxPluginBase.h"
#include "KxSampleData.h"
#include "KxSamplerPlusData.h"
#include "KxThreadHelper.h"
#include "KxWaveColumns.h"

#include "CBitmap.h"
#include "COffscreenContext.h"

#include <algorithm>
#include <cmath>

// One source as the column painter reads it: samples [base, base + n) of a
// float or a 16-bit buffer, of which only the first `usable` hold data.
struct KxAudioView::Wave {
    const float* floats = nullptr;
    const int16_t* shorts = nullptr;
    std::uint64_t n = 0;
    std::uint64_t base = 0;
    std::uint64_t usable = 0;
    const KxSampleData* loops = nullptr; // loop points when the loop region is shown
    bool marker = true;

    float value(std::uint64_t j) const {
        if (j >= usable)
            return 0.0f;
        if (shorts != nullptr)
            return static_cast<float>(shorts[base + j]) * (1.0f / 32768.0f);
        const float v = floats[base + j];
        return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }

    // The column's peak over count samples from start, wrapping at n.
    float peak(std::uint64_t start, std::uint64_t count) const {
        int16_t high16 = 0;
        int16_t low16 = 0;
        float high = 0.0f;
        float low = 0.0f;
        std::uint64_t j = start % n;
        while (count > 0) {
            const std::uint64_t run = std::min(count, n - j);
            const std::uint64_t end = std::min(j + run, usable);
            if (j < end) {
                if (shorts != nullptr)
                    kxColumnExtremes(shorts + base, j, end, 1, high16, low16);
                else
                    kxColumnExtremes(floats + base, j, end, 1, high, low);
            }
            count -= run;
            j = 0;
        }
        if (shorts != nullptr) {
            high = static_cast<float>(high16) * (1.0f / 32768.0f);
            low = static_cast<float>(low16) * (1.0f / 32768.0f);
        }
        return kxColumnPeak(high, low);
    }
};

namespace {

bool loaderRuns(const KxPluginBase* plugin)
{
    return plugin != nullptr && plugin->programLoaderRunning.load() != 0;
}

// A reader of a sample record's buffers: raised before the record is looked
// at, so a writer that lowers the record's readiness and then sees no reader
// knows none can still reach the old buffers; backs off when the record is not
// readable.
template <class Record>
class RecordReader {
public:
    RecordReader(Record* record, bool (*readable)(const Record&)) : record(record) {
        if (record == nullptr)
            return;
        record->inUse.store(true);
        if (!readable(*record)) {
            record->inUse.store(false);
            this->record = nullptr;
        }
    }
    ~RecordReader() {
        if (record != nullptr)
            record->inUse.store(false);
    }
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    bool holds() const { return record != nullptr && record->left != nullptr; }

private:
    Record* record;
};

// A 16-bit record is being replaced while its loading flag stands.
bool notLoading(const KxSampleData& s)
{
    return !s.loading.load();
}

bool ready(const KxSamplerPlusData& s)
{
    return s.ready.load();
}

} // namespace

void KxAudioView::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible())
        return;
    KxPluginBase* plugin = frame != nullptr ? frame->effect : nullptr;
    if (loaderRuns(plugin))
        return;
    // The plug-in object counts the editor as busy while it draws, so its
    // program loader does not start a load under the drawing.
    KxBusyScope busy(plugin != nullptr ? &plugin->guiBusy : nullptr);
    // The loader may have started between the first look and the raise; it waits
    // for the busy count from here on.
    if (loaderRuns(plugin))
        return;
    drawSource(context);
}

void KxAudioView::drawEmpty(CDrawContext* context)
{
    drawBackground(context, size);
}

void KxAudioView::drawBackground(CDrawContext* context, const CRect& r)
{
    if (CBitmap* background = getBackground()) {
        background->draw(context, r, CPoint(0, 0));
    } else {
        context->setFillColor(backColor);
        context->fillRect(r);
    }
}

void KxAudioView::drawSource(CDrawContext* context)
{
    {
        RecordReader<KxSamplerPlusData> reader(analysedSample, ready);
        if (reader.holds()) {
            const KxSamplerPlusData& a = *analysedSample;
            Wave wave;
            wave.floats = a.left;
            wave.n = a.playEnd > a.playStart ? a.playEnd - a.playStart : 0;
            wave.base = a.playStart;
            wave.usable = a.playStart < a.frames ? std::min(wave.n, a.frames - a.playStart) : 0;
            wave.marker = floatSamples != nullptr;
            drawWave(context, wave);
            return;
        }
    }
    RecordReader<KxSampleData> reader(sample, notLoading);
    Wave wave;
    if (floatSamples != nullptr) {
        // A caller's buffer is read over its own length only.
        wave.floats = floatSamples;
        wave.n = floatCount;
    } else if (reader.holds() && sample->frames > 0) {
        wave.shorts = sample->left;
        wave.n = static_cast<std::uint64_t>(sample->frames);
    } else {
        drawBackground(context, size);
        return;
    }
    wave.usable = wave.n;
    if (showLoop && reader.holds() && sample->frames > 0)
        wave.loops = sample;
    drawWave(context, wave);
}

void KxAudioView::drawWave(CDrawContext* context, const Wave& wave)
{
    const long width = static_cast<long>(graphRect.getWidth());
    const int offset = *offsetSource;
    sampleCount = wave.n;
    if (wave.n == 0 || width <= 0 || graphRect.getHeight() <= 0 || offset < 0) {
        drawBackground(context, size);
        return;
    }
    children().draw(context);

    const float zoom = std::isfinite(horizontalZoom) ? std::clamp(horizontalZoom, 0.0f, 1.0f) : 0.0f;
    const float along = std::isfinite(horizontalPosition) ? std::clamp(horizontalPosition, 0.0f, 1.0f) : 0.0f;
    const auto shown = static_cast<std::uint64_t>((1.0f - zoom) * static_cast<float>(wave.n));
    Window window;
    window.p0 = static_cast<double>(offset) + static_cast<double>(wave.n - std::min(shown, wave.n)) * along;
    window.s = static_cast<float>(shown) / static_cast<float>(width);
    window.width = width;

    // The waveform is kept as a picture: a moved play marker is drawn over it
    // without painting the columns again.
    const PictureKey key{wave.floats, wave.shorts, wave.n, wave.base, wave.usable,
                         wave.loops != nullptr ? wave.loops->loopStart : -1,
                         wave.loops != nullptr ? wave.loops->loopEnd : -1, graphRect, waveColor, loopColor, backColor,
                         getBackground(), window.p0, window.s, verticalZoom, verticalPosition};
    if (recomputePeaks || picture == nullptr || !(key == pictureKey)) {
        paintPicture(wave, window);
        pictureKey = key;
    }
    if (picture != nullptr)
        picture->copyFrom(context, graphRect, CPoint(0, 0), false, -1);
    else
        paintColumns(context, wave, window);

    long markerColumn = -1;
    for (long i = 0; i < width; ++i)
        if (std::fabs(static_cast<double>(shownPosition) - (window.p0 + static_cast<double>(i) * window.s)) <= window.s)
            markerColumn = i;
    if (markerColumn >= 0 && wave.marker) {
        const CCoord x = graphRect.left + static_cast<CCoord>(markerColumn);
        context->setLineWidth(1);
        context->setFrameColor(markerColor);
        context->moveTo(CPoint(x, graphRect.top + 1));
        context->lineTo(CPoint(x, graphRect.bottom - 1));
    }
    drawCount.fetch_add(1);
}

void KxAudioView::paintPicture(const Wave& wave, const Window& window)
{
    delete picture;
    picture = new COffscreenContext(frame, static_cast<long>(graphRect.getWidth()),
                                    static_cast<long>(graphRect.getHeight()), kTransparentCColor);
    if (picture->getWidth() <= 0) {
        delete picture;
        picture = nullptr;
        return;
    }
    // The picture is drawn in the view's own coordinates.
    picture->setOffset(CPoint(-graphRect.left, -graphRect.top));
    paintColumns(picture, wave, window);
}

void KxAudioView::paintColumns(CDrawContext* context, const Wave& wave, const Window& window)
{
    const CCoord gl = graphRect.left;
    const CCoord gt = graphRect.top;
    const CCoord gr = graphRect.right;
    const CCoord gb = graphRect.bottom;
    const float height = static_cast<float>(gb - gt);
    const float g = std::isfinite(verticalZoom) ? verticalZoom : 0.0f;
    const float o = std::isfinite(verticalPosition) ? verticalPosition : 0.5f;
    const float s = window.s;
    const std::uint64_t perColumn = s > 0.0f ? std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(s))) : 0;

    drawBackground(context, graphRect);
    context->setLineWidth(1);
    context->setFrameColor(waveColor);
    const float v0 = wave.value(static_cast<std::uint64_t>(window.p0) % wave.n);
    context->moveTo(CPoint(gl, gb - (v0 * 0.5f + 0.5f) * height));

    if (columnPeaks.size() != static_cast<std::size_t>(window.width)) {
        columnPeaks.assign(static_cast<std::size_t>(window.width), 0.0f);
        recomputePeaks = true;
    }
    if (recomputePeaks)
        ++peakBuilds;
    const CCoord centre = gt + (gb - gt) / 2;
    for (long i = 0; i < window.width; ++i) {
        const CCoord x = gl + static_cast<CCoord>(i);
        const double p = window.p0 + static_cast<double>(i) * s;
        if (recomputePeaks)
            columnPeaks[static_cast<std::size_t>(i)] =
                perColumn > 0 ? wave.peak(static_cast<std::uint64_t>(p), perColumn) : 0.0f;
        const float peak = columnPeaks[static_cast<std::size_t>(i)];
        if (wave.loops != nullptr && wave.loops->loopStart < p && p < wave.loops->loopEnd) {
            context->setFrameColor(loopColor);
            if (p - s < wave.loops->loopStart || p + s > wave.loops->loopEnd) {
                context->moveTo(CPoint(x, gb));
                context->lineTo(CPoint(x, gt));
            }
        } else {
            context->setFrameColor(waveColor);
        }
        const float h = std::clamp(
            std::trunc((3.0f * g + 1.0f) * height * (peak * 0.5f + 0.5f) - 3.0f * g * height * (1.0f - o)), 0.0f,
            height);
        context->lineTo(CPoint(x, gb - h));
        kxFinishColumn(context, x, gt + h, centre, s);
    }
    recomputePeaks = false;
    if (s <= kKxWaveLineColumns) {
        context->setFrameColor(waveColor);
        context->moveTo(CPoint(gl, centre));
        context->lineTo(CPoint(gr, centre));
    }
}
