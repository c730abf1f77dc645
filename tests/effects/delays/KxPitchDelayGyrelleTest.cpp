// The pitch delay: its names, attributes and texts, the delay times of its three sync
// modes, the plain delay at no shift, the octave repeats, the types that never shift,
// the gate's cycle, the fades of a time change, and robustness with random attributes.
#include "KxAllocGuard.h"
#include "KxEffectCatalog.h"
#include "KxEffectMeasures.h"
#include "KxPitchDelayGyrelle.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kxtest;

namespace {

// A fully wet pitch delay with both sides free, prepared again at these values.
KxPitchDelayGyrelle& freeDelay(KxEffectDriver& d, float left, float right, float feedback, float pitch, int type = 0) {
    KxPitchDelayGyrelle& fx = buildLibraryEffect<KxPitchDelayGyrelle>(d, "PitchDelayGyrelle");
    fx.setAttribute(KxPitchDelayGyrelle::kLeftSync, KxPitchDelayGyrelle::kFree);
    fx.setAttribute(KxPitchDelayGyrelle::kRightSync, KxPitchDelayGyrelle::kFree);
    fx.setAttribute(KxPitchDelayGyrelle::kFilterType, type);
    d.setParameter(0, left);
    d.setParameter(1, right);
    d.setParameter(2, feedback);
    d.setParameter(3, pitch);
    // The setters run before this call because a delay time changed while audio is running fades
    // that side out and in. Preparing here puts leftDelay and rightDelay at the new times before
    // the first sample, which the tests that count samples to an echo rely on.
    d.prepareForRate();
    return fx;
}

// The buffer starts as "unset", so an index that writes no text can be told from one that does:
// index 4 comes back unchanged.
std::string text(KxPitchDelayGyrelle& fx, unsigned index, float value) {
    char out[KxEffect::kTextSize] = "unset";
    fx.getParameterValueString(index, value, out);
    return out;
}

// Copies the half-open range [from, to). Nothing checks the bounds, so the caller must keep to
// within x.size().
Signal slice(const Signal& x, size_t from, size_t to) { return Signal(x.begin() + static_cast<long>(from), x.begin() + static_cast<long>(to)); }

} // namespace

