/*
 * Mouse positions are turned into note numbers and passed to the shared play functions, which
 * report a value or append note requests. The picture follows the block's sounding mask, not the
 * mouse: a pressed key changes only once the consumer marks it as sounding. Each draw keeps a
 * snapshot of the mask and base note, and update compares against it to find out whether a new
 * picture is due. Pointers 0 and 1 each have their own held key and tracking flag.
 */
#include "KxKeyboardView.h"

#include "CBitmap.h"
#include "KxBoundValue.h"
#include "KxKeyboardListener.h"
#include "KxKeyboardNoteBlock.h"
#include "KxKeyboardPlay.h"

#include <cstring>

namespace {

// Semitones from the octave's first key, in the same order as blackKeyRects.
constexpr int kBlackOffsets[5] = {1, 3, 6, 8, 10};

// (white keys cut, black keys cut) for 1..11 semitones.
constexpr int kCutTable[11][2] = {{1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3},
                                  {4, 3}, {5, 3}, {5, 4}, {6, 4}, {6, 5}};

} // namespace

KxKeyboardView::KxKeyboardView(CRect size, CControlListener* listener, int tag, KxFrame* frame, bool extraTopKey)
    : KxControl(size, listener, tag, frame), extraTopKey(extraTopKey) {
    controlType = kKxKeyboard;
}

int KxKeyboardView::baseNote() const { return kxTruncInt(kxPollBound(baseNoteSource)); }

// The image sets the key width, not the view. Without an image the width is 0 and mouseToKey finds
// no key.
float KxKeyboardView::whiteKeyWidth() const {
    return cfKeyImage != nullptr ? static_cast<float>(cfKeyImage->getWidth()) : 0.0f;
}

int KxKeyboardView::whiteKeyCount() const { return 7 * octaves + (extraTopKey ? 1 : 0) - whiteKeysCut; }

// With 4 octaves and the extra key, i = 28 gives base + 48, the key that closes the top octave.
int KxKeyboardView::whiteKey(int i) const { return baseNote() + 12 * (i / 7) + kxWhiteKeyOffset(i % 7); }

bool KxKeyboardView::blackKeyShown(int octave, int b) const {
    // Only the last octave loses black keys, highest first: a cut of 2 leaves b = 0, 1 and 2. The
    // octave index of the extra key fails the range test.
    return octave >= 0 && octave < octaves && (octave < octaves - 1 || b < 5 - blackKeysCut);
}

bool KxKeyboardView::shown(int key) const {
    // The range check lets draw ask about the neighbours of keys 0 and 127.
    return KxKeyboardNoteBlock::isKey(key) && (shownMask[key / 32] >> (key % 32) & 1u) != 0;
}

bool KxKeyboardView::isTypeOf(const char* type) const { return type != nullptr && std::strcmp(type, "KxKV") == 0; }

void KxKeyboardView::setSubFromRight(unsigned int semitones) {
    // Four semitones cut 2 white and 2 black keys. A count outside 1..11 keeps the former cut, so
    // 0 does not undo one.
    if (semitones < 1 || semitones > 11) return;
    whiteKeysCut = kCutTable[semitones - 1][0];
    blackKeysCut = kCutTable[semitones - 1][1];
}

void KxKeyboardView::sendPseudoAllNoteOff() { kxKeysAllOff(noteBlock); }

int KxKeyboardView::mouseToKey(CPoint& where, bool* onBlackKey) const {
    const float W = whiteKeyWidth();
    const int M = 7 * octaves - whiteKeysCut;
    if (!(W > 0.0f) || M <= 0) return -1;
    const int base = baseNote();
    // This is the distance from the left edge in white keys. With keys 20 wide, x = 170 gives 8.5,
    // so octave 1 starting at 140; the white loop below then finds j = 1, and the answer is base +
    // 14.
    const float strip = (static_cast<float>(where.x - size.left) * static_cast<float>(M)) / (static_cast<float>(M) * W);
    const int o = kxTruncInt(strip) / 7;
    const CCoord originX = size.left + 7.0 * W * o;
    // The extra key and the keys cut at the top have no black key to hit.
    for (int b = 0; b < 5; ++b) {
        // Black keys are tested before the white ones because they lie over them.
        if (!blackKeyShown(o, b)) continue;
        CRect r = blackKeyRects[b];
        // The rectangles describe the first octave relative to the view's corner, so a copy is
        // moved to the octave under the pointer.
        r.offset(originX, size.top);
        if (r.pointInsideInclusive(where)) {
            if (onBlackKey != nullptr) *onBlackKey = true;
            return 12 * o + kBlackOffsets[b] + base;
        }
    }
    if (size.top <= where.y && where.y <= size.bottom) {
        // Both edges count as inside, so a point on the border between two keys of an octave goes
        // to the left one.
        for (int j = 0; j < 7; ++j)
            if (originX + j * W <= where.x && where.x <= originX + (j + 1) * W)
                return 12 * o + kxWhiteKeyOffset(j) + base;
    }
    if (extraTopKey && size.pointInsideInclusive(where) && where.x > size.right - W) return 12 * o + 12 + base;
    return -1;
}

