/*
 * Confronts the WAV and AIFF readers with headers that claim too much, files cut short, chunks
 * beyond 4 GiB and paths that cannot be read. Most tests write the bytes into the home folder,
 * open them through KxAudioFiles and compare the reported frames with what the file can hold. Read
 * buffers are often sized to exactly that count, so a write past them shows under the sanitizers.
 */
#include "KxAudioFileFeed.h"
#include "KxAudioFileFixtures.h"
#include "KxAudioFileWAV.h"
#include "KxAudioFiles.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class AudioFileHostileTest : public kxtest::TempHomeTest {
protected:
    kxtest::AudioFileFeedResult feed(const std::string& bytes) {
        return kxtest::feedAudioFileBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), home());
    }
};

TEST_F(AudioFileHostileTest, HeadersThatClaimTooMuchAreRefusedOrReadOnlyAsFarAsPresent) {
    for (const kxtest::HostileAudioFile& file : kxtest::hostileAudioFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = homeFile(file.name + file.extension);
        kxtest::writeFile(path, file.bytes);
        KxAudioFiles files;
        EXPECT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), static_cast<int>(file.frames));
        // For a refused file the expected count is 0, so this also demands that numFrames was not
        // left at the claimed value.
        EXPECT_LE(files.audioFile->numFrames, file.frames);
        if (file.frames) {
            // Buffers of exactly the reported length: the sanitizer sees any write past them.
            std::vector<float> l(file.frames), r(file.frames);
            float* lr[2] = {l.data(), r.data()};
            EXPECT_TRUE(files.audioFile->getData(lr));
        }
        // The bytes are fed as both kinds whatever their own extension, so each header also meets
        // the reader it was not made for.
        const kxtest::AudioFileFeedResult fed = feed(file.bytes);
        EXPECT_TRUE(fed.framesWithinBytes);
    }
}

TEST_F(AudioFileHostileTest, FilesCutAtEveryHeaderByteNeverReportMoreThanTheyHold) {
    struct Whole {
        std::string name, extension, bytes;
    };
    std::vector<Whole> whole;
    // Mono and stereo files of a layout have the same header: stereo serves both.
    for (const kxtest::SndfileLayout& layout : kxtest::sndfileLayouts()) {
        if (layout.channels != 2) continue;
        const std::string path = homeFile("whole" + layout.extension);
        ASSERT_TRUE(kxtest::writeWithSndfile(path, layout, 4));
        whole.push_back({layout.name, layout.extension, kxtest::readFile(path)});
    }
    {
        // The scope ends before the files are read back, so both owners are destroyed and their
        // files closed by then.
        KxAudioFiles files;
        KxAudioFiles other;
        ASSERT_TRUE(files.writeFile(homeFile("ours.wav").c_str(), 2, 44100, 9));
        ASSERT_TRUE(other.writeFile(homeFile("ours.aif").c_str(), 2, 44100, 9));
    }
    // writeFile leaves only a header for two frames of type 9, 16-bit stereo. The 8 bytes added
    // are those two frames of 4 bytes each.
    whole.push_back({"our wav header", ".wav", kxtest::readFile(homeFile("ours.wav")) + std::string(8, '\x7F')});
    whole.push_back({"our aiff header", ".aif", kxtest::readFile(homeFile("ours.aif")) + std::string(8, '\x7F')});
    for (const Whole& w : whole) {
        SCOPED_TRACE(w.name);
        // The whole file written once, then cut shorter byte by byte.
        const std::string path = homeFile("cut" + w.extension);
        ASSERT_TRUE(kxtest::writeFile(path, w.bytes));
        // Runs from the full size down to 0. The decrement sits in the condition, so the unsigned
        // counter does not wrap inside the loop.
        for (std::size_t cut = w.bytes.size() + 1; cut-- > 0;) {
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
            KxAudioFiles files;
            const int frames = files.openFile(path.c_str(), nullptr, 44100.0f);
            // The frames of a cut file are at most those its data bytes hold.
            const unsigned frameBytes = KxAudioFileBase::bytesPerFrame(files.audioFile->sampleType);
            // A file without a known sample type counts as one byte per frame, so numFrames stays
            // bounded by the file's length even then.
            ASSERT_LE(std::uint64_t{files.audioFile->numFrames} * std::max(frameBytes, 1u), cut) << "cut at " << cut;
            ASSERT_LE(frames, 4) << "cut at " << cut;
            std::vector<float> l(files.audioFile->numFrames), r(files.audioFile->numFrames);
            float* lr[2] = {l.data(), r.data()};
            if (frames) {
                EXPECT_TRUE(files.audioFile->getData(lr)) << "cut at " << cut;
            }
        }
    }
}

