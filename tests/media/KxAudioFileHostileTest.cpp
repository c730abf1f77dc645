#include "KxAudioFileFeed.h"
#include "KxAudioFileFixtures.h"
#include "KxAudioFiles.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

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
        EXPECT_LE(files.audioFile->numFrames, file.frames);
        if (file.frames) {
            // Buffers of exactly the reported length: the sanitizer sees any write past them.
            std::vector<float> l(file.frames), r(file.frames);
            float* lr[2] = {l.data(), r.data()};
            EXPECT_TRUE(files.audioFile->getData(lr));
        }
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
        KxAudioFiles files;
        KxAudioFiles other;
        ASSERT_TRUE(files.writeFile(homeFile("ours.wav").c_str(), 2, 44100, 9));
        ASSERT_TRUE(other.writeFile(homeFile("ours.aif").c_str(), 2, 44100, 9));
    }
    whole.push_back({"our wav header", ".wav", kxtest::readFile(homeFile("ours.wav")) + std::string(8, '\x7F')});
    whole.push_back({"our aiff header", ".aif", kxtest::readFile(homeFile("ours.aif")) + std::string(8, '\x7F')});
    for (const Whole& w : whole) {
        SCOPED_TRACE(w.name);
        // The whole file written once, then cut shorter byte by byte.
        const std::string path = homeFile("cut" + w.extension);
        ASSERT_TRUE(kxtest::writeFile(path, w.bytes));
        for (std::size_t cut = w.bytes.size() + 1; cut-- > 0;) {
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
            KxAudioFiles files;
            const int frames = files.openFile(path.c_str(), nullptr, 44100.0f);
            // The frames of a cut file are at most those its data bytes hold.
            const unsigned frameBytes = KxAudioFileBase::bytesPerFrame(files.audioFile->sampleType);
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
    EXPECT_EQ(l[5 * 256 - 1], static_cast<float>(5 * 256 - 1) * 0x1p-15f);
    EXPECT_EQ(l[5 * 256], 9.0f);
}

TEST_F(AudioFileHostileTest, MissingOrUnreadableFilesGiveZero) {
    KxAudioFiles files;
    EXPECT_EQ(files.openFile(homeFile("none.wav").c_str(), nullptr, 44100.0f), 0);
    EXPECT_EQ(files.audioFile->fileHandle, nullptr);
    EXPECT_EQ(files.openFile(homeFile("none.aif").c_str(), nullptr, 44100.0f), 0);
    EXPECT_EQ(files.openFile(home().c_str(), nullptr, 44100.0f), 0);
    kxtest::makeFolders(homeFile("folder.wav"));
    EXPECT_EQ(files.openFile(homeFile("folder.wav").c_str(), nullptr, 44100.0f), 0);
}

} // namespace
