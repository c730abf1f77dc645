/*
 * Checks how render calls treat MIDI packets, block lengths, mono buffers, the wrapper address in
 * their context and work on other threads. The tests make instances through the rig, pass buffers
 * to Render, then look at the output samples or at the wrapper's own fields behind the instance.
 * Two tests warm an instance up first and hold an allocation guard only around the later calls.
 * Two others leave the usual host path: one overwrites the address in the context's port, the
 * other fills a context by hand and calls the process function from its own audio thread.
 */
#include "KxAAXInstanceRegistry.h"
#include "KxAAXWrapper.h"
#include "KxAAXWrapperRig.h"
#include "KxAAXWrapper_Alg_Context.h"
#include "KxAllocGuard.h"
#include "KxSignals.h"
#include "KxUniClient.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using kxtest::KxAAXWrapperTest;

// Stores all three data bytes whatever the length says, so a two-byte message can carry a stray
// third byte for a test to follow.
AAX_CMidiPacket packet(std::uint32_t timestamp, unsigned char status, unsigned char data1, unsigned char data2,
                       std::uint32_t length = 3) {
    AAX_CMidiPacket p{};
    p.mTimestamp = timestamp;
    p.mLength = length;
    p.mData[0] = status;
    p.mData[1] = data1;
    p.mData[2] = data2;
    return p;
}

// The wrapper address the host posted into an instance's port 6.
KxAAXWrapperParameters** wrapperPort(AAXHostInstance& instance) {
    // PortData hands out a const pointer; the cast lets a test overwrite the posted address in
    // place, and whoever does so has to put the old one back.
    return static_cast<KxAAXWrapperParameters**>(const_cast<void*>(instance.Controller().PortData(6)));
}

} // namespace

// 300 packets go in and 256 arrive: the last 44 are dropped without an error, since the call still
// returns AAX_SUCCESS.
TEST_F(KxAAXWrapperTest, TheFirstTwoHundredFiftySixPacketsOfACallReachThePluginObjectInHostOrder) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    std::vector<AAX_CMidiPacket> packets;
    for (std::uint32_t k = 0; k < 300; ++k) {
        // Timestamp and data bytes differ from packet to packet, so a swapped or repeated record
        // shows up. Packet 200, for example, has timestamp 600 and data bytes 72 and 1, because
        // 200 = 1 * 128 + 72. From k = 171 on the timestamps (513 and up) already lie beyond the
        // 512-frame block.
        packets.push_back(packet(k * 3, 0xB0, static_cast<unsigned char>(k % 128), static_cast<unsigned char>(k / 128)));
    }
    // A program change is two bytes long; the third byte goes along as it is.
    packets[1] = packet(7, 0xC0, 5, 99, 2);
    // Timestamps pass unclamped.
    packets[2] = packet(100000, 0x90, 60, 100);
    kxtest::AudioBlock block(512);
    ASSERT_EQ(instance->Render(block.inPointers.data(), block.outPointers.data(), 512, packets), AAX_SUCCESS);
    // The same list pointer is read again after the second render, so the wrapper has to refill
    // this list in place for the later checks to hold.
    const VstEvents* list = wrapper.midiInBuffer.events;
    ASSERT_EQ(list->numEvents, 256);
    for (int k = 0; k < 256; ++k) {
        const auto* event = reinterpret_cast<const VstMidiEvent*>(list->events[k]);
        const AAX_CMidiPacket& p = packets[static_cast<std::size_t>(k)];
        ASSERT_EQ(event->deltaFrames, static_cast<VstInt32>(p.mTimestamp)) << k;
        ASSERT_EQ(static_cast<unsigned char>(event->midiData[0]), p.mData[0]) << k;
        ASSERT_EQ(static_cast<unsigned char>(event->midiData[1]), p.mData[1]) << k;
        ASSERT_EQ(static_cast<unsigned char>(event->midiData[2]), p.mData[2]) << k;
    }
    // The fill count is back at zero after the call while numEvents still tells how many events
    // that call delivered.
    EXPECT_EQ(wrapper.midiInBuffer.count, 0u);
    // The next call starts at the first record again.
    const AAX_CMidiPacket one[] = {packet(3, 0x80, 60, 0)};
    instance->Render(block.inPointers.data(), block.outPointers.data(), 512, one);
    EXPECT_EQ(list->numEvents, 1);
    EXPECT_EQ(reinterpret_cast<const VstMidiEvent*>(list->events[0])->deltaFrames, 3);
}

