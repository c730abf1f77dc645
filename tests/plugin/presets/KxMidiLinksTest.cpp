/*
 * Checks how links from MIDI controllers to parameters are written as a block of 32-bit words,
 * read back, removed, kept in map files and added by a learn request. Helpers build the expected
 * words by hand and run the real writer, so the layout is tested apart from the code that makes
 * it. Most refusal tests start from filled lists and compare them afterwards, since a block or
 * file that is not accepted must leave them as they were. The file tests wrap the same block in a
 * five-word header and also compare the notices shown.
 */
#include "KxMidiLinks.h"

#include "KxChunk.h"
#include "KxLIB.h"
#include "KxNoticeRecorder.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using Words = std::vector<uint32_t>;

KxLinkLists sampleLinks()
{
    // The samples cover the first and last controller, an order within a list, and both ends of
    // the 16-bit range. The pressure list is filled too, to show that it stays out of the block.
    KxLinkLists links;
    links[0] = {{5, 0}};
    links[1] = {{7, 0}, {9, 3}};
    links[64] = {{-2, -1}, {520, 32767}};
    links[127] = {{-32768, 1}};
    links[kPressureLinks] = {{11, 0}};
    return links;
}

Words expectedBlock(const KxLinkLists& links)
{
    // The layout is version, stamp, then for each controller a count followed by two words per
    // link. Negative values fill their word with the sign: -2 becomes 0xFFFFFFFE.
    Words w = {101u, 110108u};
    for (std::size_t c = 0; c < kControllerCount; ++c) {
        w.push_back(static_cast<uint32_t>(links[c].size()));
        for (const intshort& l : links[c]) {
            w.push_back(static_cast<uint32_t>(static_cast<int32_t>(l.parameter)));
            w.push_back(static_cast<uint32_t>(static_cast<int32_t>(l.subIndex)));
        }
    }
    return w;
}

Words writtenBlock(const KxLinkLists& links)
{
    // Writing takes two passes: the first only leaves the number of words in pos, the second
    // writes into exactly that much room. An error in the second pass would mean that the two
    // disagree.
    KxChunk counter;
    KxMidiLinks::writeMap(counter, links);
    KxChunk chunk;
    chunk.allocateWords(counter.pos);
    chunk.countOnly = false;
    KxMidiLinks::writeMap(chunk, links);
    EXPECT_FALSE(chunk.hasError());
    return Words(chunk.words, chunk.words + chunk.pos);
}

bool sameLists(const std::vector<intshort>& a, const std::vector<intshort>& b)
{
    // The loop indexes both lists by the size of the first, so equal sizes have to be settled
    // before it. Order counts as well as content.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].parameter != b[i].parameter || a[i].subIndex != b[i].subIndex)
            return false;
    return true;
}

int readWords(const Words& words, KxLinkLists& fresh)
{
    KxChunk chunk;
    chunk.setBytes(words.data(), words.size() * 4);
    return KxMidiLinks::readMap(chunk, fresh);
}

Words emptyBlock(uint32_t version)
{
    // With no links in it, the count of controller c is word 2 + c. The tests below patch counts
    // by that rule, which holds only up to the first controller that gets links.
    Words w = {version, 110108u};
    w.resize(2 + kControllerCount, 0u);
    return w;
}

TEST(KxMidiLinks, BlockHoldsVersionStampAndEveryControllerListInOrder)
{
    const KxLinkLists links = sampleLinks();
    const Words block = writtenBlock(links);
    EXPECT_EQ(block, expectedBlock(links));
    // Two header words, 128 counts and six links of two words each make 142; the pressure link
    // adds none.
    EXPECT_EQ(block.size(), 2u + 128u + 2u * 6u);
}

TEST(KxMidiLinks, BlockReadBackRestoresEveryControllerListAndLeavesPressureAlone)
{
    const KxLinkLists links = sampleLinks();
    KxLinkLists fresh;
    // Controller 3 has no links in the block, so this one must be gone after reading. The pressure
    // links must survive, because the block says nothing about them.
    fresh[3] = {{1, 1}};
    fresh[kPressureLinks] = {{44, 2}, {45, 0}};
    ASSERT_EQ(readWords(writtenBlock(links), fresh), KxMidiLinks::kReadOk);
    for (std::size_t c = 0; c < kControllerCount; ++c)
        EXPECT_TRUE(sameLists(fresh[c], links[c])) << c;
    EXPECT_TRUE(sameLists(fresh[kPressureLinks], {{44, 2}, {45, 0}}));
    EXPECT_EQ(writtenBlock(fresh), writtenBlock(links));
}

