// The product end to end through hostsim and its bundle, loaded with dlopen:
// a lane zone over known steps switches its effect in at the step's sample at
// 44.1 and 48 kHz, host automation reaches the engine, a MIDI note chooses the
// pattern, a program change loads on the loader thread while the render goes
// on, and a saved host state comes back byte for byte. The presets come from
// the plug-in's own writer, built into this test.
#ifdef KX_ZELVATREM_BUNDLE

#include "HsAudioFile.h"
#include "HsPresetMaker.h"
#include "HsRun.h"
#include "HsSession.h"
#include "KxRegistry.h"
#include "KxSignals.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "host/AAXHostState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>
#include <type_traits>

using namespace hostsim;

namespace {

const std::string kBundle = KX_ZELVATREM_BUNDLE;
constexpr int kTick = 64;

// MIDI reaches the plug-in object once it declares its own event intake.
constexpr bool kObjectTakesMidi =
    !std::is_same_v<decltype(&KxUniClient::processEvents), VstInt32 (AudioEffectX::*)(VstEvents*)>;

// The first control tick whose first frame lies in `step`, at 4 steps per
// beat and 120 BPM.
int firstTickOfStep(int step, double rate) {
    const double framesPerStep = rate * 60.0 / 120.0 / 4.0;
    return static_cast<int>(std::ceil(step * framesPerStep / kTick));
}

double meanDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + n; ++i) {
        sum += std::fabs(a[i] - b[i]);
    }
    return sum / static_cast<double>(n);
}

long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

class HsZelvatremTest : public kxtest::TempHomeTest {
protected:

    // A 440 Hz sine at half scale, stereo.
    std::string writeSine(double rate, std::size_t frames, const std::string& name = "sine.wav") {
        HsAudio audio;
        audio.sampleRate = rate;
        const auto sine = kxtest::sine(frames, 440.0, rate, 0.5f);
        audio.channels = {sine, sine};
        const std::string path = homeFile(name);
        std::string error;
        EXPECT_TRUE(writeAudioFile(path, audio, &error)) << error;
        return path;
    }

    // Skips the test when the plug-in object keeps no state yet.
    std::string writePreset(const HsPresetPlan& plan, const std::string& name) {
        std::string error;
        const auto bytes = makePreset(plan, &error);
        if (bytes.empty()) {
            return {};
        }
        const std::string path = homeFile(name);
        EXPECT_TRUE(writeFileBytes(path, bytes, &error)) << error;
        return path;
    }

    std::vector<float> render(std::vector<std::string> args) {
        std::ostringstream out, err;
        const std::string output = homeFile("out.wav");
        args.insert(args.begin(), {"--plugin", kBundle, "--quiet"});
        args.push_back(output);
        EXPECT_EQ(run(args, "", nullptr, out, err), kExitOk) << err.str();
        HsAudio audio;
        std::string error;
        EXPECT_TRUE(readAudioFile(output, audio, &error)) << error;
        return audio.channels.empty() ? std::vector<float>() : audio.channels[0];
    }
};

#define KX_PRESET_OR_SKIP(path, plan, name)                                    \
    const std::string path = writePreset(plan, name);                          \
    if (path.empty())                                                          \
        GTEST_SKIP() << "the plug-in object gives no host state to write presets with"

} // namespace

TEST_F(HsZelvatremTest, ALaneZoneSwitchesItsEffectInAtTheStepsSampleAt44100And48000) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    struct Case {
        double rate;
        const char* block;
    };
    for (const Case c : {Case{44100.0, "512"}, Case{48000.0, "100"}}) {
        HsPresetPlan plain;
        plain.sampleRate = c.rate;
        HsPresetPlan phased = plain;
        phased.zones = {{KxLane::Phaser, 2, 3, 0}};
        const std::string plainPreset = writePreset(plain, "plain.kxe");
        const std::string phasedPreset = writePreset(phased, "phased.kxe");
        const int ticks = firstTickOfStep(4, c.rate) + 4;
        const std::string input = writeSine(c.rate, static_cast<std::size_t>(ticks * kTick));
        const auto reference = render({input, "--preset", plainPreset, "--block", c.block});
        const auto withZone = render({input, "--preset", phasedPreset, "--block", c.block});
        ASSERT_EQ(reference.size(), withZone.size());
        // The gate opens at the tick of step 2 with level 0; the wet level rises at
        // the next tick, and the phaser's wet ramp starts at the clock after that.
        const long open = (firstTickOfStep(2, c.rate) + 2) * kTick;
        const long first = firstDifference(reference, withZone);
        EXPECT_GE(first, open) << c.rate;
        EXPECT_LT(first, open + kTick) << c.rate;
        EXPECT_EQ(c.rate == 44100.0 ? 173 : 188, firstTickOfStep(2, c.rate));
        const auto mid = static_cast<std::size_t>(firstTickOfStep(3, c.rate) * kTick);
        EXPECT_GT(meanDifference(reference, withZone, mid, 2048), 0.01) << c.rate;
        EXPECT_TRUE(kxtest::allFinite(withZone));
    }
}

TEST_F(HsZelvatremTest, AutomationOfTheMasterLevelReachesTheEngine) {
    const std::string input = writeSine(44100.0, 44100);
    // Dry only, so the input passes at the master gain (twice the master level).
    const auto out = render({input, "--param", "GlobalWet=0", "--param", "masterlevel=0.5", "--auto",
                             "1@0.5s=0.25", "--block", "256"});
    ASSERT_EQ(out.size(), 44100u);
    const double before = kxtest::rms(out.data() + 11025, 11025);
    const double after = kxtest::rms(out.data() + 30000, 11025);
    EXPECT_GT(before, 0.2);
    EXPECT_NEAR(after / before, 0.5, 0.02);
    // The master ramp starts within the block after the point.
    EXPECT_NEAR(kxtest::rms(out.data() + 21000, 1000), before, 0.01);
}

