/*
 * Edits sample zones on a grid with keys 0 to 127 across and velocities 0 to 127 upwards, and
 * makes new zones from double clicks and dropped files. Four conversions between pixels and keys
 * or velocities carry the hit test, the moving of zones and the drop preview. A press stores
 * selectedZone and grabOffset, which later moves need to shift the zone. A drag entering the view
 * fills the preview fields, moves refresh them, and the drop builds its zones from them. While the
 * zones list is null, presses and drops are refused.
 */
#include "KxMappingEditor.h"

#include "CDragContainer.h"
#include "KxFrame.h"
#include "KxLIB.h"
#include "KxMessageBox.h"
#include "KxPaths.h"
#include "KxSampleZone.h"
#include "KxScrollChildren.h"
#include "KxScrollXY.h"
#include "KxScrollbarX.h"
#include "KxScrollbarY.h"

#include <cmath>

namespace {

// Extra keys each dropped file gets with the pointer at the top of the editor.
constexpr float kDropKeys = 24.0f;

} // namespace

// A plain editor gets no scroll children, so its child pointers must not be dereferenced. The tags
// 0, 1 and 2 given here are the ones valueChanged accepts.
KxMappingEditor::KxMappingEditor(CRect size, CControlListener* listener, int tag, KxFrame* frame, bool plain)
    : KxControl(size, listener, tag, frame), plain(plain)
{
    fontSize = 16;
    if (!plain) {
        hScrollbar = new KxScrollbarX(size, this, 0, frame, horizontalZoom, horizontalPosition);
        hScrollbar->zoomMax = 0.95f;
        hScrollbar->backColor = KxLIB::getKxColor(kKxColour10);
        hScrollbar->fontColor = KxLIB::getKxColor(kKxColour10);
        vScrollbar = new KxScrollbarY(size, this, 1, frame, verticalZoom, verticalPosition);
        scrollPad = new KxScrollXY(size, this, 2, frame, horizontalZoom, verticalZoom, horizontalPosition,
                                   verticalPosition);
    }
    // Must follow the creation of the children, because setViewSize dereferences all three when
    // the editor is not plain.
    setViewSize(CRect(size));
    setDirty(true);
}

KxMappingEditor::~KxMappingEditor()
{
    children().destroy();
}

// Stores the whole rectangle as graphRect first, which is final for a plain editor. Otherwise the
// bars and the pad are placed along the right and bottom edges, and the graph gives up 14 pixels
// of width and 12 of height to them.
void KxMappingEditor::setViewSize(CRect r)
{
    KxControl::setViewSize(r);
    graphRect = r;
    if (plain)
        return;
    // Both bars run on into the bottom right corner, where the pad lies over the same 14 by 12
    // pixels.
    hScrollbar->setViewSize(CRect(r.left, r.bottom - 12, r.right, r.bottom));
    vScrollbar->setViewSize(CRect(r.right - 14, r.top, r.right, r.bottom));
    scrollPad->setViewSize(CRect(r.right - 14, r.bottom - 12, r.right, r.bottom));
    for (KxControl* c : {static_cast<KxControl*>(hScrollbar), static_cast<KxControl*>(vScrollbar),
                         static_cast<KxControl*>(scrollPad)})
        c->setVisible(true);
    graphRect = CRect(r.left, r.top, r.right - 14, r.bottom - 12);
}

KxScrollChildren KxMappingEditor::children() const
{
    return {hScrollbar, vScrollbar, scrollPad, extraChild};
}

// The key's edge comes from key x width / 127: a product with a rounded 1/127
// lands one pixel short (key 9 at pixel 8 of a 127-pixel grid).
long KxMappingEditor::keytopix(long key) const
{
    const auto w = static_cast<float>(graphRect.getWidth());
    return static_cast<long>(graphRect.left) + static_cast<long>(w * static_cast<float>(key) / 127.0f);
}

// Velocity grows upwards while y grows downwards, so the distance is taken off the bottom edge: in
// a graph 254 pixels high, velocity 100 lies 200 pixels above the bottom.
long KxMappingEditor::velotopix(long velocity) const
{
    const auto h = static_cast<float>(graphRect.getHeight());
    return static_cast<long>(graphRect.bottom) - static_cast<long>(h * static_cast<float>(velocity) / 127.0f);
}

// Truncates to the key whose span holds x: in a graph 254 pixels wide, 19 pixels from the left is
// 9.5 and gives key 9. The result is not clamped, so an x outside the graph can give a key below 0
// or above 127. A graph without width gives 0.
long KxMappingEditor::pixtokey(long x) const
{
    const auto w = static_cast<float>(graphRect.getWidth());
    return w > 0.0f ? static_cast<long>(static_cast<float>(x - static_cast<long>(graphRect.left)) * 127.0f / w) : 0;
}

long KxMappingEditor::pixtoVelo(long y) const
{
    const auto h = static_cast<float>(graphRect.getHeight());
    return h > 0.0f ? static_cast<long>(static_cast<float>(static_cast<long>(graphRect.bottom) - y) * 127.0f / h) : 0;
}

