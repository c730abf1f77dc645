// The plug-in object's preset side as the host and the editor reach it: the host state
// through the dispatcher, files of every layer, the default preset, the preference folders
// of a first start, program browsing, and program changes loaded by the worker thread while
// the audio thread runs.
#include "KxUniClientFixture.h"

#include "KxChunk.h"
#include "KxLIB.h"
#include "KxNoticeRecorder.h"
#include "KxPresetSide.h"
#include "KxRegistry.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace kxtest;

namespace {

// Opcodes handed to the dispatcher as its first argument; the get call fills in a pointer and
// returns a byte count, the set call takes both.
constexpr VstInt32 kGetChunk = 23;
constexpr VstInt32 kSetChunk = 24;

// Asks the client for its state through the dispatcher and copies the bytes at once, so that a
// result stays comparable after later calls on the same client. The dispatcher stores the address
// of the state in data and returns its length; a length of zero gives an empty vector.
std::vector<std::uint8_t> hostState(KxUniClient& client)
{
    void* data = nullptr;
    const auto bytes = client.dispatcher(kGetChunk, 0, 0, &data, 0.0f);
    const auto* first = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(first, first + bytes);
}

// A link list as pairs, for comparisons.
std::vector<std::pair<int, int>> pairs(const std::vector<intshort>& links)
{
    // The pairs are plain ints because std::pair brings the equality that EXPECT_EQ needs; the
    // order of the links counts in the comparison.
    std::vector<std::pair<int, int>> out;
    for (const intshort& link : links)
        out.emplace_back(link.parameter, link.subIndex);
    return out;
}

// The folder comes back with a slash at its end, so callers append file and bank names directly.
std::string presetFolder(KxUniClient& client)
{
    char folder[1024] = {};
    client.getPresetDir(folder, 0);
    return folder;
}

class UniClientPresets : public UniClientTest
{
protected:
    // What the host binding's library start-up gives every instance.
    void SetUp() override
    {
        // Version and application name are static in KxLIB and so shared by every test in the
        // process. They are read before being overwritten, and the base set-up runs last so that
        // whatever it constructs already sees version 9 and the name Zelvatrem.
        oldVersion = KxLIB::getPresetVersion();
        oldName = KxLIB::getApplicationName();
        KxLIB::setPresetVersion(9);
        KxLIB::setApplicationName("Zelvatrem");
        UniClientTest::SetUp();
    }
    void TearDown() override
    {
        // The base tears down first, while the test's version and name still stand; only then do
        // the saved values return for the next test.
        UniClientTest::TearDown();
        KxLIB::setPresetVersion(oldVersion);
        KxLIB::setApplicationName(oldName);
    }

    // Distinct values in a few host parameters, a link and a name, so that states differ.
    void shape(KxUniClient& c, float v, const std::string& name)
    {
        // The offset depends on the id, so the five parameters differ from each other as well: ids
        // 1, 2, 20, 101 and 116 get v plus 0.01, 0.02, 0.06, 0.03 and 0.04.
        for (int id : {1, 2, 20, 101, 116})
            c.setParameter(id, v + 0.01f * static_cast<float>(id % 7));
        // Replaces the whole list of controller 7 with a single link. With v = 0.45 the product
        // 4.5 is cut to 4 and the link goes to parameter 5; two values of v within the same tenth
        // give the same link.
        c.controllerLinks[7] = {{static_cast<short>(1 + static_cast<int>(v * 10.0f)), 0}};
        c.parameters.layerPresetNames[0] = name;
    }

    int oldVersion = 0;
    std::string oldName;
};

} // namespace

TEST_F(UniClientPresets, FirstStartWritesThePresetFoldersAndReadsTheOptions)
{
    const std::string folder = presetFolder(*client);
    EXPECT_EQ(folder, home() + "/Documents/Quintavelle/Zelvatrem/Presets/");
    char save[1024] = {};
    KxRegistry("Zelvatrem").getkeyvalue("presetsavepath0", save, sizeof save);
    EXPECT_EQ(std::string(save), folder + "User/");
    EXPECT_EQ(client->parameters.ignoreProgramChange, 0.0f);

    // The options are written after the fixture's client exists, so only the constructor of the
    // second instance can pick them up; the integer 1 arrives as the parameter value 1.0.
    KxRegistry("Zelvatrem").setkeyvalue("ignorePrgChange", 1);
    KxRegistry("Zelvatrem").setkeyvalue("CC Map Recall isolate", 1);
    KxUniClient second(host.callback(), false);
    EXPECT_EQ(second.parameters.ignoreProgramChange, 1.0f);
    EXPECT_EQ(second.parameters.ccMapRecallIsolate, 1.0f);
}

