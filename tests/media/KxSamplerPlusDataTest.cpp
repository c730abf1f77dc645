// The analysed sample: what it loads and refuses, the period table and its cache
// beside the sample, the reference record it stores in chunks, and the search for
// a sample that moved.
#include "KxAligned.h"
#include "KxAnalysedSampleFixtures.h"
#include "KxChunk.h"
#include "KxNewFilePermissions.h"
#include "KxOddEntries.h"
#include "KxRegistry.h"
#include "KxSampleReferenceInput.h"
#include "KxSamplerPlusData.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kxtest;

namespace {

// Keeps what one read of a record leaves behind, so a test can check the code and the file lists
// after the chunk itself is gone.
struct ReadOutcome {
    // The code data.read() returned. In the tests here 1 goes with a record that was taken, 0 with
    // a sample that was not found, 2 with a newer version and 3 with a malformed record.
    int result;
    // Full paths of the files the read loaded, from the chunk's userList1.
    std::vector<std::string> loaded;
    // Base names the search could not find, from userList2: a record of lost.wav leaves "lost"
    // here.
    std::vector<std::string> missing;
};

// Feeds the words to data.read() as a chunk of exactly words.size() * 4 bytes, so a length that
// points beyond the words also points beyond the chunk. An empty vector is allowed and stands for
// a record with nothing in it.
ReadOutcome readRecord(KxSamplerPlusData& data, const std::vector<uint32_t>& words)
{
    KxChunk chunk;
    chunk.setBytes(words.data(), words.size() * 4);
    // Has to be set before the read: with the flag off a load adds nothing to userList1, and the
    // lists returned below would tell nothing.
    chunk.collectFileReferences = true;
    const int result = data.read(chunk, false);
    return {result, chunk.userList1, chunk.userList2};
}

// Lets data write its record into a chunk of its own and returns words 0 to pos - 1, which is just
// what was written and not the whole 1024 words of room.
std::vector<uint32_t> writtenWords(KxSamplerPlusData& data)
{
    KxChunk chunk;
    chunk.allocateWords(1024);
    chunk.countOnly = false;
    data.write(chunk);
    return std::vector<uint32_t>(chunk.words, chunk.words + chunk.pos);
}

// Takes the text out of a written record. Word 0 is the magic, word 1 the version, word 2 the
// length in bytes, and the text starts at word 3: "sub/a.wav" has length 9 and reaches into word
// 5. The length is used as it stands, so this is meant for records that write() made and not for
// the damaged ones further down.
std::string storedText(const std::vector<uint32_t>& words)
{
    if (words.size() < 3)
        return {};
    return std::string(reinterpret_cast<const char*>(words.data() + 3), words[2]);
}

// Copies the period table, which has one word for each frame and one more after the last: 9001
// words for 9000 frames. Call it only after a load that made a table, because periodStart is null
// in modes 4 and 5 and after setData().
std::vector<uint32_t> table(const KxSamplerPlusData& d)
{
    return std::vector<uint32_t>(d.periodStart, d.periodStart + d.frames + 1);
}

// Lists a folder without the names that start with a dot, which drops "." and ".." too. A set
// makes comparisons independent of the order readdir() gives, and a folder that cannot be opened
// counts as empty.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.insert(e->d_name);
        closedir(dir);
    }
    return names;
}

// Gives each test a home folder of its own and a way to put samples there. The default period of
// 100 frames is what makes the expected table words multiples of 100.
class AnalysedSample : public TempHomeTest {
protected:
    std::string sample(const std::string& relative, std::size_t frames, unsigned period = 100, int rate = 44100)
    {
        const std::string path = homeFile(relative);
        // EXPECT and not ASSERT, since a gtest ASSERT can only stand in a function that returns
        // void. A failed write is reported here and the test goes on.
        EXPECT_TRUE(writeFloatAudio(path, periodicWave(frames, period), rate));
        return path;
    }
};

} // namespace

TEST(YinAnalysis, SizesAt44100)
{
    // The block is twice the window, 2 * 608 = 1216 frames. The tests below lean on these numbers:
    // three blocks, 3648 frames, are still too short for a file, and the last run of a table
    // starts where less than one block is left.
    const KxYinSizes s = yinSizesFor(44100.0f);
    EXPECT_EQ(s.window, 608u);
    EXPECT_EQ(s.block, 1216u);
    EXPECT_EQ(s.shortestLag, 30u);
    EXPECT_NEAR(s.silence, 13.0f, 1e-4f);
}

TEST(YinAnalysis, ConstantSignalIsOneUnpitchedRunStartingAt0)
{
    std::vector<float> x(20000, 0.25f);
    // One word more than there are samples, filled with a value no index here can have, so that a
    // write past the last frame would show.
    std::vector<uint32_t> out(x.size() + 1, 0xFFFFFFFFu);
    doYinAnalyse(x.data(), out.data(), x.size(), 0, 44100.0f);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(out[i], 0u) << i;
    EXPECT_EQ(out[x.size()], 0xFFFFFFFFu) << "the analysis writes only below frames";
}

