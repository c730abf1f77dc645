/*
 * Shows the current slot's sample window with its slice markers and playing voices, and lets the
 * user drag markers, audition slices and drop files. The view reads and writes the sampler's data
 * directly. update() polls the sampler's counters, and draw() rebuilds the cached waveform only
 * when redraw is set, then puts markers and play positions over it. A marker drag runs from
 * onMouseDown() through onMouseMoved() until release, with grabbedMarker below 0 when nothing is
 * held.
 */
#include "KxAudioSliceView.h"

#include "CBitmap.h"
#include "CDragContainer.h"
#include "CKitGlobals.h"
#include "COffscreenContext.h"
#include "KxFrame.h"
#include "KxSliceViewSupport.h"
#include "KxStrings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {
// The handle picture is a grid of 21-pixel columns, one per marker, with rows 93 pixels apart for
// the three states; the last marker has its own column.
constexpr int kHandleColumn = 21;
constexpr int kLastHandleX = 336;
constexpr int kRowPlain = 0;
constexpr int kRowPlaying = 93;
constexpr int kRowHighlighted = 186;
constexpr int kWholeWindow = 17;

// The file types a drop may bring.
bool droppableAudio(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = path.substr(dot);
    // The cast matters because toupper() is undefined for negative char values.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".WAV" || ext == ".MP3" || ext == ".AIF" || ext == ".AIFF";
}

bool hostDragText(const std::string& text)
{
    return findTag("/vst-xml", text) >= 0;
}
} // namespace

// sampler may be null, and then each pointer derived from it is too. The window pointers stay on
// slot 0 until update() first sees a changed counter.
KxAudioSliceView::KxAudioSliceView(CRect size, CControlListener* listener, int tag, KxFrame* frame,
                                   KxSliceSampler* sampler)
    : KxControl(size, listener, tag, frame),
      changeSource(sampler != nullptr ? &sampler->changeCounter : nullptr),
      voiceSource(sampler != nullptr ? &sampler->voiceCounter : nullptr),
      windowStart(sampler != nullptr ? &sampler->slotStart[0] : nullptr),
      windowEnd(sampler != nullptr ? &sampler->slotEnd[0] : nullptr),
      drawer(CColor{86, 100, 108, 255}, CColor{0, 0, 0, 0}, CColor{110, 111, 112, 255}),
      sampler(sampler)
{
}

KxAudioSliceView::~KxAudioSliceView() = default;

void KxAudioSliceView::tellListener()
{
    if (listener != nullptr)
        listener->valueChanged(this);
}

void KxAudioSliceView::pointWindowAtCurrentSlot()
{
    const int slot = kxslice::currentSlot(*sampler);
    windowStart = &sampler->slotStart[slot];
    windowEnd = &sampler->slotEnd[slot];
}

// Maps the area inside the 12-pixel margins onto the slot's window: in a view 224 wide, left + 112
// is halfway, so a window of 1000 to 5000 gives 3000. Points outside are clamped to the ends, and
// a reversed window gives its start.
uint64_t KxAudioSliceView::positionAt(CCoord x, int slot) const
{
    const uint64_t start = sampler->slotStart[slot];
    const uint64_t end = sampler->slotEnd[slot];
    const double w = size.getWidth() - 24;
    const double f = w > 0 ? std::clamp((x - (size.left + 12)) / w, 0.0, 1.0) : 0.0;
    const double span = end >= start ? static_cast<double>(end - start) : 0.0;
    return start + static_cast<uint64_t>(f * span);
}

void KxAudioSliceView::preDraw()
{
    redraw = true;
    setDirty(true);
}

void KxAudioSliceView::preDrawDo()
{
    if (sampler == nullptr)
        return;
    const int slot = kxslice::currentSlot(*sampler);
    KxSliceAudioData* audio = kxslice::audioOf(*sampler, slot);
    // References, so the corrections below change the sampler's own window: with 1000 frames, an
    // end of 1500 becomes 999.
    uint64_t& start = sampler->slotStart[slot];
    uint64_t& end = sampler->slotEnd[slot];
    if (audio != nullptr) {
        if (end >= audio->frames)
            end = audio->frames > 0 ? audio->frames - 1 : 0;
        if (start > end)
            start = 0;
    }
    // slotLoaded is checked before the samples are touched. When it holds, the limits above have
    // left start <= end, so end - start cannot wrap.
    const bool readable = audio != nullptr && sampler->slotLoaded[slot].load();
    drawer.preDraw(CRect(size.left + 12, size.top, size.right - 12, size.bottom - 11),
                   readable ? audio->left + start : nullptr, readable ? static_cast<unsigned long>(end - start) : 0,
                   frame, nullptr, -1, -1, overlayBitmap);
}

