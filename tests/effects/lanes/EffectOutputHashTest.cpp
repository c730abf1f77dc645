// Every effect of the catalog renders, to the bit, what it rendered when these hashes
// were taken: 30 s at 48 kHz of noise, silence and clicks in random host blocks, with
// parameters, gates, levels and the tempo changing on the way. Work on the inner loops
// must leave the sound as it is; a change of sound that is meant shows here, and its
// new hash is printed.
#include "KxEffectCatalog.h"
#include "KxOutputHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

constexpr float kRate = 48000.0f;
constexpr size_t kFrames = static_cast<size_t>(30 * 48000);
// Half a second at kRate. Of the 1,440,000 frames in 30 s, 59 multiples of it lie inside the run,
// from 24,000 to 1,416,000.
constexpr size_t kChangeEvery = 24000;

// The tests print a mismatch in the form of these rows, so a row can be pasted in whole. The map
// is a local static, one object for every call, which lets a test compare find() from one call
// with end() from another.
const std::map<std::string, std::uint64_t>& heldHashes() {
    static const std::map<std::string, std::uint64_t> hashes = {
        {"StereoPanAmp", 0x00c4f4b1a5e14977ull},
        {"Phaser", 0x729f53b02aab6531ull},
        {"Chorus", 0x7bb9fb3e8c89946dull},
        {"Reverb", 0x9353bfe5d823eb54ull},
        {"Delay", 0x9e5fce5b8e7c7b1cull},
        {"TonalDelay", 0x164e5af20bcfb2ecull},
        {"Crush", 0x4abab860d77b8699ull},
        {"Filter", 0x7d5a94babe342bfcull},
        {"XLoop", 0xb6e8915c682ceb8dull},
        {"Loop", 0xc974333abae73bd3ull},
        {"Scratch", 0x94f1d5fc4d9d3316ull},
        {"Reverse", 0xd64cb2b6c2fd8516ull},
        {"Stretch", 0x28876f31e0dbe843ull},
        {"Vinyl", 0x8f0be19db418e0adull},
        {"TapeStop", 0x1928fd4c927d26a8ull},
    };
    return hashes;
}

// A parameter the programme holds at one value.
struct Held {
    unsigned index;
    float value;
};

// Defaults are set first, then the held values overwrite theirs, and the held indices are kept out
// of the random changes. Entry, seed, frame count and held list fix the programme; changing one of
// them calls for a new hash.
std::uint64_t renderProgramme(const KxEffectEntry& entry, std::uint32_t seed, size_t frames = kFrames,
                              std::vector<Held> held = {}) {
    KxEffectDriver d(kRate, 120.0);
    entry.build(d);
    KxEffect& fx = d.effect();
    for (unsigned i = 0; i < entry.soundParameters; ++i)
        d.setParameter(i, fx.getDefaultValue(static_cast<int>(i)));
    for (const Held& h : held)
        d.setParameter(h.index, h.value);
    std::vector<unsigned> free;
    for (unsigned i = 0; i < entry.soundParameters; ++i)
        if (std::none_of(held.begin(), held.end(), [i](const Held& h) { return h.index == i; }))
            free.push_back(i);
    d.openGate();

    Signal left = noiseAndClicks(frames, kRate, seed * 2 + 1);
    Signal right = noiseAndClicks(frames, kRate, seed * 2 + 2);
    // One generator is handed to the block renderer and is drawn from in the callback as well. A
    // draw added, removed or moved shifts the later ones, and with them the hash.
    KxHashRandom r(seed * 7919u + 17u);
    size_t nextChange = kChangeEvery;
    bool slowed = false, hurried = false;
    return renderInRandomBlocks(d, left, right, r, [&](size_t at) {
        if (at >= nextChange) {
            nextChange += kChangeEvery;
            // Of the eight outcomes five move a parameter, one opens the gate, one closes it and
            // one sets the levels. When no parameter is free, the first five fall through to the
            // last branch and set the levels too.
            const std::uint32_t what = r.below(8);
            if (what < 5 && !free.empty())
                d.setParameter(free[r.below(static_cast<std::uint32_t>(free.size()))], r.unit());
            else if (what == 5)
                d.openGate();
            else if (what == 6)
                d.closeGate();
            else {
                d.setLevel(r.unit());
                d.setMix(r.unit());
                d.setDryLevel(r.unit());
            }
        }
        // The flags let each tempo change happen once, at the first callback on or after its
        // frame: in 30 s at 576,000 (12 s) and 1,008,000 (21 s), in the 6 s filter runs at 2.4 s
        // and 4.2 s.
        if (!slowed && at >= frames * 2 / 5) {
            slowed = true;
            d.setTempo(93.0);
        }
        if (!hurried && at >= frames * 7 / 10) {
            hurried = true;
            d.setTempo(140.0);
        }
    });
}