// Returns false and leaves r untouched for a zone wholly outside 0 to 127; one partly outside is
// not clipped. The upper edges use the next key and velocity so that the highest ones are
// included: at a width of 254, a zone on key 60 alone spans pixels 120 to 122.
bool KxMappingEditor::zoneRect(const KxSampleZone& z, CRect& r) const
{
    if (z.lowVel > 127 || z.highVel < 0 || z.lowKey > 127 || z.highKey < 0)
        return false;
    r = CRect(keytopix(z.lowKey), velotopix(static_cast<long>(z.highVel) + 1), keytopix(static_cast<long>(z.highKey) + 1),
              velotopix(z.lowVel));
    return true;
}

// One key wide at the root key, over the zone's velocity span but ending a pixel short of its
// lower edge. Unlike zoneRect it makes no range check.
CRect KxMappingEditor::rootMarker(const KxSampleZone& z) const
{
    return CRect(keytopix(z.rootKey), velotopix(static_cast<long>(z.highVel) + 1), keytopix(static_cast<long>(z.rootKey) + 1),
                 velotopix(z.lowVel) - 1);
}

// Falls linearly from 24 extra keys at the top of the view to 0 at the bottom, and holds those
// values beyond the edges. In a view 240 pixels high, a pointer 60 pixels down gives 24 - 6 = 18.
// It measures against size, not graphRect, so the scroll bar strip counts too.
std::int32_t KxMappingEditor::widthAt(CCoord y) const
{
    float f = 0.0f;
    const auto height = static_cast<float>(size.getHeight());
    if (y > size.bottom)
        f = kDropKeys;
    else if (y >= size.top && height > 0.0f)
        f = static_cast<float>(y - size.top) * kDropKeys / height;
    return static_cast<std::int32_t>(kDropKeys - f);
}

// The caller must have checked that zones is not null. Ranges are stored as given, without
// clamping or ordering. The list keeps the same pointer that is returned, so the caller must not
// delete it.
KxSampleZone* KxMappingEditor::newZone(std::int32_t lowKey, std::int32_t highKey, std::int32_t rootKey,
                                       std::int32_t lowVel, std::int32_t highVel, const char* path)
{
    auto* z = new KxSampleZone();
    z->lowKey = lowKey;
    z->highKey = highKey;
    z->rootKey = rootKey;
    z->lowVel = lowVel;
    z->highVel = highVel;
    // A file that cannot be loaded still makes its zone, with an empty sample.
    if (path != nullptr)
        z->sample.load(path, nullptr, nullptr);
    zones->push_back(z);
    return z;
}

// The value is set first so that the listener can read it during the call: 0 after a selection or
// a drop, 1 while a zone is being moved.
void KxMappingEditor::tellListener(float value)
{
    setValue(value);
    if (listener != nullptr)
        listener->valueChanged(this);
}

void KxMappingEditor::setVisible(bool v)
{
    visible = v;
    setMouseEnabled(v);
}

void KxMappingEditor::update(CDrawContext* context)
{
    if (!isVisible() || zones == nullptr || isDirty())
        return;
    children().update(context);
}

CMouseEventResult KxMappingEditor::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    if (!size.pointInsideInclusive(where) || !isVisible() || zones == nullptr)
        return kMouseEventNotHandled;
    pressX = static_cast<std::int64_t>(where.x);
    // A double click makes a zone of one key over all velocities, without a sample, and leaves the
    // selection as it was.
    if ((buttons & kDoubleClick) != 0) {
        const auto key = static_cast<std::int32_t>(pixtokey(static_cast<long>(where.x)));
        newZone(key, key, key, 0, 127, nullptr);
        if (frame != nullptr)
            frame->setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    bool hit = false;
    // The loop does not stop at the first hit, so where zones overlap the last in the list ends up
    // selected, with grabOffset measured from its corner. The listener is told once for each zone
    // hit.
    for (KxSampleZone* z : *zones) {
        CRect r;
        if (z == nullptr || !zoneRect(*z, r) || !r.pointInsideInclusive(where))
            continue;
        hit = true;
        selectedZone = z;
        tellListener(0.0f);
        grabOffset = CPoint(where.x - r.left, where.y - r.top);
    }
    if (!hit && selectedZone != nullptr) {
        selectedZone = nullptr;
        if (listener != nullptr)
            listener->valueChanged(this);
    }
    setDirty(true);
    // The children get the press only after the zone selection above has run, and lastPointer is
    // stored only when none of them takes it.
    if (KxControl* c = children().hit(where, buttons))
        return c->onMouseDown(where, buttons, pointerIndex);
    lastPointer = where;
    return kMouseEventHandled;
}

