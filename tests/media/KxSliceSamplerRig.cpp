/*
 * Builds the context and sampler that each test starts from, and turns audio files, chunks and
 * slot states into values a test can compare. SetUp() prepares the private HOME, then the context
 * with its 44100 Hz rate, then the sampler on that context; TearDown() goes the opposite way
 * because the sampler refers to the context. The chunk helpers pass a sampler's state through
 * write() and read() as plain 32-bit words.
 */
#include "KxSliceSamplerRig.h"

#include "KxAnalysedSampleFixtures.h"
#include "KxSliceChunkInput.h"

namespace kxtest {

::testing::AssertionResult sliceSlotsConsistent(const KxSliceSampler& s)
{
    const std::string wrong = kxslicechunk::inconsistency(s);
    if (wrong.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong;
}

std::vector<uint32_t> sliceChunkWords(KxSliceSampler& sampler)
{
    // The first write goes to a chunk still in its counting state and only yields the size in pos.
    // The second chunk gets that much room and has countOnly switched off, so the words are really
    // stored.
    KxChunk counting;
    sampler.write(counting);
    KxChunk chunk;
    chunk.allocateWords(counting.pos);
    chunk.countOnly = false;
    sampler.write(chunk);
    return std::vector<uint32_t>(chunk.words, chunk.words + chunk.pos);
}

int readSliceChunk(KxSliceSampler& sampler, const std::vector<uint32_t>& words)
{
    KxChunk chunk;
    chunk.setBytes(words.data(), words.size() * 4);
    return sampler.read(chunk, false);
}

std::vector<float> sliceTestSignal(std::size_t frames, float first)
{
    std::vector<float> v(frames);
    for (std::size_t i = 0; i < frames; ++i)
        v[i] = first * (1.0f - static_cast<float>(i) / static_cast<float>(frames));
    return v;
}

void SliceSamplerTest::SetUp()
{
    TempHomeTest::SetUp();
    info = std::make_unique<KxSystemInfo>(1, nullptr, nullptr, nullptr);
    info->setSampleRate(44100.0f);
    sampler = makeSampler();
}

void SliceSamplerTest::TearDown()
{
    sampler.reset();
    info.reset();
    TempHomeTest::TearDown();
}

std::string SliceSamplerTest::sample(const std::string& relative, std::size_t frames, int rate, float first)
{
    const std::string path = homeFile(relative);
    EXPECT_TRUE(writeFloatAudio(path, sliceTestSignal(frames, first), rate)) << path;
    return path;
}

std::unique_ptr<KxSliceSampler> SliceSamplerTest::makeSampler()
{
    return std::make_unique<KxSliceSampler>(*info, 0, false);
}

} // namespace kxtest
