// The product end to end through hostsim and its bundle, loaded with dlopen:
// a lane zone over known steps switches its effect in at the step's sample at
// 44.1 and 48 kHz, host automation reaches the engine, a MIDI note chooses the
// pattern, a program change loads on the loader thread while the render goes
// on, and a saved host state comes back byte for byte. The presets come from
// the plug-in's own writer, built into this test.
#ifdef KX_ZELVATREM_BUNDLE

#include "HsAudioFile.h"
#include "HsDemo.h"
#include "HsDrumLoop.h"
#include "HsPluginSide.h"
#include "HsPresetMaker.h"
#include "HsRun.h"
#include "HsSequenceTimeline.h"
#include "HsSession.h"
#include "HsWindowTestSupport.h"
#include "KxRegistry.h"
#include "KxSignals.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "host/AAXHostState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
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

// The lines of `text` that hold `word`, each with its line end.
std::string linesWith(const std::string& text, const std::string& word) {
    std::string found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(word) != std::string::npos) found += line + "\n";
    return found;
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

    // The MIDI program bank's folder, made; the plug-in's first start (any
    // object built here) has set up the preset folder it lives in.
    std::filesystem::path programBank() {
        char presets[1024] = {};
        EXPECT_EQ(KxRegistry("Zelvatrem").getkeyvalue("presetpath0", presets, sizeof presets - 1), 1);
        const std::filesystem::path bank = std::filesystem::path(presets) / "Midi Programs";
        std::filesystem::create_directories(bank);
        return bank;
    }

    // hostsim's exit code, with what it wrote to standard output and error. --show-preset
    // reads with the plug-in built into hostsim and takes no bundle.
    int hostsim(std::vector<std::string> args, std::string* outText = nullptr, std::string* errText = nullptr) {
        std::ostringstream out, err;
        if (std::find(args.begin(), args.end(), "--show-preset") == args.end()) {
            args.insert(args.begin(), {"--plugin", kBundle});
        }
        const int code = run(args, "", pluginSide(), out, err);
        if (outText != nullptr) {
            *outText = out.str();
        }
        if (errText != nullptr) {
            *errText = err.str();
        }
        return code;
    }

    std::vector<unsigned char> bytesOf(const std::string& path) {
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_TRUE(readFileBytes(path, 1 << 26, bytes, &error)) << error;
        return bytes;
    }

    std::vector<float> render(std::vector<std::string> args) {
        std::ostringstream out, err;
        const std::string output = homeFile("out.wav");
        args.insert(args.begin(), {"--plugin", kBundle, "--quiet"});
        args.push_back(output);
        EXPECT_EQ(run(args, "", pluginSide(), out, err), kExitOk) << err.str();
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
    std::filesystem::rename(program, programBank() / "Quiet.kxe");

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
    // A call that ends with the load still running ran wholly inside it when
    // the load had started before it: the change went out with an earlier
    // call. Such calls must come back, and come back silent.
    std::vector<std::pair<std::int64_t, std::int64_t>> insideLoad;
    std::int64_t previous = 0;
    const auto watch = [&](std::int64_t done, std::int64_t) {
        const auto status = session->loadStatus();
        if (previous > 22050 && status && status->loading != 0) {
            insideLoad.emplace_back(previous, done);
        }
        previous = done;
    };
    HsAudio output;
    ASSERT_TRUE(session->render(source, 88200, 512, options.transport, schedule, output, watch, &error)) << error;
    const auto& out = output.channels[0];
    const double before = kxtest::rms(out.data() + 11025, 11025);
    const double after = kxtest::rms(out.data() + 77175, 11025);
    EXPECT_GT(before, 0.2);
    EXPECT_NEAR(after / before, 0.5, 0.02);
    for (const auto& [from, to] : insideLoad) {
        for (auto i = from; i < to; ++i) {
            ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << "frame " << i << " of a call inside the load";
        }
    }
    if (insideLoad.empty()) {
        std::cout << "[ note ] the load ended before the next call; no call ran inside it\n";
    }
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

// Offline, each program change is loaded before the block at its frame: the
// render loses no audio to the loader and repeats to the byte.
TEST_F(HsZelvatremTest, ABusyRenderWithProgramChangesRepeatsToTheByteAndLosesNoAudio) {
    if (!kObjectTakesMidi) {
        GTEST_SKIP() << "the plug-in object takes no MIDI yet";
    }
    HsPresetPlan busy = demoPresetPlan();
    HsPresetPlan quiet; // program 1: dry at half the gain
    quiet.values = {{101, 0.0f}, {1, 0.25f}};
    HsPresetPlan other; // program 0: other lanes, wet
    other.zones = {{KxLane::Phaser, 0, 7, 0}, {KxLane::Chorus, 8, 15, 0}, {KxLane::Reverb, 24, 31, 0},
                   {KxLane::Loop, 16, 19, 0}};
    KX_PRESET_OR_SKIP(preset, busy, "busy.kxe");
    const std::filesystem::path bank = programBank();
    std::filesystem::rename(writePreset(other, "A.kxe"), bank / "A Other.kxe");
    std::filesystem::rename(writePreset(quiet, "B.kxe"), bank / "B Quiet.kxe");
    const std::string input = homeFile("loop.wav");
    std::string error;
    const HsAudio loop = makeDrumLoop(44100.0, 120.0, 1);
    ASSERT_TRUE(writeAudioFile(input, loop, &error)) << error;

    std::vector<std::vector<unsigned char>> renders;
    for (int run = 0; run < 5; ++run) {
        const std::string output = homeFile("busy-" + std::to_string(run) + ".wav");
        std::string errText;
        ASSERT_EQ(hostsim({input, output, "--quiet", "--tempo", "120", "--preset", preset, "--program", "0.5,1",
                           "--program", "1.0,0", "--program", "1.25,1", "--program", "1.5,0", "--block", "512"},
                          nullptr, &errText),
                  kExitOk)
            << errText;
        EXPECT_EQ(errText, "");
        renders.push_back(bytesOf(output));
    }
    for (int run = 1; run < 5; ++run) {
        EXPECT_EQ(renders[static_cast<std::size_t>(run)], renders[0]) << "run " << run;
    }
    HsAudio out;
    ASSERT_TRUE(readAudioFile(homeFile("busy-0.wav"), out, &error)) << error;
    // Program 1 plays from its frame on: the dry loop at half the gain.
    const std::size_t at = 22050;
    const double ratio = kxtest::rms(out.channels[0].data() + at + 512, 8192) /
                         kxtest::rms(loop.channels[0].data() + at + 512, 8192);
    EXPECT_NEAR(ratio, 0.5, 0.05);
    // No silent block anywhere: the loader never held a block back.
    std::size_t longestZeros = 0, zeros = 0;
    for (float sample : out.channels[0]) {
        zeros = sample == 0.0f ? zeros + 1 : 0;
        longestZeros = std::max(longestZeros, zeros);
    }
    EXPECT_LT(longestZeros, 64u);
}

TEST_F(HsZelvatremTest, AProgramChangeToAMissingProgramIsNamedAndChangesNothing) {
    if (!kObjectTakesMidi) {
        GTEST_SKIP() << "the plug-in object takes no MIDI yet";
    }
    HsPresetPlan quiet;
    quiet.values = {{101, 0.0f}, {1, 0.25f}};
    KX_PRESET_OR_SKIP(program, quiet, "Quiet.kxe");
    std::filesystem::rename(program, programBank() / "Quiet.kxe");
    const std::string input = writeSine(44100.0, 44100);
    std::string errText;
    ASSERT_EQ(hostsim({input, homeFile("plain.wav"), "--quiet"}), kExitOk);
    ASSERT_EQ(hostsim({input, homeFile("changed.wav"), "--quiet", "--program", "0.25,7"}, nullptr, &errText),
              kExitOk);
    // The warning names the folder the bank was looked for in, where the preset lies.
    EXPECT_EQ(errText, "hostsim: warning: --program 0.25,7: the plug-in has no program 7 (its MIDI program bank in " +
                           programBank().string() + "/ holds programs 0 to 0); the change loads nothing\n");
    EXPECT_EQ(bytesOf(homeFile("changed.wav")), bytesOf(homeFile("plain.wav")));
}

// One's own file through two lanes: the sound changes on their steps and not before.
TEST_F(HsZelvatremTest, TwoZonesOnTheCommandLineChangeTheSoundOnTheirStepsOnly) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    const double rate = 44100.0;
    const std::string input = writeSine(rate, 88200);
    // A zone on the last step only: the same plain state, nothing switched before it.
    const auto reference = render({input, "--zone", "Phaser:32-32"});
    const auto zoned = render({input, "--zone", "filter:5-8", "--zone", "Stutter:13-16"});
    ASSERT_EQ(reference.size(), zoned.size());
    const std::size_t step = 5512; // a sixteenth note at 120 BPM
    const long first = firstDifference(reference, zoned);
    EXPECT_GE(first, static_cast<long>(4 * step) - 2 * kTick);
    EXPECT_LT(first, static_cast<long>(4 * step) + 4 * kTick);
    EXPECT_GT(meanDifference(reference, zoned, 5 * step, 2 * step), 0.01);
    EXPECT_GT(meanDifference(reference, zoned, 13 * step, 2 * step), 0.01);

    std::string outText, errText;
    EXPECT_EQ(hostsim({input, homeFile("x.wav"), "--zone", "Flanger:1-4"}, &outText, &errText), kExitBadUsage);
    EXPECT_EQ(errText.rfind("hostsim: --zone: no lane is called 'Flanger'", 0), 0u) << errText;
    // Without a zone the plug-in passes the sound through, and says how to switch a lane on.
    ASSERT_EQ(hostsim({input, homeFile("y.wav"), "--preset", available}, &outText, &errText), kExitOk) << errText;
    EXPECT_NE(outText.find("note: no lane has a zone"), std::string::npos) << outText;
}

