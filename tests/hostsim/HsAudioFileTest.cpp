// hostsim's audio files: WAV keeps the floats exactly, AIFF and FLAC keep 24
// bits and clip what lies beyond full scale, integer samples are the nearest
// step of each float in every format, a writer short of its frames puts nothing
// in place, and the rate and channels come back as written.
#include "HsAudioFile.h"
#include "HsCodedAudio.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

using namespace hostsim;

namespace {

class HsAudioFileTest : public kxtest::TempHomeTest {};

} // namespace

TEST_F(HsAudioFileTest, EachFormatComesBackWithItsRateChannelsAndPrecision) {
    HsAudio audio;
    audio.sampleRate = 48000.0;
    audio.channels = {{0.0f, 0.123456789f, -0.5f, 0.99f, 1.5f, -3.0f}, {0.25f, -0.25f, 0.0f, 0.0f, 0.0f, 0.0f}};
    struct Case {
        const char* name;
        float tolerance;
        bool clips;
    };
    for (const Case c : {Case{"a.wav", 0.0f, false}, Case{"a.aiff", 2e-7f, true}, Case{"a.AIF", 2e-7f, true},
                         Case{"a.flac", 2e-7f, true}}) {
        std::string error;
        ASSERT_TRUE(writeAudioFile(homeFile(c.name), audio, &error)) << c.name << ": " << error;
        HsAudio back;
        ASSERT_TRUE(readAudioFile(homeFile(c.name), back, &error)) << c.name << ": " << error;
        EXPECT_EQ(back.sampleRate, 48000.0) << c.name;
        ASSERT_EQ(back.channels.size(), 2u) << c.name;
        ASSERT_EQ(back.frames(), 6u) << c.name;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(back.channels[0][i], audio.channels[0][i], c.tolerance) << c.name << " " << i;
        }
        EXPECT_NEAR(back.channels[1][1], -0.25f, c.tolerance) << c.name;
        if (c.clips) {
            EXPECT_NEAR(back.channels[0][4], 1.0f, 1e-6f) << c.name;
            EXPECT_NEAR(back.channels[0][5], -1.0f, 1e-6f) << c.name;
        } else {
            EXPECT_EQ(back.channels[0][4], 1.5f);
            EXPECT_EQ(back.channels[0][5], -3.0f);
        }
    }
}

TEST_F(HsAudioFileTest, ByteFilesAreReadWholeUpToTheirLimit) {
    std::string error;
    ASSERT_TRUE(writeFileBytes(homeFile("b.bin"), {1, 2, 3, 4}, &error)) << error;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(readFileBytes(homeFile("b.bin"), 4, bytes, &error)) << error;
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_FALSE(readFileBytes(homeFile("b.bin"), 3, bytes, &error));
    EXPECT_EQ(error, homeFile("b.bin") + " is too large (4 bytes)");
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_FALSE(readFileBytes(home(), 3, bytes, &error));
    EXPECT_EQ(error, home() + " is not a file");
}

// A file cut short (a copy that stopped, a download that broke off) renders the
// frames it holds, and the reader says how many of the header's it found: a WAV's or an
// AIFF file's from its audio chunk, a FLAC file's from its stream information. A FLAC
// file is cut where one of its blocks of 4096 frames ends: its first 16384 frames are
// the same bytes as the whole file of those frames alone, but for the stream
// information, which counts the frames.
TEST_F(HsAudioFileTest, AFileShorterThanItsHeaderIsReadAsFarAsItGoesAndSaysSo) {
    constexpr std::size_t kFrames = 40960, kKept = 16384;
    HsAudio audio;
    audio.channels = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
    for (std::size_t i = 0; i < kFrames; ++i) {
        audio.channels[0][i] = static_cast<float>(i % 97) / 200.0f;
        audio.channels[1][i] = -0.25f;
    }
    HsAudio kept = audio;
    for (auto& channel : kept.channels) {
        channel.resize(kKept);
    }
    for (const char* name : {"cut.wav", "cut.aiff", "cut.flac"}) {
        SCOPED_TRACE(name);
        const std::string path = homeFile(name), shorter = homeFile(std::string("kept-") + name);
        std::string error, warning;
        ASSERT_TRUE(writeAudioFile(path, audio, &error)) << error;
        ASSERT_TRUE(writeAudioFile(shorter, kept, &error)) << error;
        HsAudio whole;
        ASSERT_TRUE(readAudioFile(path, whole, &error, &warning)) << error;
        EXPECT_EQ(warning, "");
        // As long as the file of the kept frames alone.
        std::filesystem::resize_file(path, std::filesystem::file_size(shorter));
        HsAudio cut;
        ASSERT_TRUE(readAudioFile(path, cut, &error, &warning)) << error;
        ASSERT_EQ(cut.frames(), kKept);
        EXPECT_EQ(cut.channels[1][kKept - 1], -0.25f);
        EXPECT_EQ(warning, path + " is shorter than its header claims: 16384 of its 40960 frames were read, and only "
                                  "those are rendered");
    }
}

