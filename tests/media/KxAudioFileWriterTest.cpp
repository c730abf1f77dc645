/*
 * Exports short signals through the WAV and AIFF writers and checks the resulting files byte by
 * byte, through the project's own reader and through libsndfile. Most of the content checks go
 * through exportFrames, which writes a provisional header, the frames, and then the header again
 * once the count is known. Others call the writer objects directly to pin down refused input,
 * closing, byte order and failed writes. The expected sizes rest on a header of 44 bytes for WAV
 * and 54 for AIFF, followed by four bytes per stereo 16-bit frame.
 */
#include "KxAudioFileAIFF.h"
#include "KxAudioFileFixtures.h"
#include "KxAudioFileWAV.h"
#include "KxAudioFiles.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using kxtest::readFile;

// Each byte passes through unsigned char first, as a plain char of 0x80 or more could be negative
// and would not convert to the right value. B4 01 00 00 gives 0x1B4, which is 436. The string must
// hold four bytes from at onwards.
std::uint32_t le32At(const std::string& b, std::size_t at) {
    return std::uint32_t{static_cast<unsigned char>(b[at])} | std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 8 |
           std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 16 |
           std::uint32_t{static_cast<unsigned char>(b[at + 3])} << 24;
}

// The AIFF counterpart, with the first byte the highest: 00 00 01 BE gives 0x1BE, which is 446.
std::uint32_t be32At(const std::string& b, std::size_t at) {
    return std::uint32_t{static_cast<unsigned char>(b[at])} << 24 | std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8 | std::uint32_t{static_cast<unsigned char>(b[at + 3])};
}

class AudioFileWriterTest : public kxtest::TempHomeTest {
protected:
    // The export's calling order: header for 0 frames, frames in calls of step, the
    // header again with the final count, close.
    bool exportFrames(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                      unsigned rate, unsigned step) {
        KxAudioFiles files;
        if (!files.writeFile(path.c_str(), 0, rate, 9)) return false;
        const auto total = static_cast<unsigned>(left.size());
        // The last call takes only what is left: 12 frames with a step of 5 go out as 5, 5 and 2.
        // step must not be 0 or the loop would never advance, and right must be at least as long
        // as left, because total is taken from left alone.
        for (unsigned at = 0; at < total; at += step) {
            float* lr[2] = {const_cast<float*>(left.data()) + at, const_cast<float*>(right.data()) + at};
            if (!files.audioFile->setData(lr, std::min(step, total - at), false)) return false;
        }
        // With no frames the first header already holds the right count, so it is not written
        // again. The rate comes from the writer's own samplerate, so a writer that failed to
        // record it would spoil the final header.
        if (total && !files.audioFile->writeHeader(total, files.audioFile->samplerate, 9)) return false;
        // The callers read the file by its path straight after this, so it has to be closed before
        // returning.
        files.audioFile->closeFile();
        return true;
    }
};

TEST_F(AudioFileWriterTest, HundredFramesMakeTheFixedWavHeaderAndData) {
    const std::vector<float> left(100, 0.25f), right(100, -0.25f);
    const std::string path = homeFile("out.wav");
    ASSERT_TRUE(exportFrames(path, left, right, 44100, 100));
    const std::string b = readFile(path);
    // 44 header bytes plus 100 frames of 4 bytes. The RIFF size below leaves out its own 8-byte
    // chunk head, hence 436.
    ASSERT_EQ(b.size(), 444u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(le32At(b, 4), 436u);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32At(b, 16), 16u);
    // Format 1 (PCM) and two channels. The explicit length keeps the zero bytes, at which a plain
    // literal would end.
    EXPECT_EQ(b.substr(20, 4), std::string("\x01\x00\x02\x00", 4));
    EXPECT_EQ(le32At(b, 24), 44100u);
    // Bytes per second: 44100 frames of 4 bytes. The next field holds those 4 bytes per frame,
    // then the 16 bits per sample.
    EXPECT_EQ(le32At(b, 28), 176400u);
    EXPECT_EQ(b.substr(32, 4), std::string("\x04\x00\x10\x00", 4));
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(le32At(b, 40), 400u);
    // 0.25 * 32767 = 8191 (0x1FFF) low byte first; -8191 is 0xE001.
    EXPECT_EQ(b.substr(44, 4), std::string("\xFF\x1F\x01\xE0", 4));
}

