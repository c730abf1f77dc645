/*
 * Pointer positions become cells through cellAt, and adding firstStep turns a cell into a step;
 * drawing subtracts firstStep again, so zones and gesture state are kept in absolute steps. A
 * press finds, creates or stretches a zone and passes it to grab, which fixes the mode for the
 * whole gesture. Moves then go to moveZone or resizeZone, which read grabbedZone without a null
 * check and therefore rely on onMouseMoved to test it. Release and cancel clear grabbedZone, which
 * also ends the ghost in zonedraw. Repainting is driven by update, which polls the handler for
 * changes made elsewhere.
 */
#include "KxZoneView.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxFrame.h"
#include "KxRawBlit.h"
#include "KxZone.h"
#include "KxZoneHandlerInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

KxZoneView::KxZoneView(CRect r, CControlListener* l, int t, KxFrame* f, KxZoneHandlerInterface* z)
    : KxControl(r, l, t, f, nullptr), zones(z), startColor(kGreenCColor), endColor(kYellowCColor),
      outlineColor(kRedCColor) {}

int KxZoneView::firstStep() const { return viewOffset != nullptr ? kxTrunc(kxPollBound(viewOffset)) : 0; }

float KxZoneView::cellWidth() const {
    return steps > 0 ? static_cast<float>(size.right - size.left) / static_cast<float>(steps) : 0.0f;
}

// Cell starts and widths are truncated and both borders count as inside, so a shared pixel goes to
// the lower cell. With 48 steps over 500 pixels, offset 10 belongs to cell 0, while offset 500
// lies past the last cell and gives -1.
int KxZoneView::cellAt(CCoord x) const {
    const float w = cellWidth();
    const long L = static_cast<long>(size.left);
    for (int i = 0; i < steps; ++i) {
        const long a = L + kxTrunc(static_cast<float>(i) * w);
        if (x >= a && x <= a + kxTrunc(w)) return i;
    }
    return -1;
}

void KxZoneView::update(CDrawContext*) {
    updateInfo();
    if (zones == nullptr) return;
    zones->tryCleanUp();
    // Two signals ask for a redraw: a new ident or the changed flag. The exchange reads and clears
    // the flag in one operation, so a change arriving between a separate read and write cannot be
    // wiped out.
    const long ident = zones->getRedrawIdent();
    if (ident != lastRedrawIdent) {
        lastRedrawIdent = ident;
        setDirty(true);
    } else if (zones->changed.exchange(false)) {
        setDirty(true);
    }
}

void KxZoneView::draw(CDrawContext* context) {
    if (!isVisible()) return;
    if (CBitmap* background = getBackground()) background->draw(context, size, CPoint(0, 0));
    if (zones != nullptr) zonedraw(context);
}

void KxZoneView::invalid() {
    setDirty(false);
    CRect r = size;
    r.top -= 1;
    r.bottom += 1;
    invalidRect(r);
}

void KxZoneView::drawCell(CDrawContext* context, CCoord x, int base, int image, bool blend, unsigned char alpha) {
    const float w = cellWidth();
    const CCoord h = size.height();
    const CRect cell(x, size.top, x + kxTrunc(w), size.bottom);
    // The bitmap is one column of images, each as tall as the view, with four to a state row. For
    // base 2, image 3 and height 20 the source starts at (8 + 3) * 20 = 220.
    const CPoint source(0, static_cast<CCoord>(4 * base + image) * h);
    if (blend) zoneBitmap->drawAlphaBlend(context, cell, source, alpha);
    else zoneBitmap->draw(context, cell, source);
}

