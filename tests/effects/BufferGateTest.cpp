// The gate protocol of the buffer effects, checked the same way for each: an
// opening captures once, a new non-zero value re-triggers with the effect's own
// crossfade, and closing returns to the input as each effect states.
#include "BufferLanes.h"
#include "KxBufferEffect.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace fx3;

namespace {

enum class OnClose { inputAtOnce, afterWetRampsOut };

struct GateCase {
    const char* name;
    std::function<KxEffect&(KxEffectDriver&)> add;
    unsigned gate;
    // True right after the gate value that captured (or re-triggered).
    std::function<bool(KxEffect&)> justStarted;
    // True right after a re-trigger: the effect's crossfade (or restart) is armed.
    std::function<bool(KxEffect&)> crossfadeArmed;
    OnClose onClose;
    // Settings that keep the effect's own seams smooth, for the click check.
    std::function<void(KxEffectDriver&)> smooth = [](KxEffectDriver&) {};
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

template <class Fx>
Fx& as(KxEffect& fx) {
    return static_cast<Fx&>(fx);
}

const GateCase kCases[] = {
    {"Loop", [](KxEffectDriver& d) -> KxEffect& { return addLoop(d); }, KxLooperX::kGate,
     [](KxEffect& fx) { return as<KxLooperX>(fx).capturing == 1 && as<KxLooperX>(fx).capturePosition == 0; },
     [](KxEffect& fx) { return as<KxLooperX>(fx).fadeCountdown == 64.0f; }, OnClose::inputAtOnce},
    {"X-Loop", [](KxEffectDriver& d) -> KxEffect& { return addXLoop(d); }, KxLooperX2::kGate,
     [](KxEffect& fx) { return as<KxLooperX2>(fx).recording == 1 && as<KxLooperX2>(fx).recordPosition == 0; },
     [](KxEffect& fx) {
         const KxLooperX2& x = as<KxLooperX2>(fx);
         return (x.phase == KxLooperX2::Phase::fadeOut && x.retriggerPending) || x.phase == KxLooperX2::Phase::fadeIn;
     },
     OnClose::afterWetRampsOut},
    {"Scratch", [](KxEffectDriver& d) -> KxEffect& { return addScratch(d); }, KxScratchLooper::kGate,
     [](KxEffect& fx) { return as<KxScratchLooper>(fx).phase == 1.5707964f; },
     [](KxEffect& fx) { return as<KxScratchLooper>(fx).rearmRequest.load(); }, OnClose::inputAtOnce},
    {"Reverse", [](KxEffectDriver& d) -> KxEffect& { return addReverse(d); }, KxReverserX::kTrigger,
     [](KxEffect& fx) {
         const KxReverserX& r = as<KxReverserX>(fx);
         return (r.playing && r.segmentCounter == 0) || r.retrigger;
     },
     [](KxEffect& fx) { return as<KxReverserX>(fx).retrigger; }, OnClose::inputAtOnce,
     [](KxEffectDriver& d) { d.setParameter(KxReverserX::kXFade, 1.0f); }},
    {"Stretch", [](KxEffectDriver& d) -> KxEffect& { return addStretch(d); }, KxBeatStretcher::kGate,
     [](KxEffect& fx) {
         return as<KxBeatStretcher>(fx).capturePosition == static_cast<int32_t>(as<KxBeatStretcher>(fx).grainMax);
     },
     [](KxEffect& fx) { return as<KxBeatStretcher>(fx).retriggerFade == 100; }, OnClose::inputAtOnce},
    {"Tape stop", [](KxEffectDriver& d) -> KxEffect& { return addTapeStop(d); }, KxTapeFingerX::kTrigger,
     [](KxEffect& fx) { return as<KxTapeFingerX>(fx).tickCounter == 0; },
     [](KxEffect& fx) { return as<KxTapeFingerX>(fx).fade == 1.0f; }, OnClose::afterWetRampsOut},
};

class BufferGate : public BufferEffectTest, public ::testing::WithParamInterface<GateCase> {};

// Sends a gate value the way the engine's tick does, here and now.
void sendGate(KxEffectDriver& d, KxEffect& fx, unsigned index, float value) {
    d.gate = value;
    fx.setParameter(index, value);
}

float largestStep(const std::vector<float>& x, size_t from, size_t to) {
    float step = 0.0f;
    for (size_t i = from + 1; i < to; ++i) step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return step;
}

} // namespace

TEST_P(BufferGate, OpeningCapturesOnceAndANewValueRetriggersWithItsCrossfade) {
    const GateCase& c = GetParam();
    KxEffectDriver d;
    KxEffect& fx = c.add(d);
    c.smooth(d);
    // One unbroken tone, fed in pieces between the gate changes.
    const std::vector<float> tone = kxtest::sine(312 * 64 + 2 * 6400 + 2048 + 128, 100.0, 44100.0, 0.5f);
    size_t at = 0;
    auto next = [&](size_t n) {
        std::vector<float> piece(tone.begin() + static_cast<long>(at), tone.begin() + static_cast<long>(at + n));
        at += n;
        return render(d, piece);
    };
    next(312 * 64);
    sendGate(d, fx, c.gate, 0.0f);
    next(128);
    sendGate(d, fx, c.gate, 1.0f);
    EXPECT_TRUE(c.justStarted(fx));
    next(6400);
    sendGate(d, fx, c.gate, 1.0f);  // the same value: nothing happens
    EXPECT_FALSE(c.justStarted(fx));
    EXPECT_FALSE(c.crossfadeArmed(fx));
    next(6400);
    sendGate(d, fx, c.gate, 2.0f);  // the next zone
    EXPECT_TRUE(c.crossfadeArmed(fx));
    // The re-trigger joins the running sound without a click.
    const std::vector<float> out = next(2048);
    EXPECT_LT(largestStep(out, 0, out.size()), 0.1f) << c.name;
    EXPECT_TRUE(kxtest::allFinite(out));
}

TEST_P(BufferGate, ClosingReturnsToTheInputAsTheEffectStates) {
    const GateCase& c = GetParam();
    KxEffectDriver d;
    KxEffect& fx = c.add(d);
    render(d, kxtest::noise(312 * 64, 1, 0.5f));
    sendGate(d, fx, c.gate, 0.0f);
    runTicks(d, 1);
    sendGate(d, fx, c.gate, 1.0f);
    render(d, kxtest::noise(6400, 2, 0.5f));
    const std::vector<float> in = kxtest::noise(64 * 20, 3, 0.5f);
    if (c.onClose == OnClose::inputAtOnce) {
        sendGate(d, fx, c.gate, 0.0f);
        EXPECT_EQ(render(d, in), in) << c.name;  // bit for bit, from the first sample
    } else {
        // These play on through the lane's release: the engine lowers the level,
        // and the input returns once the wet level has ramped out.
        sendGate(d, fx, c.gate, 0.0f);
        d.setLevel(0.0f);
        runTicks(d, 3);
        EXPECT_EQ(render(d, in), in) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBufferEffect, BufferGate, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GateCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The effects that stop when their gate closes, as the engine closes it: one tick after
// the lane's level (and so the wet target) reached 0. They play on through that tick,
// in which their wet level ramps to 0, and from the next one the input passes as it is.
std::vector<GateCase> casesThatStopAtTheClose() {
    std::vector<GateCase> cases;
    for (const GateCase& c : kCases)
        if (c.onClose == OnClose::inputAtOnce) cases.push_back(c);
    return cases;
}

class BufferFadeOut : public BufferGate {};

TEST_P(BufferFadeOut, AfterTheReleaseACloseFadesOutOverOneTickThenPassesTheInput) {
    const GateCase& c = GetParam();
    KxEffectDriver d;
    KxEffect& fx = c.add(d);
    auto& buffer = static_cast<KxBufferEffect&>(fx);
    render(d, kxtest::noise(312 * 64, 1, 0.5f));
    d.openGate();
    render(d, kxtest::noise(6400, 2, 0.5f));
    d.setLevel(0.0f);  // the release's last tick
    render(d, kxtest::noise(64, 3, 0.5f));
    d.closeGate();
    const std::vector<float> in = kxtest::noise(64 * 4, 4, 0.5f);
    std::vector<float> out = in;
    std::vector<float> right = in;
    d.process(out.data(), right.data(), 64);
    EXPECT_TRUE(buffer.fadingOut()) << c.name;
    EXPECT_FALSE(buffer.atRest(c.gate)) << c.name;
    EXPECT_NE(std::vector<float>(out.begin(), out.begin() + 64), std::vector<float>(in.begin(), in.begin() + 64))
        << c.name;
    d.process(out.data() + 64, right.data() + 64, 64 * 3);
    EXPECT_FALSE(buffer.fadingOut()) << c.name;
    EXPECT_TRUE(buffer.atRest(c.gate)) << c.name;
    EXPECT_EQ(std::vector<float>(out.begin() + 64, out.end()), std::vector<float>(in.begin() + 64, in.end()))
        << c.name;  // bit for bit, from the first sample after the fade
}

TEST_P(BufferFadeOut, TheStartUpRampOfTheWetLevelStartsNoFadeOut) {
    const GateCase& c = GetParam();
    KxEffectDriver d;
    KxEffect& fx = c.add(d);
    d.setLevel(0.0f);
    for (int tick = 0; tick < 4; ++tick) {
        runTicks(d, 1, 0.25f);
        EXPECT_FALSE(static_cast<KxBufferEffect&>(fx).fadingOut()) << c.name << " tick " << tick;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEffectThatStops, BufferFadeOut, ::testing::ValuesIn(casesThatStopAtTheClose()),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST_F(BufferEffectTest, TheVinylGateOnlyRestartsItsSweepAndNeverStopsIt) {
    KxEffectDriver d;
    KxVinyl& fx = addVinyl(d);
    d.openGate();
    runTicks(d, 10);
    fx.phase = 0.6f;
    d.closeGate();
    runTicks(d, 1);
    EXPECT_NE(fx.phase, 0.25f);  // closing changes nothing audible
    EXPECT_LT(fx.gateState, 0.0f);
    d.openGate();
    d.tick();
    EXPECT_EQ(fx.phase, 0.25f);
}
