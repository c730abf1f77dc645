// The file at a sample's path changing under a load: replaced, or rewritten in
// place, between the count of its frames and their read; a named pipe where the
// file was. A load reads the file it counted or refuses, and never waits on a pipe.
#include "KxAudioFileDecoder.h"
#include "KxAudioFiles.h"
#include "KxEncodedAudioFixtures.h"
#include "KxSampleLoaders.h"
#include "KxOddEntries.h"
#include "KxSystemInfo.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

using namespace kxtest;

namespace {

// What the count hook does to the file once: the new bytes, written over the old
// file in place (the same file, as cp does) or as a new file renamed over its path.
struct Replacement {
    std::string bytes;
    bool inPlace = false;
};
Replacement* pending = nullptr;

void replaceCountedFile(const char* path)
{
    if (pending == nullptr)
        return;
    const Replacement r = *pending;
    pending = nullptr;
    if (r.inPlace) {
        ASSERT_TRUE(writeFile(path, r.bytes));
        return;
    }
    const std::string fresh = std::string(path) + ".fresh";
    ASSERT_TRUE(writeFile(fresh, r.bytes));
    ASSERT_EQ(std::rename(fresh.c_str(), path), 0);
}

// Installs the hook for one test and takes it away again.
class CountHook {
public:
    CountHook() { KxAudioFileDecoder::afterCount = replaceCountedFile; }
    ~CountHook()
    {
        KxAudioFileDecoder::afterCount = nullptr;
        pending = nullptr;
    }
};

class SampleFileRace : public TempHomeTest {
protected:
    SampleFileRace() : info(1, nullptr, nullptr, nullptr) { info.setSampleRate(44100.0f); }

    // A FLAC sine at amplitude, read back as bytes.
    std::string sineFlac(int frames, int rate, float amplitude)
    {
        EncodedSine sine{encodedFormatFor(".flac")};
        sine.frames = frames;
        sine.rate = rate;
        sine.amplitude = amplitude;
        sine.hz = 441.0;
        const std::string path = homeFile("made.flac");
        EXPECT_TRUE(writeEncodedSine(path, sine));
        return readFile(path);
    }

    KxSystemInfo info;
    CountHook hook;
};

struct RaceCase {
    const char* name;
    int frames;      // of the file counted
    int newFrames;   // of the file the count hook puts in its place
    bool inPlace;
};

const RaceCase kRaces[] = {
    {"replaced by a shorter file", 60000, 600, false},
    {"replaced by a longer file", 6000, 60000, false},
    {"rewritten in place, shorter", 60000, 600, true},
    {"rewritten in place, longer", 6000, 60000, true},
};

// The counted file is a sine at 0.5, its successor one at 0.25. Each loader either
// holds the counted file's frames with its sound to the last of them, or refuses:
// never the successor's frames reported at the counted length, nor cut to it.
TEST_F(SampleFileRace, AFileReplacedBetweenCountAndReadIsReadAsCountedOrRefused)
{
    for (const RaceCase& race : kRaces) {
        const std::string counted = sineFlac(race.frames, 44100, 0.5f);
        const std::string successor = sineFlac(race.newFrames, 44100, 0.25f);
        for (const SampleLoader& loader : sampleLoaders()) {
            SCOPED_TRACE(std::string(race.name) + ", " + loader.name);
            const std::string path = homeFile("sample.flac");
            ASSERT_TRUE(writeFile(path, counted));
            Replacement replacement{successor, race.inPlace};
            pending = &replacement;
            const LoadedSample got = loader.load(path, info);
            EXPECT_EQ(pending, nullptr) << "the file was counted";
            if (got.frames == 0)
                continue;
            EXPECT_EQ(got.frames, static_cast<std::uint64_t>(race.frames));
            EXPECT_NEAR(got.tailPeak, 0.5f, 0.02f) << "the counted file's sound to its last frame";
        }
    }
}

// The file is read converted (48 kHz to 44.1 kHz), so the read delivers fewer frames
// than the count: a rewrite in place is refused; a file renamed over the path
// leaves the counted one to be read whole.
TEST_F(SampleFileRace, AConvertedReadOfAFileChangedAfterItsCountDeliversTheCountedFramesOrFails)
{
    for (const RaceCase& race : kRaces) {
        SCOPED_TRACE(race.name);
        const std::string path = homeFile("sample.flac");
        ASSERT_TRUE(writeFile(path, sineFlac(race.frames, 48000, 0.5f)));
        Replacement replacement{sineFlac(race.newFrames, 48000, 0.25f), race.inPlace};
        pending = &replacement;
        KxAudioFiles files;
        ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), race.frames);
        auto* decoder = static_cast<KxAudioFileDecoder*>(files.audioFile);
        std::vector<float> left(static_cast<std::size_t>(race.frames)), right(left.size());
        float* lr[2] = {left.data(), right.data()};
        const bool read = decoder->getData(lr);
        const double converted = std::ceil(race.frames * 44100.0 / 48000.0);
        EXPECT_EQ(read, !race.inPlace);
        if (read) {
            EXPECT_NEAR(decoder->framesDelivered, converted, 1.0);
        }
    }
}

// A named pipe where a sample is expected: every reader refuses it (the WAV and the
// AIFF reader and the decoder), and so does every loader, none waiting for a
// writer that never comes.
TEST_F(SampleFileRace, ANamedPipeAtTheSamplePathIsRefusedWithoutWaiting)
{
    std::vector<std::string> pipes;
    for (const char* name : {"pipe.wav", "pipe.aif", "pipe.flac"}) {
        pipes.push_back(homeFile(name));
        ASSERT_EQ(mkfifo(pipes.back().c_str(), 0600), 0);
    }
    std::vector<int> openedFrames;
    std::vector<std::uint64_t> loadedFrames;
    expectNoWait(
        [&] {
            for (const std::string& p : pipes) {
                KxAudioFiles files;
                openedFrames.push_back(files.openFile(p.c_str(), nullptr, 44100.0f));
                for (const SampleLoader& loader : sampleLoaders())
                    loadedFrames.push_back(loader.load(p, info).frames);
            }
        },
        pipes);
    EXPECT_EQ(openedFrames, std::vector<int>(3, 0));
    EXPECT_EQ(loadedFrames, std::vector<std::uint64_t>(9, 0));
}

} // namespace
