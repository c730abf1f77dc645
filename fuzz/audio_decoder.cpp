// Feeds arbitrary bytes to the decoder kind, as FLAC and every other format the
// platform stand-in opens through libsndfile (the first byte picks the name's ending
// and the rate asked for, see KxDecoderInput.h). A file the decoder opens must report
// no more frames than it decodes to: at its own rate exactly what libsndfile reads
// from it, converted the larger of that and its converted length. Its read fills
// buffers of exactly that size with finite samples only, and delivers what was
// counted. The memory budget is held at 8 MiB for two float channels: a file that
// decodes to more frames (a few kilobytes of FLAC silence do) must be refused.
// Without a corpus folder on the command line the target starts from the committed
// seeds (tests/write_decoder_seeds writes them).
#include "KxAudioFileDecoder.h"
#include "KxAudioFiles.h"
#include "KxDecoderInput.h"
#include "KxFuzzScratch.h"
#include "KxSampleMemoryBudget.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The most frames the budget below leaves room for in two float channels.
constexpr unsigned kMostFrames = 1u << 20;
constexpr std::uint64_t kBudget = (std::uint64_t{kMostFrames} + KxAudioFiles::kGuardFrames) * 8;

// libsndfile's own reading of the file, in the steps the stand-in takes: the frames
// up to the first short read, or a count past kMostFrames where reading stops. -1
// when libsndfile does not open it.
long long framesLibsndfileReads(const std::string& path, int& rate)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1;
    rate = info.samplerate;
    std::vector<float> block(static_cast<std::size_t>(4096) * static_cast<std::size_t>(info.channels > 0 ? info.channels : 1));
    long long frames = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(file, block.data(), 4096);
        if (got > 0)
            frames += got;
        if (got < 4096 || frames > kMostFrames)
            break;
    }
    sf_close(file);
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    std::vector<std::string> names;
    for (const char* ending : kxdecoder::kEndings)
        names.push_back(std::string("/feed") + ending);
    kxfuzz::start(argc, argv, "kx-fuzz-decoder", names, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    static KxSampleMemoryBudget budget(kBudget);
    if (KxAudioFiles::framesWithinBudget(8) != kMostFrames)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (kxfuzz::scratch().empty() || size == 0)
        return 0;
    const std::string path = kxfuzz::scratch() + "/feed" + kxdecoder::ending(data[0]);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    const bool stored = size == 1 || std::fwrite(data + 1, 1, size - 1, f) == size - 1;
    if (std::fclose(f) != 0 || !stored)
        return 0;

    int fileRate = 0;
    const long long theirs = framesLibsndfileReads(path, fileRate);
    double asked = 44100.0;
    if (kxdecoder::rate(data[0]) == kxdecoder::Rate::Own)
        asked = fileRate;
    else if (kxdecoder::rate(data[0]) == kxdecoder::Rate::TwiceOwn)
        asked = 2.0 * fileRate;

    KxAudioFiles files;
    const int frames = files.openFile(path.c_str(), nullptr, static_cast<float>(asked));
    if (files.audioFile == nullptr || files.audioFile->fileType != KxAudioFileBase::kDecoder)
        std::abort();  // every ending goes to the decoder
    auto* decoder = static_cast<KxAudioFileDecoder*>(files.audioFile);
    const double converted =
        theirs > 0 ? std::ceil(static_cast<double>(theirs) * static_cast<float>(asked) / fileRate) : 0.0;
    if (frames <= 0) {
        if (decoder->extAudioFile != nullptr)
            std::abort();  // a refused file keeps no platform file
        return 0;
    }
    // Nothing past the budget is opened, in the file's frames or converted.
    if (decoder->numFrames > kMostFrames || theirs > kMostFrames || converted > kMostFrames)
        std::abort();
    if (theirs < 0 || static_cast<unsigned>(frames) != decoder->numFrames)
        std::abort();
    // The count is what the data decode to, never what a header claims.
    if (static_cast<double>(frames) != std::max(static_cast<double>(theirs), converted))
        std::abort();

    // Exactly numFrames floats each: a single float past them is a sanitizer finding.
    const std::size_t n = decoder->numFrames;
    std::unique_ptr<float[]> left(new float[n]), right(new float[n]);
    float* lr[2] = {left.get(), right.get()};
    // The read goes through the platform file that counted: it delivers what was counted.
    if (!decoder->getData(lr) || decoder->framesDelivered > n)
        std::abort();
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
            std::abort();
    return 0;
}
