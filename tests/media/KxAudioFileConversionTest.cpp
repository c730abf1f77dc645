/*
 * Checks the sample conversion behind KxAudioFiles: openFile parses the header and reports a frame
 * count, then getData on the audioFile it leaves turns the data into left and right floats. One
 * test compares the result bit for bit with libsndfile; the others build small WAV and AIFF files
 * in memory, write them to the test's home folder and expect exact values. Output buffers are
 * mostly filled with a marker first, so a test can count how many frames were written. Several
 * tests cut the data short to pin down how many bytes are converted at a time and what getData
 * returns then.
 */
#include "KxAudioFileFixtures.h"
#include "KxAudioFiles.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kxtest::AudioFileBytes;
using kxtest::aiffCommon;
using kxtest::aiffSound;
using kxtest::wavFormat;

// Lies far outside the -1 to 1 that integer samples convert to, so a buffer entry still equal to
// it was not written.
constexpr float kUntouched = 12345.0f;

// Gives the tests one open-and-convert path; tests that need the KxAudioFiles object afterwards,
// to alter its fields or call getData again, open the file themselves.
class AudioFileConversionTest : public kxtest::TempHomeTest {
protected:
    struct Read {
        int frames = 0;
        // Stays false both when the file opened with no frames, where getData is not called, and
        // when getData failed.
        bool ok = false;
        std::vector<float> left, right;
    };
    // Opens a file and reads it into buffers of capacity frames (at least the reported
    // count) filled with kUntouched.
    Read read(const std::string& path, std::size_t capacity = 0) {
        Read r;
        KxAudioFiles files;
        r.frames = files.openFile(path.c_str(), nullptr, 44100.0f);
        // Sized from the count openFile reported, so that getData has room for all of the file
        // even where the caller passed no capacity.
        const std::size_t n = std::max<std::size_t>(capacity, static_cast<std::size_t>(r.frames));
        r.left.assign(n, kUntouched);
        r.right.assign(n, kUntouched);
        float* lr[2] = {r.left.data(), r.right.data()};
        if (r.frames) r.ok = files.audioFile->getData(lr);
        return r;
    }
    // Writes over a file already there under that name, so cases run in a loop can share one.
    Read readBytes(const std::string& name, const std::string& bytes) {
        kxtest::writeFile(homeFile(name), bytes);
        return read(homeFile(name));
    }
};

