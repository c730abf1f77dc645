// The preset body as the writer lays it out, word by word, for whole presets and for a
// snapshot of every layer.
#include "KxPresetRig.h"
#include "KxPresetWords.h"

#include "KxChunk.h"
#include "KxLIB.h"
#include "KxParameterObject.h"
#include "KxPresetBody.h"
#include "KxPresetDescription.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kxtest;

namespace {

// The words the layout tables give for a body of rig's layer, built independently of the
// writer: header, start index, records in list order, the extras of the layer.
std::vector<std::uint32_t> expectedBody(PresetRig& rig, int layer, float tempo, float rate)
{
    WordList w;
    w.i(0).i(9).f(tempo).f(rate).i(26101977);
    // The start index 5 is its own position, right behind the five header words.
    w.i(5).i(1).i(9).i(110108);
    for (KxParameterObject* p : rig.model.layerParameters[static_cast<std::size_t>(layer)]) {
        w.i(p->snapId);
        // A record is id, length in words, then content. An object supplies its own words and
        // therefore its own length; a plain float has length 1.
        if (p->object) {
            const std::vector<std::uint32_t> own = objectWords(*p->object);
            w.i(static_cast<int>(own.size())).append(own);
        } else {
            w.i(1).f(*p->value);
        }
    }
    w.i(-1);
    if (layer == 0) {
        // A controller without links leaves no trace, not even its number. One with links {101, 0}
        // and {40, 3} at number 1 gives 1, 101, 0, 40, 3, -2.
        for (int c = 0; c < 128; ++c) {
            if (rig.links[static_cast<std::size_t>(c)].empty())
                continue;
            w.i(c);
            for (const intshort& link : rig.links[static_cast<std::size_t>(c)])
                w.i(link.parameter).i(link.subIndex);
            w.i(-2);
        }
        w.i(-3).i(15);
        for (const std::string& name : rig.model.layerPresetNames)
            w.s(name);
        // The inner cast keeps the low 32 bits of the bank, so 0x100000003 is stored as 3.
        w.i(22).i(rig.currentProgram).i(static_cast<int>(static_cast<std::uint32_t>(rig.currentBank)));
        // The links at index 128 are stored apart from the controllers: behind the bank, and led
        // by a count instead of closed by -2.
        w.i(static_cast<int>(rig.links[128].size()));
        for (const intshort& link : rig.links[128])
            w.i(link.parameter).i(link.subIndex);
        w.i(-4).i(0).i(0).i(2620001);
    } else {
        // A snapshot carries one name without a count before it, no links, and neither the -3 nor
        // the -4 mark.
        w.s(rig.model.layerPresetNames[static_cast<std::size_t>(layer)]).i(22).i(0).i(0).i(2620001);
    }
    // The length can be filled in only now, and it counts its own word too.
    w.words[0] = static_cast<std::uint32_t>(w.words.size());
    return w.words;
}

// The writer's words, with the cursor checked to end at the length.
std::vector<std::uint32_t> savedChecked(PresetRig& rig, int layer, const KxPresetDescription* description = nullptr)
{
    KxChunk chunk;
    rig.host.save(chunk, layer, description);
    // These checks are EXPECT because the function returns a value, and ASSERT works only in
    // functions returning void.
    EXPECT_FALSE(chunk.hasError());
    EXPECT_EQ(chunk.pos, chunk.capacityWords()) << "the cursor ends at the length";
    return wordsOf(chunk);
}

} // namespace

TEST(PresetWriter, SnapshotOfOneFloatIsTheEighteenWordsOfTheExample)
{
    // The writer is built by hand here, without a rig, so the revision expected below is set
    // first.
    KxLIB::setPresetVersion(9);
    float value = 0.5f;
    KxParameterObject parameter(3, 3, 1, &value, nullptr, "x", nullptr, 1, 0.0f);
    std::vector<KxParameterObject*> list{&parameter};
    KxPresetExtras extras;
    extras.names[4] = "";
    KxChunk chunk;
    KxPresetWriter(list, extras).save(chunk, 4, nullptr, 133.0f, 48000.0f);

    WordList w;
    w.i(18).i(9).f(133.0f).f(48000.0f).i(26101977).i(5).i(1).i(9).i(110108).i(3).i(1).f(0.5f).i(-1);
    // The empty name is a lone length word 0 with no text behind it. Five header words, four of
    // body start, three of record, the -1 and these five make 18.
    w.i(0).i(22).i(0).i(0).i(2620001);
    EXPECT_EQ(wordsOf(chunk), w.words);
}

TEST(PresetWriter, WholePresetWordsFollowTheLayoutWithLinksProgramAndBank)
{
    PresetRig rig;
    rig.fillDistinct(0.31f);
    rig.context.bpm = 97.5;
    rig.context.sampleRate = 48000.0f;
    rig.links[1] = {{101, 0}, {40, 3}};
    rig.links[127] = {{-2, -1}}; // 0xFFFE and 0xFFFF widened with their sign
    rig.links[128] = {{7, 2}};
    // The three names cover the padding cases: 8 characters fill two words exactly, an empty name
    // has no text word, and 19 characters take five words with one zero byte at the end.
    rig.model.layerPresetNames[0] = "Big Room";
    rig.model.layerPresetNames[6] = "";
    rig.model.layerPresetNames[14] = "a name of seventeen";
    rig.currentProgram = 17;
    rig.currentBank = 0x100000003ull; // only the low 32 bits are stored

    const std::vector<std::uint32_t> words = savedChecked(rig, 0);
    EXPECT_EQ(words, expectedBody(rig, 0, 97.5f, 48000.0f));
    EXPECT_EQ(words[0], words.size());
    EXPECT_EQ(words[4], 26101977u);
    EXPECT_EQ(words[5], 5u) << "a body without description starts at word 5";

    // Spot checks of what the expectation is built from.
    auto holds = [&words](std::vector<std::uint32_t> run) {
        return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
    };
    // The -1 closing the records is followed at once by controller 1, and its closing -2 by
    // controller 127, so the empty controllers between them are left out.
    EXPECT_TRUE(holds({0xFFFFFFFFu, 1, 101, 0, 40, 3, 0xFFFFFFFEu, 127}));
    // The first 0xFFFFFFFE is the link's own parameter, -2; the second closes the controller's
    // list.
    EXPECT_TRUE(holds({127, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu, 15}));
    EXPECT_TRUE(holds({22, 17, 3, 1, 7, 2, 0xFFFFFFFCu, 0, 0, 2620001}));
    EXPECT_EQ(words[words.size() - 1], 2620001u);
}