TEST(YinAnalysis, PeriodicSignalGivesRunsOfItsPeriodEachHoldingItsFirstIndex)
{
    // The analysis takes a non-const pointer, hence the casts below. Each run of equal words is
    // one period, and its words hold the index at which the run starts: with period 50 the words
    // 50 to 99 hold 50.
    for (unsigned period : {50u, 100u, 441u}) {
        const std::vector<float> x = periodicWave(30000, period);
        std::vector<uint32_t> out(x.size(), 0xFFFFFFFFu);
        doYinAnalyse(const_cast<float*>(x.data()), out.data(), x.size(), 0, 44100.0f);
        std::size_t runStart = 0;
        std::vector<std::size_t> lengths;
        for (std::size_t i = 1; i <= x.size(); ++i) {
            // Going up to i == x.size() closes the last run as well. The size is tested first, so
            // out is never read past its end.
            if (i == x.size() || out[i] != out[runStart]) {
                EXPECT_EQ(out[runStart], runStart) << "period " << period << " run at " << runStart;
                lengths.push_back(i - runStart);
                runStart = i;
            }
        }
        ASSERT_GT(lengths.size(), 10u);
        // The last run is left out because it also covers the tail in which no further period is
        // looked for, so it may be longer than a period.
        for (std::size_t r = 0; r + 1 < lengths.size(); ++r)
            EXPECT_EQ(lengths[r], period) << "period " << period << " run " << r;
        EXPECT_GE(lengths.back(), period) << "the tail holds the last start";
    }
}