// A WAV or AIFF file keeps its sizes in 32 bits: the most frames each holds, counted
// from what libsndfile writes around the audio (44 bytes in a WAV of 16 or 24 bits,
// more in a float one, whose header it pads; 54 in an AIFF file of 16 or 24 bits, 72 in
// a float one; a pad byte after an odd count of audio bytes), at the edge and one frame
// past it.
TEST_F(HsAudioFileTest, TheLongestPlainWavOrAiffIsFoundAtItsEdge) {
    struct Case {
        const char* name;
        HsBits bits;
        std::size_t channels;
        std::int64_t most;
    };
    const Case cases[] = {
        {"a.wav", HsBits::k16, 2, 1073741814},      {"a.wav", HsBits::k16, 1, 2147483629},
        {"a.wav", HsBits::k24, 2, 715827876},       {"a.wav", HsBits::k24, 1, 1431655752},
        {"a.wav", HsBits::k32Float, 2, 536870901},  {"a.wav", HsBits::k32Float, 1, 1073741805},
        {"a.aiff", HsBits::k16, 2, 1073741812},     {"a.aif", HsBits::k24, 2, 715827874},
        {"a.aiff", HsBits::k24, 1, 1431655749},     {"a.aiff", HsBits::k32Float, 2, 536870903},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.channels) + " channels " +
                     sampleFormatName(c.name, c.bits));
        EXPECT_EQ(mostFramesOf(c.name, c.bits, c.channels), c.most);
        // What libsndfile writes: a file of a few frames, grown to the edge, keeps its
        // count of bytes past the first eight within 32 bits, and one frame more does not.
        constexpr std::size_t kFew = 64;
        HsAudio few;
        few.channels.assign(c.channels, std::vector<float>(kFew, 0.5f));
        std::string error;
        const std::string path = homeFile(c.name);
        ASSERT_TRUE(writeAudioFile(path, few, &error, c.bits)) << error;
        const std::uint64_t frameBytes = c.channels * (c.bits == HsBits::k16 ? 2 : c.bits == HsBits::k24 ? 3 : 4);
        const std::uint64_t header = std::filesystem::file_size(path) - kFew * frameBytes;
        auto counted = [&](std::uint64_t frames) {
            const std::uint64_t audio = frames * frameBytes;
            return header + audio + (audio & 1u) - 8;
        };
        EXPECT_LE(counted(static_cast<std::uint64_t>(c.most)), 0xFFFFFFFFull);
        EXPECT_GT(counted(static_cast<std::uint64_t>(c.most) + 1), 0xFFFFFFFFull);
        // A WAV past the edge is written long; an AIFF file is refused.
        const bool aiff = std::string(c.name).find(".aif") != std::string::npos;
        for (std::int64_t frames : {c.most, c.most + 1}) {
            HsAudioWriter writer;
            const bool opened = writer.open(homeFile(std::string("edge") + c.name), c.bits, 48000.0, c.channels,
                                            frames, &error);
            EXPECT_EQ(opened, !aiff || frames == c.most) << frames << ": " << error;
            EXPECT_EQ(writer.longForm(), !aiff && frames > c.most) << frames;
            EXPECT_EQ(audioLengthFault(c.name, c.bits, c.channels, frames, 48000.0).empty(), opened) << frames;
        }
        // Dropped unfinished, a writer leaves nothing.
        EXPECT_FALSE(std::filesystem::exists(homeFile(std::string("edge") + c.name)));
    }
    EXPECT_EQ(mostFramesOf("a.flac", HsBits::k24, 2), (std::int64_t{1} << 36) - 1);
    EXPECT_EQ(audioLengthFault("a.flac", HsBits::k24, 2, std::int64_t{1} << 35, 48000.0), "");
}

