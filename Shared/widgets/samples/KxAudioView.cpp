/*
 * Shows audio from a float array, a sample or an analysed sample, with scrollbars for zoom and
 * position, and loads files chosen by click, drop or menu. Most methods only change state and set
 * recomputePeaks or the dirty flag; update, called repeatedly, compares the sources with what was
 * last shown and triggers the redraw. A press on a child control makes it the trackingChild, which
 * then receives moves until the release or a cancel. Children report back through valueChanged,
 * told apart by tag.
 */
#include "KxAudioView.h"

#include "CDragContainer.h"
#include "COffscreenContext.h"
#include "KxFileChooser.h"
#include "KxFrame.h"
#include "KxLIB.h"
#include "KxLabel.h"
#include "KxMessageBox.h"
#include "KxOptionMenu.h"
#include "KxPaths.h"
#include "KxPluginBase.h"
#include "KxRegistry.h"
#include "KxSampleData.h"
#include "KxSamplerPlusData.h"
#include "KxScrollChildren.h"
#include "KxScrollXY.h"
#include "KxScrollbarX.h"
#include "KxScrollbarY.h"

#include <algorithm>
#include <cmath>

namespace {

// The sources a view without its own falls back to.
float sharedZeroPosition = 0.0f;
// One object serves every view that falls back to it, so a write through the pointer would show in
// all of them.
int sharedZeroOffset = 0;

// The click chooser and the sample menu remember their folders under separate keys, so using one
// does not move the other.
const char* const kAudioFolderKey = "audiofilepath";
const char* const kSampleFolderKey = "Samplepath";

std::uint64_t rangeLength(const KxSamplerPlusData& s)
{
    // The subtraction is unsigned and would wrap to a huge length for an end before the start, so
    // such a range counts as empty.
    return s.playEnd > s.playStart ? s.playEnd - s.playStart : 0;
}

} // namespace

KxAudioView::KxAudioView(CRect size, CControlListener* listener, int tag, KxFrame* frame, bool plain)
    : KxControl(size, listener, tag, frame), positionSource(&sharedZeroPosition), offsetSource(&sharedZeroOffset),
      plain(plain)
{
    // The graph rectangle has to exist before the children, which are placed around its edges.
    layoutGraph(size);
    if (!plain) {
        const CRect& g = graphRect;
        // Tags 0, 1 and 2 identify the three children in valueChanged, where each leads to a new
        // peak computation.
        hScrollbar = new KxScrollbarX(CRect(g.left, g.bottom + 2, g.right, g.bottom + 12), this, 0, frame,
                                      horizontalZoom, horizontalPosition);
        hScrollbar->zoomMax = 0.98f;
        hScrollbar->backColor = KxLIB::getKxColor(kKxColour10);
        hScrollbar->fontColor = KxLIB::getKxColor(kKxColour10);
        vScrollbar = new KxScrollbarY(CRect(g.right + 10, g.top, g.right + 20, g.bottom), this, 1, frame,
                                      verticalZoom, verticalPosition);
        scrollPad = new KxScrollXY(CRect(g.right + 10, g.bottom + 2, g.right + 20, g.bottom + 12), this, 2, frame,
                                   horizontalZoom, verticalZoom, horizontalPosition, verticalPosition);
    }
    setDirty(true);
}

KxAudioView::~KxAudioView()
{
    children().destroy();
    delete picture;
}

void KxAudioView::layoutGraph(const CRect& r)
{
    if (plain) {
        graphRect = r;
    } else {
        // The margins leave room for the scrollbars: a 200 by 100 view at the origin gets a graph
        // from (3, 8) to (180, 88).
        graphRect = CRect(r.left + 3, r.top + 8, r.right - 20, r.bottom - 12);
        // In a view smaller than the margins the edges cross over; swapping them keeps the width
        // from going negative.
        if (graphRect.left > graphRect.right)
            std::swap(graphRect.left, graphRect.right);
        if (graphRect.top > graphRect.bottom)
            std::swap(graphRect.top, graphRect.bottom);
    }
    // There is one peak per pixel column of the graph, so a new width needs a new array and a new
    // computation.
    columnPeaks.assign(static_cast<std::size_t>(std::max<CCoord>(graphRect.getWidth(), 0)), 0.0f);
    recomputePeaks = true;
}

