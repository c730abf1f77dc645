/*
 * Tests a stereo delay whose times are whole numbers of sixteenth notes, covering its
 * construction, echo positions, saturated feedback and response to tempo changes. The helpers
 * place the effect in a driver, set its parameters and render silence until mix and times have
 * settled. After that, impulses are rendered and the echoes located. Expected positions rest on
 * 120 BPM at 44.1 kHz, where a sixteenth lasts 5512.5 samples, until a test changes the tempo.
 */
#include "KxDelay16.h"
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kxtest;

namespace {

KxDelay16& buildDelay16(KxEffectDriver& d) { return d.emplace<KxDelay16>(KxLaneCalls(), 315, d.info, nullptr); }

// Both times, a feedback, then a while of silence: the mix fades in and the times settle.
KxDelay16& buildEcho(KxEffectDriver& d, float timeLeft, float timeRight, float feedback) {
    KxDelay16& fx = buildDelay16(d);
    d.setParameter(0, timeLeft);
    d.setParameter(1, timeRight);
    d.setParameter(2, feedback);
    // 8192 samples are about 186 ms at 44.1 kHz. Measuring sooner would catch a partly faded mix
    // and a delay still on its way.
    render(d, silence(8192), silence(8192));
    return fx;
}

// The value that picks n sixteenths.
float sixteenths(int n) { return static_cast<float>(n - 1) / 15.0f; }

} // namespace

TEST(KxDelay16, IsBuiltWithItsNameParametersRingsAndRegistrations) {
    KxEffectDriver d;
    // Taken before the effect exists. The inner block ends its life, so the checks after it show
    // that the destructor gives back both memory entries and the tempo registration.
    const size_t entries = d.memory.entries.size();
    {
        KxDelay16 fx(7, d.info, nullptr);
        EXPECT_STREQ(fx.name, "Delay16");
        const char* names[] = {"Delay_Left", "Delay_Right", "Feedback"};
        const float defaults[] = {0.5f, 0.5f, 0.78f};
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_STREQ(fx.getParameterName(i), names[i]);
            EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), defaults[i]);
            EXPECT_EQ(fx.values[i].load(), defaults[i]);
        }
        // Sixteen sixteenths are 88200 samples; the ring length adds four slots, and the
        // allocation holds one more than that.
        EXPECT_EQ(fx.ringLength, 88204u);
        EXPECT_EQ(fx.ringL.capacity, 88205u);
        EXPECT_EQ(fx.mixTarget, 0.0f);
        EXPECT_FLOAT_EQ(fx.feedback, 0.99f * 0.78f);
        // The default of 0.5 maps to 1 + 15 * 0.5 = 8.5, which rounds to 9 sixteenths.
        EXPECT_EQ(fx.leftTarget, 9.0f * 5512.5f);
        EXPECT_TRUE(fx.needsClock());
        char text[32] = "";
        fx.getParameterValueString(1, 0.3f, text);
        EXPECT_STREQ(text, "todo");
        EXPECT_EQ(d.memory.entries.size(), entries + 2);
        EXPECT_TRUE(d.tempoListeners.isInside(&fx));
    }
    EXPECT_EQ(d.memory.entries.size(), entries);
    EXPECT_TRUE(d.tempoListeners.clients.empty());
}

TEST(KxDelay16, EchoesAfterWholeSixteenthsAndAWholeNumberedTimeOneSlotNearer) {
    struct Case {
        float value;
        int sixteenths;
        double samples;  // where the echo lies at 120 BPM and 44.1 kHz (a sixteenth is 5512.5)
    };
    const Case cases[] = {
        {0.0f, 1, 5512.5},
        {1.0f, 16, 88199.0},  // 88200 is whole: one slot nearer
        {0.5f, 9, 49612.5},
        {sixteenths(2), 2, 11024.0},  // 11025 is whole: one slot nearer
        {sixteenths(5), 5, 27562.5},
        {0.02f, 1, 5512.5},
        {0.98f, 16, 88199.0},
    };
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxDelay16& fx = buildEcho(d, c.value, c.value, 0.0f);
        SCOPED_TRACE(c.value);
        // The target keeps the full musical time. The one-slot shift of whole-numbered times shows
        // only in the measured echo.
        EXPECT_EQ(fx.leftTarget, static_cast<float>(c.sixteenths) * 5512.5f);
        const size_t at = 64;
        const size_t frames = at + static_cast<size_t>(c.samples) + 64;
        const StereoSignal out = render(d, impulse(frames, at), impulse(frames, at, 0.5f));
        const size_t centre = at + static_cast<size_t>(c.samples);
        EXPECT_NEAR(echoCentroid(out.left, centre - 4, centre + 5) - static_cast<double>(at), c.samples, 0.01);
        EXPECT_NEAR(echoCentroid(out.right, centre - 4, centre + 5) - static_cast<double>(at), c.samples, 0.01);
        // A fractional delay spreads the impulse over neighbouring slots, so the level is compared
        // only for whole ones. The saturation is x * (1 - x / 4): 1 becomes 0.75 and 0.5 becomes
        // 0.4375.
        if (std::floor(c.samples) == c.samples) {
            // The saturated impulse, whole, in one slot.
            EXPECT_FLOAT_EQ(out.left[centre], 0.75f);
            EXPECT_FLOAT_EQ(out.right[centre], (1.0f - 0.125f) * 0.5f);
        }
    }
}

