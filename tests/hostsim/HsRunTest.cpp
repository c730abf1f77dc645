// hostsim runs from command line to files, through the fake effect's bundle
// loaded with dlopen: clear errors with their exit codes for bad files and
// arguments, exact renders with parameters and sample-exact automation, host
// states that survive a round trip byte for byte, and progress on long renders.
#include "HsAudioFile.h"
#include "HsCodedAudio.h"
#include "HsRun.h"
#include "HsSession.h"
#include "KxTestHome.h"

#include "host/AAXHostState.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

using namespace hostsim;

namespace {

const std::string kFakeBundle = KX_FAKE_AAX_BUNDLE;
// The fake's program that never finishes loading.
constexpr int kStuckProgram = 127;
// The line every usage error ends with.
const std::string kSeeHelp = "run hostsim --help for the options\n";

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
        args.insert(args.begin(), {"--plugin", kFakeBundle});
        return hostsimAsWritten(args, "");
    }

    // hostsim with the command line as written, the fake's bundle its default.
    int hostsimAsWritten(const std::vector<std::string>& args, const std::string& defaultBundle = kFakeBundle) {
        out.str("");
        err.str("");
        return run(args, defaultBundle, nullptr, out, err);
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
        {{input, output, "--auto", "Gain@1.5s=0.5"}, kExitBadUsage,
         "--auto: time 1.5s lies past the end of the render, which ends at 1.000 s"},
        {{input, output, "--auto", "Loudness@0=0.5"}, kExitBadUsage,
         "--auto: the effect has no parameter 'Loudness' (see --list-params)"},
        {{input, output, "--note", "3b,60"}, kExitBadUsage,
         "--note: time 3b lies past the end of the render, which ends at 1.000 s"},
        {{input, output, "--note", "1s,60"}, kExitBadUsage,
         "--note: time 1s is where the render ends (1.000 s): nothing is left to play there; give a time before it"},
        {{input, output, "--program", "44100smp,1"}, kExitBadUsage,
         "--program: time 44100smp is where the render ends (1.000 s): nothing is left to play there; give a time "
         "before it"},
        {{input, output, "--state", homeFile("junk.axhs")}, kExitFailed,
         homeFile("junk.axhs") + " is not a saved host state; a preset loads through --preset"},
        {{input, output, "--state", homeFile("other.axhs")}, kExitFailed,
         homeFile("other.axhs") + " is the state of another effect (com.example.aax.Other)"},
        {{input, output, "--state", homeFile("none.axhs")}, kExitFailed,
         "--state: no such file: " + homeFile("none.axhs")},
        {{input, output, "--preset", homeFile("bad.kxe")}, kExitFailed,
         "--preset: " + homeFile("bad.kxe") + " is a damaged preset: the plug-in refused it (result -20008)"},
        {{input, homeFile("out.mp3")}, kExitBadUsage,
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
    EXPECT_EQ(err.str(), "hostsim: --plugin: no plug-in library at " + homeFile("Nothing.aaxplugin") + "\n");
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
    // The host's bypass reads as a button would; the list says which text is which.
    EXPECT_NE(text.find("Master Bypass is the host's bypass: it reads bypass while the plug-in processes (0) and on "
                        "while it is bypassed (1)\n"),
              std::string::npos)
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
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{}, homeFile("no/such/folder/out.wav"), kExitFailed,
         "cannot write " + homeFile("no/such/folder/out.wav") + ": no such folder " + homeFile("no/such/folder")},
        {{}, homeFile("folder.wav"), kExitFailed, "cannot write " + homeFile("folder.wav") + ": it is a folder"},
        {{"--bits", "32f"}, homeFile("out.flac"), kExitBadUsage,
         "FLAC holds no 32-bit float samples: " + homeFile("out.flac") + " (use --bits 16 or 24)"},
        {{"--plot", homeFile("none/plot.png")}, output, kExitFailed,
         "--plot: cannot write " + homeFile("none/plot.png") + ": no such folder " + homeFile("none")},
        {{"--save-state", homeFile("none/s.axhs")}, output, kExitFailed,
         "--save-state: cannot write " + homeFile("none/s.axhs") + ": no such folder " + homeFile("none")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {input, c.output};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(hostsim(args), c.code) << c.output;
        EXPECT_EQ(err.str(), "hostsim: " + c.message + "\n" + (c.code == kExitBadUsage ? kSeeHelp : ""));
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
        EXPECT_EQ(err.str(), "hostsim: " + same + " is the input file itself; write the render to another file\n" +
                                 kSeeHelp);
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
        EXPECT_EQ(err.str(),
                  "hostsim: " + c.message + " name the same file; give each output a file of its own\n" + kSeeHelp);
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_FALSE(std::filesystem::exists(png));
    }
    EXPECT_EQ(hostsim({input, output, "--preset", homeFile("p.kxe"), "--plot", homeFile("sub/../p.kxe")}),
              kExitBadUsage);
    EXPECT_EQ(err.str(),
              "hostsim: --plot " + homeFile("sub/../p.kxe") + " is the file of --preset; choose another name\n" + kSeeHelp);
    std::ifstream kept(made);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home()), std::filesystem::directory_iterator()), 5)
        << "in.wav, sub, made.png, hard.png, p.kxe and nothing else";
}