TEST(YinAnalysis, EveryWordBelowFramesIsSetInEachFullMode)
{
    std::vector<float> x = periodicWave(12000, 120);
    // Silence in the middle and noise at the end give unpitched runs.
    for (std::size_t i = 4000; i < 6000; ++i)
        x[i] = 0.0f;
    uint32_t seed = 7;
    for (std::size_t i = 9000; i < x.size(); ++i) {
        // A fixed generator, so each run of the test sees the same noise. The product wraps at 32
        // bits; the upper 24 bits divided by 2^24 give a value from 0 up to but not including 1,
        // and taking 0.5 off centres it around 0.
        seed = seed * 1664525u + 1013904223u;
        x[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    for (unsigned mode : {0u, 2u, 3u}) {
        // The fill is larger than any index, so a word the analysis skipped fails the check below
        // just as a wrong index would.
        std::vector<uint32_t> out(x.size(), 0xFFFFFFFFu);
        doYinAnalyse(x.data(), out.data(), x.size(), mode, 44100.0f);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_LT(out[i], x.size()) << "mode " << mode << " word " << i;
    }
}

// Compares mode 2 with the plain table of mode 0. The starts found in mode 0 share the whole
// length evenly in mode 2, no matter where in the sample they lie.
TEST(YinAnalysis, SpreadModeHandsEachStartAnEvenShare)
{
    const std::vector<float> x = periodicWave(10000, 100);
    std::vector<uint32_t> plain(x.size()), spread(x.size());
    doYinAnalyse(const_cast<float*>(x.data()), plain.data(), x.size(), 0, 44100.0f);
    doYinAnalyse(const_cast<float*>(x.data()), spread.data(), x.size(), 2, 44100.0f);
    std::vector<uint32_t> starts;
    // A word that equals its own index marks the first frame of a run, so this collects the run
    // starts in rising order.
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (i == plain[i] && (starts.empty() || starts.back() != i))
            starts.push_back(plain[i]);
    starts.pop_back();  // the tail is no period start
    // With the tail rule of the 9000-frame table test, 10000 frames have their tail at 8800, which
    // leaves the 88 starts 0 to 8700 and a share of 10000 / 88 = 113 words. Words 0 to 112 then
    // hold 0, words 113 to 226 hold 100, and word 227 is the first to hold 200.
    const std::size_t q = x.size() / starts.size();
    for (std::size_t i = 0; i < q; ++i)
        ASSERT_EQ(spread[i], 0u);
    EXPECT_EQ(spread[q], starts[1]);
    EXPECT_EQ(spread[q + q], starts[1]);
    EXPECT_EQ(spread[q + q + 1], starts[2]);
}

TEST(YinAnalysis, TooShortOrRatelessInputWritesNothingOutOfRange)
{
    // Exactly one block at 44100 Hz, too little to find a period in, so the whole output becomes
    // one run starting at 0.
    std::vector<float> x(1216, 0.5f);
    std::vector<uint32_t> out(x.size(), 0xFFFFFFFFu);
    doYinAnalyse(x.data(), out.data(), x.size(), 0, 44100.0f);
    for (uint32_t w : out)
        EXPECT_EQ(w, 0u);
    // Filled once for the four rates together. A rate may leave the words alone or clear them, but
    // an index above 7 would mean that it had analysed something.
    std::fill(out.begin(), out.end(), 7u);
    for (float rate : {0.0f, -1.0f, NAN, 1.0f})
        doYinAnalyse(x.data(), out.data(), x.size(), 3, rate);
    for (uint32_t w : out)
        EXPECT_LE(w, 7u);
}

TEST_F(AnalysedSample, At44100A3648FrameFileIsRefusedAnd3649Accepted)
{
    KxSamplerPlusData data;
    // 3648 is 3 * 1216, three blocks at 44100 Hz. A file must be longer than that, so one more
    // frame below is enough. The refused load leaves no buffer and no frames, yet the name is
    // already that of the file.
    EXPECT_FALSE(data.loadFile(sample("short.wav", 3648).c_str(), false, nullptr));
    EXPECT_FALSE(data.ready.load());
    EXPECT_EQ(data.left, nullptr);
    EXPECT_EQ(data.frames, 0u);
    EXPECT_EQ(std::string(data.getPresetNamePtr()), "short") << "refused without a marker";

    ASSERT_TRUE(data.loadFile(sample("long.wav", 3649).c_str(), false, nullptr));
    EXPECT_TRUE(data.ready.load());
    EXPECT_EQ(data.frames, 3649u);
    EXPECT_EQ(data.playStart, 0u);
    // playEnd is exclusive: it lies one past the last frame, so the difference is the full length.
    EXPECT_EQ(data.playEnd - data.playStart, 3649u);
    EXPECT_EQ(data.sampleRate, 44100u);
    EXPECT_EQ(data.right, data.left) << "a mono file shares its channel";
    EXPECT_EQ(std::string(data.getPresetNamePtr()), "long");
}

TEST_F(AnalysedSample, HeaderRatesOfZeroOrOneHertzAreRefused)
{
    // 7999 and 768001 lie just outside what is taken. The rate comes from the file's header, and a
    // refusal must come before the analysis: there is no table and no cache file afterwards.
    for (uint32_t rate : {0u, 1u, 7999u, 768001u}) {
        const std::string path = homeFile("rate" + std::to_string(rate) + ".wav");
        ASSERT_TRUE(writeFile(path, wavClaimingRate(20000, rate)));
        KxSamplerPlusData data;
        EXPECT_FALSE(data.loadFile(path.c_str(), false, nullptr)) << rate;
        EXPECT_FALSE(data.ready.load()) << rate;
        EXPECT_EQ(data.periodStart, nullptr) << rate;
        EXPECT_FALSE(fileExists(homeFile("rate" + std::to_string(rate) + ".kxaf"))) << rate;
    }
    KxSamplerPlusData data;
    ASSERT_TRUE(writeFile(homeFile("low.wav"), wavClaimingRate(300, 8000)));
    EXPECT_TRUE(data.loadFile(homeFile("low.wav").c_str(), false, nullptr)) << "8000 Hz is the lowest rate taken";
}

TEST_F(AnalysedSample, MissingFileSaysNotFound)
{
    KxSamplerPlusData data;
    EXPECT_FALSE(data.loadFile(homeFile("nowhere/gone.wav").c_str(), false, nullptr));
    // The name shown is the base name alone, without folders or extension, after the "not found:"
    // marker.
    EXPECT_EQ(std::string(data.getPresetNamePtr()), "not found:gone");
    EXPECT_FALSE(data.loadFile("", false, nullptr));
    EXPECT_FALSE(data.loadFile(nullptr, false, nullptr));
    // A folder whose name ends in .wav is treated like a missing file.
    makeFolders(homeFile("folder.wav"));
    EXPECT_FALSE(data.loadFile(homeFile("folder.wav").c_str(), false, nullptr));
    EXPECT_EQ(std::string(data.getPresetNamePtr()), "not found:folder");
}

TEST_F(AnalysedSample, EveryWordOfTheTableIsSetAndAConstantSignalGivesAll0)
{
    const std::string path = homeFile("flat.wav");
    ASSERT_TRUE(writeFloatAudio(path, std::vector<float>(9000, 0.3f), 44100));
    KxSamplerPlusData data;
    ASSERT_TRUE(data.loadFile(path.c_str(), false, nullptr));
    ASSERT_NE(data.periodStart, nullptr);
    for (uint32_t w : table(data))
        ASSERT_EQ(w, 0u);

    KxSamplerPlusData wave;
    ASSERT_TRUE(wave.loadFile(sample("wave.wav", 9000).c_str(), false, nullptr));
    const std::vector<uint32_t> words = table(wave);
    EXPECT_EQ(words.back(), 0u) << "the word past the last frame is 0";
    // Periods of 100 until less than a block (1216) is left; the tail holds its start.
    const std::size_t tail = 7800;
    // Each word holds the start of its period until the tail: word 257 holds 200. At 7700 there
    // are 1300 frames left, enough for a block of 1216, but at 7800 only 1200, so words 7800 to
    // 8999 all hold 7800.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        ASSERT_EQ(words[i], std::min(i - i % 100, tail)) << i;
}

TEST_F(AnalysedSample, TheCacheIsWrittenBesideTheSampleAndReadOnTheSecondLoad)
{
    const std::string path = sample("kit/wave.wav", 9000);
    KxSamplerPlusData first;
    ASSERT_TRUE(first.loadFile(path.c_str(), false, nullptr));
    const std::string cache = homeFile("kit/wave.kxaf");
    const std::string bytes = readFile(cache);
    // The cache has no header: it is the table as it lies in memory, 9001 words or 36004 bytes.
    ASSERT_EQ(bytes.size(), 9001u * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), first.periodStart, bytes.size()), 0);
    EXPECT_EQ(namesIn(homeFile("kit")), (std::set<std::string>{"wave.kxaf", "wave.wav"}))
        << "no temporary file is left behind";

    // A cache that differs from what the analysis gives shows which one was used.
    std::vector<uint32_t> marked(9001, 5u);
    // The size is right and 5 is no larger than the frame count, so this passes as a cache. Had
    // the second load analysed the wave, its table would hold multiples of 100.
    ASSERT_TRUE(writeFile(cache, std::string(reinterpret_cast<const char*>(marked.data()), marked.size() * 4)));
    KxSamplerPlusData second;
    ASSERT_TRUE(second.loadFile(path.c_str(), false, nullptr));
    EXPECT_EQ(table(second), marked);
}

