/*
 * Opens a plug-in's editor on a parent view record and a pixel buffer that this object owns, then
 * drives it by timer wake-ups. open() fills the record before handing it over; afterwards post()
 * queues events in it and renderedUpTo() follows the audio, both going through wake(). pixelAt()
 * and writePNG() read the buffer as the last wake left it.
 */
#include "HsEditorView.h"

#include "HsFiles.h"
#include "HsOptions.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace hostsim {
namespace {

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

} // namespace

std::unique_ptr<HsEditorView> HsEditorView::open(AAXHostInstance& instance, double sampleRate, double scale,
                                                 std::string* error) {
    if (!isBackingScale(scale)) {
        setError(error, "the display's backing scale must be 1 or 2");
        return nullptr;
    }
    if (instance.CreateView() != AAX_SUCCESS) {
        setError(error, "the plug-in has no editor");
        return nullptr;
    }
    AAX_Point size{};
    // Written as !(size >= 1) so that a NaN is refused too.
    if (instance.ViewSize(&size) != AAX_SUCCESS || !(size.horz >= 1.0f) || !(size.vert >= 1.0f) ||
        size.horz > 8192.0f || size.vert > 8192.0f) {
        setError(error, "the plug-in's editor reports no usable size");
        return nullptr;
    }
    // From here the object owns the view: if OpenView fails below, its destructor destroys what
    // CreateView made.
    std::unique_ptr<HsEditorView> view(new HsEditorView(instance, sampleRate));
    KxHostParentView& r = view->mRecord;
    r.version = KX_HOST_VIEW_VERSION;
    r.backingScale = static_cast<float>(scale);
    r.windowWidth = static_cast<std::int32_t>(size.horz);
    r.windowHeight = static_cast<std::int32_t>(size.vert);
    // Pixels are rounded from the full size, while the window size above is cut to whole points:
    // 300.5 at scale 2 gives 300 points and 601 pixels.
    r.pixelWidth = static_cast<std::int32_t>(std::lround(size.horz * scale));
    r.pixelHeight = static_cast<std::int32_t>(std::lround(size.vert * scale));
    r.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, r.pixelWidth);
    view->mPixels.assign(static_cast<std::size_t>(r.stride) * static_cast<std::size_t>(r.pixelHeight), 0);
    // The record points into mPixels, so the vector must not be resized while the view is open.
    r.pixels = view->mPixels.data();
    if (instance.OpenView(&r) != AAX_SUCCESS) {
        setError(error, "the plug-in's editor did not open");
        return nullptr;
    }
    // The host paces the view's timer by the audio, not by every render call.
    instance.SetIdleWakesView(false);
    view->wake();
    return view;
}

HsEditorView::~HsEditorView() {
    // Undoes the setting made in open(). The view is destroyed in this body, before the record and
    // the pixels it was given go away as members.
    mInstance.SetIdleWakesView(true);
    mInstance.DestroyView();
}

void HsEditorView::wake() {
    mInstance.TimerWakeup();
    ++mWakes;
}

bool HsEditorView::post(const HsEditorEvent& event, std::string* error) {
    // Checked before anything is queued, so a refused event leaves the view untouched.
    if (!insideWindow(event, mRecord.windowWidth, mRecord.windowHeight)) {
        setError(error, outsideWindowMessage(event, mRecord.windowWidth, mRecord.windowHeight));
        return false;
    }
    for (const std::vector<KxHostViewEvent>& batch : hostEventsOf(event)) {
        for (const KxHostViewEvent& e : batch) {
            kxHostViewPost(&mRecord, &e);
        }
        wake();
    }
    return true;
}

void HsEditorView::renderedUpTo(std::int64_t frames) {
    // `frames` is the total so far, not an increment. At 48000 Hz a period is 1600 frames: a total
    // of 4000 makes 2 wakes due, and 4800 then adds one. Wakes from open() and post() do not count
    // towards these.
    const auto due = static_cast<std::int64_t>(std::floor(static_cast<double>(frames) * kWakesPerSecond / mSampleRate));
    while (mNextWake < due) {
        ++mNextWake;
        wake();
    }
}

std::uint32_t HsEditorView::pixelAt(int x, int y) const {
    std::uint32_t pixel = 0;
    // Rows are stride bytes apart. Nothing checks x and y, so the caller must keep them inside the
    // picture.
    std::memcpy(&pixel, mPixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mRecord.stride) +
                            static_cast<std::size_t>(x) * sizeof pixel,
                sizeof pixel);
    return pixel;
}

bool HsEditorView::writePNG(HsPendingFile& file, std::string* error) const {
    // cairo asks for a writable pointer, but this surface serves only as a source and the pixels
    // stay as they are.
    cairo_surface_t* window = cairo_image_surface_create_for_data(const_cast<unsigned char*>(mPixels.data()),
                                                                  CAIRO_FORMAT_ARGB32, mRecord.pixelWidth,
                                                                  mRecord.pixelHeight, mRecord.stride);
    // A host window is opaque: what the editor left uncovered shows black, and the file is RGB.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, mRecord.pixelWidth, mRecord.pixelHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, window, 0, 0);
    // Painting over the new surface's black drops the alpha: a premultiplied 0x80808080 becomes
    // the grey 0x808080.
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(window);
    const bool written = file.fill(pngWriter(surface), error);
    // The writer uses the surface during fill(), so it is released only afterwards.
    cairo_surface_destroy(surface);
    return written;
}

} // namespace hostsim
