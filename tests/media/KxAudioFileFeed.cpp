/*
 * Stores one byte string as a .wav and as a .aif file, then opens each through KxAudioFiles and
 * reads it whole, noting the outcome per kind. A file that cannot be stored is skipped and keeps
 * the result's defaults. The read is tried even when openFile returned 0.
 */
#include "KxAudioFileFeed.h"

#include "KxAudioFiles.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace kxtest {

AudioFileFeedResult feedAudioFileBytes(const std::uint8_t* data, std::size_t size, const std::string& folder) {
    AudioFileFeedResult result;
    static const char* const kNames[2] = {"/feed.wav", "/feed.aif"};
    for (int kind = 0; kind < 2; ++kind) {
        const std::string path = folder + kNames[kind];
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) continue;
        const bool stored = std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !stored) continue;

        KxAudioFiles files;
        const int frames = files.openFile(path.c_str(), nullptr, 44100.0f);
        result.frames[kind] = frames;
        KxAudioFileBase* file = files.audioFile;
        const unsigned frameBytes = KxAudioFileBase::bytesPerFrame(file->sampleType);
        // The product is formed in 64 bits so it cannot wrap. Without a sample type a frame counts
        // as one byte.
        if (std::uint64_t{file->numFrames} * (frameBytes ? frameBytes : 1) > size) result.framesWithinBytes = false;
        // Exactly numFrames floats each: a single float past them is a sanitizer finding.
        const std::size_t n = file->numFrames;
        // The parentheses zero the buffers, so samples a failed read never reached still count as
        // finite.
        std::unique_ptr<float[]> left(new float[n]()), right(new float[n]());
        float* lr[2] = {left.get(), right.get()};
        result.read[kind] = file->getData(lr);
        for (std::size_t i = 0; i < n; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) result.samplesFinite = false;
        // A mono file may be given the same buffer twice.
        float* same[2] = {left.get(), left.get()};
        file->getData(same);
    }
    return result;
}

} // namespace kxtest
