// The editor window operated from hostsim's command line: clicks, drags, wheel turns and
// keys in layout pixels, each run between audio blocks at its sample and followed by a
// wake of the view, so that a run is repeatable and its effect on the audio starts there.
#include "HsAudioFile.h"
#include "HsEditorEvents.h"
#include "HsOptions.h"
#include "HsWindowTestSupport.h"
#include "HsPluginSide.h"
#include "HsPresetMaker.h"
#include "HsRun.h"
#include "KxGoldenImage.h"
#include "KxRegistry.h"
#include "KxSignals.h"
#include "KxTestHome.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace hostsim;

namespace {

TEST(HsEditorEvents, TheOptionsReadPointsModifiersAndKeys) {
    struct Good {
        std::vector<std::string> args;
        HsEditorEvent::Kind kind;
        double x, y;
        bool right, shift, control, doubleClick;
        bool timed;
    };
    const Good goods[] = {
        {{"--click", "100,29"}, HsEditorEvent::kClick, 100, 29, false, false, false, false, false},
        {{"--click", "10.5,20:right@1s"}, HsEditorEvent::kClick, 10.5, 20, true, false, false, false, true},
        {{"--click", "1,2:shift+control+double@250ms"}, HsEditorEvent::kClick, 1, 2, false, true, true, true, true},
        {{"--drag", "697,484:697,444:shift@2b"}, HsEditorEvent::kDrag, 697, 484, false, true, false, false, true},
        {{"--wheel", "100,29,-1"}, HsEditorEvent::kWheel, 100, 29, false, false, false, false, false},
        {{"--key", "f2@100smp"}, HsEditorEvent::kKey, 0, 0, false, false, false, false, true},
    };
    for (const Good& g : goods) {
        std::vector<std::string> args = g.args;
        args.insert(args.end(), {"in.wav", "out.wav"});
        const HsParseResult r = parseArguments(args);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.options.editorEvents.size(), 1u);
        const HsTimedEditorEvent& e = r.options.editorEvents[0];
        EXPECT_EQ(e.event.kind, g.kind) << g.args[1];
        EXPECT_EQ(e.event.x, g.x) << g.args[1];
        EXPECT_EQ(e.event.y, g.y) << g.args[1];
        EXPECT_EQ(e.event.rightButton, g.right) << g.args[1];
        EXPECT_EQ(e.event.shift, g.shift) << g.args[1];
        EXPECT_EQ(e.event.control, g.control) << g.args[1];
        EXPECT_EQ(e.event.doubleClick, g.doubleClick) << g.args[1];
        EXPECT_EQ(e.time.has_value(), g.timed) << g.args[1];
    }
    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    const Bad bads[] = {
        {{"--click", "100"}, "--click: '100' is not a point like 120,64"},
        {{"--click", "1,2:left"}, "--click: 'left' is not right, shift, control or double"},
        {{"--click", "1,2@soon"}, "--click: 'soon' is not a time (seconds, or a number with ms, smp or b)"},
        {{"--drag", "1,2"}, "--drag: '1,2' is not X0,Y0:X1,Y1"},
        {{"--drag", "1,2:3,4:right"}, "--drag: 'right' is not shift or control"},
        {{"--wheel", "1,2"}, "--wheel: '1,2' is not X,Y,DELTA"},
        {{"--wheel", "1,2,0"}, "--wheel: the delta 0 is not a turn: a turn is -100 to 100, and not 0"},
        {{"--wheel", "1,2,-101"}, "--wheel: the delta -101 is not a turn: a turn is -100 to 100, and not 0"},
        {{"--key", "pageup"}, "--key: 'pageup' is neither a key name"},
    };
    for (const Bad& b : bads) {
        std::vector<std::string> args = b.args;
        args.insert(args.end(), {"in.wav", "out.wav"});
        const HsParseResult r = parseArguments(args);
        EXPECT_EQ(r.error.rfind(b.error, 0), 0u) << r.error;
    }
    HsEditorEvent key;
    // Key names in any case, as lane names; a single character stays itself.
    EXPECT_EQ(parseKey("--key", "PageDown", key), "");
    EXPECT_EQ(key.keyCode, 121);
    EXPECT_EQ(parseKey("--key", "F2", key), "");
    EXPECT_EQ(key.keyCode, 120);
    EXPECT_EQ(parseKey("--key", "A", key), "");
    EXPECT_EQ(key.character, static_cast<std::uint32_t>('A'));
    for (const char* name : {"pagedown", "numpad9", "backspace", "any case"})
        EXPECT_NE(usageText().find(name), std::string::npos) << name;
    EXPECT_EQ(parseKey("--key", "a", key), "");
    EXPECT_EQ(key.character, static_cast<std::uint32_t>('a'));
    EXPECT_EQ(parseKey("--key", "\xC3\xA9", key), "");
    EXPECT_EQ(key.character, 0xE9u);
    EXPECT_EQ(parseKey("--key", "left", key), "");
    EXPECT_EQ(key.keyCode, 123);
}

