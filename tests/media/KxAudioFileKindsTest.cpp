/*
 * Checks how the owner picks a reader from a path and what the WAV, AIFF and decoder kinds then
 * report. Small files are built chunk by chunk in memory, stored under a chosen name and opened at
 * 44100 Hz, after which the tests inspect the fields of the object the owner holds. The remaining
 * tests cover the conversion of AIFF sample rates, the values of freshly made objects and what the
 * decoder refuses.
 */
#include "KxAudioFileAIFF.h"
#include "KxAudioFileDecoder.h"
#include "KxAudioFileFixtures.h"
#include "KxAudioFileWAV.h"
#include "KxAudioFiles.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kxtest::AudioFileBytes;
using kxtest::aiffCommon;
using kxtest::aiffSound;
using kxtest::wavFormat;

class AudioFileKindsTest : public kxtest::TempHomeTest {
protected:
    // Opens bytes stored under name through the owner; the owner keeps the object.
    int open(KxAudioFiles& files, const std::string& name, const std::string& bytes) {
        const std::string path = homeFile(name);
        kxtest::writeFile(path, bytes);
        return files.openFile(path.c_str(), nullptr, 44100.0f);
    }
};

TEST_F(AudioFileKindsTest, TheLastLetterInEitherCasePicksTheReader) {
    struct Case {
        const char* name;
        unsigned fileType;
    };
    // The same WAV bytes are stored under every name, so the type can only come from the name. The
    // count is not checked, as most of the names do not suit the content.
    const std::string wav = AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 2, 44100, 4, 16)).chunk("data", std::string(8, '\0')).bytes();
    for (const Case c : {Case{"a.AIF", 2}, Case{"a.aiff", 2}, Case{"a.AIFF", 2}, Case{"a.Wav", 1}, Case{"a.WAV", 1},
                         Case{"a.aifc", 0}, Case{"a.mp3", 0}, Case{"a.m4a", 0}}) {
        SCOPED_TRACE(c.name);
        KxAudioFiles files;
        open(files, c.name, wav);
        ASSERT_NE(files.audioFile, nullptr);
        EXPECT_EQ(files.audioFile->fileType, c.fileType);
    }
    KxAudioFiles files;
    // An empty path has no last letter, yet the owner still creates an object, of the decoder kind
    // with type 0.
    EXPECT_EQ(files.openFile("", nullptr, 44100.0f), 0);
    ASSERT_NE(files.audioFile, nullptr);
    EXPECT_EQ(files.audioFile->fileType, 0u);
}

TEST_F(AudioFileKindsTest, ANullPathChangesNothing) {
    KxAudioFiles files;
    EXPECT_EQ(files.openFile(nullptr, nullptr, 44100.0f), 0);
    EXPECT_EQ(files.audioFile, nullptr);
    // The empty file cannot give any frames. The open only serves to make the owner hold an
    // object.
    open(files, "x.wav", "");
    KxAudioFileBase* held = files.audioFile;
    EXPECT_EQ(files.openFile(nullptr, nullptr, 44100.0f), 0);
    // A null path has to be turned away before the old object is replaced, or callers would lose
    // the file they had open.
    EXPECT_EQ(files.audioFile, held);
}

TEST_F(AudioFileKindsTest, ASecondOpenReplacesTheFirstObject) {
    const std::string wav = AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 1, 22050, 2, 16)).chunk("data", std::string(6, '\0')).bytes();
    const std::string aif = AudioFileBytes::aiff().chunk("COMM", aiffCommon(2, 2, 16, 32000)).chunk("SSND", aiffSound(0, std::string(8, '\0'))).bytes();
    KxAudioFiles files;
    // Six data bytes at two bytes per mono frame make 3 frames. The second file differs in kind,
    // count and rate, so a value left over from the first would show.
    EXPECT_EQ(open(files, "one.wav", wav), 3);
    EXPECT_EQ(files.audioFile->samplerate, 22050u);
    EXPECT_EQ(open(files, "two.aif", aif), 2);
    EXPECT_EQ(files.audioFile->fileType, 2u);
    EXPECT_EQ(files.audioFile->samplerate, 32000u);
    // The first object's file is closed with it (the sanitizer's leak check sees the rest).
}

