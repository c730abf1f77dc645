/*
 * Checks that an instance's state can be saved as a chunk, restored and saved again with the same
 * bytes, and what happens when the calls or the bytes are wrong. Some tests go through the host's
 * SaveState and RestoreState; others call the wrapper directly, where a chunk is fetched in two
 * steps: the size call captures the state for the calling thread, and the chunk call hands those
 * bytes over once. The tempo tests read and patch the header itself, a float at byte 8. The last
 * test saves and restores while another thread renders.
 */
#include "AAX_SPlugInChunk.h"
#include "KxAAXDescription.h"
#include "KxAAXWrapperRig.h"
#include "KxSignals.h"
#include "KxUniClient.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

namespace {

using kxtest::KxAAXWrapperTest;

constexpr AAX_CTypeID kState = KxAAXDescription::kProductID;

// A chunk record with room for `capacity` data bytes.
struct ChunkBlock {
    // Allocates header and data together and fills them with 0xAB, so bytes left unwritten do not
    // pass for zeros. fSize starts as the capacity, which lets a test see whether a refused call
    // changed it.
    explicit ChunkBlock(std::uint32_t capacity) : bytes(AAX_PlugInChunkAllocationSize(capacity), 0xAB) {
        chunk()->fSize = static_cast<std::int32_t>(capacity);
    }
    AAX_SPlugInChunk* chunk() { return reinterpret_cast<AAX_SPlugInChunk*>(bytes.data()); }
    std::vector<unsigned char> data() {
        // The data begins right behind the header, and fSize decides how much is read. After a
        // successful GetChunk that is the size of the state rather than the capacity, so a larger
        // block still yields just the state.
        const unsigned char* first = bytes.data() + kAAX_PlugInChunkHeaderSize;
        return std::vector<unsigned char>(first, first + chunk()->fSize);
    }
    std::vector<unsigned char> bytes;
};

// Besides returning the size, this leaves the captured bytes waiting for a GetChunk on the same
// thread, which is why one test calls it and ignores the result.
std::uint32_t sizeCall(KxAAXWrapperParameters& wrapper) {
    std::uint32_t size = 0;
    EXPECT_EQ(wrapper.GetChunkSize(kState, &size), AAX_SUCCESS);
    return size;
}

} // namespace

TEST_F(KxAAXWrapperTest, ASavedStateRestoredIntoAFreshInstanceSavesTheSameBytes) {
    auto first = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(first);
    for (const auto& [id, value] : {std::pair{"1", 0.8}, {"67", 0.3}, {"72", 0.9}, {"116", 0.25}, {"102", 1.0}}) {
        first->SetParameter(id, value);
    }
    AAXHostState saved;
    ASSERT_EQ(first->SaveState(saved), AAX_SUCCESS);
    ASSERT_EQ(saved.chunks.size(), 1u);
    EXPECT_EQ(saved.chunks[0].id, kState);
    EXPECT_GE(saved.chunks[0].data.size(), 20u);

    auto fresh = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->RestoreState(saved), AAX_SUCCESS);
    AAXHostState again;
    ASSERT_EQ(fresh->SaveState(again), AAX_SUCCESS);
    // Comparing the encoded states covers the whole state; the two parameter checks below show
    // that the values really reached the plug-in object and were not merely stored and given back.
    EXPECT_EQ(again.Encode(), saved.Encode());
    KxUniClient* object = kxtest::wrapperOf(*fresh)->plugin;
    EXPECT_FLOAT_EQ(object->getParameter(67), 0.3f);
    EXPECT_FLOAT_EQ(object->getParameter(72), 0.9f);
}