TEST(HsEditorEvents, EachEventBecomesTheHostViewsEventsInBatches) {
    HsEditorEvent click;
    ASSERT_EQ(parseClick("--click", "10,20:right+shift+double", click), "");
    const auto batches = hostEventsOf(click);
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_EQ(batches[0].size(), 1u);
    EXPECT_EQ(batches[0][0].type, kKxHostMouseMoved);
    ASSERT_EQ(batches[1].size(), 4u);
    EXPECT_EQ(batches[1][0].type, kKxHostMouseDown);
    EXPECT_EQ(batches[1][0].button, 1);
    EXPECT_EQ(batches[1][0].modifiers, static_cast<std::uint32_t>(kKxHostShift));
    EXPECT_EQ(batches[1][2].clickCount, 2);
    EXPECT_EQ(batches[1][3].type, kKxHostMouseUp);
    EXPECT_EQ(batches[1][3].x, 10.0f);
    EXPECT_EQ(batches[1][3].y, 20.0f);

    HsEditorEvent control;
    ASSERT_EQ(parseClick("--click", "10,20:control", control), "");
    EXPECT_EQ(hostEventsOf(control)[1][0].button, 0);
    EXPECT_EQ(hostEventsOf(control)[1][0].modifiers, static_cast<std::uint32_t>(kKxHostControl));

    HsEditorEvent drag;
    ASSERT_EQ(parseDrag("--drag", "0,0:0,40", drag), "");
    const auto moves = hostEventsOf(drag);
    ASSERT_EQ(moves.size(), 12u); // press, ten steps of 4 pixels, release
    EXPECT_EQ(moves.front()[0].type, kKxHostMouseDown);
    EXPECT_EQ(moves[1][0].type, kKxHostMouseDragged);
    EXPECT_EQ(moves[1][0].y, 4.0f);
    EXPECT_EQ(moves.back()[0].type, kKxHostMouseUp);
    EXPECT_EQ(moves.back()[0].y, 40.0f);

    HsEditorEvent wheel;
    ASSERT_EQ(parseWheel("--wheel", "5,6,-2", wheel), "");
    ASSERT_EQ(hostEventsOf(wheel).size(), 1u);
    EXPECT_EQ(hostEventsOf(wheel)[0][0].type, kKxHostScrollWheel);
    EXPECT_EQ(hostEventsOf(wheel)[0][0].wheelDelta, -2.0f);

    EXPECT_TRUE(insideWindow(click, 770, 525));
    HsEditorEvent outside;
    ASSERT_EQ(parseDrag("--drag", "10,10:770,10", outside), "");
    EXPECT_FALSE(insideWindow(outside, 770, 525));
}

#ifdef KX_ZELVATREM_BUNDLE

const std::string kBundle = KX_ZELVATREM_BUNDLE;

using hstest::differing;
using hstest::Png;
using hstest::readPng;

