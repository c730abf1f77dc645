// The fuzz target's seeds as ordinary tests: each of our own presets loads into its layer, and
// cut or garbled copies of every one are refused without changing anything, or load.
#include "KxPresetRig.h"
#include "KxPresetSeeds.h"
#include "KxPresetWords.h"

#include "KxChunk.h"
#include "KxNoticeRecorder.h"

#include <gtest/gtest.h>

#include <random>

using namespace kxtest;

namespace {

} // namespace

TEST(PresetSeeds, EverySeedLoadsIntoItsLayer)
{
    const std::vector<PresetSeed> seeds = presetSeeds();
    ASSERT_EQ(seeds.size(), 21u);
    for (const PresetSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        PresetRig rig;
        EXPECT_TRUE(rig.loadWords(seed.words, seed.layer, false, true));
        EXPECT_FALSE(rig.parameterLog.empty());
    }
}

TEST(PresetSeeds, CutSeedsAreRefusedAndChangeNothing)
{
    NoticeRecorder notices;
    for (const PresetSeed& seed : presetSeeds()) {
        // Bodies before revision 6 have no end marker: one cut after its extras is complete.
        if (seed.name == "revision-1.kxe" || seed.name == "revision-5.kxe")
            continue;
        SCOPED_TRACE(seed.name);
        PresetRig rig;
        const std::vector<std::uint32_t> before = rig.savedWords();
        const std::size_t step = std::max<std::size_t>(1, seed.words.size() / 97);
        for (std::size_t n = 0; n < seed.words.size(); n += step) {
            std::vector<std::uint32_t> cut(seed.words.begin(), seed.words.begin() + static_cast<std::ptrdiff_t>(n));
            ASSERT_FALSE(rig.loadWords(cut, seed.layer, false, true)) << n;
        }
        EXPECT_TRUE(rig.parameterLog.empty());
        EXPECT_EQ(rig.savedWords(), before);
    }
}

TEST(PresetSeeds, GarbledSeedsLoadOrChangeNothing)
{
    NoticeRecorder notices;
    std::mt19937 random(7);
    for (const PresetSeed& seed : presetSeeds()) {
        SCOPED_TRACE(seed.name);
        PresetRig rig;
        for (int round = 0; round < 40; ++round) {
            std::vector<std::uint32_t> garbled = seed.words;
            std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(garbled.data());
            const std::size_t count = garbled.size() * 4;
            for (int flips = 1 + static_cast<int>(random() % 8); flips > 0; --flips)
                bytes[20 + random() % (count - 20)] = static_cast<std::uint8_t>(random());
            rig.parameterLog.clear();
            const std::vector<std::uint32_t> before = round % 10 == 0 ? rig.savedWords() : std::vector<std::uint32_t>{};
            if (!rig.loadWords(garbled, seed.layer, false, true)) {
                ASSERT_TRUE(rig.parameterLog.empty());
                if (!before.empty()) {
                    EXPECT_EQ(rig.savedWords(), before);
                }
            }
            // The host state path with the host's own byte count as well.
            rig.files.setChunk(garbled.data(), static_cast<int>(count - random() % 8));
        }
    }
}
