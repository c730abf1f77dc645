// The sample record's loaders and its WAV export: files read at their own rate,
// mono and stereo, refused files leaving the record, the buffer loader's
// callback, and the export's file name held inside its folder.
#include "KxChunk.h"
#include "KxSampleData.h"
#include "KxSampleTestData.h"
#include "KxAudioFileFixtures.h"
#include "KxOddEntries.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace {

using Samples = std::vector<short>;

class SampleDataLoadTest : public kxtest::TempHomeTest {};

// A 16-bit sample s reads as s / 32768 and is stored as that x 32767, truncated.
short stored(short s) { return static_cast<short>(static_cast<float>(s) / 32768.0f * 32767.0f); }

// One record takes the mono file and then the stereo one, so right has to go from null to a buffer
// of its own, and rate, length and markers must follow the second file.
TEST_F(SampleDataLoadTest, AFileKeepsItsRateAndAMonoFileLeavesRightEmptyUntilAStereoOne) {
    const std::string mono = homeFile("mono kick.wav"), stereo = homeFile("wide.wav");
    ASSERT_TRUE(kxtest::writeWav16(mono, {-32768, -300, 300, 16384, 32767}, {}, 48000));
    ASSERT_TRUE(kxtest::writeWav16(stereo, {1, 2, 3}, {-4, -5, -6}, 22050));

    KxSampleData s;
    s.loopStart = 3;
    ASSERT_TRUE(s.load(mono.c_str()));
    EXPECT_EQ(s.right, nullptr);
    EXPECT_EQ(s.frames, 5);
    EXPECT_EQ(s.sampleRate, 48000.0f);
    // 300 / 32768 x 32767 is 299.99 and truncates to 299, so even full scale loses one step: 32767
    // is stored as 32766.
    EXPECT_EQ(kxtest::leftOf(s), (Samples{-32767, -299, 299, 16383, 32766}));
    EXPECT_EQ(s.left[5], s.left[0]);
    EXPECT_EQ(s.path, mono);
    EXPECT_EQ(s.name, "mono kick");
    // Loading puts the loop end at the file's length but keeps a loop start that still fits, here
    // the 3 set before the load.
    EXPECT_EQ(s.loopEnd, 5);
    EXPECT_EQ(s.loopStart, 3);
    // The first rising crossing is at index 2, where 299 follows -299.
    EXPECT_EQ(s.firstZero, 2);
    EXPECT_TRUE(s.loaded);

    ASSERT_TRUE(s.load(stereo.c_str()));
    ASSERT_NE(s.right, nullptr);
    // The same truncation makes 1, 2, 3 into 0, 1, 2, and -4 into -3 on the right.
    EXPECT_EQ(kxtest::leftOf(s), (Samples{stored(1), stored(2), stored(3)}));
    EXPECT_EQ(kxtest::rightOf(s), (Samples{stored(-4), stored(-5), stored(-6)}));
    EXPECT_EQ(s.right[3], s.right[0]);
    EXPECT_EQ(s.sampleRate, 22050.0f);
    // The loop start is held to the shorter sample.
    EXPECT_EQ(s.loopStart, 3);
    EXPECT_EQ(s.loopEnd, 3);
}

// A load may replace the record's buffers, name and path only once the file has proved readable,
// since a refusal must leave all of them in place.
TEST_F(SampleDataLoadTest, AFileThatCannotBeReadLeavesTheRecordAsItWas) {
    const std::string fifo = homeFile("pipe.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(kxtest::writeFile(homeFile("garbage.wav"), "RIFF0000WAVEnothing at all"));
    KxSampleData s;
    kxtest::makeSample(s, {7, 8, 9}, {}, 44100.0f, "kept");
    s.path = "/kept.wav";
    // A load that waited on the pipe would hang the test: it fails it instead.
    kxtest::expectNoWait(
        [&] {
            // The four refusals are a path with no file, a pipe, a RIFF header with no usable
            // chunks and a folder. They share one record, so damage done by one shows in the
            // checks after it.
            for (const std::string& p : {homeFile("missing.wav"), fifo, homeFile("garbage.wav"), home()}) {
                SCOPED_TRACE(p);
                EXPECT_FALSE(s.load(p.c_str()));
                EXPECT_EQ(kxtest::leftOf(s), (Samples{7, 8, 9}));
                EXPECT_EQ(s.name, "kept");
                EXPECT_EQ(s.path, "/kept.wav");
            }
        },
        {fifo});
    EXPECT_FALSE(s.load(nullptr));
}

// The buffer loader takes samples and a rate but no name, so name and path stay as they were set.
TEST_F(SampleDataLoadTest, LoadingBuffersKeepsTheNamesAndCallsTheCallbackWhileLoading) {
    struct Seen {
        int calls = 0;
        bool loading = false;
        int frames = 0;
    } seen;
    KxSampleData s;
    s.name = "named";
    s.path = "/p.wav";
    s.changeUser = &seen;
    // The callback reaches seen through changeUser and notes the record's state at the moment of
    // the call: the new frame count is in place while loading is still raised. Readers that back
    // off on that flag stay out until the callback has returned.
    s.changeCallback = [](KxSampleData* sample, void* user) {
        auto* out = static_cast<Seen*>(user);
        ++out->calls;
        out->loading = sample->loading.load();
        out->frames = sample->frames;
    };
    const Samples l{3, 4, 5};
    ASSERT_TRUE(s.load(l.data(), nullptr, 3, 8000.0f));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.loading);
    EXPECT_EQ(seen.frames, 3);
    EXPECT_FALSE(s.loading.load());
    EXPECT_EQ(s.name, "named");
    EXPECT_EQ(s.path, "/p.wav");
    EXPECT_EQ(s.sampleRate, 8000.0f);
    EXPECT_EQ(s.getPlayPosition(), -1.0f);
    // No frames or no left buffer is refused, and the samples loaded before stay.
    EXPECT_FALSE(s.load(l.data(), nullptr, 0, 8000.0f));
    EXPECT_FALSE(s.load(nullptr, nullptr, 3, 8000.0f));
    EXPECT_EQ(kxtest::leftOf(s), l);
}