TEST_F(KxAAXWrapperTest, ALongerBlockIsAnnouncedOnceAndTheBlockSizeNeverShrinks) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    EXPECT_EQ(wrapper.blockSizeAnnounced(), 1024);
    EXPECT_EQ(wrapper.plugin->getBlockSize(), 1024);
    // Each row depends on the rows before it, because the announced size is a running maximum that
    // starts at 1024. 512 and 1024 leave it alone, 2048 raises it, 512 and 2047 stay below it, and
    // 4096 raises it again.
    const struct {
        int frames;
        int announced;
    } steps[] = {{512, 1024}, {1024, 1024}, {2048, 2048}, {512, 2048}, {2047, 2048}, {4096, 4096}};
    for (const auto& s : steps) {
        kxtest::AudioBlock block(s.frames);
        instance->Render(block.inPointers.data(), block.outPointers.data(), s.frames);
        EXPECT_EQ(wrapper.blockSizeAnnounced(), s.announced) << s.frames;
        EXPECT_EQ(wrapper.plugin->getBlockSize(), s.announced) << s.frames;
        EXPECT_TRUE(kxtest::allFinite(block.out[0]) && kxtest::allFinite(block.out[1]));
    }
}

TEST_F(KxAAXWrapperTest, RenderingDoesNotAllocateOnceTheBlockSizeIsKnown) {
    auto stereo = kxtest::makeInstance(*plugin, kxtest::Channels::stereo);
    auto mono = kxtest::makeInstance(*plugin, kxtest::Channels::mono);
    ASSERT_TRUE(stereo && mono);
    stereo->Transport().playing = true;
    kxtest::AudioBlock block(1024);
    block.setInput(kxtest::sine(1024, 440.0, 44100.0, 0.5f));
    const AAX_CMidiPacket notes[] = {packet(0, 0x90, 62, 100), packet(100, 0x80, 62, 0)};
    // The first call posts the packets and lets the engine settle.
    stereo->Render(block.inPointers.data(), block.outPointers.data(), 1024);
    mono->Render(block.inPointers.data(), block.outPointers.data(), 1024);
    {
        kxtest::AllocationGuard guard;
        // No length exceeds 1024, the size of the buffers and of the first render, so neither the
        // buffers nor the announced block size has to grow inside the guarded scope.
        for (int frames : {1024, 1, 17, 64, 512, 1000}) {
            stereo->Render(block.inPointers.data(), block.outPointers.data(), frames, notes);
            mono->Render(block.inPointers.data(), block.outPointers.data(), frames, notes);
            stereo->SetParameter("72", 0.3); // the reverb's mix, between blocks
        }
    }
    EXPECT_TRUE(kxtest::allFinite(block.out[0]));
}

TEST_F(KxAAXWrapperTest, AMonoInstanceHandsTheSameBufferAsBothChannels) {
    auto instance = kxtest::makeInstance(*plugin, kxtest::Channels::mono);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->InputChannels(), 1);
    // The block has a single channel, so the pointer arrays hold one entry each and there is no
    // second buffer that the render could use.
    kxtest::AudioBlock block(256, 1);
    block.setInput(kxtest::sine(256, 1000.0, 44100.0, 0.5f));
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(instance->Render(block.inPointers.data(), block.outPointers.data(), 256), AAX_SUCCESS);
    }
    EXPECT_TRUE(kxtest::allFinite(block.out[0]));
}