// Cut and damaged inputs of each kind render the frames they hold, as far as their
// decoder gives them, and the run says so, with the frames read (HsAudioFileTest has every
// coding and fault). The render reads in blocks of its own, and still meets a damaged
// FLAC file's decoder where counting its frames did: it gives up at a fault according
// to where its reads of the file fall.
TEST_F(HsRunTest, ACutOrDamagedInputRendersWhatItsDecoderGivesAndSaysSo) {
    struct Case {
        std::string path;
        std::function<void(const std::string& path)> make;
        std::string warning; // after the path
        std::size_t frames;
    };
    const Case cases[] = {
        // 44100 stereo float frames of 8 bytes; the last 34100 cut off.
        {input,
         [](const std::string& path) {
             std::filesystem::resize_file(path, std::filesystem::file_size(path) - 34100 * 8);
         },
         " is shorter than its header claims: 10000 of its 44100 frames were read, and only those are rendered", 10000},
        {homeFile("ima.wav"),
         [](const std::string& path) {
             ASSERT_TRUE(hstest::writeCodedFile(path, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 44100, 2, 44100));
             hstest::cutFile(path, 0.5);
         },
         " is shorter than its header claims: 22451 of its 44902 frames were read, and only those are rendered",
         22451},
        {homeFile("tagged.flac"),
         [](const std::string& path) {
             ASSERT_TRUE(hstest::writeCodedFile(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 44100));
             hstest::prependId3Tag(path);
             hstest::cutFile(path, 0.5);
         },
         " is cut short or damaged (flac decoder lost sync): 20480 of its 44100 frames were read, and only those "
         "are rendered",
         20480},
        // Cut inside one of its frames.
        {homeFile("cut.flac"),
         [](const std::string& path) {
             ASSERT_TRUE(writeAudioFile(path, ramp(100000, 2), nullptr));
             hstest::cutFile(path, 0.5);
         },
         " is cut short or damaged (flac decoder lost sync): 49152 of its 100000 frames were read, and only those "
         "are rendered",
         49152},
        // Damaged inside: the decoder stops there, or goes on past it.
        {homeFile("stops.flac"),
         [](const std::string& path) {
             ASSERT_TRUE(hstest::writeToneFlac(path, 0.01f));
             hstest::zeroBytes(path, 20000, 40);
         },
         " is damaged (flac decoder lost sync): 12288 of its 132300 frames were read, and only those are rendered",
         12288},
        {homeFile("goes-on.flac"),
         [](const std::string& path) {
             ASSERT_TRUE(hstest::writeToneFlac(path, 0.0f));
             hstest::zeroBytes(path, 5000, 40);
         },
         " is damaged (flac decoder lost sync): 132300 of its 132300 frames were read", 132300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        c.make(c.path);
        ASSERT_EQ(hostsim({c.path, output, "--block", "1000"}), kExitOk) << err.str();
        EXPECT_EQ(err.str(), "hostsim: warning: " + c.path + c.warning + "\n");
        EXPECT_EQ(readOutput().frames(), c.frames);
    }
}

// A WAV coded in blocks renders the frames its fact chunk states where they end in its
// last block, not the padding its decoder gives to fill that block, and says nothing of
// it: GSM 6.10 (libsndfile's decoder gives 24320 for 24000), also where the data's size
// counts its pad byte as sox writes it (a 76th block of one byte), IMA ADPCM stating its
// frames as other writers do (132665 decoded), MS ADPCM (132340). libsndfile's own stereo
// IMA file states half its frames: its blocks' frames are rendered. A cut file is still
// named as cut, also one cut inside its last block (libsndfile decodes no block it holds
// only a part of).
TEST_F(HsRunTest, AWavCodedInBlocksRendersTheFramesItsFactChunkStates) {
    constexpr int kWav = SF_FORMAT_WAV;
    struct Case {
        const char* name;
        int format;
        int rate;
        std::int64_t written;
        std::function<void(const std::string& path)> change;
        std::size_t frames;
        std::string warning; // after the path
    };
    const auto none = [](const std::string&) {};
    const Case cases[] = {
        {"gsm.wav", kWav | SF_FORMAT_GSM610, 8000, 24000, none, 24000, ""},
        {"gsm-pad.wav", kWav | SF_FORMAT_GSM610, 8000, 24000,
         [](const std::string& path) { ASSERT_TRUE(hstest::setWavWord(path, "data", -4, 4876)); }, 24000, ""},
        {"ima.wav", kWav | SF_FORMAT_IMA_ADPCM, 44100, 132300,
         [](const std::string& path) { ASSERT_TRUE(hstest::setWavWord(path, "fact", 0, 132300)); }, 132300, ""},
        {"ms.wav", kWav | SF_FORMAT_MS_ADPCM, 44100, 132300, none, 132300, ""},
        {"ima-libsndfile.wav", kWav | SF_FORMAT_IMA_ADPCM, 44100, 132300, none, 132665, ""},
        {"ms-cut.wav", kWav | SF_FORMAT_MS_ADPCM, 44100, 132300,
         [](const std::string& path) { hstest::cutFile(path, 0.5); }, 65152,
         " is shorter than its header claims: 65152 of its 132300 frames were read, and only those are rendered\n"},
        {"ms-cut-in-last-block.wav", kWav | SF_FORMAT_MS_ADPCM, 44100, 132300,
         [](const std::string& path) {
             std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);
         },
         130304,
         " is shorter than its header claims: 130304 of its 132300 frames were read, and only those are rendered\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = homeFile(c.name);
        const int channels = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_GSM610 ? 1 : 2;
        ASSERT_TRUE(hstest::writeCodedFile(path, c.format, c.rate, channels, c.written));
        c.change(path);
        ASSERT_EQ(hostsim({path, output}), kExitOk) << err.str();
        EXPECT_EQ(err.str(), c.warning.empty() ? "" : "hostsim: warning: " + path + c.warning);
        EXPECT_EQ(readOutput().frames(), c.frames);
    }
}

// The line that names the output and the warning tell one count: a float file keeps every
// sample and counts those beyond full scale; an integer file counts those it could not hold,
// whose nearest step lies past its largest (full scale itself among them, a step short of
// 1 being the largest), each held at full scale. The render (at the fake's gain of one)
// passes the samples as they are.
TEST_F(HsRunTest, SamplesTheFileCouldNotHoldAreCountedOnceInBothLines) {
    const std::vector<float> seven = {1.0f, 0.99999994f, 0.99999f, -1.0f, -1.000001f, -1.00001f, 1.00001f};
    struct Case {
        const char* what;
        std::vector<float> samples;
        const char* bits;
        std::uintmax_t bytesPerSample;
        const char* format;
        std::uint64_t count;
    };
    const Case cases[] = {
        {"seven", seven, "16", 2, "16-bit", 4},  // 1.0, 0.99999994, 0.99999 and 1.00001
        {"seven", seven, "24", 3, "24-bit", 5},  // 1.0, 0.99999994 and the three beyond full scale
        {"seven", seven, "32f", 4, "32-bit float", 3},
        {"full scale", {1.0f, -1.0f}, "16", 2, "16-bit", 1},
        {"full scale", {1.0f, -1.0f}, "24", 3, "24-bit", 1},
        {"full scale", {1.0f, -1.0f}, "32f", 4, "32-bit float", 0},
        {"half steps below full scale", {static_cast<float>(1.0 - 1.5 / 32768.0), -1.0f}, "16", 2, "16-bit", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " in " + c.format);
        HsAudio audio;
        audio.channels = {std::vector<float>(1000, 0.0f)};
        std::copy(c.samples.begin(), c.samples.end(), audio.channels[0].begin() + 500);
        std::string error;
        ASSERT_TRUE(writeAudioFile(input, audio, &error)) << error;
        const std::string path = homeFile(std::string("out") + c.bits + ".wav");
        ASSERT_EQ(hostsim({input, path, "--bits", c.bits}), kExitOk) << err.str();
        const bool floats = c.bytesPerSample == 4;
        const std::string count = std::to_string(c.count);
        EXPECT_NE(out.str().find(std::string(c.format) + "); peak +0.00 dBFS, " +
                                 count + (floats ? " samples beyond full scale\n" : " samples clipped\n")),
                  std::string::npos)
            << out.str();
        const std::string warning =
            c.count == 0 ? std::string()
            : floats     ? "hostsim: warning: " + count +
                           " samples lie beyond full scale (peak +0.00 dBFS); the float file keeps them, a fixed-point "
                           "copy would clip\n"
                         : "hostsim: warning: " + count + " samples clipped (peak +0.00 dBFS): their nearest " +
                           c.format + " steps lie past full scale, and the file holds its full scale in their place\n";
        EXPECT_EQ(err.str(), warning);
        // The data: 1000 frames of one channel after the header.
        const auto size = std::filesystem::file_size(path);
        EXPECT_GE(size, 1000 * c.bytesPerSample);
        EXPECT_LT(size, 1000 * c.bytesPerSample + 200);
    }
}

// The 16- and 24-bit WAV, AIFF and FLAC files of one render hold the same samples:
// each the nearest step of the float render (a half step away from zero), or, where
// that step lies past full scale, the step at full scale; a NaN as silence. The count
// of samples clipped is the count of those held at full scale. The render (at the
// fake's gain of one) passes a sweep past full scale, half steps of each depth and a
// NaN.
TEST_F(HsRunTest, IntegerFilesOfOneRenderHoldTheNearestStepOfItsFloatSamplesInEveryFormat) {
    HsAudio source;
    source.channels.assign(2, std::vector<float>(6000));
    for (std::size_t i = 0; i < 6000; ++i) {
        source.channels[0][i] = static_cast<float>(1.25 * std::sin(static_cast<double>(i) * 0.01));
        const double halfSteps = static_cast<double>(i % 100) - 49.5;
        source.channels[1][i] = static_cast<float>(halfSteps / (i % 2 == 0 ? 32768.0 : 8388608.0));
    }
    source.channels[1][10] = std::numeric_limits<float>::quiet_NaN();
    source.channels[1][11] = 1.0f;
    source.channels[1][12] = -1.0f;
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, source, &error)) << error;
    ASSERT_EQ(hostsim({input, output, "--quiet"}), kExitOk) << err.str();
    const HsAudio rendered = readOutput();
    ASSERT_EQ(rendered.frames(), 6000u);
    for (const int depth : {16, 24}) {
        const double full = std::ldexp(1.0, depth - 1);
        std::uint64_t clipped = 0;
        std::vector<std::vector<float>> first;
        for (const char* extension : {".wav", ".aiff", ".flac"}) {
            const std::string path = homeFile("out" + std::to_string(depth) + extension);
            const std::string name = path + " " + std::to_string(depth) + "-bit";
            ASSERT_EQ(hostsim({input, path, "--bits", std::to_string(depth)}), kExitOk) << err.str();
            HsAudio back;
            ASSERT_TRUE(readAudioFile(path, back, &error)) << error;
            ASSERT_EQ(back.frames(), 6000u) << name;
            std::uint64_t heldAtFullScale = 0;
            for (std::size_t c = 0; c < 2; ++c) {
                for (std::size_t i = 0; i < 6000; ++i) {
                    const double x = static_cast<double>(rendered.channels[c][i]) * full;
                    const double step = static_cast<double>(back.channels[c][i]) * full;
                    ASSERT_EQ(step, std::floor(step)) << name << " " << c << ":" << i;
                    if (std::isnan(x)) {
                        EXPECT_EQ(step, 0.0) << name << " " << c << ":" << i;
                        continue;
                    }
                    const double off = std::fabs(step - x);
                    if (x >= full - 0.5 || x < -full - 0.5) {
                        // The nearest step lies past full scale.
                        EXPECT_EQ(step, x > 0 ? full - 1.0 : -full) << name << " " << c << ":" << i << " " << x;
                        ++heldAtFullScale;
                    } else if (off == 0.5) {
                        EXPECT_GT(std::fabs(step), std::fabs(x)) << name << " " << c << ":" << i << " " << x;
                    } else {
                        EXPECT_LT(off, 0.5) << name << " " << c << ":" << i << " " << x;
                    }
                }
            }
            EXPECT_GT(heldAtFullScale, 1000u) << name;
            EXPECT_NE(out.str().find(", " + std::to_string(heldAtFullScale) + " samples clipped\n"), std::string::npos)
                << out.str();
            if (first.empty()) {
                first = back.channels;
                clipped = heldAtFullScale;
            } else {
                EXPECT_EQ(back.channels, first) << name;
                EXPECT_EQ(heldAtFullScale, clipped) << name;
            }
        }
    }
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
    EXPECT_EQ(err.str(), "hostsim: --auto: the ramp of gain from 0.5 to 0.25 ends before it starts\n" + kSeeHelp);
}

