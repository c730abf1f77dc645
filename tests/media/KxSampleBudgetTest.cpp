// What a loaded file may take: the memory its frames need in every buffer a loader
// keeps for it stays within the budget, or the file is refused before anything is
// allocated for it, and a file that decodes to billions of frames is decoded no
// further than the budget's bound. The budget is held small here; the files are
// FLAC of silence, a few kilobytes that decode to millions of frames.
#include "KxAllocGuard.h"
#include "KxAudioFileFixtures.h"
#include "KxAudioFiles.h"
#include "KxSampleLoaders.h"
#include "KxSampleMemoryBudget.h"
#include "KxSamplerPlusData.h"
#include "KxSilentFlac.h"
#include "KxSystemInfo.h"
#include "KxTestHome.h"

#include "ExtendedAudioFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace kxtest;

namespace {

constexpr std::uint64_t kBudget = std::uint64_t{4} << 20;

class SampleMemoryBudget : public TempHomeTest {
protected:
    SampleMemoryBudget() : info(1, nullptr, nullptr, nullptr) { info.setSampleRate(44100.0f); }

    // A 16-bit WAV of frames silent frames whose data the file system keeps sparse.
    std::string silentWav(const std::string& name, std::uint64_t frames, unsigned channels)
    {
        const std::string path = homeFile(name);
        const auto bytes = static_cast<std::uint32_t>(frames * 2 * channels);
        const std::string header = AudioFileBytes::wave()
                                       .chunk("fmt ", wavFormat(1, channels, 44100, 2 * channels, 16))
                                       .chunkClaiming("data", bytes, "")
                                       .bytes();
        EXPECT_TRUE(writeFile(path, header));
        EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(header.size() + bytes)), 0);
        return path;
    }

    // A 16-bit WAV at rate whose every period of `period` frames is one frame at half
    // scale and the rest at minus half: the granular player's analysis finds a period
    // at every block it searches and lists its start.
    std::string toneWav(const std::string& name, std::uint64_t frames, unsigned channels, unsigned rate,
                        unsigned period)
    {
        std::string data;
        data.reserve(static_cast<std::size_t>(frames * 2 * channels));
        for (std::uint64_t i = 0; i < frames; ++i)
            for (unsigned c = 0; c < channels; ++c)
                data += le16(i % period == 0 ? 16384u : 0x10000u - 16384u);
        const std::string path = homeFile(name);
        EXPECT_TRUE(writeFile(path, AudioFileBytes::wave()
                                        .chunk("fmt ", wavFormat(1, channels, rate, 2 * channels, 16))
                                        .chunk("data", data)
                                        .bytes()));
        return path;
    }

    std::string silentFlac(const std::string& name, std::uint64_t frames, int channels)
    {
        const std::string path = homeFile(name);
        EXPECT_TRUE(kxdecoder::writeSilentFlac(path, frames, channels, 44100));
        return path;
    }

    struct Measured {
        LoadedSample loaded;
        std::size_t bytes = 0;
        std::size_t largest = 0;
        std::size_t peak = 0;  // the most held at once
        long long decoded = 0;  // file frames the platform decoded
    };

    Measured measure(const SampleLoader& loader, const std::string& path)
    {
        Measured m;
        const long long before = audiotoolbox::framesDecoded();
        AllocationMeter meter;
        m.loaded = loader.load(path, info);
        m.bytes = meter.bytes();
        m.largest = meter.largest();
        m.peak = meter.peak();
        m.decoded = audiotoolbox::framesDecoded() - before;
        return m;
    }

    KxSystemInfo info;
    KxSampleMemoryBudget budget{kBudget};
};

TEST(SampleMemoryBudgetOfTheMachine, IsAQuarterOfPhysicalMemoryAtMostTwoGibibytes)
{
    const auto physical =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t machine = std::min(physical / 4, std::uint64_t{2} << 30);
    EXPECT_EQ(KxSampleMemoryBudget::forMachine(), machine);
    EXPECT_EQ(KxSampleMemoryBudget::bytes(), machine);
    {
        KxSampleMemoryBudget held(12345);
        EXPECT_EQ(KxSampleMemoryBudget::bytes(), 12345u);
        {
            KxSampleMemoryBudget inner(0);
            EXPECT_EQ(KxSampleMemoryBudget::bytes(), machine);
        }
        EXPECT_EQ(KxSampleMemoryBudget::bytes(), 12345u);
        // Each frame at 1000 bytes: 12 fit, less the guard frames every loader keeps.
        EXPECT_EQ(KxAudioFiles::framesWithinBudget(1000), 12u - KxAudioFiles::kGuardFrames);
        EXPECT_EQ(KxAudioFiles::framesWithinBudget(5000), 0u);
    }
    EXPECT_EQ(KxSampleMemoryBudget::bytes(), machine);
}