CMouseEventResult KxMappingEditor::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)pointerIndex;
    lastPointer = where;
    // Moves the zone as a block. At a width of 254, dragging a zone on keys 60 to 71 with root 64
    // by 20 pixels to the right gives lowKey 70, so 10 is added to the others: high 81, root 74.
    if (selectedZone != nullptr && (buttons & kLButton) != 0) {
        const auto w = static_cast<float>(graphRect.getWidth());
        const auto h = static_cast<float>(graphRect.getHeight());
        if (w > 0.0f && h > 0.0f) {
            KxSampleZone& z = *selectedZone;
            const auto lowKey = static_cast<std::int32_t>(static_cast<float>(where.x - grabOffset.x - graphRect.left) * 127.0f / w);
            // The zone's top edge is the edge of the velocity above its highest.
            const auto highVel =
                static_cast<std::int32_t>(static_cast<float>(grabOffset.y - where.y + graphRect.bottom) * 127.0f / h) - 1;
            // Both differences must be taken before lowKey and highVel are overwritten, or the
            // other edges and the root would not follow.
            const std::int32_t keys = lowKey - z.lowKey;
            const std::int32_t velocities = highVel - z.highVel;
            z.lowKey = lowKey;
            z.highKey += keys;
            z.rootKey += keys;
            z.highVel = highVel;
            z.lowVel += velocities;
        }
        tellListener(1.0f);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxMappingEditor::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)where;
    (void)buttons;
    (void)pointerIndex;
    return kMouseEventHandled;
}

void KxMappingEditor::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    if (drag == nullptr)
        return;
    dragItemCount = drag->getCount();
    long itemSize = 0;
    long type = 0;
    if (drag->first(itemSize, type) != nullptr && type == CDragContainer::kFile) {
        dropNames.clear();
        // Starts again from the first item, since the call above only looked at its type.
        for (const void* item = drag->first(itemSize, type); item != nullptr; item = drag->next(itemSize, type))
            dropNames.push_back(getFileNameWithoutExtension(static_cast<const char*>(item)));
        previewShown = true;
        drag->setAccepted(true);
    }
    previewFirstKey = static_cast<std::int32_t>(pixtokey(static_cast<long>(where.x)));
    previewKeyWidth = stackDrops ? 1 : widthAt(where.y);
    previewLowVelocity = 0;
    previewHighVelocity = 127;
}

void KxMappingEditor::onDragMove(CDragContainer* drag, const CPoint& where)
{
    (void)drag;
    setDirty(true);
    if (!stackDrops) {
        previewKeyWidth = widthAt(where.y);
        dragPoint = where;
    }
    previewFirstKey = static_cast<std::int32_t>(pixtokey(static_cast<long>(where.x)));
}

void KxMappingEditor::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    (void)drag;
    (void)where;
    previewShown = false;
    setDirty(true);
}

bool KxMappingEditor::onDrop(CDragContainer* drag, const CPoint& where)
{
    (void)where;
    if (drag == nullptr || zones == nullptr)
        return false;
    // step counts the keys beyond the first, so the next zone starts at key + step + 1: with 18, a
    // file at key 36 takes 36 to 54 and the next begins at 55.
    const std::int32_t step = stackDrops ? 1 : widthAt(dragPoint.y);
    std::int32_t key = previewFirstKey;
    long itemSize = 0;
    long type = 0;
    bool first = true;
    for (const void* item = drag->first(itemSize, type); item != nullptr; item = drag->next(itemSize, type)) {
        // Stacked files share one key and climb in velocity: the increments below give the first
        // file 1 to 2 and the second 2 to 3.
        if (stackDrops) {
            if (first) {
                previewKeyWidth = 0;
                previewLowVelocity = 0;
                previewHighVelocity = 1;
            }
            ++previewLowVelocity;
            ++previewHighVelocity;
        }
        KxSampleZone* z = newZone(key, key + previewKeyWidth, key, previewLowVelocity, previewHighVelocity,
                                  static_cast<const char*>(item));
        if (first)
            selectedZone = z;
        first = false;
        if (!stackDrops)
            key += step + 1;
    }
    tellListener(0.0f);
    previewShown = false;
    setDirty(true);
    return true;
}

// Lays the files side by side with a fixed width: with dropZoneWidth 11, a drop at key 36 makes 36
// to 47, then 48 to 59. New zones are appended to created, which is not cleared and may be null.
// Neither the selection nor the listener is touched.
bool KxMappingEditor::onDrop(void** paths, long count, long unused, CPoint& where, std::vector<KxSampleZone*>* created)
{
    (void)unused;
    if (zones == nullptr || paths == nullptr)
        return false;
    auto key = static_cast<std::int32_t>(pixtokey(static_cast<long>(where.x)));
    for (long i = 0; i < count; ++i) {
        KxSampleZone* z = newZone(key, key + dropZoneWidth, key + dropRootOffset, 0, 127,
                                  static_cast<const char*>(paths[i]));
        if (created != nullptr)
            created->push_back(z);
        key += dropZoneWidth + 1;
    }
    setDirty(true);
    return true;
}

bool KxMappingEditor::onDrop(void** paths, long count, long unused, CPoint& where)
{
    return onDrop(paths, count, unused, where, nullptr);
}

// Only the bars and the pad may report here; a null child or another tag brings up the message
// box.
void KxMappingEditor::valueChanged(CControl* child)
{
    const long tag = child != nullptr ? child->getTag() : -1;
    if (tag >= 0 && tag <= 2)
        setDirty(true);
    else
        KxMSGBOX("unknown value in patternvaluechanged : val:");
}