TEST_F(HsZelvatremTest, TheParameterListAndAPresetReadAsThePlugInShowsThem) {
    std::string outText, errText;
    ASSERT_EQ(hostsim({"--list-params"}, &outText, &errText), kExitOk) << errText;
    for (const char* line : {"Bypass Filter       On             (Off/On)\n", "masterlevel         50.48%"}) {
        EXPECT_NE(outText.find(line), std::string::npos) << line << "\n" << outText;
    }
    KX_PRESET_OR_SKIP(preset, demoPresetPlan(), "demo.kxe");
    // The list shows the values a preset brings, as the plug-in hands them to its host.
    ASSERT_EQ(hostsim({"--list-params", "--preset", preset}, &outText, &errText), kExitOk) << errText;
    EXPECT_NE(outText.find("masterlevel         42.00%"), std::string::npos) << outText;
    ASSERT_EQ(hostsim({"--show-preset", preset}, &outText, &errText), kExitOk) << errText;
    for (const char* line : {"4 steps per beat, the sequence runs over steps 1-32\n",
                             "Filter       p1    .... #### .... .... .... .... .... ....\n",
                             "Delay        p1    .... .... .... .... .... .... .... ####\n",
                             "Phaser       p1    .... .... .... .... .... .... .... ....\n",
                             "  masterlevel          0.420000   (start 0.504750)\n"}) {
        EXPECT_NE(outText.find(line), std::string::npos) << line << "\n" << outText;
    }
    // The lanes' Bypass switches read On in the preset and at the start, whatever their raw values.
    EXPECT_EQ(outText.find("Bypass"), std::string::npos) << outText;
    EXPECT_NE(outText.find("the sequence follows the host's transport (MIDI RESTART Off, rstMidi=0)"),
              std::string::npos)
        << outText;
    EXPECT_NE(outText.find("switches of the plug-in's own that differ from its start values:\n  retrigger  "),
              std::string::npos)
        << outText;
    EXPECT_EQ(hostsim({"--show-preset", homeFile("none.kxe")}, &outText, &errText), kExitFailed);
    EXPECT_EQ(errText, "hostsim: --show-preset: no such file: " + homeFile("none.kxe") + "\n");
}

// --show-preset says whether the preset's sequence runs free under a held note or follows the
// host's transport, and names each switch of the plug-in's own that changes what plays where
// it stands otherwise than as the plug-in starts, with what it does; those at their start
// values are not named.
TEST_F(HsZelvatremTest, ThePresetSaysWhetherItsSequenceRunsFreeAndNamesItsOwnSwitches) {
    const std::string follows = "the sequence follows the host's transport (MIDI RESTART Off, rstMidi=0)";
    const std::string free = "the sequence runs free: it runs from the loop bar's first step while a MIDI note is "
                             "held, and stands still otherwise (MIDI RESTART On, rstMidi=1)";
    const std::string bypassOff = "  Bypass               Off   (start On): no lane's zones switch its effect in";
    // The preset writer's plain start has it Off.
    const std::string retriggerOff = "  retrigger            Off   (start On): a lane's zone that is in as the "
                                     "sequence comes back to the loop bar's first step runs on";
    const std::string retriggerOn = "  retrigger            On   (start Off)";
    const std::string powerlawOn = "  powerlaw             On   (start Off): GlobalWet mixes the lanes' effects with "
                                   "the dry input at equal power (as --param powerlaw=1 sets it)";
    const std::string envModeOn = "  env mode             On   (start Off): the Filter's cutoff follows the input's "
                                  "level (as --param \"env mode=1\" sets it)";
    const std::string patternsOff = "  PATTERNS             Off   (start On): pattern 1 plays whatever a MIDI note's "
                                    "key or PatternKeys picks (as --param PatternOctave=0 sets it)";
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> values;
        std::vector<std::string> lines; // in order
        std::vector<std::string> absent;
    };
    const std::vector<std::string> others = {bypassOff, powerlawOn, envModeOn, patternsOff, retriggerOn};
    const Case cases[] = {
        {"follows.kxe", {}, {follows, "own that differ from its start values:\n" + retriggerOff}, others},
        {"free.kxe", {{417, 1.0f}}, {free, retriggerOff}, others},
        {"as the plug-in starts.kxe",
         {{421, 1.0f}},
         {follows, "own that differ from its start values:\n  none\n"},
         {retriggerOff, retriggerOn}},
        {"switched.kxe",
         {{418, 0.0f}, {420, 1.0f}, {411, 1.0f}, {480, 0.0f}},
         {follows, bypassOff, retriggerOff, powerlawOn, envModeOn, patternsOff},
         {"  none\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HsPresetPlan plan;
        plan.values = c.values;
        KX_PRESET_OR_SKIP(preset, plan, c.name);
        std::string outText, errText;
        ASSERT_EQ(hostsim({"--show-preset", preset}, &outText, &errText), kExitOk) << errText;
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            const std::size_t found = outText.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << outText;
            at = found == std::string::npos ? at : found + line.size();
        }
        for (const std::string& line : c.absent) EXPECT_EQ(outText.find(line), std::string::npos) << line;
    }
}

// A file the plug-in refuses gets one line that names it and says what is wrong, in the
// plug-in's words and under its name, in the same words whichever option reads it; the
// plug-in's own notice does not come out beside it.
TEST_F(HsZelvatremTest, ARefusedPresetOrStateIsOneLineNamingTheFileAndWhatIsWrong) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    std::vector<unsigned char> noise(3000);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>(i * 7919u >> 3);
    std::string error;
    const std::string garbage = homeFile("random.kxe"), state = homeFile("saved.axhs");
    ASSERT_TRUE(writeFileBytes(garbage, noise, &error)) << error;
    // A preset cut short, as a copy that stopped midway leaves it.
    std::vector<unsigned char> whole = bytesOf(available);
    whole.resize(whole.size() / 2);
    const std::string cut = homeFile("cut.kxe");
    ASSERT_TRUE(writeFileBytes(cut, whole, &error)) << error;
    const std::string input = writeSine(44100.0, 4096);
    ASSERT_EQ(hostsim({input, homeFile("s.wav"), "--quiet", "--save-state", state}), kExitOk);
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{input, homeFile("o.wav"), "--preset", garbage},
         "hostsim: --preset: " + garbage + " is a damaged preset: This is no valid Zelvatrem format!\n"},
        {{input, homeFile("o.wav"), "--preset", cut},
         "hostsim: --preset: " + cut + " is a damaged preset: This is no valid Zelvatrem format!\n"},
        {{"--show-preset", garbage},
         "hostsim: --show-preset: " + garbage + " is a damaged preset: This is no valid Zelvatrem format!\n"},
        {{"--show-preset", cut},
         "hostsim: --show-preset: " + cut + " is a damaged preset: This is no valid Zelvatrem format!\n"},
        {{"--show-preset", state},
         "hostsim: " + state + " is a saved host state, not a preset; render with it through --state\n"},
    };
    for (const Case& c : cases) {
        std::string outText, errText;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(hostsim(c.args, &outText, &errText), kExitFailed) << c.args[1];
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(errText, c.line);
        EXPECT_EQ(printed, "") << c.args[1];
        EXPECT_EQ(outText, "") << c.args[1];
    }
}

// --param takes a lane's switch by the words --list-params shows for it, and the list says
// which of the host's bypass words is which.
TEST_F(HsZelvatremTest, ALanesSwitchTakesTheWordsTheListShowsAndTheBypassWordsAreExplained) {
    const std::string input = writeSine(44100.0, 22050);
    const auto rendered = [&](const std::string& setting) {
        return render({"--zone", "Filter:1-32", "--param", setting, input});
    };
    const auto off = rendered("Bypass Filter=Off"), on = rendered("Bypass Filter=On");
    EXPECT_EQ(off, rendered("Bypass Filter=0"));
    EXPECT_EQ(on, rendered("Bypass Filter=1"));
    EXPECT_NE(off, on);
    EXPECT_EQ(rendered("Master Bypass=on"), rendered("Master Bypass=1"));
    std::string outText, errText;
    ASSERT_EQ(hostsim({"--list-params"}, &outText, &errText), kExitOk) << errText;
    EXPECT_NE(outText.find("Master Bypass is the host's bypass: it reads bypass while the plug-in processes (0) and "
                           "on while it is bypassed (1)\n"),
              std::string::npos)
        << outText;
    EXPECT_EQ(hostsim({input, homeFile("x.wav"), "--param", "Bypass Filter=Maybe"}, &outText, &errText),
              kExitBadUsage);
    EXPECT_EQ(errText.rfind("hostsim: --param: 'Maybe' is not a number nor a value Bypass Filter shows (Off/On)\n", 0),
              0u)
        << errText;
}