TEST(KxMidiLinks, OldBlocksCarryOneWordPerLinkWithItsLow16Bits)
{
    Words w = emptyBlock(100);
    w[2 + 1] = 2;
    // Word 3 is the count of controller 1, so its links go in at word 4 and push the remaining
    // counts back. 0x10009 keeps only its low 16 bits, 9, and both links get sub-index 0.
    w.insert(w.begin() + 4, {7u, 0x10009u});
    KxLinkLists fresh;
    ASSERT_EQ(readWords(w, fresh), KxMidiLinks::kReadOk);
    EXPECT_TRUE(sameLists(fresh[1], {{7, 0}, {9, 0}}));
}

TEST(KxMidiLinks, NewerVersionOrOtherStampIsIgnoredAsAWhole)
{
    struct Case
    {
        const char* name;
        uint32_t version, stamp;
    };
    for (const Case& c : std::vector<Case>{{"newer", 102, 110108}, {"other product", 101, 110109}}) {
        Words w = emptyBlock(c.version);
        w[1] = c.stamp;
        // The lists start filled so that a reader which cleared them before checking version and
        // stamp would be noticed.
        KxLinkLists fresh = sampleLinks();
        EXPECT_EQ(readWords(w, fresh), KxMidiLinks::kReadIgnored) << c.name;
        EXPECT_EQ(writtenBlock(fresh), writtenBlock(sampleLinks())) << c.name;
    }
}

TEST(KxMidiLinks, HostileBlocksAreRefusedWithoutChangingTheLists)
{
    struct Case
    {
        const char* name;
        Words words;
    };
    Words absurd = emptyBlock(101);
    // Over two billion links are claimed where only 127 words follow.
    absurd[2] = 0x7FFFFFFF;
    Words negative = emptyBlock(101);
    // Read as a signed number this count is -1, which would pass a check against an upper limit
    // alone.
    negative[2 + 5] = 0xFFFFFFFF;
    Words oneShort = emptyBlock(101);
    oneShort[2 + 127] = 1;
    oneShort.push_back(3); // the sub-index word is missing
    Words wide = emptyBlock(101);
    wide[2] = 1;
    // Both words of the link are present, so only the range can refuse it: 70000 is more than the
    // 32767 a short holds.
    wide.insert(wide.begin() + 3, {70000u, 0u});
    Words wideSub = emptyBlock(101);
    wideSub[2] = 1;
    // The low 16 bits are 0, so a reader that simply cut the value down would accept it as
    // sub-index 0.
    wideSub.insert(wideSub.begin() + 3, {1u, 0xFFFF0000u});
    Words truncated = emptyBlock(101);
    // The 60 words hold the header and the counts of controllers 0 to 57; the other 70 are
    // missing.
    truncated.resize(60);
    const std::vector<Case> cases = {
        {"absurd count", absurd},       {"negative count", negative}, {"half a link", oneShort},
        {"id beyond 16 bits", wide},    {"sub-index beyond 16 bits", wideSub},
        {"lists cut short", truncated}, {"empty", {}},                {"version only", {101u}},
    };
    for (const Case& c : cases) {
        KxLinkLists fresh = sampleLinks();
        EXPECT_EQ(readWords(c.words, fresh), KxMidiLinks::kReadBroken) << c.name;
        // Some of these blocks go wrong only after many good counts, so the lists may be replaced
        // only once the whole block has been read.
        EXPECT_EQ(writtenBlock(fresh), writtenBlock(sampleLinks())) << c.name;
    }
}

TEST(KxMidiLinks, ClearingRemovesMatchingControllerLinksAndOnlyTheFirstPressureLink)
{
    struct Case
    {
        const char* name;
        long parameter, subIndex;
        std::vector<intshort> controller, pressure;
    };
    // Sub-index -1 matches any. Removing (30, -1) takes both links to 30 from the controller and
    // leaves {31, 3}, yet the pressure list loses only its first entry and keeps {30, 0} and {30,
    // 3}.
    const std::vector<Case> cases = {
        {"one sub-index", 30, 3, {{30, 0}, {31, 3}}, {{30, 0}, {30, 3}}},
        {"any sub-index", 30, -1, {{31, 3}}, {{30, 0}, {30, 3}}},
        {"other parameter", 99, -1, {{30, 0}, {31, 3}, {30, 3}}, {{30, 3}, {30, 0}, {30, 3}}},
    };
    for (const Case& c : cases) {
        KxLinkLists links;
        links[10] = {{30, 0}, {31, 3}, {30, 3}};
        links[kPressureLinks] = {{30, 3}, {30, 0}, {30, 3}};
        KxMidiLinks::removeLinks(links, c.parameter, c.subIndex);
        EXPECT_TRUE(sameLists(links[10], c.controller)) << c.name;
        EXPECT_TRUE(sameLists(links[kPressureLinks], c.pressure)) << c.name;
    }
}

