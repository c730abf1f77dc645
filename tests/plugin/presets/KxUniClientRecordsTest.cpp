// The plug-in object's operations over its parameter records: the editor's randomize, the
// look-ups by snapshot id and host index, the global settings it mirrors, and the hooks that
// do nothing in this product.
#include "KxChunk.h"
#include "KxLIB.h"
#include "KxRegistry.h"
#include "KxUniClientProbe.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
using kxtest::ProbedClientTest;

// The value is 2 / 2^31, so a rand() result between 0 and 2147483647 becomes 0 to 2, and
// subtracting 1 gives an offset from -1 to 1.
constexpr float kRandScale = 9.3132257e-10f;

// Every file below a folder with its bytes: what a test compares to see that nothing was written.
std::map<std::string, std::string> filesBelow(const std::string& folder)
{
    std::map<std::string, std::string> files;
    // With the error code passed in, a folder that does not exist yet gives an empty map instead
    // of an exception, so "nothing there" compares equal before and after.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file())
            files[entry.path().string()] = kxtest::readFile(entry.path().string());
    }
    return files;
}

// What the host binding's library start-up gives every instance: the settings free
// functions then write the product's own domain.
class RecordsTest : public ProbedClientTest
{
protected:
    void SetUp() override
    {
        // The old name is kept first and the new one set before the base fixture starts, so
        // everything that start-up creates already runs under the product's name.
        oldName = KxLIB::getApplicationName();
        KxLIB::setApplicationName("Zelvatrem");
        ProbedClientTest::SetUp();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the base fixture is taken down while the product's name still
        // applies, and only then does the old name return.
        ProbedClientTest::TearDown();
        KxLIB::setApplicationName(oldName);
    }

    // The look-up result is dereferenced unchecked, so pass only parameter ids that have a record.
    KxParameterObject& record(int paramId) { return *client->parameters.findByParamId(paramId); }
    std::map<std::string, std::string> settings() { return filesBelow(homeFile("Library/Preferences")); }
    static int storedInt(const char* key)
    {
        // Starting at -1 keeps a look-up that leaves the variable alone from passing for a stored
        // 0 or 1.
        int value = -1;
        KxRegistry("Zelvatrem").getkeyvalue(key, &value);
        return value;
    }
    static bool stored(const char* key)
    {
        char text[KxRegistry::kTextCapacity] = {};
        return KxRegistry("Zelvatrem").getkeyvalue(key, text) == 1;
    }

    std::string oldName;
};

} // namespace

TEST_F(RecordsTest, RandomizeSendsEveryHostParameterAgainWithTheValueItHolds)
{
    client->setParameter(1, 0.37f);
    client->setParameter(5, 0.25f);
    client->setParameter(101, 1.0f);
    client->patternKeysValues[2] = 0.4f; // the pattern keys' mouse area: the host sees its third float
    std::vector<float> held;
    // The values are read back through getParameter rather than assumed, so the comparison below
    // covers parameters this test never set as well.
    for (int i = 0; i < KxUniClient::kHostParameters; ++i) {
        ASSERT_NE(client->parameters.hostParameters[static_cast<std::size_t>(i)], nullptr) << i;
        held.push_back(client->getParameter(i));
    }
    ASSERT_EQ(held[0], 0.4f);

    std::srand(1234);
    client->record();
    client->randomize();
    // Drawn directly after randomize, before anything else can call rand(): this number shows how
    // far randomize moved the shared generator.
    const int next = std::rand();

    const auto sent = client->callsAt(0);
    ASSERT_EQ(sent.size(), 117u);
    for (int i = 0; i < KxUniClient::kHostParameters; ++i) {
        EXPECT_EQ(sent[static_cast<std::size_t>(i)].first, i);
        EXPECT_EQ(sent[static_cast<std::size_t>(i)].second, held[static_cast<std::size_t>(i)]) << i;
    }
    // One draw per host parameter, so the caller's next draw is the 118th of the seed.
    std::srand(1234);
    for (int i = 0; i < 117; ++i)
        std::rand();
    EXPECT_EQ(next, std::rand());
}

