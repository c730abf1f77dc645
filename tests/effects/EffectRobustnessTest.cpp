// Every effect of the catalog under hostile running conditions: unusual sample
// rates, tempo ramps, random parameter changes, gates and levels flipping, and
// NaN input. The sanitizers watch every buffer access.
#include "KxAllocGuard.h"
#include "KxEffectCatalog.h"
#include "KxEffectMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

using namespace kxtest;

namespace {

struct TempoRamp {
    double from;
    double to;
};

struct RobustnessCase {
    const KxEffectEntry* effect;
    float rate;
    TempoRamp ramp;
};

std::string caseName(const ::testing::TestParamInfo<RobustnessCase>& info) {
    const RobustnessCase& c = info.param;
    return std::string(c.effect->name) + "_" + std::to_string(static_cast<int>(c.rate)) + "Hz_" +
           std::to_string(static_cast<int>(c.ramp.from)) + "to" + std::to_string(static_cast<int>(c.ramp.to));
}

std::vector<RobustnessCase> allCases(const std::vector<KxEffectEntry>& catalog) {
    std::vector<RobustnessCase> cases;
    // 11025 Hz lies below what the context accepts: the effect then keeps
    // running at the rate the context had.
    for (const KxEffectEntry& e : catalog)
        for (float rate : {11025.0f, 22050.0f, 32000.0f, 48000.0f, 96000.0f, 192000.0f})
            for (TempoRamp ramp : {TempoRamp{120, 121}, TempoRamp{120, 60}, TempoRamp{120, 240}})
                cases.push_back({&e, rate, ramp});
    return cases;
}

// The entry's place in its list, so that each effect draws its own random values.
size_t entryNumber(const KxEffectEntry& entry) {
    for (const std::vector<KxEffectEntry>* catalog : {&effectCatalog(), &libraryEffectCatalog()})
        if (&entry >= catalog->data() && &entry < catalog->data() + catalog->size())
            return static_cast<size_t>(&entry - catalog->data());
    return 0;
}

class EffectRobustness : public ::testing::TestWithParam<RobustnessCase> {};

} // namespace

TEST_P(EffectRobustness, RunsThroughRatesTempoRampsAndRandomChangesCleanly) {
    const RobustnessCase c = GetParam();
    const KxEffectEntry& entry = *c.effect;
    KxEffectDriver d(44100.0f, c.ramp.from);
    entry.build(d);
    d.setSampleRate(c.rate);
    std::mt19937 gen(static_cast<unsigned>(c.rate) + static_cast<unsigned>(c.ramp.to) * 7u +
                     static_cast<unsigned>(entryNumber(entry)));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (unsigned i = 0; i < entry.soundParameters; ++i) d.setParameter(i, unit(gen));
    d.openGate();

    const int block = 512;
    const int blocks = static_cast<int>(0.6f * d.info.sampleRate) / block;
    Signal left(block), right(block);
    const Signal source = noise(static_cast<size_t>(block) * 8, 11);
    float worst = 0.0f;
    bool finite = true;
    {
        // Buffers sized by the tempo may grow when it drops (the buffer effects).
        std::optional<AllocationGuard> guard;
        if (!(entry.growsOnTempoDrop && c.ramp.to < c.ramp.from)) guard.emplace();
        for (int b = 0; b < blocks; ++b) {
            // Tempo moves from the start to the end tempo over the first half.
            const double t = std::min(1.0, 2.0 * b / blocks);
            d.setTempo(c.ramp.from + (c.ramp.to - c.ramp.from) * t);
            if (unit(gen) < 0.3f) d.setParameter(static_cast<unsigned>(gen() % entry.soundParameters), unit(gen));
            const float flip = unit(gen);
            if (flip < 0.05f) d.setLevel(0.0f);
            else if (flip < 0.15f) d.setLevel(unit(gen));
            else if (flip < 0.25f) d.setLevel(1.0f);
            if (unit(gen) < 0.05f) d.setDryLevel(unit(gen));
            if (unit(gen) < 0.05f) {
                if (d.gate == 0.0f) d.openGate();
                else if (unit(gen) < 0.5f) d.closeGate();
                else d.openGate();
            }
            const size_t offset = static_cast<size_t>(b % 8) * block;
            std::copy(source.begin() + offset, source.begin() + offset + block, left.begin());
            std::copy(source.begin() + offset, source.begin() + offset + block, right.begin());
            d.process(left.data(), right.data(), block);
            finite = finite && allFinite(left) && allFinite(right);
            worst = std::max({worst, peak(left), peak(right)});
        }
        if (guard) {
            EXPECT_EQ(guard->count(), 0u);
        }
    }
    EXPECT_TRUE(finite);
    EXPECT_LT(worst, 50.0f);
}

