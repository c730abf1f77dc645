/*
 * The press, move and release functions choose between two ways of playing: value mode reports the
 * key number through the control, otherwise requests go into the note block. The caller owns the
 * held key and passes it by reference, with -1 for none. Each function that appends notes opens
 * its own writer section, so none may be called from inside another section.
 */
#include "KxKeyboardPlay.h"

#include "CBitmap.h"
#include "KxControl.h"
#include "KxBoundValue.h"
#include "KxKeyboardNoteBlock.h"
#include "KxKeyboardListener.h"
#include "KxMessageBox.h"

int kxKeyVelocity(CCoord y, CCoord top, float D) {
    // The negated comparison also catches a NaN height.
    if (!(D > 0.0f)) return 27;
    // In a zone 80 high, a press 40 below the top gives 40 * 100 / 80 + 27 = 77.
    const float v = static_cast<float>(y - top) * 100.0f / D + 27.0f;
    // Large values and NaN are sorted out before the cast to int, which could not represent them.
    if (!(v < 127.0f)) return 127;
    const int velocity = static_cast<int>(v);
    return velocity < 28 ? 27 : velocity;
}

int kxWhiteKeyOffset(int j) {
    static constexpr int offsets[7] = {0, 2, 4, 5, 7, 9, 11};
    // Adding 7 brings a negative remainder back into the table: j = -1 gives index 6, offset 11.
    return offsets[((j % 7) + 7) % 7];
}

CBitmap* kxWhiteKeyImage(int i, CBitmap* first, CBitmap* cf, CBitmap* dga, CBitmap* eb) {
    if (i == 0) return first != nullptr ? first : cf;
    // C and F have a black key only on their right, E and B only on their left, and the others on
    // both sides, hence three shapes.
    switch (i % 7) {
    case 0:
    case 3:
        return cf;
    case 2:
    case 6:
        return eb;
    default:
        return dga;
    }
}

int kxKeyFrameOffset(const KxKeyboardNoteBlock* block, int key) {
    return block != nullptr && KxKeyboardNoteBlock::isKey(key) ? block->frameOffsets[key].load() : 0;
}

bool kxKeySounding(const KxKeyboardNoteBlock* block, int key) { return block != nullptr && block->isSounding(key); }

bool kxKeyStart(KxKeyboardNoteBlock* block, int& held, int key, int velocity, bool unlessSounding) {
    if (block == nullptr) return false;
    KxNoteBlockWriter writer(block);
    // Held is set even if no note-on goes in, so the release still sends the note-off.
    held = key;
    if (unlessSounding && block->isSounding(key)) return false;
    return block->appendNoteOn(key, velocity);
}

void kxKeyLatch(KxKeyboardNoteBlock* block, int& held, int key, int velocity) {
    if (block == nullptr) return;
    // Reading the mask needs no writer section. A silent key leaves held untouched, so this
    // pointer's release does not end the latched note.
    if (block->isSounding(key)) {
        held = key;
        return;
    }
    KxNoteBlockWriter writer(block);
    block->appendNoteOn(key, velocity);
}

void kxKeyGlide(KxKeyboardNoteBlock* block, int& held, int key) {
    if (block == nullptr) return;
    KxNoteBlockWriter writer(block);
    // Both requests go in during one section, so a take cannot fall between them.
    if (held != -1) block->appendNoteOff(held);
    if (!block->isSounding(key)) block->appendNoteOn(key, 100);
    held = key;
}

void kxKeyRelease(KxKeyboardNoteBlock* block, int& held) {
    if (block != nullptr && held != -1) {
        KxNoteBlockWriter writer(block);
        block->appendNoteOff(held);
    }
    // Cleared even without a block, so no stale key is left behind.
    held = -1;
}

void kxKeysAllOff(KxKeyboardNoteBlock* block) {
    if (block == nullptr) return;
    KxNoteBlockWriter writer(block);
    block->appendAllSoundingOff();
}

void kxKeyReport(KxControl& control, float value) {
    // The value is set first because the listener gets only the control and reads it from there.
    control.setValue(value);
    if (CControlListener* l = control.getListener()) l->valueChanged(&control);
}

void kxKeyOctaveButton(CControl& button, float* baseSource, int octaves, const char* unknownText) {
    const float base = kxPollBound(baseSource);
    const bool on = button.getValue() != 0.0f;
    switch (button.getTag()) {
    case kKxKeyboardDown:
        // The limit is strict: base 24 steps down to 12, but base 12 stays because it would reach
        // 0.
        if (baseSource != nullptr && base - 12.0f > 0.0f && on) kxPutBound(baseSource, base - 12.0f);
        break;
    case kKxKeyboardUp:
        // With 2 octaves, base 80 may rise (24 + 92 = 116) but base 92 may not (24 + 104 = 128).
        if (baseSource != nullptr && on && 12.0f * static_cast<float>(octaves) + (base + 12.0f) < 128.0f)
            kxPutBound(baseSource, base + 12.0f);
        break;
    default:
        KxMSGBOX("%s", unknownText);
        break;
    }
}

void kxKeyPress(KxControl& control, KxKeyboardNoteBlock* block, bool valueMode, int& held, bool& tracking, int key,
                int velocity) {
    if (valueMode) {
        kxKeyReport(control, static_cast<float>(key));
        held = key;
        tracking = true;
    } else if (kxKeyStart(block, held, key, velocity, false)) {
        tracking = true;
    }
}

void kxKeyMove(KxControl& control, KxKeyboardNoteBlock* block, bool valueMode, int& held, int key) {
    // A position that hits no key arrives as -1 and leaves the held note sounding.
    if (!KxKeyboardNoteBlock::isKey(key) || key == held) return;
    if (valueMode) {
        kxKeyReport(control, static_cast<float>(key));
        held = key;
    } else {
        kxKeyGlide(block, held, key);
    }
}

void kxKeyUp(KxControl& control, KxKeyboardNoteBlock* block, bool valueMode, int& held, bool& tracking) {
    tracking = false;
    if (held != -1 && valueMode) {
        kxKeyReport(control, -1.0f);
        // Clearing held here keeps the release below from appending a note-off in value mode.
        held = -1;
    }
    kxKeyRelease(block, held);
}

void kxDrawKey(CDrawContext* context, CBitmap* image, CRect rect, CPoint origin, int f, CCoord frameHeight) {
    if (f < 0 || image == nullptr) return;
    // The rectangle is a copy, so the caller's stays where it was.
    rect.offset(origin.x, origin.y);
    image->draw(context, rect, CPoint(0, f * frameHeight));
}
