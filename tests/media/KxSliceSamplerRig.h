// What the slice sampler's tests share: a sampler on its own context in a private
// HOME, sample files written by libsndfile, the chunk a sampler writes and reads,
// and the check that every slot and entry agree on who uses what.
#pragma once

#include "KxChunk.h"
#include "KxSliceSampler.h"
#include "KxSystemInfo.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kxtest {

// Every entry's use count equals the slots that refer to it; every slot names a
// live entry or none; a loaded slot's length is its entry's.
::testing::AssertionResult sliceSlotsConsistent(const KxSliceSampler& sampler);

// The words a sampler writes.
std::vector<uint32_t> sliceChunkWords(KxSliceSampler& sampler);
// Reads words into the sampler; the reader's result.
int readSliceChunk(KxSliceSampler& sampler, const std::vector<uint32_t>& words);

// A mono ramp of frames samples (distinct values, so tests can tell files apart
// by their first samples), written by libsndfile as 32-bit float.
std::vector<float> sliceTestSignal(std::size_t frames, float first);

class SliceSamplerTest : public TempHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a sample under HOME and returns its path.
    std::string sample(const std::string& relative, std::size_t frames, int rate = 44100, float first = 0.25f);
    std::unique_ptr<KxSliceSampler> makeSampler();

    std::unique_ptr<KxSystemInfo> info;
    std::unique_ptr<KxSliceSampler> sampler;
};

} // namespace kxtest