// The long form reads back as written, and carries no time of writing, so that the same
// render gives the same bytes.
TEST_F(HsAudioFileTest, ALongWavIsWrittenAsRf64ThatReadsBackWithoutATimeStamp) {
    HsAudio audio;
    audio.sampleRate = 96000.0;
    audio.channels = {std::vector<float>(1000), std::vector<float>(1000)};
    for (std::size_t i = 0; i < 1000; ++i) {
        audio.channels[0][i] = static_cast<float>(i) / 1000.0f;
        audio.channels[1][i] = -1.5f * audio.channels[0][i];
    }
    const std::string path = homeFile("long.wav");
    HsAudioWriter writer;
    writer.longFormPast(999);
    std::string error;
    ASSERT_TRUE(writer.open(path, HsBits::kByExtension, 96000.0, 2, 1000, &error)) << error;
    const float* channels[2] = {audio.channels[0].data(), audio.channels[1].data()};
    ASSERT_TRUE(writer.write(channels, 1000, &error)) << error;
    ASSERT_TRUE(writer.finish(&error)) << error;
    EXPECT_TRUE(writer.longForm());
    const std::string bytes = kxtest::readFile(path);
    ASSERT_GT(bytes.size(), 8000u);
    EXPECT_EQ(bytes.substr(0, 4), "RF64");
    const std::size_t peak = bytes.find("PEAK");
    ASSERT_NE(peak, std::string::npos);
    EXPECT_EQ(bytes.substr(peak + 12, 4), std::string(4, '\0'));
    HsAudio back;
    ASSERT_TRUE(readAudioFile(path, back, &error)) << error;
    EXPECT_EQ(back.sampleRate, 96000.0);
    EXPECT_EQ(back.channels, audio.channels);
}