TEST_F(AudioFileWriterTest, HundredFramesMakeTheFixedAiffHeaderAndData) {
    const std::vector<float> left(100, 0.25f), right(100, -0.25f);
    const std::string path = homeFile("out.aif");
    ASSERT_TRUE(exportFrames(path, left, right, 44100, 100));
    const std::string b = readFile(path);
    // 54 header bytes plus 400 of samples; the FORM size is again 8 less, 446.
    ASSERT_EQ(b.size(), 454u);
    EXPECT_EQ(b.substr(0, 4), "FORM");
    EXPECT_EQ(be32At(b, 4), 446u);
    EXPECT_EQ(b.substr(8, 8), "AIFFCOMM");
    EXPECT_EQ(be32At(b, 16), 18u);
    EXPECT_EQ(b.substr(20, 2), std::string("\x00\x02", 2));
    EXPECT_EQ(be32At(b, 22), 100u);
    EXPECT_EQ(b.substr(26, 2), std::string("\x00\x10", 2));
    // The rate as an 80-bit extended float. The exponent 0x400E less the bias 16383 is 15, and the
    // mantissa starts with 0xAC44, which is 44100 with its top bit set, so the value is exactly
    // 44100.
    EXPECT_EQ(b.substr(28, 10), std::string("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10));
    EXPECT_EQ(b.substr(38, 4), "SSND");
    // The 400 sample bytes plus the chunk's two 4-byte fields, offset and block size. Both are 0,
    // so the first sample follows directly at byte 54.
    EXPECT_EQ(be32At(b, 42), 408u);
    EXPECT_EQ(be32At(b, 46), 0u);
    EXPECT_EQ(be32At(b, 50), 0u);
    // High byte first.
    EXPECT_EQ(b.substr(54, 4), std::string("\x1F\xFF\xE0\x01", 4));
}

TEST_F(AudioFileWriterTest, SetDataClipsToSymmetricFullScaleAndTruncates) {
    struct Case {
        float in;
        std::int16_t out;
    };
    // Values scale by 32767 and lose their fraction towards zero: 0.5 gives 16383.5 and so 16383,
    // and -0.99999 gives about -32766.67 and so -32766. The lowest result is -32767, not -32768,
    // and NaN counts as an overload upwards.
    const Case cases[] = {{1.5f, 32767},  {-1.5f, -32767}, {1.0f, 32767},    {-1.0f, -32767},
                          {0.5f, 16383},  {-0.5f, -16383}, {std::nanf(""), 32767},
                          {std::numeric_limits<float>::infinity(), 32767},
                          {-std::numeric_limits<float>::infinity(), -32767},
                          {0.0f, 0},      {1.0e-6f, 0},    {-0.99999f, -32766}};
    std::vector<float> left, right;
    for (const Case& c : cases) {
        left.push_back(c.in);
        right.push_back(-c.in);
    }
    const std::string path = homeFile("clip.wav");
    ASSERT_TRUE(exportFrames(path, left, right, 44100, 5));
    const std::string b = readFile(path);
    ASSERT_EQ(b.size(), 44 + 4 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The left sample comes first in a frame, so in a little-endian word it is the low half.
        const auto l = static_cast<std::int16_t>(le32At(b, 44 + 4 * i) & 0xFFFF);
        EXPECT_EQ(l, cases[i].out) << "sample " << cases[i].in;
    }
}

TEST_F(AudioFileWriterTest, ThreeHundredFramesAt48kReadBackExactlyHereAndThroughLibsndfile) {
    std::vector<float> left(300), right(300);
    for (int i = 0; i < 300; ++i) {
        // The left channel runs from -1.0 to 0.99 in steps of a hundredth, and the right one is
        // its negated half: frame 0 is -1.0 and 0.5, frame 1 is -0.63 and 0.315.
        left[i] = static_cast<float>((i * 37) % 200 - 100) / 100.0f;
        right[i] = -left[i] * 0.5f;
    }
    for (const char* name : {"export.wav", "export.aif"}) {
        SCOPED_TRACE(name);
        const std::string path = homeFile(name);
        // Steps of 16 give 18 full calls and a last one of 12 frames, so the export ends on a
        // partial step.
        ASSERT_TRUE(exportFrames(path, left, right, 48000, 16));

        KxAudioFiles files;
        ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), 300);
        EXPECT_EQ(files.audioFile->samplerate, 48000u);
        EXPECT_EQ(files.audioFile->sampleType, 9u);
        std::vector<float> l(300), r(300);
        float* lr[2] = {l.data(), r.data()};
        ASSERT_TRUE(files.audioFile->getData(lr));

        kxtest::SndfileRead theirs;
        ASSERT_TRUE(kxtest::readWithSndfile(path, theirs));
        EXPECT_EQ(theirs.rate, 48000);
        ASSERT_EQ(theirs.left.size(), 300u);
        for (int i = 0; i < 300; ++i) {
            // What was written: the value times 32767, truncated, read back at 2^-15.
            const float expectL = static_cast<float>(static_cast<int>(left[i] * 32767.0f)) / 32768.0f;
            const float expectR = static_cast<float>(static_cast<int>(right[i] * 32767.0f)) / 32768.0f;
            // Exact comparison is sound here, since a 16-bit integer divided by 32768 has an exact
            // float value.
            ASSERT_EQ(l[i], expectL) << i;
            ASSERT_EQ(r[i], expectR) << i;
            ASSERT_EQ(theirs.left[i], expectL) << i;
            ASSERT_EQ(theirs.right[i], expectR) << i;
        }
    }
}