TEST_F(AudioFileKindsTest, TheTextArgumentIsLeftAsTheCallerPassedIt) {
    std::string text = "as given";
    KxAudioFiles files;
    open(files, "t.wav", "");
    files.openFile(homeFile("t.wav").c_str(), &text, 44100.0f);
    EXPECT_EQ(text, "as given");
    // No file of this name was written, so the text must also survive an open that fails.
    files.openFile(homeFile("t.mp3").c_str(), &text, 44100.0f);
    EXPECT_EQ(text, "as given");
}

// Block align and channel count choose the sample width, and tag 3 selects floating point where
// the width allows it. Four-byte mono frames with tag 0xFFFE are still taken as integers, while
// the 8-byte and 16-byte frames with a tag other than 1 or 3 are refused.
TEST_F(AudioFileKindsTest, WavBlockAlignChannelsAndTagGiveTheSampleType) {
    // Types 1 to 7 are mono and 8 to 14 are the same formats in stereo, 7 higher: 16-bit is 2 or
    // 9. The frame count is 48 divided by the block align, so 24-bit stereo gives 48 / 6 = 8.
    struct Case {
        const char* what;
        unsigned tag, channels, blockAlign, bits;
        unsigned type;      // 0 with frames 0: not opened
        unsigned frames;
    };
    // 48 data bytes in every case.
    const Case cases[] = {
        {"8-bit mono", 1, 1, 1, 8, 1, 48},
        {"8-bit stereo", 1, 2, 2, 8, 8, 24},
        {"16-bit mono", 1, 1, 2, 16, 2, 24},
        {"16-bit stereo", 1, 2, 4, 16, 9, 12},
        {"24-bit mono", 1, 1, 3, 24, 3, 16},
        {"24-bit stereo", 1, 2, 6, 24, 10, 8},
        {"32-bit mono", 1, 1, 4, 32, 4, 12},
        {"float mono", 3, 1, 4, 32, 5, 12},
        {"float stereo", 3, 2, 8, 32, 12, 6},
        {"32-bit stereo", 1, 2, 8, 32, 11, 6},
        {"64-bit mono", 1, 1, 8, 64, 6, 6},
        {"double mono", 3, 1, 8, 64, 7, 6},
        {"64-bit stereo", 1, 2, 16, 64, 13, 3},
        {"double stereo", 3, 2, 16, 64, 14, 3},
        {"extensible 32-bit mono", 0xFFFE, 1, 4, 32, 4, 12},
        {"tag 3 with four-byte stereo frames", 3, 2, 4, 16, 9, 12},
        {"8-byte frames with another tag", 2, 2, 8, 32, 0, 0},
        {"16-byte frames with another tag", 0xFFFE, 2, 16, 64, 0, 0},
        {"block align 5", 1, 1, 5, 40, 0, 0},
        {"block align 0", 1, 1, 0, 16, 0, 0},
        {"block align 32", 1, 2, 32, 128, 0, 0},
        {"four channels", 1, 4, 8, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxAudioFiles files;
        const std::string bytes = AudioFileBytes::wave().chunk("fmt ", wavFormat(c.tag, c.channels, 44100, c.blockAlign, c.bits))
                                      .chunk("data", std::string(48, '\0')).bytes();
        EXPECT_EQ(open(files, "k.wav", bytes), static_cast<int>(c.frames));
        if (c.frames) {
            EXPECT_EQ(files.audioFile->sampleType, c.type);
            // The file header takes 12 bytes, the format chunk 8 + 16 and the data chunk's header
            // 8, which makes 44.
            EXPECT_EQ(files.audioFile->dataOffset, 44u);
            EXPECT_EQ(files.audioFile->dataSize, 48u);
            EXPECT_EQ(files.audioFile->bitsPerSample, c.bits);
            EXPECT_EQ(files.audioFile->isMono(), c.type <= 7);
        }
    }
}

TEST_F(AudioFileKindsTest, AnEightByteFrameWithAnotherTagStaysOpenWithoutAType) {
    KxAudioFiles files;
    const std::string bytes = AudioFileBytes::wave().chunk("fmt ", wavFormat(2, 2, 44100, 8, 32)).chunk("data", std::string(48, '\0')).bytes();
    EXPECT_EQ(open(files, "k.wav", bytes), 0);
    // An answer of 0 does not mean that the file was closed. The frame count was already worked
    // out as 48 / 8 = 6, but without a sample type the owner reports nothing to read.
    EXPECT_NE(files.audioFile->fileHandle, nullptr);
    EXPECT_EQ(files.audioFile->sampleType, 0u);
    EXPECT_EQ(files.audioFile->numFrames, 6u);
}

TEST_F(AudioFileKindsTest, AnEmptyDataChunkAnswersZeroWithTheFileOpenAndFieldsSet) {
    KxAudioFiles files;
    const std::string bytes = AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 2, 48000, 4, 16)).chunk("data", "").bytes();
    EXPECT_EQ(open(files, "e.wav", bytes), 0);
    EXPECT_NE(files.audioFile->fileHandle, nullptr);
    EXPECT_EQ(files.audioFile->sampleType, 9u);
    EXPECT_EQ(files.audioFile->samplerate, 48000u);
    float a = 1.0f;
    float* lr[2] = {&a, &a};
    // Reading zero frames counts as success and must not touch the buffers, so the 1.0 stays.
    EXPECT_TRUE(files.audioFile->getData(lr));
    EXPECT_EQ(a, 1.0f);
}