// Without a bank, the warning about a program change names the folder the plug-in looks in:
// Presets/Midi Programs under the Documents folder of $HOME at its first start.
TEST_F(HsZelvatremTest, AProgramChangeWithoutABankNamesTheFolderTheBankBelongsIn) {
    if (!kObjectTakesMidi) {
        GTEST_SKIP() << "the plug-in object takes no MIDI yet";
    }
    const std::string input = writeSine(44100.0, 22050);
    std::string errText;
    ASSERT_EQ(hostsim({input, homeFile("p.wav"), "--quiet", "--program", "0.25,3"}, nullptr, &errText), kExitOk);
    EXPECT_EQ(errText, "hostsim: warning: --program 0.25,3: the plug-in has no program 3 (its MIDI program bank in " +
                           home() + "/Documents/Quintavelle/Zelvatrem/Presets/Midi Programs/ is empty or missing); "
                           "the change loads nothing\n");
}

// --steps-per-beat, --loop-bar and the plug-in's own switches apply to the state the render
// starts from, whatever it is: here the plug-in's own start.
TEST_F(HsZelvatremTest, TheStepRateLoopBarAndOwnSwitchesApplyToThePlainStart) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    const std::string input = writeSine(44100.0, 4096), state = homeFile("shaped.axhs");
    const auto sequenceSaved = [&]() {
        AAXHostState saved;
        std::string error;
        const auto bytes = bytesOf(state);
        EXPECT_TRUE(AAXHostState::Decode(bytes.data(), bytes.size(), saved, &error)) << error;
        HsSequence sequence;
        // The effect's own chunk, beside the library's control chunk.
        for (const auto& chunk : saved.chunks) {
            if (chunk.id != AAX_FourCC('e', 'l', 'c', 'k')) {
                EXPECT_TRUE(readSequence(chunk.data, sequence, &error)) << error;
            }
        }
        return sequence;
    };
    std::string errText;
    ASSERT_EQ(hostsim({input, homeFile("o.wav"), "--quiet", "--save-state", state}, nullptr, &errText), kExitOk)
        << errText;
    HsSequence start = sequenceSaved();
    EXPECT_EQ(start.stepsPerBeat, 8.0);
    EXPECT_TRUE(start.freeRunning);
    ASSERT_EQ(hostsim({input, homeFile("o.wav"), "--quiet", "--save-state", state, "--steps-per-beat", "2",
                       "--loop-bar", "5-12", "--param", "RSTMIDI=0"},
                      nullptr, &errText),
              kExitOk)
        << errText;
    const HsSequence shaped = sequenceSaved();
    EXPECT_EQ(shaped.stepsPerBeat, 2.0);
    EXPECT_EQ(shaped.loopFirst, 4);
    EXPECT_EQ(shaped.loopLast, 11);
    EXPECT_FALSE(shaped.freeRunning);
    EXPECT_EQ(hostsim({input, homeFile("o.wav"), "--param", "rstMid=0"}, nullptr, &errText), kExitBadUsage);
    EXPECT_EQ(errText, "hostsim: --param: the effect has no parameter 'rstMid' (see --list-params)\n"
                       "run hostsim --help for the options\n");
    // A switch --param sets is none a host automates.
    EXPECT_EQ(hostsim({input, homeFile("o.wav"), "--auto", "rstMidi@1000smp=0"}, nullptr, &errText), kExitBadUsage);
    EXPECT_EQ(errText, "hostsim: --auto: rstMidi is a switch of the plug-in that a host does not automate; --param "
                       "sets it before the render\nrun hostsim --help for the options\n");
}

// The demo stays below full scale and draws its plot and its editor window.
TEST_F(HsZelvatremTest, TheDemoRendersBelowFullScaleAndWritesItsPlot) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    std::string outText, errText;
    ASSERT_EQ(hostsim({"--demo", "--out-dir", homeFile("demo")}, &outText, &errText), kExitOk) << errText;
    EXPECT_EQ(errText, "");
    EXPECT_NE(outText.find(", 0 samples beyond full scale\n"), std::string::npos) << outText;
    EXPECT_NE(outText.find("peak -"), std::string::npos) << outText;
    for (const char* name : {"demo/drumloop-zelvatrem.png", "demo/editor.png"}) {
        std::ifstream png(homeFile(name), std::ios::binary);
        char magic[8] = {};
        ASSERT_TRUE(png.read(magic, 8)) << name;
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << name;
    }
    // The window is named once.
    const std::string editorLine = "editor: " + homeFile("demo/editor.png") + " (770 x 525 pixels, after the render)\n";
    EXPECT_NE(outText.find(editorLine), std::string::npos) << outText;
    EXPECT_EQ(outText.find("editor:"), outText.rfind("editor:")) << outText;
}

// A quiet demo names none of the files it writes, and writes them all.
TEST_F(HsZelvatremTest, AQuietDemoWritesItsFilesWithoutNamingThem) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    std::string outText, errText;
    ASSERT_EQ(hostsim({"--demo", "--quiet", "--out-dir", homeFile("quiet")}, &outText, &errText), kExitOk) << errText;
    EXPECT_EQ(outText, "");
    EXPECT_EQ(errText, "");
    for (const char* name : {"drumloop.wav", "drumloop-zelvatrem.wav", "drumloop-zelvatrem.png", "demo.kxe",
                             "demo-state.axhs", "editor.png"}) {
        EXPECT_GT(std::filesystem::file_size(homeFile(std::string("quiet/") + name)), 0u) << name;
    }
}

TEST_F(HsZelvatremTest, TheStateZonesWriteCarriesTheirStepsLoopBarAndStepRate) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    const HsParseResult parsed = parseArguments({"in.wav", "out.wav", "--zone", "Scratch:3-4", "--zone",
                                                 "Reverb:9-16:2", "--loop-bar", "1-16", "--steps-per-beat", "2"});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    std::string error;
    const auto preset = makeZonePreset(parsed.options, 44100.0, &error);
    ASSERT_FALSE(preset.empty()) << error;
    HsSequence sequence;
    ASSERT_TRUE(readSequence(preset, sequence, &error)) << error;
    EXPECT_EQ(sequence.stepsPerBeat, 2.0);
    EXPECT_EQ(sequence.loopFirst, 0);
    EXPECT_EQ(sequence.loopLast, 15);
    // Pattern 2's zone does not play without a note; pattern 1's does.
    ASSERT_EQ(sequence.lanes.size(), 1u);
    EXPECT_EQ(sequence.lanes[0].name, "Scratch");
    for (int s = 0; s < kSequenceStepCount; ++s) {
        EXPECT_EQ(sequence.lanes[0].zones[0][static_cast<std::size_t>(s)], s == 2 || s == 3) << s;
    }
    // Two steps per beat at 120 BPM: a step is a quarter of a second, and the loop bar wraps after 16.
    const HsPlotTiming timing{44100.0, 120.0, 0.0, {}};
    EXPECT_EQ(sequenceStepAt(11025.0 * 3.5, sequence, timing), 3);
    EXPECT_EQ(sequenceStepAt(11025.0 * 17.5, sequence, timing), 1);
}

// The plug-in holds 4/3 steps a beat as 1.3333 and counts its steps at that rate: the
// sequence read from its state does too, so step 400 begins 300.0075 beats in, at the first
// tick after 6615165.4 frames at 120 BPM, not at 300 beats.
TEST_F(HsZelvatremTest, FourThirdsStepsABeatAreCountedAtThePluginsOwnRate) {
    HsPresetPlan plan;
    plan.values = {{501, stepRateValue(4.0 / 3.0)}};
    KX_PRESET_OR_SKIP(preset, plan, "thirds.kxe");
    HsSequence sequence;
    std::string error;
    ASSERT_TRUE(readSequence(bytesOf(preset), sequence, &error)) << error;
    EXPECT_EQ(sequence.stepsPerBeat, 4.0 / 3.0);
    const HsPlotTiming timing{44100.0, 120.0, 0.0, {}};
    EXPECT_EQ(sequenceStepAt(6615000.0 + 100.0, sequence, timing), 399 % 32);
    EXPECT_EQ(sequenceStepAt(6615167.0, sequence, timing), 399 % 32);
    EXPECT_EQ(sequenceStepAt(6615168.0, sequence, timing), 400 % 32);
}