KxScrollChildren KxAudioView::children() const
{
    // The set is built from the member pointers on each call, so a scrollbar that has been removed
    // is gone from the next one. Entries are null in a plain view.
    return {hScrollbar, vScrollbar, scrollPad, extraChild};
}

void KxAudioView::setData(float* samples, int count, float* position, int* offset)
{
    floatSamples = samples;
    floatCount = samples != nullptr && count > 0 ? static_cast<std::uint64_t>(count) : 0;
    sampleCount = floatCount;
    // Falling back to the shared zeros means that these pointers are never null and can be read
    // without a check.
    positionSource = position != nullptr ? position : &sharedZeroPosition;
    offsetSource = offset != nullptr ? offset : &sharedZeroOffset;
    recomputePeaks = true;
    setDirty(true);
}

void KxAudioView::setData(KxSampleData* s)
{
    sample = s;
    // A negative frame count is raised to 0 first, since the unsigned conversion would make it
    // enormous.
    sampleCount = s != nullptr ? static_cast<std::uint64_t>(std::max(s->frames, 0)) : 0;
    positionSource = &sharedZeroPosition;
    recomputePeaks = true;
    setDirty(true);
}

void KxAudioView::setData(KxSamplerPlusData* s)
{
    analysedSample = s;
    sampleCount = s != nullptr ? s->frames : 0;
    positionSource = &sharedZeroPosition;
    recomputePeaks = true;
    setDirty(true);
}

void KxAudioView::setNullData()
{
    sampleCount = 0;
    sample = nullptr;
    analysedSample = nullptr;
    positionSource = &sharedZeroPosition;
    recomputePeaks = true;
    setDirty(true);
}

void KxAudioView::turnOffYScrollbar()
{
    // A second call must stop here, or the graph and the horizontal bar would be widened again.
    if (vScrollbar == nullptr && scrollPad == nullptr)
        return;
    delete vScrollbar;
    delete scrollPad;
    if (trackingChild == vScrollbar || trackingChild == scrollPad)
        trackingChild = nullptr;
    vScrollbar = nullptr;
    scrollPad = nullptr;
    if (hScrollbar != nullptr) {
        CRect bar = hScrollbar->getViewSize();
        // The bar, and the graph below, take over the 20 pixels that layoutGraph kept free on the
        // right.
        bar.right += 20;
        hScrollbar->setViewSize(bar);
    }
    graphRect.right += 20;
    columnPeaks.assign(static_cast<std::size_t>(std::max<CCoord>(graphRect.getWidth(), 0)), 0.0f);
    recomputePeaks = true;
    setDirty(true);
}

void KxAudioView::setViewSize(CRect r)
{
    KxControl::setViewSize(r);
    layoutGraph(r);
}

void KxAudioView::setVisible(bool v)
{
    visible = v;
    setDirty(true);
    setMouseEnabled(v);
}

void KxAudioView::tellListener(float value)
{
    // The listener is handed only the control, so the value has to be in place before the call.
    setValue(value);
    if (listener != nullptr)
        listener->valueChanged(this);
}

void KxAudioView::redraw(CDrawContext* context)
{
    if (context != nullptr) {
        // Clearing the flag before drawing lets a dirty mark made during the draw survive to the
        // next pass. Without a context the flag is set instead, leaving the drawing for later.
        setDirty(false);
        draw(context);
    } else {
        setDirty(true);
    }
}