TEST_F(AudioFileWriterTest, OnlyLowerCaseWavAndAifEndingsMakeWriters) {
    struct Case {
        const char* name;
        bool made;
    };
    for (const Case c : {Case{"a.wav", true}, Case{"a.aif", true}, Case{"a.aiff", true}, Case{"a.WAV", false},
                         Case{"a.AIF", false}, Case{"a.mp3", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        KxAudioFiles files;
        const std::string path = c.name[0] ? homeFile(c.name) : std::string();
        EXPECT_EQ(files.writeFile(path.c_str(), 0, 44100, 9), c.made);
        // An ending that is not recognised leaves no writer object at all, and the check below
        // makes sure that no file was created either.
        EXPECT_EQ(files.audioFile != nullptr, c.made);
        EXPECT_EQ(kxtest::fileExists(path), c.made);
    }
    KxAudioFiles files;
    EXPECT_FALSE(files.writeFile(nullptr, 0, 44100, 9));
    EXPECT_EQ(files.audioFile, nullptr);
}

TEST_F(AudioFileWriterTest, AWriterRecordsTheRateItWrites) {
    for (const char* name : {"r.wav", "r.aif"}) {
        KxAudioFiles files;
        ASSERT_TRUE(files.writeFile(homeFile(name).c_str(), 0, 96000, 9));
        EXPECT_EQ(files.audioFile->samplerate, 96000u);
        EXPECT_TRUE(files.audioFile->writeMode);
    }
}

TEST_F(AudioFileWriterTest, AFileThatCannotBeCreatedLeavesTheWriterHeldWithoutAFile) {
    KxAudioFiles files;
    EXPECT_FALSE(files.writeFile(homeFile("missing/folder/x.wav").c_str(), 0, 44100, 9));
    // The ending is recognised, so the writer object exists although its file could not be
    // created. A null audioFile therefore means an unknown ending, while a null fileHandle means
    // that no file is open.
    ASSERT_NE(files.audioFile, nullptr);
    EXPECT_EQ(files.audioFile->fileHandle, nullptr);
    float a = 0.0f;
    float* lr[2] = {&a, &a};
    EXPECT_FALSE(files.audioFile->setData(lr, 1, false));
}

TEST_F(AudioFileWriterTest, SetDataNeedsAFileAndBothChannels) {
    KxAudioFileWAV wav;
    float a[4] = {};
    float* lr[2] = {a, a};
    EXPECT_FALSE(wav.setData(lr, 4, false));
    ASSERT_TRUE(wav.writeFile(homeFile("c.wav").c_str(), 0, 44100, 9));
    float* missing[2] = {a, nullptr};
    EXPECT_FALSE(wav.setData(missing, 4, false));
    float* missingLeft[2] = {nullptr, a};
    EXPECT_FALSE(wav.setData(missingLeft, 4, false));
    wav.closeFile();
    // Only the header is in the file: the calls with a missing channel were refused before any
    // sample was written.
    EXPECT_EQ(readFile(homeFile("c.wav")).size(), 44u);
}

TEST_F(AudioFileWriterTest, ZeroFramesWriteNothingAndCloseWhenAsked) {
    KxAudioFileWAV wav;
    ASSERT_TRUE(wav.writeFile(homeFile("z.wav").c_str(), 0, 44100, 9));
    float a = 0.0f;
    float* lr[2] = {&a, &a};
    // No frames is a success, not an error, and the close flag is still obeyed: the file stays
    // open after this call and is closed by the next.
    EXPECT_TRUE(wav.setData(lr, 0, false));
    EXPECT_NE(wav.fileHandle, nullptr);
    EXPECT_TRUE(wav.setData(lr, 0, true));
    EXPECT_EQ(wav.fileHandle, nullptr);
    EXPECT_EQ(readFile(homeFile("z.wav")).size(), 44u);
}

TEST_F(AudioFileWriterTest, FramesLongerThanOneBlockAreAllWrittenInOrder) {
    std::vector<float> left(1000), right(1000);
    for (int i = 0; i < 1000; ++i) {
        // Each sample is meant to come out as its own frame number, so a block that is lost,
        // repeated or out of order shows up as a wrong number.
        left[i] = static_cast<float>(i) / 32767.0f;
        right[i] = -static_cast<float>(i) / 32767.0f;
    }
    const std::string path = homeFile("long.aif");
    ASSERT_TRUE(exportFrames(path, left, right, 44100, 1000));
    const std::string b = readFile(path);
    ASSERT_EQ(b.size(), 54u + 4000u);
    for (int i = 0; i < 1000; i += 111) {
        // Read high byte first, the left sample is the upper half and the right one the lower.
        // Frame 111 is 0x006F and 0xFF91, that is 111 and -111.
        const std::uint32_t frame = be32At(b, 54 + 4 * static_cast<std::size_t>(i));
        EXPECT_EQ(static_cast<std::int16_t>(frame >> 16), i);
        EXPECT_EQ(static_cast<std::int16_t>(frame & 0xFFFF), -i);
    }
}

TEST_F(AudioFileWriterTest, SetDataWithCloseClosesAfterTheLastBlock) {
    KxAudioFileAIFF aiff;
    // The count of 3 is given up front, so this file needs no second header before setData closes
    // it.
    ASSERT_TRUE(aiff.writeFile(homeFile("c.aif").c_str(), 3, 44100, 9));
    float l[3] = {0.1f, 0.2f, 0.3f}, r[3] = {};
    float* lr[2] = {l, r};
    EXPECT_TRUE(aiff.setData(lr, 3, true));
    EXPECT_EQ(aiff.fileHandle, nullptr);
    EXPECT_EQ(readFile(homeFile("c.aif")).size(), 54u + 12u);
}

TEST_F(AudioFileWriterTest, CloseClearsFramesAndOffsetAlwaysButCloseFileOnlyWithAFile) {
    KxAudioFileWAV wav;
    wav.numFrames = 7;
    wav.dataOffset = 44;
    wav.bitsPerSample = 16;
    wav.samplerate = 48000;
    // With no file open closeFile changes nothing, so the values set by hand survive. close()
    // clears the frame count, the offset and the bits per sample in any case, but keeps the sample
    // rate.
    wav.closeFile();
    EXPECT_EQ(wav.numFrames, 7u);
    EXPECT_EQ(wav.dataOffset, 44u);
    wav.close();
    EXPECT_EQ(wav.numFrames, 0u);
    EXPECT_EQ(wav.dataOffset, 0u);
    EXPECT_EQ(wav.bitsPerSample, 0u);
    EXPECT_EQ(wav.samplerate, 48000u);
}

TEST_F(AudioFileWriterTest, PutHelpersFollowTheObjectsByteOrder) {
    KxAudioFileWAV wav;
    KxAudioFileAIFF aiff;
    unsigned char b[4];
    wav.put16Bit(b, 0x1234);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 2), "\x34\x12");
    aiff.put16Bit(b, 0x1234);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 2), "\x12\x34");
    // -2 is 0xFFFFFFFE in 32 bits, so its lowest byte, FE, comes first in a WAV.
    wav.put32Bit(b, -2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), "\xFE\xFF\xFF\xFF");
    aiff.put32Bit(b, 0x01020304);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), "\x01\x02\x03\x04");
    char t[5] = "xxxx";
    // Only the tag's own characters are copied, without a terminator: the two remaining x and the
    // array's closing zero stay in place.
    KxAudioFileBase::putTag(t, "ab");
    EXPECT_STREQ(t, "abxx");
    KxAudioFileBase::put8Bit(b, 0x9A);
    EXPECT_EQ(b[0], 0x9A);
}

