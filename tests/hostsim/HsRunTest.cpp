// hostsim runs from command line to files, through the fake effect's bundle
// loaded with dlopen: clear errors with their exit codes for bad files and
// arguments, exact renders with parameters and sample-exact automation, host
// states that survive a round trip byte for byte, and progress on long renders.
#include "HsAudioFile.h"
#include "HsRun.h"
#include "HsSession.h"
#include "KxTestHome.h"

#include "host/AAXHostState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace hostsim;

namespace {

const std::string kFakeBundle = KX_FAKE_AAX_BUNDLE;
// The fake's program that never finishes loading.
constexpr int kStuckProgram = 127;

HsAudio ramp(std::size_t frames, int channels, double rate = 44100.0) {
    HsAudio audio;
    audio.sampleRate = rate;
    for (int c = 0; c < channels; ++c) {
        std::vector<float> channel(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            channel[i] = static_cast<float>((i % 200) + 1) / 256.0f * (c == 0 ? 1.0f : -1.0f);
        }
        audio.channels.push_back(channel);
    }
    return audio;
}

class HsRunTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        input = homeFile("in.wav");
        output = homeFile("out.wav");
        std::string error;
        ASSERT_TRUE(writeAudioFile(input, ramp(44100, 2), &error)) << error;
    }

    int hostsim(std::vector<std::string> args) {
        out.str("");
        err.str("");
        args.insert(args.begin(), {"--plugin", kFakeBundle});
        return run(args, "", nullptr, out, err);
    }

    HsAudio readOutput() {
        HsAudio audio;
        std::string error;
        EXPECT_TRUE(readAudioFile(output, audio, &error)) << error;
        return audio;
    }

    std::string input, output;
    std::ostringstream out, err;
};

} // namespace

TEST_F(HsRunTest, BadFilesAndArgumentsGiveOneClearLineAndTheirExitCode) {
    std::ofstream(homeFile("text.wav")) << "this is no audio";
    std::string error;
    HsAudio three = ramp(100, 2);
    three.channels.push_back(three.channels[0]);
    ASSERT_TRUE(writeAudioFile(homeFile("three.wav"), three, &error)) << error;
    AAXHostState other;
    other.effectID = "com.example.aax.Other";
    ASSERT_TRUE(writeFileBytes(homeFile("other.axhs"), other.Encode(), &error));
    std::ofstream(homeFile("bad.kxe")) << "not a preset of the fake";
    std::ofstream(homeFile("junk.axhs")) << "junk";
    const std::string missing = homeFile("missing.wav");

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{missing, output}, kExitFailed, "no such file: " + missing},
        {{home(), output}, kExitFailed, home() + " is a folder, not an audio file"},
        {{homeFile("three.wav"), output}, kExitFailed,
         homeFile("three.wav") + " has 3 channels; hostsim renders mono or stereo files"},
        {{input, output, "--param", "Volume=0.5"}, kExitBadUsage,
         "--param: the effect has no parameter 'Volume' (see --list-params)"},
        {{input, output, "--param", "#3=0.5"}, kExitBadUsage,
         "--param: parameter #3 is out of range: the effect has 3 parameters (#0 to #2)"},
        {{input, output, "--param", "#x=0.5"}, kExitBadUsage,
         "--param: '#x' is not a parameter position (#0, #1, ...)"},
        {{input, output, "--auto", "Gain@1s=0.5"}, kExitBadUsage,
         "--auto: time 1s is past the end of the render (1.000 s)"},
        {{input, output, "--auto", "Loudness@0=0.5"}, kExitBadUsage,
         "--auto: the effect has no parameter 'Loudness' (see --list-params)"},
        {{input, output, "--note", "3b,60"}, kExitBadUsage,
         "--note: time 3b is past the end of the render (1.000 s)"},
        {{input, output, "--program", "44100smp,1"}, kExitBadUsage,
         "--program: time 44100smp is past the end of the render (1.000 s)"},
        {{input, output, "--state", homeFile("junk.axhs")}, kExitFailed,
         homeFile("junk.axhs") + " is not a saved host state: "},
        {{input, output, "--state", homeFile("other.axhs")}, kExitFailed,
         homeFile("other.axhs") + " is the state of another effect (com.example.aax.Other)"},
        {{input, output, "--state", homeFile("none.axhs")}, kExitFailed, "no such file: " + homeFile("none.axhs")},
        {{input, output, "--preset", homeFile("bad.kxe")}, kExitFailed,
         "the plug-in refused the preset " + homeFile("bad.kxe") + " (result -20008)"},
        {{input, homeFile("out.mp3")}, kExitFailed,
         "cannot tell the format of " + homeFile("out.mp3") + " (use .wav, .aif, .aiff or .flac)"},
        {{input, homeFile("no/such/folder/out.wav")}, kExitFailed,
         "cannot write " + homeFile("no/such/folder/out.wav")},
        {{"--frobnicate"}, kExitBadUsage, "unknown option --frobnicate"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostsim(c.args), c.code) << ::testing::PrintToString(c.args);
        const std::string text = err.str();
        EXPECT_EQ(text.rfind("hostsim: " + c.message, 0), 0u) << text;
    }
    std::ofstream(homeFile("text.wav")) << "this is no audio";
    EXPECT_EQ(hostsim({homeFile("text.wav"), output}), kExitFailed);
    EXPECT_EQ(err.str().rfind("hostsim: cannot read " + homeFile("text.wav") + ": ", 0), 0u) << err.str();

    out.str("");
    err.str("");
    EXPECT_EQ(run({input, output, "--plugin", homeFile("Nothing.aaxplugin")}, "", nullptr, out, err), kExitFailed);
    EXPECT_EQ(err.str(), "hostsim: no plug-in library at " + homeFile("Nothing.aaxplugin") + "\n");
    EXPECT_EQ(run({input, output}, "", nullptr, out, err), kExitBadUsage);
}