TEST(KxPitchDelayGyrelle, IsBuiltWithItsNamesValuesAndAttributes) {
    KxEffectDriver d;
    KxPitchDelayGyrelle fx(3, d.info, nullptr);
    EXPECT_STREQ(fx.name, "PitchDelay");
    const char* names[] = {"Delay Left", "Delay Right", "Feedback", "Pitch"};
    // The start values are not the defaults: values holds 0.75 for both delays and the pitch,
    // while getDefaultValue returns 0.5 for all four.
    const float values[] = {0.75f, 0.75f, 0.5f, 0.75f};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
        EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), 0.5f);
        EXPECT_EQ(fx.values[i].load(), values[i]);
    }
    for (int a = 0; a < 5; ++a) EXPECT_EQ(fx.getAttribute(a), 0);
    EXPECT_FALSE(fx.needsClock());
    // Four beats at 120 BPM and 44.1 kHz, and the limiter covering a step in 5 ms.
    EXPECT_EQ(fx.lineLength, 88200);
    // One slot more than lineLength, which is 4 * 22050 samples here.
    EXPECT_EQ(fx.lineLeft.size, 88201u);
    EXPECT_EQ(fx.lineLeft.memoryManager, nullptr);
    // 2 to the power -6.643856 is 0.01, so multiplying by this factor once per sample brings a
    // level down to 1 % after about 0.005 * 44100 = 220.5 samples.
    EXPECT_DOUBLE_EQ(fx.leftAttack, std::exp2(-6.643856 / (0.005 * 44100 + 0.001)));
    EXPECT_EQ(fx.blockCapacity, d.info.tickLengthInt);
    // Compares pointers, not contents: the window has to refer to the shared triangle table
    // itself, so an equal copy would fail.
    EXPECT_EQ(fx.window.table, KxDSPWindow::sharedTable(kKxWindowTriangle));

    std::vector<std::string> options;
    fx.getAttributeOptions(0, options);
    EXPECT_EQ(options, (std::vector<std::string>{"Sync", "SyncTP", "Free"}));
    options.clear();
    fx.getAttributeOptions(3, options);
    ASSERT_EQ(options.size(), 19u);
    EXPECT_EQ(options[1], "+LP ");
    EXPECT_EQ(options[4], "+Comb Q");
    EXPECT_EQ(options[15], "Comb ");
    EXPECT_EQ(options[18], "HP Q");
    // Without this the 19 filter names would still be in the vector, and the check that attribute
    // 2 has no options would fail.
    options.clear();
    fx.getAttributeOptions(2, options);
    EXPECT_TRUE(options.empty());

    // A filter type past the list is type 0, with the low-pass mode.
    fx.setAttribute(3, 5);
    EXPECT_EQ(fx.filterMode.load(), KxDirectFilter::kHighPass);
    // The list ends at type 18. Type 5 has just put the mode on high-pass, so the fall back to
    // type 0 shows up as a change of mode and not only of the attribute.
    fx.setAttribute(3, 25);
    EXPECT_EQ(fx.getAttribute(3), 0);
    EXPECT_EQ(fx.filterMode.load(), KxDirectFilter::kLowPass4);
    // Type 0 has mode 2; after it the run 2, 2, 3, 3, 0, 0 comes three times, for types 1 to 6, 7
    // to 12 and 13 to 18.
    const int modes[19] = {2, 2, 2, 3, 3, 0, 0, 2, 2, 3, 3, 0, 0, 2, 2, 3, 3, 0, 0};
    for (int type = 0; type < 19; ++type) EXPECT_EQ(KxPitchDelayGyrelle::filterModeForType(type), modes[type]) << type;
    // Attributes 0 to 4 exist; a write to index 9 is dropped and reading it gives 0.
    fx.setAttribute(9, 4);
    EXPECT_EQ(fx.getAttribute(9), 0);
}

TEST(KxPitchDelayGyrelle, FreeTimesRunFromSixtyFourSamplesToABeatAndShowInMilliseconds) {
    KxEffectDriver d;
    KxPitchDelayGyrelle& fx = freeDelay(d, 1.0f, 0.0f, 0.5f, 0.5f);
    // The last argument runs against the knob: 0 gives the longest time, 22050 + 64 = 22114
    // samples, and 1 the shortest, while knob 1 stands for the longest.
    EXPECT_EQ(KxPitchDelayGyrelle::getSamplesForSyncMode(2, d.info, 0.0f), 22114u);
    EXPECT_EQ(KxPitchDelayGyrelle::getSamplesForSyncMode(2, d.info, 1.0f), 64u);
    // leftDelay and rightDelay carry 1024 samples on top of the mapped time. The echo itself
    // arrives after the mapped time alone, so tests that look for it subtract 1024 first.
    EXPECT_EQ(fx.leftDelay, 22114.0f + 1024.0f);
    EXPECT_EQ(fx.rightDelay, 64.0f + 1024.0f);
    // The texts follow 500 * v + 1 ms at this tempo: knob 1 gives 501, 0 gives 1 and 0.1 gives 51.
    // The constant part is 1 ms here, whereas the delay adds 64 samples, about 1.45 ms.
    EXPECT_EQ(text(fx, 0, 1.0f), "501 ms");
    EXPECT_EQ(text(fx, 0, 0.0f), "1.00 ms");
    EXPECT_EQ(text(fx, 1, 0.1f), "51.00 ms");
    EXPECT_EQ(text(fx, 2, 0.5f), "50.00");
    // Pitch is shown around its centre: (0.25 - 0.5) * 200 = -50, with 0.5 as no shift.
    EXPECT_EQ(text(fx, 3, 0.25f), "-50.00");
    EXPECT_EQ(text(fx, 4, 0.25f), "unset");
    // A beat of a second is shown in seconds.
    d.setTempo(60.0);
    EXPECT_EQ(text(fx, 0, 1.0f), "1.00 s");
    // Mode 7 is none of the three sync modes; its text is a single dot and its time 0 samples.
    fx.setAttribute(0, 7);
    EXPECT_EQ(text(fx, 0, 1.0f), ".");
    EXPECT_EQ(KxPitchDelayGyrelle::getSamplesForSyncMode(7, d.info, 0.0f), 0u);
}

