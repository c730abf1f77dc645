// Reading preset bodies back: what the writer wrote comes back word for word, every older
// body revision loads, foreign bodies are refused with their message, and the flags of a load
// decide what it touches.
#include "KxPresetRig.h"
#include "KxPresetWords.h"

#include "KxChunk.h"
#include "KxNoticeRecorder.h"
#include "KxParameterObject.h"
#include "KxPresetDescription.h"

#include <gtest/gtest.h>

using namespace kxtest;

namespace {

// The first float record of the whole-preset list.
KxParameterObject& firstFloat(PresetRig& rig)
{
    for (KxParameterObject* p : rig.model.layerParameters[0])
        if (p->value)
            return *p;
    throw std::logic_error("no float record");
}

struct Revision
{
    int r;             // body revision
    int w;             // extras revision
    bool legacyBlock;  // the skipped block 66 .. 670000 after the extras
};

// A body as a writer of revision r and extras revision w laid it out: one float record, one
// link of controller 4, two names and whatever the revisions add.
std::vector<std::uint32_t> olderBody(PresetRig& rig, const Revision& rev)
{
    const bool twoWordLinks = rev.r >= 3;
    WordList b;
    b.i(0).i(9).f(120.0f).f(44100.0f).i(26101977).i(5).i(1).i(rev.r);
    if (rev.r >= 2)
        b.i(110108);
    b.i(firstFloat(rig).snapId).i(1).f(0.625f).i(-1);
    b.i(4).i(33);
    if (twoWordLinks)
        b.i(2);
    b.i(-2).i(-3);
    b.i(2).s("old").s("older");
    b.i(rev.w);
    if (rev.w >= 10 && rev.w <= 22)
        b.i(5);
    if (rev.w >= 11 && rev.w <= 22)
        b.i(1);
    if (rev.w >= 14) {
        b.i(1).i(44);
        if (twoWordLinks)
            b.i(1);
        b.i(-4);
    }
    if (rev.w >= 15)
        b.i(0).i(0);
    if (rev.legacyBlock)
        b.i(66).i(1).i(2).i(3).i(670000);
    if (rev.w >= 16 && rev.w <= 21)
        b.s("ignored");
    if (rev.w >= 20 || rev.r >= 6)
        b.i(2620000).s("skipped").i(7).i(2620001);
    b.words[0] = static_cast<std::uint32_t>(b.words.size());
    return b.words;
}

} // namespace

TEST(PresetReader, WholePresetWrittenReadAndWrittenAgainGivesTheSameBytes)
{
    PresetRig source;
    source.fillDistinct(0.21f);
    source.links[0] = {{3, 0}};
    source.links[64] = {{-7, 300}, {12, -1}};
    source.links[128] = {{60, 1}, {61, 0}};
    source.model.layerPresetNames = {"Whole", "L", "S", "", "Rev", "V", "T", "St", "C", "F", "P", "Ch", "D",
                                     "R", "X-Loop with a long name"};
    source.currentProgram = 42;
    source.currentBank = 3;
    const std::vector<std::uint32_t> first = source.savedWords(0);

    PresetRig target;
    ASSERT_TRUE(target.loadWords(first, 0, true));
    EXPECT_EQ(target.savedWords(0), first);
    EXPECT_EQ(target.currentProgram, 42);
    EXPECT_EQ(target.currentBank, 3u);
}

TEST(PresetReader, SnapshotOfEveryLayerReadsBackToTheSameBytes)
{
    PresetRig source;
    source.fillDistinct(0.62f);
    for (int layer = 1; layer < 15; ++layer) {
        SCOPED_TRACE(layer);
        source.model.layerPresetNames[static_cast<std::size_t>(layer)] = "snapshot " + std::to_string(layer);
        const std::vector<std::uint32_t> first = source.savedWords(layer);
        PresetRig target;
        target.links[2] = {{9, 9}};
        ASSERT_TRUE(target.loadWords(first, layer));
        EXPECT_EQ(target.savedWords(layer), first);
        EXPECT_EQ(target.model.layerPresetNames[0], "default") << "only the layer's own name changes";
        EXPECT_EQ(target.links[2].size(), 1u) << "a snapshot leaves the links alone";
    }
}