TEST_F(HsRunTest, AFailedRunLeavesAnExistingOutputAsItWas) {
    std::ofstream(output) << "keep me";
    EXPECT_EQ(hostsim({input, output, "--param", "Volume=0.5"}), kExitBadUsage);
    EXPECT_EQ(hostsim({input, output, "--auto", "Gain@5s=1"}), kExitBadUsage);
    std::ifstream in(output);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

TEST_F(HsRunTest, ParametersByNameIdentifierOrPositionSetTheEffectBeforeTheRender) {
    const HsAudio source = ramp(44100, 2);
    for (const char* parameter : {"Gain", "gain", "GAIN", "#1"}) {
        ASSERT_EQ(hostsim({input, output, "--quiet", "--param", std::string(parameter) + "=0.5"}), kExitOk)
            << err.str();
        const HsAudio rendered = readOutput();
        ASSERT_EQ(rendered.channels.size(), 2u);
        ASSERT_EQ(rendered.frames(), source.frames());
        for (std::size_t i = 0; i < source.frames(); i += 997) {
            EXPECT_EQ(rendered.channels[1][i], source.channels[1][i] * 0.5f) << parameter << " frame " << i;
        }
    }
}

TEST_F(HsRunTest, AutomationAppliesFromItsOwnFrameWhateverTheBlockSize) {
    const HsAudio source = ramp(44100, 2);
    for (const char* block : {"512", "17", "4096"}) {
        ASSERT_EQ(hostsim({input, output, "--quiet", "--block", block, "--auto", "gain@1000smp=0.25", "--auto",
                           "Gain@0.5=0", "--auto", "Mute@30000smp=1"}),
                  kExitOk)
            << err.str();
        const HsAudio rendered = readOutput();
        ASSERT_EQ(rendered.frames(), source.frames());
        const auto& l = rendered.channels[0];
        EXPECT_EQ(l[999], source.channels[0][999]) << block;
        EXPECT_EQ(l[1000], source.channels[0][1000] * 0.25f) << block;
        EXPECT_EQ(l[22049], source.channels[0][22049] * 0.25f) << block;
        EXPECT_EQ(l[22050], 0.0f) << block;
    }
}

TEST_F(HsRunTest, AMonoFileGoesThroughTheMonoComponentAndStaysMono) {
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, ramp(3000, 1, 48000.0), &error)) << error;
    output = homeFile("out.flac");
    ASSERT_EQ(hostsim({input, output, "--quiet", "--param", "gain=0.5", "--tail", "0.01"}), kExitOk) << err.str();
    const HsAudio rendered = readOutput();
    ASSERT_EQ(rendered.channels.size(), 1u);
    EXPECT_EQ(rendered.sampleRate, 48000.0);
    EXPECT_EQ(rendered.frames(), 3480u); // 10 ms of tail
    EXPECT_NEAR(rendered.channels[0][100], 101.0f / 512.0f, 1e-6f);
    EXPECT_EQ(rendered.channels[0][3200], 0.0f);
}