TEST_F(UniClientPresets, HostStateThroughTheDispatcherRestoresEverythingInAnotherInstance)
{
    shape(*client, 0.3f, "Lead");
    client->currentBank = 0;
    const std::vector<std::uint8_t> state = hostState(*client);
    // Five words of four bytes are copied out below, so a state under 20 bytes has to stop the
    // test here. The first word counts the words of the whole state, itself included: a state of
    // 400 bytes would start with 100. The second is the preset version from SetUp.
    ASSERT_GE(state.size(), 20u);
    std::uint32_t words[5];
    std::memcpy(words, state.data(), sizeof words);
    EXPECT_EQ(words[0] * 4, state.size());
    EXPECT_EQ(words[1], 9u);
    EXPECT_EQ(words[4], 26101977u);
    EXPECT_EQ(hostState(*client), state) << "asked twice without a change";

    KxUniClient other(host.callback(), false);
    // The set call takes a non-const pointer, so it gets a copy and the original stays as the
    // reference for the comparison.
    std::vector<std::uint8_t> copy = state;
    EXPECT_EQ(other.dispatcher(kSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data(), 0.0f), 0);
    EXPECT_EQ(hostState(other), state);
    EXPECT_EQ(other.getCurrentPresetName(), "Lead");
    EXPECT_EQ(pairs(other.controllerLinks[7]), pairs(client->controllerLinks[7]));
}

TEST_F(UniClientPresets, HostStateOfAnotherProductOrTooShortIsRefusedAndChangesNothing)
{
    shape(*client, 0.6f, "Mine");
    const std::vector<std::uint8_t> before = hostState(*client);

    std::vector<std::uint8_t> foreign = before;
    // The product code is the ninth word of a body without description.
    const std::uint32_t otherProduct = 110109;
    // Word index 8 is byte offset 32. Only these four bytes change, so the length and the other
    // header words still fit and the refusal can come only from the product code.
    std::memcpy(foreign.data() + 8 * 4, &otherProduct, 4);
    NoticeRecorder notices;
    EXPECT_NE(client->setChunk(foreign.data(), static_cast<VstInt32>(foreign.size()), false), 0);
    // Sixteen bytes are four words, one fewer than the five header words read in the test above.
    std::vector<std::uint8_t> cut(before.begin(), before.begin() + 16);
    EXPECT_NE(client->setChunk(cut.data(), static_cast<VstInt32>(cut.size()), false), 0);
    EXPECT_EQ(hostState(*client), before);
    ASSERT_EQ(notices.texts().size(), 2u);
    EXPECT_EQ(notices.texts()[0], "This is not a Zelvatrem file");
    EXPECT_EQ(notices.texts()[1], "\t This is no valid Zelvatrem format!");
}

TEST_F(UniClientPresets, SnapshotFilesOfEveryLayerUseTheirExtensionAndLoadIntoTheirLayer)
{
    // Indexed by layer: entry 0 is null because layers start at 1. Layers 1 and 14 share an
    // extension, and the layer number in the file name keeps their two files apart.
    const char* expected[] = {nullptr, "sxl", "sst", "ssl", "srv", "ssv", "std", "str",
                              "scs",   "sfl", "sph", "sch", "sdl", "srb", "sxl"};
    EXPECT_EQ(snapshotExtension(0), nullptr);
    EXPECT_EQ(snapshotExtension(15), nullptr);
    shape(*client, 0.45f, "Whole");
    KxUniClient other(host.callback(), false);
    for (int layer = 1; layer <= 14; ++layer) {
        SCOPED_TRACE(layer);
        ASSERT_STREQ(snapshotExtension(layer), expected[layer]);
        const std::string path = home() + "/snap" + std::to_string(layer) + "." + snapshotExtension(layer);
        ASSERT_TRUE(client->save(path.c_str(), layer, snapshotExtension(layer), nullptr, nullptr));
        other.load(path.c_str(), layer, snapshotExtension(layer), nullptr, false, nullptr);
        EXPECT_EQ(other.parameters.layerPresetNames[static_cast<std::size_t>(layer)], "snap" + std::to_string(layer));
        EXPECT_EQ(other.layerPresetPaths[static_cast<std::size_t>(layer)], path);
        EXPECT_EQ(other.getCurrentPresetName(), "default") << "a snapshot leaves the whole preset's name";
        KxChunk mine;
        KxChunk theirs;
        client->save(mine, layer, nullptr);
        other.save(theirs, layer, nullptr);
        // Must stop the test on a mismatch, as the comparison below reads the length of mine from
        // both buffers.
        ASSERT_EQ(mine.capacityWords(), theirs.capacityWords());
        // Both bodies hold the layer's name from the file now.
        EXPECT_EQ(std::memcmp(mine.words, theirs.words, mine.capacityWords() * 4), 0);
    }
}