void KxZoneView::zonedraw(CDrawContext* context) {
    const CCoord L = size.left, T = size.top, R = size.right, B = size.bottom;
    const int o = firstStep();
    const float w = cellWidth();
    if (zoneBitmap == nullptr) {
        if (font != nullptr) context->setFont(font, fontSize);
        context->setFontColor(kBlackCColor);
        context->setFrameColor(kBlackCColor);
    }
    const unsigned long n = zones->getNumZones();
    std::vector<KxZone*>* list = zones->getZones();
    // Fewer zones listed than counted: the handler is rebuilding its list.
    if (list == nullptr || list->size() < n) {
        setDirty(true);
        return;
    }
    const bool blend = cellAlpha != 0;
    const auto alpha = static_cast<unsigned char>(cellAlpha & 0xFF);
    for (std::size_t i = 0; i < list->size(); ++i) {
        // Tested before each zone is touched, because the lock state can change during the loop;
        // the rest of this pass is then skipped.
        if (zones->isAudioLocked()) return;
        KxZone* zone = (*list)[i];
        if (zone == nullptr || zone->removed) continue;
        // The callback replaces all drawing of the zone, including its number and outline.
        if (drawZoneCallback) {
            drawZoneCallback(context, zone);
            continue;
        }
        // Steps relative to the first visible one. With o = 16, a zone 14 to 20 gives a = -2 and b
        // = 4, so its box starts at the left edge of the view.
        const int a = zone->lo - o, b = zone->hi - o;
        if (b < 0 || a >= steps) continue;
        const CCoord left = a < 0 ? L : L + kxTrunc(static_cast<float>(a) * w);
        const CCoord right = b > steps ? R : L + kxTrunc(static_cast<float>(b + 1) * w);
        CRect rect(left, T, right, B);
        if (zoneBitmap == nullptr) {
            // The colour follows the zone's middle step: 10 to 13 in a 48-step view gives 12 / 48,
            // a quarter of the way from startColor to endColor.
            const float t = static_cast<float>(zone->lo + (zone->hi - zone->lo + 1) / 2) / static_cast<float>(steps);
            auto channel = [t](unsigned char s, unsigned char e) {
                return static_cast<unsigned char>(kxTrunc(static_cast<float>(s) + t * (static_cast<float>(e) - s)));
            };
            context->setFillColor(CColor{channel(startColor.red, endColor.red), channel(startColor.green, endColor.green),
                                         channel(startColor.blue, endColor.blue), startColor.alpha});
            context->fillRect(rect);
            char text[24];
            std::snprintf(text, sizeof text, "%zu", i);
            context->drawString(text, rect, false, kCenterText);
        } else {
            const int base = static_cast<int>(zones->getViewOffset(static_cast<int>(i))) + zones->getStateOffset();
            // c is the index of the last cell image to draw. A zone 14 to 20 seen from step 16 has
            // span 6 less 2 hidden steps, so c = 4 and five cells are drawn.
            const int c = (zone->hi - zone->lo) + std::min(a, 0) + (b > steps ? steps - b : 0);
            if (c <= 0) {
                const CPoint source(0, static_cast<CCoord>(4 * base) * size.height());
                if (blend) zoneBitmap->drawAlphaBlend(context, rect, source, alpha);
                else zoneBitmap->draw(context, rect, source);
            } else {
                for (int k = 0; k <= c; ++k) {
                    // A zone cut off at the left begins with a middle piece instead of a left end,
                    // so the bar visibly continues past the edge.
                    const int image = k == 0 ? (a < 0 ? 2 : 1) : (k < c ? 2 : 3);
                    drawCell(context, left + kxTrunc(static_cast<float>(k) * w), base, image, blend, alpha);
                }
            }
            if (cellOverlayCallback) {
                CRect cells(left, T, left + kxTrunc(static_cast<float>(std::max(c, 0)) * w) + kxTrunc(w), B);
                cellOverlayCallback(context, zone, &cells, a < 0 ? o : zone->lo, std::max(c, 0) + 1);
            }
        }
        if (drawOutline) {
            context->setFrameColor(outlineColor);
            context->frameRect(rect);
        }
    }
    // The ghost of a move the lane refused: where the pointer wants the zone.
    if (grabbedZone != nullptr && moveMode && zoneBitmap != nullptr && grabbedZone->lo != currentStep - grabOffset) {
        const int wanted = currentStep - grabOffset - o;
        const int span = grabbedZone->hi - grabbedZone->lo;
        if (wanted + span + 1 <= steps) {
            const CCoord x = wanted < minStep ? L : L + kxTrunc(static_cast<float>(wanted) * w);
            const int base = static_cast<int>(zones->getViewOffset(static_cast<int>(zones->zoneToIndex(grabbedZone)))) +
                             zones->getStateOffset();
            // Cells left of the view are dropped from the count: wanted = -2 with span 3 leaves
            // two cells.
            const int count = span + std::min(wanted, 0) + 1;
            for (int k = 0; k < count; ++k) drawCell(context, x + kxTrunc(static_cast<float>(k) * w), base, 2, true, 128);
        }
    }
    if (dropLo != -1 && dropHi != -1) {
        const CRect preview(L + kxTrunc(static_cast<float>(dropLo - o) * w), T,
                            L + kxTrunc(static_cast<float>(dropHi - o + 1) * w), B);
        context->setFillColor(kRedCColor);
        context->fillRect(preview);
        const char* type = zones->getTypeString(dropType);
        if (type != nullptr) context->drawString(type, preview, false, kLeftText);
    }
}