TEST_F(HsRunTest, ASavedStateRestoredAndSavedAgainGivesTheSameBytes) {
    const std::string first = homeFile("first.axhs");
    const std::string second = homeFile("second.axhs");
    ASSERT_EQ(hostsim({input, output, "--quiet", "--param", "gain=0.3", "--param", "Mute=1", "--save-state", first}),
              kExitOk)
        << err.str();
    ASSERT_EQ(hostsim({input, output, "--quiet", "--state", first, "--save-state", second}), kExitOk) << err.str();
    std::vector<unsigned char> a, b;
    std::string error;
    ASSERT_TRUE(readFileBytes(first, 1 << 20, a, &error));
    ASSERT_TRUE(readFileBytes(second, 1 << 20, b, &error));
    EXPECT_EQ(a, b);
    AAXHostState state;
    ASSERT_TRUE(AAXHostState::Decode(a.data(), a.size(), state, &error)) << error;
    EXPECT_EQ(state.effectID, "com.example.aax.FakeGain");
    // The restored mute silences the render.
    EXPECT_EQ(readOutput().channels[0][500], 0.0f);
}

TEST_F(HsRunTest, APresetFileReachesTheEffectAsItsOwnChunk) {
    const float gain = 0.5f;
    const std::int32_t mute = 0;
    std::vector<unsigned char> bytes(12);
    std::memcpy(bytes.data(), "FAKE", 4);
    std::memcpy(bytes.data() + 4, &gain, 4);
    std::memcpy(bytes.data() + 8, &mute, 4);
    std::string error;
    ASSERT_TRUE(writeFileBytes(homeFile("half.kxe"), bytes, &error));
    ASSERT_EQ(hostsim({input, output, "--quiet", "--preset", homeFile("half.kxe")}), kExitOk) << err.str();
    EXPECT_EQ(readOutput().channels[0][10], ramp(44100, 2).channels[0][10] * 0.5f);
}

TEST_F(HsRunTest, LongRendersReportTheirProgressInTenths) {
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, ramp(80000, 1, 8000.0), &error)) << error;
    ASSERT_EQ(hostsim({input, output, "--block", "4096"}), kExitOk) << err.str();
    const std::string text = out.str();
    for (int percent = 10; percent <= 100; percent += 10) {
        EXPECT_NE(text.find("rendered " + std::to_string(percent) + "%\n"), std::string::npos) << text;
    }
    EXPECT_NE(text.find("wrote " + output + " (80000 frames, 1 channel, 8000 Hz, 32-bit float); peak "),
              std::string::npos)
        << text;
    ASSERT_EQ(hostsim({input, output, "--quiet"}), kExitOk);
    EXPECT_EQ(out.str(), "");
    // A short render shows none.
    ASSERT_TRUE(writeAudioFile(input, ramp(1000, 1, 8000.0), &error)) << error;
    ASSERT_EQ(hostsim({input, output}), kExitOk);
    EXPECT_EQ(out.str().find("rendered"), std::string::npos);
}