TEST_F(AnalysedSample, ACacheOfAnotherSizeOrWithAWordBeyondTheFramesIsRecomputed)
{
    const std::string path = sample("wave.wav", 9000);
    KxSamplerPlusData fresh;
    ASSERT_TRUE(fresh.loadFile(path.c_str(), false, nullptr));
    const std::vector<uint32_t> computed = table(fresh);
    const std::string cache = homeFile("wave.kxaf");

    std::vector<uint32_t> beyond(9001, 3u);
    // One above the 9000 frames and so no possible index. A single such word is enough to have the
    // whole cache refused.
    beyond[4000] = 9001;
    std::vector<uint32_t> atEnd(9001, 3u);
    // The limit itself still counts as valid, which the last case shows: the check is "not above
    // frames" and not "below frames".
    atEnd[4000] = 9000;
    const std::string good(reinterpret_cast<const char*>(beyond.data()), beyond.size() * 4);
    struct Case {
        const char* name;
        std::string bytes;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"one word short", good.substr(0, good.size() - 4), false},
        {"one word more", good + std::string(4, '\0'), false},
        {"one byte more", good + std::string(1, '\0'), false},
        {"empty", std::string(), false},
        {"a word above frames", good, false},
        {"a word equal to frames", std::string(reinterpret_cast<const char*>(atEnd.data()), atEnd.size() * 4), true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(cache, c.bytes));
        KxSamplerPlusData data;
        ASSERT_TRUE(data.loadFile(path.c_str(), false, nullptr)) << c.name;
        if (c.taken) {
            EXPECT_EQ(table(data), atEnd) << c.name;
        } else {
            // A refused cache is no reason to refuse the sample. The table is computed again and
            // written over the bad file, which has its 36004 bytes back afterwards.
            EXPECT_EQ(table(data), computed) << c.name;
            EXPECT_EQ(readFile(cache).size(), 9001u * 4) << c.name << ": the cache is written anew";
        }
    }
}

// A sample's folder comes from others (a pack, an archive, a shared drive): whatever
// stands at its cache's name that is no regular file of its own (a link to one of the
// user's files, a dangling link, a folder, a pipe) stays exactly as it was, nothing is
// made where a link leads, and the sample loads with its analysis kept in memory.
TEST_F(AnalysedSample, WhatStandsAtTheCacheNameBesidesARegularFileStaysAndTheSampleLoads)
{
    // The same wave in another folder gives the table to compare with, and its cache lands in that
    // folder, so the name in pack is still free for the cases.
    KxSamplerPlusData reference;
    ASSERT_TRUE(reference.loadFile(sample("reference/kick.wav", 9000).c_str(), false, nullptr));
    const std::vector<uint32_t> computed = table(reference);
    const std::string path = sample("pack/kick.wav", 9000);
    const std::string cache = homeFile("pack/kick.kxaf");
    // Lives outside the cases so that the last one can fill it and the loop can ask it for
    // readers. It is null in the other cases.
    std::unique_ptr<FifoWatch> pipe;
    struct Case {
        const char* name;
        std::function<bool()> plant;
    };
    const Case cases[] = {
        {"a link to a file elsewhere", [&] { return symlink("../mydocs/thesis.txt", cache.c_str()) == 0; }},
        {"a dangling link", [&] { return symlink("../mydocs/made.kxaf", cache.c_str()) == 0; }},
        {"a folder", [&] { return mkdir(cache.c_str(), 0755) == 0; }},
        {"a pipe",
         [&] {
             pipe = std::make_unique<FifoWatch>(cache);
             return pipe->created();
         }},
    };
    // What stands at the cache's name and in the user's folder, told so that a change shows.
    const auto state = [&] {
        // lstat() and readlink() look at the entry itself and follow no link, and neither opens
        // it, so taking the state cannot count as a reader of the pipe.
        struct stat st {};
        std::string seen = lstat(cache.c_str(), &st) == 0 ? std::to_string(st.st_mode & S_IFMT) : "none";
        char link[256] = {};
        // readlink() adds no terminator. The zeroed buffer and the one byte held back supply it.
        // On anything but a link the call fails and nothing is added.
        if (readlink(cache.c_str(), link, sizeof link - 1) > 0)
            seen += std::string(" -> ") + link;
        // Names and contents of the user's folder are part of the state, so a file made through
        // the dangling link shows up just as a changed thesis does.
        for (const std::string& name : namesIn(homeFile("mydocs")))
            seen += "; " + name + ": " + readFile(homeFile("mydocs/" + name));
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(homeFile("mydocs/thesis.txt"), "my thesis"));
        ASSERT_TRUE(c.plant());
        const std::string before = state();
        KxSamplerPlusData data;
        ASSERT_TRUE(data.loadFile(path.c_str(), false, nullptr));
        EXPECT_TRUE(data.ready.load());
        EXPECT_EQ(table(data), computed);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(namesIn(homeFile("pack")), (std::set<std::string>{"kick.kxaf", "kick.wav"}));
        if (pipe) {
            // Opening a pipe to read can block until a writer comes, so the load has to tell what
            // the entry is without opening it.
            EXPECT_EQ(pipe->readersSeen(), 0);
        }
        // Back to null before the entry goes, so that the next case starts without a watch.
        // remove_all() deletes a link and not its target, which is why mydocs is cleared on its
        // own.
        pipe.reset();
        std::filesystem::remove_all(cache);
        std::filesystem::remove_all(homeFile("mydocs"));
    }
}