TEST_F(AudioFileKindsTest, WavChunksBetweenFormatAndDataAreSkippedWithTheirPadByte) {
    // These format chunks are 18 and 40 bytes long, and the bytes after the first 16 have to be
    // stepped over by the chunk's own size.
    const std::string fmt18 = wavFormat(1, 1, 44100, 2, 16) + std::string(2, '\0');
    const std::string fmt40 = wavFormat(1, 1, 44100, 2, 16) + std::string(24, '\0');
    for (const std::string& fmt : {fmt18, fmt40}) {
        KxAudioFiles files;
        // "odd" has 3 bytes and a pad byte; the next header follows the pad.
        const std::string bytes = AudioFileBytes::wave().chunk("fmt ", fmt).chunk("odd ", "abc").chunk("LIST", "INFOxxxx")
                                      .chunk("data", std::string("\x01\x00\xFF\x7F", 4)).bytes();
        EXPECT_EQ(open(files, "p.wav", bytes), 2);
        // The samples are the last four bytes of the file. Any miscounted chunk or pad byte before
        // them would shift this offset.
        EXPECT_EQ(files.audioFile->dataOffset, bytes.size() - 4);
    }
}

TEST_F(AudioFileKindsTest, AWavFileIsReadByItsChunksWhateverItsFirstTwelveBytes) {
    std::string bytes = AudioFileBytes::wave().chunk("fmt ", wavFormat(1, 2, 44100, 4, 16)).chunk("data", std::string(8, '\0')).bytes();
    // The replacement is also 12 bytes long, so the first chunk still begins where the reader
    // looks for it.
    bytes.replace(0, 12, "not a riff!!");
    KxAudioFiles files;
    EXPECT_EQ(open(files, "n.wav", bytes), 2);
}