// Each way a render's zones cannot be heard renders the plain sound and prints one line
// that says why and names the way out; taking that way is heard and prints none.
TEST_F(HsZelvatremTest, ZonesThatAreNotHeardRenderThePlainSoundAndSayWhyInOneLine) {
    KX_PRESET_OR_SKIP(plain, HsPresetPlan{}, "plain.kxe");
    const std::string input = homeFile("loop.wav");
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, makeDrumLoop(44100.0, 120.0, 1), &error)) << error;
    // A run's lines on standard output that begin "note:", and its render.
    auto session = [&](std::vector<std::string> args, std::vector<std::string>& notes) {
        std::string outText, errText;
        args.insert(args.begin(), {input, homeFile("out.wav")});
        EXPECT_EQ(hostsim(args, &outText, &errText), kExitOk) << errText;
        EXPECT_EQ(errText, "");
        notes.clear();
        std::istringstream lines(outText);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("note:", 0) == 0) notes.push_back(line);
        return bytesOf(homeFile("out.wav"));
    };
    std::vector<std::string> notes;
    // The zones' own start, with no zone and with the plug-in's own start and a held note.
    const auto zonesPlain = session({"--preset", plain}, notes);
    const auto ownPlain = session({"--note", "0,60"}, notes);
    ASSERT_EQ(notes.size(), 1u);
    // Pattern 2, with a Filter zone over steps 5 to 8, picked at 1.5 s by `picker`.
    const auto lateNote = [](const std::string& picker, const std::string& pickEarlier) {
        return "note: no zone played, as the sequence did not reach one in the pattern playing: pattern 1 played "
               "from 0 s to 1.5 s, on steps 1-12, and holds no zone; pattern 2, which " + picker + " picked, played "
               "from 1.5 s on, on steps 12-16, without reaching its zones (Filter's on steps 5-8) before the render's "
               "end; pick pattern 2 earlier (" + pickEarlier + "), give pattern 2 zones on the steps it played "
               "(--zone Filter:12-16:2), or render longer (--tail TIME)";
    };
    // An X-Loop zone drawn in its row over steps 5 to 8.
    const std::vector<std::string> xloopZone = {"--note", "0,60", "--drag", "265,100:319,100@0s"};
    struct Case {
        std::vector<std::string> args;
        bool ownStart;
        std::string note; // its beginning
        std::vector<std::string> wayOut;
    };
    const Case cases[] = {
        {{"--zone", "Filter:5-8", "--stopped"}, false,
         "note: the transport is stopped (--stopped) and the sequence follows it, so it never moved and no zone "
         "played; leave out --stopped, or run the sequence free under a held note (--param rstMidi=1 --note 0,60)",
         {"--zone", "Filter:5-8", "--stopped", "--param", "rstMidi=1", "--note", "0,60"}},
        {{"--zone", "Filter:5-8:2"}, false,
         "note: no lane has a zone in pattern 1, the pattern that played, so only the plug-in's mix, master level and "
         "DC blocker act on the sound; "
         "Filter has its zones in pattern 2: a MIDI note picks it (--note 0,61: key 61 is pattern 2), as does "
         "--param PatternKeys=0.125",
         {"--zone", "Filter:5-8:2", "--note", "0,61"}},
        {{"--zone", "Filter:5-8", "--loop-bar", "9-16"}, false,
         "note: no zone lies in the loop bar (steps 9-16), the steps the sequence runs over, so none played: "
         "Filter's zones lie on steps 5-8; give --loop-bar steps that hold them, or draw zones inside the loop bar",
         {"--zone", "Filter:5-8", "--loop-bar", "1-16"}},
        {{"--zone", "Filter:5-8", "--param", "Bypass Filter=0"}, false,
         "note: the Filter lane's zones change nothing: it is switched off; its switch beside its row in the "
         "window, or --param \"Bypass Filter=1\", switches it on",
         {"--zone", "Filter:5-8", "--param", "Bypass Filter=0", "--param", "Bypass Filter=1"}},
        {xloopZone, true,
         "note: the X-Loop lane's zones change nothing: its modulation table B (MOD TABLE B, TARGET Mix on the "
         "X-Loop page, its steps all 0) holds its XloopMix at 0, as the plug-in starts; setting that TARGET to Off "
         "before the render (--param 461=0, or in the window before the first block) leaves the Mix where it stood",
         {"--note", "0,60", "--drag", "265,100:319,100@0s", "--param", "461=0"}},
        {{"--zone", "Stutter:9-12", "--loop", "0:1"}, false,
         "note: the host's loop (--loop 0:1) keeps the sequence on steps 1-4, where no zone lies, so none played: "
         "Stutter's zones lie on steps 9-12; give --loop a span that reaches them, or draw zones on the steps it plays",
         {"--zone", "Stutter:9-12", "--loop", "0:3"}},
        // A note or PatternKeys picks the pattern with zones after its zones' steps have passed,
        // and the two-second render ends before the sequence comes back to them.
        {{"--zone", "Filter:5-8:2", "--note", "1.5,61"}, false,
         lateNote("the note at 1.5 s (key 61)", "--note 0,61: key 61 is pattern 2"),
         {"--zone", "Filter:5-8:2", "--note", "0,61"}},
        {{"--zone", "Filter:5-8:2", "--auto", "PatternKeys@1.5s=0.125"}, false,
         lateNote("PatternKeys at 1.5 s", "--auto PatternKeys@0s=0.125: 0.125 is pattern 2"),
         {"--zone", "Filter:5-8:2", "--auto", "PatternKeys@0s=0.125"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(session(c.args, notes), c.ownStart ? ownPlain : zonesPlain);
        EXPECT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes.empty() ? std::string() : notes[0], c.note);
        EXPECT_NE(session(c.wayOut, notes), c.ownStart ? ownPlain : zonesPlain);
        EXPECT_EQ(notes.size(), 0u) << notes.front();
    }
    // A zone heard as written prints none, also on the loop bar's last step, and so does a
    // pattern picked before its zones' steps come.
    for (const std::vector<std::string>& heard :
         {std::vector<std::string>{"--zone", "Filter:5-8"}, {"--zone", "Filter:16-16", "--loop-bar", "1-16"},
          {"--zone", "Filter:5-8:2", "--note", "0.2,61"}, {"--zone", "Filter:5-8:2", "--auto", "PatternKeys@0.2s=0.125"},
          {"--zone", "Filter:5-8:2", "--zone", "Crush:3-4", "--note", "0.45,61"}}) {
        SCOPED_TRACE(::testing::PrintToString(heard));
        EXPECT_NE(session(heard, notes), zonesPlain);
        EXPECT_EQ(notes, std::vector<std::string>());
    }
}

// A note or PatternKeys that picks a pattern too late to reach its zones is named also where
// zones of the pattern before it played; a pick in time is named by no note. Two seconds at
// 120 BPM: steps 1-16, pattern 1's Filter zone on steps 1-2 heard before the pick.
TEST_F(HsZelvatremTest, APatternPickedTooLateIsNamedAlsoWhereAnotherPatternsZonesPlayed) {
    const std::string input = homeFile("loop.wav");
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, makeDrumLoop(44100.0, 120.0, 1), &error)) << error;
    const auto late = [](const std::string& picker, const std::string& pickEarlier) {
        return "note: a pattern was picked too late to reach its zones: pattern 2, which " + picker +
               " picked, played from 1.5 s on, on steps 12-16, without reaching its zones (Filter's on steps 5-8) "
               "before the render's end; pick pattern 2 earlier (" + pickEarlier + "), give pattern 2 zones on the "
               "steps it played (--zone Filter:12-16:2), or render longer (--tail TIME)\n";
    };
    struct Case {
        std::vector<std::string> args;
        std::string notes;
    };
    const Case cases[] = {
        {{"--note", "1.5,61"}, late("the note at 1.5 s (key 61)", "--note 0,61: key 61 is pattern 2")},
        {{"--auto", "PatternKeys@1.5s=0.125"},
         late("PatternKeys at 1.5 s", "--auto PatternKeys@0s=0.125: 0.125 is pattern 2")},
        {{"--note", "0.3,61"}, ""},
        {{"--auto", "PatternKeys@0.3s=0.125"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = {input, homeFile("out.wav"), "--quiet", "--zone", "Filter:1-2:1", "--zone",
                                         "Filter:5-8:2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string outText, errText;
        ASSERT_EQ(hostsim(args, &outText, &errText), kExitOk) << errText;
        EXPECT_EQ(linesWith(outText, "note:"), c.notes);
    }
}

// What the plug-in makes of 8000 Hz, which it does not take, in blocks of 512 frames at 120 BPM.
const std::string rateNote8000 =
    "note: the plug-in takes no sample rate below 11050 or above 196000 Hz: at 8000 Hz it counts at the 44100 Hz it "
    "starts at, so its steps, beats and milliseconds last 5.51 times as long as the host's: its tempo-synchronised "
    "effects and a free-running sequence run at 21.8 BPM where it holds 120 BPM, and a sequence that follows the "
    "transport moves at the host's 120 BPM but 419 frames (52.4 ms) behind its position: the plug-in ends each block "
    "of 512 frames 0.0232 beats (a block at its own 120 BPM, counted at 44100 Hz) past the host's position at the "
    "block's start, while the host moves on 0.128 beats; render at a rate from 11050 to 196000 Hz: resample the "
    "input, or give --rate 11050, the nearest, which plays its samples as they are at that rate\n";

// --quiet hides the progress and the lines naming what was written, and keeps every
// note, the rate's as well as the zones': each says why a render is not what was asked.
TEST_F(HsZelvatremTest, AQuietRunKeepsEveryNoteAboutItsZonesAndHidesTheRest) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    // 80000 frames rendered at 8000 Hz: ten seconds, as long as a render whose progress is told.
    const std::string input = writeSine(44100.0, 80000);
    const std::vector<std::string> args = {input, homeFile("out.wav"), "--rate", "8000", "--zone", "Filter:5-8",
                                           "--stopped", "--plot", homeFile("p.png"), "--editor", homeFile("e.png")};
    std::string told, errText;
    ASSERT_EQ(hostsim(args, &told, &errText), kExitOk) << errText;
    std::string notes;
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("note:", 0) == 0) notes += line + "\n";
    EXPECT_EQ(notes, "note: " + input + " is at 44100 Hz; rendered at 8000 Hz without resampling\n" + rateNote8000 +
                     "note: the transport is stopped (--stopped) and the sequence follows it, so it never moved "
                     "and no zone played; leave out --stopped, or run the sequence free under a held note "
                     "(--param rstMidi=1 --note 0,60)\n");
    for (const std::string& hidden :
         {std::string("rendered 10%\n"), std::string("rendered 100%\n"), "wrote " + homeFile("out.wav") + " (",
          "plot: " + homeFile("p.png"), "editor: " + homeFile("e.png")}) {
        EXPECT_NE(told.find(hidden), std::string::npos) << hidden << " in\n" << told;
    }
    std::vector<std::string> quiet = args;
    quiet.push_back("--quiet");
    std::string quietTold;
    ASSERT_EQ(hostsim(quiet, &quietTold, &errText), kExitOk) << errText;
    EXPECT_EQ(errText, "");
    EXPECT_EQ(quietTold, notes);
}