class EffectOutputHash : public ::testing::TestWithParam<size_t> {};

std::string effectName(const ::testing::TestParamInfo<size_t>& info) {
    return effectCatalog()[info.param].name;
}

} // namespace

TEST_P(EffectOutputHash, RendersTheHeldOutputToTheBit) {
    const KxEffectEntry& entry = effectCatalog()[GetParam()];
    // The seed is the place in the catalog plus one. Reordering the catalog, or inserting an entry
    // before others, therefore changes the input of the entries that moved, and their hashes with
    // it, though no effect has changed.
    const std::uint64_t got = renderProgramme(entry, static_cast<std::uint32_t>(GetParam()) + 1);
    char line[96];
    std::snprintf(line, sizeof line, "{\"%s\", 0x%016llxull},", entry.name, static_cast<unsigned long long>(got));
    const auto held = heldHashes().find(entry.name);
    // Must stop the test here: the next line reads through the iterator, which a new catalog entry
    // without a row leaves at end().
    ASSERT_NE(held, heldHashes().end()) << "no hash held; now " << line;
    EXPECT_EQ(got, held->second) << "now " << line;
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, EffectOutputHash,
                         ::testing::Range<size_t>(0, effectCatalog().size()), effectName);

// The Filter runs one loop per type and mode: each of the ten types in plain and in
// vowel mode, 6 s each, the cutoff and resonance moving.
namespace {

struct FilterCase {
    int type;
    bool vowel;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FilterCase. Type 5 in vowel mode prints as "5 vowel".
void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.type << (c.vowel ? " vowel" : " plain"); }

const std::map<std::string, std::uint64_t>& heldFilterHashes() {
    static const std::map<std::string, std::uint64_t> hashes = {
        {"PlainType0", 0xb1978b2c5f609500ull},
        {"PlainType1", 0xeba86caed491928bull},
        {"PlainType2", 0x51506bdea7a1978cull},
        {"PlainType3", 0x07eff43e5d47a18bull},
        {"PlainType4", 0x2fa165c8a0220adcull},
        {"PlainType5", 0xc833ad9e83a262fdull},
        {"PlainType6", 0x8618ec3726586368ull},
        {"PlainType7", 0x338353f547c997c5ull},
        {"PlainType8", 0x0eef715b8c08505aull},
        {"PlainType9", 0x556a19da933a47b5ull},
        {"VowelType0", 0x8833f6d30f6aaca1ull},
        {"VowelType1", 0x6e8845c65e3557a4ull},
        {"VowelType2", 0x8f4733f2f75b2508ull},
        {"VowelType3", 0x4598943d83ee194dull},
        {"VowelType4", 0x2b4c7ce4a6a14af3ull},
        {"VowelType5", 0x9d01b5993e3b5c44ull},
        {"VowelType6", 0x74b023684e3d67a0ull},
        {"VowelType7", 0x0f077353926e7a87ull},
        {"VowelType8", 0x95173f72f81265a4ull},
        {"VowelType9", 0xc930a2a0829ca196ull},
    };
    return hashes;
}

std::vector<FilterCase> filterCases() {
    std::vector<FilterCase> cases;
    for (bool vowel : {false, true})
        for (int type = 0; type < 10; ++type)
            cases.push_back({type, vowel});
    return cases;
}

std::string filterCaseName(const ::testing::TestParamInfo<FilterCase>& info) {
    return std::string(info.param.vowel ? "Vowel" : "Plain") + "Type" + std::to_string(info.param.type);
}

// The name is wrapped in a std::string so that the text is compared, not two char pointers.
// Without a match the first entry is returned, so the catalog must not be empty.
const KxEffectEntry& filterEntry() {
    for (const KxEffectEntry& entry : effectCatalog())
        if (std::string(entry.name) == "Filter")
            return entry;
    return effectCatalog().front();
}

class FilterOutputHash : public ::testing::TestWithParam<FilterCase> {};

} // namespace

