// The plug-in object's controller map: as a chunk block and as a "kxm" file chosen through
// the file chooser, round trips byte for byte; newer, foreign and hostile maps change nothing.
#include "KxUniClientMidiRig.h"

#include "CNewFileSelector.h"
#include "KxChunk.h"
#include "KxLIB.h"
#include "KxNoticeRecorder.h"
#include "KxRegistry.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using kxtest::MidiTest;
using Words = std::vector<std::uint32_t>;

// Fixture that starts each test with a known set of links and turns maps into plain word lists, so
// a test can compare a whole map, a chunk block or a file with one equality check.
class MidiMapTest : public MidiTest
{
protected:
    void SetUp() override
    {
        MidiTest::SetUp();
        CNewFileSelector::clearRecordedRequests();
        // The links cover the edges of the format: the first and last controller number, a list of
        // two, negative values, and 32767 as the largest signed 16-bit sub index. The pressure
        // link is there to show that a block leaves it out.
        link(0, 5);
        link(1, 7);
        link(1, 9, 3);
        link(64, -2, -1);
        link(127, 520, 32767);
        link(kPressureLinks, 11);
    }
    void TearDown() override
    {
        // The answerer is static and would outlive this fixture, answering file dialogs of later
        // tests.
        CNewFileSelector::setAnswerer(nullptr);
        MidiTest::TearDown();
    }
    // Both passes of the chunk format, as a caller of the block writer runs them.
    static Words exported(KxUniClient& c)
    {
        // A new chunk only counts: the first pass leaves in pos the number of words that the
        // second pass needs as its buffer.
        KxChunk counter;
        c.exportMidiCCMap(counter);
        KxChunk chunk;
        chunk.allocateWords(counter.pos);
        chunk.countOnly = false;
        c.exportMidiCCMap(chunk);
        EXPECT_FALSE(chunk.hasError());
        // Both passes must agree on the length, or the buffer sized by the first would not fit
        // what the second writes.
        EXPECT_EQ(chunk.pos, counter.pos);
        return Words(chunk.words, chunk.words + chunk.pos);
    }
    // Reports no outcome: callers learn whether the block was taken by looking at the client's
    // links afterwards. setBytes takes a size in bytes, hence the factor 4.
    static void imported(KxUniClient& c, const Words& words)
    {
        KxChunk chunk;
        chunk.setBytes(words.data(), words.size() * 4);
        c.importMidiCCMap(chunk);
    }
    // Gives an empty list if the file can't be opened, and drops up to three trailing bytes that
    // fill no word, so callers check the size before they index.
    static Words fileWords(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Words w(bytes.size() / 4);
        std::memcpy(w.data(), bytes.data(), w.size() * 4);
        return w;
    }
    // Replaces any earlier content. The stream closes on return, so an import that follows reads
    // the complete file.
    static void writeWords(const std::string& path, const Words& w)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size() * 4));
    }
    // An empty path stands for a cancelled dialog, which selects nothing. The path is captured by
    // value because the dialog opens after this call has returned.
    void answer(const std::string& path)
    {
        CNewFileSelector::setAnswerer([path](const CNewFileSelector::Request&) {
            return path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path};
        });
    }
    // Reads the client directly, since an exported block doesn't carry these links.
    Words pressureOf(const KxUniClient& c) const
    {
        Words w;
        for (const intshort& l : c.controllerLinks[kPressureLinks])
            w.push_back(static_cast<std::uint32_t>(l.parameter));
        return w;
    }
};