// The sequence counts quarter notes whatever the host's meter: a render is the same at every
// meter, and --help says so.
TEST_F(HsZelvatremTest, ARenderIsTheSameAtEveryMeterAndTheHelpSaysSo) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    const std::string input = homeFile("loop.wav");
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, makeDrumLoop(44100.0, 120.0, 1), &error)) << error;
    std::vector<std::vector<unsigned char>> renders;
    for (const char* meter : {"4/4", "3/4", "7/8", "5/16"}) {
        std::string errText;
        ASSERT_EQ(hostsim({input, homeFile("out.wav"), "--quiet", "--zone", "Filter:5-8", "--zone", "Stutter:11-12",
                           "--meter", meter},
                          nullptr, &errText),
                  kExitOk)
            << errText;
        renders.push_back(bytesOf(homeFile("out.wav")));
        EXPECT_TRUE(renders.back() == renders.front()) << meter;
    }
    EXPECT_NE(usageText().find("the sequence counts quarter notes\n"), std::string::npos) << usageText();
    EXPECT_NE(usageText().find("whatever the meter, so only the plot's bars and beats follow it"), std::string::npos);
}

// The notes and the plot speak of every pattern that played: where a note or the pattern
// keys' automation picks a pattern without zones after zones have played, one line says
// which pattern, from when, and how to pick one that holds zones (or give it some); the plot lights each lane where its
// zones played, also as the host's loop sends the transport back, and names each pattern
// a note or PatternKeys picked in a row of its own, also one picked at the start that then
// plays throughout.
TEST_F(HsZelvatremTest, TheNotesAndThePlotTellWhenAndInWhichPatternZonesPlayed) {
    KX_PRESET_OR_SKIP(demo, demoPresetPlan(), "demo.kxe");
    const std::string plain = writePreset(HsPresetPlan{}, "plain.kxe");
    const std::string input = homeFile("drumloop.wav");
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, makeDrumLoop(44100.0, 120.0, 4), &error)) << error;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> notes;
        std::vector<std::string> labels; // of the plot, beside its lanes' names
        std::string lane;                // a lane of the plot, lit where it played:
        std::vector<std::pair<double, double>> heard; // seconds; the 32 steps take 4 s
    };
    const std::string fromTwo = "note: the note at 2 s (key 61) picked pattern 2, which holds no zone, so no zone "
                                "plays from 2 s";
    const std::string ways = "; pick a pattern that holds zones (--note 2,60: key 60 is pattern 1), or give pattern 2 "
                             "zones (--zone LANE:FIRST-LAST:2)";
    const Case cases[] = {
        // The second example of hostsim's manual.
        {{"--preset", demo, "--note", "2.5,61"},
         {"note: the note at 2.5 s (key 61) picked pattern 2, which holds no zone, so no zone plays from 2.5 s on; "
          "pick a pattern that holds zones (--note 2.5,60: key 60 is pattern 1)"},
         {"pattern", "1", "2: no zone"},
         "Crush",
         {{1.5, 2.0}}},
        {{"--zone", "Filter:5-8", "--note", "2,61"}, {fromTwo + " on" + ways}, {"pattern", "1", "2: no zone"}, "Filter",
         {{0.5, 1.0}}},
        {{"--zone", "Filter:5-8", "--note", "2,61", "--note", "4,60"},
         {fromTwo + " to 4 s" + ways},
         {"pattern", "1", "2: no zone", "1"},
         "Filter",
         {{0.5, 1.0}, {4.5, 5.0}}},
        {{"--zone", "Filter:5-8:2", "--note", "2,61"}, {}, {"pattern", "1: no zone", "2"}, "Filter", {{4.5, 5.0}}},
        // The pattern keys' automation picks patterns as notes do.
        {{"--zone", "Filter:5-8", "--auto", "PatternKeys@2s=0.1"},
         {"note: PatternKeys at 2 s picked pattern 2, which holds no zone, so no zone plays from 2 s on; pick a "
          "pattern that holds zones (--auto PatternKeys@2s=0.04167: 0.04167 is pattern 1), or give pattern 2 zones "
          "(--zone LANE:FIRST-LAST:2)"},
         {"pattern", "1", "2: no zone"},
         "Filter",
         {{0.5, 1.0}}},
        {{"--zone", "Filter:5-8:2", "--auto", "PatternKeys@2s=0.1"}, {}, {"pattern", "1: no zone", "2"}, "Filter",
         {{4.5, 5.0}}},
        // A point at the render's end comes after its last block and picks nothing that plays.
        {{"--zone", "Filter:5-8", "--auto", "PatternKeys@8s=0.1"}, {}, {}, "Filter", {{0.5, 1.0}, {4.5, 5.0}}},
        {{"--zone", "Stutter:5-8", "--loop", "0:4"}, {}, {}, "Stutter", {{0.5, 1.0}, {2.5, 3.0}, {4.5, 5.0}, {6.5, 7.0}}},
        {{"--zone", "Stutter:9-12", "--loop", "0:1"},
         {"note: the host's loop (--loop 0:1) keeps the sequence on steps 1-4, where no zone lies, so none played: "
          "Stutter's zones lie on steps 9-12; give --loop a span that reaches them, or draw zones on the steps it "
          "plays"},
         {},
         "Stutter",
         {}},
        {{"--zone", "Filter:5-8", "--note", "0,61"},
         {"note: the note at 0 s (key 61) picked pattern 2, which holds no zone, so no zone plays from 0 s on; pick a "
          "pattern that holds zones (--note 0,60: key 60 is pattern 1), or give pattern 2 zones (--zone "
          "LANE:FIRST-LAST:2)"},
         {"no lane has a zone in pattern 2, the pattern that played: only the mix, master level and DC blocker acted "
          "on the output",
          "pattern", "2: no zone"},
         "",
         {}},
        // A pattern picked at the start that then plays throughout is named as well.
        {{"--zone", "Filter:5-8:2", "--zone", "Crush:1-4", "--note", "0,61"}, {}, {"pattern", "2"}, "Filter",
         {{0.5, 1.0}, {4.5, 5.0}}},
    };
    const auto plainRender = [&](const std::vector<std::string>& args) {
        std::vector<std::string> without = {input, homeFile("plain.wav"), "--quiet", "--preset", plain};
        for (std::size_t i = 0; i + 1 < args.size(); i += 2)
            if (args[i] == "--note" || args[i] == "--auto") without.insert(without.end(), {args[i], args[i + 1]});
        EXPECT_EQ(hostsim(without), kExitOk);
        return bytesOf(homeFile("plain.wav"));
    };
    // The effect's own chunk of a saved host state.
    const auto ownChunk = [&](const std::string& path) {
        const auto bytes = bytesOf(path);
        AAXHostState state;
        EXPECT_TRUE(AAXHostState::Decode(bytes.data(), bytes.size(), state, &error)) << error;
        for (const auto& chunk : state.chunks)
            if (chunk.id != AAX_FourCC('e', 'l', 'c', 'k')) return chunk.data;
        return std::vector<unsigned char>();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = {input, homeFile("out.wav"), "--plot", homeFile("plot.png"), "--save-state",
                                         homeFile("after.axhs")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string outText, errText;
        ASSERT_EQ(hostsim(args, &outText, &errText), kExitOk) << errText;
        std::vector<std::string> notes;
        std::istringstream lines(outText);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("note:", 0) == 0) notes.push_back(line);
        EXPECT_EQ(notes, c.notes);
        // Zones that played change the sound; where none did the plain start's render comes out.
        if (c.args.front() == "--zone") {
            EXPECT_EQ(bytesOf(homeFile("out.wav")) == plainRender(c.args), c.heard.empty());
        }
        // The plot's rows: the lane lit at each time its zones played and nowhere else.
        const hstest::Png png = hstest::readPng(homeFile("plot.png"));
        ASSERT_EQ(png.width, 1600);
        HsSequence sequence;
        HsPatternPicks picks;
        picks.end = 8.0 * 44100.0;
        std::vector<std::string> unautomated = {input, homeFile("start.wav"), "--quiet", "--save-state",
                                                homeFile("start.axhs")};
        for (std::size_t i = 0; i + 1 < c.args.size(); i += 2) {
            const std::string& value = c.args[i + 1];
            if (c.args[i] == "--auto") { // of PatternKeys, whose identifier is "0"
                picks.automation.addPoint("0", std::llround(std::stod(value.substr(value.find('@') + 1)) * 44100.0),
                                          std::stod(value.substr(value.find('=') + 1)));
                continue;
            }
            unautomated.insert(unautomated.end(), {c.args[i], value});
            if (c.args[i] == "--note") {
                const auto comma = value.find(',');
                picks.midi.push_back({std::stod(value.substr(0, comma)) * 44100.0,
                                      {0x90, static_cast<unsigned char>(std::stoi(value.substr(comma + 1))), 100}});
            }
        }
        // The render leaves the automation's last value in the state: the state it
        // started from is that of the same render without it.
        if (!picks.automation.empty()) {
            ASSERT_EQ(hostsim(unautomated), kExitOk);
            picks.startState = ownChunk(homeFile("start.axhs"));
        }
        ASSERT_TRUE(readSequence(ownChunk(homeFile("after.axhs")), sequence, &error, picks)) << error;
        std::vector<HsPlotLabel> labels;
        HsAudio audio;
        ASSERT_TRUE(readAudioFile(input, audio, &error)) << error;
        HsPlotTiming timing{44100.0, 120.0, 0.0, {}};
        ASSERT_TRUE(drawPlot(homeFile("again.png"), audio, audio, &sequence, timing, &error, &labels)) << error;
        // The plot has the rows of the sequence read back, and no more.
        const hstest::Png again = hstest::readPng(homeFile("again.png"));
        EXPECT_EQ(png.height, again.height);
        // The rows lie between the output's panel and the time labels, 26 pixels from the bottom.
        const double rowsEnd = again.height - 26.0;
        std::vector<std::string> rows;
        for (const HsPlotLabel& l : labels) {
            const bool inRows = l.top > 390.0 && l.bottom < rowsEnd;
            if (inRows && (l.left > 100.0 || l.text == "pattern")) rows.push_back(l.text);
        }
        EXPECT_EQ(rows, c.labels);
        if (c.lane.empty()) continue;
        int row = -1;
        for (std::size_t i = 0; i < sequence.lanes.size(); ++i)
            if (sequence.lanes[i].name == c.lane) row = static_cast<int>(i);
        ASSERT_GE(row, 0) << c.lane;
        // The plug-in takes a step at the first of its 64-frame ticks after the step's time.
        const auto tickAfter = [](double seconds) { return std::ceil(seconds * 44100.0 / kTick) * kTick / 44100.0; };
        int wrong = 0;
        for (int x = 0; x < 1464; ++x) {
            const double t = (x + 0.5) * 8.0 / 1464.0;
            const bool heard = std::any_of(c.heard.begin(), c.heard.end(), [&](const auto& span) {
                return t >= tickAfter(span.first) && t < tickAfter(span.second);
            });
            const std::uint32_t pixel = png.at(120 + x, 400 + 20 * row);
            const bool lit = ((pixel >> 8) & 0xFF) > ((pixel >> 16) & 0xFF) + 60;
            if (lit != heard && ++wrong <= 3) ADD_FAILURE() << c.lane << " at " << t << " s is " << (heard ? "dark" : "lit");
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The plug-in moves its step at its control ticks of 64 frames. Free-running it adds a
// share of a step at every tick and starts each pass of the loop bar again from 0, dropping
// what it ran over, so that pass by pass it falls behind the tempo; following the transport
// it takes each step at the first tick after the step's time. The timeline, and with it the
// plot, counts as the plug-in does: a Filter zone on the loop bar's first step sounds two
// ticks after the plug-in begins the step (the lane starts its attack at the next tick and
// the filter takes the lane's level at the one after), and there, less those two ticks, the
// timeline begins the step to the frame, pass after pass, and the plot's lane is lit.
TEST_F(HsZelvatremTest, TheTimelineAndThePlotBeginEachStepAtTheTickThePluginBeginsIt) {
    struct Case {
        const char* what;
        const char* tempo;
        std::vector<std::string> args;
        std::size_t passes;
        int block = 64;
        double note = 0.0; // the frame of the note, free-running
    };
    const std::vector<std::string> free = {"--param", "rstMidi=1", "--note", "0,60"};
    const Case cases[] = {
        // Two steps of 689.0625 frames each (8 a beat at 240 BPM): 22 ticks a pass where the
        // tempo's take 21.53, a step behind after 23 passes.
        {"free-running under a note held from the start", "240", free, 60},
        {"following the transport", "240", {}, 60},
        // The plug-in takes a tempo below 45 BPM as 45.
        {"free-running at 30 BPM", "30", free, 10},
        // It takes none of 500 BPM or more, and keeps the 120 it starts at: 32 passes.
        {"free-running at 600 BPM", "600", free, 30},
        // Blocks of 100 frames: the note at frame 250 comes in the block from 200 and is
        // taken at its first tick, 256; counted in blocks of 512 it would be 192.
        {"free-running from a note in a block off the ticks", "240",
         {"--param", "rstMidi=1", "--note", "250smp,60"}, 60, 100, 250.0},
    };
    constexpr double kRate = 22050.0, kFrames = 4.0 * kRate, kSoundsAfter = 2 * kTick;
    const std::string input = writeSine(kRate, static_cast<std::size_t>(kFrames));
    HsSequence sequence;
    sequence.stepsPerBeat = 8.0;
    sequence.loopLast = 1;
    HsSequence::Lane lane;
    lane.name = "Filter";
    lane.zones[0][0] = true;
    sequence.lanes = {lane};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {input, "--block", std::to_string(c.block), "--tempo", c.tempo, "--steps-per-beat", "8",
                                         "--loop-bar", "1-2", "--plot", homeFile("plot.png")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::string> plain = args;
        args.insert(args.end(), {"--zone", "Filter:1-1"});
        plain.insert(plain.end(), {"--zone", "Filter:1-1:2"}); // a pattern that never plays
        const auto without = render(plain);
        const auto with = render(args);
        ASSERT_EQ(with.size(), without.size());
        // Where the plug-in began the step: the tick in which the zone sounds again after a
        // tick without it (the output's DC blocker leaves a trace a hundredth of it).
        std::vector<double> begun;
        for (std::size_t i = 0, quiet = kTick; i < with.size(); ++i) {
            const bool sounds = std::fabs(with[i] - without[i]) > 0.01f;
            if (sounds && quiet >= kTick) begun.push_back(std::floor(i / double(kTick)) * kTick - kSoundsAfter);
            quiet = sounds ? 0 : quiet + 1;
        }
        ASSERT_GE(begun.size(), c.passes);

        sequence.freeRunning = !c.args.empty();
        HsPlotTiming timing{kRate, std::stod(c.tempo), 0.0, {}};
        timing.blockFrames = c.block;
        if (sequence.freeRunning) timing.notesHeld = {{c.note, kFrames}};
        const HsSequenceTimeline timeline(sequence, timing, kFrames);
        std::vector<HsSequenceTimeline::Stretch> stretches;
        ASSERT_TRUE(timeline.stretches(16, stretches));
        std::vector<double> counted;
        for (const auto& start : timeline.stepStarts(stretches))
            if (start.step == 0 && start.frame + kSoundsAfter < kFrames) counted.push_back(start.frame);
        EXPECT_EQ(counted, begun);
        const hstest::Png png = hstest::readPng(homeFile("plot.png"));
        ASSERT_EQ(png.width, 1600);
        const auto litAt = [&](double frame) {
            const std::uint32_t pixel = png.at(120 + static_cast<int>(frame * 1464.0 / kFrames), 400);
            return ((pixel >> 8) & 0xFF) > ((pixel >> 16) & 0xFF) + 60;
        };
        int wrong = 0;
        for (const double frame : begun) {
            // Before it: the last step of the pass, or the sequence standing before the note.
            const int last = timeline.stepAt(frame - 1.0);
            const bool before = frame == 0.0 || ((last == 1 || last == -1) && !litAt(frame - kTick));
            const bool right = before && timeline.stepAt(frame) == 0 && litAt(frame + kTick);
            if (!right && ++wrong <= 3) ADD_FAILURE() << "the step the plug-in begins at frame " << frame;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The plug-in takes a host tempo below 45 BPM as 45 and none of 500 BPM or more, keeping
// the one it held (120 from its start, or the one a restored state brought): a
// free-running sequence at a tempo it does not take renders as at the tempo it keeps, and
// the plot and the notes tell it so, to the pixel and the word. Each sequence is one the
// host's tempo would tell apart: lit over other spans, or reaching a zone it does not.
TEST_F(HsZelvatremTest, AFreeRunningSequenceAtATempoThePluginDoesNotTakeIsToldAsAtTheTempoItKeeps) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    constexpr double kRate = 22050.0;
    const std::string input = writeSine(kRate, static_cast<std::size_t>(12.0 * kRate));
    const std::vector<std::string> free = {"--param", "rstMidi=1", "--note", "0,60"};
    // A state that holds a Stutter zone over steps 1-8, saved at 90 BPM.
    const std::string saved = homeFile("at90.axhs");
    ASSERT_EQ(hostsim({input, homeFile("s.wav"), "--quiet", "--tempo", "90", "--zone", "Stutter:1-8", "--save-state",
                       saved}),
              kExitOk);
    struct Case {
        const char* given;
        const char* kept;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"30", "45", {"--zone", "Stutter:1-8", "--param", "rstMidi=1", "--note", "0,60"}},
        // Held two seconds: steps 1-6 at 45 BPM, the first alone at 1 BPM.
        {"1", "45", {"--zone", "Stutter:5-8", "--param", "rstMidi=1", "--note", "0,60,100,2s"}},
        {"600", "120", {"--zone", "Stutter:1-8", "--param", "rstMidi=1", "--note", "0,60"}},
        // Held a second: steps 1-8 at 120 BPM, all of them at 500.
        {"500", "120", {"--zone", "Stutter:25-32", "--param", "rstMidi=1", "--note", "0,60,100,1s"}},
        {"999", "120", {"--zone", "Stutter:1-8", "--param", "rstMidi=1", "--note", "0,60"}},
        {"600", "90", {"--state", saved, "--param", "rstMidi=1", "--note", "0,60"}},
    };
    // The render, the notes but the one on the tempo, and the plot, at `tempo`.
    struct Told {
        std::vector<unsigned char> audio;
        std::vector<std::string> notes;
        hstest::Png plot;
        std::string tempoNote;
    };
    const auto told = [&](const char* tempo, const std::vector<std::string>& extra) {
        std::vector<std::string> args = {input, homeFile("out.wav"), "--quiet", "--tempo", tempo,
                                         "--plot", homeFile("plot.png")};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string outText, errText;
        EXPECT_EQ(hostsim(args, &outText, &errText), kExitOk) << errText;
        Told t{bytesOf(homeFile("out.wav")), {}, hstest::readPng(homeFile("plot.png")), {}};
        std::istringstream lines(outText);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("note: the plug-in takes", 0) == 0) {
                t.tempoNote = line;
            } else {
                t.notes.push_back(line);
            }
        }
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("--tempo ") + c.given + " against " + c.kept);
        const Told given = told(c.given, c.args), kept = told(c.kept, c.args);
        EXPECT_NE(given.tempoNote, "");
        EXPECT_EQ(kept.tempoNote, "");
        EXPECT_TRUE(given.audio == kept.audio) << "the renders differ";
        EXPECT_EQ(given.notes, kept.notes);
        ASSERT_EQ(given.plot.width, kept.plot.width);
        ASSERT_EQ(given.plot.height, kept.plot.height);
        EXPECT_EQ(hstest::differing(given.plot, kept.plot, 0, 0, kept.plot.width, kept.plot.height), 0);
    }
}