class KxMidiMapFile : public kxtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        kxtest::TempHomeTest::SetUp();
        // Version and name belong to the whole process and outlive the test, so TearDown has to
        // put them back. The version ends up in the file header and the name in the notices, which
        // is why both are fixed here.
        oldVersion = KxLIB::getPresetVersion();
        oldName = KxLIB::getApplicationName();
        KxLIB::setPresetVersion(9);
        KxLIB::setApplicationName("Zelvatrem");
    }
    void TearDown() override
    {
        KxLIB::setPresetVersion(oldVersion);
        KxLIB::setApplicationName(oldName);
        kxtest::TempHomeTest::TearDown();
    }
    Words fileWords(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being parsed as the declaration of a function.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Words w(bytes.size() / 4);
        std::memcpy(w.data(), bytes.data(), w.size() * 4);
        // The division above drops an incomplete last word, so a file with stray bytes is caught
        // here.
        EXPECT_EQ(bytes.size() % 4, 0u);
        return w;
    }
    void writeWords(const std::string& path, const Words& w)
    {
        // The stream closes when the function returns, so the file is complete before a test loads
        // it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size() * 4));
    }
    Words fileOf(const KxLinkLists& links)
    {
        const Words block = expectedBlock(links);
        float tempo = 120.0f, rate = 44100.0f;
        uint32_t t, r;
        std::memcpy(&t, &tempo, 4);
        std::memcpy(&r, &rate, 4);
        // The header holds the length in words, itself included, then the preset version, tempo
        // and rate as raw float bits, and the type. The sample links give 5 + 142 = 147.
        Words w = {static_cast<uint32_t>(5 + block.size()), 9u, t, r, 26101977u};
        w.insert(w.end(), block.begin(), block.end());
        return w;
    }
    int oldVersion = 0;
    std::string oldName;
};

TEST_F(KxMidiMapFile, SavedFileIsHeaderAndBlockAndLoadsBackExactly)
{
    kxtest::NoticeRecorder notices;
    const std::string path = homeFile("map.kxm");
    ASSERT_TRUE(KxMidiLinks::saveMapFile(path.c_str(), sampleLinks()));
    EXPECT_EQ(fileWords(path), fileOf(sampleLinks()));
    KxLinkLists fresh;
    ASSERT_EQ(KxMidiLinks::loadMapFile(path.c_str(), fresh), KxMidiLinks::kReadOk);
    // Saving what was loaded must give the same words again, which covers every controller list
    // without comparing them one by one.
    const std::string again = homeFile("again.kxm");
    ASSERT_TRUE(KxMidiLinks::saveMapFile(again.c_str(), fresh));
    EXPECT_EQ(fileWords(again), fileWords(path));
    EXPECT_TRUE(notices.texts().empty());
}

TEST_F(KxMidiMapFile, AcceptsEveryChunkTypeWord)
{
    for (uint32_t type : {26101977u, 26101978u, 26453980u, 26453981u}) {
        Words w = fileOf(sampleLinks());
        w[4] = type;
        const std::string path = homeFile("typed.kxm");
        writeWords(path, w);
        KxLinkLists fresh;
        EXPECT_EQ(KxMidiLinks::loadMapFile(path.c_str(), fresh), KxMidiLinks::kReadOk) << type;
        EXPECT_TRUE(sameLists(fresh[64], sampleLinks()[64])) << type;
    }
}

