// The grain reader of the Stretch effect, on a source whose samples hold their
// own index, so that every output sample tells where it was read.
#include "KxGrainRead.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds 1200 samples per side: a region of 1000 from index 200 on, and 200 samples of pre-roll
// below it for fades that reach back before the region. The right side is the left one negated, so
// swapped channels show. A float holds these indices exactly, which is why many checks can use
// EXPECT_EQ.
struct Reader {
    static constexpr uint32_t kStart = 200;   // S
    static constexpr int32_t kLength = 1000;  // region length

    std::vector<float> left, right;
    KxShared<float> amount = 1.0f;
    KxShared<uint32_t> grain = 100;
    KxShared<float> fade = 0.1f;
    KxGrainRead reader;

    Reader() : left(kStart + kLength), right(kStart + kLength) {
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = static_cast<float>(i);
            right[i] = -static_cast<float>(i);
        }
        // The reader keeps pointers into this object's vectors and settings. A copy of a Reader
        // would still point at the original, and resizing a vector would leave its pointer
        // dangling.
        reader.regionStart = kStart;
        reader.sourceLeft = left.data();
        reader.sourceRight = right.data();
        reader.regionLength = kLength;
        reader.amountSource = &amount;
        reader.lengthSource = &grain;
        reader.fadeSource = &fade;
    }
    std::vector<float> run(int n, std::vector<float>* rightOut = nullptr) {
        std::vector<float> l(n), r(n);
        reader.blockProcess(l.data(), r.data(), n);
        if (rightOut) *rightOut = r;
        return l;
    }
};

} // namespace

// At amount 1 the next grain starts where this one ends. With a grain of 100 the next start is
// 300, and three samples before the end the fade takes source[297], the very sample the grain
// reads there.
TEST(GrainRead, AtAmountOneReadsTheRegionUnchangedWhateverTheGrainAndFade) {
    for (uint32_t grain : {20u, 100u, 173u}) {
        for (float fade : {0.0f, 0.5f, 1.0f}) {
            Reader r;
            r.grain = grain;
            r.fade = fade;
            r.reader.start();
            std::vector<float> right;
            const std::vector<float> out = r.run(Reader::kLength, &right);
            for (int i = 0; i < Reader::kLength; ++i) {
                // The fades mix a sample with itself: equal within rounding.
                ASSERT_FLOAT_EQ(out[i], static_cast<float>(Reader::kStart + i)) << grain << " " << fade << " " << i;
                ASSERT_FLOAT_EQ(right[i], -static_cast<float>(Reader::kStart + i));
            }
        }
    }
}

TEST(GrainRead, TakesSettingsAtTheGrainStartAndComputesTheFadeLength) {
    Reader r;
    r.amount = 0.5f;
    r.grain = 100;
    r.fade = 0.2f;
    r.reader.start();
    EXPECT_EQ(r.reader.grainStart, 200u);
    EXPECT_EQ(r.reader.nextGrainStart, 250u);
    EXPECT_EQ(r.reader.grainLength, 100u);
    EXPECT_EQ(r.reader.fadeLength, 22);  // trunc(96 x 0.2 + 3)
    r.grain = 60;                        // taken at the next grain only
    // Sample 99 is still inside the first grain. The 100th completes it, and the switch happens
    // within that call: start 250, length 60, next start 250 + 60 × 0.5 = 280.
    r.run(99);
    EXPECT_EQ(r.reader.grainLength, 100u);
    r.run(1);
    EXPECT_EQ(r.reader.grainStart, 250u);
    EXPECT_EQ(r.reader.grainLength, 60u);
    EXPECT_EQ(r.reader.nextGrainStart, 280u);
}

TEST(GrainRead, FadesTheGrainEndIntoTheAudioLeadingUpToTheNextGrain) {
    Reader r;
    r.amount = 0.5f;
    r.grain = 100;
    r.fade = 0.0f;  // X = 3
    r.reader.start();
    const std::vector<float> out = r.run(200);
    for (int k = 0; k < 97; ++k) EXPECT_EQ(out[k], 200.0f + k);
    // k = 97, 98, 99: d = 3, 2, 1; t = 0, 1/3, 2/3; b = source[250 - d].
    for (int k = 97; k < 100; ++k) {
        // Worked through, the three samples are 297, then 298 × 2/3 + 248 × 1/3 = 281.33, then 299
        // × 1/3 + 249 × 2/3 = 265.67, leading down to the 250 that opens the next grain.
        const float d = static_cast<float>(100 - k);
        const float t = (3.0f - d) / 3.0f;
        EXPECT_FLOAT_EQ(out[k], (200.0f + k) * (1.0f - t) + (250.0f - d) * t) << k;
    }
    EXPECT_EQ(out[100], 250.0f);  // the next grain continues without a seam
    EXPECT_EQ(out[101], 251.0f);
}

TEST(GrainRead, AtAmountZeroRepeatsOneGrain) {
    Reader r;
    r.amount = 0.0f;
    r.grain = 50;
    r.reader.start();
    const std::vector<float> out = r.run(150);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out[k], out[50 + k]);
        EXPECT_EQ(out[k], out[100 + k]);
    }
    EXPECT_EQ(r.reader.grainStart, Reader::kStart);
}

// The amount is 1, so grains of 300 start at 200, 500, 800 and 1100. The fourth is cut after 100
// samples, when the index reaches 1200; a new grain then starts at 200, and five samples later its
// position is 5.
TEST(GrainRead, WrapsToTheRegionStartWhenItsIndexLeavesTheRegion) {
    Reader r;
    r.grain = 300;
    r.reader.start();
    const std::vector<float> out = r.run(Reader::kLength + 5);
    EXPECT_EQ(out[Reader::kLength - 1], static_cast<float>(Reader::kStart + Reader::kLength - 1));
    EXPECT_EQ(out[Reader::kLength], static_cast<float>(Reader::kStart));
    EXPECT_EQ(r.reader.grainStart, Reader::kStart);
    EXPECT_EQ(r.reader.position, 5u);
}

// The length is held to 200 because a fade reads back from the next grain's start by up to the
// fade length. From the lowest start, 200, that reaches index 0 and no further.
TEST(GrainRead, KeepsGrainsWithinThePreRollAndTheAmountWithinZeroToOne) {
    Reader r;
    r.grain = 5000;   // longer than the 200-sample pre-roll below the region
    r.amount = 3.0f;  // out of range
    r.fade = 1.0f;
    r.reader.start();
    EXPECT_EQ(r.reader.grainLength, Reader::kStart);
    EXPECT_LE(r.reader.fadeLength, static_cast<int32_t>(r.reader.grainLength));
    EXPECT_EQ(r.reader.amountInUse, 1.0f);
    r.amount = 0.0f;
    const std::vector<float> out = r.run(3000);  // the sanitizers watch the fades
    // A fade is a weighted mean of two source samples with weights that add up to 1, so the output
    // cannot leave the range of the indices, 0 to 1199.
    for (float v : out) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, static_cast<float>(Reader::kStart + Reader::kLength));
    }
}

TEST(GrainRead, ABlockOfNothingChangesNothing) {
    Reader r;
    r.reader.start();
    r.run(10);
    r.reader.blockProcess(nullptr, nullptr, 0);
    r.reader.blockProcess(nullptr, nullptr, -3);
    EXPECT_EQ(r.reader.position, 10u);
}