TEST_F(HsRunTest, TheParameterListShowsEachValueAndRangeAsTheHostBindingDisplaysThem) {
    ASSERT_EQ(hostsim({"--list-params"}), kExitOk) << err.str();
    const std::string text = out.str();
    // Position, identifier, name, the value now and the values it takes: a switch as its two words.
    EXPECT_NE(text.find("#1    gain           Gain                100.00%        (0.00% .. 100.00%)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("#2    mute           Mute                Off            (Off/On)\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("default"), std::string::npos) << text;
    ASSERT_EQ(hostsim({"--help"}), kExitOk);
    EXPECT_EQ(out.str(), usageText());
    EXPECT_NE(out.str().find("a step is a\n"), std::string::npos);
    EXPECT_NE(out.str().find("sixteenth note; 8 at the plug-in's own start"), std::string::npos);
    ASSERT_EQ(hostsim({"--version"}), kExitOk);
    EXPECT_EQ(out.str(), "hostsim " + std::string(KX_PROJECT_VERSION) + "\n");
}

TEST_F(HsRunTest, AnOutputThatCannotBeWrittenIsRefusedBeforeAnythingIsRendered) {
    std::string error;
    // Long enough to report progress: a render would show it before the write.
    ASSERT_TRUE(writeAudioFile(input, ramp(80000, 1, 8000.0), &error)) << error;
    std::filesystem::create_directories(homeFile("folder.wav"));
    struct Case {
        std::vector<std::string> extra;
        std::string output;
        std::string message;
    };
    const Case cases[] = {
        {{}, homeFile("no/such/folder/out.wav"),
         "cannot write " + homeFile("no/such/folder/out.wav") + ": no such folder " + homeFile("no/such/folder")},
        {{}, homeFile("folder.wav"), "cannot write " + homeFile("folder.wav") + ": it is a folder"},
        {{"--bits", "32f"}, homeFile("out.flac"),
         "FLAC holds no 32-bit float samples: " + homeFile("out.flac") + " (use --bits 16 or 24)"},
        {{"--plot", homeFile("none/plot.png")}, output,
         "cannot write " + homeFile("none/plot.png") + ": no such folder " + homeFile("none")},
        {{"--save-state", homeFile("none/s.axhs")}, output,
         "cannot write " + homeFile("none/s.axhs") + ": no such folder " + homeFile("none")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {input, c.output};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(hostsim(args), kExitFailed) << c.output;
        EXPECT_EQ(err.str(), "hostsim: " + c.message + "\n");
        EXPECT_EQ(out.str().find("rendered"), std::string::npos) << out.str();
    }
}

TEST_F(HsRunTest, TheInputIsNeverTheOutputHoweverItIsSpelled) {
    std::filesystem::create_directories(homeFile("sub"));
    std::filesystem::create_symlink(input, homeFile("link.wav"));
    std::filesystem::create_hard_link(input, homeFile("hard.wav"));
    std::vector<unsigned char> before, after;
    std::string error;
    ASSERT_TRUE(readFileBytes(input, 1 << 24, before, &error));
    for (const std::string& same :
         {input, homeFile("sub/../in.wav"), homeFile("./in.wav"), homeFile("link.wav"), homeFile("hard.wav")}) {
        EXPECT_EQ(hostsim({input, same, "--param", "gain=0.5"}), kExitBadUsage) << same;
        EXPECT_EQ(err.str(), "hostsim: " + same + " is the input file itself; write the render to another file\n");
        EXPECT_EQ(hostsim({input, output, "--plot", same}), kExitBadUsage) << same;
    }
    ASSERT_TRUE(readFileBytes(input, 1 << 24, after, &error));
    EXPECT_EQ(before, after);
}

// Two outputs that name one file, however spelled, would leave only the last one written:
// the run is refused before anything is rendered or written, naming both options.
TEST_F(HsRunTest, TwoOutputsThatNameOneFileAreRefusedAndNothingIsWritten) {
    std::filesystem::create_directories(homeFile("sub"));
    const std::string png = homeFile("x.png"), made = homeFile("made.png");
    std::ofstream(made) << "kept";
    std::filesystem::create_hard_link(made, homeFile("hard.png"));
    std::ofstream(homeFile("p.kxe")) << "a preset";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--plot", output}, "the output " + output + " and --plot " + output},
        {{"--editor", output}, "the output " + output + " and --editor " + output},
        {{"--save-state", homeFile("sub/../out.wav")}, "the output " + output + " and --save-state " +
                                                           homeFile("sub/../out.wav")},
        {{"--editor", png, "--plot", png}, "--plot " + png + " and --editor " + png},
        {{"--editor", png + "@0.5s", "--editor", homeFile("./x.png")}, "--editor " + png + " and --editor " +
                                                                          homeFile("./x.png")},
        {{"--plot", png, "--save-state", png}, "--plot " + png + " and --save-state " + png},
        {{"--plot", made, "--editor", homeFile("hard.png")}, "--plot " + made + " and --editor " + homeFile("hard.png")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {input, output};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(hostsim(args), kExitBadUsage) << ::testing::PrintToString(c.args);
        EXPECT_EQ(err.str(), "hostsim: " + c.message + " name the same file; give each output a file of its own\n");
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_FALSE(std::filesystem::exists(png));
    }
    EXPECT_EQ(hostsim({input, output, "--preset", homeFile("p.kxe"), "--plot", homeFile("sub/../p.kxe")}),
              kExitBadUsage);
    EXPECT_EQ(err.str(), "hostsim: --plot " + homeFile("sub/../p.kxe") + " is the file of --preset; choose another name\n");
    std::ifstream kept(made);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home()), std::filesystem::directory_iterator()), 5)
        << "in.wav, sub, made.png, hard.png, p.kxe and nothing else";
    // A state saved back over the one the render started from is an update, not a collision.
    const std::string state = homeFile("s.axhs");
    ASSERT_EQ(hostsim({input, output, "--save-state", state}), kExitOk) << err.str();
    EXPECT_EQ(hostsim({input, output, "--state", state, "--save-state", state}), kExitOk) << err.str();
}