TEST_F(KxMidiMapFile, RefusesForeignNewerAndHostileFilesWithTheirNotice)
{
    const std::string invalid = "\t This is no valid Zelvatrem format!";
    struct Case
    {
        const char* name;
        Words words;
        int result;
        std::string notice;
    };
    Words foreign = fileOf(sampleLinks());
    foreign[4] = 12345;
    Words newer = fileOf(sampleLinks());
    newer[1] = 10;
    Words tooShort = fileOf(sampleLinks());
    // One less than the five words of the header itself.
    tooShort[0] = 4;
    Words tooLong = fileOf(sampleLinks());
    tooLong[0] = static_cast<uint32_t>(tooLong.size() + 1);
    Words huge = fileOf(sampleLinks());
    // As a signed number this is -1, and multiplied by four it no longer fits 32 bits, so the
    // length must be judged before any arithmetic on it.
    huge[0] = 0xFFFFFFFFu;
    Words cutBlock = fileOf(sampleLinks());
    cutBlock.resize(40);
    // The length agrees with the cut file, so the header passes and the fault is found only inside
    // the block.
    cutBlock[0] = 40;
    Words absurdCount = fileOf({});
    // Word 7 is the count of controller 0. At eight bytes a link, this count comes to 0 in 32-bit
    // arithmetic and would seem to fit.
    absurdCount[5 + 2] = 0x40000000;
    // A bad header brings a notice, whereas a broken block behind a good header is refused
    // silently. A newer version counts as ignored, not broken, and has its own text.
    const std::vector<Case> cases = {
        {"foreign type", foreign, KxMidiLinks::kReadBroken, invalid},
        {"newer version", newer, KxMidiLinks::kReadIgnored,
         "midi map was written with a newer version of Zelvatrem"},
        {"length below the header", tooShort, KxMidiLinks::kReadBroken, invalid},
        {"length beyond the file", tooLong, KxMidiLinks::kReadBroken, invalid},
        {"absurd length", huge, KxMidiLinks::kReadBroken, invalid},
        {"shorter than a header", Words{3, 9}, KxMidiLinks::kReadBroken, invalid},
        {"block cut short", cutBlock, KxMidiLinks::kReadBroken, ""},
        {"absurd count", absurdCount, KxMidiLinks::kReadBroken, ""},
    };
    for (const Case& c : cases) {
        // A recorder for each case keeps the notices of earlier cases out of the comparison.
        kxtest::NoticeRecorder notices;
        const std::string path = homeFile("hostile.kxm");
        writeWords(path, c.words);
        KxLinkLists fresh = sampleLinks();
        EXPECT_EQ(KxMidiLinks::loadMapFile(path.c_str(), fresh), c.result) << c.name;
        EXPECT_EQ(writtenBlock(fresh), writtenBlock(sampleLinks())) << c.name;
        const std::vector<std::string> expected =
            c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice};
        EXPECT_EQ(notices.texts(), expected) << c.name;
    }
}

TEST_F(KxMidiMapFile, FailedSaveSaysSoAndMissingFileLoadsNothing)
{
    kxtest::NoticeRecorder notices;
    const std::string path = homeFile("no/such/folder/map.kxm");
    EXPECT_FALSE(KxMidiLinks::saveMapFile(path.c_str(), sampleLinks()));
    // The notices are compared before the load, so this one can only come from the save.
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"saving cc map to " + path + " failed"});
    KxLinkLists fresh = sampleLinks();
    EXPECT_EQ(KxMidiLinks::loadMapFile(path.c_str(), fresh), KxMidiLinks::kReadBroken);
    EXPECT_EQ(writtenBlock(fresh), writtenBlock(sampleLinks()));
}

} // namespace

namespace
{

TEST(KxMidiLinksLearn, AStandingRequestBecomesOneLinkAndIsWithdrawn)
{
    struct Case
    {
        const char* name;
        int64_t parameter;
        int32_t subIndex;
        bool linked;
    };
    // Only -1 stands for no request, as 0 is a valid parameter. 40000 and 70000 do not fit a short
    // and must not be cut down into a link to something else.
    const std::vector<Case> cases = {
        {"armed", 42, 3, true},
        {"parameter 0 counts", 0, 0, true},
        {"no request", -1, 0, false},
        {"id beyond 16 bits", 40000, 0, false},
        {"sub-index beyond 16 bits", 5, 70000, false},
    };
    for (const Case& c : cases) {
        std::vector<intshort> list = {{1, 0}};
        std::atomic<int64_t> parameter{c.parameter};
        std::atomic<int32_t> subIndex{c.subIndex};
        EXPECT_EQ(KxMidiLinks::captureLearn(list, parameter, subIndex), c.linked) << c.name;
        // The request is withdrawn even when it is refused; otherwise it would be tried again with
        // the next controller that arrives.
        EXPECT_EQ(parameter.load(), -1) << c.name;
        // This has to stop the test on failure, because the checks below read the second entry.
        // The new link goes behind the one already there.
        ASSERT_EQ(list.size(), c.linked ? 2u : 1u) << c.name;
        if (c.linked) {
            EXPECT_EQ(list[1].parameter, c.parameter) << c.name;
            EXPECT_EQ(list[1].subIndex, c.subIndex) << c.name;
        }
    }
}

} // namespace