void KxAudioView::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (analysedSample != nullptr) {
        KxSamplerPlusData& a = *analysedSample;
        const char* name = a.getPresetNamePtr();
        // Changes made to the analysed sample elsewhere are found by comparing its name and play
        // range with those last shown; the listener is then told the new length.
        if (shownName != name || shownRangeStart != a.playStart || shownRangeLength != rangeLength(a)) {
            shownName = name;
            shownRangeStart = a.playStart;
            shownRangeLength = rangeLength(a);
            tellListener(static_cast<float>(shownRangeLength));
            recomputePeaks = true;
            setDirty(true);
        }
    }
    // The loaded flag works as a one-time signal: it is cleared below, so one finished load gives
    // one peak computation.
    if (isDirty() || (sample != nullptr && sample->loaded)) {
        if (sample != nullptr && sample->loaded) {
            if (sampleMenu != nullptr)
                sampleMenu->doPathCheck(sample->path.c_str(), "wav");
            recomputePeaks = true;
            sample->loaded = false;
        }
        redraw(context);
    } else {
        // The children get their own update only on a pass where the view has no redraw pending.
        children().update(context);
        const float sourcePosition = kxPollBound(positionSource);
        // A moved play position asks for a redraw but not for new peaks, because the audio itself
        // is unchanged.
        if (floatSamples != nullptr && sourcePosition != shownPosition) {
            shownPosition = sourcePosition;
            redraw(context);
        } else if (sample != nullptr && sample->getPlayPosition() != shownPosition) {
            shownPosition = sample->getPlayPosition();
            redraw(context);
        }
    }
    if (noLabel)
        return;
    // The count drops on each pass that gets here, label or not, because the decrement is
    // evaluated first. The test sees the value before the decrement, so a countdown of 3 fires on
    // the fourth pass.
    if (hideLabelCountdown-- == 0 && nameLabel != nullptr && nameLabel->isVisible()) {
        nameLabel->setVisible(false);
        if (frame != nullptr)
            frame->invalidRect(nameLabel->getViewSize());
    }
    if (showLabelCountdown-- == 0 && nameLabel != nullptr && sample != nullptr) {
        if (auto* label = dynamic_cast<KxLabel*>(nameLabel))
            label->text = sample->name;
        nameLabel->setVisible(true);
        nameLabel->setDirty(true);
    }
}

int KxAudioView::clickedSample(CCoord x) const
{
    const double n = static_cast<double>(sampleCount);
    const double visible = std::trunc((1.0 - std::clamp<double>(horizontalZoom, 0.0, 1.0)) * n);
    const double width = size.right - size.left;
    const double along = width > 0 ? (x - size.left) / width : 0.0;
    // The click's share of the visible samples is added to the offset and to the scrolled part of
    // the hidden ones. With 1000 samples, zoom 0.75, position 0.5 and no offset, 250 are visible,
    // and a click in the middle gives 125 + 375 = 500.
    const double k = std::trunc(visible * along + *offsetSource + (n - visible) * std::clamp<double>(horizontalPosition, 0.0, 1.0));
    // Clamping to the int range comes first, as converting a larger double would be undefined.
    return static_cast<int>(std::clamp(k, 0.0, 2147483647.0));
}

CMouseEventResult KxAudioView::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    if (!size.pointInsideInclusive(where) || !isVisible())
        return kMouseEventNotHandled;
    // Children are tried first, so a press on a scrollbar neither moves a loop marker nor opens
    // the file chooser.
    if (KxControl* c = children().hit(where, buttons)) {
        // The child takes the press as the start of its drag.
        c->onMouseDown(where, buttons, pointerIndex);
        trackingChild = c;
        return kMouseEventHandled;
    }
    if (sample != nullptr) {
        if (showLoop && (buttons & (kControl | kAlt)) != 0) {
            // clickedSample scales by sampleCount, which is refreshed here in case the sample's
            // length has changed since setData.
            sampleCount = static_cast<std::uint64_t>(std::max(sample->frames, 0));
            const int k = clickedSample(where.x);
            // With both keys held, Control decides.
            if ((buttons & kControl) != 0)
                sample->nextZero(true, k);
            else
                sample->nextZero(false, k);
            if (markerListener != nullptr)
                markerListener->valueChanged(this);
            if (frame != nullptr)
                frame->setDirty(true);
            return kMouseEventHandled;
        }
        chooseSampleFile();
        return kMouseEventNotHandled;
    }
    if (analysedSample != nullptr) {
        chooseAnalysedFile();
        return kMouseEventNotHandled;
    }
    return kMouseEventHandled;
}

// The buffer works both ways: it goes in holding the remembered folder, if there is one, and comes
// back with the chosen file. It must have room for kPathCapacity characters.
bool KxAudioView::chooseFile(char* path)
{
    char stored[KxRegistry::kTextCapacity] = {0};
    if (getkeyvalue(kAudioFolderKey, stored) == 1)
        KxStrCpy(path, stored, KxFileChooser::kPathCapacity);
    KxFileChooser chooser(frame != nullptr ? frame->effect : nullptr, nullptr, nullptr);
    return chooser.load(path, "wav", nullptr, nullptr);
}

void KxAudioView::chooseSampleFile()
{
    char path[KxFileChooser::kPathCapacity] = {0};
    if (chooseFile(path)) {
        // The load needs the full file path, so it runs before the buffer is rewritten in place
        // for the registry.
        sample->load(path, nullptr, nullptr);
        getpathfromfilepath(path);
        setkeyvalue(kAudioFolderKey, path);
    }
    // This also runs after a cancelled choice, when the listener simply gets the current frame
    // count again.
    tellListener(static_cast<float>(sample->frames));
    recomputePeaks = true;
    setDirty(true);
}