// In an AIFC form the compression code can override what the bit count says: "fl32" turns 32 bits
// into float, and "sowt" clears bigEndian. A plain AIFF ignores such a field, so "ima4" there
// still opens as 16-bit stereo.
TEST_F(AudioFileKindsTest, AiffBitsChannelsAndCompressionGiveTheSampleType) {
    struct Case {
        const char* what;
        const char* form;
        const char* compression;
        unsigned channels, bits;
        unsigned type;  // 0: refused
        unsigned bigEndian;
    };
    const Case cases[] = {
        {"8-bit mono", "AIFF", nullptr, 1, 8, 1, 1},
        {"16-bit stereo", "AIFF", nullptr, 2, 16, 9, 1},
        {"24-bit mono", "AIFF", nullptr, 1, 24, 3, 1},
        {"32-bit stereo", "AIFF", nullptr, 2, 32, 11, 1},
        {"64-bit mono", "AIFF", nullptr, 1, 64, 6, 1},
        {"NONE", "AIFC", "NONE", 2, 16, 9, 1},
        {"sowt", "AIFC", "sowt", 2, 16, 9, 0},
        {"fl32 mono", "AIFC", "fl32", 1, 32, 5, 1},
        {"fl32 stereo", "AIFC", "fl32", 2, 32, 12, 1},
        {"fl64 mono", "AIFC", "fl64", 1, 64, 7, 1},
        {"fl64 stereo", "AIFC", "fl64", 2, 64, 14, 1},
        {"FL32", "AIFC", "FL32", 2, 32, 12, 1},
        {"FL64", "AIFC", "FL64", 1, 64, 7, 1},
        {"ima4", "AIFC", "ima4", 2, 16, 0, 1},
        {"little-endian 24-bit", "AIFC", "42n1", 2, 24, 0, 1},
        {"a compression field in a plain AIFF", "AIFF", "ima4", 2, 16, 9, 1},
        {"20 bits", "AIFF", nullptr, 2, 20, 0, 1},
        {"four channels", "AIFF", nullptr, 4, 16, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxAudioFiles files;
        const std::string bytes = AudioFileBytes::aiff(c.form).chunk("COMM", aiffCommon(c.channels, 2, c.bits, 44100, c.compression))
                                      .chunk("SSND", aiffSound(0, std::string(64, '\0'))).bytes();
        // The 2 frames come from the common chunk, not from the data size. The 64 sound bytes are
        // enough for each accepted case, the largest being 64-bit stereo with 2 x 2 x 8 = 32.
        EXPECT_EQ(open(files, "k.aif", bytes), c.type ? 2 : 0);
        if (c.type) {
            EXPECT_EQ(files.audioFile->sampleType, c.type);
            EXPECT_EQ(files.audioFile->bigEndian, c.bigEndian);
            EXPECT_EQ(files.audioFile->dataSize, 2 * c.channels * c.bits / 8);
            EXPECT_EQ(files.audioFile->samplerate, 44100u);
        } else {
            // A refused AIFF closes its file, unlike the WAV file with 8-byte frames and an
            // unknown tag, which stays open.
            EXPECT_EQ(files.audioFile->fileHandle, nullptr);
        }
    }
}

TEST_F(AudioFileKindsTest, TheSoundDataStartsSixteenBytesAfterItsIdentifierPlusTheOffset) {
    for (std::uint32_t offset : {0u, 4u, 11u}) {
        KxAudioFiles files;
        // A file with nothing but the common chunk ends exactly where the sound chunk's identifier
        // begins in the full one, so its size gives that position.
        const std::string head = AudioFileBytes::aiff().chunk("COMM", aiffCommon(1, 2, 16, 44100)).bytes();
        const std::string bytes = AudioFileBytes::aiff().chunk("COMM", aiffCommon(1, 2, 16, 44100))
                                      .chunk("SSND", aiffSound(offset, std::string("\x40\x00\xC0\x00", 4))).bytes();
        ASSERT_EQ(open(files, "o.aif", bytes), 2);
        // The 16 bytes are the identifier, the chunk size, the offset field and the block size,
        // four bytes each. The offset then skips further bytes before the first sample.
        EXPECT_EQ(files.audioFile->dataOffset, head.size() + 16 + offset);
        float l[2], r[2];
        float* lr[2] = {l, r};
        ASSERT_TRUE(files.audioFile->getData(lr));
        EXPECT_EQ(l[0], 0.5f);
        EXPECT_EQ(l[1], -0.5f);
    }
}

TEST_F(AudioFileKindsTest, AiffOddChunksArePaddedAndALaterCommonChunkWins) {
    KxAudioFiles files;
    // The two common chunks disagree in every field. Had the first one won, the file would give 2
    // frames of type 1 at 8000 Hz. The three-byte chunk between them needs its pad byte skipped
    // for the second to be found.
    const std::string bytes = AudioFileBytes::aiff().chunk("COMM", aiffCommon(1, 2, 8, 8000)).chunk("NAME", "odd")
                                  .chunk("COMM", aiffCommon(2, 1, 16, 22050)).chunk("SSND", aiffSound(0, std::string(4, '\0'))).bytes();
    EXPECT_EQ(open(files, "l.aif", bytes), 1);
    EXPECT_EQ(files.audioFile->sampleType, 9u);
    EXPECT_EQ(files.audioFile->samplerate, 22050u);
}

// The 80-bit form has an exponent biased by 16383, followed by a mantissa whose top bit is set.
// 44100 is 0xAC44 with its top bit at 2^15, hence the exponent 0x400E. 8000 is 0x1F40, shifted
// left by 3 to 0xFA00, with exponent 0x400B.
TEST_F(AudioFileKindsTest, SampleRatesEncodeAndDecodeAsExtendedValues) {
    struct Case {
        unsigned rate;
        std::string ext;
    };
    const Case cases[] = {
        {44100, std::string("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10)},
        {48000, std::string("\x40\x0E\xBB\x80\x00\x00\x00\x00\x00\x00", 10)},
        {96000, std::string("\x40\x0F\xBB\x80\x00\x00\x00\x00\x00\x00", 10)},
        {8000, std::string("\x40\x0B\xFA\x00\x00\x00\x00\x00\x00\x00", 10)},
        {2, std::string("\x40\x00\x80\x00\x00\x00\x00\x00\x00\x00", 10)},
        {(1u << 30) - 1, std::string("\x40\x1C\xFF\xFF\xFF\xFC\x00\x00\x00\x00", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        unsigned char ext[10] = {};
        KxAudioFileAIFF::encodeSamplerate(c.rate, ext);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(ext), 10), c.ext);
        EXPECT_EQ(KxAudioFileAIFF::decodeSamplerate(ext), c.rate);
    }
    unsigned char one[10] = {};
    KxAudioFileAIFF::encodeSamplerate(1, one);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(one), 3), "\x3F\xFF\x80");
    // A rate of 1 is encoded but decodes to 0, and so does 2^30 below. The rates 2 and 2^30 - 1 in
    // the table are the nearest neighbours that survive the round trip.
    EXPECT_EQ(KxAudioFileAIFF::decodeSamplerate(one), 0u);
    unsigned char huge[10] = {};
    KxAudioFileAIFF::encodeSamplerate(1u << 30, huge);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(huge), 10), std::string("\x40\x1D\0\0\0\0\0\0\0\0", 10));
    EXPECT_EQ(KxAudioFileAIFF::decodeSamplerate(huge), 0u);
    // A fraction of a hertz is dropped: 44100.5.
    unsigned char frac[10] = {0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0};
    EXPECT_EQ(KxAudioFileAIFF::decodeSamplerate(frac), 44100u);
}