TEST(PresetReader, EveryOlderRevisionLoads)
{
    const Revision revisions[] = {
        {1, 0, false},  {2, 9, false},  {3, 10, false}, {3, 11, false}, {4, 12, true},
        {4, 13, false}, {5, 14, false}, {5, 15, true},  {6, 15, false}, {6, 16, false},
        {7, 19, true},  {8, 20, false}, {8, 21, false}, {9, 22, false}, {9, 22, true},
    };
    for (const Revision& rev : revisions) {
        SCOPED_TRACE("revision " + std::to_string(rev.r) + ", extras " + std::to_string(rev.w));
        PresetRig rig;
        rig.currentProgram = 99;
        NoticeRecorder notices;
        ASSERT_TRUE(rig.loadWords(olderBody(rig, rev), 0, true));
        EXPECT_TRUE(notices.texts().empty());
        EXPECT_EQ(*firstFloat(rig).value, 0.625f);
        ASSERT_EQ(rig.links[4].size(), 1u);
        EXPECT_EQ(rig.links[4][0].parameter, 33);
        EXPECT_EQ(rig.links[4][0].subIndex, rev.r >= 3 ? 2 : 0) << "one-word links before revision 3";
        EXPECT_EQ(rig.model.layerPresetNames[0], "old");
        EXPECT_EQ(rig.model.layerPresetNames[1], "older");
        EXPECT_EQ(rig.model.layerPresetNames[2], "default");
        EXPECT_EQ(rig.currentProgram, rev.w >= 13 ? 5 : 99);
        EXPECT_EQ(rig.currentBank, rev.w >= 13 ? 1u : 0u);
        if (rev.w >= 14) {
            ASSERT_EQ(rig.links[128].size(), 1u);
            EXPECT_EQ(rig.links[128][0].parameter, 44);
        } else {
            EXPECT_TRUE(rig.links[128].empty());
        }
    }
}

TEST(PresetReader, ForeignBodiesAreRefusedWithTheirMessageAndChangeNothing)
{
    struct Case
    {
        const char* what;
        int format;
        int revision;
        int product;
        const char* message;
    };
    const Case cases[] = {
        {"another body format", 2, 9, 110108, "wrong plugin version"},
        {"revision 0", 1, 0, 110108, "This is not a Zelvatrem file"},
        {"negative revision", 1, -3, 110108, "This is not a Zelvatrem file"},
        {"another product", 1, 9, 110109, "This is not a Zelvatrem file"},
        {"another product, revision 2", 1, 2, 7, "This is not a Zelvatrem file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetRig source;
        source.fillDistinct(0.4f);
        std::vector<std::uint32_t> words = source.savedWords(0);
        words[6] = static_cast<std::uint32_t>(c.format);
        words[7] = static_cast<std::uint32_t>(c.revision);
        words[8] = static_cast<std::uint32_t>(c.product);

        PresetRig rig;
        rig.requestedProgram = 4;
        const std::vector<std::uint32_t> before = rig.savedWords(0);
        NoticeRecorder notices;
        EXPECT_FALSE(rig.loadWords(words, 0, true));
        EXPECT_EQ(notices.texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(rig.parameterLog.empty());
        EXPECT_EQ(rig.savedWords(0), before);
        EXPECT_FALSE(rig.loading);
        EXPECT_EQ(rig.requestedProgram, 4);
        EXPECT_EQ(rig.displayUpdates, 0);

        macos::clearRecordedNotices(); // quiet loads say nothing
        EXPECT_FALSE(rig.loadWords(words, 0, true, true));
        EXPECT_TRUE(notices.texts().empty());
    }
}

TEST(PresetReader, ChunkOfAnotherTypeIsNoValidFormat)
{
    PresetRig rig;
    std::vector<std::uint32_t> words = rig.savedWords(0);
    words[4] = 26453978; // a fresh chunk's type, not a preset's
    NoticeRecorder notices;
    EXPECT_FALSE(rig.loadWords(words, 0));
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"\t This is no valid Zelvatrem format!"});
    EXPECT_EQ(rig.wakes, 0);
}