TEST_F(RecordsTest, RandomizeSkipsAnEmptyHostSlotWithoutADraw)
{
    auto& slot = client->parameters.hostParameters[50];
    KxParameterObject* kept = slot;
    // The slot is a reference into the client's table, so this empties the real entry. It is put
    // back before the first ASSERT, which could otherwise leave the test early with the entry
    // still null.
    slot = nullptr;
    std::srand(99);
    client->record();
    client->randomize();
    const int next = std::rand();
    slot = kept;

    const auto ids = client->idsAt(0);
    // One call fewer than the 117 host parameters; the draw count below must shrink by the same
    // one.
    ASSERT_EQ(ids.size(), 116u);
    for (int id : ids)
        EXPECT_NE(id, 50);
    std::srand(99);
    for (int i = 0; i < 116; ++i)
        std::rand();
    EXPECT_EQ(next, std::rand());
}

TEST_F(RecordsTest, ARecordWithRangeOneMovesByItsDrawAndNeverLeavesZeroToOne)
{
    KxParameterObject& level = record(1); // masterlevel
    level.randomRange = 1.0f;

    // The first call: the second draw of the seed (host index 0 draws first) offsets 0.9.
    std::srand(5);
    // Thrown away: it stands for the draw that host index 0 uses up before index 1 gets its own.
    std::rand();
    const float offset = static_cast<float>(std::rand()) * kRandScale - 1.0f;
    // The sum is clamped to 0 to 1: an offset of 0.3 gives 1.2 and so 1, an offset of -0.95 gives
    // -0.05 and so 0.
    const float expected = std::fmin(std::fmax(offset + 0.9f, 0.0f), 1.0f);
    client->setParameter(1, 0.9f);
    // Seeded again because working out the expectation used up two draws; randomize must start
    // from the same point of the sequence.
    std::srand(5);
    client->randomize();
    EXPECT_EQ(*level.value, expected);

    float lowest = 1.0f;
    int atTop = 0;
    // Each round starts from the value the last one left, so the level wanders in steps of up to 1
    // either way. Over 300 rounds it should come near the bottom and be clamped at exactly 1 at
    // least once.
    for (int round = 0; round < 300; ++round) {
        client->randomize();
        const float v = *level.value;
        ASSERT_GE(v, 0.0f) << round;
        ASSERT_LE(v, 1.0f) << round;
        lowest = std::min(lowest, v);
        atTop += v == 1.0f ? 1 : 0;
    }
    EXPECT_LT(lowest, 0.1f);
    EXPECT_GT(atTop, 0);
    // A value that is not a number goes out as 0, not as NaN.
    client->setParameter(1, std::numeric_limits<float>::quiet_NaN());
    client->randomize();
    // Any comparison with NaN is false, so these two bounds also fail if the value stayed NaN.
    EXPECT_GE(*level.value, 0.0f);
    EXPECT_LE(*level.value, 1.0f);
}

TEST_F(RecordsTest, OnlyTheSwitchesAreButtons)
{
    // Indices around and beyond the switches: 116 follows the last switch, 117 is one past the
    // last host parameter, and UINT_MAX is what -1 becomes as unsigned.
    const struct {
        unsigned index;
        bool button;
    } cases[] = {{117, false}, {1, false}, {0, false}, {5, false}, {116, false}, {UINT_MAX, false},
                 {1000, false}};
    for (const auto& c : cases)
        EXPECT_EQ(client->isButton(c.index), c.button) << c.index;
    for (unsigned lane = 102; lane <= 115; ++lane)
        EXPECT_TRUE(client->isButton(lane)) << lane;
    // An empty host slot is no button.
    auto& slot = client->parameters.hostParameters[102];
    KxParameterObject* kept = slot;
    slot = nullptr;
    EXPECT_FALSE(client->isButton(102));
    slot = kept;
}