void KxAudioSliceView::draw(CDrawContext* context)
{
    if (sampler == nullptr || !isVisible())
        return;
    const int slot = kxslice::currentSlot(*sampler);
    if (kxslice::audioOf(*sampler, slot) != nullptr && sampler->slotLoaded[slot].load()) {
        // redraw is cleared only here, so a rebuild requested while the slot is not loaded waits
        // until it is.
        if (redraw) {
            preDrawDo();
            redraw = false;
        }
        if (drawer.offscreen != nullptr)
            drawer.offscreen->copyFrom(context, CRect(size.left + 12, size.top, size.right - 12, size.bottom - 8));
        context->setFrameColor(CColor{237, 251, 255, 255});
        context->setLineWidth(1);
        const uint64_t start = sampler->slotStart[slot];
        const uint64_t end = sampler->slotEnd[slot];
        const uint64_t low = std::min(start, end);
        const uint64_t span = start > end ? start - end : end - start;
        // One pixel less than the picture's width, so the window's end falls on its last column.
        const long wPrime = static_cast<long>(size.getWidth()) - 25;
        const auto toX = [&](uint64_t pos) {
            const uint64_t d = pos > low ? pos - low : 0;
            return static_cast<long>(size.left) + 12 +
                   (span == 0 ? 0L : static_cast<long>(static_cast<double>(d) * wPrime / static_cast<double>(span)));
        };
        const uint64_t count = std::min<uint64_t>(sampler->markerCount[slot], KxSliceSampler::kMarkers);
        for (uint64_t j = 0; j < count; ++j) {
            const uint64_t m = sampler->markers[slot][j];
            if (m < start || m > end)
                continue;
            int row = kRowPlain;
            // The first matching voice decides. One playing this slice counts from its marker and
            // switches the handle's row; a whole-window voice counts from start and leaves the row
            // plain.
            for (const KxSliceSampleReader& v : sampler->voices) {
                if (!v.active || (v.sliceIndex != j && v.sliceIndex != kWholeWindow))
                    continue;
                const uint64_t at = (v.sliceIndex == j ? m : start) + static_cast<uint64_t>(std::max(0.0, v.position));
                const long cx = toX(at);
                context->drawLine(CPoint(cx, size.top), CPoint(cx, size.bottom - 11));
                row = v.sliceIndex == j ? kRowPlaying : kRowPlain;
                break;
            }
            // Rounded to the nearest index, so 2.6 highlights marker 3, and a negative value
            // highlights none. Tested last, it wins over the playing row.
            if (sampler->highlightedMarker >= 0.0f &&
                static_cast<int64_t>(j) == static_cast<int64_t>(sampler->highlightedMarker + 0.5f))
                row = kRowHighlighted;
            if (handleBitmap != nullptr) {
                const long x = toX(m);
                const long column = j + 1 == count ? kLastHandleX : kHandleColumn * static_cast<long>(j);
                handleBitmap->draw(context, CRect(x - 10, size.top, x + 11, size.bottom), CPoint(column, row));
            }
        }
    } else {
        const std::string& path = sampler->requestedPath[slot];
        // "empty" has five letters itself, so the length test alone would let it through.
        if (path.size() >= 5 && path != "empty") {
            // The file that was not found.
            context->setFont(gSystemFont, 14);
            context->setFontColor(kWhiteCColor);
            context->drawString(path.c_str(), CRect(size.left + 15, size.bottom - 40, size.right, size.bottom), false,
                                kLeftText);
        }
    }
    setDirty(false);
}

void KxAudioSliceView::update(CDrawContext* context)
{
    (void)context;
    if (sampler != nullptr) {
        // Read once and stored as read, so a change arriving during this block is seen at the next
        // update.
        const uint64_t change = changeSource->load();
        if (change != lastChange) {
            pointWindowAtCurrentSlot();
            lastChange = change;
            redraw = true;
            sampler->presetName = sampler->slotName[kxslice::currentSlot(*sampler)];
            if (frame != nullptr)
                frame->setDirty(true);
            setDirty(true);
        }
        const uint64_t voices = voiceSource->load();
        if (voices != lastVoiceCount) {
            lastVoiceCount = voices;
            setDirty(true);
        }
        // Play positions move between counter changes, so an active voice repaints on each update;
        // redraw stays unset here and the cached waveform is reused.
        for (const KxSliceSampleReader& v : sampler->voices)
            if (v.active) {
                setDirty(true);
                break;
            }
    }
    updateInfo();
}