TEST(KxPitchDelayGyrelle, SyncKnobOnePicksTheFirstEntryOfItsListAndZeroTheLast) {
    KxEffectDriver d;
    KxPitchDelayGyrelle& fx = buildLibraryEffect<KxPitchDelayGyrelle>(d, "PitchDelayGyrelle");
    struct Case {
        int mode;
        const KxSyncList* list;
    };
    for (const Case& c : {Case{0, getSyncListSmallHalfTo128Straight()}, Case{1, getSyncListHalfTo128StraightWithTP()}}) {
        fx.setAttribute(0, c.mode);
        const KxSyncEntry& first = c.list->entries[0];
        const KxSyncEntry& last = c.list->entries[c.list->count - 1];
        EXPECT_EQ(text(fx, 0, 1.0f), first.name);
        EXPECT_EQ(text(fx, 0, 0.0f), last.name);
        d.setParameter(0, 1.0f);
        // Brings leftDelay to the new knob value without rendering any audio.
        fx.prepare();
        // The inner cast drops the fraction of a sample before 1024 is added, so the expected
        // value must truncate in the same order to match exactly.
        EXPECT_EQ(fx.leftDelay, static_cast<float>(static_cast<uint32_t>(d.info.samplesPerBeatD * first.beats)) + 1024.0f);
        d.setParameter(0, 0.0f);
        fx.prepare();
        EXPECT_EQ(fx.leftDelay, static_cast<float>(static_cast<uint32_t>(d.info.samplesPerBeatD * last.beats)) + 1024.0f);
    }
    EXPECT_EQ(getSyncListSmallHalfTo128Straight()->count, 7u);
    EXPECT_EQ(getSyncListHalfTo128StraightWithTP()->count, 21u);
}

TEST(KxPitchDelayGyrelle, AtNoShiftItIsAPlainDelayOfTheMappedTimeWithWetGain127Over128) {
    KxEffectDriver d;
    freeDelay(d, 0.5f, 0.25f, 0.5f, 0.5f);
    // Knob v maps to 22050 * v + 64 samples: 0.5 gives 11089, and 0.25 gives 5576.5, cut to 5576.
    // Different times on the two sides show that they are mapped separately.
    const uint32_t left = 11089, right = static_cast<uint32_t>(0.25f * 22050.0f + 64.0f);
    Signal in(40000, 0.0f);
    in[100] = 1.0f;
    const StereoSignal out = render(d, in, in);
    EXPECT_EQ(firstAbove(out.left, 0.01f), static_cast<long>(100 + left));
    EXPECT_EQ(firstAbove(out.right, 0.01f), static_cast<long>(100 + right));
    // This factor is met again on the second trip: the first echo is 0.9922, the repeat 0.9922 *
    // 0.5 * 0.9922, about 0.492.
    const float gain = 127.0f / 128.0f;
    EXPECT_EQ(out.left[100 + left], gain);
    EXPECT_EQ(out.right[100 + right], gain);
    // The repeat: the echo fed back at half, a delay later.
    EXPECT_NEAR(out.left[100 + 2 * left], gain * 0.5f * gain, 1e-6f);
    // Between the first echo and its repeat the line has to be silent; the slice starts one sample
    // after the echo and stops just before the repeat.
    EXPECT_LT(peak(slice(out.left, 101 + left, 100 + 2 * left)), 1e-6f);
}