CMouseEventResult KxZoneView::grab(KxZone* zone, int k, long buttons) {
    grabbedZone = zone;
    currentStep = k;
    const int lo = zone->lo, hi = zone->hi, length = hi - lo + 1;
    // Chooses the edge a resize will move. For a zone 4 to 9, steps 4 to 6 take the left edge and
    // 7 to 9 the right.
    leftHalf = k < lo + length / 2;
    moveMode = true;
    // Edges and one-step zones resize; Command moves them.
    if (k == lo || k == hi || length < 2) moveMode = (buttons & kControl) != 0;
    // Keeps the grabbed step under the pointer: zone 4 to 7 held at step 5 has offset 1, so moving
    // to step 10 asks for 9 to 12.
    grabOffset = k - lo;
    pushNeighbours = (buttons & kShift) != 0 || alwaysPush;
    zones->keyClicked(k);
    if (frame != nullptr) frame->setCursor(moveMode ? kCursorHand : kCursorHSize);
    setValue(1.0f);
    if (listener != nullptr) listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxZoneView::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!mouseableArea.pointInsideInclusive(where) || !isVisible() || zones == nullptr) return kMouseEventNotHandled;
    const int o = firstStep();
    const int cell = (steps > 0 && where.y >= size.top && where.y <= size.bottom) ? cellAt(where.x) : -1;
    if (cell < 0) {
        if (createZones) return kMouseEventHandled;
        const bool leftOf = where.x < size.left, rightOf = where.x > size.right;
        if (!leftOf && !rightOf) return kMouseEventHandled;
        // With zone creation off, a press beside the lane stretches the first zone to the nearest
        // visible edge. The range is set before grab, which works out the edge and offset from it.
        KxZone* first = zones->IndexToZone(0);
        if (first == nullptr) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        const int k = leftOf ? o : o + steps - 1;
        if (leftOf) first->setHiLoKey(k, first->hi);
        else first->setHiLoKey(first->lo, k);
        return grab(first, k, buttons);
    }
    const int k = cell + o;
    showInfo();
    KxZone* zone = zones->keyToZone(k);
    if (contextMenu != nullptr && (buttons & (kRButton | kApple))) {
        zones->keyClicked(k);
        invalidRect(size);
        CRect r = contextMenu->getViewSize();
        r.moveTo(where.x, r.top);
        r.moveTo(r.left, where.y);
        contextMenu->setViewSize(r);
        contextMenu->showModal(kModalCloseOutside, &where, tag, nullptr, false);
        contextMenu->setAdditionalID(k);
        contextMenu->setAdditionalIDOffset(0);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // The undo step comes before every further case, even one that changes nothing.
    if (undoMode != undoNone) KxBeginEditChunkClass(zones->getChunkInterface());
    // The menu branch above returns first, so the right button deletes only when no context menu
    // is attached.
    if (canDelete && zone != nullptr && ((buttons & kRButton) || (doubleClickDeletes && (buttons & kDoubleClick)))) {
        zones->remZone(zone);
        setValue(1.0f);
        if (listener != nullptr) listener->valueChanged(this);
        setDirty(true);
        return kMouseEventHandled;
    }
    if (zone != nullptr) return grab(zone, k, buttons);
    if (buttons & kLButton) {
        if (createZones) {
            KxZone* created = zones->createZone(newZoneType);
            created->setHiLoKey(k, k);
            setDirty(true);
            // A lane that refuses (its audio-lock check failed) leaves the zone to us.
            if (!zones->addZone(created)) {
                zones->deleteZone(created);
                return kMouseEventHandled;
            }
            // The new zone is one step long, so unless Command is held it is grabbed for resizing
            // and the same drag can draw out its length.
            return grab(created, k, buttons);
        }
        KxZone* first = zones->IndexToZone(0);
        if (first == nullptr) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        // Extends the first zone just far enough to include k: 4 to 8 pressed at 12 becomes 4 to
        // 12. It is then held at that new edge.
        first->setHiLoKey(std::min(k, first->lo), std::max(k, first->hi));
        return grab(first, k, buttons);
    }
    return kMouseEventHandled;
}