class HsEditorScriptTest : public hstest::SineInputTest {
protected:
    int hostsim(std::vector<std::string> args, const std::string& output, std::string* errText = nullptr) {
        std::ostringstream out, err;
        args.insert(args.begin(), {"--plugin", kBundle, "--quiet"});
        args.push_back(input);
        args.push_back(output);
        const int code = run(args, "", pluginSide(), out, err);
        if (errText != nullptr) *errText = err.str();
        return code;
    }
    std::vector<float> left(const std::string& path) {
        HsAudio audio;
        std::string error;
        EXPECT_TRUE(readAudioFile(path, audio, &error)) << error;
        return audio.channels.empty() ? std::vector<float>{} : audio.channels[0];
    }
    // A dry preset with the master at `master`, written into a bank of the whole-preset
    // folder; false when the plug-in object gives no state to write presets with.
    bool writeDryPreset(const char* bank, const char* name, float master) {
        HsPresetPlan plan;
        plan.values = {{101, 0.0f}, {1, master}};
        std::string error;
        const auto bytes = makePreset(plan, &error);
        if (bytes.empty()) return false;
        // The preset folder is known once the plug-in has started, as making the preset does.
        char presets[1024] = {};
        EXPECT_EQ(KxRegistry("Zelvatrem").getkeyvalue("presetpath0", presets, sizeof presets - 1), 1);
        const std::filesystem::path folder = std::filesystem::path(presets) / bank;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(writeFileBytes((folder / name).string(), bytes, &error)) << error;
        return true;
    }
    // A bank "Bank" in the whole-preset folder holding "Quiet": dry, master at a quarter.
    bool makeQuietPreset() { return writeDryPreset("Bank", "Quiet.kxe", 0.25f); }
    // The MIDI program bank with two dry programs: program 0 "A Quarter" with the master at
    // 0.25 and program 1 "B Eighth" at 0.125.
    bool makeProgramBank() {
        return writeDryPreset("Midi Programs", "A Quarter.kxe", 0.25f) &&
               writeDryPreset("Midi Programs", "B Eighth.kxe", 0.125f);
    }
};

long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return at.first == a.end() && at.second == b.end() ? -1 : static_cast<long>(at.first - a.begin());
}

double level(const std::vector<float>& x, double from, double to) {
    const auto a = static_cast<std::size_t>(from * 44100.0), b = static_cast<std::size_t>(to * 44100.0);
    return kxtest::rms(x.data() + a, b - a);
}

// The whole-preset menu opens under a press on it and a drag down its list to the bank
// row opens the bank beside it; a click on the bank's first row picks the preset.
const std::string kOpenBank = "60,29:100,88";
const std::string kPickFirst = "223,88";
// masterlevel's knob, 40 pixels up: +0.2.
const std::string kRaiseMaster = "697,484:697,444";

TEST_F(HsEditorScriptTest, APickedPresetAndADraggedKnobChangeTheAudioFromTheirSamplesOn) {
    if (!makeQuietPreset()) GTEST_SKIP() << "the plug-in object gives no state to write presets with";
    const std::string out = homeFile("out.wav"), before = homeFile("before.png"), after = homeFile("after.png");
    std::string err;
    ASSERT_EQ(hostsim({"--param", "GlobalWet=0", "--param", "masterlevel=1", "--drag", kOpenBank + "@0.5s", "--click",
                       kPickFirst + "@0.6s",
                       "--drag", kRaiseMaster + "@1.2s", "--editor", before + "@0.25s", "--editor", after + "@1.6s"},
                      out, &err),
              kExitOk)
        << err;
    const auto x = left(out);
    ASSERT_EQ(x.size(), 88200u);
    const double loud = level(x, 0.2, 0.6);
    const double quiet = level(x, 0.7, 1.2);
    const double raised = level(x, 1.4, 2.0);
    EXPECT_GT(loud, 0.2);
    EXPECT_LT(quiet, loud * 0.5);
    EXPECT_GT(raised, quiet * 1.3);
    EXPECT_LT(raised, loud);
    // Nothing changes before the events' samples.
    EXPECT_NEAR(level(x, 0.55, 0.6), loud, loud * 0.02);
    EXPECT_NEAR(level(x, 1.15, 1.2), quiet, quiet * 0.02);
    // The picture shows the preset's name where the menu showed "default".
    const Png a = readPng(before), b = readPng(after);
    ASSERT_EQ(a.width, 770);
    ASSERT_EQ(b.width, 770);
    EXPECT_GT(differing(a, b, 31, 20, 171, 38), 20);
}

