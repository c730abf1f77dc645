// The held-note side of MIDI input: the held-note slots of the engine context,
// the sustain pedal with the note-offs it holds back, and the velocity jitter.
// The plug-in object runs its gate and pattern update after each change.
#pragma once

#include "KxMidiValues.h"

#include <cstdint>

class KxSystemInfo;

class KxNoteInput
{
public:
    static constexpr int kNotes = 128;

    // [audio thread] Stores the note in a free slot (or the write slot when none
    // is free) and makes it the last note.
    void noteOn(KxSystemInfo& context, int32_t note, int32_t velocityByte);
    // [audio thread] With the pedal down only counts the note-off and answers
    // false; otherwise frees the note's slots, finds the last held note again
    // and answers true (the caller then updates gate and pattern).
    bool noteOff(KxSystemInfo& context, int32_t note);
    // [audio thread] Frees the first slot; the pedal and its count stay.
    void allNotesOff(KxSystemInfo& context);
    // [audio thread] Pedal down from value 64 on. Releasing it runs the held-back
    // note-offs, note by note upwards, calling afterNoteOff() after each.
    template <class AfterNoteOff>
    void setPedal(KxSystemInfo& context, int32_t valueByte, AfterNoteOff&& afterNoteOff)
    {
        sustainPedal = valueByte >= 64;
        if (sustainPedal)
            return;
        for (int32_t n = 0; n < kNotes; ++n) {
            while (pendingNoteOffs[n] > 0) {
                --pendingNoteOffs[n];
                if (noteOff(context, n))
                    afterNoteOff();
            }
        }
    }
    // [audio thread] Clears the first-note flag and finds the last held note.
    void setLastVoice(KxSystemInfo& context);

    int32_t noteWriteIndex = 0;
    int32_t noteSlotBound = 1;
    bool sustainPedal = false;
    uint8_t pendingNoteOffs[kNotes] = {};
    int32_t velocityJitterIndex = 0;

private:
    // Last velocity and note from the newest held slot; with none held the
    // last velocity and the channel pressure drop to 0.
    void findLastHeld(KxSystemInfo& context);
};