TEST(PresetWriter, PresetWithoutLinksHasTheControllerEndRightAfterTheRecords)
{
    PresetRig rig;
    const std::vector<std::uint32_t> words = savedChecked(rig, 0);
    // The search starts behind the header and body start. With no links, the -3 must directly
    // follow the -1 that ends the records.
    const auto end = std::find(words.begin() + 9, words.end(), 0xFFFFFFFDu);
    ASSERT_NE(end, words.end());
    EXPECT_EQ(*(end - 1), 0xFFFFFFFFu);
    EXPECT_EQ(*(end + 1), 15u);
    EXPECT_EQ(words, expectedBody(rig, 0, 120.0f, 44100.0f));
}

TEST(PresetWriter, SnapshotOfEveryLayerHoldsItsOwnRecordsAndName)
{
    PresetRig rig;
    rig.fillDistinct(0.77f);
    rig.links[3] = {{5, 0}}; // never part of a snapshot
    for (int layer = 1; layer < 15; ++layer)
        rig.model.layerPresetNames[static_cast<std::size_t>(layer)] = "snap " + std::to_string(layer);
    for (int layer = 1; layer < 15; ++layer) {
        SCOPED_TRACE(layer);
        // Without this an empty layer would pass with no record compared at all.
        ASSERT_FALSE(rig.model.layerParameters[static_cast<std::size_t>(layer)].empty());
        EXPECT_EQ(savedChecked(rig, layer), expectedBody(rig, layer, 120.0f, 44100.0f));
    }
}

TEST(PresetWriter, DescriptionMovesTheBodyBehindItsBlock)
{
    PresetRig rig;
    KxPresetDescription description;
    description.author = "someone";
    description.tag1 = "DRUMS";
    description.folder = "Factory";
    KxChunk block;
    description.addToChunk(block); // counting: the block's length
    const std::uint32_t blockWords = block.pos;

    const std::vector<std::uint32_t> plain = savedChecked(rig, 0);
    const std::vector<std::uint32_t> described = savedChecked(rig, 0, &description);
    EXPECT_EQ(described[4], 26101978u);
    EXPECT_EQ(described[5], 11003u);
    // The five header words stay in front, so the body begins at 5 plus the block's length, and
    // the start index must move with it.
    EXPECT_EQ(described[5 + blockWords], 5 + blockWords) << "the start index is its own position";
    EXPECT_EQ(described.size(), plain.size() + blockWords);
    // Word 5 differs because it is the start index, and word 0 because it is the length, so the
    // comparison begins at word 6.
    EXPECT_TRUE(std::equal(plain.begin() + 6, plain.end(), described.begin() + 6 + blockWords));
}

TEST(PresetWriter, WritingTheSameStateTwiceDiffersOnlyInTheHeaderTempoAndRate)
{
    PresetRig rig;
    rig.fillDistinct(0.5f);
    const std::vector<std::uint32_t> first = savedChecked(rig, 0);
    rig.context.bpm = 140.0;
    rig.context.sampleRate = 96000.0f;
    std::vector<std::uint32_t> second = savedChecked(rig, 0);
    EXPECT_EQ(second[2], bits(140.0f));
    EXPECT_EQ(second[3], bits(96000.0f));
    // Tempo and rate are copied over so that one comparison of the whole vectors covers all the
    // other words.
    second[2] = first[2];
    second[3] = first[3];
    EXPECT_EQ(first, second);
}

TEST(PresetWriter, LinksAndNamesAreCopiedUnderTheEngineLock)
{
    PresetRig rig;
    bool sawLock = false;
    rig.host.lockEngine = [&](bool wait) {
        EXPECT_TRUE(wait);
        rig.guiLockRequest = true;
    };
    // Unlocking notes whether the lock was taken before it. Clearing the flag here lets the last
    // check see that the lock was given back.
    rig.host.unlockEngine = [&] {
        sawLock = rig.guiLockRequest;
        rig.guiLockRequest = false;
    };
    savedChecked(rig, 0);
    EXPECT_TRUE(sawLock);
    EXPECT_FALSE(rig.guiLockRequest);
}

TEST(PresetWriter, ReusedChunkGetsAFreshBufferOfExactlyTheCount)
{
    PresetRig rig;
    KxChunk chunk;
    rig.host.save(chunk, 0, nullptr);
    const std::uint32_t length = chunk.capacityWords();
    rig.links[9] = {{1, 1}};
    // A used chunk has to be put back to counting from word 0, otherwise the next count would not
    // start from nothing.
    chunk.countOnly = true;
    chunk.pos = 0;
    rig.host.save(chunk, 0, nullptr);
    // The new link costs four words: controller 9, parameter 1, sub-index 1 and the closing -2.
    EXPECT_EQ(chunk.capacityWords(), length + 4);
    EXPECT_EQ(chunk.words[0], length + 4);
    EXPECT_EQ(chunk.pos, length + 4);
}