TEST_F(HsEditorScriptTest, EventsActInLayoutPixelsAtEveryScaleAndRepeatExactly) {
    const std::string one = homeFile("one.wav"), two = homeFile("two.wav"), again = homeFile("again.wav");
    const std::vector<std::string> script = {"--param", "GlobalWet=0", "--param", "masterlevel=0.5",
                                             "--drag", kRaiseMaster + "@0.5s", "--editor", homeFile("e.png")};
    std::string err;
    ASSERT_EQ(hostsim(script, one, &err), kExitOk) << err;
    auto scaled = script;
    scaled.insert(scaled.end(), {"--scale", "2"});
    ASSERT_EQ(hostsim(scaled, two, &err), kExitOk) << err;
    ASSERT_EQ(hostsim(script, again, &err), kExitOk) << err;
    const auto a = left(one), b = left(two), c = left(again);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_GT(level(a, 1.0, 2.0), level(a, 0.1, 0.5) * 1.2);
}

// A user session through the window alone: MIDI restart off (at start-up the sequence
// waits for a note), a click on the Crush lane's label, CrushBit turned up and a Crush
// zone drawn over the whole sequence. The window shows the Crush page with the zone, and
// the audio is crushed from the zone's first control tick on, and not a sample before.
TEST_F(HsEditorScriptTest, ALaneClickAKnobDragAndADrawnZoneCrushTheAudioFromTheEditOn) {
    const std::string reference = homeFile("reference.wav"), edited = homeFile("edited.wav");
    const std::string png = homeFile("crush.png");
    std::string err;
    ASSERT_EQ(hostsim({}, reference, &err), kExitOk) << err;
    ASSERT_EQ(hostsim({"--click", "329,61@0.4s", "--click", "60,245@0.5s", "--drag", "45,473:45,373@0.6s", "--drag",
                       "193,244:751,244@0.7s", "--editor", png + "@1.9s"},
                      edited, &err),
              kExitOk)
        << err;
    const auto a = left(reference), b = left(edited);
    ASSERT_EQ(a.size(), 88200u);
    ASSERT_EQ(b.size(), a.size());
    std::size_t first = 0;
    while (first < a.size() && a[first] == b[first]) ++first;
    EXPECT_GE(first, static_cast<std::size_t>(0.7 * 44100.0));
    EXPECT_LT(first, static_cast<std::size_t>(0.71 * 44100.0));
    for (const double at : {0.8, 1.2, 1.8}) {
        SCOPED_TRACE(at);
        const auto from = static_cast<std::size_t>(at * 44100.0);
        double difference = 0.0;
        for (std::size_t i = from; i < from + 4096; ++i) difference += std::fabs(a[i] - b[i]);
        EXPECT_GT(difference / 4096.0, 0.01);
    }
    cairo_surface_t* window = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(window), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(kxtest::matchesGolden(window, "hostsim", "crush_script", kxtest::fewPixelsDiffer(8, 0.005)));
    cairo_surface_destroy(window);
}

