#include "KxMidiHold.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
constexpr std::uint8_t kAllNotesOffVelocity = 100;
} // namespace

std::int32_t KxMidiHold::frameFromNextTick(std::int32_t offset, int tickLength, int tickCounter) const
{
    // The queue counts from the engine's last tick: a block's events from the frames since
    // that tick, the held-out blocks' included, so that an event goes behind every one sent
    // before it.
    const std::int64_t sinceTick = static_cast<std::int64_t>(std::min(tickCounter, tickLength)) + heldFrames;
    const std::int64_t frame = sinceTick + std::max(offset, 0) - tickLength;
    return static_cast<std::int32_t>(std::min<std::int64_t>(frame, std::numeric_limits<std::int32_t>::max()));
}

void KxMidiHold::heldOut(int frames, const KxMidiQueue& queue)
{
    // The engine stops before this block's MIDI: what it came after was due before it.
    if (loadMark < 0)
        loadMark = dueBeforeLists;
    heldFrames = std::min(heldFrames + std::clamp(frames, 0, kMostHeldFrames), kMostHeldFrames);
    dueBeforeLists = queue.dueAtFront();
}

void KxMidiHold::programTaken()
{
    programWaiting = true;
    // Every event before the program change has been taken.
    if (loadMark < 0)
        loadMark = 0;
}

void KxMidiHold::resume(KxMidiQueue& queue, bool allNotesOff)
{
    if (heldFrames > 0)
        queue.advance(heldFrames);
    heldFrames = 0;
    programWaiting = false;
    if (allNotesOff) {
        // A load that fell between two blocks the engine ran comes after the MIDI before it.
        const std::int32_t mark = loadMark >= 0 ? loadMark : dueBeforeLists;
        KxUserEvent event = KxMidiQueue::makeEvent(0, kKxAllNotesOff, 0, 0, kAllNotesOffVelocity);
        queue.insertAt(std::min(mark, queue.dueAtFront()), event);
    }
    loadMark = -1;
}
