// A FLAC file of silence, written by libsndfile a block at a time: FLAC stores a
// block of silence in a dozen bytes, so a file of a few kilobytes decodes to
// millions of frames, the shape of a decompression bomb. The decoder's tests and
// the seeds of its fuzz target make theirs with it.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kxdecoder {

// frames frames of 16-bit silence in channels channels at rate; true on success.
inline bool writeSilentFlac(const std::string& path, std::uint64_t frames, int channels, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    constexpr sf_count_t kBlock = 65536;
    const std::vector<short> silence(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(channels), 0);
    bool written = true;
    for (std::uint64_t done = 0; done < frames && written;) {
        const auto n = static_cast<sf_count_t>(std::min<std::uint64_t>(frames - done, kBlock));
        written = sf_writef_short(file, silence.data(), n) == n;
        done += static_cast<std::uint64_t>(n);
    }
    return sf_close(file) == 0 && written;
}

} // namespace kxdecoder
