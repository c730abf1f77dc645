#include "KxSliceSamplerRig.h"

#include "KxAnalysedSampleFixtures.h"

namespace kxtest {

::testing::AssertionResult sliceSlotsConsistent(const KxSliceSampler& s)
{
    int uses[KxSliceSampler::kSlots] = {};
    for (int slot = 0; slot < KxSliceSampler::kSlots; ++slot) {
        const uint64_t e = s.audioIndex[slot];
        if (e == KxSliceSampler::kNoEntry || e == KxSliceSampler::kUnsetEntry) {
            if (s.slotLoaded[slot].load())
                return ::testing::AssertionFailure() << "slot " << slot << " is loaded without an entry";
            continue;
        }
        if (e >= static_cast<uint64_t>(KxSliceSampler::kSlots))
            return ::testing::AssertionFailure() << "slot " << slot << " names entry " << e;
        if (s.audioEntries[e].left == nullptr || s.audioEntries[e].right == nullptr)
            return ::testing::AssertionFailure() << "slot " << slot << " names the free entry " << e;
        if (s.slotLoaded[slot].load() && s.slotLength[slot] != s.audioEntries[e].frames)
            return ::testing::AssertionFailure() << "slot " << slot << " has length " << s.slotLength[slot]
                                                 << ", its entry " << s.audioEntries[e].frames;
        ++uses[e];
    }
    for (int e = 0; e < KxSliceSampler::kSlots; ++e) {
        const KxSliceAudioData& entry = s.audioEntries[e];
        if (entry.useCount != uses[e])
            return ::testing::AssertionFailure() << "entry " << e << " counts " << entry.useCount << ", used by "
                                                 << uses[e];
        if (entry.useCount == 0 && (entry.left != nullptr || !entry.name.empty()))
            return ::testing::AssertionFailure() << "entry " << e << " is unused but holds " << entry.name;
    }
    return ::testing::AssertionSuccess();
}

std::vector<uint32_t> sliceChunkWords(KxSliceSampler& sampler)
{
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
