// What the MIDI intake keeps across the blocks in which the engine does not run (a load or
// an edit holds it out), so that MIDI is taken in the order sent whatever the blocks do:
// - the frames those blocks passed since the engine's last tick, from which a later block's
//   events count, and which the engine spends on the queue once it runs again, so that it
//   takes them at its first ticks;
// - whether a program change went to the loader, so that the events sent after it wait
//   until its load has applied;
// - where a load's all-notes-off goes among the events: after those sent before the engine
//   stopped for the load, before those that waited meanwhile.
// Everything here is the audio thread's (or the editor's export, which holds the engine).
#pragma once

#include "KxMidiQueue.h"

#include <cstdint>

class KxMidiHold
{
public:
    // The most frames a hold counts; an hour and more, after which the order within it
    // still holds block by block.
    static constexpr std::int32_t kMostHeldFrames = 1 << 30;

    // [audio thread] Frames from the start of the block to come to an event's due point:
    // the queue's delta of an event at `offset`, before it is held to 0 (negative or 0:
    // it lies at or before the engine's next tick).
    std::int32_t frameFromNextTick(std::int32_t offset, int tickLength, int tickCounter) const;

    // [audio thread] A block of `frames` in which the engine did not run.
    void heldOut(int frames, const KxMidiQueue& queue);
    // [audio thread] A block the engine ran; records what the next block's MIDI comes after.
    void blockRan(const KxMidiQueue& queue) { dueBeforeLists = queue.dueAtFront(); }
    // [audio thread] A program change went to the loader: the events behind it wait.
    void programTaken();
    // [audio thread] Whether the control tick takes no events now.
    bool waitingForLoad() const { return programWaiting; }
    // [audio thread] Whether a program change arriving now, due at the engine's next tick
    // at the latest, may go to the loader at once: no event is waiting to be taken before it.
    bool nothingAhead(const KxMidiQueue& queue) const { return queue.dueAtFront() == 0; }

    // [audio thread] The engine runs a block again: the held frames are spent, events
    // behind a program change whose load has ended may be taken, and, when a load asked for
    // it, its all-notes-off goes in its place.
    void resume(KxMidiQueue& queue, bool allNotesOff);

private:
    std::int32_t heldFrames = 0;
    bool programWaiting = false;
    // Events at the queue's front that go before a load's all-notes-off; -1 while the engine runs.
    std::int32_t loadMark = -1;
    // The events due at the front when the last block ended, before the next block's MIDI.
    std::int32_t dueBeforeLists = 0;
};