// Files that code their audio, or carry tags in front of it, cut to half their bytes,
// as libsndfile and other programs write them: each reads the frames it holds, the same
// as the whole file's first ones up to the block the cut falls in (which libsndfile
// decodes from what it holds of it), and the warning names the frames its header claims: a
// coded WAV's fact chunk states them (libsndfile's own stereo IMA ADPCM files state
// half of them: there the frames its blocks hold count), ID3v2 tags are passed over as
// libsndfile passes them, two in a row as one. The whole files read without a warning,
// a coded WAV as many frames as its fact chunk states where they end in its last block
// (the MS ADPCM file's decoder gives 177132, its last block's padding among them), a
// tagged one the same frames as before its tags. A FLAC file cut inside a frame makes its
// decoder fail where the file ends, and is named as cut short or damaged.
TEST_F(HsAudioFileTest, ACutFileOfEveryCodingIsReadAsFarAsItGoesWithTheFramesItsHeaderClaims) {
    struct Case {
        const char* name;
        int format;
        int rate;
        int channels;
        int tags;             // ID3v2 tags in front of it
        std::int64_t whole;   // the frames the whole file reads as
        std::int64_t kept;    // those half of it holds
        std::int64_t claimed; // those its header claims
        std::int64_t block;   // the frames of a block of its coding
    };
    constexpr int kWav = SF_FORMAT_WAV;
    const std::string decoderFailed = " is cut short or damaged (flac decoder lost sync): ";
    const Case cases[] = {
        {"ima-stereo.wav", kWav | SF_FORMAT_IMA_ADPCM, 44100, 2, 0, 177567, 89804, 177567, 2041},
        {"ima-mono.wav", kWav | SF_FORMAT_IMA_ADPCM, 44100, 1, 0, 179916, 89958, 179916, 4089},
        {"ms-stereo.wav", kWav | SF_FORMAT_MS_ADPCM, 44100, 2, 0, 176400, 87548, 176400, 2036},
        {"gsm.wav", kWav | SF_FORMAT_GSM610, 8000, 1, 0, 32000, 16000, 32000, 320},
        {"ulaw.wav", kWav | SF_FORMAT_ULAW, 44100, 2, 0, 176400, 88185, 176400, 1},
        {"tagged.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 1, 176400, 86016, 176400, 0},
        {"tagged.wav", kWav | SF_FORMAT_PCM_16, 44100, 2, 1, 176400, 88068, 176400, 1},
        {"two-tags.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 2, 176400, 86016, 176400, 0},
        {"two-tags.wav", kWav | SF_FORMAT_PCM_16, 44100, 2, 2, 176400, 88004, 176400, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = homeFile(c.name);
        ASSERT_TRUE(hstest::writeCodedFile(path, c.format, c.rate, c.channels, 176400 * c.rate / 44100));
        std::string error, warning;
        HsAudio untagged, whole, cut;
        ASSERT_TRUE(readAudioFile(path, untagged, &error)) << error;
        for (int tag = 0; tag < c.tags; ++tag) {
            hstest::prependId3Tag(path, tag == 0 ? 1000 : 500);
        }
        ASSERT_TRUE(readAudioFile(path, whole, &error, &warning)) << error;
        EXPECT_EQ(static_cast<std::int64_t>(whole.frames()), c.whole);
        EXPECT_EQ(warning, "");
        EXPECT_TRUE(whole.channels == untagged.channels);
        hstest::cutFile(path, 0.5);
        ASSERT_TRUE(readAudioFile(path, cut, &error, &warning)) << error;
        EXPECT_EQ(static_cast<std::int64_t>(cut.frames()), c.kept);
        const bool flac = (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
        EXPECT_EQ(warning, path + (flac ? decoderFailed : " is shorter than its header claims: ") +
                               std::to_string(c.kept) + " of its " + std::to_string(c.claimed) +
                               " frames were read, and only those are rendered");
        const auto same = static_cast<std::ptrdiff_t>(std::max<std::int64_t>(c.kept - c.block, 0));
        for (std::size_t channel = 0; channel < cut.channels.size(); ++channel) {
            EXPECT_TRUE(std::equal(cut.channels[channel].begin(), cut.channels[channel].begin() + same,
                                   whole.channels[channel].begin()))
                << "channel " << channel;
        }
    }
}

namespace {

// The sawtooth of 100000 frames of the older cases.
HsAudio sawtooth() {
    HsAudio audio;
    audio.channels = {std::vector<float>(100000), std::vector<float>(100000)};
    for (std::size_t i = 0; i < 100000; ++i) {
        audio.channels[0][i] = static_cast<float>(i % 97) / 200.0f;
        audio.channels[1][i] = -audio.channels[0][i];
    }
    return audio;
}

} // namespace

// A FLAC file cut inside one of its frames, or damaged, makes its decoder fail ("lost
// sync"): libsndfile's gives what lies before, and goes on past the damage (as silence,
// or skipping a frame) only where the rest of its read call lies in what it has read of
// the file. What it gives is read. Where its reads stopped short of the file's end, or it
// went on past the fault, the file holds more than it could decode, and the warning names
// it as damaged with the frames read; where it failed as the file's bytes ran out, as cut
// short or damaged. A fault in a read that still gave frames counts as one at its end
// (a damaged file was once named as shorter than its header claims). One that gives
// nothing is refused in the same words. The files are written by libsndfile (the tones
// at 16 bits, the sawtooth at 24), and 40 bytes zeroed as a broken copy leaves them.
TEST_F(HsAudioFileTest, AFileItsDecoderFailsInIsReadAsFarAsItDecodesAndNamedAsDamagedOrCut) {
    const std::string noisy = homeFile("noisy.flac"), tone = homeFile("tone.flac"), saw = homeFile("saw.flac");
    std::string error, warning;
    ASSERT_TRUE(hstest::writeToneFlac(noisy, 0.01f));
    ASSERT_TRUE(hstest::writeToneFlac(tone, 0.0f));
    ASSERT_TRUE(writeAudioFile(saw, sawtooth(), &error)) << error;
    const auto sawBytes = std::filesystem::file_size(saw);
    auto zero = [](std::int64_t at) { return [at](const std::string& path) { hstest::zeroBytes(path, at, 40); }; };
    struct Case {
        const char* what;
        std::string made;
        std::function<void(const std::string& path)> harm;
        std::int64_t kept;    // 0: refused
        std::int64_t claimed; // the frames its stream information counts
        const char* named;    // "damaged" or "cut short or damaged"
        std::int64_t same;    // the first frames that are the whole file's
        bool silentElse;      // and every other frame is the whole file's or silence
    };
    const Case cases[] = {
        {"a fault in a read that gave frames", noisy, zero(20000), 12288, 132300, "damaged", 12288, false},
        {"a fault in a read that gave frames, further on", noisy, zero(35000), 20480, 132300, "damaged", 20480, false},
        {"a fault in a read that gave none", noisy, zero(60000), 40960, 132300, "damaged", 40960, false},
        {"damaged and decoded past it as silence", tone, zero(5000), 132300, 132300, "damaged", 8192, true},
        {"damaged and decoded past it, a frame skipped", tone, zero(20000), 128204, 132300, "damaged", 57344, false},
        {"damaged where its reads end", tone, zero(40000), 131072, 132300, "cut short or damaged", 131072, false},
        {"damaged in its middle", saw,
         [&](const std::string& path) {
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(static_cast<std::streamoff>(sawBytes / 2));
             file << std::string(50, '\x5a');
         },
         49152, 100000, "damaged", 49152, false},
        {"cut in the middle of a frame", saw,
         [&](const std::string& path) { std::filesystem::resize_file(path, sawBytes / 2); }, 49152, 100000,
         "cut short or damaged", 49152, false},
        {"damaged in its first frame", noisy, zero(1000), 0, 132300, "damaged", 0, false},
        {"cut in its first frame", saw, [&](const std::string& path) { std::filesystem::resize_file(path, 100); }, 0,
         100000, "cut short or damaged", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HsAudio whole;
        ASSERT_TRUE(readAudioFile(c.made, whole, &error, &warning)) << error;
        const std::string path = homeFile("harmed.flac");
        std::filesystem::copy_file(c.made, path, std::filesystem::copy_options::overwrite_existing);
        c.harm(path);
        HsAudio read;
        warning.clear();
        if (c.kept == 0) {
            EXPECT_FALSE(readAudioFile(path, read, &error, &warning));
            EXPECT_EQ(error, "cannot read " + path + ": it is " + c.named + " (flac decoder lost sync)");
            continue;
        }
        ASSERT_TRUE(readAudioFile(path, read, &error, &warning)) << error;
        ASSERT_EQ(static_cast<std::int64_t>(read.frames()), c.kept);
        const std::string counts =
            std::to_string(c.kept) + " of its " + std::to_string(c.claimed) + " frames were read";
        EXPECT_EQ(warning, path + " is " + c.named + " (flac decoder lost sync): " + counts +
                               (c.kept < c.claimed ? ", and only those are rendered" : ""));
        for (std::size_t channel = 0; channel < 2; ++channel) {
            EXPECT_TRUE(std::equal(read.channels[channel].begin(), read.channels[channel].begin() + c.same,
                                   whole.channels[channel].begin()))
                << "channel " << channel;
        }
        if (c.silentElse) {
            std::size_t silent = 0;
            for (std::size_t i = static_cast<std::size_t>(c.same); i < read.frames(); ++i) {
                const bool same =
                    read.channels[0][i] == whole.channels[0][i] && read.channels[1][i] == whole.channels[1][i];
                const bool quiet = read.channels[0][i] == 0.0f && read.channels[1][i] == 0.0f;
                ASSERT_TRUE(same || quiet) << "frame " << i;
                silent += same ? 0 : 1;
            }
            EXPECT_GT(silent, 0u);
        }
    }
}

namespace {

// The names in the test's home folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Every integer file holds the float's nearest step, whatever libsndfile's own
// conversion would do: a half step goes away from zero, what rounds past full scale
// is held at the largest step or the lowest (and counted), NaN is silence. A sample is
// given in full scales and steps (2^15 steps to full scale at 16 bits, 2^23 at 24),
// and each is exact in a float at both depths.
TEST_F(HsAudioFileTest, IntegerSamplesAreTheNearestStepHeldAtFullScaleInEveryFormat) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double fullScales, steps;         // the float written
        double heldFullScales, heldSteps; // the step the file holds
        bool clipped;
    };
    const Case cases[] = {
        {"silence", 0, 0, 0, 0, false},
        {"a quarter step", 0, 0.25, 0, 0, false},
        {"just under a half step", 0, 0.4990234375, 0, 0, false},
        {"a half step", 0, 0.5, 0, 1, false},
        {"minus a half step", 0, -0.5, 0, -1, false},
        {"one and a half steps", 0, 1.5, 0, 2, false},
        {"two and a half steps", 0, 2.5, 0, 3, false},
        {"minus two and a half steps", 0, -2.5, 0, -3, false},
        {"minus three quarters of a step", 0, -0.75, 0, -1, false},
        {"the largest step", 1, -1, 1, -1, false},
        {"a step and a half under full scale", 1, -1.5, 1, -1, false},
        {"half a step under full scale", 1, -0.5, 1, -1, true},
        {"full scale", 1, 0, 1, -1, true},
        {"half again full scale", 1.5, 0, 1, -1, true},
        {"half a step above minus full scale", -1, 0.5, -1, 0, false},
        {"minus full scale", -1, 0, -1, 0, false},
        {"a step past minus full scale", -1, -1, -1, 0, true},
        {"three times minus full scale", -3, 0, -1, 0, true},
        {"infinity", kInf, 0, 1, -1, true},
        {"minus infinity", -kInf, 0, -1, 0, true},
        {"NaN", kNaN, 0, 0, 0, false},
    };
    struct Format {
        const char* name;
        HsBits bits;
        int depth;
    };
    const Format formats[] = {{"i.wav", HsBits::k16, 16}, {"i.aiff", HsBits::k16, 16}, {"i.flac", HsBits::k16, 16},
                              {"i.wav", HsBits::k24, 24}, {"i.aif", HsBits::k24, 24},  {"i.flac", HsBits::k24, 24}};
    for (const Format& f : formats) {
        const std::string name = std::string(f.name) + " " + sampleFormatName(f.name, f.bits);
        const double full = std::ldexp(1.0, f.depth - 1);
        HsAudio audio;
        audio.channels.resize(1);
        std::uint64_t clipped = 0;
        for (const Case& c : cases) {
            const double steps = c.fullScales * full + c.steps;
            audio.channels[0].push_back(static_cast<float>(steps / full));
            // The float holds the case exactly, or the case is not the one meant.
            ASSERT_TRUE(std::isnan(steps) || static_cast<double>(audio.channels[0].back()) * full == steps)
                << name << ": " << c.what;
            clipped += c.clipped ? 1 : 0;
        }
        const std::string path = homeFile(f.name);
        const auto frames = static_cast<std::int64_t>(audio.frames());
        const float* channels[1] = {audio.channels[0].data()};
        HsAudioWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path, f.bits, 44100.0, 1, frames, &error)) << name << ": " << error;
        ASSERT_TRUE(writer.write(channels, frames, &error)) << name << ": " << error;
        ASSERT_TRUE(writer.finish(&error)) << name << ": " << error;
        EXPECT_EQ(writer.clipped(), clipped) << name;
        HsAudio back;
        ASSERT_TRUE(readAudioFile(path, back, &error)) << name << ": " << error;
        ASSERT_EQ(back.frames(), std::size(cases)) << name;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            EXPECT_EQ(static_cast<double>(back.channels[0][i]) * full, c.heldFullScales * full + c.heldSteps)
                << name << ": " << c.what;
        }
    }
}

// A render cut short must never stand as a whole one: a writer given one frame fewer
// than it was opened for refuses at finish, naming both counts, and leaves nothing at
// the output's name or beside it; the old file there stays as it was.
TEST_F(HsAudioFileTest, AWriterShortOfItsFramesPutsNothingInPlace) {
    const std::vector<float> left(99, 0.25f), right(99, -0.25f);
    const float* channels[2] = {left.data(), right.data()};
    for (const char* name : {"short.wav", "short.aiff", "short.flac"}) {
        SCOPED_TRACE(name);
        for (const bool old : {false, true}) {
            const std::string path = homeFile(name);
            if (old) {
                ASSERT_TRUE(kxtest::writeFile(path, "the old take"));
            }
            const auto before = namesIn(home());
            HsAudioWriter writer;
            std::string error;
            ASSERT_TRUE(writer.open(path, HsBits::k16, 48000.0, 2, 100, &error)) << error;
            ASSERT_TRUE(writer.write(channels, 99, &error)) << error;
            EXPECT_FALSE(writer.finish(&error));
            EXPECT_EQ(error, "cannot write " + path + ": 99 of 100 frames were written");
            EXPECT_EQ(namesIn(home()), before);
            EXPECT_EQ(kxtest::readFile(path), old ? "the old take" : "");
            std::filesystem::remove(path);
        }
    }
}