// A time at the render's end is one rule for a picture, a window event and an automation
// point: each acts there after the last block. A ramp to the end plays up to its point
// before the end, and the state saved after the render holds its end value; a note or a
// program change there would play nothing and is refused, as is any time past the end
// (BadFilesAndArgumentsGiveOneClearLineAndTheirExitCode).
TEST_F(HsRunTest, AnAutomationPointAtTheRendersEndActsAfterItsLastBlock) {
    const std::string state = homeFile("end.axhs");
    // Points at frames 44056 (0), 44088 (32/44 of the way) and 44100, the render's end (0.5).
    ASSERT_EQ(hostsim({input, output, "--quiet", "--auto", "gain@0.999s=0..1s=0.5", "--save-state", state}), kExitOk)
        << err.str();
    const HsAudio source = ramp(44100, 2);
    const HsAudio rendered = readOutput();
    EXPECT_FLOAT_EQ(rendered.channels[0][44099], source.channels[0][44099] * static_cast<float>(32.0 / 44.0 * 0.5));
    ASSERT_EQ(hostsim({"--list-params", "--state", state}), kExitOk) << err.str();
    EXPECT_NE(out.str().find("#1    gain           Gain                50.00%"), std::string::npos) << out.str();
    // A point of its own there, after a ramp that ends before it.
    ASSERT_EQ(hostsim({input, output, "--quiet", "--auto", "gain@0=0..0.5s=1", "--auto", "Gain@1s=0.25",
                       "--save-state", state}),
              kExitOk)
        << err.str();
    EXPECT_EQ(readOutput().channels[0][44099], source.channels[0][44099]);
    ASSERT_EQ(hostsim({"--list-params", "--state", state}), kExitOk) << err.str();
    EXPECT_NE(out.str().find("#1    gain           Gain                25.00%"), std::string::npos) << out.str();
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

namespace {

// The names of everything in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Every file the run reads (the input, a preset, a state) against every file it writes
// (the render, the plot, the window, the state), named directly and through a link: the
// run is refused before anything is rendered, and no file is written or changed.
TEST_F(HsRunTest, EveryInputAndOutputNamingOneFileAreRefusedWithNothingWritten) {
    std::string error;
    ASSERT_EQ(hostsim({input, output, "--quiet", "--save-state", homeFile("s.axhs")}), kExitOk) << err.str();
    std::filesystem::remove(output);
    ASSERT_TRUE(writeFileBytes(homeFile("p.kxe"), {'F', 'A', 'K', 'E', 0, 0, 0, 63, 0, 0, 0, 0}, &error)) << error;
    struct Input {
        std::vector<std::string> args; // what names it
        std::string path;
        std::string described;          // how the refusal names it
    };
    const Input inputs[] = {
        {{}, input, ""},
        {{"--preset", homeFile("p.kxe")}, homeFile("p.kxe"), "--preset"},
        {{"--state", homeFile("s.axhs")}, homeFile("s.axhs"), "--state"},
    };
    const std::vector<std::string> outputs = {"OUTPUT", "--plot", "--editor", "--save-state"};
    const auto before = namesIn(home());
    std::vector<unsigned char> bytesBefore[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(readFileBytes(inputs[i].path, 1 << 24, bytesBefore[i], &error));
    for (const Input& in : inputs) {
        for (const std::string& option : outputs) {
            for (const bool throughLink : {false, true}) {
                SCOPED_TRACE(in.path + " as " + option + (throughLink ? " through a link" : ""));
                const std::string link = homeFile("link");
                std::filesystem::remove(link);
                if (throughLink) std::filesystem::create_symlink(in.path, link);
                const std::string named = throughLink ? link : in.path;
                std::vector<std::string> args = {input, option == "OUTPUT" ? named : output};
                args.insert(args.end(), in.args.begin(), in.args.end());
                if (option != "OUTPUT") args.insert(args.end(), {option, named});
                EXPECT_EQ(hostsim(args), kExitBadUsage);
                const std::string written = option == "OUTPUT" ? "the output " + named : option + " " + named;
                const std::string expected =
                    in.described.empty()
                        ? (option == "OUTPUT" ? named + " is the input file itself; write the render to another file"
                                              : option + " " + named + " is the input file itself; choose another name")
                        : written + " is the file of " + in.described + "; choose another name";
                EXPECT_EQ(err.str(), "hostsim: " + expected + "\n" + kSeeHelp);
                EXPECT_EQ(out.str(), "");
                if (throughLink) std::filesystem::remove(link);
            }
        }
    }
    // An output inside the plug-in's own bundle is refused likewise.
    EXPECT_EQ(hostsim({input, output, "--plot", kFakeBundle + "/Contents/plot.png"}), kExitBadUsage);
    EXPECT_EQ(err.str(), "hostsim: --plot " + kFakeBundle + "/Contents/plot.png lies in the plug-in " + kFakeBundle +
                             "; choose another name\n" + kSeeHelp);
    EXPECT_FALSE(std::filesystem::exists(kFakeBundle + "/Contents/plot.png"));
    EXPECT_EQ(namesIn(home()), before);
    for (int i = 0; i < 3; ++i) {
        std::vector<unsigned char> after;
        ASSERT_TRUE(readFileBytes(inputs[i].path, 1 << 24, after, &error));
        EXPECT_EQ(after, bytesBefore[i]) << inputs[i].path;
    }
}

// One rule for every output: one that is a symbolic link is written through (the file
// it leads to gets the new content, the link stays); one whose extension does not say
// what is written is refused with the extension that does, and nothing is written.
TEST_F(HsRunTest, EveryOutputIsWrittenThroughALinkAndMustCarryTheExtensionOfWhatItHolds) {
    struct Output {
        std::string option; // empty: the render
        std::string name;
        std::string magic;  // the first bytes of what is written
    };
    const Output outputs[] = {
        {"", "render.wav", "RIFF"},
        {"--plot", "plot.png", "\x89PNG"},
        {"--editor", "window.png", "\x89PNG"},
        {"--save-state", "state.axhs", ""},
    };
    std::filesystem::create_directories(homeFile("real"));
    std::vector<std::string> args = {input};
    for (const Output& o : outputs) {
        const std::string target = homeFile("real/" + o.name), link = homeFile(o.name);
        std::ofstream(target) << "old";
        std::filesystem::create_symlink(target, link);
        if (o.option.empty()) {
            args.push_back(link);
        } else {
            args.insert(args.end(), {o.option, link});
        }
    }
    args.push_back("--quiet");
    ASSERT_EQ(hostsim(args), kExitOk) << err.str();
    for (const Output& o : outputs) {
        SCOPED_TRACE(o.name);
        const std::string target = homeFile("real/" + o.name), link = homeFile(o.name);
        ASSERT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), target);
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(readFileBytes(target, 1 << 24, bytes, &error)) << error;
        EXPECT_GT(bytes.size(), 3u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(o.magic.size())), o.magic);
    }
    AAXHostState state;
    std::vector<unsigned char> saved;
    std::string error;
    ASSERT_TRUE(readFileBytes(homeFile("real/state.axhs"), 1 << 24, saved, &error));
    EXPECT_TRUE(AAXHostState::Decode(saved.data(), saved.size(), state, &error)) << error;
    // A link to a file not yet made makes that file.
    std::filesystem::create_symlink(homeFile("real/new.wav"), homeFile("new.wav"));
    ASSERT_EQ(hostsim({input, homeFile("new.wav"), "--quiet"}), kExitOk) << err.str();
    EXPECT_TRUE(std::filesystem::is_symlink(homeFile("new.wav")));
    EXPECT_TRUE(std::filesystem::is_regular_file(homeFile("real/new.wav")));

    struct Wrong {
        std::vector<std::string> args;
        std::string message;
    };
    const Wrong wrongs[] = {
        {{homeFile("out.mp3")}, "cannot tell the format of " + homeFile("out.mp3") + " (use .wav, .aif, .aiff or .flac)"},
        {{output, "--plot", homeFile("out.jpg")},
         "--plot " + homeFile("out.jpg") + ": hostsim writes a PNG picture there; give it the extension .png"},
        {{output, "--editor", homeFile("x.jpg@0.5s")},
         "--editor " + homeFile("x.jpg") + ": hostsim writes a PNG picture there; give it the extension .png"},
        {{output, "--save-state", homeFile("s.txt")},
         "--save-state " + homeFile("s.txt") + ": hostsim writes a host state there; give it the extension .axhs"},
    };
    const auto before = namesIn(home());
    for (const Wrong& w : wrongs) {
        std::vector<std::string> wrongArgs = {input};
        wrongArgs.insert(wrongArgs.end(), w.args.begin(), w.args.end());
        EXPECT_EQ(hostsim(wrongArgs), kExitBadUsage) << w.message;
        EXPECT_EQ(err.str(), "hostsim: " + w.message + "\n" + kSeeHelp);
    }
    EXPECT_EQ(namesIn(home()), before);
    // The extension says what a file holds in any case.
    const std::vector<std::string> shouting = {homeFile("OUT.WAV"), "--plot", homeFile("Plot.PNG"), "--editor",
                                               homeFile("Window.Png"), "--save-state", homeFile("S.AXHS")};
    std::vector<std::string> shoutingArgs = {input, "--quiet"};
    shoutingArgs.insert(shoutingArgs.end(), shouting.begin(), shouting.end());
    ASSERT_EQ(hostsim(shoutingArgs), kExitOk) << err.str();
    for (const char* name : {"OUT.WAV", "Plot.PNG", "Window.Png", "S.AXHS"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(homeFile(name))) << name;
    }
}