TEST(KxDelay16, FeedbackOneLosesOnePercentPerRoundWhileTheSaturationTamesLoudEchoes) {
    KxEffectDriver d;
    KxDelay16& fx = buildEcho(d, sixteenths(2), sixteenths(2), 1.0f);
    EXPECT_EQ(fx.feedback, 0.99f);
    const size_t at = 64, t = 11024;
    const StereoSignal out = render(d, impulse(at + 3 * t + 64, at, 1.6f), impulse(at + 3 * t + 64, at, 0.01f));
    // The loop takes the line's output of the sample before: one slot more per round.
    const float loud1 = out.left[at + t], loud2 = out.left[at + 2 * t + 1];
    const float quiet1 = out.right[at + t], quiet2 = out.right[at + 2 * t + 1];
    // Nothing at exactly twice the time confirms that the second round arrives one sample later.
    EXPECT_EQ(out.left[at + 2 * t], 0.0f);
    EXPECT_FLOAT_EQ(loud1, (1.0f - 0.4f) * 1.6f);
    // The first echo is 0.96. Times 0.99 it enters the curve at 0.9504 and leaves at about 0.725,
    // a ratio near 0.755. The quiet echo barely bends, so its ratio of about 0.988 is nearly the
    // feedback alone.
    EXPECT_GT(loud2 / loud1, 0.7f);
    EXPECT_LT(loud2 / loud1, 0.8f);
    EXPECT_GT(quiet2 / quiet1, 0.98f);
    EXPECT_LT(quiet2 / quiet1, 0.99f);
    // Inputs far beyond full scale are held where the curve turns, not thrown back louder.
    const StereoSignal wild = render(d, impulse(at + 3 * t + 64, at, 40.0f), silence(at + 3 * t + 64));
    // The curve peaks at 1 for an input of 2. If the input were not held there, 40 would come out
    // as 40 * (1 - 10) = -360.
    EXPECT_LE(peak(wild.left.data() + at + 1, wild.left.size() - at - 1), 1.0f);
}

TEST(KxDelay16, ATempoThatShortensTheRingSnapsALongerTimeToItsTargetAtOnce) {
    KxEffectDriver d;
    KxDelay16& fx = buildEcho(d, 1.0f, 0.0f, 0.5f);
    EXPECT_NEAR(fx.current[KxDelay16::kLeftTime], 88200.0f, 0.05f);
    // Kept only to compare addresses while the same buffer is still in use, before the slower
    // tempo below replaces it.
    const float* ring = fx.ringL.data;
    d.setTempo(240.0);
    // Doubling the tempo halves a sixteenth to 2756.25 samples, so the ring needs 44100 + 4 slots.
    // The old left time of 88200 no longer fits and has to jump, while the right time of 5512.5
    // does fit.
    EXPECT_EQ(fx.ringLength, 44104u);
    EXPECT_EQ(fx.leftTarget, 44100.0f);
    EXPECT_EQ(fx.current[KxDelay16::kLeftTime], 44100.0f);
    EXPECT_EQ(fx.rightTarget, 2756.25f);
    // The shorter time still glides.
    EXPECT_NEAR(fx.current[KxDelay16::kRightTime], 5512.5f, 0.05f);
    EXPECT_EQ(fx.ringL.data, ring);
    // The ring became shorter under a running write position, which must be brought back inside
    // before the next sample is written.
    EXPECT_LT(fx.writeIndex, fx.ringLength);
    const StereoSignal out = render(d, impulse(44400, 64), silence(44400));
    EXPECT_NEAR(echoCentroid(out.left, 64 + 44090, 64 + 44110) - 64.0, 44099.0, 0.01);
    // A slower tempo needs a longer ring: a new, empty one.
    d.setTempo(60.0);
    EXPECT_EQ(fx.ringLength, 176404u);
    EXPECT_EQ(fx.ringL.capacity, 176405u);
    d.setTempo(20.0);
    EXPECT_EQ(fx.ringR.capacity, 529205u);
}