// The header carries the tempo the instance runs at. A fresh instance that has not
// rendered yet has heard no tempo from its host: it runs at, and saves, the stored one.
TEST_F(KxAAXWrapperTest, AStateSavedAwayFromOneHundredTwentyBeatsSavesTheSameBytesAfterARestore) {
    for (const double tempo : {93.0, 140.0, 61.5, 120.0}) {
        SCOPED_TRACE(tempo);
        auto first = kxtest::makeInstance(*plugin);
        ASSERT_TRUE(first);
        // The tempo reaches the plug-in with the render calls, so it has to be set before the loop
        // and the state saved after it.
        first->Transport().tempo = tempo;
        first->Transport().playing = true;
        kxtest::AudioBlock block(512);
        for (int i = 0; i < 8; ++i) {
            first->Render(block.inPointers.data(), block.outPointers.data(), 512);
        }
        const std::vector<unsigned char> saved = kxtest::stateBytes(*first);
        ASSERT_GE(saved.size(), 20u);
        float headerTempo = 0.0f;
        // The header tempo is copied out with memcpy because the byte vector promises no alignment
        // for a float. The size check above makes sure bytes 8 to 11 exist.
        std::memcpy(&headerTempo, saved.data() + 8, 4);
        EXPECT_EQ(headerTempo, static_cast<float>(tempo));

        auto fresh = kxtest::makeInstance(*plugin);
        ASSERT_TRUE(fresh);
        ASSERT_EQ(fresh->SetChunkBytes(kState, saved.data(), saved.size()), AAX_SUCCESS);
        EXPECT_EQ(kxtest::stateBytes(*fresh), saved);
        // The header keeps a float, so the expected value takes the same round trip through float
        // before it is compared as a double.
        EXPECT_EQ(kxtest::wrapperOf(*fresh)->plugin->systemInfo.bpm, static_cast<double>(static_cast<float>(tempo)));
    }
}

// Once the host has given a tempo, a restored state no longer overrides it.
TEST_F(KxAAXWrapperTest, TheHostsTempoWinsOverTheStoredOneOnceItHasBeenGiven) {
    auto first = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(first);
    first->Transport().tempo = 93.0;
    kxtest::AudioBlock block(512);
    for (int i = 0; i < 8; ++i) {
        first->Render(block.inPointers.data(), block.outPointers.data(), 512);
    }
    const std::vector<unsigned char> saved = kxtest::stateBytes(*first);

    auto other = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(other);
    // This instance has heard 132 from its host before the state with 93 arrives, so the state
    // saved next must carry 132 in its header.
    other->Transport().tempo = 132.0;
    for (int i = 0; i < 8; ++i) {
        other->Render(block.inPointers.data(), block.outPointers.data(), 512);
    }
    ASSERT_EQ(other->SetChunkBytes(kState, saved.data(), saved.size()), AAX_SUCCESS);
    const std::vector<unsigned char> again = kxtest::stateBytes(*other);
    float headerTempo = 0.0f;
    std::memcpy(&headerTempo, again.data() + 8, 4);
    EXPECT_EQ(headerTempo, 132.0f);

    // A stored tempo of no use (zero, negative, not a number, 500 or more) leaves a fresh
    // instance at its own.
    for (const float stored : {0.0f, -93.0f, std::numeric_limits<float>::quiet_NaN(), 500.0f, 1.0e30f}) {
        SCOPED_TRACE(stored);
        std::vector<unsigned char> odd = saved;
        // Only the four tempo bytes change, so the rest is still a good state and the restore
        // succeeds; the odd tempo alone is passed over and bpm stays at 120.
        std::memcpy(odd.data() + 8, &stored, 4);
        auto fresh = kxtest::makeInstance(*plugin);
        ASSERT_TRUE(fresh);
        ASSERT_EQ(fresh->SetChunkBytes(kState, odd.data(), odd.size()), AAX_SUCCESS);
        EXPECT_EQ(kxtest::wrapperOf(*fresh)->plugin->systemInfo.bpm, 120.0);
    }
}