TEST(KxPitchDelayGyrelle, PitchOneRaisesEachRepeatByAnOctave) {
    KxEffectDriver d;
    KxPitchDelayGyrelle& fx = freeDelay(d, 1.0f, 1.0f, 1.0f, 1.0f);
    // The speed is added to normal playback: 1.0 reads twice as fast, an octave up, and -0.5 half
    // as fast, an octave down.
    EXPECT_DOUBLE_EQ(KxPitchDelayGyrelle::pitchSpeed(0, 1.0f), 1.0);
    EXPECT_DOUBLE_EQ(KxPitchDelayGyrelle::pitchSpeed(0, 0.0f), -0.5);
    const size_t delay = static_cast<size_t>(fx.leftDelay) - 1024;
    Signal in(3 * delay + 10000, 0.0f);
    // The tone is 8000 samples long and the delay 22114, so the repeats do not overlap. Each
    // measured window starts 1000 samples into its repeat, past the onset, and stays within those
    // 8000 samples.
    const Signal tone = sine(8000, 441.0, 44100.0, 0.4f);
    std::copy(tone.begin(), tone.end(), in.begin());
    const StereoSignal out = render(d, in, in);
    EXPECT_NEAR(dominantFrequency(slice(out.left, delay + 1000, delay + 5096), 44100.0), 882.0, 15.0);
    EXPECT_NEAR(dominantFrequency(slice(out.left, 2 * delay + 1000, 2 * delay + 5096), 44100.0), 1764.0, 50.0);
}

// The reduction applies at full shift and not just below it: pitch 1 leaves 0.225 - 0.225 = 0, so
// there is one echo and no repeat, while at 0.99 the repeat is still heard.
TEST(KxPitchDelayGyrelle, AtAnOctaveUpTheFeedbackIsLoweredBy0225) {
    // Feedback 0.225 at full shift leaves nothing to feed back; a little less shift does.
    for (float pitch : {1.0f, 0.99f}) {
        KxEffectDriver d;
        KxPitchDelayGyrelle& fx = freeDelay(d, 0.5f, 0.5f, 0.225f, pitch);
        const size_t delay = static_cast<size_t>(fx.leftDelay) - 1024;
        Signal in(2 * delay + 8000, 0.0f);
        const Signal tone = sine(4000, 441.0, 44100.0, 0.4f);
        std::copy(tone.begin(), tone.end(), in.begin());
        const StereoSignal out = render(d, in, in);
        // The first echo does not pass through the feedback, so it must be present at both
        // pitches; this shows that a silent second window comes from the feedback alone.
        EXPECT_GT(peak(slice(out.left, delay, delay + 4000)), 0.1f);
        const float second = peak(slice(out.left, 2 * delay + 1000, 2 * delay + 4000));
        if (pitch == 1.0f)
            EXPECT_LT(second, 1e-5f);
        else
            EXPECT_GT(second, 1e-3f);
    }
}