INSTANTIATE_TEST_SUITE_P(Catalog, EffectRobustness, ::testing::ValuesIn(allCases(effectCatalog())), caseName);
INSTANTIATE_TEST_SUITE_P(Library, EffectRobustness, ::testing::ValuesIn(allCases(libraryEffectCatalog())), caseName);

namespace {

// The library's tempo-sized delays also through the slowest and fastest tempos a host
// sends: their lines grow (or are bounded) at 20 BPM and shrink at 400.
std::vector<RobustnessCase> tempoExtremeCases(std::initializer_list<const char*> names) {
    std::vector<RobustnessCase> cases;
    for (const KxEffectEntry& e : libraryEffectCatalog())
        for (const char* name : names)
            if (std::string(e.name) == name)
                for (float rate : {22050.0f, 44100.0f, 192000.0f})
                    for (TempoRamp ramp : {TempoRamp{120, 20}, TempoRamp{120, 400}, TempoRamp{400, 20}})
                        cases.push_back({&e, rate, ramp});
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(LibraryTempoExtremes, EffectRobustness,
                         ::testing::ValuesIn(tempoExtremeCases({"Delay", "DelaySynced", "DelayNotePeriod", "DoubleDelay", "Delay16", "CombFilterVexa",
                                                              "PitchDelayGyrelle", "PitchDelayGyrelleCombGate"})),
                         caseName);

namespace {

std::vector<const KxEffectEntry*> entriesOf(const std::vector<KxEffectEntry>& catalog) {
    std::vector<const KxEffectEntry*> entries;
    for (const KxEffectEntry& e : catalog) entries.push_back(&e);
    return entries;
}

std::string entryName(const ::testing::TestParamInfo<const KxEffectEntry*>& info) { return info.param->name; }

} // namespace

class EffectNaNRecovery : public ::testing::TestWithParam<const KxEffectEntry*> {};

TEST_P(EffectNaNRecovery, ANaNFedInIsGoneAfterAResetAtTheLatest) {
    const KxEffectEntry& entry = *GetParam();
    KxEffectDriver d;
    entry.build(d);
    for (unsigned i = 0; i < entry.soundParameters; ++i) d.setParameter(i, 0.5f);
    d.openGate();
    const Signal in = noise(4096, 3, 0.5f);
    render(d, in, in);
    Signal poisoned = in;
    for (size_t i = 100; i < 110; ++i) poisoned[i] = std::numeric_limits<float>::quiet_NaN();
    poisoned[200] = std::numeric_limits<float>::infinity();
    render(d, poisoned, poisoned);
    // The engine's reset: the memory walk of a suspend and its rate preparation.
    d.memory.resetMemory();
    d.prepareForRate();
    render(d, in, in);
    const StereoSignal out = render(d, in, in);
    EXPECT_TRUE(allFinite(out.left));
    EXPECT_TRUE(allFinite(out.right));
}

INSTANTIATE_TEST_SUITE_P(Catalog, EffectNaNRecovery, ::testing::ValuesIn(entriesOf(effectCatalog())), entryName);
INSTANTIATE_TEST_SUITE_P(Library, EffectNaNRecovery, ::testing::ValuesIn(entriesOf(libraryEffectCatalog())),
                         entryName);

namespace {

// Values a damaged preset, a careless host or a stuck modulation can hand an effect.
struct HostileValue {
    const char* name;
    float value;
};

const HostileValue kHostileValues[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"PlusInfinity", std::numeric_limits<float>::infinity()},
    {"MinusInfinity", -std::numeric_limits<float>::infinity()},
    {"Huge", 1.48e38f},
    {"HugeNegative", -1e30f},
    {"Five", 5.0f},
    {"MinusFive", -5.0f},
};

struct HostileCase {
    const KxEffectEntry* effect;
    size_t value;
};

std::vector<HostileCase> hostileCases(const std::vector<KxEffectEntry>& catalog) {
    std::vector<HostileCase> cases;
    for (const KxEffectEntry& e : catalog)
        for (size_t v = 0; v < std::size(kHostileValues); ++v) cases.push_back({&e, v});
    return cases;
}

// Input peak 0.5; with every value in range no effect comes near 8 (the loudest,
// a full Reverb and the Crush's gain at its top, stay under +12 dBFS).
constexpr float kHostileInputPeak = 0.5f;
constexpr float kHostileOutputBound = 8.0f;

// Renders a third of a second of noise through the effect with a gate that re-opens
// now and then; peak of the output, or infinity when a sample is not finite.
float hostileRender(KxEffectDriver& d) {
    const int block = 256;
    const Signal source = noise(static_cast<size_t>(block) * 8, 29, kHostileInputPeak);
    Signal left(block), right(block);
    float worst = 0.0f;
    d.openGate();
    const int blocks = static_cast<int>(d.info.sampleRate / 3.0f) / block;
    for (int b = 0; b < blocks; ++b) {
        if (b % 40 == 39) d.openGate();
        const size_t offset = static_cast<size_t>(b % 8) * block;
        std::copy(source.begin() + offset, source.begin() + offset + block, left.begin());
        std::copy(source.begin() + offset, source.begin() + offset + block, right.begin());
        d.process(left.data(), right.data(), block);
        if (!allFinite(left) || !allFinite(right)) return std::numeric_limits<float>::infinity();
        worst = std::max({worst, peak(left), peak(right)});
    }
    return worst;
}

class EffectHostileValues : public ::testing::TestWithParam<HostileCase> {};

} // namespace

// Each parameter in turn, every other one in range, then all of them at once: the
// effect keeps every read inside its buffers and tables (the sanitizers watch), gives
// finite output and stays below the bound.
TEST_P(EffectHostileValues, KeepsEveryParameterValueInsideItsBuffersAndItsOutputFiniteAndBounded) {
    const KxEffectEntry& entry = *GetParam().effect;
    const HostileValue hostile = kHostileValues[GetParam().value];
    for (float rate : {44100.0f, 96000.0f}) {
        KxEffectDriver probe;
        entry.build(probe);
        const unsigned count = static_cast<unsigned>(probe.effect().parameterCount);
        for (unsigned p = 0; p <= count; ++p) {
            KxEffectDriver d(rate);
            entry.build(d);
            for (unsigned i = 0; i < entry.soundParameters; ++i) d.setParameter(i, 0.5f);
            // p == count: every parameter at once.
            for (unsigned i = 0; i < count; ++i)
                if (i == p || p == count) d.effect().setParameter(i, hostile.value);
            const float worst = hostileRender(d);
            EXPECT_LE(worst, kHostileOutputBound) << entry.name << " parameter " << p << " = " << hostile.name
                                                  << " at " << rate << " Hz";
            // A tempo change re-derives everything from the stored values.
            d.setTempo(97.0);
            EXPECT_LE(hostileRender(d), kHostileOutputBound) << entry.name << " parameter " << p << " = "
                                                             << hostile.name << " after a tempo change";
        }
    }
}

std::string hostileName(const ::testing::TestParamInfo<HostileCase>& info) {
    return std::string(info.param.effect->name) + "_" + kHostileValues[info.param.value].name;
}

INSTANTIATE_TEST_SUITE_P(Catalog, EffectHostileValues, ::testing::ValuesIn(hostileCases(effectCatalog())), hostileName);
INSTANTIATE_TEST_SUITE_P(Library, EffectHostileValues, ::testing::ValuesIn(hostileCases(libraryEffectCatalog())),
                         hostileName);