// A zone dragged over steps 4 to 7 of the Crush lane (steps of a 32nd at start-up: 2756.25
// samples at 120 BPM and 44.1 kHz) changes the audio on exactly those steps' samples: not
// before step 4's tick, on every stretch inside, and nothing audible once step 7 is over.
// The drag runs from the middle of step 4 to the middle of step 7: a cell's edge column
// belongs to the step on its left.
TEST_F(HsEditorScriptTest, AZoneDrawnOverFourStepsCrushesExactlyThoseStepsSamples) {
    const std::string reference = homeFile("reference.wav"), edited = homeFile("edited.wav");
    const std::string png = homeFile("zone.png"), plainPng = homeFile("plain.png");
    std::string err;
    ASSERT_EQ(hostsim({"--click", "329,61@0.05s", "--editor", plainPng}, reference, &err), kExitOk) << err;
    ASSERT_EQ(hostsim({"--click", "329,61@0.05s", "--drag", "265,244:319,244@0.1s", "--editor", png}, edited, &err),
              kExitOk)
        << err;
    const auto a = left(reference), b = left(edited);
    ASSERT_EQ(b.size(), a.size());
    // The lane switches at control ticks (64 samples) and fades over its 5 ms release,
    // counted in whole ticks: seven ticks after step 7 ends it is out.
    const std::size_t stepFour = 11025, stepEight = 22050, ramp = 256, tail = 7 * 64;
    auto largest = [&](std::size_t from, std::size_t to) {
        float most = 0.0f;
        for (std::size_t i = from; i < to; ++i) most = std::max(most, std::fabs(a[i] - b[i]));
        return most;
    };
    EXPECT_EQ(largest(0, stepFour - 64), 0.0f);
    for (std::size_t at = stepFour + ramp; at + 500 < stepEight - ramp; at += 500)
        EXPECT_GT(largest(at, at + 500), 0.01f) << at;
    EXPECT_LT(largest(stepEight + tail, a.size()), 1e-3f);
    // The window shows the zone on those four steps of the Crush row and nowhere else.
    const Png plain = readPng(plainPng), zone = readPng(png);
    ASSERT_EQ(zone.width, 770);
    EXPECT_GT(differing(plain, zone, 256, 236, 328, 253), 500);
    EXPECT_EQ(differing(plain, zone, 186, 236, 250, 253), 0);
    EXPECT_EQ(differing(plain, zone, 334, 236, 760, 253), 0);
}

// The first session of a new user: the Filter lane's name clicked (its page opens) and a
// zone drawn over steps 5 to 8 of its row, from the plug-in's own start (free-running
// with MIDI RESTART on, steps of a 32nd note: 2756.25 samples at 120 BPM and 44.1 kHz).
// With a note held, or with MIDI RESTART clicked off, exactly those four steps change,
// step by step as the lane's level goes, and no note about the sequence is printed;
// with neither the render is the plain one, and one line says why and what to do.
const std::vector<std::string> kFilterZone = {"--click", "60,262@0s", "--drag", "265,262:319,262@0s"};

