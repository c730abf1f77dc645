// Program loads that end with all notes off, made on a thread of their own while the host's
// audio thread sends MIDI and renders without pause: the MIDI queue has the audio thread as
// its one writer, so no event is lost, doubled or taken out of its place, and each load's
// all-notes-off comes where the engine stopped for it. Run under ThreadSanitizer by
// `./build.sh tsan`.
#include "KxFakeHost.h"
#include "KxFakeTransport.h"
#include "KxPresetSide.h"
#include "KxPresetWords.h"
#include "KxRelaxed.h"
#include "KxTestHome.h"
#include "KxUniClient.h"

#include "KxChunk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

constexpr int kBlock = 64;
// Controllers 20..27, linked to parameters 117..124 (lane envelope times, which no modulation
// table writes): with its value byte a controller names its block among 1024.
constexpr int kFirstController = 20;
constexpr int kFirstLinked = 117;
constexpr int kControllers = 8;
constexpr int kNamed = kControllers * 128;
constexpr int kLoads = 24;
constexpr int kMostBlocks = 1 << 14;
constexpr int kJitterSteps = 7; // note-on velocities take the jitter table's entries in turn
// A block every half millisecond, as a host's audio thread paces its blocks (a third of real
// time): a load holds the engine out for fewer blocks than the queue has room for.
constexpr auto kBlockPace = std::chrono::microseconds(500);

// What the audio thread found when a controller reached its parameter: the block it names,
// whether a note was held, how many note-ons had been taken (the jitter table's turn), and
// how many of them found no note held.
struct Taken
{
    int block = 0;
    bool held = false;
    int jitterTurn = 0;
    float firstNotes = 0.0f;
};

class RecordingClient : public KxUniClient
{
public:
    using KxUniClient::KxUniClient;
    void setParameter(VstInt32 index, float value) override
    {
        // The loads write the same parameters on their own thread.
        if (index >= kFirstLinked && index < kFirstLinked + kControllers &&
            std::this_thread::get_id() == audioThread && count < kMostBlocks) {
            const int byte = static_cast<int>(value * 127.0f + 0.5f);
            taken[static_cast<std::size_t>(count)] = {(index - kFirstLinked) * 128 + byte,
                                                      kxr::get(systemInfo.lastVelocity) > 0.0f,
                                                      noteInput.velocityJitterIndex, systemInfo.retriggerCount};
            calls.store(++count);
        }
        KxUniClient::setParameter(index, value);
    }
    std::atomic<std::thread::id> audioThread{};
    std::vector<Taken> taken = std::vector<Taken>(kMostBlocks);
    int count = 0;             // the audio thread's
    std::atomic<int> calls{0}; // the same, for the loading thread
};

// The host's audio thread: each block brings the controller that names it at its first frame
// and a note one frame later, and renders one tick. A controller that arrives while a load
// edits the links is dropped by design: the host sends it again before the block.
struct AudioThread
{
    RecordingClient& client;
    kxtest::FakeTransport& transport;
    std::atomic<bool>& stop;
    int blocks = 0;
    int resent = 0;