TEST_F(MidiMapTest, ChunkBlockHoldsEveryControllerListAndRoundTripsExactly)
{
    const Words block = exported(*client);
    // Two header words, one count for each of the 128 controllers, and two words (parameter, sub
    // index) for each of five links: 140 in all. The pressure link would make it more.
    ASSERT_EQ(block.size(), 2u + 128u + 2u * 5u);
    EXPECT_EQ(block[0], 101u);
    EXPECT_EQ(block[1], 110108u);
    // Controller 0: one link; controller 1: two; controller 64: {-2, -1} sign-extended.
    EXPECT_EQ(Words(block.begin() + 2, block.begin() + 2 + 3), (Words{1u, 5u, 0u}));
    EXPECT_EQ(Words(block.begin() + 5, block.begin() + 10), (Words{2u, 7u, 0u, 9u, 3u}));
    // Controller 2 has its count at word 10, and controllers 2 to 63 have no links and take one
    // word each, so the count of controller 64 is at word 72.
    const std::size_t at64 = 10 + 62;
    EXPECT_EQ(Words(block.begin() + at64, block.begin() + at64 + 3), (Words{1u, 0xFFFFFFFEu, 0xFFFFFFFFu}));

    freshClient();
    link(kPressureLinks, 12);
    link(3, 44); // replaced by the import
    imported(*client, block);
    EXPECT_EQ(exported(*client), block);
    EXPECT_EQ(pressureOf(*client), Words{12u}) << "pressure links are no part of a map";
    // Import must leave both flags clear: a set edit flag would keep controllers out of the queue,
    // and a set lock would hold the engine out.
    EXPECT_FALSE(client->midiMapEditing.load());
    EXPECT_FALSE(client->guiLockRequest.load());
}

TEST_F(MidiMapTest, NewerForeignAndHostileBlocksChangeNothing)
{
    const Words good = exported(*client);
    Words newer = good;
    newer[0] = 102;
    Words foreign = good;
    foreign[1] = 110109;
    Words absurd = good;
    // Word 2 is the link count of controller 0, so the block claims far more links than it has
    // words for; the next case reads as -1 if taken as signed.
    absurd[2] = 0x7FFFFFFF;
    Words negative = good;
    negative[2] = 0xFFFFFFFF;
    // Sixty words end with the count of controller 51: the lists of 0 and 1 are whole, those of 64
    // and 127 are gone. An import that stored lists as it read them would lose links here.
    Words cut(good.begin(), good.begin() + 60);
    Words wideId = good;
    // Word 3 is the parameter of controller 0's link. Cut to 16 bits, 70000 would pass as 4464.
    wideId[3] = 70000;
    struct Case
    {
        const char* name;
        Words words;
    };
    // The client is kept across the cases, so every refusal is checked against the same map that
    // was exported at the start.
    for (const Case& c : std::vector<Case>{{"newer version", newer}, {"other stamp", foreign},
                                           {"absurd count", absurd}, {"negative count", negative},
                                           {"cut short", cut}, {"id beyond 16 bits", wideId},
                                           {"empty", Words{}}}) {
        imported(*client, c.words);
        EXPECT_EQ(exported(*client), good) << c.name;
    }
    // An old block: one word per link, of which the low 16 bits count.
    Words old = {100u, 110108u};
    // Starts with a zero count for every controller; then word 3, the count of controller 1,
    // becomes 2 and its two links go in right behind it. 0x00010009 must come out as parameter 9,
    // its upper half ignored.
    old.resize(2 + 128, 0u);
    old[2 + 1] = 2;
    old.insert(old.begin() + 4, {7u, 0x00010009u});
    imported(*client, old);
    ASSERT_EQ(client->controllerLinks[1].size(), 2u);
    EXPECT_EQ(client->controllerLinks[1][0].parameter, 7);
    EXPECT_EQ(client->controllerLinks[1][1].parameter, 9);
    EXPECT_EQ(client->controllerLinks[1][1].subIndex, 0);
    // A block that is accepted replaces the whole map: controller 0 had a link and its count here
    // is 0.
    EXPECT_TRUE(client->controllerLinks[0].empty());
}