TEST(KxPitchDelayGyrelle, FilterTypesThirteenToEighteenNeverShiftThePitch) {
    for (int type = 13; type <= 18; ++type)
        for (float pitch : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(KxPitchDelayGyrelle::pitchSpeed(type, pitch), 0.0) << type;
    // The low-pass opened wide by the pitch control: the echo keeps its 441 Hz.
    KxEffectDriver d;
    KxPitchDelayGyrelle& fx = freeDelay(d, 0.5f, 0.5f, 0.0f, 1.0f, 13);
    const size_t delay = static_cast<size_t>(fx.leftDelay) - 1024;
    Signal in(delay + 10000, 0.0f);
    const Signal tone = sine(8192, 441.0, 44100.0, 0.4f);
    std::copy(tone.begin(), tone.end(), in.begin());
    const StereoSignal out = render(d, in, in);
    EXPECT_NEAR(dominantFrequency(slice(out.left, delay + 1000, delay + 5096), 44100.0), 441.0, 5.0);
    // Type 1 with the same control shifts up an octave.
    KxEffectDriver e;
    // The same knob values as for d, so the delay computed above is valid for this driver's slice
    // too.
    freeDelay(e, 0.5f, 0.5f, 0.0f, 1.0f, 1);
    const StereoSignal shifted = render(e, in, in);
    EXPECT_NEAR(dominantFrequency(slice(shifted.left, delay + 1000, delay + 5096), 44100.0), 882.0, 15.0);
}

TEST(KxPitchDelayGyrelle, GateModeTwoOpensForABeatOfEachCycleOfFourBeatsAndASample) {
    KxEffectDriver d;
    KxPitchDelayGyrelle& fx = freeDelay(d, 0.5f, 0.5f, 0.0f, 0.5f);
    fx.setAttribute(KxPitchDelayGyrelle::kGate, 2);
    d.prepareForRate();
    // Without feedback the gated output is the gated input.
    const Signal in(95000, 1.0f);
    const StereoSignal out = render(d, in, in);
    // The gate is open for one beat, len, and the next cycle begins at period + 1. The closing
    // ramp takes 64 samples and lies inside the open beat: 1.0 at len - 65, 63/64 at len - 64,
    // 1/64 at len - 2, then 0 from len - 1. The first cycle starts at full level, without the
    // opening ramp that the second one has.
    const size_t len = 22050, period = 88200;
    EXPECT_EQ(out.left[0], 1.0f);
    EXPECT_EQ(out.left[len - 65], 1.0f);
    EXPECT_EQ(out.left[len - 64], 63.0f / 64.0f);
    EXPECT_EQ(out.left[len - 2], 1.0f / 64.0f);
    EXPECT_EQ(peak(slice(out.left, len - 1, period + 2)), 0.0f);
    for (size_t k = 1; k <= 64; ++k) EXPECT_FLOAT_EQ(out.left[period + 1 + k], static_cast<float>(k) / 64.0f) << k;
    EXPECT_EQ(out.left[period + 1 + len - 65], 1.0f);
    EXPECT_EQ(out.right, out.left);
}

TEST(KxPitchDelayGyrelle, ADelayKnobChangeFadesThatSideOutAndInWhileTheOtherPlays) {
    KxEffectDriver d;
    freeDelay(d, 0.5f, 0.5f, 0.0f, 0.5f);
    const Signal in(60000, 0.5f);
    // 20000 samples are more than the 11089 of the delay, so the line is filled with 0.5 and the
    // output has settled before the knob moves.
    StereoSignal before = render(d, slice(in, 0, 20000), slice(in, 0, 20000));
    const float steady = 0.5f * 127.0f / 128.0f;
    ASSERT_EQ(before.left.back(), steady);
    // Not prepared again, unlike in freeDelay: the change has to reach the running effect for the
    // fade to happen. The new time is 0.3 * 22050 + 64 = 6679 samples, which the line already
    // holds at the same level, so the dip can only come from the fade.
    d.setParameter(0, 0.3f);
    const StereoSignal after = render(d, slice(in, 0, 4000), slice(in, 0, 4000));
    // Out within a tick or two, in again, at the new time over the same held level.
    float lowest = 1.0f;
    for (size_t i = 0; i < 400; ++i) lowest = std::min(lowest, after.left[i]);
    EXPECT_LT(lowest, 0.01f);
    EXPECT_NEAR(after.left.back(), steady, 1e-6f);
    // Compared exactly for the whole run: the fade on the left must not touch the right side by
    // even a rounding step.
    for (float r : after.right) ASSERT_EQ(r, steady);
}

TEST(KxPitchDelayGyrelle, ProcessesWithoutAllocatingOrLockingAtASteadyTempo) {
    // Types 0, 3 and 6 can shift the pitch, 14 and 16 cannot, and together they cover the three
    // filter modes.
    for (int type : {0, 3, 6, 14, 16}) {
        KxEffectDriver d;
        KxPitchDelayGyrelle& fx = freeDelay(d, 0.3f, 0.8f, 0.7f, 0.2f, type);
        fx.setAttribute(KxPitchDelayGyrelle::kGate, 5);
        Signal left = noise(8192, 4, 0.5f), right = left;
        // Created after the effect and the signals, whose allocations are part of the setup. The
        // knob and mix changes below come after it, so they are held to the same limit as the
        // processing.
        AllocationGuard guard;
        d.process(left.data(), right.data(), 4096);
        d.setParameter(0, 0.9f);
        d.setMix(0.5f);
        d.process(left.data() + 4096, right.data() + 4096, 4096);
        EXPECT_EQ(guard.count(), 0u) << type;
        EXPECT_EQ(guard.locks(), 0u) << type;
    }
}

TEST(KxPitchDelayGyrelle, TextsFromTwoInstancesOnTwoThreadsNeverMix) {
    // Each thread its own instance at its own tempo (both built here), writing its free
    // time over and over.
    KxEffectDriver slow(44100.0f, 60.0), fast(44100.0f, 120.0);
    KxPitchDelayGyrelle a(1, fast.info, nullptr), b(2, slow.info, nullptr);
    auto run = [](KxPitchDelayGyrelle* fx, const char* expected, bool* same) {
        fx->setAttribute(0, KxPitchDelayGyrelle::kFree);
        *same = true;
        for (int k = 0; k < 20000; ++k) {
            char out[KxEffect::kTextSize];
            // One wrong text clears the flag for good, so a single mix-up among the 20000 calls is
            // enough to fail.
            fx->getParameterValueString(0, 1.0f, out);
            *same = *same && std::strcmp(out, expected) == 0;
        }
    };
    // The flags start false and are set inside the thread, so a thread that never ran its body
    // would fail the test. They are read only after both joins, when nothing writes to them any
    // more.
    bool first = false, second = false;
    std::thread one(run, &a, "501 ms", &first);
    std::thread two(run, &b, "1.00 s", &second);
    one.join();
    two.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

TEST(KxPitchDelayGyrelle, RunsCleanlyWithRandomParametersAttributesAndTempoRampsDownTo20Bpm) {
    for (float rate : {22050.0f, 44100.0f, 96000.0f}) {
        KxEffectDriver d(rate, 120.0);
        KxPitchDelayGyrelle& fx = buildLibraryEffect<KxPitchDelayGyrelle>(d, "PitchDelayGyrelle");
        // Seeded from the rate, so a failing run can be repeated with the same sequence of
        // changes.
        std::mt19937 gen(static_cast<unsigned>(rate));
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // Values from -2 to 24 go past both ends of the attribute ranges, so the handling of
        // unknown modes and types is exercised while audio runs.
        std::uniform_int_distribution<int> attribute(0, 3), value(-2, 24);
        const int block = 512;
        const int blocks = static_cast<int>(1.5f * rate) / block;
        const Signal source = noise(static_cast<size_t>(block) * 8, 17);
        Signal left(block), right(block);
        bool finite = true;
        float worst = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            // Down to 20 BPM over the first half, back up to 180 over the second.
            const double t = static_cast<double>(b) / blocks;
            // Starts at 120, reaches 20 at t = 0.5 and climbs towards 180, in steps of one block.
            d.setTempo(t < 0.5 ? 120.0 - 200.0 * t : 20.0 + 320.0 * (t - 0.5));
            if (unit(gen) < 0.3f) d.setParameter(static_cast<unsigned>(gen() % 4), unit(gen));
            if (unit(gen) < 0.1f) fx.setAttribute(attribute(gen), value(gen));
            if (unit(gen) < 0.02f) fx.prepare();
            if (unit(gen) < 0.1f) d.setLevel(unit(gen));
            const size_t offset = static_cast<size_t>(b % 8) * block;
            std::copy_n(source.begin() + static_cast<long>(offset), block, left.begin());
            std::copy_n(source.begin() + static_cast<long>(offset), block, right.begin());
            // Only the left working copy gets the NaN, in blocks 5, 102 and so on; source stays
            // intact for the next round. The check below includes this very block, so the NaN must
            // not come through to the output either.
            if (b % 97 == 5) left[7] = std::numeric_limits<float>::quiet_NaN();
            d.process(left.data(), right.data(), block);
            finite = finite && allFinite(left) && allFinite(right);
            worst = std::max({worst, peak(left), peak(right)});
        }
        EXPECT_TRUE(finite) << rate;
        // The limiter holds the repeats at full scale; gate and mix add the input.
        EXPECT_LT(worst, 4.0f) << rate;
    }
}
