// The product's editor through hostsim: the bundle loaded with dlopen shows its window
// on the host's parent view record, hostsim wakes it with the audio and writes it as PNG
// at the display's backing scale, at given times of the render or after it.
#ifdef KX_ZELVATREM_BUNDLE

#include "HsAudioFile.h"
#include "HsOptions.h"
#include "HsWindowTestSupport.h"
#include "HsPluginSide.h"
#include "HsRun.h"
#include "KxSignals.h"
#include "KxTestHome.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace hostsim;

namespace {

const std::string kBundle = KX_ZELVATREM_BUNDLE;

using hstest::differing;
using hstest::playCursorStep;
using hstest::Png;
using hstest::readPng;

class HsEditorViewTest : public hstest::SineInputTest {
protected:
    int hostsim(std::vector<std::string> args, std::string* outText = nullptr, std::string* errText = nullptr) {
        std::ostringstream out, err;
        args.insert(args.begin(), {"--plugin", kBundle});
        args.push_back(input);
        args.push_back(homeFile("out.wav"));
        const int code = run(args, "", pluginSide(), out, err);
        if (outText != nullptr) *outText = out.str();
        if (errText != nullptr) *errText = err.str();
        return code;
    }
};

TEST_F(HsEditorViewTest, TheWindowIsWrittenAtTheDisplaysBackingScale) {
    struct Case {
        const char* scale;
        int width, height;
    };
    for (const Case c : {Case{"1", 770, 525}, Case{"2", 1540, 1050}}) {
        SCOPED_TRACE(c.scale);
        const std::string png = homeFile(std::string("editor-") + c.scale + ".png");
        std::string out, err;
        ASSERT_EQ(hostsim({"--scale", c.scale, "--editor", png}, &out, &err), kExitOk) << err;
        const Png read = readPng(png);
        // The header's colour type: 2, RGB without alpha, as a host's opaque window.
        std::ifstream file(png, std::ios::binary);
        char header[26] = {};
        ASSERT_TRUE(file.read(header, sizeof header));
        EXPECT_EQ(header[25], 2);
        EXPECT_EQ(read.width, c.width);
        EXPECT_EQ(read.height, c.height);
        EXPECT_NE(out.find("editor: " + png + " (" + std::to_string(c.width) + " x " + std::to_string(c.height) +
                           " pixels, after the render)"),
                  std::string::npos)
            << out;
    }
    // At scale 2 the pictures are enlarged point for point while the kit's text (the
    // Swing percent display, the page's Smooth display, the preset name, the page's
    // snapshot menu and the value displays under the page's knobs) is drawn at the finer
    // resolution.
    const Png one = readPng(homeFile("editor-1.png"));
    const Png two = readPng(homeFile("editor-2.png"));
    ASSERT_EQ(one.width, 770);
    int fineInText = 0, fineInMenus = 0, fineInPage = 0, fineElsewhere = 0;
    for (int y = 0; y < 525; ++y)
        for (int x = 0; x < 770; ++x) {
            bool same = true;
            for (int d = 0; d < 4; ++d) same = same && two.at(2 * x + d % 2, 2 * y + d / 2) == one.at(x, y);
            const bool inText = (x >= 185 && x < 224 && y >= 54 && y < 69) ||
                                (x >= 137 && x < 176 && y >= 381 && y < 396);
            const bool inMenus = (x >= 31 && x < 171 && y >= 20 && y < 38) || (x >= 397 && x < 528 && y >= 412 && y < 427);
            const bool inPage = x >= 24 && x < 529 && y >= 495 && y < 510;
            if (!same) (inText ? fineInText : inMenus ? fineInMenus : inPage ? fineInPage : fineElsewhere)++;
        }
    EXPECT_GT(fineInText, 20);
    EXPECT_GT(fineInMenus, 20);
    EXPECT_GT(fineInPage, 20);
    EXPECT_EQ(fineElsewhere, 0);
}

TEST_F(HsEditorViewTest, MasterLevelAutomationShowsAtTheLaterTime) {
    const std::string before = homeFile("before.png");
    const std::string after = homeFile("after.png");
    std::string out, err;
    ASSERT_EQ(hostsim({"--param", "masterlevel=0.9", "--auto", "masterlevel@1s=0.05", "--editor", before + "@0.5s",
                       "--editor", after + "@1.5s"},
                      &out, &err),
              kExitOk)
        << err;
    const Png a = readPng(before);
    const Png b = readPng(after);
    ASSERT_EQ(a.width, 770);
    ASSERT_EQ(b.width, 770);
    // The master knob turned; the wet knob and the header stayed.
    EXPECT_GT(differing(a, b, 660, 447, 734, 521), 200);
    EXPECT_EQ(differing(a, b, 558, 447, 632, 521), 0);
    EXPECT_EQ(differing(a, b, 0, 0, 770, 50), 0);
    EXPECT_NE(out.find("editor: " + before + " (770 x 525 pixels, at 0.500 s)"), std::string::npos) << out;
}

TEST_F(HsEditorViewTest, TheWindowShowsTheZonesOfTheState) {
    const std::string plain = homeFile("plain.png");
    const std::string zoned = homeFile("zoned.png");
    std::string out, err;
    ASSERT_EQ(hostsim({"--editor", plain + "@0.25s"}, &out, &err), kExitOk) << err;
    ASSERT_EQ(hostsim({"--zone", "Crush:5-8", "--editor", zoned + "@0.25s"}, &out, &err), kExitOk) << err;
    const Png a = readPng(plain);
    const Png b = readPng(zoned);
    ASSERT_EQ(a.width, 770);
    ASSERT_EQ(b.width, 770);
    // Steps 5 to 8 (x 256 to 328) of the Crush row (y 236 to 253) and nothing else of the
    // lane rows from there on; the play cursor stands on one of the first steps at 0.25 s.
    const int crushTop = 236;
    for (int step = 4; step < 32; ++step) {
        const int x = 184 + 18 * step;
        const int n = differing(a, b, x, crushTop, x + 18, crushTop + 17);
        if (step <= 7)
            EXPECT_GT(n, 18 * 17 / 2) << "step " << step + 1;
        else
            EXPECT_EQ(n, 0) << "step " << step + 1;
    }
    EXPECT_EQ(differing(a, b, 256, 92, 760, crushTop), 0);
    EXPECT_EQ(differing(a, b, 256, crushTop + 17, 760, 344), 0);
}

// A note held from the start runs the sequence free at 8 steps a beat, 120 BPM unless the
// case says otherwise: a step of 2756.25 frames, 32 steps in 2 s. The plug-in moves its step
// at its ticks of 64 frames and starts each pass of the 32 steps again from 0, dropping
// what it ran over, so that every pass after the first lasts 56 frames longer than the
// tempo's 88200; a picture shows the step the plug-in has reached by the end of the block that holds
// its time, and at the render's end the step the last block left.
TEST_F(HsEditorViewTest, APictureShowsTheStepThePluginReachedByTheEndOfTheBlockHoldingItsTime) {
    struct Shot {
        const char* time;
        int step;
    };
    struct Case {
        const char* what;
        std::size_t frames;
        std::vector<std::string> args;
        std::vector<Shot> shots;
    };
    const Case cases[] = {
        {"step 17 from the tick at frame 44096", 48510, {"--block", "64"}, {{"44095smp", 16}, {"44096smp", 17}}},
        {"a block that ends before that tick", 48510, {"--block", "512"}, {{"44000smp", 16}}},
        {"a block that runs on past it", 48510, {"--block", "2048"}, {{"44000smp", 17}}},
        {"the fourth pass, from 104 frames after 6 s", 266805, {"--block", "64"},
         {{"6s", 32}, {"264703smp", 32}, {"264704smp", 1}}},
        {"the end alone (in step 27 of 3307.5 frames each)", 88200, {"--tempo", "100"}, {{"2s", 27}}},
        {"the end after a picture at 1 s", 88200, {"--tempo", "100"}, {{"1s", 14}, {"2s", 27}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeInput(c.frames);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--note", "0,60"});
        for (std::size_t i = 0; i < c.shots.size(); ++i) {
            args.insert(args.end(), {"--editor", homeFile("at" + std::to_string(i) + ".png@") + c.shots[i].time});
        }
        std::string err;
        ASSERT_EQ(hostsim(args, nullptr, &err), kExitOk) << err;
        for (std::size_t i = 0; i < c.shots.size(); ++i) {
            const Png png = readPng(homeFile("at" + std::to_string(i) + ".png"));
            ASSERT_EQ(png.width, 770);
            EXPECT_EQ(playCursorStep(png), c.shots[i].step) << c.shots[i].time;
        }
    }
}

TEST_F(HsEditorViewTest, ABadScaleTimeOrPathFailsWithAClearError) {
    const std::string png = homeFile("e.png");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{"--scale", "0", "--editor", png}, kExitBadUsage,
         "hostsim: --scale: 0 is not a backing scale the editor is drawn at (1 or 2)"},
        {{"--scale", "1.5", "--editor", png}, kExitBadUsage,
         "hostsim: --scale: 1.5 is not a backing scale the editor is drawn at (1 or 2)"},
        {{"--scale", "3", "--editor", png}, kExitBadUsage,
         "hostsim: --scale: 3 is not a backing scale the editor is drawn at (1 or 2)"},
        {{"--scale", "nan", "--editor", png}, kExitBadUsage, "hostsim: --scale: 'nan' is not a number"},
        {{"--editor", png + "@soon"}, kExitBadUsage,
         "hostsim: --editor: 'soon' is not a time (seconds, or a number with ms, smp or b)"},
        {{"--editor", "@1s"}, kExitBadUsage, "hostsim: --editor: '@1s' names no file"},
        {{"--editor", png + "@3s"}, kExitBadUsage,
         "hostsim: --editor: time 3s lies past the end of the render, which ends at 2.000 s"},
        {{"--editor", homeFile("no/such/folder/e.png")}, kExitFailed, "hostsim: "},
        {{"--editor", input}, kExitBadUsage, "hostsim: --editor " + input + " is the input file itself; choose another name"},
    };
    {
        std::ofstream keep(homeFile("out.wav"));
        keep << "keep";
    }
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(hostsim(c.args, &out, &err), c.code) << c.args.back();
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_FALSE(std::filesystem::exists(png)) << c.args.back();
    }
    std::ifstream kept(homeFile("out.wav"));
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

} // namespace

#endif