TEST_F(AudioFileHostileTest, AFileCutAfterItsHeaderWasReadFailsAfterTheWholeBlocksItHeld) {
    std::string data;
    // Frame i holds i on the left and 0 on the right, so a left sample tells which frame it came
    // from.
    for (int i = 0; i < 2000; ++i) data += kxtest::le16(static_cast<unsigned>(i)) + kxtest::le16(0);
    const std::string path = homeFile("shrinks.wav");
    kxtest::writeFile(path, kxtest::AudioFileBytes::wave().chunk("fmt ", kxtest::wavFormat(1, 2, 44100, 4, 16)).chunk("data", data).bytes());
    KxAudioFiles files;
    ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), 2000);
    // Cut well beyond what the header read can have buffered.
    ASSERT_EQ(truncate(path.c_str(), 44 + 5 * 1024 + 10), 0);
    std::vector<float> l(2000, 9.0f), r(2000, 9.0f);
    float* lr[2] = {l.data(), r.data()};
    EXPECT_FALSE(files.audioFile->getData(lr));
    // The cut leaves 5 x 1024 + 10 data bytes, that is five blocks of 256 frames and a rest. Frame
    // 1279 is therefore the last one delivered, and frame 1280 keeps the 9.0 from before the read
    // although the rest still held two whole frames.
    EXPECT_EQ(l[5 * 256 - 1], static_cast<float>(5 * 256 - 1) * 0x1p-15f);
    EXPECT_EQ(l[5 * 256], 9.0f);
}

// Sparse files: the gaps take no disk space.
TEST_F(AudioFileHostileTest, ChunksBeyondFourGibibytesAreReachedWithSixtyFourBitOffsets) {
    const std::string path = homeFile("far.wav");
    // The next chunk header lies at 20 + 0xFFFFFFF0, which is 2^32 + 4. An offset kept in 32 bits
    // would wrap to 4.
    const std::uint64_t junk = 0xFFFFFFF0u;
    const std::string head = std::string("RIFF", 4) + kxtest::le32(0xFFFFFFFFu) + "WAVE" + "JUNK" + kxtest::le32(static_cast<std::uint32_t>(junk));
    // Dropping the first 12 bytes removes the file header and leaves just the two chunks to put
    // behind the gap.
    const std::string tail = kxtest::AudioFileBytes::wave().chunk("fmt ", kxtest::wavFormat(1, 1, 44100, 2, 16))
                                 .chunk("data", std::string("\x00\x40\x00\xC0", 4)).bytes().substr(12);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(head.data(), 1, head.size(), f);
    ASSERT_EQ(fseeko(f, static_cast<off_t>(20 + junk), SEEK_SET), 0);
    std::fwrite(tail.data(), 1, tail.size(), f);
    ASSERT_EQ(std::fclose(f), 0);

    KxAudioFiles files;
    ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), 2);
    // The format chunk takes 8 + 16 bytes and the data chunk's header another 8.
    EXPECT_EQ(files.audioFile->dataOffset, 20 + junk + 24 + 8);
    float l[2], r[2];
    float* lr[2] = {l, r};
    ASSERT_TRUE(files.audioFile->getData(lr));
    EXPECT_EQ(l[0], 0.5f);
    EXPECT_EQ(l[1], -0.5f);
}

TEST_F(AudioFileHostileTest, MoreFramesThanTheOwnersCountCanSayAreRefused) {
    const std::string path = homeFile("huge.wav");
    kxtest::writeFile(path, kxtest::AudioFileBytes::wave().chunk("fmt ", kxtest::wavFormat(1, 1, 44100, 1, 8))
                                .chunkClaiming("data", 0xFFFFFFFFu, "").bytes());
    // Here truncate lengthens the file, so the claimed 0xFFFFFFFF data bytes, one per frame, are
    // really present and the claim is not what gets refused.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(44 + 0xFFFFFFFFull)), 0);
    KxAudioFileWAV wav;
    // The reader's own result can express this count, but the owner returns an int, which ends at
    // 2^31 - 1. The owner therefore answers 0 and leaves no open handle.
    EXPECT_EQ(wav.openFile(path.c_str(), nullptr, 44100.0f), 0xFFFFFFFFu);
    KxAudioFiles files;
    EXPECT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), 0);
    EXPECT_EQ(files.audioFile->fileHandle, nullptr);
}

TEST_F(AudioFileHostileTest, MissingOrUnreadableFilesGiveZero) {
    KxAudioFiles files;
    EXPECT_EQ(files.openFile(homeFile("none.wav").c_str(), nullptr, 44100.0f), 0);
    EXPECT_EQ(files.audioFile->fileHandle, nullptr);
    EXPECT_EQ(files.openFile(homeFile("none.aif").c_str(), nullptr, 44100.0f), 0);
    EXPECT_EQ(files.openFile(home().c_str(), nullptr, 44100.0f), 0);
    // A folder can often be opened like a file, with only the reads failing, so the WAV reader
    // must treat failed reads as a refusal.
    kxtest::makeFolders(homeFile("folder.wav"));
    EXPECT_EQ(files.openFile(homeFile("folder.wav").c_str(), nullptr, 44100.0f), 0);
}

} // namespace