TEST_F(HsEditorScriptTest, AFilterZoneDrawnInTheWindowIsHeardOnExactlyItsStepsOnceTheSequenceRuns) {
    auto session = [&](std::vector<std::string> args, const std::string& output, std::string& outText) {
        std::ostringstream out, err;
        args.insert(args.begin(), {"--plugin", kBundle});
        args.insert(args.end(), {input, output});
        EXPECT_EQ(run(args, "", pluginSide(), out, err), kExitOk) << err.str();
        EXPECT_EQ(err.str(), "");
        outText = out.str();
        return left(output);
    };
    constexpr double kStep = 44100.0 * 60.0 / 120.0 / 8.0;
    constexpr std::size_t kEdge = 8 * 64; // a step's start and end: the tick it switches at, the 5 ms ramps
    // The level of the difference in each of the 32 steps, away from its edges.
    auto stepLevels = [&](const std::vector<float>& a, const std::vector<float>& b) {
        std::vector<double> levels;
        for (int step = 0; step < 32; ++step) {
            const auto from = static_cast<std::size_t>(step * kStep) + kEdge;
            const auto to = static_cast<std::size_t>((step + 1) * kStep) - kEdge;
            double sum = 0.0;
            for (std::size_t i = from; i < to; ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
            levels.push_back(std::sqrt(sum / static_cast<double>(to - from)));
        }
        return levels;
    };
    struct Case {
        const char* name;
        std::vector<std::string> runsTheSequence;
    };
    for (const Case& c : {Case{"a held note", {"--note", "0,60"}},
                          Case{"MIDI RESTART clicked off", {"--click", "329,61@0s"}}}) {
        SCOPED_TRACE(c.name);
        std::string plainText, editedText;
        const auto plain = session(c.runsTheSequence, homeFile("plain.wav"), plainText);
        auto edit = c.runsTheSequence;
        edit.insert(edit.end(), kFilterZone.begin(), kFilterZone.end());
        const auto edited = session(edit, homeFile("edited.wav"), editedText);
        ASSERT_EQ(edited.size(), plain.size());
        const auto levels = stepLevels(plain, edited);
        for (int step = 0; step < 32; ++step) {
            const double level = levels[static_cast<std::size_t>(step)];
            if (step < 4)
                EXPECT_EQ(level, 0.0) << "step " << step + 1;
            else if (step <= 7)
                EXPECT_GT(level, 0.01) << "step " << step + 1;
            else // the resonant filter's last ringing as the lane releases, then nothing
                EXPECT_LT(level, 1e-3) << "step " << step + 1;
        }
        EXPECT_EQ(editedText.find("note:"), std::string::npos) << editedText;
    }
    // Neither: the sequence stands, nothing changes, and one line names the two ways out.
    std::string plainText, editedText;
    session({}, homeFile("plain.wav"), plainText);
    session(kFilterZone, homeFile("edited.wav"), editedText);
    EXPECT_EQ(left(homeFile("plain.wav")), left(homeFile("edited.wav")));
    const std::string line =
        "note: the sequence never moved, so no zone played: with MIDI RESTART on it runs only while a MIDI note is "
        "held; hold one with --note TIME,NOTE (for example --note 0,60), or switch MIDI RESTART off in the window or "
        "with --param rstMidi=0 to follow the host's transport\n";
    EXPECT_EQ(editedText.rfind(line, 0), 0u) << editedText;
    EXPECT_EQ(std::count(editedText.begin(), editedText.end(), '\n'), 2) << editedText;
    // The switch set through --param runs the sequence as the click does.
    std::string paramText;
    auto withParam = kFilterZone;
    withParam.insert(withParam.end(), {"--param", "rstMidi=0"});
    const auto byParam = session(withParam, homeFile("param.wav"), paramText);
    std::string clickedText;
    auto clicked = kFilterZone;
    clicked.insert(clicked.begin(), {"--click", "329,61@0s"});
    EXPECT_EQ(byParam, session(clicked, homeFile("clicked.wav"), clickedText));
}

// The plot of an edited render draws the lane the window switched on, lit over the
// zone's steps, as the render left it.
TEST_F(HsEditorScriptTest, ThePlotShowsTheZoneTheWindowDrew) {
    const std::string plot = homeFile("plot.png");
    auto args = kFilterZone;
    args.insert(args.end(), {"--note", "0,60", "--plot", plot});
    std::string err;
    ASSERT_EQ(hostsim(args, homeFile("out.wav"), &err), kExitOk) << err;
    const Png png = readPng(plot);
    ASSERT_EQ(png.width, 1600);
    // The lane row under the two waves (ruler 30, waves 170, gaps 10): the middle of each step's cell.
    const int row = 30 + 2 * 170 + 2 * 10 + 10;
    const double pixelsPerStep = 1464.0 / 32.0;
    for (int step = 0; step < 32; ++step) {
        const std::uint32_t pixel = png.at(120 + static_cast<int>((step + 0.5) * pixelsPerStep), row);
        const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF;
        EXPECT_EQ(green > red + 60, step >= 4 && step <= 7) << "step " << step + 1 << std::hex << " " << pixel;
    }
}

// The arrow keys step through the bank's programs on their release: a click gives the
// window the keyboard, then Down loads the next program ("Quiet", at a quarter level).
TEST_F(HsEditorScriptTest, TheDownKeyLoadsTheNextProgramOnItsRelease) {
    if (!makeQuietPreset()) GTEST_SKIP() << "the plug-in object gives no state to write presets with";
    const std::string out = homeFile("out.wav");
    std::string err;
    ASSERT_EQ(hostsim({"--param", "GlobalWet=0", "--param", "masterlevel=1", "--click", "690,25@0.3s", "--key",
                       "down@0.6s"},
                      out, &err),
              kExitOk)
        << err;
    const auto x = left(out);
    ASSERT_EQ(x.size(), 88200u);
    const double loud = level(x, 0.1, 0.6);
    EXPECT_GT(loud, 0.2);
    EXPECT_NEAR(level(x, 0.55, 0.6), loud, loud * 0.02) << "nothing changes before the key";
    EXPECT_LT(level(x, 0.8, 2.0), loud * 0.5);
}

// The arrow keys step through the program bank on their release, from the moment the window
// opens (no click first), exactly as the window's arrows do: the output is the render without
// the key up to the key's sample and the stepped-to program from there. Past either end of the
// bank the step wraps to the other end.
TEST_F(HsEditorScriptTest, AnArrowKeyStepsThroughTheProgramBankFromItsSample) {
    if (!makeProgramBank()) GTEST_SKIP() << "the plug-in object gives no state to write presets with";
    // Dry at the master gain 1: the input as it is.
    const std::vector<std::string> dry = {"--param", "GlobalWet=0", "--param", "masterlevel=0.5"};
    std::string err;
    ASSERT_EQ(hostsim(dry, homeFile("plain.wav"), &err), kExitOk) << err;
    const double loud = level(left(homeFile("plain.wav")), 1.2, 2.0);
    ASSERT_GT(loud, 0.2);
    struct Case {
        const char* earlier; // a key at 0.5 s, or none
        const char* key;
        double gain; // the level after the key, against the plain render's
    };
    const Case cases[] = {
        {nullptr, "right", 0.25}, {nullptr, "down", 0.25}, // program 1, "B Eighth"
        {nullptr, "left", 0.25},  {nullptr, "up", 0.25},   // from the first program to the last
        {"right", "right", 0.5},  {"down", "up", 0.5},     // from the last to the first; back
    };
    // The window's arrow that steps as the key does.
    const auto arrowOf = [](const std::string& key) { return key == "right" || key == "down" ? "179,28" : "21,28"; };
    // The key's sample, where the input's sine is not at a zero crossing.
    const long keyFrame = 44541;
    const std::string at = "@" + std::to_string(keyFrame) + "smp";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.earlier != nullptr ? c.earlier + std::string(", then ") : "") + c.key);
        std::vector<std::string> before = dry;
        if (c.earlier != nullptr) before.insert(before.end(), {"--key", c.earlier + std::string("@0.5s")});
        ASSERT_EQ(hostsim(before, homeFile("before.wav"), &err), kExitOk) << err;
        auto keyed = before, clicked = before;
        keyed.insert(keyed.end(), {"--key", c.key + at});
        clicked.insert(clicked.end(), {"--click", arrowOf(c.key) + at});
        ASSERT_EQ(hostsim(keyed, homeFile("key.wav"), &err), kExitOk) << err;
        EXPECT_EQ(err, "");
        const auto reference = left(homeFile("before.wav")), key = left(homeFile("key.wav"));
        ASSERT_EQ(key.size(), 88200u);
        EXPECT_EQ(firstDifference(reference, key), keyFrame);
        EXPECT_NEAR(level(key, 1.2, 2.0), loud * c.gain, loud * c.gain * 0.02);
        ASSERT_EQ(hostsim(clicked, homeFile("click.wav"), &err), kExitOk) << err;
        EXPECT_EQ(key, left(homeFile("click.wav"))) << "the window's arrow steps the same way";
    }
}

