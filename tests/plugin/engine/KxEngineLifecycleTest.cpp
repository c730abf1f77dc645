/*
 * Drives resume, suspend and sample rate changes on a client in a fake host and checks the
 * buffers, filter state and derived values they leave behind. Block size changes are followed by a
 * resume, which is where the bypass copies grow. The calls the host receives are recorded, so
 * their order and number can be checked too.
 */
#include "KxEngineRig.h"

#include "KxMemoryManager.h"

#include <cstring>

namespace kxtest {
namespace {

class EngineLifecycleTest : public EngineTest
{
};

TEST_F(EngineLifecycleTest, ResumeAsksForMidiAndGrowsTheBypassCopiesButNeverShrinksThem)
{
    // Drops the calls recorded during set-up, so that the first one left comes from the resume
    // below.
    host.clear();
    // Built with 512 frames; the host's first resume (block size 1024) grew them.
    client->setBlockSize(256);
    client->resume();
    EXPECT_EQ(client->inputBufferFrames, 1024);
    ASSERT_GE(host.count(audioMasterWantMidi), 1u);
    EXPECT_TRUE(isCall(host.calls().front(), audioMasterWantMidi));
    EXPECT_EQ(host.count(audioMasterVendorSpecific), 0u);

    client->setBlockSize(2048);
    client->resume();
    EXPECT_EQ(client->inputBufferFrames, 2048);
    client->setBlockSize(1024);
    client->resume();
    EXPECT_EQ(client->inputBufferFrames, 2048);

    // A bypassed block of 2048 frames copies them all.
    const Signal input = sine(2048, 440.0, kRate, 0.5f);
    client->setBypass(true);
    // The first bypassed block still holds the fade from the processed signal to the input, so
    // only the second is compared.
    render(input, {2048});
    const Signal out = render(input, {2048}).left;
    EXPECT_EQ(out, input);
}

TEST_F(EngineLifecycleTest, ResumeClearsTheDCBlocker)
{
    client->dcBlocker.previousInputL = 0.5f;
    client->dcBlocker.previousOutputR = 0.25f;
    client->resume();
    EXPECT_EQ(client->dcBlocker.previousInputL, 0.0f);
    EXPECT_EQ(client->dcBlocker.previousOutputR, 0.0f);
}

TEST_F(EngineLifecycleTest, AnAbletonHostIsToldTheLiveRecordOnResume)
{
    client->hostVendor = kKxHostAbleton;
    host.clear();
    client->resume();
    const auto calls = host.calls();
    size_t found = 0;
    for (const HostCall& c : calls) {
        if (c.opcode != audioMasterVendorSpecific)
            continue;
        ++found;
        EXPECT_TRUE(isCall(c, audioMasterVendorSpecific, 0, 0, 0.0f));
        EXPECT_NE(c.ptr, nullptr);
    }
    EXPECT_EQ(found, 1u);
}

TEST_F(EngineLifecycleTest, SuspendSilencesEveryRegisteredBuffer)
{
    float filled[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    float zeroed[3] = {5.0f, 6.0f, 7.0f};
    // An entry is a pointer, a size in bytes and a fill value.
    client->memoryManager.entries.push_back({filled, 10, 0.5f});
    client->memoryManager.addResetMemory(zeroed, sizeof zeroed);
    client->suspend();
    EXPECT_EQ(filled[0], 0.5f);
    EXPECT_EQ(filled[1], 0.5f);
    EXPECT_EQ(filled[2], 3.0f); // ten bytes hold two whole floats
    EXPECT_EQ(zeroed[2], 0.0f);
    // Both arrays are locals and the client outlives them, so a later suspend would write to dead
    // memory if they stayed registered.
    client->memoryManager.removeResetMemory(filled);
    client->memoryManager.removeResetMemory(zeroed);
}

TEST_F(EngineLifecycleTest, SampleRatesSetTheFadeStepTheSilenceLimitAndTheContext)
{
    client->setSampleRate(48000.0f);
    EXPECT_EQ(client->systemInfo.samplesPerBeat, 24000.0f);
    // 48000 / 1000 / 64 = 0.75, a tick being 64 frames.
    EXPECT_FLOAT_EQ(client->systemInfo.ticksPerMs, 0.75f);
    EXPECT_EQ(client->fadeStep, 1.0f / 480.0f);
    EXPECT_EQ(client->silenceWindow, 48000);

    client->setSampleRate(8000.0f);
    // The shared context keeps 48000 here, while the fade step does follow the new rate: 8000 *
    // 0.01 = 80 frames.
    EXPECT_EQ(client->systemInfo.sampleRate, 48000.0f);
    EXPECT_EQ(client->fadeStep, 1.0f / 80.0f);

    client->setSampleRate(50.0f);
    // 50 * 0.01 is half a frame, which cut to a whole number would mean dividing by 0.
    EXPECT_EQ(client->fadeStep, 1.0f); // a fade of at least one frame
}

} // namespace
} // namespace kxtest
