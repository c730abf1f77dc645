// What the slice sampler's views share: the slot they show and its audio, and
// the window (slotStart..slotEnd) brought back inside the file before a view
// reads samples or moves it.
#pragma once

#include "CDragContainer.h"
#include "KxSliceSampler.h"

#include <algorithm>
#include <cstdint>

namespace kxslice {

// [main thread] The current slot, 0 when the shared value is out of range.
inline int currentSlot(const KxSliceSampler& s)
{
    const int slot = s.currentSlot.load(std::memory_order_relaxed);
    return slot >= 0 && slot < KxSliceSampler::kSlots ? slot : 0;
}

// [main thread] The audio entry of slot, or null when it has none.
inline KxSliceAudioData* audioOf(KxSliceSampler& s, int slot)
{
    const uint64_t e = s.audioIndex[slot];
    if (e >= static_cast<uint64_t>(KxSliceSampler::kSlots) || s.audioEntries[e].left == nullptr)
        return nullptr;
    return &s.audioEntries[e];
}

// [main thread] The frames a view may read of slot: its length, never more than
// its entry holds; 0 without audio.
inline uint64_t readableFrames(KxSliceSampler& s, int slot)
{
    const KxSliceAudioData* e = audioOf(s, slot);
    return e != nullptr ? std::min(s.slotLength[slot], e->frames) : 0;
}

// [main thread] Makes 0 <= slotStart < slotEnd <= frames hold (frames > 0).
inline void keepWindowInside(KxSliceSampler& s, int slot, uint64_t frames)
{
    if (frames == 0)
        return;
    uint64_t& start = s.slotStart[slot];
    uint64_t& end = s.slotEnd[slot];
    end = std::min(end, frames);
    if (start >= end) {
        start = 0;
        if (end == 0)
            end = frames;
    }
}

// [main thread] The drag's first item (null when it has none), its type in *type.
inline const char* firstDragItem(CDragContainer* drag, long* type = nullptr)
{
    if (drag == nullptr)
        return nullptr;
    long itemSize = 0;
    long itemType = 0;
    const char* item = static_cast<const char*>(drag->first(itemSize, itemType));
    if (type != nullptr)
        *type = itemType;
    return item;
}

// [main thread] Loads the drag's first item into the current slot (not quiet,
// which slices it); the item (null without one), *loaded whether it loaded.
inline const char* dropIntoCurrentSlot(KxSliceSampler& s, CDragContainer* drag, bool* loaded = nullptr)
{
    const char* item = firstDragItem(drag);
    const bool ok = item != nullptr && s.loadFile(item, false, currentSlot(s), false);
    if (loaded != nullptr)
        *loaded = ok;
    return item;
}

} // namespace kxslice
