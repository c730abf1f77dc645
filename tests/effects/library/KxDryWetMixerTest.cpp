// The dry/wet mixer: the copy of a new mixer, the 32-sample glide in any block size,
// its eight laws, the dry-only switch, and amounts from another thread parked for the
// next mix.
#include "KxDryWetMixer.h"

#include <gtest/gtest.h>

#include "KxAllocGuard.h"
#include "KxOutputHash.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Gains per sample: dry left in, wet left silent gives the dry left gain; dry right
// silent, wet right 1 gives the wet right gain.
struct Gains {
    std::vector<float> dry;
    std::vector<float> wet;
};

Gains measure(KxDryWetMixer& mixer, size_t frames, unsigned block) {
    Gains g;
    for (size_t done = 0; done < frames; done += block) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(block, frames - done));
        std::vector<float> l(n, 1.0f), r(n, 0.0f), wl(n, 0.0f), wr(n, 1.0f);
        mixer.doMix(l.data(), r.data(), wl.data(), wr.data(), n);
        g.dry.insert(g.dry.end(), l.begin(), l.end());
        g.wet.insert(g.wet.end(), r.begin(), r.end());
    }
    return g;
}

} // namespace

TEST(KxDryWetMixer, ANewMixerCopiesTheWetSignalExactly) {
    KxDryWetMixer mixer;
    std::vector<float> l{0.3f, -0.7f, 0.9f}, r{0.1f, 0.2f, 0.3f}, wl{0.123f, -0.5f, 1e-30f}, wr{-0.25f, 3.0f, -1.0f};
    const std::vector<float> wetLeft = wl, wetRight = wr;
    mixer.doMix(l.data(), r.data(), wl.data(), wr.data(), 3);
    EXPECT_EQ(l, wetLeft);
    EXPECT_EQ(r, wetRight);
    EXPECT_EQ(mixer.rampCounter, 0u);
    EXPECT_EQ(mixer.pendingAmount.load(), -1.0f);
}

TEST(KxDryWetMixer, GlidesToANewAmountOverExactly32SamplesInAnyBlockSize) {
    for (unsigned block : {32u, 10u, 1u, 7u, 100u}) {
        KxDryWetMixer mixer;
        mixer.setdrywet(0.5f);
        EXPECT_EQ(mixer.rampCounter, 32u);
        const Gains g = measure(mixer, 100, block);
        for (size_t i = 0; i < 100; ++i) {
            const float t = i < 32 ? static_cast<float>(i) / 32.0f : 1.0f;
            ASSERT_NEAR(g.dry[i], 0.5f * t, 1e-6f) << block << " sample " << i;
            ASSERT_NEAR(g.wet[i], 1.0f - 0.5f * t, 1e-6f) << block << " sample " << i;
        }
        EXPECT_EQ(g.dry[32], 0.5f);
        EXPECT_EQ(g.wet[99], 0.5f);
        // The same amount again starts no glide.
        mixer.setdrywet(0.5f);
        EXPECT_EQ(mixer.rampCounter, 0u);
    }
}

TEST(KxDryWetMixer, EachSampleOfAGlideTakesItsShareOfTheWayToTheEndGains) {
    // A 10-sample block of a 32-sample glide ends at 10/32 of the way; sample i takes
    // current + i (end - current) / 10 of it.
    KxDryWetMixer mixer;
    mixer.setdrywet(0.5f);
    std::vector<float> l(10, 1.0f), r(10, 0.0f), wl(10, 0.0f), wr(10, 1.0f);
    mixer.doMix(l.data(), r.data(), wl.data(), wr.data(), 10);
    const float end = 0.0f + (0.5f - 0.0f) * 10.0f / 32.0f;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(l[i], 0.0f + static_cast<float>(i) * (end - 0.0f) / 10.0f) << i;
        // The wet buffer keeps wet x wet gain.
        EXPECT_EQ(wr[i], r[i]) << i;
    }
    EXPECT_EQ(mixer.current[KxDryWetMixer::kDryLeft], end);
    EXPECT_EQ(mixer.rampCounter, 22u);
}