// After a clear the loop end can lie past the frames, here 3 with 0 frames, so code that uses the
// markers must check frames first. Name and path become the word "empty", not an empty string.
TEST_F(SampleDataLoadTest, ClearFreesTheDataAndKeepsLoopPointsAndRate) {
    KxSampleData s;
    kxtest::makeSample(s, {1, 2, 3, 4}, {4, 3, 2, 1}, 96000.0f, "c");
    s.loopStart = 1;
    s.loopEnd = 3;
    s.clear();
    EXPECT_EQ(s.left, nullptr);
    EXPECT_EQ(s.right, nullptr);
    EXPECT_EQ(s.frames, 0);
    EXPECT_EQ(s.name, "empty");
    EXPECT_EQ(s.path, "empty");
    EXPECT_EQ(s.loopStart, 1);
    EXPECT_EQ(s.loopEnd, 3);
    EXPECT_EQ(s.sampleRate, 96000.0f);
}

TEST_F(SampleDataLoadTest, SaveWritesTheLeftChannelOnBothSidesOfAWavFile) {
    KxSampleData s;
    kxtest::makeSample(s, {-32768, 16384, 1, 0}, {5, 5, 5, 5}, 48000.0f, "export me");
    // The folder may be given with or without a closing slash. Both calls name the same file, so
    // the second replaces the first.
    EXPECT_EQ(s.save(home().c_str()), 1);
    EXPECT_EQ(s.save((home() + "/").c_str()), 1);
    kxtest::SndfileRead theirs;
    ASSERT_TRUE(kxtest::readWithSndfile(homeFile("export me.wav"), theirs));
    EXPECT_EQ(theirs.channels, 2);
    EXPECT_EQ(theirs.rate, 48000);
    // s / 32768, written x 32767 and truncated: -32767, 16383, 0, 0.
    const std::vector<float> expected{-32767 / 32768.0f, 16383 / 32768.0f, 0.0f, 0.0f};
    EXPECT_EQ(theirs.left, expected);
    // The record's right channel holds 5 throughout, so equal sides in the file show that left was
    // written twice.
    EXPECT_EQ(theirs.right, expected);
    EXPECT_EQ(s.save(homeFile("no such folder").c_str()), 0);
    KxSampleData empty;
    empty.name = "nothing";
    EXPECT_EQ(empty.save(home().c_str()), 0);
    EXPECT_FALSE(kxtest::fileExists(homeFile("nothing.wav")));
}

// The export's name comes from the record, so a separator, a climb to a parent, a leading dot, a
// control character or an empty name must be refused before a path is built from it.
TEST_F(SampleDataLoadTest, SaveWritesNothingForANameThatIsNoPlainFileName) {
    // With these folders in place, "etc/y" and "sub/../z" would lead to places that can be
    // written, so only the check of the name can refuse them.
    kxtest::makeFolders(homeFile("out/etc"));
    kxtest::makeFolders(homeFile("out/sub"));
    for (const char* name : {"../../x", "../x", "/etc/y", "etc/y", "sub/../z", ".hidden", "", "a\\b", "tab\tname"}) {
        SCOPED_TRACE(name);
        KxSampleData s;
        kxtest::makeSample(s, {1, 2}, {}, 44100.0f, name);
        EXPECT_EQ(s.save(homeFile("out").c_str()), 0);
    }
    std::vector<std::string> written;
    // The search starts at home and not at out, so that a file written by "../x", beside out, is
    // found too.
    for (const auto& e : std::filesystem::recursive_directory_iterator(home()))
        if (e.is_regular_file()) written.push_back(e.path().string());
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(written.empty()) << written.front();
}

// Loading a file sets the loop end to its length, 6 here, so read must apply the stored 4 after
// the load or the marker is lost.
TEST_F(SampleDataLoadTest, APathRecordLoadsItsFileAndKeepsItsLoopEnd) {
    const std::string wav = homeFile("ref.wav");
    ASSERT_TRUE(kxtest::writeWav16(wav, {-5, 5, -5, 5, -5, 5}, {}, 44100));
    KxSampleData s;
    ASSERT_TRUE(s.load(wav.c_str()));
    s.loopStart = 1;
    s.loopEnd = 4;
    s.loopOn = true;
    KxChunk chunk;
    kxtest::setWords(chunk, kxtest::recordWords(s));
    KxSampleData back;
    ASSERT_EQ(back.read(chunk, false), 1);
    EXPECT_EQ(back.path, wav);
    EXPECT_EQ(back.name, "ref");
    EXPECT_EQ(back.frames, 6);
    EXPECT_EQ(back.loopStart, 1);
    EXPECT_EQ(back.loopEnd, 4);
    EXPECT_TRUE(back.loopOn);
    // A flag left raised would keep every reader that backs off on it away from the sample.
    EXPECT_FALSE(back.loading.load());
}

} // namespace
