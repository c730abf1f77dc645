/*
 * Checks how notes on, notes off and the sustain pedal change the voice fields of a context that
 * is passed into each call. The fixture's context has one voice: noteOn overwrites its slot and
 * the last-note fields, and noteOff brings lastVelocity back to 0 if that note is the one held.
 * While the pedal is down, notes off are only counted per note, and the pedal's release then runs
 * them.
 */
#include "KxNoteInput.h"

#include "KxSystemInfo.h"

#include <gtest/gtest.h>

namespace
{

class KxNoteInputTest : public ::testing::Test
{
protected:
    // Notes off run the caller's update; count them like the plug-in object would.
    void pedal(int value)
    {
        notes.setPedal(context, value, [this] { ++updates; });
    }
    bool held() const { return context.lastVelocity > 0.0f; }

    KxSystemInfo context{1, nullptr, nullptr, nullptr};
    KxNoteInput notes;
    int updates = 0;
};

TEST_F(KxNoteInputTest, FirstNoteFillsTheSlotWithJitteredVelocity)
{
    notes.noteOn(context, 60, 100);
    EXPECT_EQ(context.voiceNote[0], 60.0f);
    // The first note adds 1.2e-6 to 100/128 and the next one 2.4e-6, so two equal keystrokes still
    // give different velocities.
    EXPECT_EQ(context.voiceVelocity[0], 100.0f / 128.0f + 1.2e-6f);
    EXPECT_EQ(context.lastVelocity, context.voiceVelocity[0]);
    EXPECT_EQ(context.lastNote, 60.0f);
    EXPECT_EQ(context.lastFrequency, context.noteTable[96].frequency);
    EXPECT_EQ(context.voiceFrequency[0], context.noteTable[96].frequency);
    EXPECT_EQ(context.firstNote, 1.0f);
    EXPECT_EQ(context.activeVoices, 0.0f);
    EXPECT_EQ(context.retriggerCount, 0.125f);
    EXPECT_EQ(notes.noteWriteIndex, 0);
}

TEST_F(KxNoteInputTest, ASecondNoteReplacesTheSingleSlotAndIsNoFirstNote)
{
    notes.noteOn(context, 60, 100);
    notes.noteOn(context, 61, 100);
    EXPECT_EQ(context.voiceNote[0], 61.0f);
    EXPECT_EQ(context.firstNote, 0.0f);
    EXPECT_EQ(context.activeVoices, 1.0f);
    EXPECT_EQ(context.retriggerCount, 0.125f);
    EXPECT_NE(context.voiceVelocity[0], 100.0f / 128.0f + 1.2e-6f);
    EXPECT_EQ(context.voiceVelocity[0], 100.0f / 128.0f + 2.4e-6f);
}

TEST_F(KxNoteInputTest, NoteOffOfAReplacedNoteReleasesNothing)
{
    notes.noteOn(context, 60, 100);
    notes.noteOn(context, 61, 100);
    // True means the note off was carried out, even though the slot no longer holds note 60; false
    // comes back when the pedal holds it.
    EXPECT_TRUE(notes.noteOff(context, 60));
    EXPECT_TRUE(held());
    EXPECT_EQ(context.lastNote, 61.0f);
    EXPECT_TRUE(notes.noteOff(context, 61));
    EXPECT_FALSE(held());
    EXPECT_EQ(context.lastNote, 61.0f);
}

TEST_F(KxNoteInputTest, PedalHoldsNoteOffsBackUntilItIsReleased)
{
    notes.noteOn(context, 61, 90);
    // Set away from 0 so that the reset at the pedal's release can be seen.
    context.lastControllerValue = 0.4f;
    pedal(127);
    EXPECT_TRUE(notes.sustainPedal);
    EXPECT_FALSE(notes.noteOff(context, 61));
    EXPECT_TRUE(held());
    EXPECT_EQ(notes.pendingNoteOffs[61], 1);
    // 63 is the highest value that counts as pedal up; the release runs the held note off.
    pedal(63);
    EXPECT_FALSE(notes.sustainPedal);
    EXPECT_FALSE(held());
    EXPECT_EQ(notes.pendingNoteOffs[61], 0);
    EXPECT_EQ(context.lastControllerValue, 0.0f);
    EXPECT_EQ(updates, 1);
}

TEST_F(KxNoteInputTest, PedalReleaseRunsEveryCountedNoteOffInNoteOrder)
{
    pedal(64);
    notes.noteOff(context, 70);
    notes.noteOff(context, 10);
    notes.noteOff(context, 70);
    EXPECT_EQ(notes.pendingNoteOffs[70], 2);
    pedal(0);
    // Note 70 was counted twice and note 10 once, and the callback runs once for each, giving 3.
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(notes.pendingNoteOffs[70], 0);
    EXPECT_EQ(notes.pendingNoteOffs[10], 0);
}

TEST_F(KxNoteInputTest, AllNotesOffFreesTheSlotButLeavesThePedalDown)
{
    notes.noteOn(context, 62, 100);
    pedal(100);
    notes.noteOff(context, 62);
    context.lastControllerValue = 0.7f;
    notes.allNotesOff(context);
    EXPECT_FALSE(held());
    EXPECT_EQ(context.voiceNote[0], 0.0f);
    EXPECT_EQ(context.voiceVelocity[0], 0.0f);
    EXPECT_EQ(context.lastControllerValue, 0.0f);
    EXPECT_EQ(notes.noteWriteIndex, 0);
    EXPECT_TRUE(notes.sustainPedal);
    // The note off held back earlier stays counted, as the pedal is still down.
    EXPECT_EQ(notes.pendingNoteOffs[62], 1);
}

TEST_F(KxNoteInputTest, SetLastVoiceClearsTheFirstNoteFlagAndFindsTheHeldNote)
{
    notes.noteOn(context, 65, 80);
    // Cleared so that the 65 checked below must come from setLastVoice.
    context.lastNote = 0.0f;
    notes.setLastVoice(context);
    EXPECT_EQ(context.firstNote, 0.0f);
    EXPECT_EQ(context.lastNote, 65.0f);
    EXPECT_TRUE(held());
}

TEST(KxNoteInput, AContextWithoutVoicesIsLeftAlone)
{
    KxSystemInfo context(0, nullptr, nullptr, nullptr);
    KxNoteInput notes;
    notes.noteOn(context, 60, 100);
    // With no slots at all, the note on leaves lastVelocity at 0, and the note off still reports
    // itself as carried out.
    EXPECT_TRUE(notes.noteOff(context, 60));
    notes.allNotesOff(context);
    EXPECT_EQ(context.lastVelocity, 0.0f);
}

} // namespace