// The text has six decimals and a trailing space, and the value is not clamped, as -0.5 shows. An
// index outside 0 to 116, negative ones included, gives "empty".
TEST_F(RecordsTest, ADisplayByValueShowsTheGivenValueAndTheEmptyLabel)
{
    const struct {
        int index;
        float value;
        const char* text;
    } cases[] = {
        {5, 0.25f, "0.250000 "},  {1, 1.0f, "1.000000 "},  {0, -0.5f, "-0.500000 "},
        {117, 0.25f, "empty"},    {-1, 0.25f, "empty"},    {INT_MIN, 0.0f, "empty"},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so a call that wrote nothing would fail the comparison.
        char text[KxUniClient::kDisplayBufferSize] = "untouched";
        client->getParameterDisplayByValue(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index;
    }
    // The largest float fits the host's 64-byte buffer whole; the text is always ended.
    char text[KxUniClient::kDisplayBufferSize + 8];
    // Eight spare bytes of 'x' follow the 64. The longest text is a sign, 39 digits, a point, 6
    // decimals and a space, 48 characters plus the terminator, so the first spare byte must stay
    // as it was.
    std::fill(std::begin(text), std::end(text), 'x');
    client->getParameterDisplayByValue(5, -std::numeric_limits<float>::max(), text);
    EXPECT_LT(std::strlen(text), KxUniClient::kDisplayBufferSize);
    EXPECT_EQ(text[KxUniClient::kDisplayBufferSize], 'x');
    // The host's own display is the same text for the value it holds.
    client->setParameter(5, 0.75f);
    char byValue[KxUniClient::kDisplayBufferSize] = {};
    char display[KxUniClient::kDisplayBufferSize] = {};
    client->getParameterDisplayByValue(5, 0.75f, byValue);
    client->getParameterDisplay(5, display);
    EXPECT_STREQ(byValue, display);
}

TEST_F(RecordsTest, ASnapshotIdFindsTheWholePresetValueOfItsRecord)
{
    // Picks the first record bound to a float and the first bound to an object, as the look-up
    // answers them differently: the float's value for one, 0 for the other. Records with a
    // negative snapshot id are left out.
    const std::vector<KxParameterObject*>& whole = client->parameters.layerParameters[0];
    const KxParameterObject* floatBound = nullptr;
    const KxParameterObject* objectBound = nullptr;
    for (const KxParameterObject* r : whole) {
        if (r->snapId < 0)
            continue;
        if (!floatBound && r->value)
            floatBound = r;
        if (!objectBound && r->object)
            objectBound = r;
    }
    ASSERT_TRUE(floatBound && objectBound);
    *floatBound->value = 0.7f;
    EXPECT_EQ(client->getValueBySnapID(floatBound->snapId), 0.7f);
    EXPECT_EQ(client->getValueBySnapID(objectBound->snapId), 0.0f);
    // An unknown id also answers 0, so a caller cannot tell it from a record that holds 0. That is
    // why the found records are given 0.7 and 1.
    for (int unknown : {0, 247, 9999, INT_MAX, INT_MIN})
        EXPECT_EQ(client->getValueBySnapID(unknown), 0.0f) << unknown;
    // StretchSnap stands in the whole preset under snapshot id 240.
    const KxParameterObject* snap = client->parameters.findBySnapId(240);
    ASSERT_NE(snap, nullptr);
    ASSERT_NE(snap->value, nullptr);
    *snap->value = 1.0f;
    EXPECT_EQ(client->getValueBySnapID(240), 1.0f);
}

TEST_F(RecordsTest, AGlobalSettingChangesTheEngineAndOnlyWhenAskedTheStore)
{
    // Both checks establish the starting point: without a zero setting and an absent key, the
    // changes below would prove nothing.
    ASSERT_EQ(client->parameters.ignoreProgramChange, 0.0f);
    ASSERT_FALSE(stored("ignorePrgChange"));
    const auto before = settings();

    EXPECT_TRUE(client->setRegEntryValue(0, 1, false));
    EXPECT_EQ(client->parameters.ignoreProgramChange, 1.0f);
    EXPECT_EQ(settings(), before) << "nothing written";

    // An entry beyond 1 is refused even with storing asked for, and neither the engine's settings
    // nor the files change.
    EXPECT_FALSE(client->setRegEntryValue(2, 0, true));
    EXPECT_FALSE(client->setRegEntryValue(UINT_MAX, 0, true));
    EXPECT_EQ(client->parameters.ignoreProgramChange, 1.0f);
    EXPECT_EQ(client->parameters.ccMapRecallIsolate, 0.0f);
    EXPECT_EQ(settings(), before) << "entries beyond 1 change nothing";

    EXPECT_TRUE(client->setRegEntryValue(0, 1, true));
    EXPECT_EQ(storedInt("ignorePrgChange"), 1);
    EXPECT_TRUE(client->setRegEntryValue(1, 1, true));
    EXPECT_EQ(storedInt("CC Map Recall isolate"), 1);
    EXPECT_EQ(client->parameters.ccMapRecallIsolate, 1.0f);

    // The next instance starts with what was stored.
    KxUniClient next(host.callback(), false);
    // Only the store links the two instances, so the values seen here were read back from it
    // during construction.
    EXPECT_EQ(next.parameters.ignoreProgramChange, 1.0f);
    EXPECT_EQ(next.parameters.ccMapRecallIsolate, 1.0f);

    client->setRegEntryValue(0, 0, true);
    EXPECT_EQ(storedInt("ignorePrgChange"), 0);
    EXPECT_EQ(client->parameters.ignoreProgramChange, 0.0f);

    // A settings file the store cannot read whole is never rewritten: the engine takes
    // the value, and the answer says it was not kept.
    const std::string file = homeFile("Library/Preferences/com.quintavelle.Zelvatrem.plist");
    ASSERT_TRUE(kxtest::writeFile(file, "not a settings file"));
    // A false answer has two meanings: for an unknown entry nothing changed, while here the engine
    // did take the value.
    EXPECT_FALSE(client->setRegEntryValue(1, 0, true));
    EXPECT_EQ(client->parameters.ccMapRecallIsolate, 0.0f);
    EXPECT_EQ(kxtest::readFile(file), "not a settings file");
}

TEST_F(RecordsTest, AGlobalSettingReachesTheRecordsThatMirrorIt)
{
    float isolateMirror = 0.0f;
    float ignoreMirror = 0.0f;
    KxParameterObject isolate(-1, 900, 1, &isolateMirror, nullptr, "isolate", nullptr, 1, 0.0f);
    KxParameterObject ignore(-1, 901, 1, &ignoreMirror, nullptr, "ignore", nullptr, 1, 0.0f);
    // Shares entry 1 with the first record but has no float behind it, so the update has to pass
    // over a null value pointer.
    KxParameterObject unbound(-1, 902, 1, nullptr, nullptr, "unbound", nullptr, 1, 0.0f);
    isolate.regEntry = 1;
    ignore.regEntry = 0;
    unbound.regEntry = 1;
    auto& mirrors = client->parameters.registryParameters;
    mirrors = {&isolate, &ignore, &unbound};

    // The number reaches the mirror as given, not reduced to on or off: 3 arrives as 3 and,
    // further down, -2 as -2. Only records whose regEntry matches are touched.
    client->setRegEntryValue(1, 3, false);
    EXPECT_EQ(isolateMirror, 3.0f);
    EXPECT_EQ(ignoreMirror, 0.0f);
    client->setRegEntryValue(0, -2, false);
    EXPECT_EQ(ignoreMirror, -2.0f);
    EXPECT_EQ(isolateMirror, 3.0f);
    client->setRegEntryValue(5, 7, false);
    EXPECT_EQ(isolateMirror, 3.0f);
    EXPECT_EQ(ignoreMirror, -2.0f);
    // The list points at records on this test's stack, so it must be emptied before they go out of
    // scope.
    mirrors.clear();
}

TEST_F(RecordsTest, GoingToTheBackgroundSavesOnlySettingsBackedParameters)
{
    const auto before = settings();
    client->appDidEnterBackground();
    EXPECT_EQ(settings(), before) << "no record of the product is settings-backed";

    client->setParameter(1, 0.5f);
    // Marks one record as settings-backed; its value is then stored as text with six decimals
    // under the record's name.
    record(1).registryBacked = 1;
    client->appDidEnterBackground();
    char text[KxRegistry::kTextCapacity] = {};
    ASSERT_EQ(KxRegistry("Zelvatrem").getkeyvalue("masterlevel", text), 1);
    EXPECT_STREQ(text, "0.500000");
    record(1).registryBacked = 0;
}

TEST_F(RecordsTest, TheIdleAndSnapshotHooksDoNothing)
{
    // A saved preset serves as a fingerprint of the client's state, taken before and after the
    // hooks.
    KxChunk before;
    client->save(before, 0, nullptr);
    const auto settingsBefore = settings();

    EXPECT_EQ(client->fxIdle(), 1);
    client->buildSnaps(nullptr, 0);
    client->buildSnaps(homeFile("snaps").c_str(), 12);
    client->deAllocDynamicMemory();
    EXPECT_EQ(client->fxIdle(), 1);

    KxChunk after;
    client->save(after, 0, nullptr);
    // The lengths must match before the bytes are compared, or memcmp could read past the shorter
    // buffer; pos counts words of 4 bytes.
    ASSERT_EQ(before.pos, after.pos);
    EXPECT_EQ(std::memcmp(before.words, after.words, before.pos * 4u), 0);
    EXPECT_EQ(settings(), settingsBefore);
    EXPECT_FALSE(kxtest::fileExists(homeFile("snaps")));
}

TEST_F(RecordsTest, ADryRunTakesOneSilentBlockThroughTheEngine)
{
    // The counter is compared with its starting value, so the test does not depend on what ran
    // during set-up.
    const int counted = client->silenceCounter;
    client->fakeEngineRun();
    EXPECT_EQ(client->silenceCounter, counted + KxUniClient::kSubBlockFrames);
    client->fakeEngineRun();
    EXPECT_EQ(client->silenceCounter, counted + 2 * KxUniClient::kSubBlockFrames);
    EXPECT_FALSE(client->audioBusy.load()) << "the engine is left again";
}

TEST_F(RecordsTest, OnePassOfTheWriterCountsAndWritesWhatSaveWrites)
{
    client->setParameter(1, 0.3f);
    // Layer 14 is the highest tried that is written; 15 and -1, at the end, must leave the chunk's
    // position at 0.
    for (int layer : {0, 3, 14}) {
        KxChunk saved;
        client->save(saved, layer, nullptr);

        // First pass: with countOnly set, pos advances as if writing, which gives the number of
        // words to allocate for the second pass.
        KxChunk counted;
        counted.countOnly = true;
        counted.pos = 0;
        client->saveToChunk(counted, layer, nullptr);
        EXPECT_EQ(counted.pos, saved.pos) << layer;
        EXPECT_EQ(counted.words, nullptr) << "counting writes nothing";

        KxChunk written;
        // These fields are filled by hand because this chunk bypasses save; the version comes from
        // the counting pass.
        written.tempo = saved.tempo;
        written.sampleRate = saved.sampleRate;
        written.presetVersion = counted.presetVersion;
        written.countOnly = false;
        // Room for exactly the counted words, so the count has to be right before the writing pass
        // starts.
        written.allocateWords(counted.pos);
        client->saveToChunk(written, layer, nullptr);
        ASSERT_EQ(written.pos, saved.pos) << layer;
        EXPECT_EQ(std::memcmp(written.words, saved.words, saved.pos * 4u), 0) << layer;
    }
    KxChunk outside;
    client->saveToChunk(outside, 15, nullptr);
    client->saveToChunk(outside, -1, nullptr);
    EXPECT_EQ(outside.pos, 0u);
}
