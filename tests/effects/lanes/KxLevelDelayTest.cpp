/*
 * Drives a tempo-synced stereo delay lane through a test driver and compares its output and inner
 * state with values worked out by hand. buildDelay sets the parameters and lands the glides,
 * impulseThrough sends one click into both channels, and echoTime measures where that click comes
 * back. Tempo, sample rate and levels belong to the driver, so the tests change them there, while
 * taps, line length and glide state are read straight from the effect. Glide tests count in ticks
 * of 64 samples, so the blocks they pass are multiples of 64.
 */
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxLevelDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kxtest;

namespace {

constexpr size_t kImpulseAt = 256;

// The fields stand in the order of parameters 0 to 3, and the tests fill them by position, so
// reordering them would swap settings without a compile error. An empty {} sets all four to 0,
// which for Time means the longest delay.
struct DelaySetup {
    float time = 0.0f;
    float diffusion = 0.0f;
    float feedback = 0.0f;
    float width = 0.0f;
};

// A fully wet delay lane without dry signal, its glides landed.
KxLevelDelay& buildDelay(KxEffectDriver& d, const DelaySetup& s) {
    KxLevelDelay& fx = d.emplace<KxLevelDelay>(KxLaneCalls().withDry(4), 189, d.info, nullptr);
    d.setDryLevel(0.0f);
    d.setParameter(0, s.time);
    d.setParameter(1, s.diffusion);
    d.setParameter(2, s.feedback);
    d.setParameter(3, s.width);
    // Has to follow the parameter calls, because it lands the glides on the targets they have just
    // set. Without it an impulse test would measure a delay that is still moving.
    fx.bruteForceReset();
    return fx;
}

StereoSignal impulseThrough(KxEffectDriver& d, size_t frames, float amplitude = 1.0f) {
    const Signal in = impulse(frames, kImpulseAt, amplitude);
    return render(d, in, in);
}

// Magnitude-weighted centre of an echo that lies near `expected` samples after the impulse.
double echoTime(const Signal& x, double expected) {
    // The window holds 8 samples and starts 3 before the truncated delay, so an echo further off
    // than that is missed. A delay between two samples spreads the click over both: magnitudes
    // 0.25 at index 772 and 0.75 at 773 have their centre at 772.75, which gives 516.75 after
    // taking off 256.
    const size_t from = kImpulseAt + static_cast<size_t>(expected) - 3;
    double sum = 0.0, weighted = 0.0;
    for (size_t i = from; i < from + 8 && i < x.size(); ++i) {
        sum += std::fabs(x[i]);
        weighted += std::fabs(x[i]) * static_cast<double>(i);
    }
    // A silent window yields -1, which no expected delay can match, and avoids a division by zero.
    return sum > 0.0 ? weighted / sum - static_cast<double>(kImpulseAt) : -1.0;
}

TEST(LevelDelay, IsNamedAndDescribedAsStored) {
    KxEffectDriver d;
    KxLevelDelay& fx = d.emplace<KxLevelDelay>(KxLaneCalls().withDry(4), 189, d.info, nullptr);
    EXPECT_STREQ(fx.name, "Quormdelay");
    const char* names[5] = {"Time_Le", "diff", "Feedbac", "width", "dry"};
    const float defaults[5] = {0.0f, 0.2699f, 0.1499f, 0.7198f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(fx.getParameterName(static_cast<unsigned>(i)), names[i]);
        EXPECT_EQ(fx.getDefaultValue(i), defaults[i]);
    }
    EXPECT_EQ(std::strlen(fx.getParameterName(0u)), 7u);
    EXPECT_EQ(std::strlen(fx.getParameterName(2u)), 7u);
    char text[32] = "";
    // The loop runs one past the five parameters, so index 5 has to give the same text.
    for (unsigned i = 0; i < 6; ++i) {
        fx.getParameterValueString(i, 0.3f, text);
        EXPECT_STREQ(text, "todo");
    }
    EXPECT_TRUE(d.tempoListeners.isInside(&fx));
}

TEST(LevelDelay, ParametersMapToFeedbackDiffusionAndDry) {
    KxEffectDriver d;
    KxLevelDelay& fx = buildDelay(d, {});
    // A full setting of 1 maps to 0.79 for feedback and 0.19 for diffusion, so the loop gain stays
    // below one.
    fx.setParameter(2, 1.0f);
    fx.setParameter(1, 1.0f);
    fx.setParameter(4, 0.25f);
    EXPECT_EQ(fx.feedback, 0.79f);
    EXPECT_EQ(fx.diffusion, 0.19f);
    EXPECT_EQ(fx.raw[4], 0.25f);
    EXPECT_EQ(fx.values[4], 0.25f);
    fx.setParameter(5, 0.9f);   // beyond the table: nothing changes
    EXPECT_EQ(fx.raw[4], 0.25f);
}

struct TimeCase {
    int step;          // k = trunc((1 − Time) × 15 + 0.5)
    double samples;    // at 120 BPM and 44.1 kHz
};

// Time is reversed: 1 gives the shortest delay and 0 the longest. With 22050 samples per beat,
// Time 0.6 gives 0.4 × 15 + 0.5 = 6.5, so step 6, which is 3/16 beat or 4134.375 samples.
TEST(LevelDelay, EchoArrivesAfterTheNoteValueOfItsTime) {
    const TimeCase cases[] = {
        {0, 516.796875}, {1, 689.0625},  {2, 1033.59375}, {3, 1378.125}, {4, 2067.1875}, {5, 2756.25},
        {6, 4134.375},   {7, 5512.5},    {8, 8268.75},    {9, 11025.0},  {10, 16537.5},  {11, 22050.0},
        {12, 33075.0},   {13, 44100.0},  {14, 66150.0},   {15, 88200.0},
    };
    for (const TimeCase& c : cases) {
        const float time = 1.0f - static_cast<float>(c.step) / 15.0f;
        KxEffectDriver d;
        KxLevelDelay& fx = buildDelay(d, {time, 0.0f, 0.0f, 0.0f});
        SCOPED_TRACE(testing::Message() << "Time " << time);
        // The tolerance is relative because the target is a float, whose spacing grows with the
        // delay.
        EXPECT_NEAR(fx.leftTap.target, c.samples, c.samples * 1e-6);
        // The 16 extra samples leave room for the whole window of echoTime, which ends 4 samples
        // after the truncated delay.
        const StereoSignal out = impulseThrough(d, kImpulseAt + static_cast<size_t>(c.samples) + 16);
        EXPECT_NEAR(echoTime(out.left, c.samples), c.samples, 0.02);
        EXPECT_NEAR(echoTime(out.right, c.samples), c.samples, 0.02);
        // nothing before the echo
        EXPECT_EQ(firstAbove(out.left, 1e-6f, kImpulseAt + 1), static_cast<long>(kImpulseAt + static_cast<size_t>(c.samples)));
    }
}

TEST(LevelDelay, EchoTimeFollowsTheTempo) {
    for (double bpm : {60.0, 90.0, 120.0, 180.0}) {
        KxEffectDriver d(44100.0f, bpm);
        buildDelay(d, {0.6f, 0.0f, 0.0f, 0.0f});   // step 6: 3/16 beat
        // The same step is 8268.75 samples at 60 BPM and 2756.25 at 180 BPM.
        const double expected = 44100.0 * 60.0 / bpm * 3.0 / 16.0;
        const StereoSignal out = impulseThrough(d, kImpulseAt + static_cast<size_t>(expected) + 16);
        EXPECT_NEAR(echoTime(out.left, expected), expected, 0.02) << bpm;
    }
}

struct WidthCase {
    float time, width;
    double offset;   // 64 × width × (1 − 0.9 × time)
};

// Only the right tap moves, and a longer Time value shrinks the shift: Time 0.6 at full width
// gives 64 × (1 − 0.54) = 29.44 samples.
TEST(LevelDelay, RightChannelIsOffsetByTheWidth) {
    const WidthCase cases[] = {
        {0.6f, 0.0f, 0.0}, {0.6f, 0.5f, 14.72}, {0.6f, 1.0f, 29.44}, {1.0f, 1.0f, 6.4}, {0.4f, 1.0f, 40.96},
    };
    for (const WidthCase& c : cases) {
        KxEffectDriver d;
        KxLevelDelay& fx = buildDelay(d, {c.time, 0.0f, 0.0f, c.width});
        SCOPED_TRACE(testing::Message() << "Time " << c.time << " width " << c.width);
        EXPECT_NEAR(fx.widthOffset, c.offset, 1e-4);
        const double left = fx.leftTap.target;
        const StereoSignal out = impulseThrough(d, kImpulseAt + static_cast<size_t>(left + c.offset) + 16);
        EXPECT_NEAR(echoTime(out.left, left), left, 0.02);
        // The difference of two measured times carries the error of both, hence the wider
        // tolerance.
        EXPECT_NEAR(echoTime(out.right, left + c.offset) - echoTime(out.left, left), c.offset, 0.03);
    }
    KxEffectDriver d;
    KxLevelDelay& fx = buildDelay(d, {0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(fx.widthOffset, 64.0f);
    // The largest right delay is 88200 + 64 samples. It is one less than the line length of 88265
    // at this tempo, so the two limits have to change together.
    EXPECT_EQ(fx.rightTap.target, 88264.0f);
}

TEST(LevelDelay, FirstEchoPassesTheSaturatorOnce) {
    // The curve keeps the sign and bends large values more: 1 becomes 0.75, 0.5 becomes 0.4375 and
    // -0.8 becomes -0.64. A whole-number delay puts the echo on a single sample, so its neighbours
    // can be tested for exact zero.
    for (float a : {0.25f, 0.5f, 1.0f, -0.8f}) {
        KxEffectDriver d;
        buildDelay(d, {0.4f, 0.0f, 0.0f, 0.0f});   // 2 beats: 11025 samples, a whole number
        const StereoSignal out = impulseThrough(d, kImpulseAt + 11025 + 8, a);
        const float expected = (1.0f - 0.25f * std::fabs(a)) * a;
        EXPECT_FLOAT_EQ(out.left[kImpulseAt + 11025], expected) << a;
        EXPECT_FLOAT_EQ(out.right[kImpulseAt + 11025], expected) << a;
        EXPECT_EQ(out.left[kImpulseAt + 11024], 0.0f);
        EXPECT_EQ(out.left[kImpulseAt + 11026], 0.0f);
    }
}

TEST(LevelDelay, FeedbackReturnsEachEchoThroughTheSaturatorOneSampleLater) {
    KxEffectDriver d;
    buildDelay(d, {0.4f, 0.0f, 1.0f, 0.0f});
    const StereoSignal out = impulseThrough(d, kImpulseAt + 2 * 11025 + 8);
    const float first = 0.75f;
    // The first echo of 0.75 returns as 0.79 × 0.75 = 0.5925 and passes the curve again, giving
    // about 0.5047. The feedback path adds one sample, so the second echo lies at twice the delay
    // plus 1.
    const float loop = 0.79f * first;
    EXPECT_FLOAT_EQ(out.left[kImpulseAt + 11025], first);
    EXPECT_FLOAT_EQ(out.left[kImpulseAt + 2 * 11025 + 1], (1.0f - 0.25f * loop) * loop);
}

TEST(LevelDelay, FullFeedbackAndDiffusionCannotGrow) {
    KxEffectDriver d;
    // Time 1 is the shortest delay, about 517 samples, so one second of noise goes round the loop
    // some 85 times, enough for a gain above one to show.
    buildDelay(d, {1.0f, 1.0f, 1.0f, 1.0f});
    const Signal in = noise(44100, 5);
    const StereoSignal out = render(d, in, in);
    EXPECT_LE(peak(out.left), 1.0f);
    EXPECT_LE(peak(out.right), 1.0f);
}

TEST(LevelDelay, TimeChangeGlidesOverThirtyTwoMilliseconds) {
    KxEffectDriver d;
    KxLevelDelay& fx = buildDelay(d, {0.6f, 0.0f, 0.0f, 0.0f});
    const float from = fx.leftTap.glideCurrent;
    d.setParameter(0, 0.4f);
    const float to = fx.leftTap.target;
    ASSERT_EQ(to, 11025.0f);
    // ticksPerMs × 32 = 0.6890625 × 32 = 22.05 ticks: the 23rd clock lands
    Signal l(64), r(64);
    // The glide is linear: 6890.625 samples over 22.05 ticks is 312.5 per tick. After 22 ticks it
    // is still 15.625 samples short, and the 23rd must stop on the target instead of stepping past
    // it.
    for (int tick = 1; tick <= 23; ++tick) {
        d.process(l.data(), r.data(), 64);
        if (tick < 23) {
            const double expected = from + (to - from) * tick / 22.05;
            EXPECT_NEAR(fx.leftTap.glideCurrent, expected, 0.05) << tick;
            EXPECT_NE(fx.leftTap.glideCurrent, to) << tick;
        }
    }
    EXPECT_EQ(fx.leftTap.glideCurrent, to);
    EXPECT_EQ(fx.rightTap.glideCurrent, to);
    // the per-sample ramp follows the glide within the next tick
    d.process(l.data(), r.data(), 64);
    EXPECT_EQ(fx.leftTap.smoothed, to);
    EXPECT_EQ(fx.leftTap.smoothStep, 0.0f);
    // after the glide the echo sits at the new time
    const StereoSignal out = impulseThrough(d, kImpulseAt + 11025 + 16);
    EXPECT_NEAR(echoTime(out.left, 11025.0), 11025.0, 0.02);
}

TEST(LevelDelay, GlideBendsThePitchOfTheEcho) {
    KxEffectDriver d;
    buildDelay(d, {1.0f, 0.0f, 0.0f, 0.0f});   // 516.8 samples
    const Signal tone = sine(8192 + 4096, 1000.0, 44100.0, 0.2f);
    Signal l(tone.begin(), tone.begin() + 8192), r = l;
    d.process(l, r);
    d.setParameter(0, 1.0f - 2.0f / 15.0f);   // step 2: 1033.6 samples
    // Both blocks are cut from one sine, so its phase runs on and a shift in pitch can only come
    // from the glide.
    Signal gl(tone.begin() + 8192, tone.end()), gr = gl;
    d.process(gl, gr);
    // The delay grows by 516.8 samples over 22.05 ticks of 64 samples, so the
    // read head runs at 1 − 0.366 of the speed of the writing.
    const double slope = (1033.59375 - 516.796875) / (22.05 * 64.0);
    // The glide lasts about 1411 samples, so this window, samples 128 to 1151, lies wholly inside
    // it and should show about 634 Hz. The later window starts at 2048, when the delay is constant
    // again.
    const Signal during(gl.begin() + 128, gl.begin() + 128 + 1024);
    const Signal after(gl.begin() + 2048, gl.end());
    EXPECT_NEAR(dominantFrequency(during, 44100.0), 1000.0 * (1.0 - slope), 15.0);
    EXPECT_NEAR(dominantFrequency(after, 44100.0), 1000.0, 5.0);
}

TEST(LevelDelay, LaneOffLeavesSamplesUntouchedAndEmptiesTheLines) {
    KxEffectDriver d;
    KxLevelDelay& fx = buildDelay(d, {0.6f, 0.3f, 0.5f, 0.5f});
    d.setDryLevel(1.0f);
    const Signal in = noise(8192, 9);
    render(d, in, in);
    // The silent render that follows gives the levels four ticks to settle, since the next
    // comparison is exact and a leftover of the wet ramp would fail it.
    d.setLevel(0.0f);   // wet 0, dry parameter 1
    render(d, Signal(256, 0.0f), Signal(256, 0.0f));
    const StereoSignal out = render(d, in, in);
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out.left[i], in[i]);
        ASSERT_EQ(out.right[i], in[i]);
    }
    // silence written at the normal speed: a whole line later both lines are empty
    render(d, Signal(static_cast<size_t>(fx.lineLength), 0.0f), Signal(static_cast<size_t>(fx.lineLength), 0.0f));
    EXPECT_EQ(peak(fx.lineA.data, static_cast<size_t>(fx.lineLength)), 0.0f);
    EXPECT_EQ(peak(fx.lineB.data, static_cast<size_t>(fx.lineLength)), 0.0f);
}

TEST(LevelDelay, LineFollowsTheTempoAndRegrowsEmpty) {
    KxEffectDriver d;
    KxLevelDelay& fx = buildDelay(d, {0.6f, 0.0f, 0.5f, 0.0f});
    EXPECT_EQ(fx.lineLength, 88265);   // 4 beats + 65
    EXPECT_EQ(fx.lineA.capacity, 132300u);   // 6 beats from construction
    d.setTempo(240.0);
    // Half the beat length gives 4 × 11025 + 65. The shorter line still fits, so the allocation
    // stays as it is.
    EXPECT_EQ(fx.lineLength, 44165);
    EXPECT_EQ(fx.lineA.capacity, 132300u);
    // Fills the line first, so that finding it empty after the regrowth proves something.
    const Signal in = noise(4096, 2);
    render(d, in, in);
    d.setTempo(60.0);   // 176465 samples: allocated anew, the echoes are gone
    EXPECT_EQ(fx.lineLength, 176465);
    EXPECT_EQ(fx.lineA.capacity, 176465u);
    EXPECT_EQ(peak(fx.lineA.data, fx.lineA.capacity), 0.0f);
    EXPECT_NEAR(fx.leftTap.target, 8268.75f, 0.01f);   // 3/16 beat at 60 BPM
}

TEST(LevelDelay, ShorterLineDuringAGlideIsReadWithinItself) {
    // 4 beats at 120 BPM, then 240 BPM: the line shrinks to 44165 samples at
    // once while the delay still glides down from 88200.
    KxEffectDriver d;
    KxLevelDelay& fx = buildDelay(d, {0.0f, 0.5f, 0.8f, 1.0f});
    const Signal in = noise(88200, 4);
    render(d, in, in);
    d.setTempo(240.0);
    // The test is only meaningful while the delay is longer than the line, so it stops here if
    // that does not hold.
    ASSERT_GT(fx.leftTap.smoothed, static_cast<float>(fx.lineLength));
    const StereoSignal out = render(d, in, in);   // the sanitizers watch every read
    EXPECT_TRUE(allFinite(out.left));
    EXPECT_TRUE(allFinite(out.right));
    EXPECT_EQ(fx.leftTap.glideCurrent, 44100.0f);
}

TEST(LevelDelay, SampleRateChangeMakesTheDelaysJump) {
    KxEffectDriver d;
    KxLevelDelay& fx = buildDelay(d, {0.4f, 0.0f, 0.0f, 0.0f});
    d.setSampleRate(48000.0f);
    // Half a beat is 12000 samples at 48 kHz. No block has been processed yet, so target, glide
    // and smoothed value must already agree, unlike after a change of Time.
    EXPECT_EQ(fx.leftTap.target, 12000.0f);
    EXPECT_EQ(fx.leftTap.glideCurrent, 12000.0f);
    EXPECT_EQ(fx.leftTap.smoothed, 12000.0f);
    const StereoSignal out = impulseThrough(d, kImpulseAt + 12000 + 16);
    EXPECT_NEAR(echoTime(out.left, 12000.0), 12000.0, 0.02);
}

} // namespace