TEST_F(UniClientPresets, TheDefaultPresetOfThePresetFolderIsLoadedAtConstruction)
{
    shape(*client, 0.8f, "whatever");
    const std::string path = presetFolder(*client) + "default.kxe";
    // A save into a missing folder fails, so the folder has to exist before the preset is written.
    makeFolders(presetFolder(*client));
    ASSERT_TRUE(client->save(path.c_str(), 0, "kxe", nullptr, nullptr));
    const std::vector<std::uint8_t> saved = hostState(*client);

    KxUniClient next(host.callback(), false);
    EXPECT_EQ(next.getCurrentPresetName(), "default");
    // The name alone proves little, since an instance without a loaded file is called default too.
    // The path and the link made by shape, parameter 9 for v = 0.8, show that the file was read.
    EXPECT_EQ(next.layerPresetPaths[0], path);
    EXPECT_EQ(pairs(next.controllerLinks[7]), pairs(client->controllerLinks[7]));
    EXPECT_EQ(hostState(next).size(), saved.size());
}

TEST_F(UniClientPresets, FailedSaveKeepsTheOldFileAndSaysSo)
{
    const std::string path = home() + "/Keep.kxe";
    ASSERT_TRUE(client->save(path.c_str(), 0, "kxe", nullptr, nullptr));
    const std::string before = readFile(path);
    shape(*client, 0.2f, "Other");
    // Created after the first, successful save, so that the count below covers the failing save
    // alone.
    NoticeRecorder notices;
    const std::string missing = home() + "/no such folder/Keep.kxe";
    EXPECT_FALSE(client->save(missing.c_str(), 0, "kxe", nullptr, nullptr));
    ASSERT_EQ(notices.texts().size(), 1u);
    EXPECT_EQ(notices.texts()[0], "saving preset to " + missing + " failed");
    EXPECT_EQ(readFile(path), before);
    // The path recorded by the successful save must survive the failed one.
    EXPECT_EQ(client->layerPresetPaths[0], path);
}

TEST_F(UniClientPresets, ProgramsOfTheBanksStepAndNameThroughTheHostInterface)
{
    const std::string root = presetFolder(*client);
    for (const char* bank : {"A", "B"}) {
        makeFolders(root + bank);
        for (int p = 0; p < 2; ++p) {
            const std::string name = std::string(bank) + std::to_string(p);
            shape(*client, 0.1f + 0.2f * static_cast<float>(p), name);
            ASSERT_TRUE(client->save((root + bank + "/" + name + ".kxe").c_str(), 0, "kxe", nullptr, nullptr));
        }
    }
    // The banks were written after the client was constructed, so it has to scan again before it
    // can step through them.
    client->rescanBankManager();
    client->setProgramValue(0);
    client->currentBank = 0;

    client->setProgram(1);
    char name[65] = {};
    client->getProgramName(name);
    // The name is read back instead of being assumed, so the test does not depend on the listing
    // order within a bank.
    const std::string secondOfFirstBank = name;
    EXPECT_EQ(client->getCurrentPresetName(), secondOfFirstBank);
    client->setProgram(2); // past the end of the bank: program 0 of the next
    EXPECT_EQ(client->currentBank, 1u);
    EXPECT_EQ(client->getProgram(), 0);
    client->setProgram(-1); // below the first: the last program of the previous bank
    EXPECT_EQ(client->currentBank, 0u);
    EXPECT_EQ(client->getProgram(), 1);
    EXPECT_EQ(client->getCurrentPresetName(), secondOfFirstBank);
    EXPECT_EQ(client->getNumPresets(), 2);
}

