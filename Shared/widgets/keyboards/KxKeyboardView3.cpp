/*
 * Draws a keyboard of plain rectangles scaled to the view and plays it with up to two pointers.
 * mouseToKey and draw work from the same key width and black-key fractions, so a change to the
 * geometry in one must be made in the other. Each pointer has its own slot in pointerKey and
 * tracking, which the press fills and the move and release handlers use. update watches the
 * sounding mask, the key count source and the highlight source, and writes the highlight into the
 * note block, where draw finds it again.
 */
#include "KxKeyboardView3.h"

#include "KxBoundValue.h"
#include "KxKeyboardListener.h"
#include "KxKeyboardNoteBlock.h"
#include "KxKeyboardPlay.h"
#include "KxMessageBox.h"

#include <algorithm>
#include <cmath>

KxKeyboardView3::KxKeyboardView3(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(size, listener, tag, frame) {}

// Zero when there are no white keys; mouseToKey and draw both take that as nothing to hit or
// paint.
float KxKeyboardView3::whiteWidth() const {
    return whiteKeyCount > 0 ? static_cast<float>(size.getWidth()) / static_cast<float>(whiteKeyCount) : 0.0f;
}

bool KxKeyboardView3::highlighted(int key) const {
    return kxKeyFrameOffset(noteBlock, key) != 0;
}

// Estimates the semitones covered as 1.72 per white key, slightly above the true 12 / 7, so the
// guess errs high. 60 keys give 104.2: from base 36 the sum is 140.2, then 128.2 at 24, and it
// stops at 12 with 116.2. The base is only lowered, so a later, smaller count does not raise it
// again. The -128 limit ends the loop for a huge count.
void KxKeyboardView3::pullBaseDown() {
    const double span = std::trunc(static_cast<double>(whiteKeyCount)) * 1.72 + 1.0;
    while (baseNote + span >= 128.0 && baseNote >= -128) baseNote -= 12;
}

void KxKeyboardView3::setNumWhiteKeys(float n) {
    // MIDI has 75 white keys; a count from a stray float must not make the drawing loop for ever.
    whiteKeyCount = std::clamp(kxTruncInt(n), 0, 75);
    // Must follow the new count, which sets the span.
    pullBaseDown();
}

void KxKeyboardView3::sendPseudoAllNoteOff() { kxKeysAllOff(noteBlock); }

// Finds the white key by x, then, in the upper part, checks whether the point is within half a
// black key of either edge. With keys 20 wide and blackKeyWidth 0.6 the half is 6: x 45 is white
// key 2, 5 past its left edge, so the result is base + 4 - 1. *onBlackKey is not written for a
// white key, so the caller must preset it to false.
int KxKeyboardView3::mouseToKey(CPoint& where, bool* onBlackKey) const {
    const float w = whiteWidth();
    if (!size.pointInsideInclusive(where) || !(w > 0.0f)) return -1;
    const int i = kxTruncInt(static_cast<float>(where.x - size.left) / w);
    const int key = kxWhiteKeyOffset(i % 7) + baseNote + 12 * (i / 7);
    if (where.y < size.top + size.getHeight() * blackKeyHeight) {
        const float d = static_cast<float>(where.x - size.left) - static_cast<float>(i) * w;
        const float h = blackKeyWidth * 0.5f * w;
        const int inOctave = i % 7;
        // No black key lies to the left of white keys 0 and 3, nor to the right of 2 and 6.
        if (d < h && inOctave != 0 && inOctave != 3) {
            if (onBlackKey != nullptr) *onBlackKey = true;
            return key - 1;
        }
        if (d > w - h && inOctave != 2 && inOctave != 6) {
            if (onBlackKey != nullptr) *onBlackKey = true;
            return key + 1;
        }
    }
    return key;
}

CMouseEventResult KxKeyboardView3::onMouseDown(CPoint& where, const long& buttons, unsigned pointer) {
    // pointerKey and tracking have two slots, so a third pointer must be refused before it is used
    // as an index.
    if (pointer > 1 || !size.pointInsideInclusive(where) || !isVisible() ||
        ((buttons & kRButton) != 0 && rightButtonIgnored))
        return kMouseEventNotHandled;
    bool black = false;
    const int key = mouseToKey(where, &black);
    if (!KxKeyboardNoteBlock::isKey(key)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const float height = static_cast<float>(size.getHeight());
    // A black key is shorter, so its own height is used and the velocity scale runs over the whole
    // key.
    const int velocity = kxKeyVelocity(where.y, size.top, black ? height * blackKeyHeight : height);
    // In latch mode either button latches; otherwise only the right button alone does, and with
    // both held the left one wins.
    if (latchMode || (buttons & (kLButton | kRButton)) == kRButton) {
        kxKeyLatch(noteBlock, pointerKey[pointer], key, velocity);
        if (keyListener != nullptr) keyListener->keyPressed(key, velocity, true);
    } else if ((buttons & kLButton) != 0) {
        kxKeyPress(*this, noteBlock, valueMode, pointerKey[pointer], tracking[pointer], key, velocity);
        if (keyListener != nullptr) keyListener->keyPressed(key, velocity, false);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxKeyboardView3::onMouseMoved(CPoint& where, const long& buttons, unsigned pointer) {
    if (pointer > 1) return kMouseEventHandled;
    if (!latchMode && tracking[pointer] && size.pointInsideInclusive(where) && (buttons & kLButton) != 0) {
        kxKeyMove(*this, noteBlock, valueMode, pointerKey[pointer], mouseToKey(where, nullptr));
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxKeyboardView3::onMouseUp(CPoint&, const long&, unsigned pointer) {
    onMouseCancelled(pointer);
    return kMouseEventHandled;
}

// Also serves onMouseUp, so a cancelled touch ends its key just as a release does.
void KxKeyboardView3::onMouseCancelled(unsigned pointer) {
    if (pointer > 1) return;
    kxKeyUp(*this, noteBlock, valueMode, pointerKey[pointer], tracking[pointer]);
    setDirty(true);
}

void KxKeyboardView3::update(CDrawContext*) {
    if (!isVisible()) return;
    bool changed = isDirty() || (noteBlock != nullptr && !noteBlock->soundingEquals(shownMask));
    // The source is truncated and clamped as in setNumWhiteKeys before comparing. Otherwise a
    // source of 80 would differ from the stored 75 at every update and redraw for ever.
    if (whiteKeyCountSource != nullptr &&
        std::clamp(kxTruncInt(kxPollBound(whiteKeyCountSource)), 0, 75) != whiteKeyCount) {
        setNumWhiteKeys(kxPollBound(whiteKeyCountSource));
        changed = true;
    }
    if (highlightSource != nullptr && noteBlock != nullptr) {
        const float now = kxPollBound(highlightSource);
        // Going from 60 to 64 clears byte 60 and sets byte 64. The old mark must be cleared first:
        // if both values truncate to the same note, clearing last would wipe the new mark. Values
        // of 0 or less, or from 128 up, mark nothing.
        if (!kxSameFloat(now, shownHighlight)) {
            // The highlight lives in the byte of its own note, where the drawing reads it.
            if (shownHighlight > 0.0f && shownHighlight < 128.0f)
                noteBlock->frameOffsets[static_cast<int>(shownHighlight)].store(0);
            shownHighlight = now;
            if (now > 0.0f && now < 128.0f) noteBlock->frameOffsets[static_cast<int>(now)].store(1);
            changed = true;
        }
    }
    if (changed) setDirty(true);
}

void KxKeyboardView3::draw(CDrawContext* context) {
    setDirty(false);
    if (context == nullptr || !isVisible() || noteBlock == nullptr) return;
    // Copied before the width test, so update stops seeing a difference even when there are no
    // keys to paint.
    noteBlock->copySounding(shownMask);
    const float w = whiteWidth();
    if (!(w > 0.0f)) return;
    const CColor red = kRedCColor, green = kGreenCColor, yellow = kYellowCColor;
    context->setFrameColor(kBlackCColor);
    const float left = static_cast<float>(size.left);
    for (int i = 0; i < whiteKeyCount; ++i) {
        const float x = left + static_cast<float>(i) * w;
        const int key = kxWhiteKeyOffset(i % 7) + baseNote + 12 * (i / 7);
        context->setFillColor(highlighted(key) ? red : yellow);
        // Edges are cut to whole pixels one by one, so widths may differ by one: at 12.8 per key
        // from 0 the edges are 0, 12, 25, 38.
        const CRect r(std::trunc(x), size.top, std::trunc(x + w), size.bottom);
        context->fillRect(r);
        context->frameRect(r);
    }
    const float h = blackKeyWidth * 0.5f * w;
    const CCoord blackBottom = size.top + std::trunc(size.getHeight() * blackKeyHeight);
    for (int i = 0; i < whiteKeyCount; ++i) {
        const int inOctave = i % 7;
        if (inOctave == 2 || inOctave == 6) continue;
        const float xr = left + static_cast<float>(i + 1) * w;
        const int key = kxWhiteKeyOffset(inOctave) + baseNote + 12 * (i / 7) + 1;
        context->setFillColor(highlighted(key) ? red : green);
        // The black key after the last white key is cut at the view's right edge; mouseToKey
        // accepts its visible half.
        const CRect r(std::trunc(xr - h), size.top, i == whiteKeyCount - 1 ? xr : std::trunc(xr + h), blackBottom);
        context->fillRect(r);
        context->frameRect(r);
    }
}

void KxKeyboardView3::valueChanged(CControl* child) {
    if (child == nullptr) return;
    if (child == this && listener != nullptr) listener->valueChanged(this);
    const bool on = child->getValue() != 0.0f;
    switch (child->getTag()) {
    case kKxKeyboardDown:
        // From 36 the base steps to 24 and 12, then stays there.
        if (baseNote >= 13) baseNote -= 12;
        break;
    case kKxKeyboardUp:
        // Uses the same 1.72 estimate as pullBaseDown. With 25 keys, 72 gives 116 and may rise to
        // 84, where 128 stops it.
        if (baseNote + 1 + whiteKeyCount * 1.72 < 122.0) baseNote += 12;
        break;
    case kKxKeyboardLatch:
        // Tested before latchMode is overwritten, so this runs only when latching is switched off.
        // Waiting note-ons are dropped first, since they could start notes after the note-offs;
        // one writer section covers both steps.
        if (latchMode && !on && noteBlock != nullptr) {
            KxNoteBlockWriter writer(noteBlock);
            noteBlock->noteOns.clear();
            noteBlock->appendAllSoundingOff();
        }
        latchMode = on;
        break;
    default:
        KxMSGBOX("unknown value in KxKeyboardView::valueChanged : val:");
        break;
    }
    setDirty(true);
}