void KxZoneView::moveZone(int k) {
    KxZone* zone = grabbedZone;
    // Stored before any refusal, because zonedraw compares it with the zone's real place to decide
    // whether to show the ghost.
    currentStep = k;
    const int lo = zone->lo, span = zone->hi - zone->lo;
    const int newLo = k - grabOffset;
    // maxStep is exclusive: with 128 the last usable step is 127. The whole target range is
    // checked before anything is written, so the zone moves complete or not at all. Steps between
    // the old and new place are not checked, so a zone can jump over another.
    if (newLo == lo || newLo < minStep || newLo + span + 1 > maxStep) return;
    for (int s = newLo; s <= newLo + span; ++s) {
        KxZone* there = zones->keyToZone(s);
        if (there != nullptr && there != zone) return; // refused: the ghost shows the wanted place
    }
    zone->setHiLoKey(newLo, newLo + span);
}

void KxZoneView::resizeZone(int k) {
    KxZone* zone = grabbedZone;
    const int lo = zone->lo, hi = zone->hi;
    // Dragging past the opposite end switches the held edge, which keeps lo from passing hi.
    if (!leftHalf && k < lo) leftHalf = true;
    else if (leftHalf && k > hi) leftHalf = false;
    if (leftHalf) {
        KxZone* neighbour = zones->keyToZone(lo - 1);
        if (neighbour == zone) neighbour = nullptr;
        for (int s = k; s < lo; ++s) {
            KxZone* there = zones->keyToZone(s);
            if (there == nullptr || there == zone) continue;
            // An occupied step stops the resize unless it belongs to the adjoining neighbour,
            // pushing is on and that neighbour keeps at least one step. With a neighbour 2 to 5
            // and this zone 6 to 9, k = 4 gives 2 to 3 and 4 to 9, while k = 2 is refused.
            if (!(pushNeighbours && there == neighbour && k > neighbour->lo)) return;
        }
        if (pushNeighbours && neighbour != nullptr && neighbour->hi != k - 1) neighbour->setHi(k - 1);
        if (k != lo && k < hi) zone->setLo(k);
    } else {
        KxZone* neighbour = zones->keyToZone(hi + 1);
        if (neighbour == zone) neighbour = nullptr;
        for (int s = hi; s <= k; ++s) {
            KxZone* there = zones->keyToZone(s);
            if (there == nullptr || there == zone) continue;
            if (!(pushNeighbours && there == neighbour && k < neighbour->hi)) return;
        }
        // The neighbour's edge follows in both directions, so it also grows when this zone
        // shrinks. Zones 6 to 9 and 10 to 13 become 6 to 7 and 8 to 13 for k = 7.
        if (pushNeighbours && neighbour != nullptr && neighbour->lo != k + 1) neighbour->setLo(k + 1);
        if (k != hi) zone->setHi(k);
    }
}

