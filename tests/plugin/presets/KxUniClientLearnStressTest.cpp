// MIDI learn while the audio thread renders and sends controllers without pause: every armed
// request becomes exactly one link, clearing removes exactly the links asked for, and the
// link lists are never changed while the audio thread reads them. Run under ThreadSanitizer
// by `./build.sh tsan`.
#include "KxFakeHost.h"
#include "KxFakeTransport.h"
#include "KxTestHome.h"
#include "KxUniClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{

constexpr int kBlock = 64;
constexpr int kControllers = 4; // controllers 10..13 take turns

// Counts the calls that reach the parameters the test links, from the audio thread.
class CountingClient : public KxUniClient
{
public:
    using KxUniClient::KxUniClient;
    void setParameter(VstInt32 index, float value) override
    {
        if (index >= kFirstLearned && index < kFirstLearned + kRounds)
            linkedCalls.fetch_add(1, std::memory_order_relaxed);
        KxUniClient::setParameter(index, value);
    }
    static constexpr int kFirstLearned = 2;
    static constexpr int kRounds = 30;
    std::atomic<int> linkedCalls{0};
};

// The host's audio thread: one event list and one 64-frame block after the other.
struct AudioThread
{
    CountingClient& client;
    kxtest::FakeTransport& transport;
    std::atomic<bool>& stop;
    int blocks = 0;

    void operator()()
    {
        std::vector<float> in(kBlock, 0.0f), outL(kBlock), outR(kBlock);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        VstMidiEvent record{};
        record.type = kVstMidiType;
        record.byteSize = sizeof record;
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&record);
        while (!stop.load()) {
            record.deltaFrames = blocks % kBlock;
            record.midiData[0] = static_cast<char>(0xB0);
            record.midiData[1] = static_cast<char>(10 + blocks % kControllers);
            record.midiData[2] = static_cast<char>(blocks % 128);
            client.processEvents(&list);
            client.processReplacing(inputs, outputs, kBlock);
            transport.advance(kBlock);
            ++blocks;
        }
    }
};

class LearnStressTest : public kxtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        host.setTransport(&transport);
        client = std::make_unique<CountingClient>(host.callback(), false);
        client->setSampleRate(44100.0f);
        client->resume();
        transport.setPlaying(true);
    }
    void TearDown() override
    {
        client.reset();
        host.setTransport(nullptr);
        TempHomeTest::TearDown();
    }
    // How often each link {parameter, subIndex} stands in the controller lists, read while
    // the engine lock keeps the audio thread out.
    int count(int parameter, int subIndex)
    {
        client->lockEngine();
        int n = 0;
        for (std::size_t c = 0; c < kControllerCount; ++c)
            for (const intshort& l : client->controllerLinks[c])
                n += l.parameter == parameter && l.subIndex == subIndex ? 1 : 0;
        client->unlockEngine();
        return n;
    }

    kxtest::FakeHost host;
    kxtest::FakeTransport transport{44100.0, 120.0};
    std::unique_ptr<CountingClient> client;
};

TEST_F(LearnStressTest, LearningAndClearingWhileTheAudioThreadRunsLosesAndCorruptsNoLinkThreadStress)
{
    std::atomic<bool> stop{false};
    AudioThread audio{*client, transport, stop};
    std::thread audioThread(std::ref(audio));

    for (int round = 0; round < CountingClient::kRounds; ++round) {
        const int parameter = CountingClient::kFirstLearned + round;
        const int subIndex = round % 5;
        // Arm as the editor does: the sub-index first, then the parameter.
        client->learnSubIndex.store(subIndex);
        client->learnParameter.store(parameter);
        while (client->learnParameter.load() != -1)
            std::this_thread::yield();
        EXPECT_EQ(count(parameter, subIndex), 1) << "round " << round;

        // The learned link is followed: calls arrive while it stands.
        const int before = client->linkedCalls.load();
        while (client->linkedCalls.load() < before + kControllers)
            std::this_thread::yield();

        // Every other round clears by sub-index, the rest whatever the sub-index.
        const bool cleared = client->clearRemote(parameter, round % 2 ? subIndex : -1, false);
        ASSERT_TRUE(cleared) << "round " << round;
        EXPECT_EQ(count(parameter, subIndex), 0) << "round " << round;
        EXPECT_TRUE(client->clearRemote(parameter, -1, true));
    }
    stop.store(true);
    audioThread.join();

    EXPECT_GT(audio.blocks, CountingClient::kRounds);
    for (std::size_t c = 0; c < kControllerCount; ++c)
        EXPECT_TRUE(client->controllerLinks[c].empty()) << c;
    EXPECT_FALSE(client->guiLockRequest.load());
    EXPECT_FALSE(client->midiMapEditing.load());
    EXPECT_FALSE(client->audioBusy.load());
}

} // namespace
