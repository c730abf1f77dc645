// The platform decoder kind: compressed files that libsndfile encodes from a
// generated sine, opened through the owner at another rate than their own.
#include "KxAudioFileDecoder.h"
#include "KxAudioFileFixtures.h"
#include "KxAudioFiles.h"
#include "KxEncodedAudioFixtures.h"
#include "KxSignals.h"
#include "KxTestHome.h"

#include "CFString.h"
#include "ExtendedAudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Puts encoded files into the test's home folder and returns their paths. Each test opens them
// through a KxAudioFiles owner, mostly by way of decode.
class AudioFileDecoderTest : public kxtest::TempHomeTest {
protected:
    // The extension, given with its dot, decides the format and replaces whatever sine.format
    // held. A failed write is recorded with EXPECT because ASSERT cannot be used in a function
    // that returns a value, so the path comes back either way.
    std::string encoded(const std::string& name, const std::string& extension, kxtest::EncodedSine sine = {0}) {
        sine.format = kxtest::encodedFormatFor(extension);
        const std::string path = homeFile(name + extension);
        EXPECT_TRUE(kxtest::writeEncodedSine(path, sine)) << path;
        return path;
    }
};

// The result of one open and one read. The buffers are frames long, so the samples from index
// delivered onwards show what the decoder left behind its last decoded frame. After a refused open
// the buffers stay empty and read stays false.
struct Delivered {
    int frames = 0;
    unsigned delivered = 0;
    bool read = false;
    std::vector<float> left, right;
};

// Opens at rate and reads into buffers that hold a value no decoder delivers.
Delivered decode(KxAudioFiles& files, const std::string& path, float rate) {
    Delivered d;
    d.frames = files.openFile(path.c_str(), nullptr, rate);
    if (d.frames <= 0) return d;
    d.left.assign(static_cast<size_t>(d.frames), 7.0f);
    d.right.assign(static_cast<size_t>(d.frames), 7.0f);
    float* lr[2] = {d.left.data(), d.right.data()};
    d.read = files.audioFile->getData(lr);
    // The cast is unchecked, so decode may only be given paths whose ending makes the owner create
    // the decoder kind, not .wav or .aif.
    d.delivered = static_cast<KxAudioFileDecoder*>(files.audioFile)->framesDelivered;
    return d;
}

struct EncodedCase {
    const char* extension;
    double levelTolerance;
};

class DecoderFormatTest : public AudioFileDecoderTest, public ::testing::WithParamInterface<EncodedCase> {};

// The file lasts one second, so 48000 frames shrink to 44100 at the new rate. openFile still
// reports 48000, which leaves 3900 frames at the end of the buffers that the decoder has to
// overwrite with zeros.
TEST_P(DecoderFormatTest, AFileAt48kOpenedAt44k1KeepsItsSineAndZeroesWhatWasNotDelivered) {
    const EncodedCase c = GetParam();
    ASSERT_TRUE(kxtest::canEncode(kxtest::encodedFormatFor(c.extension)));
    const std::string path = encoded("sine48k", c.extension);
    KxAudioFiles files;
    Delivered d = decode(files, path, 44100.0f);
    ASSERT_EQ(d.frames, 48000);  // the file's own frame count
    EXPECT_EQ(files.audioFile->samplerate, 44100u);
    EXPECT_FALSE(files.audioFile->isMono());
    ASSERT_TRUE(d.read);
    EXPECT_EQ(d.delivered, 44100u);
    for (size_t i = d.delivered; i < d.left.size(); ++i) {
        ASSERT_EQ(d.left[i], 0.0f) << i;
        ASSERT_EQ(d.right[i], 0.0f) << i;
    }
    // The window covers frames 8192 to 24575, well away from the start of the sound and from frame
    // 44100, where the delivered samples end, so edge effects do not disturb the measurement.
    const kxtest::Signal middle(d.left.begin() + 8192, d.left.begin() + 8192 + 16384);
    EXPECT_NEAR(kxtest::dominantFrequency(middle, 44100.0), 1000.0, 1.0);
    EXPECT_NEAR(kxtest::toneLevel(middle, 1000.0, 44100.0), 0.5, c.levelTolerance);
    // A sine with peak 0.5 has an RMS of about 0.3536. Energy at other frequencies counts here
    // too, so added noise or distortion would raise the value.
    EXPECT_NEAR(kxtest::rms(middle), 0.5 / std::sqrt(2.0), c.levelTolerance);
    EXPECT_EQ(d.left, d.right);

    // The platform file was released with the read.
    float* lr[2] = {d.left.data(), d.right.data()};
    EXPECT_FALSE(files.audioFile->getData(lr));
}