// Each message names the fault and the way out in one line; a command line that was wrong
// (exit code 2) adds where the options are told, and only it does.
TEST_F(HsRunTest, EachMessageNamesItsFaultAndOnlyUsageErrorsPointToTheHelp) {
    std::string error;
    // A WAV whose header gives a sample rate of 0 (bytes 24 to 27 of the format chunk).
    std::vector<unsigned char> wav;
    ASSERT_TRUE(readFileBytes(input, 1 << 24, wav, &error)) << error;
    std::fill(wav.begin() + 24, wav.begin() + 28, 0);
    ASSERT_TRUE(writeFileBytes(homeFile("rate0.wav"), wav, &error)) << error;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{input, output, "--wheel", "10,10,0"}, kExitBadUsage,
         "--wheel: the delta 0 is not a turn: a turn is -100 to 100, and not 0"},
        {{input, output, "--plugin", input}, kExitFailed,
         "--plugin: " + input + " is not a plug-in bundle (a folder NAME.aaxplugin that holds Contents/x86_64-linux/NAME.so)"},
        {{homeFile("rate0.wav"), output}, kExitFailed,
         "cannot read " + homeFile("rate0.wav") + ": its header gives a sample rate of 0"},
        {{input, output, "--rate", "44100.5"}, kExitBadUsage, "--rate: 44100.5 is not a whole number of hertz"},
        {{input, output, "--scale", "2"}, kExitBadUsage,
         "--scale sets the scale the editor is drawn at: give it with --editor"},
        {{"--list-params", "--tempo", "100"}, kExitBadUsage,
         "--list-params renders nothing: --tempo has no use with it (it takes --preset, --state, --zone, "
         "--loop-bar, --steps-per-beat, --param, --rate, --plugin and --quiet)"},
        {{"--list-params", "--stopped"}, kExitBadUsage,
         "--list-params renders nothing: --stopped has no use with it (it takes --preset, --state, --zone, "
         "--loop-bar, --steps-per-beat, --param, --rate, --plugin and --quiet)"},
        {{input, output, "--param", "Volume=0.5"}, kExitBadUsage,
         "--param: the effect has no parameter 'Volume' (see --list-params)"},
        {{homeFile("missing.wav"), output}, kExitFailed, "no such file: " + homeFile("missing.wav")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // --plugin comes first in every run of this suite; the last one given counts.
        EXPECT_EQ(hostsim(args), c.code) << c.message;
        EXPECT_EQ(err.str(), "hostsim: " + c.message + "\n" + (c.code == kExitBadUsage ? kSeeHelp : ""));
        EXPECT_FALSE(std::filesystem::exists(output)) << c.message;
    }
    // --list-params lists the parameters as --preset, --state and --param leave them.
    ASSERT_EQ(hostsim({"--list-params", "--param", "gain=0.25"}), kExitOk) << err.str();
    EXPECT_NE(out.str().find("#1    gain           Gain                25.00%"), std::string::npos) << out.str();
    ASSERT_EQ(hostsim({input, output, "--quiet", "--param", "mute=1", "--save-state", homeFile("muted.axhs")}),
              kExitOk);
    ASSERT_EQ(hostsim({"--list-params", "--state", homeFile("muted.axhs")}), kExitOk) << err.str();
    EXPECT_NE(out.str().find("#2    mute           Mute                On"), std::string::npos) << out.str();
}

