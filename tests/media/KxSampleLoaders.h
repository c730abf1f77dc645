// The library's three loaders of audio files, as one table the loading tests walk:
// the sample record, the analysed sample (with its 16-bit copies) and the slice
// sampler's first slot. Each loads a path and answers what it then holds.
#pragma once

#include "KxAudioFiles.h"

#include <cstdint>
#include <string>
#include <vector>

class KxSystemInfo;

namespace kxtest {

struct LoadedSample {
    std::uint64_t frames = 0;  // 0: the loader refused the file
    // The largest magnitude among the last 64 frames of the left channel, full scale 1.
    float tailPeak = 0.0f;
};

struct SampleLoader {
    const char* name;
    // What one frame of a file costs this loader, as it states it.
    KxAudioFiles::FrameCost cost;
    LoadedSample (*load)(const std::string& path, KxSystemInfo& info);
};

const std::vector<SampleLoader>& sampleLoaders();

} // namespace kxtest