// What --help says of the keys holds: on a fresh machine, with the window holding the
// keyboard after a click, no key changes the sound or the picture (but for the output
// meters, which fall further with every wake of the window).
TEST_F(HsEditorScriptTest, NoKeyChangesTheSoundOrTheWindowOnAFreshMachine) {
    const std::vector<std::string> focus = {"--click", "690,25@0.05s"};
    const std::string plainPng = homeFile("plain.png"), keysPng = homeFile("keys.png");
    auto plainArgs = focus;
    plainArgs.insert(plainArgs.end(), {"--editor", plainPng});
    std::string err;
    ASSERT_EQ(hostsim(plainArgs, homeFile("plain.wav"), &err), kExitOk) << err;
    auto keyArgs = focus;
    std::string names = keyNames() + ", a, Z";
    for (std::size_t from = 0; from < names.size();) {
        const std::size_t comma = names.find(", ", from);
        keyArgs.insert(keyArgs.end(), {"--key", names.substr(from, comma - from) + "@0.1s"});
        from = comma == std::string::npos ? names.size() : comma + 2;
    }
    ASSERT_EQ(keyArgs.size(), 2u + 2u * 27u);
    keyArgs.insert(keyArgs.end(), {"--editor", keysPng});
    ASSERT_EQ(hostsim(keyArgs, homeFile("keys.wav"), &err), kExitOk) << err;
    EXPECT_EQ(left(homeFile("keys.wav")), left(homeFile("plain.wav")));
    const Png plain = readPng(plainPng), keys = readPng(keysPng);
    ASSERT_EQ(keys.width, 770);
    EXPECT_EQ(differing(plain, keys, 0, 0, 750, 525), 0);
    EXPECT_EQ(differing(plain, keys, 758, 0, 770, 525), 0);
    // Every key --key knows is told in the help, with what it does.
    for (const auto& [group, what] : keyRoles()) EXPECT_NE(usageText().find(what.substr(0, 30)), std::string::npos) << group;
}