TEST_F(KxAAXWrapperTest, AChunkCallWithoutASizeCallOnTheSameThreadGetsNothing) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    // 65536 data bytes, far more than the state is expected to need, so the refusals below come
    // from the missing size call and not from lack of room.
    ChunkBlock block(1 << 16);
    EXPECT_EQ(wrapper.GetChunk(kState, block.chunk()), 20700);
    // A refused call leaves fSize at the 65536 it was given.
    EXPECT_EQ(block.chunk()->fSize, 1 << 16);

    // Size here, chunk on another thread: that thread gets nothing, and this
    // thread's bytes wait for it.
    const std::uint32_t size = sizeCall(wrapper);
    ASSERT_GT(size, 0u);
    AAX_Result elsewhere = 0;
    std::thread other([&] {
        ChunkBlock otherBlock(1 << 16);
        elsewhere = wrapper.GetChunk(kState, otherBlock.chunk());
    });
    // The join has to come before elsewhere is read: it is a plain variable written by the other
    // thread.
    other.join();
    EXPECT_EQ(elsewhere, 20700);
    ASSERT_EQ(wrapper.GetChunk(kState, block.chunk()), AAX_SUCCESS);
    EXPECT_EQ(block.chunk()->fSize, static_cast<std::int32_t>(size));
    // A second chunk call finds the entry used up.
    EXPECT_EQ(wrapper.GetChunk(kState, block.chunk()), 20700);
}

TEST_F(KxAAXWrapperTest, TheChunkCarriesTheStateOfTheLastSizeCall) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    instance->SetParameter("67", 0.1);
    const std::vector<unsigned char> before = kxtest::stateBytes(*instance);
    // This capture, made at 0.1, is never fetched. The size call after the change to 0.6 replaces
    // it, so the chunk below must differ from the earlier bytes and match the present state.
    sizeCall(wrapper);
    instance->SetParameter("67", 0.6);
    const std::uint32_t size = sizeCall(wrapper);
    ChunkBlock block(size);
    ASSERT_EQ(wrapper.GetChunk(kState, block.chunk()), AAX_SUCCESS);
    EXPECT_NE(block.data(), before);
    EXPECT_EQ(block.data(), kxtest::stateBytes(*instance));
}

TEST_F(KxAAXWrapperTest, TheEffectOffersOneChunkUnderTheProductCode) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    std::int32_t count = 0;
    EXPECT_EQ(wrapper.GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 1);
    // There is a single chunk, yet indices 1 and 5 succeed too and give the same id, so the index
    // does not select anything.
    for (std::int32_t index : {0, 1, 5}) {
        AAX_CTypeID id = 0;
        EXPECT_EQ(wrapper.GetChunkIDFromIndex(index, &id), AAX_SUCCESS);
        // The code is spelled out here instead of using kState, so a changed product constant
        // fails the test.
        EXPECT_EQ(id, AAX_FourCC('k', 'x', 'z', 'e'));
    }
    // Starting at 99 shows that the refused call writes the zero itself.
    std::uint32_t size = 99;
    EXPECT_EQ(wrapper.GetChunkSize(AAX_FourCC('a', 'b', 'c', 'd'), &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);
    // The library's own control chunk still answers.
    EXPECT_EQ(wrapper.GetChunkSize(AAX_FourCC('e', 'l', 'c', 'k'), &size), AAX_SUCCESS);
    EXPECT_GT(size, 0u);
}

TEST_F(KxAAXWrapperTest, BytesThatAreNoStateAreRefusedAndChangeNothing) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    instance->SetParameter("67", 0.3);
    const std::vector<unsigned char> good = kxtest::stateBytes(*instance);
    // A fixed seed gives the same noise and the same bit flips on each run, so a failure can be
    // repeated.
    std::mt19937 random(20261213);
    auto noise = [&](std::size_t n) {
        std::vector<unsigned char> bytes(n);
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(random());
        }
        return bytes;
    };
    // The first half of a real state: its header is genuine, so it has to be refused for the
    // missing remainder and not for a strange beginning.
    std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<unsigned char> longWord = good;
    longWord[4] = 0xFF; // a length word beyond the bytes
    longWord[5] = 0xFF;
    longWord[6] = 0xFF;
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {{"nothing", {}},           {"three bytes", noise(3)},  {"nineteen bytes", noise(19)},
                 {"twenty bytes", noise(20)}, {"a page", noise(4096)}, {"half a state", cut}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(instance->SetChunkBytes(kState, c.bytes.data(), c.bytes.size()), AAX_ERROR_INVALID_ARGUMENT);
        // Checked after each case, so a partly applied restore shows up at the bytes that caused
        // it.
        EXPECT_EQ(kxtest::stateBytes(*instance), good);
    }
    // Garbled states must not harm, whatever the reader makes of them.
    for (int round = 0; round < 20; ++round) {
        std::vector<unsigned char> garbled = good;
        for (int flips = 0; flips < 8; ++flips) {
            // Flips one bit at a time, eight times per round; the same bit can be hit twice and
            // return to its old value. The result of the restore is not checked, since a flip in a
            // parameter value may still leave a readable state.
            garbled[random() % garbled.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
        }
        instance->SetChunkBytes(kState, garbled.data(), garbled.size());
    }
    instance->SetChunkBytes(kState, longWord.data(), longWord.size());
    kxtest::AudioBlock block(512);
    block.setInput(kxtest::sine(512, 440.0, 44100.0, 0.5f));
    for (int i = 0; i < 4; ++i) {
        // The renders come after all the garbled restores, so a damaged value that was accepted
        // has to show itself here as a sample that is not finite.
        instance->Render(block.inPointers.data(), block.outPointers.data(), 512);
        EXPECT_TRUE(kxtest::allFinite(block.out[0]) && kxtest::allFinite(block.out[1]));
    }
}

