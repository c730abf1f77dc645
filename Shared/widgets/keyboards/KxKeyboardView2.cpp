/*
 * Shows a bitmap keyboard in whole octaves with one selected key marked, and turns one pointer
 * into key presses. The mouse handlers get a key from mouseToKey and hand it to the shared kxKey
 * helpers, with pointerKey and pressed carrying the held key from press to release. In value mode
 * the key goes out as the control's value instead of through the note block. Drawing is driven by
 * polling: update compares the bound sources with the values draw last stored, and marks the view
 * dirty when they differ.
 */
#include "KxKeyboardView2.h"

#include "CBitmap.h"
#include "KxBoundValue.h"
#include "KxKeyboardListener.h"
#include "KxKeyboardNoteBlock.h"
#include "KxKeyboardPlay.h"

namespace {
// Semitones above the octave's first key, in the same order as blackKeyRects: rectangle 2 is the
// key 6 semitones up.
constexpr int kBlackOffsets[5] = {1, 3, 6, 8, 10};
}

KxKeyboardView2::KxKeyboardView2(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(size, listener, tag, frame) {
    controlType = kKxKeyboard;
}

int KxKeyboardView2::baseNote() const { return kxTruncInt(kxPollBound(baseNoteSource)); }

int KxKeyboardView2::frameOffset(int key) const {
    return kxKeyFrameOffset(noteBlock, key);
}

// The octave comes from the view width, but the keys inside it are laid out by image width, so
// both agree only when the view is 7 * W * octaves wide. With 4 octaves, a width of 560 and x 300
// from the left, 7 * 4 * 300 / 560 is 15, and 15 / 7 gives octave 2.
int KxKeyboardView2::mouseToKey(CPoint& where) const {
    const CCoord width = size.getWidth();
    if (!(width > 0) || octaves <= 0) return -1;
    const int o = kxTruncInt(static_cast<float>((7.0 * octaves * (where.x - size.left)) / width)) / 7;
    // Value mode accepts presses without images, so a key width is still needed here.
    const CCoord W = cfKeyImage != nullptr ? cfKeyImage->getWidth() : 12.0;
    const CCoord originX = size.left + 7.0 * W * o;
    const int base = baseNote();
    // Black keys are tested first because they lie over the white ones.
    for (int b = 0; b < 5; ++b) {
        CRect r = blackKeyRects[b];
        r.offset(originX, size.top);
        if (r.pointInsideInclusive(where)) return 12 * o + kBlackOffsets[b] + base;
    }
    if (size.top <= where.y && where.y <= size.bottom) {
        // Both edges count as inside, so a point on a shared edge goes to the left key.
        for (int j = 0; j < 7; ++j)
            if (originX + j * W <= where.x && where.x <= originX + (j + 1) * W)
                return 12 * o + kxWhiteKeyOffset(j) + base;
    }
    return -1;
}

CMouseEventResult KxKeyboardView2::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    const bool left = (buttons & kLButton) != 0, right = !left && (buttons & kRButton) != 0;
    if (!size.pointInsideInclusive(where) || !isVisible() || (cfKeyImage == nullptr && !valueMode) ||
        (right && !rightButtonLatch))
        return kMouseEventNotHandled;
    const int key = mouseToKey(where);
    // Returning before pressed is set means no drag or release follows a press that hit no valid
    // key.
    if (!KxKeyboardNoteBlock::isKey(key)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const int velocity = kxKeyVelocity(where.y, size.top, static_cast<float>(size.getHeight()));
    pressed = true;
    if (left) {
        if (valueMode) {
            kxKeyReport(*this, static_cast<float>(key));
            pointerKey = key;
        } else {
            pointerKey = key;
            kxKeyStart(noteBlock, pointerKey, key, velocity, true);
        }
        if (keyListener != nullptr) keyListener->keyPressed(key, velocity, false);
    } else if (right) {
        kxKeyLatch(noteBlock, pointerKey, key, velocity);
        if (keyListener != nullptr) keyListener->keyPressed(key, velocity, true);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxKeyboardView2::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    // Outside the view the held key stays as it is until the pointer comes back in. A right-button
    // latch is not dragged.
    if (pressed && size.pointInsideInclusive(where) && (buttons & kLButton) != 0) {
        kxKeyMove(*this, noteBlock, valueMode, pointerKey, mouseToKey(where));
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxKeyboardView2::onMouseUp(CPoint&, const long&, unsigned) {
    kxKeyUp(*this, noteBlock, valueMode, pointerKey, pressed);
    setDirty(true);
    return kMouseEventHandled;
}

void KxKeyboardView2::onMouseCancelled(unsigned) {
    pointerKey = -1;
    setDirty(true);
}

void KxKeyboardView2::update(CDrawContext*) {
    if (frozen) return;
    const float selected = selectedKeySource != nullptr ? kxPollBound(selectedKeySource) : 0.0f;
    if (!kxSameFloat(selected, shownSelectedKey) || !kxSameFloat(kxPollBound(baseNoteSource), shownBaseNote))
        setDirty(true);
}

void KxKeyboardView2::draw(CDrawContext* context) {
    setDirty(false);
    if (context == nullptr || !isVisible() || frozen || selectedKeySource == nullptr || cfKeyImage == nullptr ||
        blackKeyImage == nullptr)
        return;
    if (noteBlock != nullptr) noteBlock->copySounding(shownMask);
    // These two stored values are what update compares against; without them the view would be
    // marked dirty again and again.
    shownSelectedKey = kxPollBound(selectedKeySource);
    shownBaseNote = kxPollBound(baseNoteSource);
    const int selected = kxTruncInt(shownSelectedKey), base = baseNote();
    const CCoord W = cfKeyImage->getWidth(), height = size.getHeight();
    int previous = -1;
    for (int i = 0; i < 7 * octaves; ++i) {
        const int key = base + 12 * (i / 7) + kxWhiteKeyOffset(i % 7);
        int f = key == selected ? (neighbourShading && previous == selected ? 2 : 1) : 0;
        // The note block's offset adds to the selection frame: a selected key in frame 1 with
        // offset 1 draws frame 2.
        f += frameOffset(key);
        previous = key;
        kxDrawKey(context, kxWhiteKeyImage(i, firstKeyImage, cfKeyImage, dgaKeyImage, ebKeyImage), CRect(i * W, 0, (i + 1) * W, height), CPoint(size.left, size.top), f, height);
    }
    const CCoord blackHeight = blackKeyRects[0].bottom - blackKeyRects[0].top;
    // Black keys go on after all white keys, which would otherwise paint over them. Their
    // rectangles are relative to one octave, so each octave shifts them by 7 * W.
    for (int o = 0; o < octaves; ++o) {
        for (int b = 0; b < 5; ++b) {
            const int key = base + 12 * o + kBlackOffsets[b];
            kxDrawKey(context, blackKeyImage, blackKeyRects[b], CPoint(size.left + 7.0 * W * o, size.top),
                           frameOffset(key) + (key == selected ? 1 : 0), blackHeight);
        }
    }
}

void KxKeyboardView2::valueChanged(CControl* child) {
    if (child == nullptr) return;
    if (child == this && listener != nullptr) listener->valueChanged(this);
    // baseNote() polls the source at each use, so a base changed here needs only the redraw below.
    kxKeyOctaveButton(*child, baseNoteSource, octaves, "unknown value in KxKeyboardView2::valueChanged : val:");
    setDirty(true);
}