// A tempo the plug-in does not take as given is named in a note with the one it takes, and
// with where a sequence that follows the transport then stands against the host's position
// in the run's blocks (its timeline's test holds that to the plug-in's own step); one it
// takes is not. At 22.05 kHz a block of 512 frames is 0.0464 beats at 120 BPM, 0.0348 at 90
// and 0.0174 at 45.
TEST_F(HsZelvatremTest, ATempoThePluginDoesNotTakeAsGivenIsNamedWithTheOneItTakes) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    const std::string input = writeSine(22050.0, 2205);
    const std::string saved = homeFile("at90.axhs");
    ASSERT_EQ(hostsim({input, homeFile("s.wav"), "--quiet", "--tempo", "90", "--save-state", saved}), kExitOk);
    const auto lowest = [](const std::string& tempo, const std::string& following) {
        return "note: the plug-in takes a tempo below 45 BPM as 45 BPM: at --tempo " + tempo +
               " its tempo-synchronised effects and a free-running sequence run at 45 BPM, and a sequence that "
               "follows the transport " + following + "\n";
    };
    const auto keeps = [](const std::string& tempo, const std::string& kept, const std::string& following) {
        return "note: the plug-in takes no tempo of 500 BPM or more: at --tempo " + tempo + " it keeps the " + kept +
               " BPM it held, for its tempo-synchronised effects and a free-running sequence, and a sequence that "
               "follows the transport " + following + "\n";
    };
    const auto moves = [](const std::string& tempo, const std::string& offset, const char* where,
                          const std::string& own, const std::string& held, const std::string& host) {
        return "moves at the host's " + tempo + " BPM but " + offset + " " + where +
               " its position: the plug-in ends each block of 512 frames " + own + " beats (a block at its own " + held +
               " BPM) past the host's position at the block's start, while the host moves on " + host + " beats";
    };
    struct Case {
        const char* tempo;
        std::vector<std::string> args;
        std::string note;
    };
    const Case cases[] = {
        {"1", {}, lowest("1", moves("1", "22528 frames (1.02 s)", "ahead of", "0.0174", "45", "0.000387"))},
        {"44.99", {}, lowest("44.99", moves("44.99", "0.114 frames (0.00516 ms)", "ahead of", "0.0174", "45", "0.0174"))},
        {"45", {}, ""},
        {"120", {}, ""},
        {"499.99", {}, ""},
        {"500", {}, keeps("500", "120", moves("500", "389 frames (17.6 ms)", "behind", "0.0464", "120", "0.193"))},
        {"999", {}, keeps("999", "120", moves("999", "450 frames (20.4 ms)", "behind", "0.0464", "120", "0.387"))},
        {"600", {"--state", saved}, keeps("600", "90", moves("600", "435 frames (19.7 ms)", "behind", "0.0348", "90", "0.232"))},
        // Blocks of 4096 frames at 999 BPM: 3.1 beats for the host, 0.372 at 120 BPM.
        {"999",
         {"--block", "4096"},
         keeps("999", "120",
               "jumps to the host's position at the start of each block of 4096 frames and moves on from there at "
               "its own 120 BPM: 0.372 beats a block, while the host moves on 3.09 beats")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempo);
        std::vector<std::string> args = {input, homeFile("out.wav"), "--quiet", "--tempo", c.tempo};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string outText, errText;
        ASSERT_EQ(hostsim(args, &outText, &errText), kExitOk) << errText;
        EXPECT_EQ(linesWith(outText, "tempo"), c.note);
    }
}