// A place on the transport beyond the farthest one the plug-in follows step for step
// (500,000,000 quarter notes) is refused as a usage error naming the range, before
// anything is rendered or written, however it is written, and so is a render that
// would run on past it; a render that ends on it is made.
TEST_F(HsRunTest, PositionsBeyondTheFarthestThePlugInFollowsAreRefusedWithNothingWritten) {
    const std::string range = " is outside the positions hostsim plays, 0 to 500000000 quarter notes";
    // The render is one second, two quarter notes at 120 BPM.
    const auto runsPast = [](const std::string& from, const std::string& to) {
        return "--start: the render runs on from " + from + " to " + to +
               " quarter notes, past 500000000, the farthest position hostsim plays";
    };
    const std::string plot = homeFile("p.png");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--start", "1e19"}, "--start: 1e19" + range},
        {{"--start", "1e300", "--plot", plot}, "--start: 1e300" + range},
        {{"--start", "500000000.5"}, "--start: 500000000.5" + range},
        {{"--start", "1e19s"}, "--start: 1e19s" + range},
        // Samples wait for the rate, here the input's: 44100 of them past the farthest.
        {{"--start", "1e30smp", "--plot", plot}, "--start: 1e30smp" + range},
        {{"--start", "11025000044100smp"}, "--start: 11025000044100smp" + range},
        {{"--loop", "0:1e19"}, "--loop: 1e19" + range},
        {{"--loop", "1e19b:2e19b", "--plot", plot}, "--loop: 1e19b" + range},
        {{"--loop", "500000000:500000001"}, "--loop: 500000001" + range},
        {{"--start", "500000000", "--plot", plot}, runsPast("500000000", "500000002")},
        {{"--start", "499999999"}, runsPast("499999999", "500000001")},
        {{"--start", "499999998.5", "--plot", plot}, runsPast("499999998.5", "500000000.5")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {input, output};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A far render that went ahead would go on to plot a ruler of untold steps: stop at the first.
        ASSERT_EQ(hostsim(args), kExitBadUsage) << c.message;
        EXPECT_EQ(err.str(), "hostsim: " + c.message + "\n" + kSeeHelp);
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(std::filesystem::exists(output)) << c.message;
        EXPECT_FALSE(std::filesystem::exists(plot)) << c.message;
    }
    for (const std::vector<std::string>& within :
         {std::vector<std::string>{"--start", "499999998"}, {"--start", "500000000", "--loop", "0:500000000"},
          {"--start", "499999999", "--loop", "499999999:500000000"}, {"--start", "500000000", "--stopped"}}) {
        std::vector<std::string> args = {input, output, "--quiet", "--plot", plot};
        args.insert(args.end(), within.begin(), within.end());
        EXPECT_EQ(hostsim(args), kExitOk) << ::testing::PrintToString(within) << err.str();
    }
}

namespace {

// `source` as a WAV whose header gives `rate` (the format chunk's rate field only).
void writeWavAtRate(const std::string& source, const std::string& path, std::uint32_t rate) {
    std::vector<unsigned char> wav;
    std::string error;
    ASSERT_TRUE(readFileBytes(source, 1 << 24, wav, &error)) << error;
    for (int i = 0; i < 4; ++i) {
        wav[static_cast<std::size_t>(24 + i)] = static_cast<unsigned char>(rate >> (8 * i));
    }
    ASSERT_TRUE(writeFileBytes(path, wav, &error)) << error;
}

} // namespace

// A file's own rate outside the rates hostsim renders at is refused as --rate would be,
// naming the file and its rate; --rate in range renders its samples at that rate, except
// for a rate above what libsndfile opens, which is refused with or without --rate and
// says so.
TEST_F(HsRunTest, AFileAtARateOutsideTheRenderRatesIsRefusedByNameUnlessRateGivesOne) {
    const std::string range = " Hz, outside 1000 to 768000 Hz";
    const std::string wayOut = "; --rate renders its samples at a rate in that range";
    const std::string unreadable = "; libsndfile opens no file above 2147483647 Hz, so it cannot be read even with "
                                   "--rate";
    struct Case {
        std::uint32_t rate;
        bool readable; // by the reader, so that --rate can render it
    };
    for (const Case c : {Case{1, true}, Case{999, true}, Case{800000, true}, Case{2147483647u, true},
                         Case{2147483648u, false}, Case{4000000000u, false}}) {
        const std::string rate = std::to_string(c.rate);
        const std::string path = homeFile("at" + rate + ".wav");
        writeWavAtRate(input, path, c.rate);
        EXPECT_EQ(hostsim({path, output}), kExitFailed) << rate;
        EXPECT_EQ(err.str(), "hostsim: " + path + " is at " + rate + range + (c.readable ? wayOut : unreadable) + "\n");
        EXPECT_FALSE(std::filesystem::exists(output)) << rate;
        EXPECT_EQ(hostsim({path, output, "--rate", "48000"}), c.readable ? kExitOk : kExitFailed) << err.str();
        if (c.readable) {
            EXPECT_EQ(out.str().rfind("note: " + path + " is at " + rate + " Hz; rendered at 48000 Hz without "
                                      "resampling\n", 0),
                      0u)
                << out.str();
            const HsAudio rendered = readOutput();
            EXPECT_EQ(rendered.sampleRate, 48000.0);
            EXPECT_EQ(rendered.frames(), 44100u);
            std::filesystem::remove(output);
        } else {
            EXPECT_EQ(err.str(), "hostsim: " + path + " is at " + rate + range + unreadable + "\n");
        }
    }
}

