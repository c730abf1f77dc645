#include "KxEngineRig.h"

#include "KxAllocGuard.h"
#include "KxFlushToZero.h"
#include "KxLaneTable.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace kxtest {
namespace {

class EngineOutputTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        plainStart();
    }
    // A pattern that keeps every lane busy (or only the lanes `keep` accepts).
    template <class Keep>
    void busyPatternOf(Keep keep)
    {
        for (const KxLaneRow& row : KxLaneTable::rows) {
            if (!keep(row.lane))
                continue;
            drawZone(row.lane, 0, 3);
            drawZone(row.lane, 6, 9);
            drawZone(row.lane, 12, 20);
            drawZone(row.lane, 24, 31);
        }
        set(101, 0.7f); // a wet/dry mix
        set(116, 0.4f); // some swing
        set(421, 1.0f); // retrigger at the loop start
        setLoopBar(0, 15);
    }
    void busyPattern()
    {
        busyPatternOf([](KxLane) { return true; });
    }
    static Signal music(size_t frames, std::uint32_t seed)
    {
        Signal x = sine(frames, 220.0, kRate, 0.4f);
        const Signal n = noise(frames, seed, 0.2f);
        for (size_t i = 0; i < frames; ++i)
            x[i] += n[i];
        return x;
    }
};

TEST_F(EngineOutputTest, TheDCBlockerRemovesAnInputOffset)
{
    set(101, 0.0f); // dry only
    silentBlock(512); // the master level's first ramp from 0
    const Signal offset(44100, 0.25f);
    const Signal out = render(offset, {512}).left;
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_LT(std::fabs(out.back()), 1e-4f);
}

TEST_F(EngineOutputTest, TheBypassFadeLastsTenMillisecondsAtEachRate)
{
    for (double rate : {44100.0, 48000.0}) {
        TearDown();
        SetUp();
        setRate(rate);
        set(1, 0.0f); // master gain 0: the processed signal is silence
        const Signal input = sine(4096, 1000.0, rate, 0.5f);
        render(input, {512}); // lets the master ramp settle on 0
        client->setBypass(true);
        const Signal out = render(input, {512}).left;

        const float step = 1.0f / std::trunc(static_cast<float>(rate) * 0.01f);
        EXPECT_EQ(client->fadeStep, step);
        // Each frame mixes towards the dry input by the fade position, which starts at 0
        // and rises by the step per frame; from where it reaches 1 the output is the input.
        float pos = 0.0f;
        size_t i = 0;
        for (; pos < 1.0f; ++i) {
            ASSERT_EQ(out[i], input[i] * pos) << rate << " frame " << i;
            pos += step;
        }
        EXPECT_EQ(i, static_cast<size_t>(rate * 0.01)) << rate;
        for (; i < out.size(); ++i)
            ASSERT_EQ(out[i], input[i]) << rate << " frame " << i;

        // And back: from the dry input to the processed signal (silence) over 10 ms.
        client->setBypass(false);
        const Signal back = render(input, {512}).left;
        const size_t fade = static_cast<size_t>(rate * 0.01);
        EXPECT_EQ(back[0], input[0]);
        EXPECT_NEAR(back[fade / 2], input[fade / 2] * 0.5f, 0.01f);
        for (size_t j = fade + 1; j < back.size(); ++j)
            ASSERT_EQ(back[j], 0.0f) << rate << " frame " << j;
    }
}

TEST_F(EngineOutputTest, TheSilenceTestsLookAtEveryFrame)
{
    // A click at frame 5 of every block keeps the engine awake as one at frame 16 does.
    for (size_t at : {5u, 16u}) {
        TearDown();
        SetUp();
        Signal input(512 * 90, 0.0f);
        for (size_t b = 0; b < 90; ++b)
            input[b * 512 + at] = 0.01f;
        render(input, {512});
        EXPECT_FALSE(client->asleep) << at;
    }
    // So does a click in the right channel alone, inside a weighed chunk and past the
    // last whole one of a 50-frame block.
    for (size_t at : {7u, 45u}) {
        TearDown();
        SetUp();
        const Signal left(50 * 1000, 0.0f);
        Signal right(50 * 1000, 0.0f);
        for (size_t b = 0; b < 1000; ++b)
            right[b * 50 + at] = 0.01f;
        render(left, right, {50});
        EXPECT_FALSE(client->asleep) << at;
    }
}