// At a sample rate it does not take the plug-in counts at 44.1 kHz: the note says so with the
// figures of the run, how far its steps lie from the host's (behind below 11050 Hz, ahead
// above 196000 Hz) and how to render at a rate it takes; at the rates it takes, up to either
// bound, there is none. Where the tempo note tells how the sequence follows the transport,
// it points there. The lag it tells is where the sound of a Crush zone begins.
TEST_F(HsZelvatremTest, ARateThePluginDoesNotTakeIsNamedWithHowFarItsStepsDriftAndTheWayOut) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    const auto rateNote = [](const std::string& rate, const std::string& ratio, const std::string& bpm,
                             const std::string& following, const std::string& nearest) {
        return "note: the plug-in takes no sample rate below 11050 or above 196000 Hz: at " + rate +
               " Hz it counts at the 44100 Hz it starts at, so its steps, beats and milliseconds last " + ratio +
               " times as long as the host's: its tempo-synchronised effects and a free-running sequence run at " +
               bpm + " BPM where it holds 120 BPM, and a sequence that follows the transport " + following +
               "; render at a rate from 11050 to 196000 Hz: resample the input, or give --rate " + nearest +
               ", the nearest, which plays its samples as they are at that rate\n";
    };
    const auto behind = [](const std::string& offset, const std::string& block, const std::string& own,
                           const std::string& host, const char* where) {
        return "moves at the host's 120 BPM but " + offset + " " + where + " its position: the plug-in ends each block "
               "of " + block + " frames " + own + " beats (a block at its own 120 BPM, counted at 44100 Hz) past the "
               "host's position at the block's start, while the host moves on " + host + " beats";
    };
    struct Case {
        double rate;
        std::vector<std::string> args;
        std::string note;
    };
    const Case cases[] = {
        {11025.0, {}, rateNote("11025", "4", "30", behind("384 frames (34.8 ms)", "512", "0.0232", "0.0929", "behind"),
                               "11050")},
        {8000.0, {}, rateNote8000},
        {11025.0, {"--block", "64"},
         rateNote("11025", "4", "30", behind("48 frames (4.35 ms)", "64", "0.0029", "0.0116", "behind"), "11050")},
        {200000.0, {"--block", "4096"},
         rateNote("200000", "0.221", "544", behind("14480 frames (72.4 ms)", "4096", "0.186", "0.041", "ahead of"),
                  "196000")},
        {8000.0, {"--tempo", "600"},
         rateNote("8000", "5.51", "21.8", "goes as the note above says", "11050")},
        // A sequence that runs free follows no transport: no lag of the transport's is told.
        {11025.0, {"--param", "rstMidi=1", "--note", "0,60"},
         "note: the plug-in takes no sample rate below 11050 or above 196000 Hz: at 11025 Hz it counts at the 44100 "
         "Hz it starts at, so its steps, beats and milliseconds last 4 times as long as the host's: its "
         "tempo-synchronised effects and a free-running sequence run at 30 BPM where it holds 120 BPM, as this "
         "run's free-running sequence does; render at a rate from 11050 to 196000 Hz: resample the input, or give "
         "--rate 11050, the nearest, which plays its samples as they are at that rate\n"},
        {11050.0, {}, ""},
        {44100.0, {}, ""},
        {48000.0, {}, ""},
        {196000.0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " at " + std::to_string(c.rate));
        const std::string input = writeSine(c.rate, static_cast<std::size_t>(c.rate));
        std::vector<std::string> args = {input, homeFile("out.wav"), "--quiet", "--zone", "Crush:5-8"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string outText, errText;
        ASSERT_EQ(hostsim(args, &outText, &errText), kExitOk) << errText;
        EXPECT_EQ(linesWith(outText, "sample rate"), c.note);
    }
    // The Crush zone over steps 5 to 8 (0.5 s on at 120 BPM) is heard from where the note's
    // 384 frames put it at 11025 Hz: as long after them as it is heard after 0.5 s at 44.1 kHz,
    // give or take a tick.
    std::vector<double> late;
    for (const double rate : {44100.0, 11025.0}) {
        const std::string input = writeSine(rate, static_cast<std::size_t>(rate), "at.wav");
        const long first = firstDifference(render({input, "--zone", "Crush:13-13"}), render({input, "--zone", "Crush:5-8"}));
        late.push_back(static_cast<double>(first) - rate * 0.5);
    }
    EXPECT_NEAR(late[1] - 384.0, late[0], kTick) << late[0] << " " << late[1];
}

