// Damaged, truncated, garbled and compressed preset bodies: the reader never reads outside the
// chunk, and a body it refuses changes nothing and says so.
#include "KxPresetRig.h"
#include "KxPresetSeeds.h"
#include "KxPresetWords.h"

#include "KxChunk.h"
#include "KxCompression.h"
#include "KxNoticeRecorder.h"
#include "KxParameterObject.h"
#include "KxPresetDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace kxtest;

namespace {

// A preset with something in every section.
std::vector<std::uint32_t> richPreset()
{
    PresetRig source;
    source.fillDistinct(0.45f);
    source.links[7] = {{1, 2}, {3, 4}};
    source.links[128] = {{5, 6}};
    source.model.layerPresetNames[0] = "Rich";
    source.model.layerPresetNames[13] = "Hall";
    return source.savedWords(0);
}

// Position of the record with snapId in a body without description.
std::size_t recordAt(const std::vector<std::uint32_t>& words, int snapId)
{
    std::size_t k = 9;
    while (k + 1 < words.size() && words[k] != 0xFFFFFFFFu) {
        if (static_cast<int>(words[k]) == snapId)
            return k;
        k += 2 + words[k + 1];
    }
    return 0;
}

// The refused load left everything as it was.
void expectUnchanged(PresetRig& rig, const std::vector<std::uint32_t>& before)
{
    EXPECT_TRUE(rig.parameterLog.empty());
    EXPECT_EQ(rig.displayUpdates, 0);
    EXPECT_FALSE(rig.loading);
    EXPECT_FALSE(rig.guiLockRequest);
    EXPECT_EQ(rig.savedWords(0), before);
}

// A fresh rig refuses words, says so when message is given, and keeps its state.
void expectRefused(const std::vector<std::uint32_t>& words, const char* message = nullptr)
{
    PresetRig rig;
    const std::vector<std::uint32_t> before = rig.savedWords(0);
    NoticeRecorder notices;
    EXPECT_FALSE(rig.loadWords(words, 0));
    if (message) {
        EXPECT_EQ(notices.texts(), std::vector<std::string>{message});
    }
    expectUnchanged(rig, before);
}

} // namespace

TEST(PresetHostile, BodyCutAtAnyLengthIsRefusedAndChangesNothing)
{
    const std::vector<std::uint32_t> words = richPreset();
    PresetRig rig;
    const std::vector<std::uint32_t> before = rig.savedWords(0);
    NoticeRecorder notices;
    for (std::size_t n = 0; n < words.size(); ++n) {
        // The length word still claims the whole body; the data ends at n words.
        std::vector<std::uint32_t> cut(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(rig.loadWords(cut, 0)) << n;
        if (n % 211 == 0 || n + 40 > words.size())
            expectUnchanged(rig, before);
        ASSERT_TRUE(rig.parameterLog.empty()) << n;
    }
    // Every refusal of a chunk with a header said so.
    for (const std::string& text : notices.texts())
        EXPECT_EQ(text, "\t This is no valid Zelvatrem format!");
    EXPECT_EQ(notices.texts().size(), words.size() - 1);
}

TEST(PresetHostile, GarbledBodiesNeverReadOutsideTheChunk)
{
    const std::vector<std::uint32_t> words = richPreset();
    const std::uint32_t specials[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu, 0xFFFFFFFCu, 0, 1, 66, 670000,
                                      2620000, 2620001, 0x7FFFFFFFu, 0x80000000u, 15, 22};
    std::mt19937 random(1234);
    NoticeRecorder notices;
    PresetRig rig;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint32_t> garbled = words;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) {
            const std::size_t at = 5 + random() % (garbled.size() - 5);
            garbled[at] = random() % 2 ? specials[random() % std::size(specials)] : static_cast<std::uint32_t>(random());
        }
        rig.parameterLog.clear();
        if (!rig.loadWords(garbled, 0)) {
            ASSERT_TRUE(rig.parameterLog.empty()) << "round " << round;
        }
        ASSERT_FALSE(rig.loading);
    }
}

TEST(PresetHostile, DamagedObjectRecordRefusesTheLoadBeforeAnythingChanges)
{
    std::vector<std::uint32_t> words = richPreset();
    const std::size_t zones = recordAt(words, 219); // the loop-bar lane's zone container
    ASSERT_NE(zones, 0u);
    words[zones + 2 + 4 + 2] = 1000000; // zone count of its first lane
    expectRefused(words, "\t This is no valid Zelvatrem format!");
}

TEST(PresetHostile, RecordSizeZoneOrBeyondTheDataIsRefused)
{
    for (std::uint32_t size : {0u, 0x80000000u, 0xFFFFFFFFu, 100000u}) {
        std::vector<std::uint32_t> words = richPreset();
        words[10] = size;
        SCOPED_TRACE(size);
        expectRefused(words);
    }
}

TEST(PresetHostile, ObjectSizeShorterThanItsChunkIsRefused)
{
    std::vector<std::uint32_t> words = richPreset();
    const std::size_t table = recordAt(words, 10); // the Reverb lane's first step table
    ASSERT_NE(table, 0u);
    words[table + 1] -= 20; // the table now runs into the next record
    expectRefused(words);
}

TEST(PresetHostile, CompressedBodyWithDescriptionGivesTheSameStateAsItsPlainForm)
{
    PresetRig source;
    source.fillDistinct(0.13f);
    source.links[99] = {{8, 1}};
    KxPresetDescription description;
    description.author = "Packer";
    KxChunk block;
    description.addToChunk(block);
    const std::vector<std::uint32_t> plain = source.savedWords(0, &description);
    const std::vector<std::uint32_t> packed = compressedBody(plain, 5 + block.pos);
    ASSERT_LT(packed.size(), plain.size());

    PresetRig fromPlain;
    PresetRig fromPacked;
    ASSERT_TRUE(fromPlain.loadWords(plain, 0));
    ASSERT_TRUE(fromPacked.loadWords(packed, 0));
    EXPECT_EQ(fromPacked.savedWords(0), fromPlain.savedWords(0));
    EXPECT_EQ(fromPacked.savedWords(0), source.savedWords(0));
}

TEST(PresetHostile, CompressedBodyThatDoesNotInflateToItsSizeIsRefused)
{
    PresetRig source;
    source.fillDistinct(0.3f);
    const std::vector<std::uint32_t> packed = compressedBody(source.savedWords(0), 5);
    struct Case
    {
        const char* what;
        std::uint32_t size;
        bool garbleStream;
    };
    const Case cases[] = {
        {"size not whole words", packed[5] - 2, false},
        {"size too large for the stream", packed[5] + 4, false},
        {"size too small for the stream", packed[5] - 4, false},
        {"size above 16 MiB", 16u * 1024u * 1024u + 4u, false},
        {"broken stream", packed[5], true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> words = packed;
        words[5] = c.size;
        if (c.garbleStream)
            words[9] ^= 0x5A5A5A5Au;
        expectRefused(words, "\t This is no valid Zelvatrem format!");
    }
}

TEST(PresetHostile, StringLongerThanTheDataIsRefused)
{
    std::vector<std::uint32_t> words = richPreset();
    const auto names = std::find(words.begin() + 9, words.end(), 0xFFFFFFFDu) + 1;
    ASSERT_EQ(*names, 15u);
    *(names + 1) = 0x7FFFFFF0u; // length of the first name
    expectRefused(words);
}