TEST_F(MidiMapTest, FileChosenByTheUserRoundTripsExactly)
{
    kxtest::NoticeRecorder notices;
    const std::string chosen = homeFile("maps/mine");
    std::filesystem::create_directories(homeFile("maps"));
    answer(chosen);
    // With a null path the export asks the file chooser, which the recorded request below
    // confirms.
    client->exportMidiCCMap(static_cast<char*>(nullptr));
    const auto requests = CNewFileSelector::recordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].style, CNewFileSelector::kSelectSaveFile);
    EXPECT_EQ(requests[0].title, "Save File");
    ASSERT_EQ(requests[0].extensions.size(), 1u);
    EXPECT_EQ(requests[0].extensions[0].getDescription(), "Zelvatrem CC Map");
    EXPECT_EQ(requests[0].extensions[0].getExtension(), "kxm");
    char folder[KxRegistry::kTextCapacity] = {};
    getkeyvalue("cc savepath", folder);
    EXPECT_EQ(std::string(folder), homeFile("maps/"));

    // The chosen name had no extension; the export appends it.
    const std::string file = chosen + ".kxm";
    const Words words = fileWords(file);
    ASSERT_GE(words.size(), 5u);
    float tempo = 0.0f, rate = 0.0f;
    // Tempo and rate are stored as float bits in the word list, so they are copied out, not
    // converted.
    std::memcpy(&tempo, &words[2], 4);
    std::memcpy(&rate, &words[3], 4);
    EXPECT_EQ(words[0], words.size());
    EXPECT_EQ(words[1], static_cast<std::uint32_t>(KxLIB::getPresetVersion()));
    EXPECT_EQ(tempo, 120.0f);
    EXPECT_EQ(rate, 44100.0f);
    EXPECT_EQ(words[4], 26101977u);
    // Behind the five header words the file holds the same block as a chunk does.
    EXPECT_EQ(Words(words.begin() + 5, words.end()), exported(*client));

    freshClient();
    answer(file);
    client->importMidiCCMap(static_cast<char*>(nullptr));
    const std::string again = homeFile("again.kxm");
    std::string againPath = again;
    client->exportMidiCCMap(againPath.data());
    EXPECT_EQ(fileWords(again), words);
    EXPECT_TRUE(notices.texts().empty());

    // A cancelled dialog or an "EMPTY" answer does nothing.
    for (const std::string& none : {std::string(), std::string("EMPTY")}) {
        answer(none);
        client->importMidiCCMap(static_cast<char*>(nullptr));
        EXPECT_EQ(client->controllerLinks[1].size(), 2u);
    }
}

TEST_F(MidiMapTest, NewerOrForeignFilesAreRefusedWithTheirNotice)
{
    const std::string path = homeFile("map.kxm");
    std::string p = path;
    client->exportMidiCCMap(p.data());
    const Words good = fileWords(path);
    Words newer = good;
    newer[1] = static_cast<std::uint32_t>(KxLIB::getPresetVersion() + 1);
    Words foreign = good;
    foreign[4] = 12345;
    Words hostile = good;
    // Five file header words and two block header words come before controller 0's count. At 8
    // bytes a link, this count would wrap to a size of 0 in 32-bit arithmetic.
    hostile[5 + 2] = 0x40000000;
    struct Case
    {
        const char* name;
        Words words;
        std::vector<std::string> notices;
    };
    const std::string app = KxLIB::getApplicationName();
    const std::vector<Case> cases = {
        {"newer", newer, {"midi map was written with a newer version of Zelvatrem"}},
        {"foreign", foreign, {"\t This is no valid " + app + " format!"}},
        {"absurd count", hostile, {}},
    };
    for (const Case& c : cases) {
        freshClient();
        // A link that the file doesn't have: it must survive, while controller 1, which has two
        // links in the file, must stay empty. Together they show that nothing was replaced or
        // merged.
        link(2, 33);
        // One recorder per case, so a notice from one case can't count for the next. The absurd
        // count is refused without a notice.
        kxtest::NoticeRecorder notices;
        writeWords(path, c.words);
        client->importMidiCCMap(p.data());
        ASSERT_EQ(client->controllerLinks[2].size(), 1u) << c.name;
        EXPECT_TRUE(client->controllerLinks[1].empty()) << c.name;
        EXPECT_EQ(notices.texts(), c.notices) << c.name;
    }
}

} // namespace