void KxAudioView::chooseAnalysedFile()
{
    char path[KxFileChooser::kPathCapacity] = {0};
    if (chooseFile(path) && analysedSample->loadFile(path, false, nullptr))
        analysedLoaded();
}

void KxAudioView::analysedLoaded()
{
    // The listener gets the length of the play range here, not the total frame count that a plain
    // sample reports.
    tellListener(static_cast<float>(rangeLength(*analysedSample)));
    recomputePeaks = true;
    if (frame != nullptr)
        frame->setDirty(true);
    setDirty(true);
}

CMouseEventResult KxAudioView::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    if (trackingChild == nullptr) {
        setDirty(true);
        return kMouseEventNotHandled;
    }
    // There is no hit test: the child that took the press keeps getting moves after the pointer
    // has left it.
    const CMouseEventResult result = trackingChild->onMouseMoved(where, buttons, pointerIndex);
    if (frame != nullptr)
        frame->setDirty(true);
    return result;
}

CMouseEventResult KxAudioView::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    if (trackingChild != nullptr)
        trackingChild->onMouseUp(where, buttons, pointerIndex);
    trackingChild = nullptr;
    setDirty(true);
    return kMouseEventNotHandled;
}

void KxAudioView::onMouseCancelled(unsigned pointerIndex)
{
    if (trackingChild != nullptr)
        trackingChild->onMouseCancelled(pointerIndex);
    trackingChild = nullptr;
    setDirty(true);
}

void KxAudioView::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    (void)where;
    long itemSize = 0;
    long type = 0;
    if (drag != nullptr && drag->first(itemSize, type) != nullptr)
        drag->setAccepted(true);
}

bool KxAudioView::onDrop(CDragContainer* drag, const CPoint& where)
{
    (void)where;
    long itemSize = 0;
    long type = 0;
    const char* path = drag != nullptr ? static_cast<const char*>(drag->first(itemSize, type)) : nullptr;
    if (path == nullptr)
        return false;
    // The analysed sample has precedence when both are set. The drop counts as taken even if its
    // load fails, and the listener then hears nothing.
    if (analysedSample != nullptr) {
        if (analysedSample->loadFile(path, false, nullptr))
            analysedLoaded();
        return true;
    }
    if (sample != nullptr) {
        sample->load(path, nullptr, nullptr);
        tellListener(static_cast<float>(sample->frames));
        recomputePeaks = true;
        setDirty(true);
        return true;
    }
    return false;
}

void KxAudioView::valueChanged(CControl* child)
{
    // A null child gets tag -1 here, so getTag is not called on it.
    switch (child != nullptr ? child->getTag() : -1) {
    case 0:
    case 1:
    case 2:
        recomputePeaks = true;
        break;
    case kSampleMenuTag:
        menuChanged(child);
        break;
    default:
        KxMSGBOX("unknown value in KxAudioView valuechanged : val:");
        break;
    }
    setDirty(true);
}

void KxAudioView::menuChanged(CControl* menu)
{
    if (sampleMenu == nullptr)
        return;
    // Entry 0 of the sample menu picks a new folder; other values stand for a file to load.
    if (menu->getValue() == 0.0f) {
        // The marker text shows whether a folder was really picked: if it is still there after the
        // chooser, the menu is matched to the current sample's path instead of being rescanned.
        std::string folder = "EMPTY";
        KxFileChooser chooser(frame != nullptr ? frame->effect : nullptr, nullptr, nullptr);
        // The chooser remembers the chosen folder under the key itself.
        if (chooser.dir(folder, kSampleFolderKey, "Choose Sample Directory", nullptr, nullptr) && folder != "EMPTY")
            sampleMenu->ScanFolder(folder.c_str(), "wav", -1, true);
        else if (sample != nullptr)
            sampleMenu->doPathCheck(sample->path.c_str(), "wav");
        return;
    }
    char path[KxFileChooser::kPathCapacity] = {0};
    // No peak computation is requested on this path; update does that when it finds the sample's
    // loaded flag set.
    if (sampleMenu->getFilePath(path, "wav") && sample != nullptr)
        sample->load(path, nullptr, nullptr);
}
