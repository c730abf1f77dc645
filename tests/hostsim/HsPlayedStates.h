// Renders through hostsim and the product for the tests of what the plot lights and the
// notes say, state by state: a render as its command line asks, kept with its notes, its
// states, its timing and its left channel, and where each row of its plot is lit.
#pragma once

#include "HsAudioFile.h"
#include "HsPlot.h"
#include "HsSequencePlayed.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace hostsim;

namespace hostsim {
// Failures name the frames.
inline void PrintTo(const HsSequencePlayed::LitStretch& s, std::ostream* os) {
    *os << "[" << s.from << ", " << s.to << (s.running ? ")" : ") off");
}
} // namespace hostsim

namespace {

constexpr double kRate = 44100.0;
constexpr double kFrames = 8.0 * kRate; // 64 steps at 4 a beat and 120 BPM: two passes of 32

using Lit = HsSequencePlayed::LitStretch;

// The plug-in's first control tick at or after `seconds`.
inline double tickAt(double seconds) { return std::ceil(seconds * kRate / 64.0) * 64.0; }

// From `a` to `b` seconds, each at the tick the plug-in takes it at.
inline Lit ticks(double a, double b) { return {a == 0.0 ? 0.0 : tickAt(a), tickAt(b), true}; }

// The time labels lie below the rows.
inline double rowsEnd(const std::vector<HsPlotLabel>& labels) {
    double end = 0.0;
    for (const HsPlotLabel& l : labels)
        if (l.text == "0s") end = l.top;
    return end;
}

// The labels of the plot's rows below the output, `spans` drawn over `frames` into `png`: the
// lanes, the host's bypass, then the pattern row.
inline std::vector<std::string> rowLabels(const HsStateSpans& spans, const HsPlotTiming& timing, double frames,
                                          const std::string& png) {
    HsAudio audio;
    audio.sampleRate = timing.sampleRate;
    audio.channels = {std::vector<float>(static_cast<std::size_t>(frames), 0.0f)};
    std::vector<HsPlotLabel> labels;
    std::string error;
    EXPECT_TRUE(drawPlot(png, audio, audio, spans, timing, &error, &labels)) << error;
    std::vector<std::string> rows;
    for (const HsPlotLabel& l : labels)
        if (l.top > 390.0 && l.bottom < rowsEnd(labels)) rows.push_back(l.text);
    return rows;
}

} // namespace

#ifdef KX_ZELVATREM_BUNDLE

#include "HsAudioFile.h"
#include "HsDemo.h"
#include "HsDrumLoop.h"
#include "HsFiles.h"
#include "HsPluginSide.h"
#include "HsPresetMaker.h"
#include "HsRender.h"
#include "KxRegistry.h"
#include "KxSignals.h"

#include <filesystem>
#include <sstream>

namespace {

// A whole render through hostsim and the product, as its command line asks.
struct Played {
    int code = -1;
    std::string out, err;
    HsStateSpans spans;
    HsPlotTiming timing;
    std::vector<float> left;
    std::vector<std::string> notes;
};

class HsPlayedStatesTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        input = homeFile("drumloop.wav");
        std::string error;
        ASSERT_TRUE(writeAudioFile(input, makeDrumLoop(kRate, 120.0, 4), &error)) << error;
    }

    Played play(std::vector<std::string> args) {
        args.insert(args.begin(), {"--plugin", KX_ZELVATREM_BUNDLE, input, homeFile("out.wav"), "--plot",
                                   homeFile("plot.png")});
        HsParseResult parsed = parseArguments(args);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        std::ostringstream out, err;
        const HsPluginSide side = pluginSide();
        HsRender render(parsed.options, side, out, err);
        Played played;
        played.code = kExitOk;
        for (auto stage : {&HsRender::check, &HsRender::prepare, &HsRender::play, &HsRender::outputs}) {
            if (played.code == kExitOk) played.code = (render.*stage)();
        }
        played.out = out.str();
        played.err = err.str();
        played.spans = render.statesPlayed();
        played.timing = render.timingPlayed();
        std::istringstream lines(played.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("note:", 0) == 0) played.notes.push_back(line);
        HsAudio audio;
        std::string error;
        EXPECT_TRUE(readAudioFile(homeFile("out.wav"), audio, &error)) << error;
        if (!audio.channels.empty()) played.left = audio.channels[0];
        return played;
    }

    // A preset of the plug-in's own writer as a program of the MIDI program bank, whose
    // folder the plug-in's first start (any object built here) has made.
    bool addProgram(const HsPresetPlan& plan, const std::string& name) {
        std::string error;
        const auto bytes = makePreset(plan, &error);
        if (bytes.empty()) return false;
        char presets[1024] = {};
        EXPECT_EQ(KxRegistry("Zelvatrem").getkeyvalue("presetpath0", presets, sizeof presets - 1), 1);
        const std::filesystem::path bank = std::filesystem::path(presets) / "Midi Programs";
        std::filesystem::create_directories(bank);
        EXPECT_TRUE(writeFileBytes((bank / name).string(), bytes, &error)) << error;
        return true;
    }

    // The input from here on: `frames` of noise, seeded alike in every render.
    void useNoise(std::size_t frames) {
        HsAudio noise;
        noise.sampleRate = kRate;
        noise.channels = {kxtest::noise(frames, 5, 0.5f)};
        input = homeFile("noise.wav");
        std::string error;
        ASSERT_TRUE(writeAudioFile(input, noise, &error)) << error;
    }

    std::vector<float> inputLeft() {
        HsAudio audio;
        std::string error;
        EXPECT_TRUE(readAudioFile(input, audio, &error)) << error;
        return audio.channels[0];
    }

    std::string input;
};