TEST_F(AudioFileWriterTest, AFullDiskFailsTheHeaderAndTheFramesAndClosesTheFile) {
    KxAudioFileWAV wav;
    // On Linux this device can be opened, but every write to it fails for want of space. The
    // failed header must both be reported and leave no file open.
    EXPECT_FALSE(wav.writeFile("/dev/full", 0, 44100, 9));
    EXPECT_EQ(wav.fileHandle, nullptr);
    KxAudioFileAIFF aiff;
    EXPECT_FALSE(aiff.writeFile("/dev/full", 0, 44100, 9));
    EXPECT_EQ(aiff.fileHandle, nullptr);
    // open() is used in place of writeFile so that no header is attempted and the failure comes
    // from the frames.
    ASSERT_TRUE(wav.open("/dev/full", true));
    std::vector<float> l(10, 0.5f), r(10, 0.5f);
    float* lr[2] = {l.data(), r.data()};
    EXPECT_FALSE(wav.setData(lr, 10, false));
    EXPECT_EQ(wav.fileHandle, nullptr);
}

TEST_F(AudioFileWriterTest, OpeningAgainClosesTheFileStillOpen) {
    const auto openFiles = [] {
        // Linux lists the process's open descriptors here. The listing itself may add one, but it
        // does so in both counts, so comparing them remains valid.
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    KxAudioFileWAV wav;
    ASSERT_TRUE(wav.writeFile(homeFile("first.wav").c_str(), 0, 44100, 9));
    // The count taken with exactly one file held by wav. Three more openings follow on the same
    // object, and the total stays the same only if each of them closes the file before it.
    const auto withOne = openFiles();
    ASSERT_TRUE(wav.writeFile(homeFile("second.wav").c_str(), 0, 44100, 9));
    // Reading a header of 0 frames keeps its file open.
    EXPECT_EQ(wav.openFile(homeFile("first.wav").c_str(), nullptr, 0.0f), 0u);
    EXPECT_EQ(wav.openFile(homeFile("second.wav").c_str(), nullptr, 0.0f), 0u);
    EXPECT_EQ(openFiles(), withOne);
}

TEST_F(AudioFileWriterTest, AFrameCountBeyondTheFormatsSizeFieldIsRefused) {
    for (const char* name : {"big.wav", "big.aif"}) {
        KxAudioFiles files;
        // 0x40000000 frames of 4 bytes make 2^32 bytes, one more than a 32-bit size field can
        // express; the size would wrap to 0. The writer object still exists after the refusal, but
        // holds no file.
        EXPECT_FALSE(files.writeFile(homeFile(name).c_str(), 0x40000000u, 44100, 9)) << name;
        EXPECT_EQ(files.audioFile->fileHandle, nullptr);
    }
}

} // namespace