TEST_P(FilterOutputHash, RendersTheHeldOutputToTheBit) {
    const FilterCase c = GetParam();
    // Builds the map key with the function that also names the test, so the two cannot drift
    // apart. The index 0 is a filler: filterCaseName reads only the parameter.
    const std::string name = filterCaseName(::testing::TestParamInfo<FilterCase>(c, 0));
    // Each case has its own seed, 100 to 119: type 3 in vowel mode gets 100 + 6 + 1 = 107.
    // Parameter 2 is held at a tenth of the type, 0.7 for type 7, and parameter 3 at 0 or 1 for
    // the mode, so random changes cannot leave the case under test.
    const std::uint64_t got = renderProgramme(filterEntry(), 100u + static_cast<std::uint32_t>(c.type) * 2u + (c.vowel ? 1u : 0u),
                                              static_cast<size_t>(6 * 48000),
                                              {{2, 0.1f * static_cast<float>(c.type)}, {3, c.vowel ? 1.0f : 0.0f}});
    char line[96];
    std::snprintf(line, sizeof line, "{\"%s\", 0x%016llxull},", name.c_str(), static_cast<unsigned long long>(got));
    const auto held = heldFilterHashes().find(name);
    ASSERT_NE(held, heldFilterHashes().end()) << "no hash held; now " << line;
    EXPECT_EQ(got, held->second) << "now " << line;
}

INSTANTIATE_TEST_SUITE_P(EveryType, FilterOutputHash, ::testing::ValuesIn(filterCases()), filterCaseName);

// A lane switched off and on again: the wet level falls to silence, the effect idles
// (Vinyl's lines keep recording the input meanwhile), then comes back and plays from
// what it kept (the Chorus from lines it empties as it comes back). 12 s of noise and clicks in random host blocks, the level toggling
// every 0.6 s.
namespace {

const std::map<std::string, std::uint64_t>& heldToggleHashes() {
    static const std::map<std::string, std::uint64_t> hashes = {
        {"Phaser", 0xb3c9f66d16d4cd03ull},
        {"Chorus", 0xa7ec723b0bc74ff4ull},
        {"Crush", 0x9a5b6ecefcd152ccull},
        {"Vinyl", 0x6be402563ca526d1ull},
    };
    return hashes;
}

// The lane starts on, and the first toggle, at frame 28,800, switches it off. In 576,000 frames
// there are 19 toggle points, so the run also ends in an off stretch.
std::uint64_t renderToggled(const KxEffectEntry& entry, std::uint32_t seed) {
    KxEffectDriver d(kRate, 120.0);
    buildAtDefaults(d, entry);
    const size_t frames = static_cast<size_t>(12 * 48000);
    const size_t toggleEvery = static_cast<size_t>(0.6 * 48000);
    Signal left = noiseAndClicks(frames, kRate, seed * 2 + 1);
    Signal right = noiseAndClicks(frames, kRate, seed * 2 + 2);
    KxHashRandom r(seed * 104729u + 3u);
    size_t nextToggle = toggleEvery;
    bool on = true;
    return renderInRandomBlocks(d, left, right, r, [&](size_t at) {
        if (at >= nextToggle) {
            nextToggle += toggleEvery;
            on = !on;
            // The on level starts from 0.25, so that an on stretch never comes out silent; a draw
            // of 0.5 gives 0.625. A draw is taken only when switching on.
            d.setLevel(on ? 0.25f + 0.75f * r.unit() : 0.0f);
        }
    });
}

class ToggledOutputHash : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(ToggledOutputHash, RendersTheHeldOutputToTheBit) {
    const std::string name = GetParam();
    const KxEffectEntry* entry = nullptr;
    for (const KxEffectEntry& e : effectCatalog())
        if (name == e.name) entry = &e;
    ASSERT_NE(entry, nullptr);
    // The seed hangs on the length of the name, not on the catalog order: Phaser and Chorus both
    // run with 506, Crush and Vinyl with 505, and each pair hears the same noise.
    const std::uint64_t got = renderToggled(*entry, 500u + static_cast<std::uint32_t>(name.size()));
    char line[96];
    std::snprintf(line, sizeof line, "{\"%s\", 0x%016llxull},", name.c_str(), static_cast<unsigned long long>(got));
    EXPECT_EQ(got, heldToggleHashes().at(name)) << "now " << line;
}

INSTANTIATE_TEST_SUITE_P(OffAndOnAgain, ToggledOutputHash, ::testing::Values("Phaser", "Chorus", "Crush", "Vinyl"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