// 8,388,608 silent stereo frames in a few dozen kilobytes: 64 MiB and more in every
// loader's buffers, sixteen times the budget. Each loader refuses the file having
// allocated nothing in proportion to it, and the decoder's count stops within a
// piece of the bound instead of decoding the whole file.
TEST_F(SampleMemoryBudget, ASilentFlacDecodingPastTheBudgetIsRefusedByEveryLoaderBeforeAnythingIsAllocatedForIt)
{
    constexpr std::uint64_t kFrames = std::uint64_t{1} << 23;
    const std::string bomb = silentFlac("bomb.flac", kFrames, 2);
    const auto size = std::filesystem::file_size(bomb);
    EXPECT_LT(size, 64u << 10) << "a few dozen kilobytes";
    for (const SampleLoader& loader : sampleLoaders()) {
        SCOPED_TRACE(loader.name);
        const Measured m = measure(loader, bomb);
        EXPECT_EQ(m.loaded.frames, 0u);
        // The decoder's libraries keep their fixed buffers; no frame of the file is
        // allocated for.
        EXPECT_LT(m.bytes, kBudget) << m.bytes << " bytes allocated";
        EXPECT_LT(m.largest, std::size_t{1} << 20) << m.largest << " bytes in one allocation";
        const std::uint64_t bound = KxAudioFiles::framesWithinBudget(loader.cost.stereo);
        EXPECT_GT(static_cast<std::uint64_t>(m.decoded), bound);
        EXPECT_LE(static_cast<std::uint64_t>(m.decoded), bound + 65536) << "decoded of " << kFrames;
        std::printf("[ measured ] %s: %llu-byte file of %llu frames refused; %zu bytes allocated, largest %zu; "
                    "%lld frames decoded for a bound of %llu\n",
                    loader.name, static_cast<unsigned long long>(size), static_cast<unsigned long long>(kFrames),
                    m.bytes, m.largest, m.decoded, static_cast<unsigned long long>(bound));
    }
}

struct EdgeCase {
    const char* name;
    bool flac;          // through the decoder (two channels always), else the WAV reader
    unsigned channels;
};

// A file whose frames just fit each loader's budget loads whole, and its frames
// take most of the budget and not more; one frame more is refused. The frames'
// share is what loading the edge file allocates beyond loading a small one.
TEST_F(SampleMemoryBudget, AFileAtTheBudgetsEdgeLoadsAndOneFrameMoreIsRefused)
{
    const EdgeCase cases[] = {{"FLAC through the decoder", true, 2},
                              {"mono WAV", false, 1},
                              {"stereo WAV", false, 2}};
    for (const EdgeCase& c : cases) {
        for (const SampleLoader& loader : sampleLoaders()) {
            SCOPED_TRACE(std::string(c.name) + ", " + loader.name);
            const bool mono = !c.flac && c.channels == 1;
            const std::uint64_t edge = KxAudioFiles::framesWithinBudget(mono ? loader.cost.mono : loader.cost.stereo);
            ASSERT_GT(edge, 20000u);
            // No more than the budget holds at the least a loader costs a frame.
            ASSERT_LE(edge, kBudget / 8);
            const auto file = [&](const std::string& name, std::uint64_t frames) {
                return c.flac ? silentFlac(name + ".flac", frames, static_cast<int>(c.channels))
                              : silentWav(name + ".wav", frames, c.channels);
            };
            const Measured small = measure(loader, file("small", 20000));
            ASSERT_EQ(small.loaded.frames, 20000u);
            const Measured atEdge = measure(loader, file("edge", edge));
            EXPECT_EQ(atEdge.loaded.frames, edge);
            const std::size_t frameBytes = atEdge.bytes - std::min(atEdge.bytes, small.bytes);
            EXPECT_LE(frameBytes, kBudget);
            EXPECT_GE(frameBytes, kBudget / 4 * 3);
            EXPECT_EQ(measure(loader, file("past", edge + 1)).loaded.frames, 0u);
        }
    }
}

// Each loader states what a frame takes, to the byte: the most memory a load holds
// at once rises by the stated bytes a frame from one length to another, neither more
// (the budget would let a file take more than it holds) nor a byte less. The file is
// the analysis' worst case: at the lowest rate the granular player takes, a tone of
// the shortest period its analysis finds, so that its list of periods holds a start
// for every sixth frame; at both lengths that list has just doubled its room, so the
// rise between them is the most a frame can take.
TEST_F(SampleMemoryBudget, EachLoadersStatedCostPerFrameIsTheMostAFrameTakes)
{
    if (!AllocationMeter::peakKnown())
        GTEST_SKIP() << "only a sanitizer's allocator tells the test of released memory";
    constexpr unsigned kRate = static_cast<unsigned>(KxSamplerPlusData::kMinRate);
    const KxYinSizes yin = yinSizesFor(static_cast<float>(kRate));
    const auto period = static_cast<unsigned>(yin.shortestLag + 1);
    ASSERT_EQ(period, 6u);
    // The analysis lists a start at every period while a whole block lies ahead.
    const auto framesListing = [&](std::uint64_t starts) { return yin.block + period * starts; };
    const std::uint64_t shorter = framesListing((1u << 12) + 1), longer = framesListing((1u << 13) + 1);
    for (const unsigned channels : {1u, 2u}) {
        for (const SampleLoader& loader : sampleLoaders()) {
            SCOPED_TRACE(std::to_string(channels) + " channel(s), " + loader.name);
            // Names of their own and of one length: the analysis' cache beside a file would spare
            // its analysis, and a longer name takes longer strings.
            const std::string name = std::to_string(channels) + "-" + std::string(loader.name) + "-";
            // What the first load of all sets up once is not the file's.
            ASSERT_EQ(measure(loader, toneWav(name + "w.wav", shorter, channels, kRate, period)).loaded.frames,
                      shorter);
            const Measured a = measure(loader, toneWav(name + "a.wav", shorter, channels, kRate, period));
            const Measured b = measure(loader, toneWav(name + "b.wav", longer, channels, kRate, period));
            ASSERT_EQ(a.loaded.frames, shorter);
            ASSERT_EQ(b.loaded.frames, longer);
            const double perFrame =
                (static_cast<double>(b.peak) - static_cast<double>(a.peak)) / static_cast<double>(longer - shorter);
            const unsigned stated = channels == 1 ? loader.cost.mono : loader.cost.stereo;
            EXPECT_GE(stated, perFrame);
            EXPECT_LT(stated, perFrame + 1.0);
            std::printf("[ measured ] %s, %u channel(s): %.4f bytes a frame at most, %u stated\n", loader.name,
                        channels, perFrame, stated);
        }
    }
}

} // namespace
