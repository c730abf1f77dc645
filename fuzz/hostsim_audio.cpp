// Feeds arbitrary bytes to hostsim's audio file reader as an input file; audio
// it takes must be whole (every channel as long as the first, a usable rate),
// and its first frames are rendered through the product as hostsim renders
// them, with an output that must stay finite.
#include "HsAudioFile.h"
#include "KxFuzzSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = kxfuzz::writeScratch("fuzz.wav", data, size);
    hostsim::HsAudio audio;
    std::string error;
    if (!hostsim::readAudioFile(path, audio, &error)) {
        if (error.empty())
            kxfuzz::finding("a refused file without a reason");
        return 0;
    }
    if (audio.channels.empty() || !(audio.sampleRate >= 1.0))
        kxfuzz::finding("audio without channels or rate");
    for (const auto& channel : audio.channels)
        if (channel.size() != audio.frames())
            kxfuzz::finding("channels of different lengths");

    constexpr std::size_t kBlock = 512;
    constexpr std::size_t kMostFrames = 2048;
    static std::array<float, kBlock> left{};
    static std::array<float, kBlock> right{};
    static std::array<float, kBlock> outLeft{};
    static std::array<float, kBlock> outRight{};
    kxfuzz::beginInput();
    const auto& first = audio.channels.front();
    const auto& second = audio.channels.size() > 1 ? audio.channels[1] : first;
    const std::size_t frames = std::min(audio.frames(), kMostFrames);
    for (std::size_t at = 0; at < frames; at += kBlock) {
        const std::size_t n = std::min(kBlock, frames - at);
        std::copy_n(first.begin() + static_cast<std::ptrdiff_t>(at), n, left.begin());
        std::copy_n(second.begin() + static_cast<std::ptrdiff_t>(at), n, right.begin());
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        kxfuzz::product().Render(inputs, outputs, static_cast<std::int32_t>(n));
        kxfuzz::requireFinite(outLeft.data(), n, "left output");
        kxfuzz::requireFinite(outRight.data(), n, "right output");
    }
    return 0;
}