// The cache is a new file in the sample's folder like any other: it gets what the system
// gives a file made there plainly, whether the folder's default ACL or the umask decides.
TEST_F(AnalysedSample, TheCacheGetsThePermissionsTheSystemGivesAFileMadeInTheSamplesFolder)
{
    const auto folderFor = [this](int index) { return homeFile("kit-" + std::to_string(index)); };
    // Calls the lambda once for each setting with a prepared folder and the permissions a plainly
    // made file got there. The load runs inside that call, while the setting holds. An ASSERT that
    // fails leaves only the lambda, so the remaining settings are still tried.
    forEachNewFileSetting(folderFor, [](const std::string& folder, const Permissions& system) {
        ASSERT_TRUE(writeFloatAudio(folder + "/wave.wav", periodicWave(9000, 100), 44100));
        KxSamplerPlusData data;
        ASSERT_TRUE(data.loadFile((folder + "/wave.wav").c_str(), false, nullptr));
        EXPECT_EQ(describe(permissionsOf(folder + "/wave.kxaf")), describe(system));
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"wave.kxaf", "wave.wav"}));
    });
}

TEST_F(AnalysedSample, ASampleWhoseNameIsNoPlainNameGetsNoCache)
{
    // Without its extension this name is just ".", from which no cache name is made.
    // cachePathFor() answers with an empty path and the sample loads all the same.
    const std::string path = homeFile("..wav");
    ASSERT_TRUE(writeFloatAudio(path, periodicWave(9000, 100), 44100));
    KxSamplerPlusData data;
    ASSERT_TRUE(data.loadFile(path.c_str(), false, nullptr));
    EXPECT_EQ(KxSamplerPlusData::cachePathFor(path, "."), "");
    EXPECT_FALSE(fileExists(homeFile("..kxaf")));
}

TEST_F(AnalysedSample, ModesFourAndFiveMakeNoTableAndTakeShortFiles)
{
    for (int mode : {4, 5}) {
        KxSamplerPlusData data;
        // Must be set before the load, which decides by it. The 500 frames would be far too few in
        // the default mode.
        data.analysisMode = mode;
        ASSERT_TRUE(data.loadFile(sample("tiny.wav", 500).c_str(), false, nullptr)) << mode;
        EXPECT_EQ(data.periodStart, nullptr);
        EXPECT_FALSE(fileExists(homeFile("tiny.kxaf")));
    }
}

TEST_F(AnalysedSample, SixteenBitCopiesFollowTheSample)
{
    const std::string path = homeFile("st.wav");
    std::vector<float> l = {0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 0.25f};
    l.resize(4000, 0.1f);
    std::vector<float> r(4000, -0.2f);
    ASSERT_TRUE(writeFloatAudio(path, l, 44100, &r));
    KxSamplerPlusData data;
    ASSERT_TRUE(data.loadFile(path.c_str(), true, nullptr));
    ASSERT_NE(data.left16, nullptr);
    ASSERT_NE(data.right, data.left);
    // Each value is clamped to the range -1 to 1, multiplied by 32767 and cut towards zero: 0.5
    // gives 16383.5 and so 16383, 0.25 gives 8191.75 and so 8191, and 1.5 ends at 32767.
    const std::vector<int16_t> expected = {16383, -16383, 32767, -32767, 32767, -32767, 8191};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(data.left16[i], expected[i]) << i;
    EXPECT_EQ(data.right16[0], -6553);
    // The 16-bit buffers hold one sample more than there are frames, and it is 0. Index 4000 is
    // that extra one here.
    EXPECT_EQ(data.left16[4000], 0);
    EXPECT_EQ(data.right16[4000], 0);
}

TEST(KxSamplerPlusDataConversion, Float32ToInt16SaturatesAndTruncates)
{
    float l[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f, NAN, INFINITY, -INFINITY, 1e-5f, -0.99999f};
    float r[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    // The lowest result is -32767 and not -32768, so both directions are equal. NaN comes out as
    // 32767, and -0.99999 gives -32766.67, which is cut to -32766.
    const short expected[] = {0, 16383, -16383, 32767, -32767, 32767, -32767, 32767, 32767, -32767, 0, -32766};
    short ol[12] = {}, orr[12] = {};
    short* out[2] = {ol, orr};
    float* in[2] = {l, r};
    KxSamplerPlusData::Float32_To_Int16(out, in, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ol[i], expected[i]) << i;
        EXPECT_EQ(orr[i], 3276) << i;
    }
}