// FLAC is lossless and gets the tight tolerance, while the two lossy formats get 0.01. The name
// generator skips the dot because test names may not contain one: ".flac" becomes "flac".
INSTANTIATE_TEST_SUITE_P(Encodings, DecoderFormatTest,
                         ::testing::Values(EncodedCase{".flac", 0.002}, EncodedCase{".mp3", 0.01},
                                           EncodedCase{".ogg", 0.01}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

// Here the converted count is the larger one: 22050 frames at 22050 Hz become 44100 at 44100 Hz.
// That count must be reported and delivered in full, or the end of the sound would be lost.
TEST_F(AudioFileDecoderTest, AFileConvertedUpwardsKeepsItsTail) {
    kxtest::EncodedSine sine{0};
    sine.rate = 22050;
    sine.frames = 22050;
    const std::string path = encoded("sine22k", ".flac", sine);
    KxAudioFiles files;
    const Delivered d = decode(files, path, 44100.0f);
    ASSERT_EQ(d.frames, 44100);
    ASSERT_TRUE(d.read);
    EXPECT_EQ(d.delivered, 44100u);
    // The window covers frames 27652 to 44035, close to the end, so a tail left silent would pull
    // the level below 0.5.
    const kxtest::Signal tail(d.left.end() - 16384 - 64, d.left.end() - 64);
    EXPECT_NEAR(kxtest::toneLevel(tail, 1000.0, 44100.0), 0.5, 0.002);
}

// Nothing is resampled at the file's own rate and FLAC is lossless, so the samples are compared
// for exact equality instead of within a tolerance.
TEST_F(AudioFileDecoderTest, AtItsOwnRateAFileReadsExactlyAsLibsndfileReadsIt) {
    kxtest::EncodedSine sine{0};
    sine.channels = 1;
    sine.frames = 5000;
    const std::string path = encoded("mono48k", ".flac", sine);
    KxAudioFiles files;
    const Delivered d = decode(files, path, 48000.0f);
    ASSERT_EQ(d.frames, 5000);
    ASSERT_TRUE(d.read);
    EXPECT_EQ(d.delivered, 5000u);
    kxtest::SndfileRead theirs;
    ASSERT_TRUE(kxtest::readWithSndfile(path, theirs));
    EXPECT_EQ(d.left, theirs.left);
    EXPECT_EQ(d.right, theirs.left);  // a mono file reaches both channels
}

// A streamed FLAC leaves its total-samples field 0 ("length unknown"), and a
// damaged one may claim any count: the decoder reports the frames the file holds,
// at its own rate and converted, and reads every one of them.
TEST_F(AudioFileDecoderTest, AFlacIsCountedWhateverItsHeaderDeclares) {
    kxtest::EncodedSine sine{0};
    sine.rate = 44100;
    sine.frames = 6000;
    const std::string honest = encoded("honest", ".flac", sine);
    kxtest::SndfileRead theirs;
    ASSERT_TRUE(kxtest::readWithSndfile(honest, theirs));
    ASSERT_EQ(theirs.left.size(), 6000u);
    const std::string original = kxtest::readFile(honest);
    // Zero, two counts far above the real 6000 of which the second lies just 16 below 2^31, and
    // 2^36 - 1, the largest value the 36-bit field can hold.
    for (uint64_t declared : {uint64_t{0}, uint64_t{100000000}, uint64_t{2147483632}, uint64_t{0xFFFFFFFFFu}}) {
        SCOPED_TRACE(declared);
        const std::string path = homeFile("declares" + std::to_string(declared) + ".flac");
        ASSERT_TRUE(kxtest::writeFile(path, original));
        ASSERT_TRUE(kxtest::setFlacTotalSamples(path, declared));
        KxAudioFiles files;
        // Only the declared count differs from the untouched file, so the samples libsndfile read
        // from that one serve as the reference.
        const Delivered own = decode(files, path, 44100.0f);
        ASSERT_EQ(own.frames, 6000);
        ASSERT_TRUE(own.read);
        EXPECT_EQ(own.delivered, 6000u);
        EXPECT_EQ(own.left, theirs.left);
        EXPECT_EQ(own.right, theirs.right);

        // Converted up to 48 kHz: room for the converted frames, and the sine in them.
        const Delivered up = decode(files, path, 48000.0f);
        ASSERT_EQ(up.frames, 6531);  // ceil(6000 x 48000 / 44100)
        ASSERT_TRUE(up.read);
        // Allows the converter to end up to 31 frames short of the 6531 reported.
        EXPECT_GE(up.delivered, 6500u);
        const kxtest::Signal middle(up.left.begin() + 1024, up.left.begin() + 1024 + 4096);
        EXPECT_NEAR(kxtest::toneLevel(middle, 1000.0, 48000.0), 0.5, 0.002);
    }
}

// A FLAC whose only frame lost its sync code opens in libsndfile but decodes to no
// frame: the decoder refuses it and keeps no platform file.
TEST_F(AudioFileDecoderTest, AFileThatDecodesToNoFrameOpensNothing) {
    kxtest::EncodedSine sine{0};
    sine.frames = 1000;
    sine.channels = 1;
    const std::string path = encoded("unsynced", ".flac", sine);
    std::string bytes = kxtest::readFile(path);
    // The search starts behind the 4-byte marker, the 4-byte block header and the 34 bytes of
    // stream information, 42 in all, so a chance match inside them is not taken for the frame.
    const std::size_t sync = bytes.find("\xFF\xF8", 42);  // the first frame, after the stream information
    ASSERT_NE(sync, std::string::npos);
    // Clearing the top bit of 0xF8 breaks the run of ones in the sync code without changing the
    // file's length.
    bytes[sync + 1] = '\x78';
    ASSERT_TRUE(kxtest::writeFile(path, bytes));
    const long files0 = audiotoolbox::openFiles();
    for (float rate : {48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        KxAudioFiles files;
        EXPECT_EQ(files.openFile(path.c_str(), nullptr, rate), 0);
        EXPECT_EQ(static_cast<KxAudioFileDecoder*>(files.audioFile)->extAudioFile, nullptr);
        // Checked while the owner is still alive, so the refusal itself must have closed the file,
        // not the destructor.
        EXPECT_EQ(audiotoolbox::openFiles(), files0);
    }
}

TEST_F(AudioFileDecoderTest, AnUndecodableFileGivesZeroAndReleasesNothingTwice) {
    // The counters are compared with their starting values, so objects that were already alive do
    // not matter.
    const long files0 = audiotoolbox::openFiles(), refused0 = audiotoolbox::refusedDisposals();
    const long cf0 = macos::cfLiveObjects(), cfRefused0 = macos::cfRefusedReleases();
    const std::string path = homeFile("noise.mp3");
    ASSERT_TRUE(kxtest::writeFile(path, std::string(5000, '\x5A')));
    {
        // The inner scope destroys the owner before the counters are read again, so its
        // destructor's releases are counted too.
        KxAudioFiles files;
        EXPECT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), 0);
        auto* decoder = static_cast<KxAudioFileDecoder*>(files.audioFile);
        EXPECT_EQ(decoder->extAudioFile, nullptr);
        float a[4], b[4];
        float* lr[2] = {a, b};
        EXPECT_FALSE(decoder->getData(lr));
        EXPECT_EQ(files.openFile(homeFile("missing.m4a").c_str(), nullptr, 44100.0f), 0);
    }
    EXPECT_EQ(audiotoolbox::openFiles(), files0);
    EXPECT_EQ(audiotoolbox::refusedDisposals(), refused0);
    EXPECT_EQ(macos::cfLiveObjects(), cf0);
    EXPECT_EQ(macos::cfRefusedReleases(), cfRefused0);
}

TEST_F(AudioFileDecoderTest, AnObjectDestroyedBeforeItsReadReleasesItsPlatformFileOnce) {
    const long files0 = audiotoolbox::openFiles(), refused0 = audiotoolbox::refusedDisposals();
    const std::string path = encoded("unread", ".flac");
    {
        KxAudioFiles files;
        ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), 48000);
        EXPECT_EQ(audiotoolbox::openFiles(), files0 + 1);
        // Opening a second file on the same object lets go of the first.
        ASSERT_EQ(files.audioFile->openFile(path.c_str(), nullptr, 32000.0f), 48000);
        // The second open went straight to the decoder object, not through the owner, so the
        // decoder itself must have let go of its first file. A count of two would mean a leak.
        EXPECT_EQ(audiotoolbox::openFiles(), files0 + 1);
    }
    EXPECT_EQ(audiotoolbox::openFiles(), files0);
    EXPECT_EQ(audiotoolbox::refusedDisposals(), refused0);
}