TEST(PresetReader, RecordsOfUnknownIdsAreSkippedBySizeAndLongFloatsKeepTheirFirstWord)
{
    PresetRig rig;
    KxParameterObject& target = firstFloat(rig);
    WordList b;
    b.i(0).i(9).f(120.0f).f(44100.0f).i(26101977).i(5).i(1).i(9).i(110108);
    b.i(999999).i(4).i(11).i(1).i(-1).i(-3); // unknown, holding words that look like markers
    b.i(target.snapId).i(3).f(0.25f).f(0.75f).f(0.875f);
    b.i(-1).i(-3).i(0).i(22).i(0).i(0).i(0).i(-4).i(0).i(0).i(2620001);
    b.words[0] = static_cast<std::uint32_t>(b.words.size());
    ASSERT_TRUE(rig.loadWords(b.words, 0));
    EXPECT_EQ(*target.value, 0.25f);
    EXPECT_EQ(rig.model.layerPresetNames[0], "default") << "a name count of 0 sets no name";
}

TEST(PresetReader, NameCountDecidesHowManyLayerNamesChange)
{
    PresetRig source;
    source.model.layerPresetNames = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"};
    std::vector<std::uint32_t> words = source.savedWords(0);
    // Cut the list to three names: the word 15 becomes 3 and the later names go.
    const auto count = std::find(words.begin(), words.end(), 0xFFFFFFFDu) + 1;
    ASSERT_EQ(*count, 15u);
    *count = 3;
    words.erase(count + 1 + 3 * 2, count + 1 + 15 * 2);
    words[0] = static_cast<std::uint32_t>(words.size());

    PresetRig rig;
    ASSERT_TRUE(rig.loadWords(words, 0));
    EXPECT_EQ(rig.model.layerPresetNames[0], "a");
    EXPECT_EQ(rig.model.layerPresetNames[2], "c");
    EXPECT_EQ(rig.model.layerPresetNames[3], "default");
}

TEST(PresetReader, IsolatedLinksSurviveAPresetButNotTheHostState)
{
    PresetRig source;
    source.links[10] = {{1, 0}};
    source.links[128] = {{2, 0}};
    const std::vector<std::uint32_t> words = source.savedWords(0);

    PresetRig rig;
    rig.isolate = 1.0f;
    rig.links[20] = {{5, 5}};
    rig.links[128] = {{6, 6}};
    ASSERT_TRUE(rig.loadWords(words, 0));
    EXPECT_TRUE(rig.links[10].empty());
    EXPECT_EQ(rig.links[20].size(), 1u);
    EXPECT_EQ(rig.links[128][0].parameter, 6);

    ASSERT_TRUE(rig.loadWords(words, 0, true));
    EXPECT_EQ(rig.links[10].size(), 1u);
    EXPECT_TRUE(rig.links[20].empty());
    EXPECT_EQ(rig.links[128][0].parameter, 2);
    EXPECT_FALSE(rig.midiMapEditing);
    EXPECT_GT(rig.linkChanges, 0);
}

TEST(PresetReader, ControllerNumbersOutsideTheTableAreReadPast)
{
    PresetRig source;
    source.links[5] = {{1, 0}};
    std::vector<std::uint32_t> words = source.savedWords(0);
    const auto five = std::find(words.begin() + 9, words.end(), 0xFFFFFFFDu) - 4;
    ASSERT_EQ(*five, 5u);
    for (std::uint32_t bad : {128u, 0xFFFFFFF0u, 100000u}) {
        *five = bad;
        PresetRig rig;
        ASSERT_TRUE(rig.loadWords(words, 0));
        for (const auto& list : rig.links)
            EXPECT_TRUE(list.empty());
    }
}