TEST(KxAAXWrapperBundle, TheLoadedBundleRendersAndGivesBackTheStateItWasGiven) {
    // This test does not use the fixture, so it makes its own home. Declared first, the home is
    // destroyed last, after the instances and the bundle.
    kxtest::TempHome home;
    auto bundle = kxtest::loadBundle();
    ASSERT_TRUE(bundle);
    AAXHostState saved;
    {
        auto first = kxtest::makeInstance(*bundle);
        ASSERT_TRUE(first);
        first->Transport().playing = true;
        EXPECT_EQ(first->SetParameter("72", 0.4), AAX_SUCCESS);
        kxtest::AudioBlock block(512);
        block.setInput(kxtest::sine(512, 220.0, 44100.0, 0.5f));
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(first->Render(block.inPointers.data(), block.outPointers.data(), 512), AAX_SUCCESS);
            EXPECT_TRUE(kxtest::allFinite(block.out[0]) && kxtest::allFinite(block.out[1]));
        }
        ASSERT_EQ(first->SaveState(saved), AAX_SUCCESS);
    }
    // The stereo instance that saved the state is already destroyed, and this one is mono: the
    // state must not depend on the channel count or on anything the first instance held.
    auto second = kxtest::makeInstance(*bundle, kxtest::Channels::mono);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->RestoreState(saved), AAX_SUCCESS);
    AAXHostState again;
    ASSERT_EQ(second->SaveState(again), AAX_SUCCESS);
    EXPECT_EQ(again.Encode(), saved.Encode());
}

TEST_F(KxAAXWrapperTest, TheStateGoesOutAndComesBackWhileAudioRuns) {
    auto running = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(running);
    running->Transport().playing = true;
    AAXHostState first;
    ASSERT_EQ(running->SaveState(first), AAX_SUCCESS);
    std::atomic<bool> stop{false};
    std::atomic<bool> allFinite{true};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        kxtest::AudioBlock block(256);
        block.setInput(kxtest::noise(256, 11, 0.5f));
        while (!stop.load()) {
            running->Render(block.inPointers.data(), block.outPointers.data(), 256);
            if (!kxtest::allFinite(block.out[0]) || !kxtest::allFinite(block.out[1])) {
                allFinite.store(false);
            }
            blocks.fetch_add(1);
        }
    });
    std::mt19937 random(3);
    for (int round = 0; round < 10; ++round) {
        // The remainder gives ids 0 to 116, and the value climbs from 0.25 in round 0 to 0.70 in
        // round 9, so it stays within the range 0 to 1.
        running->SetParameter(std::to_string(random() % 117), 0.25 + 0.05 * round);
        AAXHostState state;
        EXPECT_EQ(running->SaveState(state), AAX_SUCCESS);
        // Odd rounds go back to the state saved at the start, even rounds restore the one saved a
        // moment ago, so audio meets both a real change and a restore of current values.
        EXPECT_EQ(running->RestoreState(round % 2 ? first : state), AAX_SUCCESS);
    }
    stop.store(true);
    audio.join();
    // Without at least one finished block the flag below would be true without having tested
    // anything.
    EXPECT_GT(blocks.load(), 0);
    EXPECT_TRUE(allFinite.load());
}