CMouseEventResult KxKeyboardView::onMouseDown(CPoint& where, const long& buttons, unsigned pointer) {
    if (pointer > 1 || !size.pointInsideInclusive(where) || !isVisible() || (cfKeyImage == nullptr && !valueMode) ||
        ((buttons & kRButton) != 0 && rightButtonIgnored))
        return kMouseEventNotHandled;
    bool black = false;
    const int key = mouseToKey(where, &black);
    // This rejects -1 as well as notes beyond 127 that a high base can produce.
    if (!KxKeyboardNoteBlock::isKey(key)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const float D = black ? static_cast<float>(size.bottom - (size.top + blackKeyRects[0].bottom))
                          : static_cast<float>(size.getHeight());
    const int velocity = kxKeyVelocity(where.y, size.top, D);
    // The left button wins when both are down. Only this branch can start tracking, so a
    // right-button press does not begin a glide.
    if ((buttons & kLButton) != 0) {
        kxKeyPress(*this, noteBlock, valueMode, pointerKey[pointer], tracking[pointer], key, velocity);
        if (keyListener != nullptr) keyListener->keyPressed(key, velocity, false);
    } else if ((buttons & kRButton) != 0) {
        kxKeyLatch(noteBlock, pointerKey[pointer], key, velocity);
        if (keyListener != nullptr) keyListener->keyPressed(key, velocity, true);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxKeyboardView::onMouseMoved(CPoint& where, const long& buttons, unsigned pointer) {
    if (pointer > 1) return kMouseEventHandled;
    // Outside the view the held key stays as it is until the pointer comes back or lets go.
    if (tracking[pointer] && size.pointInsideInclusive(where) && (buttons & kLButton) != 0) {
        kxKeyMove(*this, noteBlock, valueMode, pointerKey[pointer], mouseToKey(where, nullptr));
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxKeyboardView::onMouseUp(CPoint&, const long&, unsigned pointer) {
    // A cancelled pointer takes the same path as a release, so a lost pointer does not leave its
    // note hanging.
    onMouseCancelled(pointer);
    return kMouseEventHandled;
}

void KxKeyboardView::onMouseCancelled(unsigned pointer) {
    if (pointer > 1) return;
    kxKeyUp(*this, noteBlock, valueMode, pointerKey[pointer], tracking[pointer]);
    setDirty(true);
}

void KxKeyboardView::update(CDrawContext* context) {
    if (frozen) return;
    // Without a block there is nothing to compare, which counts as unchanged.
    const bool sameMask = noteBlock == nullptr || noteBlock->soundingEquals(shownMask);
    const bool sameBase = kxSameFloat(kxPollBound(baseNoteSource), shownBaseNote);
    if (!isDirty() && sameMask && sameBase) return;
    // A moved base note alone waits for the next regular draw; a changed mask is drawn at once
    // when there is a context.
    if (!isDirty() && sameMask) {
        setDirty(true);
        return;
    }
    if (context != nullptr) {
        setDirty(false);
        draw(context);
    } else {
        setDirty(true);
    }
}

void KxKeyboardView::draw(CDrawContext* context) {
    // Cleared before the checks, so a view that cannot draw yet does not stay dirty.
    setDirty(false);
    if (context == nullptr || !isVisible() || frozen || cfKeyImage == nullptr || blackKeyImage == nullptr ||
        noteBlock == nullptr)
        return;
    // Taken once before the first key, so the whole picture shows one state even if the consumer
    // changes the mask meanwhile.
    noteBlock->copySounding(shownMask);
    shownBaseNote = kxPollBound(baseNoteSource);
    const float W = whiteKeyWidth();
    const CCoord height = size.getHeight();
    const int N = whiteKeyCount();
    for (int i = 0; i < N; ++i) {
        const int key = whiteKey(i);
        int f = 0;
        // Frame 0 is a silent key, 1 a sounding one, and 2 a sounding one whose left white
        // neighbour sounds too, when that shading is on.
        if (shown(key)) f = neighbourShading && i > 0 && shown(whiteKey(i - 1)) ? 2 : 1;
        f += kxKeyFrameOffset(noteBlock, key);
        // Mode 1 skips keys at frame 0, since kxDrawKey ignores a negative frame.
        if (drawMode == 1 && f == 0) f = -1;
        // Mode 2 counts one frame lower: silent keys drop to -1 and vanish, and a sounding key
        // uses the first frame of its strip.
        if (drawMode == 2) f -= 1;
        kxDrawKey(context, kxWhiteKeyImage(i, firstKeyImage, cfKeyImage, dgaKeyImage, ebKeyImage), CRect(i * W, 0, (i + 1) * W, height), CPoint(size.left, size.top), f, height);
    }
    // The height of the first rectangle serves as frame height for all black keys, so the five
    // must be equally high. They are drawn after the white keys, which would otherwise cover them.
    const CCoord blackHeight = blackKeyRects[0].bottom - blackKeyRects[0].top;
    for (int o = 0; o < octaves; ++o) {
        for (int b = 0; b < 5; ++b) {
            if (!blackKeyShown(o, b)) continue;
            const int key = baseNote() + 12 * o + kBlackOffsets[b];
            int f = shown(key) ? 1 : 0;
            f += kxKeyFrameOffset(noteBlock, key);
            // In mode 1 a silent black key is drawn again when a neighbour sounds: with key 60
            // sounding, its picture has just gone over part of key 61.
            if (drawMode == 1 && f == 0) f = shown(key + 1) || shown(key - 1) ? 0 : -1;
            if (drawMode == 2) f -= 1;
            kxDrawKey(context, blackKeyImage, blackKeyRects[b], CPoint(size.left + 7.0 * W * o, size.top), f,
                           blackHeight);
        }
    }
}

void KxKeyboardView::valueChanged(CControl* child) {
    if (child == nullptr) return;
    if (child == this && listener != nullptr) listener->valueChanged(this);
    kxKeyOctaveButton(*child, baseNoteSource, octaves, "unknown value in KxKeyboardView::valueChanged : val:");
    // An octave step moves the keys under the pointers, but held keys are stored as note numbers,
    // so a later release still ends the right note.
    setDirty(true);
}