TEST_F(HsRunTest, AnInputShorterThanItsHeaderRendersWhatItHoldsAndSaysSo) {
    // 44100 stereo float frames of 8 bytes; the last 34100 cut off.
    std::filesystem::resize_file(input, std::filesystem::file_size(input) - 34100 * 8);
    ASSERT_EQ(hostsim({input, output}), kExitOk) << err.str();
    EXPECT_EQ(err.str(), "hostsim: warning: " + input +
                             " is shorter than its header claims: 10000 of its 44100 frames were read, and only "
                             "those are rendered\n");
    EXPECT_EQ(readOutput().frames(), 10000u);
}

TEST_F(HsRunTest, SamplesBeyondFullScaleAreCountedAndTheSampleFormatIsChosen) {
    HsAudio loud = ramp(1000, 1);
    loud.channels[0][10] = 1.5f;
    loud.channels[0][20] = -1.25f;
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, loud, &error)) << error;
    struct Case {
        const char* bits;
        const char* file;
        const char* format;
        std::uintmax_t bytesPerSample;
    };
    for (const Case c : {Case{"16", "out16.wav", "16-bit", 2}, Case{"24", "out24.wav", "24-bit", 3},
                         Case{"32f", "out32.wav", "32-bit float", 4}}) {
        const std::string path = homeFile(c.file);
        ASSERT_EQ(hostsim({input, path, "--bits", c.bits}), kExitOk) << err.str();
        EXPECT_NE(out.str().find(std::string(c.format) + "); peak +3.52 dBFS, 2 samples clipped\n"),
                  std::string::npos)
            << out.str();
        EXPECT_NE(err.str().find("hostsim: warning: 2 samples lie beyond full scale (peak +3.52 dBFS)"),
                  std::string::npos)
            << err.str();
        // The data: 1000 frames of one channel after the header.
        const auto size = std::filesystem::file_size(path);
        EXPECT_GE(size, 1000 * c.bytesPerSample);
        EXPECT_LT(size, 1000 * c.bytesPerSample + 200);
    }
    HsAudio back;
    ASSERT_TRUE(readAudioFile(homeFile("out16.wav"), back, &error)) << error;
    EXPECT_NEAR(back.channels[0][10], 1.0f, 1e-4f);
    EXPECT_EQ(back.channels[0][20], -1.0f);
}

