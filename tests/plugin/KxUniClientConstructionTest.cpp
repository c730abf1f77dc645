/*
 * Pins down the state of a newly built plug-in object whose window is not open: what its AEffect
 * record tells the host, its tick and tempo values, and its links to the editor. The tests are
 * independent and only read from the client that the fixture provides.
 */
#include "KxUniClientFixture.h"

#include "KxUniClientEditor.h"

namespace
{
using kxtest::UniClientTest;

TEST_F(UniClientTest, DescribesItselfAsTheProductToTheHost)
{
    AEffect* e = client->getAeffect();
    EXPECT_EQ(e->uniqueID, kVstFourCC('k', 'x', 'z', 'e'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numPrograms, 128);
    EXPECT_EQ(e->numParams, 117);
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
    // The cast yields the address of the AudioEffect part, which is the pointer the record has to
    // hold.
    EXPECT_EQ(e->object, static_cast<AudioEffect*>(client.get()));
}

TEST_F(UniClientTest, RunsAtTheProductsControlRateAndTempoOnceBuilt)
{
    EXPECT_EQ(client->lifeState.load(), 3);
    // The tick length is kept as a float, an integer and a reciprocal, and the three have to
    // agree: 1 / 64 = 0.015625.
    EXPECT_EQ(client->systemInfo.tickLength, 64.0f);
    EXPECT_EQ(client->systemInfo.tickLengthInt, 64);
    EXPECT_EQ(client->systemInfo.tickRecip, 0.015625f);
    EXPECT_EQ(client->systemInfo.tickCounter, 64);
    EXPECT_EQ(client->systemInfo.bpm, 120.0);
    EXPECT_EQ(client->systemInfo.owner, client.get());
    EXPECT_EQ(client->noteHoldValue, &client->systemInfo.lastVelocity);
    EXPECT_EQ(client->silenceWindow, 44100);
    EXPECT_EQ(client->silenceThreshold, 1.3218404e-4f);
    EXPECT_EQ(client->inputBufferFrames, 512);
    // Equals 1 / 512, matching the 512 frames above.
    EXPECT_EQ(client->fadeStep, 0.001953125f);
}

TEST_F(UniClientTest, OwnsItsEditorFromConstructionOnWithOnlyKeyZeroVisible)
{
    ASSERT_NE(client->editor(), nullptr);
    EXPECT_EQ(client->getEditor(), client->editor());
    EXPECT_EQ(client->editor()->plugin, client.get());
    EXPECT_FALSE(client->editor()->isOpen());
    EXPECT_TRUE(client->getVisibleKeyMaskBit(0));
}
} // namespace