// A click of a few samples after a second of digital silence, at frames that lie off
// every sixteenth frame of the host block: the sleeping engine must wake for it and let
// it through.
struct ClickAfterSilence {
    int block;
    size_t at;     // frame of the click, counted from the end of the silence
    size_t length; // samples of the click
};

void PrintTo(const ClickAfterSilence& c, std::ostream* out)
{
    *out << "block " << c.block << ", click of " << c.length << " at " << c.at;
}

class ClickAfterSilenceTest : public EngineOutputTest, public ::testing::WithParamInterface<ClickAfterSilence>
{
};

TEST_P(ClickAfterSilenceTest, AShortClickAfterSilenceWakesTheEngineAndIsHeard)
{
    const ClickAfterSilence c = GetParam();
    set(101, 0.0f); // dry only: the click comes out as it went in
    for (int frames = 0; frames < 44100 + 4096; frames += c.block)
        silentBlock(c.block);
    ASSERT_TRUE(client->asleep);

    Signal input(4096, 0.0f);
    for (size_t k = 0; k < c.length; ++k)
        input[c.at + k] = 0.5f;
    const Signal out = render(input, {c.block}).left;
    EXPECT_FALSE(client->asleep);
    // The click's first sample passes the DC blocker unchanged.
    EXPECT_EQ(out[c.at], 0.5f);
    EXPECT_GT(peak(out.data() + c.at, c.length), 0.49f);
}

INSTANTIATE_TEST_SUITE_P(
    BlocksAndPlaces, ClickAfterSilenceTest,
    ::testing::Values(ClickAfterSilence{64, 1, 1}, ClickAfterSilence{64, 37, 2}, ClickAfterSilence{64, 58, 3},
                      ClickAfterSilence{64, 491, 4}, ClickAfterSilence{64, 1003, 1},
                      ClickAfterSilence{512, 1, 1}, ClickAfterSilence{512, 37, 2}, ClickAfterSilence{512, 58, 3},
                      ClickAfterSilence{512, 491, 4}, ClickAfterSilence{512, 1003, 4},
                      ClickAfterSilence{512, 2049, 3}),
    [](const ::testing::TestParamInfo<ClickAfterSilence>& info) {
        return "block" + std::to_string(info.param.block) + "at" + std::to_string(info.param.at) + "length" +
               std::to_string(info.param.length);
    });

TEST_F(EngineOutputTest, OneSecondOfSilenceInAndOutPutsTheEngineToSleepAndASampleAtTheThresholdWakesIt)
{
    std::vector<bool> asleep;
    for (int b = 0; b < 90; ++b) {
        silentBlock(512);
        asleep.push_back(client->asleep);
    }
    // 86 blocks are 44032 frames, the 87th reaches one second.
    EXPECT_FALSE(asleep[85]);
    EXPECT_TRUE(asleep[86]);
    EXPECT_TRUE(asleep[89]);

    Signal wake(512, 0.0f);
    wake[32] = client->silenceThreshold;
    const Signal out = render(wake, {512}).left;
    EXPECT_FALSE(client->asleep);
    (void)out;
}

TEST_F(EngineOutputTest, AHeldNoteKeepsTheEngineAwake)
{
    client->systemInfo.lastVelocity = 0.5f;
    for (int b = 0; b < 100; ++b)
        silentBlock(512);
    EXPECT_FALSE(client->asleep);
}

TEST_F(EngineOutputTest, WhileAsleepTheOutputIsSilentAndTheChainIsSkipped)
{
    ProbeEffect probe(client->systemInfo);
    client->laneEngines[static_cast<std::size_t>(KxLane::XLoop)] = &probe;
    for (int b = 0; b < 90; ++b)
        silentBlock(512);
    ASSERT_TRUE(client->asleep);
    probe.blockSizes.clear();
    silentBlock(512);
    EXPECT_TRUE(probe.blockSizes.empty());
    client->laneEngines[static_cast<std::size_t>(KxLane::XLoop)] = nullptr;
}