// The output rules and the files given to the wrong option, each with its own line
// and exit code, and nothing written: a name the command line got wrong is a usage
// error (2); a plug-in path that is no plug-in and a file of the other kind are
// faults of the files (1).
TEST_F(HsRunTest, EachOutputRuleAndMistakenFileGivesItsOwnLineAndExitCode) {
    std::string error;
    ASSERT_EQ(hostsim({input, homeFile("made.wav"), "--quiet", "--save-state", homeFile("s.axhs")}), kExitOk)
        << err.str();
    ASSERT_TRUE(writeFileBytes(homeFile("p.kxe"), {'F', 'A', 'K', 'E', 0, 0, 0, 63, 0, 0, 0, 0}, &error)) << error;
    const std::string bundleRule = " is not a plug-in bundle (a folder NAME.aaxplugin that holds "
                                   "Contents/x86_64-linux/NAME.so)";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{homeFile("out.mp3")}, kExitBadUsage,
         "cannot tell the format of " + homeFile("out.mp3") + " (use .wav, .aif, .aiff or .flac)"},
        {{output, "--plot", homeFile("p.jpg")}, kExitBadUsage,
         "--plot " + homeFile("p.jpg") + ": hostsim writes a PNG picture there; give it the extension .png"},
        {{output, "--save-state", homeFile("x.kxe")}, kExitBadUsage,
         "--save-state " + homeFile("x.kxe") + ": hostsim writes a host state there; give it the extension .axhs"},
        {{homeFile("out.flac"), "--bits", "32f"}, kExitBadUsage,
         "FLAC holds no 32-bit float samples: " + homeFile("out.flac") + " (use --bits 16 or 24)"},
        // The output lies in the folder given as the plug-in, which is no plug-in.
        {{output, "--plugin", home()}, kExitFailed, "--plugin: " + home() + bundleRule},
        {{output, "--loop", "0:8:9"}, kExitBadUsage, "--loop: '0:8:9' is not a loop like 0:8 (quarter notes)"},
        {{output, "--preset", homeFile("s.axhs")}, kExitFailed,
         homeFile("s.axhs") + " is a saved host state, not a preset; render with it through --state"},
        {{output, "--state", homeFile("p.kxe")}, kExitFailed,
         homeFile("p.kxe") + " is not a saved host state; a preset loads through --preset"},
        {{output, "--editor", homeFile("x.png@44101smp")}, kExitBadUsage,
         "--editor: time 44101smp lies past the end of the render, which ends at 1.000 s"},
        {{output, "--tail", "3601s"}, kExitBadUsage, "--tail: 3601s is outside 0 to 3600 s"},
        {{output, "--tail", "10000b", "--tempo", "120"}, kExitBadUsage, "--tail: 10000b is outside 0 to 3600 s"},
    };
    const auto before = namesIn(home());
    for (const Case& c : cases) {
        std::vector<std::string> args = {input};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(hostsim(args), c.code) << c.message;
        EXPECT_EQ(err.str(), "hostsim: " + c.message + "\n" + (c.code == kExitBadUsage ? kSeeHelp : ""));
        EXPECT_EQ(out.str(), "") << c.message;
    }
    EXPECT_EQ(namesIn(home()), before);
}

// --tail takes every form of a time that the other options take.
TEST_F(HsRunTest, TheTailTakesEveryFormOfATime) {
    struct Case {
        const char* tail;
        std::size_t frames;
    };
    for (const Case c : {Case{"2", 88200}, Case{"2s", 88200}, Case{"500ms", 22050}, Case{"1b", 22050},
                         Case{"12345smp", 12345}}) {
        ASSERT_EQ(hostsim({input, output, "--quiet", "--tail", c.tail}), kExitOk) << c.tail << err.str();
        EXPECT_EQ(readOutput().frames(), 44100u + c.frames) << c.tail;
    }
}

// The render's end is a time of the render: a picture there shows the window as the
// last block left it, before what runs after the render.
TEST_F(HsRunTest, APictureAtTheRendersEndIsTakenAfterItsLastBlock) {
    const std::string end = homeFile("end.png"), after = homeFile("after.png");
    ASSERT_EQ(hostsim({input, output, "--editor", end + "@1s", "--editor", after}), kExitOk) << err.str();
    EXPECT_NE(out.str().find("editor: " + end + " ("), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" pixels, at 1.000 s)\n"), std::string::npos) << out.str();
    std::vector<unsigned char> atEnd, afterwards;
    std::string error;
    ASSERT_TRUE(readFileBytes(end, 1 << 24, atEnd, &error)) << error;
    ASSERT_TRUE(readFileBytes(after, 1 << 24, afterwards, &error)) << error;
    EXPECT_EQ(atEnd, afterwards);
    EXPECT_EQ(hostsim({input, output, "--editor", end + "@1.001s"}), kExitBadUsage);
    EXPECT_EQ(err.str(), "hostsim: --editor: time 1.001s lies past the end of the render, which ends at 1.000 s\n" +
                             kSeeHelp);
}

// --quiet hides the progress and the lines naming what was written; a note, which says
// why a render is not what was asked, stays.
TEST_F(HsRunTest, AQuietRunKeepsItsNotes) {
    ASSERT_EQ(hostsim({input, output, "--quiet", "--rate", "48000", "--editor", homeFile("w.png")}), kExitOk)
        << err.str();
    EXPECT_EQ(out.str(), "note: " + input + " is at 44100 Hz; rendered at 48000 Hz without resampling\n");
    EXPECT_NE(usageText().find("--quiet                         no progress report, nor the lines naming what "
                               "was written;\n                                  the notes stay\n"),
              std::string::npos)
        << usageText();
}

