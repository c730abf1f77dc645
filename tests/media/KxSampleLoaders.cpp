/*
 * Loads a file through each of three loaders and reduces the result to a frame count and a peak.
 * Each entry's function builds its loader on the stack, loads the path and hands the frames and
 * left channel to loaded, which reads them while that object is still alive. A refused file
 * returns the default result, zero frames.
 */
#include "KxSampleLoaders.h"

#include "KxSampleData.h"
#include "KxSamplerPlusData.h"
#include "KxSliceSampler.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace kxtest {

namespace {

template <class Sample>
LoadedSample loaded(std::uint64_t frames, const Sample* left, float fullScale)
{
    LoadedSample result{frames, 0.0f};
    // For 60000 frames this scans 59936 to 59999. At 64 or fewer it starts at 0, because the
    // unsigned subtraction would wrap.
    for (std::uint64_t i = frames > 64 ? frames - 64 : 0; left != nullptr && i < frames; ++i)
        result.tailPeak = std::max(result.tailPeak, std::fabs(static_cast<float>(left[i]) / fullScale));
    return result;
}

} // namespace

const std::vector<SampleLoader>& sampleLoaders()
{
    static const std::vector<SampleLoader> loaders = {
        {"sample record", KxSampleData::kFileFrameCost,
         [](const std::string& path, KxSystemInfo&) -> LoadedSample {
             KxSampleData d;
             if (!d.load(path.c_str()))
                 return {};
             return loaded(static_cast<std::uint64_t>(d.frames), d.left, 32767.0f);
         }},
        {"analysed sample", KxSamplerPlusData().fileFrameCost(true),
         [](const std::string& path, KxSystemInfo&) -> LoadedSample {
             KxSamplerPlusData d;
             if (!d.loadFile(path.c_str(), true, nullptr))
                 return {};
             return loaded(d.frames, d.left, 1.0f);
         }},
        {"slice sampler", KxSliceSampler::kFileFrameCost,
         [](const std::string& path, KxSystemInfo& info) -> LoadedSample {
             KxSliceSampler sampler(info, 0, false);
             if (!sampler.loadFile(path.c_str(), true, 0, false))
                 return {};
             // Slot 0 names its entry by index; an index of kSlots or more gives a null channel,
             // hence a peak of 0.
             const std::uint64_t entry = sampler.audioIndex[0];
             const float* left = entry < static_cast<std::uint64_t>(KxSliceSampler::kSlots) ? sampler.audioEntries[entry].left : nullptr;
             return loaded(sampler.slotLength[0], left, 1.0f);
         }},
    };
    return loaders;
}

} // namespace kxtest