CMouseEventResult KxAudioSliceView::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)buttons;
    (void)pointerIndex;
    if (!size.pointInside(where) || !getMouseEnabled() || sampler == nullptr)
        return kMouseEventNotHandled;
    const int slot = kxslice::currentSlot(*sampler);
    if (!sampler->slotLoaded[slot].load())
        return kMouseEventNotHandled;
    KxBeginEditChunkClass(sampler);
    grabbedMarker = -1;
    const uint64_t pos = positionAt(where.x, slot);
    uint64_t* m = sampler->markers[slot];
    const uint64_t count = std::min<uint64_t>(sampler->markerCount[slot], KxSliceSampler::kMarkers);
    // The slice under the pointer; after the last marker there is none.
    uint64_t j = count;
    // Testing i + 1 < count also covers the empty case, where count - 1 would wrap. The search
    // needs the markers in ascending order.
    for (uint64_t i = 0; i + 1 < count; ++i)
        if (m[i] <= pos && pos < m[i + 1]) {
            j = i;
            break;
        }
    if (where.y >= size.bottom - 20) {
        if (count == 0)
            return kMouseEventHandled;
        uint64_t grab;
        // No slice means the pointer is before the first marker or past the last, so the nearer
        // end is taken. Otherwise the closer neighbour is: between 100 and 200, 160 grabs 200, and
        // a tie at 150 grabs 100.
        if (j == count)
            grab = pos < m[0] ? 0 : count - 1;
        else
            grab = m[j + 1] - pos < pos - m[j] ? j + 1 : j;
        grabbedMarker = static_cast<int>(grab);
        m[grab] = pos;
        setValue(static_cast<float>(grab));
        tellListener();
        return kMouseEventHandled;
    }
    if (j < count)
        sampler->pendingAudition.store(static_cast<float>(j));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult KxAudioSliceView::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)pointerIndex;
    // Drops a grab whose release did not arrive.
    if (buttons == 0)
        grabbedMarker = -1;
    if (!getMouseEnabled() || grabbedMarker < 0 || sampler == nullptr)
        return kMouseEventHandled;
    const int slot = kxslice::currentSlot(*sampler);
    const uint64_t count = std::min<uint64_t>(sampler->markerCount[slot], KxSliceSampler::kMarkers);
    // The marker count may have shrunk since the press.
    if (static_cast<uint64_t>(grabbedMarker) >= count) {
        grabbedMarker = -1;
        return kMouseEventHandled;
    }
    const uint64_t pos = positionAt(where.x, slot);
    uint64_t* m = sampler->markers[slot];
    uint64_t i = static_cast<uint64_t>(grabbedMarker);
    // Keeps the markers sorted while one is dragged past others: with 100, 200, 300, moving the
    // first to 250 shifts 200 down and leaves 200, 250, 300. The grab follows the marker to its
    // new index 1.
    while (i > 0 && m[i - 1] >= pos) {
        m[i] = m[i - 1];
        --i;
    }
    while (i + 1 < count && m[i + 1] <= pos) {
        m[i] = m[i + 1];
        ++i;
    }
    m[i] = pos;
    grabbedMarker = static_cast<int>(i);
    setValue(static_cast<float>(i));
    tellListener();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxAudioSliceView::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)where;
    (void)buttons;
    (void)pointerIndex;
    grabbedMarker = -1;
    setDirty(true);
    return kMouseEventNotHandled;
}

void KxAudioSliceView::onMouseCancelled(unsigned pointerIndex)
{
    (void)pointerIndex;
    // The marker stays where the last move put it; only the grab ends.
    grabbedMarker = -1;
    setDirty(true);
}

void KxAudioSliceView::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    (void)where;
    if (drag == nullptr)
        return;
    drag->setAccepted(false);
    long type = 0;
    const char* item = kxslice::firstDragItem(drag, &type);
    if (item == nullptr)
        return;
    if ((type == CDragContainer::kText && hostDragText(item)) ||
        (type == CDragContainer::kFile && droppableAudio(item)))
        drag->setAccepted(true);
}

bool KxAudioSliceView::onDrop(CDragContainer* drag, const CPoint& where)
{
    (void)where;
    if (sampler == nullptr)
        return false;
    bool loaded = false;
    const char* item = kxslice::dropIntoCurrentSlot(*sampler, drag, &loaded);
    if (item == nullptr)
        return false;
    const int slot = kxslice::currentSlot(*sampler);
    // Reached when the item was not loaded directly: the text names a file and may give a window
    // within it.
    if (!loaded && hostDragText(item)) {
        const std::string text = item;
        const std::string file = getTagContent("filename", text);
        if (!file.empty() && sampler->loadFile(file.c_str(), false, slot, false)) {
            const long start = std::atol(getTagContent("start", text).c_str());
            const long end = std::atol(getTagContent("end", text).c_str());
            const uint64_t length = sampler->slotLength[slot];
            // atol() yields 0 for text without a number, and 0 leaves the bound as it stood after
            // loading.
            if (start > 0 && static_cast<uint64_t>(start) < length)
                sampler->slotStart[slot] = static_cast<uint64_t>(start);
            if (end > 0 && static_cast<uint64_t>(end) < length)
                sampler->slotEnd[slot] = static_cast<uint64_t>(end);
            sampler->doSensSlice(sampler->sensitivity);
        }
    }
    preDraw();
    tellListener();
    return true;
}