TEST(PresetReader, LockedParametersKeepTheirValueUnlessEverythingIsRecalled)
{
    PresetRig source;
    source.fillDistinct(0.1f);
    const std::vector<std::uint32_t> words = source.savedWords(0);
    PresetRig rig;
    KxParameterObject& guarded = firstFloat(rig);
    float guard = 1.0f;
    guarded.lock = &guard;
    *guarded.value = 0.0f;
    ASSERT_TRUE(rig.loadWords(words, 0));
    EXPECT_EQ(*guarded.value, 0.0f);
    ASSERT_TRUE(rig.loadWords(words, 0, true));
    EXPECT_EQ(*guarded.value, *firstFloat(source).value);
}

TEST(PresetReader, ASuccessfulLoadRunsTheEngineStepsInOrderAndAFailedOneNone)
{
    PresetRig rig;
    rig.allNotesOffAfterLoad = true;
    rig.context.tickCounter = 17;
    rig.requestedProgram = 8;
    const std::vector<std::uint32_t> words = rig.savedWords(0);
    rig.waitingLocks = 0;
    ASSERT_TRUE(rig.loadWords(words, 0));
    EXPECT_EQ(rig.wakes, 1);
    EXPECT_EQ(rig.waitingLocks, 1) << "waits for the audio block to end";
    EXPECT_FALSE(rig.guiLockRequest);
    EXPECT_FALSE(rig.lockHeldAtEnd) << "the display is updated after the lock is dropped";
    EXPECT_EQ(rig.allNotesOffs, 1);
    EXPECT_EQ(rig.displayUpdates, 1);
    EXPECT_EQ(rig.context.tickCounter, rig.context.tickLengthInt);
    EXPECT_EQ(rig.resetFill[0], 0.0f) << "registered buffers are cleared";
    EXPECT_EQ(rig.requestedProgram, -1);
    // The reset records come first, at their reset values.
    ASSERT_GE(rig.parameterLog.size(), 3u);
    EXPECT_EQ(rig.parameterLog[0].second, 0.0f); // powerlaw
    EXPECT_EQ(rig.parameterLog[1].second, 1.0f); // retrigger
    EXPECT_EQ(rig.parameterLog[2].second, 1.0f); // GlobalWet

    std::vector<std::uint32_t> broken = words;
    broken.resize(broken.size() - 3);
    broken[0] = static_cast<std::uint32_t>(broken.size());
    NoticeRecorder notices;
    EXPECT_FALSE(rig.loadWords(broken, 0));
    EXPECT_EQ(rig.allNotesOffs, 1);
    EXPECT_EQ(rig.displayUpdates, 1);
}

TEST(PresetReader, TheLoaderThreadsLoadNeitherWaitsNorRestartsTheTick)
{
    PresetRig rig;
    rig.context.tickCounter = 17;
    const std::vector<std::uint32_t> words = rig.savedWords(0);
    rig.locks = rig.waitingLocks = 0;
    ASSERT_TRUE(rig.loadWords(words, 0, false, true, true));
    EXPECT_EQ(rig.locks, 1);
    EXPECT_EQ(rig.waitingLocks, 0);
    EXPECT_EQ(rig.context.tickCounter, 17);
}

TEST(PresetReader, ARequestThatArrivesDuringTheLoadStaysRequested)
{
    PresetRig rig;
    rig.requestedProgram = 3;
    rig.host.setParameter = [&rig](int, float) { rig.requestedProgram = 6; };
    ASSERT_TRUE(rig.loadWords(rig.savedWords(0), 0, false, true, true));
    EXPECT_EQ(rig.requestedProgram, 6);
}