TEST_F(EngineOutputTest, AMonoHostGetsTheMasterGainOnce)
{
    set(1, 0.8f); // gain 1.6
    set(101, 0.0f);
    const Signal input = music(4096, 3);
    const Signal stereo = render(input, {256}).left;

    TearDown();
    SetUp();
    set(1, 0.8f);
    set(101, 0.0f);
    Signal buffer = input;
    Signal inCopy = input;
    for (size_t at = 0; at < buffer.size(); at += 256) {
        float* in[2] = {inCopy.data() + at, inCopy.data() + at};
        float* out[2] = {buffer.data() + at, buffer.data() + at};
        client->processReplacing(in, out, 256);
        transport.advance(256);
    }
    for (size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], stereo[i]) << i;
}

TEST_F(EngineOutputTest, FlushToZeroHoldsForTheBlockAndThePreviousModeReturns)
{
    ProbeEffect probe(client->systemInfo);
    probe.writeWet = false;
    client->laneEngines[static_cast<std::size_t>(KxLane::XLoop)] = &probe;
    const std::uint64_t saved = KxFlushToZeroScope::currentMode();
    for (bool before : {false, true}) {
        KxFlushToZeroScope::setMode(before ? (saved | 0x8000) : (saved & ~std::uint64_t{0x8000}));
        const std::uint64_t mode = KxFlushToZeroScope::currentMode();
        probe.flushToZeroSeen.clear();
        render(sine(512, 440.0, kRate), {128});
        EXPECT_EQ(KxFlushToZeroScope::currentMode(), mode);
        ASSERT_FALSE(probe.flushToZeroSeen.empty());
        for (bool on : probe.flushToZeroSeen)
            EXPECT_TRUE(on);
    }
    KxFlushToZeroScope::setMode(saved);
    client->laneEngines[static_cast<std::size_t>(KxLane::XLoop)] = nullptr;
}

// Which lanes a block-size case plays: all of them at once, or one alone.
struct BlockSizeCase {
    int lane; // -1: every lane
};

std::string laneCaseName(const BlockSizeCase& c)
{
    static const char* const names[] = {"XLoop", "Loop",    "Scratch", "Reverse", "Stretch", "Vinyl",  "TonalDelay",
                                        "Stutter", "Crush", "Filter",  "Phaser",  "Chorus",  "Delay", "Reverb"};
    return c.lane < 0 ? std::string("EveryLane") : names[c.lane];
}

void PrintTo(const BlockSizeCase& c, std::ostream* out)
{
    *out << laneCaseName(c);
}

class HostBlockSizeTest : public EngineOutputTest, public ::testing::WithParamInterface<BlockSizeCase>
{
protected:
    // A busy preset on the chosen lanes: four zones per lane, of which the sequence plays
    // three (the second is where a chorus starts again from silence), attack and release
    // times, a wet/dry mix, swing and a retrigger at the loop start.
    void busyPreset()
    {
        const int only = GetParam().lane;
        busyPatternOf([only](KxLane l) { return only < 0 || static_cast<int>(l) == only; });
        for (const KxLaneRow& row : KxLaneTable::rows) {
            set(row.attackId, 0.2f);
            set(row.releaseId, 0.3f);
        }
    }
};

// One control tick that a host's block ends inside reaches the effects in two pieces;
// every ramp, sweep and phase follows the tick, so the output is the same to the bit
// whatever the host's block size, once the start (the master level's first ramp from 0,
// which follows the host's first block) is over.
TEST_P(HostBlockSizeTest, TheOutputIsTheSameToTheBitWhateverTheHostBlockSize)
{
    // The sequence's 16 steps last two seconds.
    const Signal left = music(44100 * 2 + 4410, 1);
    const Signal right = music(44100 * 2 + 4410, 2);
    auto start = [&] {
        TearDown();
        SetUp();
        busyPreset();
        render(music(1024, 11), {64});
    };
    auto same = [&](const RenderResult& r, const RenderResult& reference) {
        return r.left.size() == reference.left.size() && r.right.size() == reference.right.size() &&
               std::memcmp(r.left.data(), reference.left.data(), r.left.size() * sizeof(float)) == 0 &&
               std::memcmp(r.right.data(), reference.right.data(), r.right.size() * sizeof(float)) == 0;
    };
    start();
    const RenderResult reference = render(left, right, {64});
    ASSERT_GT(peak(reference.left), 0.1f);
    for (int block : {1, 13, 100, 512, 4096}) {
        start();
        EXPECT_TRUE(same(render(left, right, {block}), reference)) << "block " << block;
    }
    start();
    EXPECT_TRUE(same(renderRandomBlocks(*client, transport, left, right, 700, 99), reference)) << "random blocks";
}

