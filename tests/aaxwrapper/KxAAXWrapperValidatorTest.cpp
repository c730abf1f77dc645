// The checks of a thorough plug-in validator, through the host interface:
// every sample rate, awkward block sizes, automation every 32 samples, and
// instances coming and going while another one renders. No crash, no NaN or
// infinity, no sanitizer report.
#include "KxAAXWrapperRig.h"
#include "KxSignals.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace {

using kxtest::KxAAXWrapperTest;

// Also the capacity of the audio buffers below, so no block size used here may exceed it; the
// random sizes are 1 + random % 4096, which gives 1 to 4096.
constexpr int kLargestBlock = 4096;

// Random host changes of plug-in parameters and the bypass.
class RandomAutomation {
public:
    // Copies the ids once, so step() need not ask the instance for its parameter list again. The
    // instance is held by reference and must outlive this object.
    RandomAutomation(AAXHostInstance& instance, unsigned seed) : instance(instance), random(seed) {
        for (const auto& p : instance.Parameters()) {
            ids.push_back(p.id);
        }
    }
    void step() {
        // Needs at least one parameter, because the remainder by an empty list's size is
        // undefined.
        const std::string& id = ids[random() % ids.size()];
        // Mostly ordinary values; the ends of the range now and then.
        const unsigned pick = random() % 8;
        // Picks 0 and 1 force the exact ends, about one step in eight each; the distribution gives
        // values from 0.0 up to but not including 1.0.
        const double value = pick == 0 ? 0.0 : pick == 1 ? 1.0 : std::uniform_real_distribution<double>(0.0, 1.0)(random);
        instance.SetParameter(id, value);
    }

private:
    AAXHostInstance& instance;
    std::mt19937 random;
    std::vector<std::string> ids;
};

// Checks just the first frames samples of each output channel: the buffers hold 4096, and what
// lies behind a shorter block was not written by the render under test.
bool finite(const kxtest::AudioBlock& block, int frames) {
    for (const auto& channel : block.out) {
        if (!kxtest::allFinite(channel.data(), static_cast<std::size_t>(frames))) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST_F(KxAAXWrapperTest, EverySampleRateAndBlockSizeRendersFiniteAudioUnderRandomAutomation) {
    // A fixed seed, so a failing run can be repeated with the same tempos and block sizes.
    std::mt19937 random(44100);
    const double rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
    const int sizes[] = {1, 17, 64, 512, 2027, 4096, 0}; // 0: a random size
    int instanceCount = 0;
    for (double rate : rates) {
        SCOPED_TRACE(rate);
        // Alternates by rate: 8000 runs stereo, 11025 mono, 16000 stereo again.
        const auto channels = (instanceCount++ % 2) ? kxtest::Channels::mono : kxtest::Channels::stereo;
        auto instance = kxtest::makeInstance(*plugin, channels, AAXHostSettings{rate});
        ASSERT_TRUE(instance);
        instance->Transport().playing = true;
        instance->Transport().tempo = 60.0 + static_cast<double>(random() % 120);
        RandomAutomation automation(*instance, static_cast<unsigned>(rate));
        kxtest::AudioBlock block(kLargestBlock, instance->InputChannels());
        block.setInput(kxtest::noise(kLargestBlock, static_cast<std::uint32_t>(rate), 0.5f));
        // A note-on for key 64 with velocity 100, three bytes long. It goes in with the first
        // block only, and no note-off follows.
        const AAX_CMidiPacket note[] = {{0, 3, {0x90, 64, 100, 0}, false}};
        long position = 0;
        for (int size : sizes) {
            const int frames = size > 0 ? size : 1 + static_cast<int>(random() % kLargestBlock);
            // About a tenth of a second of audio per block size.
            const long end = position + std::max<long>(frames, static_cast<long>(rate) / 10);
            while (position < end) {
                // One step for each multiple of 32 that the block reaches. At 8000 Hz the 17-frame
                // blocks start at 800: 800 / 32 and 817 / 32 are both 25, so there is no step; the
                // next block ends at 834, which gives 26 and one step.
                for (long t = position / 32; t < (position + frames) / 32; ++t) {
                    automation.step();
                }
                ASSERT_EQ(instance->Render(block.inPointers.data(), block.outPointers.data(), frames,
                                           position == 0 ? std::span<const AAX_CMidiPacket>(note)
                                                         : std::span<const AAX_CMidiPacket>()),
                          AAX_SUCCESS);
                ASSERT_TRUE(finite(block, frames)) << "block of " << frames << " at " << position;
                position += frames;
            }
        }
    }
}

TEST_F(KxAAXWrapperTest, InstancesComeAndGoWhileAnotherInstanceRenders) {
    auto running = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(running);
    running->Transport().playing = true;
    std::atomic<bool> stop{false};
    std::atomic<bool> allFinite{true};
    std::atomic<long> blocks{0};
    // The thread makes no test assertion itself; it leaves its findings in the atomics, which are
    // judged after the join.
    std::thread audio([&] {
        kxtest::AudioBlock block(512);
        block.setInput(kxtest::noise(512, 7, 0.5f));
        while (!stop.load()) {
            running->Render(block.inPointers.data(), block.outPointers.data(), 512);
            if (!finite(block, 512)) {
                // Never set back to true, so one bad block is enough to fail the test.
                allFinite.store(false);
            }
            blocks.fetch_add(1);
        }
    });
    std::mt19937 random(7);
    for (int round = 0; round < 8; ++round) {
        // Made and destroyed in varying order while the render reads the registry.
        std::vector<std::unique_ptr<AAXHostInstance>> others;
        for (int i = 0; i < 3; ++i) {
            others.push_back(kxtest::makeInstance(*plugin, i % 2 ? kxtest::Channels::mono : kxtest::Channels::stereo));
            ASSERT_TRUE(others.back());
        }
        // Shuffling first makes pop_back() destroy the instances in an order unrelated to their
        // creation.
        std::shuffle(others.begin(), others.end(), random);
        while (!others.empty()) {
            others.pop_back();
        }
        running->SetParameter(std::to_string(random() % 117), 0.5);
    }
    // Must come before the join, since the thread's loop ends on nothing else.
    stop.store(true);
    audio.join();
    // Without a rendered block the check for finite audio would pass without having tested
    // anything.
    EXPECT_GT(blocks.load(), 0);
    EXPECT_TRUE(allFinite.load());
}