TEST_F(AnalysedSample, AnInactiveLoadOnlyTakesTheSizeAndTellsTheOwner)
{
    int told = 0;
    // The hook is a plain function with a pointer handed back to it, here the counter. It is
    // declared before data and so outlives it.
    KxSamplerPlusNotify hook{[](void* n) { ++*static_cast<int*>(n); }, &told};
    KxSamplerPlusData data;
    data.notify = &hook;
    data.active = false;
    // While switched off a load counts as successful and tells the owner, but only the frame count
    // and the path are kept. There are no buffers, no table and no cache.
    ASSERT_TRUE(data.loadFile(sample("wave.wav", 9000).c_str(), false, nullptr));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(data.frames, 9000u);
    EXPECT_FALSE(data.ready.load());
    EXPECT_EQ(data.left, nullptr);
    EXPECT_FALSE(fileExists(homeFile("wave.kxaf")));

    // Switching on loads the file from the path kept before, so the owner is told a second time.
    // Switching off drops buffers and frames but not the path.
    data.setActive(true);
    EXPECT_TRUE(data.ready.load());
    EXPECT_EQ(told, 2);
    EXPECT_NE(data.periodStart, nullptr);
    data.setActive(false);
    EXPECT_FALSE(data.ready.load());
    EXPECT_EQ(data.left, nullptr);
    EXPECT_EQ(data.frames, 0u);
    EXPECT_EQ(data.path, homeFile("wave.wav")) << "the path stays for a later switch on";
}

TEST_F(AnalysedSample, SetDataAdoptsBuffersWithoutTableAndResetsTheGrains)
{
    int told = 0;
    KxSamplerPlusNotify hook{[](void* n) { ++*static_cast<int*>(n); }, &told};
    KxSamplerPlusData data;
    data.init(2);
    data.notify = &hook;
    ASSERT_TRUE(data.loadFile(sample("wave.wav", 9000).c_str(), true, nullptr));
    // Dirties a grain and a countdown on purpose, since otherwise the reset that setData() makes
    // could not be told from their first state.
    data.grains[3].active = true;
    data.grainCountdown[1] = 99;

    // The buffers have to come from the aligned allocator because data takes them over: once
    // setData() has accepted them the caller must not free them.
    float* l = KxAlocAlignedFloat(1000);
    float* r = KxAlocAlignedFloat(1000);
    std::fill_n(l, 1000, 0.5f);
    std::fill_n(r, 1000, -0.5f);
    data.setData(l, r, 1000, 48000);
    EXPECT_TRUE(data.ready.load());
    EXPECT_EQ(told, 2);
    EXPECT_EQ(data.left, l);
    EXPECT_EQ(data.right, r);
    EXPECT_EQ(data.frames, 1000u);
    EXPECT_EQ(data.playEnd, 1000u);
    EXPECT_EQ(data.sampleRate, 48000u);
    EXPECT_EQ(data.periodStart, nullptr);
    EXPECT_EQ(data.left16, nullptr);
    for (int g = 0; g < 32; ++g) {
        EXPECT_FALSE(data.grains[g].active) << g;
        // The grains hold pointers of their own into the sample, so each has to be moved to the
        // new buffer. One that was left behind would read the memory of the old sample.
        EXPECT_EQ(data.grains[g].left, l) << g;
        EXPECT_EQ(data.grains[g].sampleLength, 1000) << g;
        EXPECT_EQ(data.grains[g].window.table, KxDSPWindow::sharedTable(kKxWindowSine)) << g;
    }
    EXPECT_EQ(data.grainCountdown[1], 0);

    // Handing the same buffers in again keeps them.
    data.setData(l, r, 500, 48000);
    EXPECT_EQ(data.left, l);
    // Index 999 lies beyond the new length of 500, so the value shows that the buffer handed in
    // again was neither freed nor cleared.
    EXPECT_EQ(l[999], 0.5f);
    data.setData(nullptr, nullptr, 0, 44100);
    EXPECT_FALSE(data.ready.load());
    EXPECT_EQ(data.left, nullptr);
}

TEST_F(AnalysedSample, ALoaderGivesUpAfter2000MsWhileThePlayerHoldsOnAndTheOldDataStay)
{
    KxSamplerPlusData data;
    ASSERT_TRUE(data.loadFile(sample("a.wav", 9000).c_str(), false, nullptr));
    float* const before = data.left;
    // Plays the part of a player inside a render call. The loader must not swap buffers while this
    // is set, so the next load waits, gives up and returns false without touching data, frames or
    // path.
    data.inUse.store(true);  // a render call that never ends
    EXPECT_FALSE(data.loadFile(sample("b.wav", 5000).c_str(), false, nullptr));
    EXPECT_EQ(data.left, before);
    EXPECT_EQ(data.frames, 9000u);
    EXPECT_EQ(data.path, homeFile("a.wav"));
    EXPECT_TRUE(data.ready.load()) << "the old data stay playable";
    data.inUse.store(false);
    // The same file loads as soon as the flag is down, so the attempt that gave up left nothing
    // locked.
    ASSERT_TRUE(data.loadFile(homeFile("b.wav").c_str(), false, nullptr));
    EXPECT_EQ(data.frames, 5000u);
}

TEST_F(AnalysedSample, ALoadedFileIsListedWhenTheChunkCollectsReferences)
{
    KxChunk chunk;
    KxSamplerPlusData data;
    ASSERT_TRUE(data.loadFile(sample("a.wav", 9000).c_str(), false, &chunk));
    // A chunk alone is not enough: with collectFileReferences off the load leaves its lists empty.
    EXPECT_TRUE(chunk.userList1.empty());
    chunk.collectFileReferences = true;
    ASSERT_TRUE(data.loadFile(homeFile("a.wav").c_str(), false, &chunk));
    EXPECT_EQ(chunk.userList1, std::vector<std::string>{homeFile("a.wav")});
}

// --- the reference record ---