TEST(PresetReader, ASecondLoadOrAnExportRefusesSilently)
{
    PresetRig rig;
    const std::vector<std::uint32_t> words = rig.savedWords(0);
    NoticeRecorder notices;
    rig.loading = true;
    EXPECT_FALSE(rig.loadWords(words, 0));
    rig.loading = false;
    rig.exportRunning = true;
    EXPECT_FALSE(rig.loadWords(words, 0));
    EXPECT_TRUE(rig.parameterLog.empty());
    EXPECT_TRUE(notices.texts().empty());
}

TEST(PresetReader, SnapshotsResetOnlyTheirOwnLayerAndLocateTheirOwnFolder)
{
    PresetRig source;
    source.model.layerPresetNames[9] = "Sweep";
    PresetRig rig;
    ASSERT_TRUE(rig.loadWords(source.savedWords(9), 9, false, false, false, true));
    // Only the layer's own records reach the parameter entry: no reset of the whole preset.
    std::vector<std::pair<int, float>> expected;
    for (const KxParameterObject* p : rig.model.layerParameters[9])
        if (p->value)
            expected.emplace_back(p->paramId, *p->value);
    EXPECT_EQ(rig.parameterLog, expected);
    EXPECT_EQ(rig.locatedFolders, (std::vector<std::pair<int, std::string>>{{9, "Sweep"}}));
}

TEST(PresetReader, DescriptionBlockIsReadPast)
{
    PresetRig source;
    source.fillDistinct(0.9f);
    KxPresetDescription description;
    description.author = "me";
    KxChunk chunk;
    source.host.save(chunk, 0, &description);
    PresetRig rig;
    ASSERT_TRUE(rig.loadWords(wordsOf(chunk), 0));
    EXPECT_EQ(rig.savedWords(0), source.savedWords(0));
}

TEST(PresetReader, OlderSnapshotBodiesLoadIntoTheirLayer)
{
    // A snapshot's extras: the name, then by revision the two ignored words, the legacy
    // block, the ignored string and the trailer; program, bank and pressure never.
    const Revision revisions[] = {
        {1, 0, false}, {2, 14, false}, {3, 15, false}, {5, 16, true}, {6, 19, false}, {8, 20, false}, {9, 22, true},
    };
    const int layer = 12;
    for (const Revision& rev : revisions) {
        SCOPED_TRACE("revision " + std::to_string(rev.r) + ", extras " + std::to_string(rev.w));
        PresetRig rig;
        KxParameterObject* first = nullptr;
        for (KxParameterObject* p : rig.model.layerParameters[layer])
            if (p->value && !first)
                first = p;
        ASSERT_NE(first, nullptr);
        WordList b;
        b.i(0).i(9).f(120.0f).f(44100.0f).i(26101977).i(5).i(1).i(rev.r);
        if (rev.r >= 2)
            b.i(110108);
        b.i(first->snapId).i(1).f(0.375f).i(-1).s("Echoes").i(rev.w);
        if (rev.w >= 15)
            b.i(0).i(0);
        if (rev.legacyBlock)
            b.i(66).i(670000);
        if (rev.w >= 16 && rev.w <= 21)
            b.s("ignored");
        if (rev.w >= 20 || rev.r >= 6)
            b.i(2620001);
        b.words[0] = static_cast<std::uint32_t>(b.words.size());
        rig.links[5] = {{9, 0}};
        rig.currentProgram = 3;
        NoticeRecorder notices;
        ASSERT_TRUE(rig.loadWords(b.words, layer, true));
        EXPECT_TRUE(notices.texts().empty());
        EXPECT_EQ(*first->value, 0.375f);
        EXPECT_EQ(rig.model.layerPresetNames[layer], "Echoes");
        EXPECT_EQ(rig.model.layerPresetNames[0], "default");
        EXPECT_EQ(rig.links[5].size(), 1u) << "a snapshot leaves the links";
        EXPECT_EQ(rig.currentProgram, 3);
    }
}