TEST_F(HsRunTest, ARampSendsAPointEvery32FramesFromItsStartToItsEnd) {
    ASSERT_EQ(hostsim({input, output, "--quiet", "--block", "512", "--auto", "gain@1000smp=0..2000smp=1"}), kExitOk)
        << err.str();
    const HsAudio source = ramp(44100, 2);
    const HsAudio rendered = readOutput();
    for (int frame : {999, 1000, 1031, 1032, 1500, 1999, 2000, 3000}) {
        const int since = std::clamp(frame - 1000, 0, 1000);
        const double value = frame < 1000 ? 1.0 : frame >= 2000 ? 1.0 : (since / 32) * 32 / 1000.0;
        const auto i = static_cast<std::size_t>(frame);
        EXPECT_FLOAT_EQ(rendered.channels[0][i], source.channels[0][i] * static_cast<float>(value)) << frame;
    }
    EXPECT_EQ(hostsim({input, output, "--auto", "gain@0.5=0..0.25=1"}), kExitBadUsage);
    EXPECT_EQ(err.str(), "hostsim: --auto: the ramp of gain from 0.5 to 0.25 ends before it starts\n");
}

TEST_F(HsRunTest, AnOfflineRenderWaitsForAProgramLoadAndStopsWithAClearErrorWhenItNeverEnds) {
    HsAudio source = ramp(44100, 2);
    std::string error;
    auto session = HsSession::open(kFakeBundle, 44100.0, 2, &error);
    ASSERT_TRUE(session) << error;
    session->setLoadWait(0.2);
    HsOptions options;
    options.programs = {{*parseTime("0.1"), 1}, {*parseTime("0.5"), kStuckProgram}};
    HsSchedule schedule;
    ASSERT_TRUE(buildSchedule(options, 44100.0, 44100, session->parameters(), schedule, &error)) << error;
    HsAudio rendered;
    std::int64_t reached = 0;
    EXPECT_FALSE(session->render(source, 44100, 512, options.transport, schedule, rendered,
                                 [&](std::int64_t done, std::int64_t) { reached = done; }, &error));
    EXPECT_EQ(error, "the plug-in was still loading program 127 (sent at 0.500 s) after 0.2 s; "
                     "the offline render stops here");
    // The render went on up to the stuck change, which begins its own block.
    EXPECT_EQ(reached, 22050);
    // Live, nothing waits.
    session->setRealtime(true);
    HsAudio shortInput = ramp(2048, 2);
    EXPECT_TRUE(session->render(shortInput, 2048, 512, options.transport, HsSchedule{}, rendered, nullptr, &error))
        << error;
}

TEST_F(HsRunTest, AProgramChangeToAProgramThePlugInLacksIsNamedOnStandardError) {
    ASSERT_EQ(hostsim({input, output, "--quiet", "--program", "0.25,1", "--program", "0.5,5"}), kExitOk)
        << err.str();
    EXPECT_EQ(err.str(), "hostsim: warning: --program 0.5,5: the plug-in has no program 5 (its MIDI program bank "
                         "holds programs 0 to 1); the change loads nothing\n");
}