TEST_F(AnalysedSample, TheRecordStoresAPathUnderTheContentSamplesFolderRelatively)
{
    setkeyvalue("contentpath", homeFile("content").c_str());
    struct Case {
        std::string path;
        std::string stored;
    };
    // Only a prefix at the very start of the path is cut. The second path has the content folder
    // in its middle and must be stored whole, or it would lead to another file when read back.
    const std::vector<Case> cases = {
        {homeFile("content/Samples/sub/a.wav"), "sub/a.wav"},
        {homeFile("x") + homeFile("content/Samples/sub/a.wav"), homeFile("x") + homeFile("content/Samples/sub/a.wav")},
        {homeFile("elsewhere/a.wav"), homeFile("elsewhere/a.wav")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFloatAudio(c.path, periodicWave(4000, 100), 44100));
        KxSamplerPlusData data;
        ASSERT_TRUE(data.loadFile(c.path.c_str(), false, nullptr));
        const std::vector<uint32_t> words = writtenWords(data);
        ASSERT_GE(words.size(), 3u);
        EXPECT_EQ(words[0], 0x736D7070u);
        EXPECT_EQ(words[1], 2u);
        EXPECT_EQ(storedText(words), c.stored) << c.path;
    }
    // A separator at the end of the setting makes no difference to the prefix.
    setkeyvalue("contentpath", (homeFile("content") + "/").c_str());
    EXPECT_EQ(KxSamplerPlusData::storedPath(homeFile("content/Samples/b.wav")), "b.wav");
    setkeyvalue("contentpath", "");
    EXPECT_EQ(KxSamplerPlusData::samplesPrefix(), "Samples/");
    EXPECT_EQ(KxSamplerPlusData::storedPath("Samples/c.wav"), "c.wav");

    // Data without a file store the word "empty" in place of a path. Reading such a record gives 1
    // and leaves the reader as it was.
    KxSamplerPlusData empty;
    EXPECT_EQ(storedText(writtenWords(empty)), "empty");
}

TEST_F(AnalysedSample, ARecordReadsBackTheSampleItStored)
{
    setkeyvalue("contentpath", homeFile("content").c_str());
    const std::string path = sample("content/Samples/sub/a.wav", 9000);
    KxSamplerPlusData writer;
    ASSERT_TRUE(writer.loadFile(path.c_str(), false, nullptr));
    KxSamplerPlusData reader;
    // The record holds only "sub/a.wav", so the reader finds the file through contentpath, which
    // must still be set. Its path and the list entry are full paths again.
    const ReadOutcome outcome = readRecord(reader, writtenWords(writer));
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(reader.path, path);
    EXPECT_TRUE(reader.ready.load());
    EXPECT_EQ(outcome.loaded, std::vector<std::string>{path});
}

TEST_F(AnalysedSample, BadRecordsGiveTheirCodesAndChangeNothing)
{
    KxSamplerPlusData data;
    ASSERT_TRUE(data.loadFile(sample("a.wav", 9000).c_str(), false, nullptr));
    std::vector<uint32_t> cut = kxsampleref::record("a.wav");
    // Keeps the magic and the version but drops the length and the text.
    cut.resize(2);
    std::vector<uint32_t> overlong = kxsampleref::record("a.wav");
    // Claims 4000 bytes of text, far more than follow in the chunk.
    overlong[2] = 4000;
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        int result;
    };
    const std::vector<Case> cases = {
        {"wrong magic", kxsampleref::record("a.wav", 2, 0x12345678u), 3},
        {"newer version", kxsampleref::record("a.wav", 3), 2},
        {"no string", cut, 3},
        {"string past the end", overlong, 3},
        {"empty string", kxsampleref::record(""), 3},
        {"nothing at all", {}, 3},
        {"magic only", {0x736D7070u}, 3},
        {"empty", kxsampleref::record("empty"), 1},
    };
    // One data object goes through all cases, so each record has to leave the sample loaded before
    // the loop in place and playable.
    for (const Case& c : cases) {
        EXPECT_EQ(readRecord(data, c.words).result, c.result) << c.name;
        EXPECT_EQ(data.path, homeFile("a.wav")) << c.name;
        EXPECT_TRUE(data.ready.load()) << c.name;
    }
}

TEST_F(AnalysedSample, MovedSamplesAreFoundUnderSamplesWavetablesAndNoisesPathInThatOrder)
{
    setkeyvalue("contentpath", homeFile("content").c_str());
    setkeyvalue("SamplesPath", (homeFile("samples") + "/").c_str());
    setkeyvalue("WavetablesPath", homeFile("tables").c_str());  // no trailing separator
    setkeyvalue("NoisesPath", (homeFile("noises") + "/").c_str());
    // Nothing exists at this stored path yet, so the search goes by base name. The files are added
    // from the last place searched to the first, and each new one must win over those already
    // there.
    const std::vector<uint32_t> record = kxsampleref::record("old/place/moved.wav");

    sample("noises/deep/er/moved.aif.wav", 4000);  // another base name: not taken
    sample("noises/deep/er/moved.wav", 4000);
    KxSamplerPlusData data;
    EXPECT_EQ(readRecord(data, record).result, 1);
    EXPECT_EQ(data.path, homeFile("noises/deep/er/moved.wav"));

    // The extension need not match: the record says moved.wav and moved.aiff is taken.
    sample("tables/moved.aiff", 5000);
    EXPECT_EQ(readRecord(data, record).result, 1);
    EXPECT_EQ(data.path, homeFile("tables/moved.aiff")) << "a folder value without separator still finds its files";

    sample("samples/a/moved.wav", 6000);
    const ReadOutcome outcome = readRecord(data, record);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(data.path, homeFile("samples/a/moved.wav"));
    EXPECT_EQ(data.frames, 6000u);
    EXPECT_TRUE(outcome.missing.empty());

    sample("content/Samples/old/place/moved.wav", 7000);
    EXPECT_EQ(readRecord(data, record).result, 1);
    EXPECT_EQ(data.path, homeFile("content/Samples/old/place/moved.wav")) << "the content folder comes first";
}