// The reference is libsndfile's own reading of the file it wrote, so the expected samples do not
// depend on this project's arithmetic.
TEST_F(AudioFileConversionTest, EveryLayoutLibsndfileWritesReadsAsLibsndfileReadsIt) {
    for (const kxtest::SndfileLayout& layout : kxtest::sndfileLayouts()) {
        SCOPED_TRACE(layout.name);
        // At 16-bit stereo, 1237 frames are 4948 bytes: four blocks of 1024 and a tail of 852.
        const std::string path = homeFile(layout.name + layout.extension);
        // Long enough for several blocks and a tail at every frame size.
        const int frames = 1237;
        ASSERT_TRUE(kxtest::writeWithSndfile(path, layout, frames, 48000));
        kxtest::SndfileRead theirs;
        ASSERT_TRUE(kxtest::readWithSndfile(path, theirs));

        // libsndfile counts the pad byte of odd 8-bit mono data as a frame in the
        // header it writes and reads: the frame count is its own.
        ASSERT_GE(theirs.left.size(), static_cast<std::size_t>(frames));
        KxAudioFiles files;
        ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), static_cast<int>(theirs.left.size()));
        EXPECT_EQ(files.audioFile->sampleType, layout.sampleType);
        // openFile was passed 44100, so 48000 here shows that the rate comes from the file's
        // header and not from the argument.
        EXPECT_EQ(files.audioFile->samplerate, 48000u);
        EXPECT_EQ(files.audioFile->numChannels, static_cast<unsigned>(layout.channels));
        const std::size_t n = theirs.left.size();
        std::vector<float> left(n, kUntouched), right(n, kUntouched);
        float* lr[2] = {left.data(), right.data()};
        ASSERT_TRUE(files.audioFile->getData(lr));
        int mismatches = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The layout's factor brings libsndfile's value to the scale this reader uses, where
            // the two differ.
            const float l = theirs.left[i] * layout.scaleAgainstSndfile;
            const float r = theirs.right[i] * layout.scaleAgainstSndfile;
            // Bit-exact, including the sign of zero.
            if (std::memcmp(&left[i], &l, 4) != 0 || std::memcmp(&right[i], &r, 4) != 0) {
                // Reports the first three differing frames only, so a wrong layout does not flood
                // the log; the count goes on and fails the test below.
                if (++mismatches <= 3) ADD_FAILURE() << "frame " << i << ": " << left[i] << "/" << right[i] << " against " << l << "/" << r;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Guards the comparison test's fixtures: with a LIST chunk ahead of the data, openFile has to step
// over a chunk there to find the samples. Four frames do, as only the order of the chunks matters.
TEST_F(AudioFileConversionTest, TheWavFixturesCarryAListChunkBeforeTheirData) {
    for (const kxtest::SndfileLayout& layout : kxtest::sndfileLayouts()) {
        if (layout.extension != ".wav") continue;
        const std::string path = homeFile("list" + layout.extension);
        ASSERT_TRUE(kxtest::writeWithSndfile(path, layout, 4));
        const std::string bytes = kxtest::readFile(path);
        const auto list = bytes.find("LIST");
        ASSERT_NE(list, std::string::npos) << layout.name;
        EXPECT_LT(list, bytes.find("data")) << layout.name;
    }
}

// Each case is a single stereo frame, left sample first. Full scale is 1 for 16, 24 and 32 bits
// but a half for 8 bits: WAV bytes are unsigned around 0x80, so 0x00 gives -128/256 = -0.5, while
// AIFF bytes are signed, so 0x80 gives that same -0.5.
TEST_F(AudioFileConversionTest, IntegerExtremesGiveTheirExactValues) {
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        float left, right;
    };
    const auto wav16 = [](const std::string& frame) {
        return AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 2, 44100, 4, 16)).chunk("data", frame).bytes();
    };
    const auto wav24 = [](const std::string& frame) {
        return AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 2, 44100, 6, 24)).chunk("data", frame).bytes();
    };
    const auto wav8 = [](const std::string& frame) {
        return AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 2, 44100, 2, 8)).chunk("data", frame).bytes();
    };
    const auto aiff8 = [](const std::string& frame) {
        return AudioFileBytes::aiff().chunk("COMM", aiffCommon(2, 1, 8, 44100)).chunk("SSND", aiffSound(0, frame)).bytes();
    };
    const auto aiff32 = [](const std::string& frame) {
        return AudioFileBytes::aiff().chunk("COMM", aiffCommon(2, 1, 32, 44100)).chunk("SSND", aiffSound(0, frame)).bytes();
    };
    // The byte strings carry explicit lengths because they contain zero bytes, which would
    // otherwise end them. The 32-bit maximum 0x7FFFFFFF is expected as exactly 1, since a float
    // cannot hold 1 - 2^-31 and rounds it up.
    const Case cases[] = {
        {"16-bit 0x8000 and 0x7FFF", "x.wav", wav16(std::string("\x00\x80\xFF\x7F", 4)), -1.0f, 0.999969482421875f},
        {"24-bit FF FF 7F and 00 00 80", "x.wav", wav24(std::string("\xFF\xFF\x7F\x00\x00\x80", 6)), 1.0f - 0x1p-23f, -1.0f},
        {"24-bit 01 00 00 and FF FF FF", "x.wav", wav24(std::string("\x01\x00\x00\xFF\xFF\xFF", 6)), 0x1p-23f, -0x1p-23f},
        {"WAV 8-bit 0x80 and 0x00", "x.wav", wav8(std::string("\x80\x00", 2)), 0.0f, -0.5f},
        {"WAV 8-bit 0xFF", "x.wav", wav8(std::string("\xFF\xFF", 2)), 127.0f / 256.0f, 127.0f / 256.0f},
        {"AIFF 8-bit 0x80 and 0x7F", "x.aif", aiff8(std::string("\x80\x7F", 2)), -0.5f, 127.0f / 256.0f},
        {"AIFF 32-bit extremes", "x.aif", aiff32(std::string("\x80\x00\x00\x00\x7F\xFF\xFF\xFF", 8)), -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readBytes(c.name, c.bytes);
        ASSERT_EQ(r.frames, 1);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.left[0], c.left);
        EXPECT_EQ(r.right[0], c.right);
    }
}

// An AIFF-C file marked sowt stores 16-bit samples low byte first, where plain AIFF stores the
// high byte first. The two files hold the same samples in opposite byte order, so they must read
// alike.
TEST_F(AudioFileConversionTest, SowtReadsTheSameDataLowByteFirst) {
    const std::string big = std::string("\x12\x34\xFE\xDC", 4);
    const std::string little = std::string("\x34\x12\xDC\xFE", 4);
    const Read a = readBytes("a.aif", AudioFileBytes::aiff().chunk("COMM", aiffCommon(2, 1, 16, 44100)).chunk("SSND", aiffSound(0, big)).bytes());
    const Read b = readBytes("b.aif", AudioFileBytes::aiff("AIFC").chunk("COMM", aiffCommon(2, 1, 16, 44100, "sowt")).chunk("SSND", aiffSound(0, little)).bytes());
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.left[0], 0x1234 * 0x1p-15f);
    // 0xFEDC is negative in two's complement: 0x10000 - 0xFEDC = 0x0124.
    EXPECT_EQ(a.right[0], -0x0124 * 0x1p-15f);
    EXPECT_EQ(b.left[0], a.left[0]);
    EXPECT_EQ(b.right[0], a.right[0]);
}