namespace {

// A private HOME with a "Midi Programs" bank of five presets, and a plug-in object that a
// host's audio thread drives with program changes between its blocks.
class UniClientProgramChangeStress : public UniClientPresets
{
protected:
    void SetUp() override
    {
        UniClientPresets::SetUp();
        const std::string bank = presetFolder(*client) + "Midi Programs/";
        makeFolders(bank);
        for (int p = 0; p < 5; ++p) {
            shape(*client, 0.1f + 0.15f * static_cast<float>(p), "x");
            // Entries come in listing order: each preset's name tells which one was loaded.
            ASSERT_TRUE(client->save((bank + "P" + std::to_string(p) + ".kxe").c_str(), 0, "kxe", nullptr, nullptr));
        }
        client->rescanBankManager();
        // The position in this list is the program number, which lets a test look up the name it
        // expects after a request.
        client->getMidiPrograms(programNames);
        ASSERT_EQ(programNames.size(), 5u);
    }

    void waitForLoader()
    {
        // The flag drops shortly before the thread ends, so the join is still needed before the
        // test reads the client or asks for another program.
        while (client->programLoaderRunning.load() != 0)
            std::this_thread::yield();
        client->workerHelper.join();
    }

    std::vector<std::string> programNames;
};

} // namespace

TEST_F(UniClientProgramChangeStress, ProgramChangesLoadTheNewestAndTheAudioCallIsSilentMeanwhile)
{
    const Signal input = sine(256, 1000.0, 44100.0, 0.5f);
    std::atomic<bool> loudDuringLoad{false};
    std::atomic<int> lastRequested{-1};
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        const float* in[2] = {input.data(), input.data()};
        for (int block = 0; block < 400; ++block) {
            if (block % 7 == 0) {
                // A request goes out every seventh block, 58 in all, cycling through programs 0 to
                // 5. The last falls on block 399, which is 57 * 7, and 57 % 6 asks for program 3.
                const int program = (block / 7) % 6; // 5 has no entry
                lastRequested.store(program);
                client->requestProgramChange(program);
            }
            // The flag is read on both sides of the render: a block in which a load starts or ends
            // may still carry sound, so only blocks with the flag up at both ends must be silent.
            const bool loadingBefore = client->programLoaderRunning.load() == 1;
            client->processReplacing(const_cast<float**>(in), outputs, 256);
            const bool loadingAfter = client->programLoaderRunning.load() == 1;
            if (loadingBefore && loadingAfter && (peak(left) != 0.0f || peak(right) != 0.0f))
                loudDuringLoad.store(true);
        }
    });
    // The audio thread is the only one making requests here, so it has to finish first; otherwise
    // a new worker could start after the wait.
    audio.join();
    waitForLoader();
    EXPECT_FALSE(loudDuringLoad.load());

    // The last request stands until a loader took it; then one more loads the newest.
    client->requestProgramChange(3);
    waitForLoader();
    EXPECT_EQ(client->getCurrentPresetName(), programNames[3]);
    EXPECT_EQ(client->requestedProgram.load(), -1);

    // An unknown program ends the worker without loading.
    client->parameters.layerPresetNames[0] = "kept";
    client->requestProgramChange(100);
    waitForLoader();
    EXPECT_EQ(client->getCurrentPresetName(), "kept");
}

TEST_F(UniClientProgramChangeStress, DestroyingTheObjectDuringAProgramLoadIsSafe)
{
    for (int round = 0; round < 8; ++round) {
        auto victim = std::make_unique<KxUniClient>(host.callback(), false);
        // Four requests in a row, all for existing presets, make it likely that a load is running
        // when the object goes: round 3 asks for 3, 4, 0 and 1.
        for (int p = 0; p < 4; ++p)
            victim->requestProgramChange((round + p) % 5);
        victim.reset(); // the destructor waits for the worker's load in progress
    }
    SUCCEED();
}