TEST_F(AnalysedSample, TheSearchSkipsCachesAndReportsWhatItCannotFind)
{
    setkeyvalue("SamplesPath", (homeFile("samples") + "/").c_str());
    // Has the right base name but is a cache and no audio file, so it must not count as the lost
    // sample.
    ASSERT_TRUE(writeFile(homeFile("samples/lost.kxaf"), std::string(16, '\0')));
    KxSamplerPlusData data;
    const ReadOutcome outcome = readRecord(data, kxsampleref::record("lost.wav"));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.missing, std::vector<std::string>{"lost"});
    EXPECT_FALSE(data.ready.load());
}

TEST_F(AnalysedSample, ATreeWithALinkLoopEndsTheSearch)
{
    setkeyvalue("SamplesPath", (homeFile("samples") + "/").c_str());
    makeFolders(homeFile("samples/a/b"));
    // Both links lead back to the samples folder, one by its full path and one by "..", so a walk
    // that followed them without a limit would not end.
    ASSERT_EQ(symlink(homeFile("samples").c_str(), homeFile("samples/a/b/up").c_str()), 0);
    ASSERT_EQ(symlink("..", homeFile("samples/a/back").c_str()), 0);
    KxSamplerPlusData data;
    EXPECT_EQ(readRecord(data, kxsampleref::record("never.wav")).result, 0);

    // A deep chain of real folders ends too, at depth 16.
    std::string deep = homeFile("samples");
    for (int i = 0; i < 20; ++i)
        deep += "/d";
    // sample() wants a path below the home folder, so the home and its separator are cut off
    // first. The file lies 20 folders deep and stays unfound, while the one 3 deep is found.
    sample(deep.substr(home().size() + 1) + "/never.wav", 4000);
    EXPECT_EQ(readRecord(data, kxsampleref::record("never.wav")).result, 0);
    sample("samples/d/d/d/never.wav", 4000);
    EXPECT_EQ(readRecord(data, kxsampleref::record("never.wav")).result, 1);
}

TEST_F(AnalysedSample, AStoredPathThatIsNotPlainFindsNothing)
{
    setkeyvalue("contentpath", homeFile("content").c_str());
    setkeyvalue("SamplesPath", (homeFile("samples") + "/").c_str());
    sample("content/outside.wav", 4000);
    sample("content/Samples/.hidden/in.wav", 4000);
    // Files with the right base names stand where a search would find them. A result of 0 for
    // ../outside.wav therefore means that the path was not followed and its name was not searched
    // for either.
    sample("samples/outside.wav", 4000);
    sample("samples/in.wav", 4000);
    sample("elsewhere/far.wav", 4000);
    // far.wav can only be reached through this link, as the elsewhere folder is not among those
    // searched.
    ASSERT_EQ(symlink(homeFile("elsewhere").c_str(), homeFile("content/Samples/link").c_str()), 0);
    const std::vector<std::string> stored = {
        "../outside.wav", ".hidden/in.wav", "sub/../../outside.wav", homeFile("content/Samples/../outside.wav"),
        "a\\..\\..\\outside.wav", "./in.wav",
    };
    for (const std::string& s : stored) {
        KxSamplerPlusData data;
        EXPECT_EQ(readRecord(data, kxsampleref::record(s)).result, 0) << s;
        EXPECT_FALSE(data.ready.load()) << s;
    }
    // A relative path that leads out of the content folder through a link is not
    // followed; only the search by name remains, which finds nothing here.
    KxSamplerPlusData data;
    EXPECT_EQ(readRecord(data, kxsampleref::record("link/far.wav")).result, 0);
    EXPECT_FALSE(data.ready.load());
}

TEST_F(AnalysedSample, AnAbsoluteVersionOneRecordFallsBackToTheContentSamplesFolder)
{
    setkeyvalue("contentpath", homeFile("content").c_str());
    const std::string path = sample("content/Samples/deep/v1.wav", 4000);
    KxSamplerPlusData data;
    // The stored absolute path does not exist here, so the file is looked for by name under the
    // content samples folder, subfolders included.
    EXPECT_EQ(readRecord(data, kxsampleref::record("/old/machine/v1.wav", 1)).result, 1);
    EXPECT_EQ(data.path, path);
    EXPECT_EQ(readRecord(data, kxsampleref::record("/old/machine/none.wav", 1)).result, 0);
    // A version 0 record gives 1 even when its file is missing, where version 1 gives 0. For
    // version 0 the code alone does not tell whether a sample was loaded.
    EXPECT_EQ(readRecord(data, kxsampleref::record("/old/machine/none.wav", 0)).result, 1);
    EXPECT_EQ(readRecord(data, kxsampleref::record(path, 0)).result, 1);
}