CMouseEventResult KxZoneView::onMouseMoved(CPoint& where, const long&, unsigned) {
    if (grabbedZone == nullptr || !isVisible()) return kMouseEventHandled;
    // Only the horizontal position counts.
    where.y = mouseableArea.top + 1;
    const int cell = cellAt(where.x);
    // Outside the cells the drag pauses with the zone as it was last set; it resumes when the
    // pointer returns.
    if (cell < 0) return kMouseEventHandled;
    const int k = cell + firstStep();
    if (moveMode) moveZone(k);
    else resizeZone(k);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxZoneView::onMouseUp(CPoint&, const long&, unsigned) {
    // Cleared before the listener is called, so a listener that looks at the view finds no zone
    // held.
    grabbedZone = nullptr;
    if (frame != nullptr) {
        infoHideTime = frame->clock + frame->infoExitDelay;
        frame->setCursor(kCursorDefault);
    }
    setValue(0.0f);
    if (listener != nullptr) listener->valueChanged(this);
    hideInfo();
    setDirty(true);
    return kMouseEventHandled;
}

// Ends the gesture like a release, but the zone keeps the range it has reached.
void KxZoneView::onMouseCancelled(unsigned) {
    grabbedZone = nullptr;
    setValue(0.0f);
    if (listener != nullptr) listener->valueChanged(this);
    hideInfo();
    if (frame != nullptr) frame->setCursor(kCursorDefault);
}

void KxZoneView::valueChanged(CControl* sender) {
    if (sender != nullptr && zones != nullptr && sender->getValue() == 1.0f) {
        switch (sender->getTag()) {
        case kClearCommand: zones->clearZones(false); break;
        case kCopyCommand: zones->copyDimensional(0, 0); break;
        case kPasteCommand: zones->pasteDimensional(0, 0); break;
        default: break;
        }
    }
    setDirty(true);
    if (frame != nullptr) frame->setDirty(true);
}

void KxZoneView::clearDropPreview() {
    if (dropLo != -1 || dropHi != -1) invalidRect(size);
    dropLo = dropHi = -1;
}

bool KxZoneView::dropRequest(void**, int type, int kind, CPoint& where, bool drop) {
    if (kind != kZoneDropKind) return false;
    if (!size.pointInsideInclusive(where) || zones == nullptr || !(size.right > size.left) ||
        !(size.bottom > size.top)) {
        clearDropPreview();
        return false;
    }
    const CCoord L = size.left, T = size.top;
    const int k = kxTrunc(static_cast<float>(steps * (where.x - L) / (size.right - L))) + firstStep();
    int limit = 127;
    // A refused step removes the preview yet still returns true, so the drag counts as handled
    // here. Otherwise limit caps the upper end.
    if (!zones->getPossibleRange(k, limit)) {
        clearDropPreview();
        return true;
    }
    // The pointer's height sets the length in thirteen bands. In a lane 130 high, 65 pixels down
    // gives m = 6 and a zone of up to seven steps; the top 10 pixels give 12 or more and fill up
    // to limit.
    const int m = kxTrunc(static_cast<float>(13.0 - (where.y - T) * 13.0 / (size.bottom - T)));
    const int hi = m < 12 ? std::min(k + m, limit) : limit;
    if (k != dropLo || hi != dropHi || type != dropType) {
        dropLo = k;
        dropHi = hi;
        dropType = type;
        invalidRect(size);
    }
    if (drop && dropLo != -1 && dropHi != -1) {
        KxZone* zone = zones->createZone(type);
        zone->setHiLoKey(dropLo, dropHi);
        // If the handler refuses the zone it is still ours, so it must be handed back for deletion
        // or it would leak.
        if (!zones->addZone(zone)) zones->deleteZone(zone);
        dropLo = dropHi = -1;
        setDirty(true);
    }
    return true;
}