    void operator()()
    {
        client.audioThread.store(std::this_thread::get_id());
        std::vector<float> in(kBlock, 0.0f), outL(kBlock), outR(kBlock);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        VstMidiEvent controller{};
        controller.type = kVstMidiType;
        controller.byteSize = sizeof controller;
        VstMidiEvent note = controller;
        note.deltaFrames = 1;
        note.midiData[0] = static_cast<char>(0x90);
        note.midiData[1] = 60;
        note.midiData[2] = 100;
        struct
        {
            VstInt32 numEvents;
            VstIntPtr reserved;
            VstEvent* events[2];
        } list{2, 0, {reinterpret_cast<VstEvent*>(&controller), reinterpret_cast<VstEvent*>(&note)}};
        VstEvents* events = reinterpret_cast<VstEvents*>(&list);
        const auto start = std::chrono::steady_clock::now();
        for (; !stop.load() && blocks < kMostBlocks; ++blocks) {
            std::this_thread::sleep_until(start + blocks * kBlockPace);
            const int named = blocks % kNamed;
            controller.midiData[0] = static_cast<char>(0xB0);
            controller.midiData[1] = static_cast<char>(kFirstController + named / 128);
            controller.midiData[2] = static_cast<char>(named % 128);
            list.numEvents = 2;
            const int before = client.midiQueue.pendingCount();
            client.processEvents(events);
            list.numEvents = 1;
            for (int queued = client.midiQueue.pendingCount() - before; queued < 2; ++queued, ++resent) {
                while (client.midiMapEditing.load())
                    std::this_thread::yield();
                client.processEvents(events);
            }
            client.processReplacing(inputs, outputs, kBlock);
            transport.advance(kBlock);
        }
        // Whatever still waits is taken.
        for (int i = 0; i < 8; ++i) {
            client.processReplacing(inputs, outputs, kBlock);
            transport.advance(kBlock);
        }
    }
};

class LoadAllNotesOffTest : public kxtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        host.setTransport(&transport);
        client = std::make_unique<RecordingClient>(host.callback(), false);
        client->setSampleRate(44100.0f);
        client->resume();
        for (int c = 0; c < kControllers; ++c)
            client->controllerLinks[static_cast<std::size_t>(kFirstController + c)].push_back(
                {static_cast<short>(kFirstLinked + c), 0});
        client->allNotesOffAfterLoad = true;
        transport.setPlaying(true);
    }
    void TearDown() override
    {
        client.reset();
        host.setTransport(nullptr);
        TempHomeTest::TearDown();
    }

    kxtest::FakeHost host;
    kxtest::FakeTransport transport{44100.0, 120.0};
    std::unique_ptr<RecordingClient> client;
};

TEST_F(LoadAllNotesOffTest, LoadsOnAThreadOfTheirOwnLoseDoubleAndMisplaceNoEventThreadStress)
{
    // The program: the object's own state, its links included.
    KxChunk saved;
    client->save(saved, 0, nullptr);
    const std::vector<std::uint32_t> words(saved.words, saved.words + saved.pos);

    std::atomic<bool> stop{false};
    AudioThread audio{*client, transport, stop};
    std::thread audioThread(std::ref(audio));
    // Each load after a block that the engine ran since the one before, so that each stops
    // it on its own; and a few blocks after the last.
    const auto ranOn = [&](int blocks) {
        const int seen = client->calls.load();
        while (client->calls.load() < seen + blocks)
            std::this_thread::yield();
    };
    for (int load = 0; load < kLoads; ++load) {
        ranOn(1);
        KxChunk chunk;
        kxtest::setWords(chunk, words);
        client->load(chunk, 0, false, true, false, false);
    }
    ranOn(4);
    stop.store(true);
    audioThread.join();

    ASSERT_LT(audio.blocks, kMostBlocks);
    EXPECT_EQ(client->midiQueue.pendingCount(), 0);
    // Every controller once and in order, every note before it taken once and in order (the
    // jitter table's turn), and a note held at each but the one that comes first after a
    // load: its all-notes-off stands where the engine stopped for it, once a load.
    ASSERT_EQ(client->count, audio.blocks);
    int released = 0;
    for (int b = 0; b < client->count; ++b) {
        const Taken& t = client->taken[static_cast<std::size_t>(b)];
        ASSERT_EQ(t.block, b % kNamed) << "controller " << b;
        ASSERT_EQ(t.jitterTurn, b % kJitterSteps) << "notes before controller " << b;
        released += b > 0 && !t.held ? 1 : 0;
    }
    EXPECT_EQ(released, kLoads);
    // Each all-notes-off made the next note a first one: one besides the very first note.
    EXPECT_EQ(client->taken[static_cast<std::size_t>(client->count - 1)].firstNotes, 0.125f * (kLoads + 1));
    std::cout << "[ note ] " << audio.blocks << " blocks, " << audio.resent
              << " controllers sent again after a load's link edit dropped them\n";
}

} // namespace