// Where the host moves on half a beat more than the plug-in in a block (720 BPM against its
// 120 in blocks of 2205 frames at 44.1 kHz: 0.6 beats and 0.1; 512 BPM in blocks of 3375),
// the two lie half a beat apart at each block's start give or take the rounding of the
// plug-in's sums, which jump in some blocks and not in others: the note says so from what
// the timeline did (its test holds the timeline to the plug-in's window there). A block a
// frame shorter leaves them short of half a beat apart: the note's words stay.
TEST_F(HsZelvatremTest, AtHalfABeatApartTheTempoNoteSaysInHowManyBlocksThePluginJumps) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    const std::string input = writeSine(44100.0, 44100, "second.wav");
    const auto keeps = [](const std::string& tempo, const std::string& following) {
        return "note: the plug-in takes no tempo of 500 BPM or more: at --tempo " + tempo +
               " it keeps the 120 BPM it held, for its tempo-synchronised effects and a free-running sequence, and a "
               "sequence that follows the transport " + following + "\n";
    };
    const auto some = [](const std::string& jumped, const std::string& blocks, const std::string& own,
                         const std::string& host) {
        return "jumps to the host's position at the start of " + jumped + " blocks of " + blocks +
               " frames after the first, and not at the others, as the two lie half a beat apart give or take "
               "rounding: it ends each block " + own + " beats (a block at its own 120 BPM) past the host's position "
               "at the block's start, moving those " + own + " beats after a jump and the host's " + host +
               " beats without one";
    };
    struct Case {
        const char* tempo;
        const char* block;
        std::string note;
    };
    const Case cases[] = {
        {"720", "2205", keeps("720", some("10 of the 19", "2205", "0.1", "0.6"))},
        {"512", "3375", keeps("512", some("10 of the 13", "3375", "0.153", "0.653"))},
        {"720", "2204",
         keeps("720", "moves at the host's 720 BPM but 1837 frames (41.6 ms) behind its position: the plug-in ends "
                      "each block of 2204 frames 0.1 beats (a block at its own 120 BPM) past the host's position "
                      "at the block's start, while the host moves on 0.6 beats")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("--tempo ") + c.tempo + " --block " + c.block);
        std::string outText, errText;
        ASSERT_EQ(hostsim({input, homeFile("out.wav"), "--quiet", "--tempo", c.tempo, "--block", c.block}, &outText,
                          &errText),
                  kExitOk)
            << errText;
        EXPECT_EQ(linesWith(outText, "tempo"), c.note);
    }
}

// Save Preset chosen in the window opens a file chooser, which hostsim answers Cancel: the
// run says so in a note of its own in place of the platform's line, nothing is saved and
// the render ends well. A run whose clicks open no chooser (the menu opened, its heading
// chosen) says nothing of one.
TEST_F(HsZelvatremTest, SavePresetChosenInTheWindowIsAnsweredCancelAndTheRunSaysNothingWasSaved) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    const std::string input = writeSine(44100.0, 44100);
    // Every file under the home folder but the render's.
    const auto files = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home())) {
            if (entry.is_regular_file() && entry.path() != homeFile("out.wav")) {
                found.push_back(entry.path().string());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    struct Case {
        std::vector<std::string> clicks;
        std::string note;
    };
    const Case cases[] = {
        {{"--click", "100,28@0.5s", "--click", "70,54@0.6s"},
         "note: --click 70,54 at 0.6 s opened the window's file chooser \"Save Preset\", asking for a file to save; "
         "hostsim answers Cancel, so nothing was saved\n"},
        {{"--click", "100,28@0.5s", "--click", "70,80@0.6s"}, ""},
        {{"--click", "100,28@0.5s"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.clicks));
        const std::vector<std::string> before = files();
        std::vector<std::string> args = {input, homeFile("out.wav"), "--quiet", "--param", "rstMidi=0"};
        args.insert(args.end(), c.clicks.begin(), c.clicks.end());
        std::string outText, errText;
        // What the plug-in side prints goes to the process's own standard error.
        ::testing::internal::CaptureStderr();
        const int code = hostsim(args, &outText, &errText);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(code, kExitOk) << errText;
        EXPECT_EQ(linesWith(outText, "chooser"), c.note);
        EXPECT_EQ(errText, "");
        EXPECT_EQ(printed.find("chooser"), std::string::npos) << printed;
        EXPECT_EQ(files(), before);
    }
}

// --scale draws the demo's window at that scale: its own picture as much as those --editor
// adds, as the help says.
TEST_F(HsZelvatremTest, TheDemosScaleDrawsItsWholeWindowItsOwnPictureToo) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> pictures;
    };
    const std::string more = homeFile("more.png");
    const Case cases[] = {
        {"alone", {"--scale", "2"}, {"editor.png"}},
        {"with a picture of its own", {"--scale", "2", "--editor", more + "@1s"}, {"editor.png", more}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = homeFile("demo-" + std::to_string(&c - cases));
        std::vector<std::string> args = {"--demo", "--quiet", "--out-dir", folder};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string outText, errText;
        ASSERT_EQ(hostsim(args, &outText, &errText), kExitOk) << errText;
        for (const std::string& picture : c.pictures) {
            const hstest::Png png = hstest::readPng(picture.front() == '/' ? picture : folder + "/" + picture);
            EXPECT_EQ(png.width, 1540) << picture;
            EXPECT_EQ(png.height, 1050) << picture;
        }
    }
    const std::string help = usageText();
    const std::size_t scale = help.find("--scale S ");
    EXPECT_NE(help.find("backing scale of the host's display for the window's pictures:\n", scale),
              std::string::npos);
    EXPECT_NE(help.find(" --editor's, and the demo's own editor.png; 1 or 2 (default 1)\n", scale), std::string::npos)
        << help;
}

namespace {

// The commands of a README's (the project's, or hostsim's manual) that start hostsim,
// joined across their continuation lines and split as the shell splits them (plain
// words and double quotes).
std::vector<std::vector<std::string>> readmeCommands(const std::string& readmePath, const std::string& program) {
    std::ifstream readme(std::string(KX_SOURCE_DIR) + "/" + readmePath);
    std::vector<std::vector<std::string>> commands;
    std::string line, joined;
    while (std::getline(readme, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        if (joined.empty() && (start == std::string::npos || line.compare(start, program.size(), program) != 0)) {
            continue;
        }
        joined += line.substr(joined.empty() ? start : 0);
        if (!joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            continue;
        }
        std::vector<std::string> words;
        std::string word;
        bool quoted = false, inWord = false;
        for (char c : joined) {
            if (c == '"') {
                quoted = !quoted;
                inWord = true;
            } else if (c == ' ' && !quoted) {
                if (inWord) {
                    words.push_back(word);
                }
                word.clear();
                inWord = false;
            } else {
                word += c;
                inWord = true;
            }
        }
        if (inWord) {
            words.push_back(word);
        }
        commands.push_back(std::vector<std::string>(words.begin() + 1, words.end()));
        joined.clear();
    }
    return commands;
}

} // namespace

// Run from the project's root after ./build.sh demo, the examples of the README and of
// hostsim's manual render the demo's loop and write only where the build's outputs go,
// which git ignores.
TEST_F(HsZelvatremTest, TheReadmesCommandsWorkAsWrittenAndWriteOnlyUnderTheBuildFolder) {
    KX_PRESET_OR_SKIP(available, HsPresetPlan{}, "plain.kxe");
    auto commands = readmeCommands("README.md", "build/release/hostsim/hostsim");
    ASSERT_GE(commands.size(), 2u);
    const auto manual = readmeCommands("hostsim/README.md", "build/release/hostsim/hostsim");
    ASSERT_GE(manual.size(), 5u);
    commands.insert(commands.end(), manual.begin(), manual.end());
    // A root of one's own beside the home folder, given back however the test ends.
    const std::string root = homeFile("clone");
    std::filesystem::create_directories(root);
    struct Inside {
        std::filesystem::path previous = std::filesystem::current_path();
        explicit Inside(const std::string& folder) { std::filesystem::current_path(folder); }
        ~Inside() { std::filesystem::current_path(previous); }
    } inside(root);
    std::string outText, errText;
    ASSERT_EQ(hostsim({"--demo", "--out-dir", "build/release/demo"}, &outText, &errText), kExitOk) << errText;
    for (const auto& command : commands) {
        EXPECT_EQ(hostsim(command, &outText, &errText), kExitOk) << ::testing::PrintToString(command) << errText;
        EXPECT_EQ(errText, "") << ::testing::PrintToString(command);
    }
    EXPECT_TRUE(std::filesystem::exists("build/my-loop-fx.png"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"build"});
}

#endif
