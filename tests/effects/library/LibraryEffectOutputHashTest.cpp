// Library effects whose inner loops are tuned render, to the bit, what they rendered when
// these hashes were taken: noise, silence and clicks with stretches of full-scale and
// louder samples, denormals and (where the effect guards them) numbers that are not
// finite, in random host blocks, with every sound parameter, the gate, the level and
// the mix moving on the way.
#include "KxEffectCatalog.h"
#include "KxOutputHash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

struct LibraryCase {
    const char* name;
    // Whether the signal carries NaN and infinities (an effect that passes them into its
    // recursions would only hash NaN from there on).
    bool nonFinite;
    std::uint64_t held;
};

void PrintTo(const LibraryCase& c, std::ostream* out) { *out << c.name; }

const LibraryCase kCases[] = {
    {"Amp", true, 0x1c630a37f78431b0ull},
    {"Maxim", true, 0x8f4ab444edb89ce5ull},
    {"OverSamplerMono", false, 0x29e73ddc60ca1cfcull},
};

// Every fifth half second of the programme is replaced by one of the extremes.
void addExtremes(Signal& x, std::uint32_t seed, bool nonFinite) {
    KxHashRandom r(seed);
    const size_t span = 24000;
    for (size_t start = 0; start + span <= x.size(); start += span) {
        if (r.below(5) != 0) continue;
        const std::uint32_t kind = r.below(nonFinite ? 4 : 3);
        for (size_t i = start; i < start + span; ++i) {
            const float sign = r.below(2) ? 1.0f : -1.0f;
            switch (kind) {
            case 0: x[i] = sign * (r.below(3) ? 1.0f : 4.0f * r.unit()); break;
            case 1: x[i] = sign * std::numeric_limits<float>::denorm_min() * static_cast<float>(r.below(1u << 20)); break;
            case 2: x[i] = sign * 1e-30f * r.unit(); break;
            default:
                x[i] = r.below(50) == 0 ? (r.below(2) ? std::numeric_limits<float>::quiet_NaN()
                                                      : sign * std::numeric_limits<float>::infinity())
                                        : sign * r.unit();
                break;
            }
        }
    }
}

std::uint64_t renderLibraryProgramme(const LibraryCase& c, std::uint32_t seed) {
    constexpr float kRate = 48000.0f;
    const size_t frames = static_cast<size_t>(12 * 48000);
    const KxEffectEntry& entry = libraryEntry(c.name);
    KxEffectDriver d(kRate, 120.0);
    buildAtDefaults(d, entry);
    Signal left = noiseAndClicks(frames, kRate, seed * 2 + 1), right = noiseAndClicks(frames, kRate, seed * 2 + 2);
    addExtremes(left, seed * 3 + 1, c.nonFinite);
    addExtremes(right, seed * 3 + 2, c.nonFinite);
    KxHashRandom r(seed * 7919u + 29u);
    size_t nextChange = 0;
    return renderInRandomBlocks(d, left, right, r, [&](size_t at) {
        if (at < nextChange) return;
        nextChange = at + 1 + r.below(12000);
        const std::uint32_t what = r.below(10);
        if (what < 6)
            d.setParameter(r.below(entry.soundParameters), r.below(6) == 0 ? static_cast<float>(r.below(2)) : r.unit());
        else if (what == 6)
            d.openGate();
        else if (what == 7)
            d.closeGate();
        else if (what == 8)
            d.setTempo(60.0 + 120.0 * static_cast<double>(r.unit()));
        else {
            d.setLevel(r.below(4) == 0 ? 1.0f : r.unit());
            d.setMix(r.below(4) == 0 ? 1.0f : r.unit());
        }
    });
}

class LibraryEffectOutputHash : public ::testing::TestWithParam<LibraryCase> {};

} // namespace

TEST_P(LibraryEffectOutputHash, RendersTheHeldOutputToTheBit) {
    const LibraryCase& c = GetParam();
    const std::uint64_t got = renderLibraryProgramme(c, 700u + static_cast<std::uint32_t>(std::strlen(c.name)));
    char line[96];
    std::snprintf(line, sizeof line, "{\"%s\", 0x%016llxull},", c.name, static_cast<unsigned long long>(got));
    EXPECT_EQ(got, c.held) << "now " << line;
}

INSTANTIATE_TEST_SUITE_P(Tuned, LibraryEffectOutputHash, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.name); });
