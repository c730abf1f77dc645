// The sound check of the random runs where another lane holds its input out: a stretch lit as
// heard may stay silent while it does, and must sound once it lets the input through again.
#include "HsRunSound.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using Stretch = hostsim::HsSequencePlayed::LitStretch;

constexpr std::size_t kFrames = 20000;
constexpr float kPeak = 0.5f;

// A Chorus at 44.1 kHz without a release: it comes in within the ticks its level takes.
hstest::HsLaneSound chorus() { return hstest::laneSound(KxLane::Chorus, hstest::HsLaneTimes{44100.0, 0.0, 0.0}); }

// The outputs differ by `by` from `from` to `to`, and not elsewhere.
std::vector<float> differing(std::size_t from, std::size_t to, float by) {
    std::vector<float> difference(kFrames, 0.0f);
    for (std::size_t i = from; i < to; ++i) {
        difference[i] = by;
    }
    return difference;
}

const std::vector<Stretch> kLit{{1024.0, 15040.0, true}};

} // namespace

TEST(HsRunSoundTest, AStretchLitAsHeardThatChangesNothingDisagrees) {
    EXPECT_NE(hstest::soundDisagreement(differing(0, 0, 0.0f), kPeak, kLit, chorus(), 44100.0), "");
}

TEST(HsRunSoundTest, AStretchMayStaySilentWhileAnotherLaneHoldsItsInputOutToItsEnd) {
    const std::vector<hstest::HsFrameSpan> held{{512.0, 16000.0}};
    EXPECT_EQ(hstest::soundDisagreement(differing(0, 0, 0.0f), kPeak, kLit, chorus(), 44100.0, {}, held), "");
}

TEST(HsRunSoundTest, AStretchSoundsOnceTheOtherLaneLetsItsInputThrough) {
    const std::vector<hstest::HsFrameSpan> held{{512.0, 6000.0}};
    EXPECT_EQ(hstest::soundDisagreement(differing(6100, 15000, 0.1f), kPeak, kLit, chorus(), 44100.0, {}, held), "");
    // Sounding only later than the ticks its level takes after the hold disagrees.
    const std::string why =
        hstest::soundDisagreement(differing(6400, 15000, 0.1f), kPeak, kLit, chorus(), 44100.0, {}, held);
    EXPECT_NE(why.find("do not differ up to frame 6256"), std::string::npos) << why;
}
