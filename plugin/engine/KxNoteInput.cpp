/*
 * Records held notes in the voice slots of the engine context, where a velocity other than 0 marks
 * a slot as held. noteOn fills a slot and moves noteWriteIndex past it; noteOff clears the
 * matching slots, or only counts the release while the pedal is down, for setPedal to replay
 * later. After a release, findLastHeld scans back from noteWriteIndex to pick the last note from
 * those still held.
 */
#include "KxNoteInput.h"

#include "KxSystemInfo.h"

#include <algorithm>

namespace
{

int32_t slotCount(const KxSystemInfo& context)
{
    // A context built without voices has no slots to write.
    if (context.voiceVelocity == nullptr || context.voiceNote == nullptr ||
        context.voiceFrequency == nullptr || !(context.numVoices >= 1.0f))
        return 0;
    // The cap keeps the value within int32_t for the cast; the negated comparison above also sends
    // a NaN count to 0.
    return static_cast<int32_t>(std::min(context.numVoices, 1.0e6f));
}

} // namespace

void KxNoteInput::noteOn(KxSystemInfo& context, int32_t note, int32_t velocityByte)
{
    const int32_t slots = slotCount(context);
    if (slots == 0)
        return;
    float* velocities = context.voiceVelocity;
    const float velocity = KxMidiValues::noteVelocity(velocityByte, velocityJitterIndex);

    int32_t w = noteWriteIndex;
    if (w < 0 || w >= slots)
        w = 0;
    // The write slot is still held, so look for a free one upwards and then from slot 0. If there
    // is none, w stays and the new note replaces the one held there.
    if (velocities[w] != 0.0f) {
        int32_t freeSlot = -1;
        for (int32_t i = w + 1; i < slots && freeSlot < 0; ++i)
            if (velocities[i] == 0.0f)
                freeSlot = i;
        for (int32_t i = 0; i < w && freeSlot < 0; ++i)
            if (velocities[i] == 0.0f)
                freeSlot = i;
        if (freeSlot >= 0)
            w = freeSlot;
    }

    // Counted before the new note is stored, so firstNote becomes 1 only when no other note is
    // held, and activeVoices leaves the new note out.
    int32_t held = 0;
    for (int32_t i = 0; i < slots; ++i)
        held += velocities[i] != 0.0f ? 1 : 0;
    context.activeVoices = static_cast<float>(held);
    context.firstNote = held == 0 ? 1.0f : 0.0f;
    if (held == 0)
        context.retriggerCount += 0.125f;

    // The table starts 36 entries below note 0: note 60 reads entry 96.
    const int32_t entry = std::clamp(note + 36, 0, KxSystemInfo::kNoteTableSize - 1);
    const float frequency = context.noteTable[entry].frequency;
    velocities[w] = velocity;
    context.voiceNote[w] = static_cast<float>(note);
    context.voiceFrequency[w] = frequency;
    context.lastVelocity = velocity;
    context.lastNote = static_cast<float>(note);
    context.lastFrequency = frequency;

    noteWriteIndex = w + 1 < slots ? w + 1 : 0;
}

bool KxNoteInput::noteOff(KxSystemInfo& context, int32_t note)
{
    if (note < 0 || note >= kNotes)
        return false;
    if (sustainPedal) {
        ++pendingNoteOffs[note];
        return false;
    }
    const int32_t slots = slotCount(context);
    // Every slot holding this note is cleared, so one note-off ends a note that was struck twice.
    for (int32_t i = 0; i < slots; ++i)
        if (context.voiceNote[i] == static_cast<float>(note) && context.voiceVelocity[i] != 0.0f)
            context.voiceVelocity[i] = 0.0f;
    context.firstNote = 0.0f;
    findLastHeld(context);
    return true;
}

void KxNoteInput::allNotesOff(KxSystemInfo& context)
{
    if (slotCount(context) > 0) {
        context.voiceVelocity[0] = 0.0f;
        context.voiceNote[0] = 0.0f;
    }
    context.lastVelocity = 0.0f;
    context.lastControllerValue = 0.0f;
    noteWriteIndex = 0;
}

void KxNoteInput::setLastVoice(KxSystemInfo& context)
{
    context.firstNote = 0.0f;
    findLastHeld(context);
}

void KxNoteInput::findLastHeld(KxSystemInfo& context)
{
    const int32_t slots = slotCount(context);
    const int32_t write = std::clamp(noteWriteIndex, 0, slots);
    const int32_t bound = std::clamp(noteSlotBound, 0, slots);
    auto take = [&](int32_t i) {
        if (context.voiceVelocity[i] == 0.0f)
            return false;
        context.lastVelocity = context.voiceVelocity[i];
        context.lastNote = context.voiceNote[i];
        return true;
    };
    // With write 2 and bound 4 the slots are tried in the order 1, 0, 3, 2: back from the latest
    // write, then down from the bound.
    for (int32_t i = write - 1; i >= 0; --i)
        if (take(i))
            return;
    for (int32_t i = bound - 1; i >= write; --i)
        if (take(i))
            return;
    context.lastVelocity = 0.0f;
    context.lastControllerValue = 0.0f;
}