TEST_F(AudioFileDecoderTest, APathWithNonAsciiCharactersOpensAsUtf8) {
    // The folder has to exist before the encoder can write into it. The names mix characters of
    // two and three UTF-8 bytes.
    kxtest::makeFolders(homeFile("Töne für Zelvatrem"));
    const std::string path = encoded("Töne für Zelvatrem/sinus – 48 kHz ♪", ".flac");
    KxAudioFiles files;
    const Delivered d = decode(files, path, 44100.0f);
    EXPECT_EQ(d.frames, 48000);
    EXPECT_TRUE(d.read);
}

TEST_F(AudioFileDecoderTest, APathThatIsNoUtf8TextOpensNothing) {
    // 0xC3 begins a two-byte UTF-8 sequence, but "(" cannot continue one, so the path cannot be
    // turned into text.
    const std::string path = homeFile("bad\xC3(name.flac");
    KxAudioFiles files;
    EXPECT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), 0);
}

TEST_F(AudioFileDecoderTest, ARateTheConverterCannotReachOpensNothing) {
    const std::string path = encoded("rates", ".flac");
    // NaN compares false with every number, so a check that only asks whether the rate is too low
    // would let it through.
    for (float rate : {0.0f, -44100.0f, 100.0f, NAN}) {
        SCOPED_TRACE(rate);
        KxAudioFiles files;
        EXPECT_EQ(files.openFile(path.c_str(), nullptr, rate), 0);
        EXPECT_EQ(static_cast<KxAudioFileDecoder*>(files.audioFile)->extAudioFile, nullptr);
    }
}

} // namespace