// The samples are 0x4000, 0xC000 and 0x0001, low byte first; the first two are half of full scale,
// up and down.
TEST_F(AudioFileConversionTest, AMonoFileFillsBothBuffersAlike) {
    const Read r = readBytes("m.wav", AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 1, 44100, 2, 16)).chunk("data", std::string("\x00\x40\x00\xC0\x01\x00", 6)).bytes());
    ASSERT_EQ(r.frames, 3);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.left, r.right);
    EXPECT_EQ(r.left[0], 0.5f);
    EXPECT_EQ(r.left[1], -0.5f);
}

// The block structure shows when the data ends early: every whole block read
// before is converted, the block that came short is not.
TEST_F(AudioFileConversionTest, ThousandStereoFramesAreThreeBlocksAndA928ByteTail) {
    // A case keeps the first bytesPresent of the 4000 data bytes and names the frames that must
    // still come out.
    struct Case {
        std::size_t bytesPresent;
        bool ok;
        int framesConverted;
    };
    // A block is 1024 bytes, or 256 frames of 4 bytes. With 3999 bytes the three whole blocks give
    // 768 frames and the 927 bytes left of the tail give none; with 3071 the third block is a byte
    // short, so only 512 frames come out.
    const Case cases[] = {{4000, true, 1000}, {3999, false, 768}, {3072, false, 768}, {3071, false, 512}, {1024, false, 256}, {1023, false, 0}};
    std::string data;
    // The left channel counts up with the frame number, so a converted value tells which frame it
    // came from.
    for (int i = 0; i < 1000; ++i) data += kxtest::le16(static_cast<unsigned>(i)) + kxtest::le16(static_cast<unsigned>(-i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytesPresent);
        kxtest::writeFile(homeFile("t.wav"), AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 2, 44100, 4, 16))
                                                  .chunkClaiming("data", 4000, data.substr(0, c.bytesPresent)).bytes());
        KxAudioFiles files;
        // openFile counts the frames really present, not those the header claims: 3999 bytes give
        // 999. The fields therefore have to be set back by hand below to make getData run into the
        // missing data.
        ASSERT_EQ(files.openFile(homeFile("t.wav").c_str(), nullptr, 44100.0f), static_cast<int>(c.bytesPresent / 4));
        // As if the header's claim stood: the tail arrives short.
        files.audioFile->dataSize = 4000;
        files.audioFile->numFrames = 1000;
        std::vector<float> l(1000, kUntouched), r(1000, kUntouched);
        float* lr[2] = {l.data(), r.data()};
        EXPECT_EQ(files.audioFile->getData(lr), c.ok);
        const int converted = static_cast<int>(std::count_if(l.begin(), l.end(), [](float v) { return v != kUntouched; }));
        EXPECT_EQ(converted, c.framesConverted);
        if (converted) {
            // With the count right, the last frame holding its own number shows that the blocks
            // landed one after another from the start. The check is skipped at 0, where the index
            // would be -1.
            EXPECT_EQ(l[converted - 1], static_cast<float>(converted - 1) * 0x1p-15f);
        }
    }
}

// A 24-bit stereo frame takes 6 bytes, which does not divide 1024, so a block here is 162 frames
// or 972 bytes. One byte less, 971, converts nothing; 1943 is one short of two blocks and gives
// 162.
TEST_F(AudioFileConversionTest, TwentyFourBitStereoConverts162FramesPerBlock) {
    std::string data;
    // Only the number of converted frames is checked, so it does no harm that the left byte wraps
    // past 255.
    for (int i = 0; i < 400; ++i) data += std::string(3, static_cast<char>(i)) + std::string(3, '\0');
    for (const auto& [present, converted] : {std::pair{2400, 400}, std::pair{971, 0}, std::pair{972, 162}, std::pair{1943, 162}, std::pair{1944, 324}}) {
        SCOPED_TRACE(present);
        kxtest::writeFile(homeFile("t.wav"), AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 2, 44100, 6, 24))
                                                  .chunkClaiming("data", 2400, data.substr(0, static_cast<std::size_t>(present))).bytes());
        KxAudioFiles files;
        files.openFile(homeFile("t.wav").c_str(), nullptr, 44100.0f);
        files.audioFile->dataSize = 2400;
        files.audioFile->numFrames = 400;
        std::vector<float> l(400, kUntouched), r(400, kUntouched);
        float* lr[2] = {l.data(), r.data()};
        // Conversion of the whole blocks does not make the call a success: it returns true only
        // where all 2400 bytes are there.
        EXPECT_EQ(files.audioFile->getData(lr), present == 2400);
        EXPECT_EQ(std::count_if(l.begin(), l.end(), [](float v) { return v != kUntouched; }), converted);
    }
}