// Every option that takes a path, and INPUT and OUTPUT, refuses an empty one, which would
// otherwise read as the option left out: one line naming it, and nothing written.
TEST_F(HsRunTest, AnEmptyPathIsRefusedByWhatTakesIt) {
    struct Case {
        std::vector<std::string> args;
        std::string named;
        std::string what = "file";
    };
    const Case cases[] = {
        {{input, output, "--plugin", ""}, "--plugin"},
        {{input, output, "--preset", ""}, "--preset"},
        {{input, output, "--state", ""}, "--state"},
        {{input, output, "--save-state", ""}, "--save-state"},
        {{input, output, "--plot", ""}, "--plot"},
        {{input, output, "--editor", ""}, "--editor"},
        {{"--show-preset", ""}, "--show-preset"},
        {{"--demo", "--out-dir", ""}, "--out-dir", "folder"},
        {{"", output}, "INPUT"},
        {{input, ""}, "OUTPUT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostsimAsWritten(c.args), kExitBadUsage) << c.named;
        EXPECT_EQ(err.str(), "hostsim: " + c.named + ": '' names no " + c.what + "\n" + kSeeHelp);
        EXPECT_EQ(out.str(), "") << c.named;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.named;
    }
}

// --demo, --show-preset and --list-params render no INPUT to OUTPUT: each names every
// option given that it has no use for, in the order written, in one line with what it
// takes.
TEST_F(HsRunTest, AModeNamesEveryOptionItHasNoUseForInOneLine) {
    const std::string demoTakes = " no use with it (it takes --out-dir, --plugin, --quiet, --editor and --scale)";
    const std::string listingTakes =
        " no use with it (it takes --preset, --state, --zone, --loop-bar, --steps-per-beat, --param, --rate, --plugin "
        "and --quiet)";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--demo", "--tempo", "90", "--zone", "Filter:1-4", "--plot", homeFile("p.png")},
         "--demo renders a loop of its own: --tempo, --zone and --plot have" + demoTakes},
        {{"--demo", "--quiet", "--stopped", "--out-dir", homeFile("d")},
         "--demo renders a loop of its own: --stopped has" + demoTakes},
        {{"--show-preset", homeFile("x.kxe"), "--zone", "Filter:1-4", "--tempo", "5"},
         "--show-preset prints what a preset holds: --zone and --tempo have no use with it (it takes no other option)"},
        {{"--demo", "--show-preset", homeFile("x.kxe"), "--plugin", kFakeBundle},
         "--show-preset prints what a preset holds: --demo and --plugin have no use with it (it takes no other "
         "option)"},
        {{"--list-params", "--tempo", "100", "--stopped", "--demo"},
         "--list-params renders nothing: --tempo, --stopped and --demo have" + listingTakes},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostsimAsWritten(c.args), kExitBadUsage) << c.message;
        EXPECT_EQ(err.str(), "hostsim: " + c.message + "\n" + kSeeHelp);
        EXPECT_EQ(out.str(), "") << c.message;
    }
    EXPECT_FALSE(std::filesystem::exists(homeFile("p.png")));
    EXPECT_FALSE(std::filesystem::exists(homeFile("d")));
}

// Every option a mode's refusal names is one it takes: given alone with it, none is refused
// for having no use there.
TEST_F(HsRunTest, EveryOptionAModesRefusalNamesIsTakenByIt) {
    // A value for each option that takes one, whether or not a mode takes the option.
    const std::map<std::string, std::string> values = {
        {"--preset", homeFile("p.kxe")},  {"--state", homeFile("s.axhs")}, {"--zone", "Filter:5-8"},
        {"--loop-bar", "1-16"},           {"--steps-per-beat", "4"},       {"--param", "gain=0.5"},
        {"--rate", "48000"},              {"--plugin", kFakeBundle},       {"--out-dir", homeFile("d")},
        {"--editor", homeFile("e.png")}, {"--scale", "2"},                {"--tempo", "100"},
        {"--block", "256"},               {"--tail", "1s"},                {"--bits", "24"},
        {"--plot", homeFile("p.png")},    {"--meter", "3/4"},              {"--start", "2"},
        {"--loop", "0:4"},                {"--note", "0,60"},              {"--program", "1s,1"},
        {"--auto", "gain@0s=0.5"},        {"--save-state", homeFile("o.axhs")}};
    for (const char* mode : {"--list-params", "--demo"}) {
        ASSERT_EQ(hostsimAsWritten({mode, "--tempo", "100"}), kExitBadUsage);
        const std::string refusal = err.str();
        const std::size_t from = refusal.find("(it takes ") + std::strlen("(it takes ");
        const std::string named = refusal.substr(from, refusal.find(')', from) - from);
        std::vector<std::string> options;
        for (std::size_t at = named.find("--"); at != std::string::npos; at = named.find("--", at + 2)) {
            options.push_back(named.substr(at, named.find_first_of(", ", at) - at));
        }
        EXPECT_GE(options.size(), 5u) << refusal;
        for (const std::string& option : options) {
            SCOPED_TRACE(std::string(mode) + " " + option);
            std::vector<std::string> args = {mode, option};
            if (values.count(option) != 0) {
                args.push_back(values.at(option));
            }
            hostsimAsWritten(args);
            EXPECT_EQ(err.str().find("no use with it"), std::string::npos) << err.str();
        }
    }
}

// A file option's fault names the option, and every path is named as it was written, not
// as the program resolved it.
TEST_F(HsRunTest, AFileFaultNamesItsOptionAndThePathAsWritten) {
    std::string error;
    ASSERT_EQ(hostsim({input, output, "--quiet", "--save-state", homeFile("s.axhs")}), kExitOk) << err.str();
    std::vector<unsigned char> state;
    ASSERT_TRUE(readFileBytes(homeFile("s.axhs"), 1 << 20, state, &error)) << error;
    state.resize(state.size() / 2);
    ASSERT_TRUE(writeFileBytes(homeFile("cut.axhs"), state, &error)) << error;
    std::filesystem::remove(output);
    const std::string missing = homeFile("none.kxe");
    const std::string noBundle = std::filesystem::relative(homeFile("Nothing.aaxplugin")).string();
    const std::string bundle = std::filesystem::relative(kFakeBundle).string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{input, output, "--preset", missing}, kExitFailed, "--preset: no such file: " + missing},
        {{input, output, "--preset", home()}, kExitFailed, "--preset: " + home() + " is not a file"},
        {{input, output, "--state", missing}, kExitFailed, "--state: no such file: " + missing},
        {{input, output, "--state", home()}, kExitFailed, "--state: " + home() + " is not a file"},
        {{input, output, "--state", homeFile("cut.axhs")}, kExitFailed,
         "--state: " + homeFile("cut.axhs") + " is a damaged host state: host state cut short"},
        {{input, output, "--plugin", noBundle}, kExitFailed, "--plugin: no plug-in library at " + noBundle},
        // The bundle is given whole; the output names it relative to here.
        {{input, bundle + "/o.wav"}, kExitBadUsage,
         "the output " + bundle + "/o.wav lies in the plug-in " + bundle + "; choose another name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostsim(c.args), c.code) << c.message;
        EXPECT_EQ(err.str(), "hostsim: " + c.message + "\n" + (c.code == kExitBadUsage ? kSeeHelp : ""));
        EXPECT_FALSE(std::filesystem::exists(output)) << c.message;
    }
}