TEST_F(HsZelvatremTest, AMidiNoteChoosesThePatternWhoseZonePlays) {
    if (!kObjectTakesMidi) {
        GTEST_SKIP() << "the plug-in object takes no MIDI yet";
    }
    HsPresetPlan plain;
    plain.values = {{480, 1.0f}};
    HsPresetPlan secondPattern = plain;
    secondPattern.zones = {{KxLane::Phaser, 2, 3, 1}};
    KX_PRESET_OR_SKIP(plainPreset, plain, "plain.kxe");
    const std::string patternPreset = writePreset(secondPattern, "pattern.kxe");
    const double rate = 44100.0;
    const int ticks = firstTickOfStep(4, rate) + 4;
    const std::string input = writeSine(rate, static_cast<std::size_t>(ticks * kTick));
    const auto mid = static_cast<std::size_t>(firstTickOfStep(3, rate) * kTick);

    // Key 61 is pattern 1 (61 mod 12); key 60 is pattern 0.
    const auto reference = render({input, "--preset", plainPreset, "--note", "0,61"});
    const auto chosen = render({input, "--preset", patternPreset, "--note", "0,61"});
    const auto other = render({input, "--preset", patternPreset, "--note", "0,60"});
    const auto referenceOther = render({input, "--preset", plainPreset, "--note", "0,60"});
    EXPECT_GT(meanDifference(reference, chosen, mid, 2048), 0.01);
    EXPECT_EQ(firstDifference(referenceOther, other), -1);
}

TEST_F(HsZelvatremTest, AProgramChangeLoadsOnTheLoaderThreadWhileTheRenderGoesOn) {
    if (!kObjectTakesMidi) {
        GTEST_SKIP() << "the plug-in object takes no MIDI yet";
    }
    // Program 0 of the MIDI program bank: dry at half the gain.
    HsPresetPlan quiet;
    quiet.values = {{101, 0.0f}, {1, 0.25f}};
    const std::string program = writePreset(quiet, "Quiet.kxe");
    if (program.empty()) {
        GTEST_SKIP() << "the plug-in object gives no host state to write presets with";
    }
    // The plug-in's first start has set up its preset folder; the program bank lives in it.
    char presets[1024] = {};
    ASSERT_EQ(KxRegistry("Zelvatrem").getkeyvalue("presetpath0", presets, sizeof presets - 1), 1);
    const std::filesystem::path bank = std::filesystem::path(presets) / "Midi Programs";
    std::filesystem::create_directories(bank);
    std::filesystem::rename(program, bank / "Quiet.kxe");

    const double rate = 44100.0;
    const std::string input = writeSine(rate, 88200);
    HsAudio source;
    std::string error;
    ASSERT_TRUE(readAudioFile(input, source, &error)) << error;
    auto session = HsSession::open(kBundle, rate, 2, &error);
    ASSERT_TRUE(session) << error;
    // A live host: the render calls do not wait for the loader.
    session->setRealtime(true);
    ASSERT_TRUE(session->setParameter("GlobalWet", 0.0, &error)) << error;
    ASSERT_TRUE(session->setParameter("masterlevel", 0.5, &error)) << error;
    HsOptions options;
    options.programs = {{*parseTime("0.5"), 0}};
    HsSchedule schedule;
    ASSERT_TRUE(buildSchedule(options, rate, 88200, session->parameters(), schedule, &error)) << error;
    // Calls keep coming at a host's pace once the change is out.
    const auto paced = [](std::int64_t done, std::int64_t) {
        if (done > 22050 + 4 * 512) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    HsAudio output;
    ASSERT_TRUE(session->render(source, 88200, 512, options.transport, schedule, output, paced, &error)) << error;
    const auto& out = output.channels[0];
    const double before = kxtest::rms(out.data() + 11025, 11025);
    const double after = kxtest::rms(out.data() + 77175, 11025);
    EXPECT_GT(before, 0.2);
    EXPECT_NEAR(after / before, 0.5, 0.02);
    // While the loader ran, the render calls went on and gave silence.
    std::size_t silent = 0;
    for (std::size_t i = 22528; i < 77175; ++i) {
        silent += out[i] == 0.0f ? 1 : 0;
    }
    EXPECT_GE(silent, 512u);
}

TEST_F(HsZelvatremTest, ASavedHostStateRestoredIntoAFreshInstanceSavesTheSameBytes) {
    KX_PRESET_OR_SKIP(preset, HsPresetPlan{}, "plain.kxe");
    const std::string input = writeSine(44100.0, 4096);
    const std::string first = homeFile("first.axhs");
    const std::string second = homeFile("second.axhs");
    render({input, "--preset", preset, "--param", "Swing=0.3", "--param", "masterlevel=0.4", "--save-state", first});
    std::vector<unsigned char> a, b;
    std::string error;
    ASSERT_TRUE(readFileBytes(first, 1 << 24, a, &error)) << error;
    AAXHostState state;
    ASSERT_TRUE(AAXHostState::Decode(a.data(), a.size(), state, &error)) << error;
    ASSERT_FALSE(state.chunks.empty());
    EXPECT_GT(state.chunks[0].data.size(), 100u);
    const auto restored = render({input, "--state", first, "--save-state", second});
    ASSERT_TRUE(readFileBytes(second, 1 << 24, b, &error)) << error;
    EXPECT_EQ(a, b);
    EXPECT_TRUE(kxtest::allFinite(restored));
}

#endif
