/*
 * Copies a range of bits from one of two stored patterns into the visible-key mask when the
 * pointer enters or leaves, then marks the frame dirty, as the mask concerns more than this
 * control.
 */
#include "KxLayerChangeControl.h"

#include "KxFrame.h"

#include <algorithm>
#include <atomic>

void KxLayerChangeControl::applyPattern(int which, long buttons) {
    if (!isVisible() || !enabled || buttons != 0 || visibleKeyMask == nullptr || patterns == nullptr) return;
    const std::uint32_t* pattern = patterns + 4 * which;
    // Counted wide, so that a last bit at the top of the range still ends the walk.
    const std::uint64_t last = std::min<std::uint64_t>(lastBit, 127);
    for (std::uint64_t b = firstBit; b <= last; ++b) {
        // Bit 37, for example, is bit 5 of word 1. The atomic update leaves the word's other 31
        // bits as they are.
        const std::uint32_t bit = 1u << (b % 32);
        std::atomic_ref<std::uint32_t> word(visibleKeyMask[b / 32]);
        if (pattern[b / 32] & bit) word.fetch_or(bit, std::memory_order_relaxed);
        else word.fetch_and(~bit, std::memory_order_relaxed);
    }
    if (frame != nullptr) frame->setDirty(true);
}

CMouseEventResult KxLayerChangeControl::onMouseEntered(CPoint&, const long& buttons) {
    applyPattern(0, buttons);
    return kMouseEventHandled;
}

CMouseEventResult KxLayerChangeControl::onMouseExited(CPoint&, const long& buttons) {
    applyPattern(1, buttons);
    return kMouseEventHandled;
}
