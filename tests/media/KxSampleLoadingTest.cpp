// What every loader takes from a file, whichever reader opens it: the frames the
// file holds, whatever its header claims, with memory in proportion to them; no
// sample that is not a finite number; and no more frames than the loaders' bound.
#include "KxAllocGuard.h"
#include "KxAnalysedSampleFixtures.h"
#include "KxAudioFileDecoder.h"
#include "KxAudioFileFixtures.h"
#include "KxAudioFiles.h"
#include "KxEncodedAudioFixtures.h"
#include "KxSampleData.h"
#include "KxSampleLoaders.h"
#include "KxSamplerPlus.h"
#include "KxSliceSampler.h"
#include "KxSystemInfo.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

using namespace kxtest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class SampleLoading : public TempHomeTest {
protected:
    SampleLoading() : info(1, nullptr, nullptr, nullptr) { info.setSampleRate(44100.0f); }

    // The bytes of a WAV file of IEEE float samples, 4 or 8 bytes each.
    static std::string floatWav(const std::vector<double>& samples, unsigned channels, unsigned bytes)
    {
        std::string data;
        for (double v : samples) {
            if (bytes == 4)
                data += le32(std::bit_cast<std::uint32_t>(static_cast<float>(v)));
            else
                data += le32(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v))) +
                        le32(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v) >> 32));
        }
        return AudioFileBytes::wave()
            .chunk("fmt ", wavFormat(3, channels, 44100, channels * bytes, bytes * 8))
            .chunk("data", data)
            .bytes();
    }

    KxSystemInfo info;
};

// A streamed FLAC declares no length and a damaged one any length: a file of a few
// kilobytes claiming 100,000,000 or 2,147,483,632 frames once made every loader
// take 1.2 to 26 GB. Each loader now holds the 6000 frames the file holds, and the
// bytes it allocates to load them stay within a few times what they fill.
TEST_F(SampleLoading, ALyingFlacLoadsTheFramesItHoldsWithMemoryInProportion)
{
    EncodedSine sine{encodedFormatFor(".flac")};
    sine.rate = 44100;
    sine.frames = 6000;
    const std::string honest = homeFile("honest.flac");
    ASSERT_TRUE(writeEncodedSine(honest, sine));
    const auto size = std::filesystem::file_size(honest);
    EXPECT_LT(size, 8000u) << "a file of a few kilobytes";
    for (std::uint64_t claim : {std::uint64_t{100000000}, std::uint64_t{2147483632}}) {
        const std::string path = homeFile("claims" + std::to_string(claim) + ".flac");
        std::filesystem::copy_file(honest, path);
        ASSERT_TRUE(setFlacTotalSamples(path, claim));
        // A count that believes the claim would have each loader below take gigabytes
        // (more than a test machine holds): the test stops here instead.
        {
            KxAudioFiles files;
            ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), 6000) << "the frames the file holds";
        }
        for (const SampleLoader& loader : sampleLoaders()) {
            SCOPED_TRACE(std::string(loader.name) + " over a claim of " + std::to_string(claim));
            std::uint64_t frames = 0;
            std::size_t bytes = 0, largest = 0;
            {
                AllocationMeter meter;
                frames = loader.load(path, info).frames;
                bytes = meter.bytes();
                largest = meter.largest();
            }
            EXPECT_EQ(frames, 6000u);
            // The frames themselves take 48,000 bytes as two float channels; the
            // decoder's libraries add their fixed buffers.
            EXPECT_LT(bytes, 4u << 20) << bytes << " bytes allocated";
            EXPECT_LT(largest, 1u << 20) << largest << " bytes in one allocation";
            std::printf("[ measured ] %s, claim %llu: %zu bytes, largest %zu\n", loader.name,
                        static_cast<unsigned long long>(claim), bytes, largest);
        }
    }
}

struct NotFiniteCase {
    const char* name;
    const char* extension;  // ".wav": the library's reader; ".wave": the decoder
    unsigned channels;
    unsigned bytes;         // per sample: 4 float, 8 double
};