// The header says 20 bits in 3-byte frames, and the samples must come out as 24-bit ones do. The
// 2100 bytes run past one block, so a frame size worked out wrongly would shift the later samples.
TEST_F(AudioFileConversionTest, ThreeByteFramesOfAnotherBitDepthAreStillReadWhole) {
    std::string data;
    // The two low bytes are zero and the top byte is below 128, so sample i is (i % 100) * 65536 /
    // 2^23, which is (i % 100) / 128.
    for (int i = 0; i < 700; ++i) data += std::string("\x00\x00", 2) + static_cast<char>(i % 100);
    const Read r = readBytes("20.wav", AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 1, 44100, 3, 20)).chunk("data", data).bytes());
    ASSERT_EQ(r.frames, 700);
    ASSERT_TRUE(r.ok);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(r.left[i], static_cast<float>(i % 100) / 128.0f) << i;
}

// getData returns true here although it writes no sample, so its result alone does not tell a
// caller that the buffers were filled. The 2048 bytes make 128 frames of 16 bytes.
TEST_F(AudioFileConversionTest, SixtyFourBitIntegerDataIsReadButNotConverted) {
    const Read r = readBytes("s64.wav", AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 2, 44100, 16, 64)).chunk("data", std::string(2048, '\x11')).bytes());
    ASSERT_EQ(r.frames, 128);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(std::count(r.left.begin(), r.left.end(), kUntouched), 128);
}

TEST_F(AudioFileConversionTest, ASecondGetDataConvertsAgainFromTheFirstFrame) {
    kxtest::writeFile(homeFile("twice.wav"), AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 1, 44100, 2, 16)).chunk("data", std::string("\x00\x40\x00\xC0", 4)).bytes());
    KxAudioFiles files;
    ASSERT_EQ(files.openFile(homeFile("twice.wav").c_str(), nullptr, 44100.0f), 2);
    for (int pass = 0; pass < 2; ++pass) {
        // Fresh zeroed buffers on each pass keep the first pass's values from standing in for the
        // second's.
        float l[2] = {}, r[2] = {};
        float* lr[2] = {l, r};
        ASSERT_TRUE(files.audioFile->getData(lr));
        EXPECT_EQ(l[0], 0.5f);
        EXPECT_EQ(l[1], -0.5f);
    }
    // getData must refuse null buffers, and below it must refuse valid ones once the file is
    // closed.
    float* missing[2] = {nullptr, nullptr};
    EXPECT_FALSE(files.audioFile->getData(missing));
    files.audioFile->closeFile();
    float a[2];
    float* lr[2] = {a, a};
    EXPECT_FALSE(files.audioFile->getData(lr));
}

// Calls the block readers directly with byte counts that end inside a frame. The empty file serves
// only to get an object to call them on; the samples come from buf.
TEST_F(AudioFileConversionTest, BlockReadersConvertOnlyWholeFrames) {
    KxAudioFiles files;
    kxtest::writeFile(homeFile("b.wav"), "");
    files.openFile(homeFile("b.wav").c_str(), nullptr, 44100.0f);
    KxAudioFileBase& f = *files.audioFile;
    char buf[16] = {0, 0x40, 0, 0x40, 0, 0x40};
    float l[4] = {kUntouched, kUntouched, kUntouched, kUntouched}, r[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    float* lr[2] = {l, r};
    // Each reader writes from this frame on and moves it past what it converted, so later calls
    // append.
    int pos = 0;
    // Three bytes are less than one 4-byte frame: nothing is converted, yet the call succeeds.
    EXPECT_TRUE(f.readStereo16Bit(buf, lr, pos, 3));
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(f.readStereo16Bit(buf, lr, pos, 7));
    EXPECT_EQ(pos, 1);
    // Five bytes hold two whole mono samples, taking the position from 1 to 3; the odd byte is
    // dropped and the fourth entry stays untouched.
    EXPECT_TRUE(f.readMono16Bit(buf, lr, pos, 5));
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(l[2], 0.5f);
    EXPECT_EQ(r[2], 0.5f);
    EXPECT_EQ(l[3], kUntouched);
}

} // namespace