// An event at the render's very end runs after its last block, as a picture taken there is:
// the audio is the plain render's, the picture at the end shows the event's work.
TEST_F(HsEditorScriptTest, EventsAtTheRendersEndRunAfterTheLastBlockAsAPictureThereIsTaken) {
    const std::string plain = homeFile("plain.wav"), plainPng = homeFile("plain.png");
    std::string err;
    ASSERT_EQ(hostsim({"--param", "masterlevel=0.5", "--editor", plainPng + "@2s"}, plain, &err), kExitOk) << err;
    const std::vector<std::vector<std::string>> atEnd = {
        {"--drag", kRaiseMaster + "@2s"},
        {"--drag", kRaiseMaster + "@88200smp", "--click", "10,10@2s", "--wheel", "10,10,1@2s", "--key", "a@4b"},
    };
    for (const auto& events : atEnd) {
        const std::string edited = homeFile("edited.wav"), editedPng = homeFile("edited.png");
        std::vector<std::string> args = {"--param", "masterlevel=0.5", "--editor", editedPng + "@2s"};
        args.insert(args.end(), events.begin(), events.end());
        ASSERT_EQ(hostsim(args, edited, &err), kExitOk) << err;
        EXPECT_EQ(left(edited), left(plain)) << events[1];
        // The master knob, turned up by the drag.
        EXPECT_GT(differing(readPng(plainPng), readPng(editedPng), 650, 430, 745, 525), 20) << events[1];
    }
}

TEST_F(HsEditorScriptTest, AnEventOutsideTheWindowOrTheRenderIsAnError) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{"--click", "770,10"}, kExitBadUsage,
         "hostsim: --click: '770,10' lies outside the editor window (770 x 525 layout pixels)\n"},
        {{"--drag", "10,10:10,-1@1s"}, kExitBadUsage,
         "hostsim: --drag: '10,10:10,-1' lies outside the editor window (770 x 525 layout pixels)\n"},
        {{"--wheel", "5,525,1"}, kExitBadUsage,
         "hostsim: --wheel: '5,525,1' lies outside the editor window (770 x 525 layout pixels)\n"},
        {{"--click", "10,10@3s"}, kExitBadUsage,
         "hostsim: --click: time 3s lies past the end of the render, which ends at 2.000 s"},
        {{"--key", "left@2.001s"}, kExitBadUsage, "hostsim: --key: time 2.001s lies past the end of the render"},
        {{"--wheel", "5,5,1@88201smp"}, kExitBadUsage,
         "hostsim: --wheel: time 88201smp lies past the end of the render, which ends at 2.000 s"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(hostsim(c.args, homeFile("out.wav"), &err), c.code) << c.args[1];
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    }
    // Keys and a right click in the window run.
    std::string err;
    EXPECT_EQ(hostsim({"--key", "left@0.5s", "--key", "a", "--click", "697,484:right@1s", "--click", "697,484:control"},
                      homeFile("out.wav"), &err),
              kExitOk)
        << err;
}

#endif

} // namespace