TEST(KxDryWetMixer, MixesWithoutAllocatingOrLocking) {
    KxDryWetMixer mixer;
    mixer.mode = 7;
    std::vector<float> l(256, 0.5f), r(256, 0.5f), wl(256, 0.25f), wr(256, 0.25f);
    kxtest::AllocationGuard guard;
    for (float amount : {0.2f, 0.9f, 0.9f, 0.0f}) {
        mixer.setdrywet(amount);
        for (unsigned n : {7u, 64u, 256u}) mixer.doMix(l.data(), r.data(), wl.data(), wr.data(), n);
    }
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_EQ(guard.locks(), 0u);
}

TEST(KxDryWetMixer, FollowsItsEightLaws) {
    struct Case {
        uint32_t mode;
        float amount;
        float gains[4];
    };
    const Case cases[] = {
        {0, 0.25f, {0.75f, 0.75f, 0.25f, 0.25f}},
        {1, 0.25f, {std::sqrt(0.75f), std::sqrt(0.75f), 0.5f, 0.5f}},
        {2, 0.25f, {1.0f, 1.0f, 0.25f, 0.25f}},
        {3, 0.25f, {0.25f, 0.25f, 1.0f, 1.0f}},
        {4, 0.25f, {0.0f, 0.0f, 0.25f, 0.25f}},
        {5, 0.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
        {5, 0.5f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {5, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f}},
        {5, 0.75f, {0.0f, 0.0f, 0.5f, 1.0f}},
        {6, 0.25f, {0.5f, 0.5f, 0.75f, 0.25f}},
        {7, 0.5f, {0.70336f, 0.70336f, 0.70336f, 0.70336f}},
        {7, 0.0f, {1.0f, 1.0f, 0.0f, 0.0f}},
        {7, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        // Beyond the eight laws the targets stay.
        {8, 0.25f, {0.0f, 0.0f, 1.0f, 1.0f}},
        // Amounts outside 0..1 are held to it; one that is no number counts as 0.
        {0, 1.5f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {0, NAN, {1.0f, 1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        KxDryWetMixer mixer;
        mixer.mode = c.mode;
        mixer.setdrywet(c.amount);
        for (int g = 0; g < 4; ++g) EXPECT_NEAR(mixer.target[g], c.gains[g], 1e-5f) << c.mode << " " << c.amount << " " << g;
    }
    KxDryWetMixer mixer;
    mixer.mode = 7;
    mixer.setdrywet(0.5f);
    EXPECT_NEAR(mixer.target[KxDryWetMixer::kWetLeft], 0.7034f, 5e-5f);
}

TEST(KxDryWetMixer, TheDryOnlySwitchGivesDryOneAndWetZeroAfterTheGlide) {
    KxDryWetMixer mixer;
    mixer.dryOnly = 1.0f;
    for (float amount : {0.0f, 0.3f, 1.0f}) {
        mixer.setdrywet(amount);
        const Gains g = measure(mixer, 64, 64);
        EXPECT_EQ(g.dry.back(), 1.0f);
        EXPECT_EQ(g.wet.back(), 0.0f);
    }
}

TEST(KxDryWetMixer, AnAmountSetOnAnotherThreadDuringAMixTakesEffectAtTheNextCall) {
    KxDryWetMixer mixer;
    // The interleaving is fixed: the flag stands raised as doMix raises it for a mix.
    mixer.busy.store(1);
    std::thread control([&] { mixer.setdrywet(0.25f); });
    control.join();
    EXPECT_EQ(mixer.pendingAmount.load(), 0.25f);
    EXPECT_EQ(mixer.target[KxDryWetMixer::kWetLeft], 1.0f);  // the mix's gains untouched
    mixer.busy.store(0);
    // The next call takes the amount over; its glide runs from the call after.
    const Gains first = measure(mixer, 16, 16);
    EXPECT_EQ(first.wet.back(), 1.0f);
    EXPECT_EQ(mixer.pendingAmount.load(), -1.0f);
    EXPECT_EQ(mixer.rampCounter, 32u);
    const Gains next = measure(mixer, 64, 64);
    EXPECT_NEAR(next.wet[16], 1.0f - 0.75f * 0.5f, 1e-6f);
    EXPECT_EQ(next.wet.back(), 0.25f);
    EXPECT_EQ(next.dry.back(), 0.75f);
}

// The owner sends its level at every tick; asking again for the amount in force is
// passed over only while nothing else has moved since it was applied.
TEST(KxDryWetMixer, AnAmountAskedForAgainStillOverridesWhatMovedSinceItsApplying) {
    const float wetAt25 = 0.25f;  // law 0: the wet gain is the amount
    {   // an amount parked during a mix gives way to the amount asked for after it
        KxDryWetMixer mixer;
        mixer.setdrywet(wetAt25);
        measure(mixer, 64, 64);
        mixer.busy.store(1);
        mixer.setdrywet(0.75f);
        mixer.busy.store(0);
        mixer.setdrywet(wetAt25);
        EXPECT_EQ(mixer.pendingAmount.load(), KxDryWetMixer::kNoPending);
        EXPECT_EQ(measure(mixer, 64, 64).wet.back(), wetAt25);
    }
    {   // a law and the dry-only switch changed by the owner
        KxDryWetMixer mixer;
        mixer.setdrywet(wetAt25);
        measure(mixer, 64, 64);
        mixer.mode = 2;
        mixer.setdrywet(wetAt25);
        EXPECT_EQ(mixer.target[KxDryWetMixer::kDryLeft], 1.0f);
        measure(mixer, 64, 64);
        mixer.dryOnly = 1.0f;
        mixer.setdrywet(wetAt25);
        EXPECT_EQ(mixer.target[KxDryWetMixer::kWetLeft], 0.0f);
    }
    {   // during a glide the same amount starts its glide again, from where it stands
        KxDryWetMixer mixer;
        mixer.setdrywet(wetAt25);
        measure(mixer, 16, 16);
        mixer.setdrywet(wetAt25);
        EXPECT_EQ(mixer.rampCounter, mixer.rampLength);
    }
}

TEST(KxDryWetMixer, AmountsFromAControlThreadNeverTearAMixAndTheLastOneWins) {
    KxDryWetMixer mixer;
    mixer.mode = 1;
    std::thread control([&] {
        for (int k = 0; k <= 2000; ++k) mixer.setdrywet(static_cast<float>(k % 101) / 100.0f);
    });
    std::vector<float> l(64), r(64), wl(64), wr(64);
    bool finite = true;
    for (int k = 0; k < 2000; ++k) {
        std::fill(l.begin(), l.end(), 0.5f);
        std::fill(r.begin(), r.end(), 0.5f);
        std::fill(wl.begin(), wl.end(), -0.5f);
        std::fill(wr.begin(), wr.end(), 0.25f);
        mixer.doMix(l.data(), r.data(), wl.data(), wr.data(), 64);
        for (float x : l) finite = finite && std::isfinite(x) && std::fabs(x) <= 1.0f;
    }
    control.join();
    EXPECT_TRUE(finite);
    // The last amount (2000 % 101 = 81) lands, whichever way the calls met.
    const Gains g = measure(mixer, 256, 64);
    EXPECT_NEAR(g.wet.back(), std::sqrt(0.81f), 1e-6f);
    EXPECT_NEAR(g.dry.back(), std::sqrt(0.19f), 1e-6f);
}

// The mixer gives, to the bit, what it gave when this hash was taken: noise, silence and
// clicks against a swapped copy in blocks of 1 to 200 frames, through every law, the
// dry-only switch and amounts that move in the middle of glides.
TEST(KxDryWetMixer, KeepsItsOutputToTheBit) {
    using namespace kxtest;
    KxDryWetMixer mixer;
    Signal left = noiseAndClicks(120000, 48000.0, 99), right = noiseAndClicks(120000, 48000.0, 100);
    std::vector<float> wetLeft(200), wetRight(200);
    KxHashRandom r(10);
    for (size_t at = 0; at < left.size();) {
        if (r.below(8) == 0) {
            mixer.mode = r.below(8);
            mixer.dryOnly = r.below(6) == 0 ? 1.0f : 0.0f;
        }
        if (r.below(3) == 0) mixer.setdrywet(r.below(5) == 0 ? static_cast<float>(r.below(2)) : r.unit());
        const size_t n = std::min<size_t>(1 + r.below(200), left.size() - at);
        std::copy_n(right.data() + at, n, wetLeft.data());
        std::copy_n(left.data() + at, n, wetRight.data());
        mixer.doMix(left.data() + at, right.data() + at, wetLeft.data(), wetRight.data(), static_cast<unsigned>(n));
        at += n;
    }
    KxAudioHash hash;
    hash.add(left);
    hash.add(right);
    EXPECT_EQ(hash.value(), 0xbeb51924961b6dd7ull) << std::hex << hash.value();
}