std::vector<BlockSizeCase> blockSizeCases()
{
    std::vector<BlockSizeCase> cases{{-1}};
    for (const KxLaneRow& row : KxLaneTable::rows)
        cases.push_back({static_cast<int>(row.lane)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lanes, HostBlockSizeTest, ::testing::ValuesIn(blockSizeCases()),
                         [](const ::testing::TestParamInfo<BlockSizeCase>& info) { return laneCaseName(info.param); });

TEST_F(EngineOutputTest, TheAudioThreadNeitherAllocatesNorLocksAtASteadyState)
{
    busyPattern();
    const size_t frames = 44100 * 4;
    Signal inL = music(frames, 5);
    Signal inR = music(frames, 6);
    Signal outL(frames), outR(frames);
    // Warm up: every effect has met its tempo and buffers.
    renderInto(*client, transport, inL.data(), inR.data(), outL.data(), outR.data(), 44100,
               [] { return 512; });
    std::function<int()> blocks = [] { return 256; };
    AllocationGuard guard;
    renderInto(*client, transport, inL.data() + 44100, inR.data() + 44100, outL.data() + 44100,
               outR.data() + 44100, frames - 44100, blocks);
    EXPECT_EQ(guard.count(), 0u);
}

TEST_F(EngineOutputTest, NonFiniteAndHugeInputNeverReachesTheOutput)
{
    busyPattern();
    Signal input = music(44100, 7);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3e38f, -3e38f,
                         std::numeric_limits<float>::denorm_min()};
    for (size_t i = 0; i < input.size(); i += 97)
        input[i] = bad[(i / 97) % 6];
    const RenderResult out = render(input, {333});
    EXPECT_TRUE(allFinite(out.left));
    EXPECT_TRUE(allFinite(out.right));
    // And afterwards clean input gives clean sound.
    const RenderResult after = render(music(8192, 8), {256});
    EXPECT_TRUE(allFinite(after.left));
    EXPECT_GT(peak(after.left), 0.0f);
}

TEST_F(EngineOutputTest, AGarbledHostTimeNeverReachesTheOutput)
{
    busyPattern();
    for (double position : {std::nan(""), 1e300, -1e300, HUGE_VAL}) {
        transport.setPosition(position);
        const RenderResult out = render(music(2048, 9), {512});
        EXPECT_TRUE(allFinite(out.left)) << position;
    }
}

TEST_F(EngineOutputTest, AStandingLockRequestOrARunningLoaderGivesSilence)
{
    const Signal input = music(512, 4);
    client->guiLockRequest.store(true);
    EXPECT_EQ(peak(render(input, {512}).left), 0.0f);
    EXPECT_FALSE(client->audioBusy.load());
    client->guiLockRequest.store(false);
    client->programLoaderRunning.store(1);
    EXPECT_EQ(peak(render(input, {512}).left), 0.0f);
    client->programLoaderRunning.store(0);
    set(101, 0.0f);
    EXPECT_GT(peak(render(input, {512}).left), 0.1f);
}

TEST_F(EngineOutputTest, AMidiOnlyExportRunsTheSequencerAndDropsTheStagedFrames)
{
    drawZone(KxLane::XLoop, 0, 31);
    client->exportMidiOnly.store(true);
    const RenderResult out = render(music(44100, 3), {1000});
    EXPECT_EQ(peak(out.left), 0.0f);
    EXPECT_LE(client->subBlockCount, KxUniClient::kSubBlockFrames);
    EXPECT_EQ(client->laneEnvelopes[0].level, 1.0f);
    client->exportMidiOnly.store(false);
}

TEST_F(EngineOutputTest, WhileAnExportRunsTheHostHearsSilence)
{
    client->exportRunning.store(true);
    set(101, 0.0f);
    EXPECT_EQ(peak(render(music(512, 3), {512}).left), 0.0f);
    client->exportRunning.store(false);
}

} // namespace
} // namespace kxtest