// Loaded audio is outside input: a sample that is not a finite number (NaN, an
// infinity, or a double beyond float range) arrives as 0, every other sample as it
// stands, through the library's own WAV reader and through the decoder alike.
TEST_F(SampleLoading, ASampleThatIsNotAFiniteNumberLoadsAsZero)
{
    const double huge = 1.0e300;
    const std::vector<double> samples = {0.5,  kNaN, kInf,    -0.25, -kInf,   1.0,   FLT_MAX, -FLT_MAX,
                                         huge, -huge, 0.125,  -kNaN, 2.0e-40, -1.5,  kInf,    0.75};
    const NotFiniteCase cases[] = {
        {"float stereo, own reader", ".wav", 2, 4},  {"float mono, own reader", ".wav", 1, 4},
        {"double stereo, own reader", ".wav", 2, 8}, {"double mono, own reader", ".wav", 1, 8},
        {"float stereo, decoder", ".wave", 2, 4},    {"double mono, decoder", ".wave", 1, 8},
    };
    for (const NotFiniteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = homeFile(std::string("notfinite") + c.extension);
        ASSERT_TRUE(writeFile(path, floatWav(samples, c.channels, c.bytes)));
        const std::size_t frames = samples.size() / c.channels;
        KxAudioFiles files;
        ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), static_cast<int>(frames));
        std::vector<float> left(frames, 9.0f), right(frames, 9.0f);
        float* lr[2] = {left.data(), right.data()};
        ASSERT_TRUE(files.audioFile->getData(lr));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const float got = c.channels == 2 ? (i % 2 == 0 ? left : right)[i / 2] : left[i];
            const float wanted = static_cast<float>(samples[i]);
            EXPECT_EQ(got, std::isfinite(wanted) ? wanted : 0.0f) << "sample " << i;
        }
        if (c.channels == 1) {
            EXPECT_EQ(left, right);
        }
    }
}

// Every seventh frame of an 8000-frame stereo sine is NaN or an infinity: the
// analysed sample holds 0 there, and two voices of the granular player over it put
// out only finite samples. So do voices over samples at the float limit, whose
// interpolation and sum overflow.
TEST_F(SampleLoading, GranularVoicesOverAFileWithNonFiniteOrHugeSamplesPutOutOnlyFiniteSamples)
{
    const std::size_t n = 8000;
    std::vector<float> spoiled = periodicWave(n, 100), huge(n);
    std::vector<float> spoiledRight = spoiled;
    const float bad[] = {kNaN, kInf, -kInf};
    for (std::size_t i = 0; i < n; i += 7) {
        spoiled[i] = bad[(i / 7) % 3];
        spoiledRight[(i + 3) % n] = bad[(i / 7 + 1) % 3];
    }
    for (std::size_t i = 0; i < n; ++i) huge[i] = i % 2 == 0 ? 3.0e38f : -3.0e38f;
    ASSERT_TRUE(writeFloatAudio(homeFile("spoiled.wav"), spoiled, 44100, &spoiledRight));
    ASSERT_TRUE(writeFloatAudio(homeFile("huge.wav"), huge, 44100, &huge));

    for (const char* name : {"spoiled.wav", "huge.wav"}) {
        SCOPED_TRACE(name);
        KxSamplerPlusData data;
        data.init(2);
        ASSERT_TRUE(data.loadFile(homeFile(name).c_str(), false, nullptr));
        ASSERT_EQ(data.frames, n);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(std::isfinite(data.left[i]) && std::isfinite(data.right[i])) << "frame " << i;
        }
        KxSamplerPlus voices[2];
        std::vector<float> left(256), right(256);
        int notFinite = 0;
        for (int v = 0; v < 2; ++v) {
            voices[v].init(v, &info, &data);
            voices[v].grainSpacing = v == 0 ? 20.0f : 0.0f;
            voices[v].setPitch(v == 0 ? 1.0 : 3.7);
            voices[v].grainLength = v == 0 ? 300 : 999;
            for (int block = 0; block < 40; ++block) {
                voices[v].position = static_cast<std::uint64_t>(block) * 180;
                voices[v].process(left.data(), right.data(), 256);
                for (int k = 0; k < 256; ++k)
                    notFinite += (std::isfinite(left[k]) ? 0 : 1) + (std::isfinite(right[k]) ? 0 : 1);
                float one = 0.0f, two = 0.0f;
                voices[v].processSampleNoReadyCheck(&one, &two);
                notFinite += (std::isfinite(one) ? 0 : 1) + (std::isfinite(two) ? 0 : 1);
            }
        }
        EXPECT_EQ(notFinite, 0) << "in 2 x 40 x 256 samples";
    }
}

// Each loader keeps guard frames after the last in an int count, so a file holding
// more frames than that bound is refused before anything is allocated for it. The
// file is a sparse 16-bit mono WAV: its header reads, its frames need no disk.
TEST_F(SampleLoading, AFileLongerThanTheLoadersTakeIsRefusedUnread)
{
    const std::uint64_t frames = static_cast<std::uint64_t>(KxAudioFiles::kMaxFrames) + 1;
    const std::string path = homeFile("long.wav");
    const std::string header = AudioFileBytes::wave()
                                   .chunk("fmt ", wavFormat(1, 1, 44100, 2, 16))
                                   .chunkClaiming("data", static_cast<std::uint32_t>(frames * 2), "")
                                   .bytes();
    ASSERT_TRUE(writeFile(path, header));
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(header.size() + frames * 2)), 0);
    KxAudioFiles files;
    ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), 0);
    for (const SampleLoader& loader : sampleLoaders()) {
        SCOPED_TRACE(loader.name);
        AllocationMeter meter;
        EXPECT_EQ(loader.load(path, info).frames, 0u);
        EXPECT_LT(meter.largest(), 1u << 20);
    }
}

} // namespace