TEST_F(KxAAXWrapperTest, AContextWithoutALiveWrapperIsSilentAndTheOthersStillRun) {
    auto first = kxtest::makeInstance(*plugin);
    auto second = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(first && second);
    kxtest::AudioBlock a(64);
    kxtest::AudioBlock b(64);
    // Both instances receive their address packet once.
    first->Render(a.inPointers.data(), a.outPointers.data(), 64);
    second->Render(b.inPointers.data(), b.outPointers.data(), 64);
    const struct {
        const char* what;
        // Two ways to have no wrapper: a null address, and a non-null one that points at an
        // AudioBlock. The second would pass a plain null check, so it shows that the address
        // itself is checked before it is used.
        KxAAXWrapperParameters* address;
    } cases[] = {{"not delivered", nullptr},
                 {"not a wrapper", reinterpret_cast<KxAAXWrapperParameters*>(&a)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KxAAXWrapperParameters* const kept = *wrapperPort(*first);
        *wrapperPort(*first) = c.address;
        // Silence is 0.0, which a fresh buffer holds anyway. Filling with 7.0 first makes a buffer
        // that was skipped differ from one that was written with silence.
        for (auto* block : {&a, &b}) {
            for (auto& channel : block->out) {
                std::fill(channel.begin(), channel.end(), 7.0f);
            }
        }
        // Bind only prepares the two contexts; RenderBound then runs both in one call, with the
        // one lacking a wrapper first, so leaving the loop early at it would leave the second
        // block at 7.0.
        first->Bind(a.inPointers.data(), a.outPointers.data(), 64);
        second->Bind(b.inPointers.data(), b.outPointers.data(), 64);
        AAXHostInstance* const batch[] = {first.get(), second.get()};
        ASSERT_EQ(AAXHostInstance::RenderBound(batch, false), AAX_SUCCESS);
        EXPECT_EQ(kxtest::peak(a.out[0]), 0.0f);
        EXPECT_EQ(kxtest::peak(a.out[1]), 0.0f);
        EXPECT_NE(b.out[0][0], 7.0f); // the second instance wrote its block
        *wrapperPort(*first) = kept;
    }
}

// Creating or destroying another instance cannot stall a render: the render call takes no
// lock at all, neither to check its context's wrapper nor in the host callback it makes.
TEST_F(KxAAXWrapperTest, ARenderCallTakesNoLock) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    instance->Transport().playing = true;
    kxtest::AudioBlock block(512);
    block.setInput(kxtest::sine(512, 440.0, 44100.0, 0.5f));
    instance->Render(block.inPointers.data(), block.outPointers.data(), 512);
    {
        kxtest::AllocationGuard guard;
        for (int i = 0; i < 16; ++i) {
            instance->Render(block.inPointers.data(), block.outPointers.data(), 512);
        }
        // The count is read while the guard is still in scope; the warm-up render above lies
        // outside it and is not counted.
        EXPECT_EQ(guard.locks(), 0u);
    }
    EXPECT_TRUE(kxtest::allFinite(block.out[0]));
}

// An audio thread renders one steady instance and, through a context of its own, whichever
// instance the main thread made last, while the main thread creates and destroys those
// instances. The destruction waits for a render that is inside the wrapper; a render that
// comes after it finds the wrapper gone and writes silence, never reading freed memory.
TEST_F(KxAAXWrapperTest, ConcurrentRendersNeverReachAWrapperBeingDestroyed) {
    auto steady = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(steady);
    steady->Transport().playing = true;
    // This address is not cleared when its instance is destroyed. The audio thread therefore keeps
    // passing a dead address until the next instance is stored, which is the case under test.
    std::atomic<KxAAXWrapperParameters*> latest{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<int> renders{0};
    std::atomic<int> notFinite{0};
    std::thread audio([&] {
        kxtest::AudioBlock mine(256);
        kxtest::AudioBlock other(256);
        mine.setInput(kxtest::sine(256, 440.0, 44100.0, 0.5f));
        other.setInput(kxtest::sine(256, 660.0, 44100.0, 0.5f));
        std::int32_t length = 256;
        // The context holds the address of this variable, so assigning port before each call is
        // enough to change the wrapper that the process function sees.
        KxAAXWrapperParameters* port = nullptr;
        KxAAXWrapper_Alg_Context context{};
        context.inputs = other.inPointers.data();
        context.outputs = other.outPointers.data();
        context.bufferLength = &length;
        context.wrapper = &port;
        KxAAXWrapper_Alg_Context* const contexts[] = {&context};
        while (!stop.load()) {
            steady->Render(mine.inPointers.data(), mine.outPointers.data(), 256);
            port = latest.load();
            // The arguments are a begin and end pair over the context pointers; contexts + 1 is
            // one past the single entry.
            KxAAXWrapper_ProcessFunction<2, 2>(contexts, contexts + 1);
            if (!kxtest::allFinite(mine.out[0]) || !kxtest::allFinite(other.out[0])) {
                ++notFinite;
            }
            ++renders;
        }
    });
    for (int i = 0; i < 12; ++i) {
        auto doomed = kxtest::makeInstance(*plugin);
        ASSERT_TRUE(doomed);
        latest.store(kxtest::wrapperOf(*doomed));
        // The first render counted after this may have loaded the previous address. Waiting for
        // three, say from 10 to 13, guarantees that whole passes ran with the new one.
        const int seen = renders.load();
        while (renders.load() < seen + 3) {
            std::this_thread::yield();
        }
        // Destroys the instance while the audio thread is still looping over its address.
        doomed.reset();
    }
    // The last destroyed address needs its own wait; without it the loop could stop before any
    // render had met that dead wrapper.
    const int seen = renders.load();
    while (renders.load() < seen + 3) {
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(notFinite.load(), 0);
    // Just the steady instance is left, so the twelve others have all removed themselves from the
    // registry.
    EXPECT_EQ(KxAAXInstanceRegistry::count(), 1);
}