// The messages of options that misled: each names the option and says what is wrong and
// how to mend it, with its exit code, and nothing is written.
TEST_F(HsRunTest, EachOptionsFaultNamesItAndSaysWhatIsWrongWithItsExitCode) {
    std::string error;
    // A bundle whose library is not a plug-in's: a shared library (libsndfile's, linked
    // where the bundle's library belongs) without the entry functions.
    Dl_info library{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&sf_version_string), &library), 0);
    const std::filesystem::path noEntry = homeFile("NoEntry.aaxplugin/Contents/x86_64-linux");
    std::filesystem::create_directories(noEntry);
    std::filesystem::create_symlink(library.dli_fname, noEntry / "NoEntry.so");
    const std::string noEntryBundle = homeFile("NoEntry.aaxplugin");
    // A host state and a preset of the fake, cut short.
    ASSERT_EQ(hostsim({input, homeFile("made.wav"), "--quiet", "--save-state", homeFile("s.axhs")}), kExitOk)
        << err.str();
    std::vector<unsigned char> state;
    ASSERT_TRUE(readFileBytes(homeFile("s.axhs"), 1 << 20, state, &error)) << error;
    state.resize(state.size() - 3);
    ASSERT_TRUE(writeFileBytes(homeFile("cut.axhs"), state, &error)) << error;
    ASSERT_TRUE(writeFileBytes(homeFile("cut.kxe"), {'F', 'A', 'K'}, &error)) << error;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{"--plugin", homeFile("None.aaxplugin")}, kExitFailed,
         "--plugin: no plug-in library at " + homeFile("None.aaxplugin")},
        {{"--plugin", noEntryBundle}, kExitFailed,
         "--plugin: " + noEntryBundle + "/Contents/x86_64-linux/NoEntry.so does not export ACFRegisterPlugin"},
        {{"--preset", homeFile("cut.kxe")}, kExitFailed,
         "--preset: " + homeFile("cut.kxe") + " is a damaged preset: the plug-in refused it (result -20008)"},
        {{"--state", homeFile("cut.axhs")}, kExitFailed,
         "--state: " + homeFile("cut.axhs") + " is a damaged host state: host state cut short"},
        {{"--auto", "Gain@1000smp=0..1000smp=1"}, kExitBadUsage,
         "--auto: the ramp of Gain from 1000smp to 1000smp ends where it starts"},
        {{"--auto", "Gain@0.5=0..1000smp=1"}, kExitBadUsage,
         "--auto: the ramp of Gain from 0.5 to 1000smp ends before it starts"},
        {{"--auto", "m@0.1=0..0.2=1..0.3=0"}, kExitBadUsage,
         "--auto: 'm@0.1=0..0.2=1..0.3=0' has more than two points: a ramp goes from one point to the next, and "
         "another --auto gives the next ramp (--auto m@0.2=1..0.3=0)"},
        {{"--note", "0,60,100,0"}, kExitBadUsage,
         "--note: the length 0 is no length: a note's length must be more than 0 (without a length the note is "
         "held to the end of the render)"},
        {{"--note", "0.5,60,100,0ms"}, kExitBadUsage,
         "--note: the length 0ms is no length: a note's length must be more than 0 (without a length the note is "
         "held to the end of the render)"},
        {{"--note", "0,60,100,0.001ms"}, kExitBadUsage,
         "--note: the length 0.001ms is shorter than one sample: a note's length must be more than 0 (without a "
         "length the note is held to the end of the render)"},
        {{"--plot", homeFile("a.png"), "--plot", homeFile("b.png")}, kExitBadUsage,
         "--plot is given twice ('" + homeFile("a.png") + "' and '" + homeFile("b.png") +
             "'): it names one output; give it once"},
        {{"--save-state", homeFile("a.axhs"), "--save-state", homeFile("b.axhs")}, kExitBadUsage,
         "--save-state is given twice ('" + homeFile("a.axhs") + "' and '" + homeFile("b.axhs") +
             "'): it names one output; give it once"},
        {{"--param", "Gain=loud"}, kExitBadUsage,
         "--param: 'loud' is not a number nor a value Gain shows (0.00% .. 100.00%)"},
        {{"--param", "Gain=150%"}, kExitBadUsage,
         "--param: '150%' is not a number nor a value Gain shows (0.00% .. 100.00%)"},
        {{"--auto", "Gain@0.5=50 dB"}, kExitBadUsage,
         "--auto: '50 dB' is not a number nor a value Gain shows (0.00% .. 100.00%)"},
        {{"--auto", "Mute@0.5=Off..0.6=Maybe"}, kExitBadUsage,
         "--auto: 'Maybe' is not a number nor a value Mute shows (Off/On)"},
        {{"--param", "Mute=Maybe"}, kExitBadUsage, "--param: 'Maybe' is not a number nor a value Mute shows (Off/On)"},
        {{"--param", "Volume=On"}, kExitBadUsage, "--param: the effect has no parameter 'Volume' (see --list-params)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {input, output};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(hostsim(args), c.code) << c.message;
        EXPECT_EQ(err.str(), "hostsim: " + c.message + "\n" + (c.code == kExitBadUsage ? kSeeHelp : ""));
        EXPECT_FALSE(std::filesystem::exists(output)) << c.message;
        EXPECT_FALSE(std::filesystem::exists(homeFile("a.png")) || std::filesystem::exists(homeFile("b.png")))
            << c.message;
    }
    // A note with a length, and one without (held to the end), are taken.
    EXPECT_EQ(hostsim({input, output, "--quiet", "--note", "0,60,100,1smp", "--note", "0.5,61"}), kExitOk)
        << err.str();
}

// --param and --auto take every value as --list-params shows it, in any case: a switch's
// texts, the host bypass's own words, a percentage with its sign; each renders as the
// number it stands for.
TEST_F(HsRunTest, EveryValueAsTheListShowsItRendersAsItsNumber) {
    const auto rendered = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {input, output, "--quiet", "--param", "Gain=0.5"});
        EXPECT_EQ(hostsim(args), kExitOk) << ::testing::PrintToString(args) << ": " << err.str();
        return readOutput().channels;
    };
    struct Case {
        std::vector<std::string> shown, number;
    };
    const Case cases[] = {
        {{"--param", "Mute=On"}, {"--param", "Mute=1"}},
        {{"--param", "Mute=off"}, {"--param", "Mute=0"}},
        {{"--param", "mute=ON"}, {"--param", "mute=1"}},
        {{"--param", "Master Bypass=on"}, {"--param", "Master Bypass=1"}},
        {{"--param", "Master Bypass=bypass"}, {"--param", "Master Bypass=0"}},
        {{"--param", "Gain=25.00%"}, {"--param", "Gain=0.25"}},
        {{"--param", "Gain=62.5 %"}, {"--param", "Gain=0.625"}},
        {{"--auto", "Mute@0.25s=On"}, {"--auto", "Mute@0.25s=1"}},
        {{"--auto", "Master Bypass@0.25s=ON", "--auto", "Master Bypass@0.5s=bypass"},
         {"--auto", "Master Bypass@0.25s=1", "--auto", "Master Bypass@0.5s=0"}},
        {{"--auto", "Gain@0.1s=100.00%..0.9s=0.00%"}, {"--auto", "Gain@0.1s=1..0.9s=0"}},
        {{"--auto", "Gain@0.1s=0.2..0.9s=80%"}, {"--auto", "Gain@0.1s=0.2..0.9s=0.8"}},
    };
    const auto muted = rendered({"--param", "Mute=1"}), plain = rendered({}),
               bypassed = rendered({"--param", "Master Bypass=1"});
    ASSERT_NE(muted, plain);
    ASSERT_NE(bypassed, plain);
    for (const Case& c : cases) {
        EXPECT_EQ(rendered(c.shown), rendered(c.number)) << ::testing::PrintToString(c.shown);
    }
    // The listing shows the values the words set.
    ASSERT_EQ(hostsim({"--list-params", "--param", "Mute=On", "--param", "Gain=62.5%"}), kExitOk) << err.str();
    EXPECT_NE(out.str().find("#2    mute           Mute                On"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Gain                62.50%"), std::string::npos) << out.str();
}