TEST_F(AudioFileKindsTest, ObjectsStartWithTheirKindsValues) {
    KxAudioFileWAV wav;
    EXPECT_EQ(wav.fileType, 1u);
    EXPECT_EQ(wav.bigEndian, 0u);
    EXPECT_EQ(wav.samplerate, 0u);
    KxAudioFileAIFF aiff;
    EXPECT_EQ(aiff.fileType, 2u);
    EXPECT_EQ(aiff.bigEndian, 1u);
    // The decoder describes 16-bit stereo at 44100 Hz before any file is opened, whereas a new WAV
    // object still has a rate of 0.
    KxAudioFileDecoder decoder;
    EXPECT_EQ(decoder.fileType, 0u);
    EXPECT_EQ(decoder.samplerate, 44100u);
    EXPECT_EQ(decoder.numChannels, 2u);
    EXPECT_EQ(decoder.sampleType, 9u);
    EXPECT_EQ(decoder.bitsPerSample, 16u);
    EXPECT_FALSE(decoder.isMono());
}

TEST_F(AudioFileKindsTest, TheDecoderRefusesWhatItCannotDecodeKeepsTheRequestedRateAndWritesNothing) {
    const std::string path = homeFile("a.mp3");
    kxtest::writeFile(path, std::string(100, '\0'));
    KxAudioFileDecoder decoder;
    EXPECT_EQ(decoder.openFile(path.c_str(), nullptr, 48000.0f), 0u);
    // The object started with 44100, so the requested rate is stored even though the open was
    // refused.
    EXPECT_EQ(decoder.samplerate, 48000u);
    float a = 0.0f;
    float* lr[2] = {&a, &a};
    EXPECT_FALSE(decoder.getData(lr));
    // The decoder kind only reads. Both write calls must fail, and the check below makes sure that
    // the first did not leave a file behind.
    EXPECT_FALSE(decoder.writeFile(homeFile("w.mp3").c_str(), 0, 44100, 9));
    EXPECT_FALSE(decoder.writeHeader(0, 44100, 9));
    EXPECT_FALSE(kxtest::fileExists(homeFile("w.mp3")));
}

} // namespace