// Where each row of a render's plot is lit within [from, to), by the lane's name.
inline std::vector<std::pair<std::string, std::vector<Lit>>> litRows(const Played& played, double from, double to) {
    const HsSequencePlayed lanes(played.spans, played.timing, static_cast<double>(played.left.size()));
    std::vector<std::pair<std::string, std::vector<Lit>>> rows;
    for (std::size_t row = 0; row < lanes.lanes().size(); ++row) {
        auto lit = lanes.lit(row, from, to);
        if (!lit.empty()) rows.emplace_back(lanes.lanes()[row], std::move(lit));
    }
    return rows;
}

// Whether every row is lit somewhere within [from, to), and everywhere green where `heard`,
// else grey.
inline ::testing::AssertionResult litAs(const Played& played, double from, double to, bool heard) {
    const auto rows = litRows(played, from, to);
    if (rows.empty()) return ::testing::AssertionFailure() << "nothing lit";
    for (const auto& [name, stretches] : rows)
        for (const Lit& s : stretches)
            if (s.running != heard)
                return ::testing::AssertionFailure()
                       << name << " lit " << (s.running ? "green" : "grey") << " from " << s.from << " to " << s.to;
    return ::testing::AssertionSuccess();
}

inline long firstDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from = 0) {
    for (std::size_t i = from; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

// Holds the plot's colours to the sound over the frames [0, end): from each frame of
// `stretches` on, its lanes are lit green where heard, else grey. Where grey the output is
// `plain`'s to the sample (`settle` frames on, after a heard stretch, where `settles`), and
// where a row is green it differs from `plain` from the row's start within its length and
// `settle`.
inline void expectLitAsHeard(const Played& played, const Played& plain,
                             const std::vector<std::pair<double, bool>>& stretches, double end, double settle,
                             bool settles) {
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const auto [from, heard] = stretches[i];
        const double to = i + 1 < stretches.size() ? stretches[i + 1].first : end;
        EXPECT_TRUE(litAs(played, from, to, heard)) << "from " << from << " to " << to;
        if (heard) continue;
        const double greyFrom = from + (settles && i > 0 && stretches[i - 1].second ? settle : 0.0);
        const long differs = firstDifference(played.left, plain.left, static_cast<std::size_t>(greyFrom));
        EXPECT_TRUE(differs < 0 || differs >= to) << "grey from " << greyFrom << " to " << to << ", heard at "
                                                  << differs;
    }
    for (const auto& [name, lit] : litRows(played, 0.0, end))
        for (const Lit& s : lit) {
            if (!s.running) continue;
            const long heard = firstDifference(played.left, plain.left, static_cast<std::size_t>(s.from));
            EXPECT_TRUE(heard >= 0 && heard < s.to + settle) << name << " lit from " << s.from << ", heard at " << heard;
        }
}

} // namespace

#endif
