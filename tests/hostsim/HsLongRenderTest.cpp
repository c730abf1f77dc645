// Renders of any length through the fake effect's bundle: the render streams from
// its input to its file, so that its memory does not grow with its length; a file
// that cannot hold the render is refused before a sample is rendered; a write that
// fails midway leaves nothing under the output's name; and an input that is no
// file is refused without waiting on it.
#include "HsAudioFile.h"
#include "HsRun.h"
#include "HsWindowTestSupport.h"
#include "KxAllocGuard.h"
#include "KxFileSizeLimit.h"
#include "KxOddEntries.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace hostsim;

namespace {

const std::string kFakeBundle = KX_FAKE_AAX_BUNDLE;

HsAudio steadyTone(std::size_t frames, double rate) {
    HsAudio audio;
    audio.sampleRate = rate;
    audio.channels.assign(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i) {
        audio.channels[0][i] = static_cast<float>(i % 100) / 200.0f;
        audio.channels[1][i] = -audio.channels[0][i];
    }
    return audio;
}

class HsLongRenderTest : public kxtest::TempHomeTest {
protected:
    int hostsim(std::vector<std::string> args) {
        out.str("");
        err.str("");
        args.insert(args.begin(), {"--plugin", kFakeBundle});
        return run(args, "", nullptr, out, err);
    }

    std::ostringstream out, err;
};

} // namespace

// Held whole, the longer render below would take some 30 MB more than the shorter
// one: its input of 150 s and its output of 300 s, two channels of floats at 8 kHz;
// its ramp, made into points at once, some 4 MB more.
TEST_F(HsLongRenderTest, TheMemoryOfARenderDoesNotGrowWithItsLength) {
    constexpr double kRate = 8000.0;
    constexpr std::size_t kMostGrowth = 2u << 20;
    std::string error;
    ASSERT_TRUE(writeAudioFile(homeFile("short.wav"), steadyTone(8000, kRate), &error)) << error;
    ASSERT_TRUE(writeAudioFile(homeFile("long.wav"), steadyTone(150 * 8000, kRate), &error)) << error;
    std::size_t peaks[2] = {};
    const char* inputs[2] = {"short.wav", "long.wav"};
    const char* tails[2] = {"1", "150"};
    const char* ramps[2] = {"Gain@0=0..1.5s=1", "Gain@0=0..299s=1"};
    for (int i = 0; i < 2; ++i) {
        kxtest::resetHeapPeak();
        ASSERT_EQ(hostsim({homeFile(inputs[i]), homeFile("out.wav"), "--quiet", "--tail", tails[i], "--plot",
                           homeFile("plot.png"), "--auto", ramps[i]}),
                  kExitOk)
            << err.str();
        peaks[i] = kxtest::heapPeakSinceReset();
    }
    EXPECT_GT(peaks[0], 0u);
    EXPECT_LT(peaks[1], peaks[0] + kMostGrowth) << "short render " << peaks[0] << " bytes, long " << peaks[1];
    HsAudio back;
    ASSERT_TRUE(readAudioFile(homeFile("out.wav"), back, &error)) << error;
    ASSERT_EQ(back.frames(), 300u * 8000u);
    // The ramp's gain at 149 s and its end held over the tail's silence.
    EXPECT_NEAR(back.channels[1][149 * 8000 + 37], -0.185f * 149.0f / 299.0f, 1e-5f);
    EXPECT_EQ(back.channels[0][200 * 8000], 0.0f);
}

// A render past what an AIFF file's 32-bit sizes hold is refused before anything is
// rendered, with the longest render that fits and the formats that hold it at its rate (a
// FLAC file holds rates up to 655350 Hz); a FLAC output above that rate is refused as
// well, and one at it is written. Should a refusal fail, the render would write gigabytes
// for an hour: a limit on the size of every file stops it within its first few
// megabytes, and the run then fails on the write instead.
TEST_F(HsLongRenderTest, AnOutputThatCannotHoldTheRenderIsRefusedBeforeItStartsWithTheFormatsThatCan) {
    std::string error;
    ASSERT_TRUE(writeAudioFile(homeFile("in.wav"), steadyTone(4410, 44100.0), &error)) << error;
    const std::string aiff = homeFile("long.aiff"), flac = homeFile("out.flac");
    const std::string tooLong = ": an AIFF file holds at most 4 GiB, 715827874 frames of 24-bit stereo (";
    struct Case {
        std::string output;
        const char* rate;
        std::string message; // empty: written
    };
    const Case cases[] = {
        {aiff, "768000",
         aiff + tooLong + "15 min 32 s at 768000 Hz), and this render is 2764804410 frames (1 h 0 min 0 s); render "
                          "less, or write a .wav (RF64 past 4 GiB)"},
        {aiff, "655351",
         aiff + tooLong + "18 min 12 s at 655351 Hz), and this render is 2359268010 frames (1 h 0 min 0 s); render "
                          "less, or write a .wav (RF64 past 4 GiB)"},
        {aiff, "655350",
         aiff + tooLong + "18 min 12 s at 655350 Hz), and this render is 2359264410 frames (1 h 0 min 0 s); render "
                          "less, or write a .wav (RF64 past 4 GiB) or a .flac"},
        {flac, "768000",
         flac + ": a FLAC file holds rates up to 655350 Hz, and this render is at 768000 Hz; write a .wav or an .aiff"},
        {flac, "655351",
         flac + ": a FLAC file holds rates up to 655350 Hz, and this render is at 655351 Hz; write a .wav or an .aiff"},
        {flac, "655350", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + " at " + c.rate);
        const bool refused = !c.message.empty();
        const auto started = std::chrono::steady_clock::now();
        int code = 0;
        {
            kxtest::FileSizeLimit limit(4u << 20);
            code = hostsim({homeFile("in.wav"), c.output, "--quiet", "--rate", c.rate, "--tail",
                            c.output == aiff ? "3600" : "0.01"});
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        if (!refused) {
            EXPECT_EQ(code, kExitOk) << err.str();
            HsAudio back;
            ASSERT_TRUE(readAudioFile(c.output, back, &error)) << error;
            EXPECT_EQ(back.sampleRate, std::stod(c.rate));
            std::filesystem::remove(c.output);
            continue;
        }
        EXPECT_EQ(code, kExitBadUsage);
        EXPECT_EQ(err.str(), "hostsim: " + c.message + "\nrun hostsim --help for the options\n");
        EXPECT_EQ(out.str(), "") << "nothing rendered";
        EXPECT_FALSE(std::filesystem::exists(c.output));
        EXPECT_EQ(std::filesystem::directory_iterator(home())->path().filename(), "in.wav");
        // The writer refuses a FLAC file at that rate in the same words.
        if (c.output == flac) {
            HsAudioWriter writer;
            EXPECT_FALSE(writer.open(c.output, HsBits::kByExtension, std::stod(c.rate), 2, 4410, &error));
            EXPECT_EQ(error, c.message);
        }
    }
    EXPECT_NE(usageText().find("  --rate HZ                       host rate in whole hertz, 1000 to 768000 (default: "
                               "INPUT's; no\n                                  resampling); a .flac OUTPUT holds "
                               "rates up to 655350\n"),
              std::string::npos)
        << usageText();
}

// A full disk, or a file-size limit, stops the write midway: the run fails and the
// file that stood under the output's name stays as it was.
TEST_F(HsLongRenderTest, AWriteThatFailsMidwayLeavesTheOldFileAndNothingElse) {
    std::string error;
    ASSERT_TRUE(writeAudioFile(homeFile("in.wav"), steadyTone(44100, 44100.0), &error)) << error;
    const std::string output = homeFile("out.wav");
    ASSERT_TRUE(kxtest::writeFile(output, "the old take"));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1u << 20; // the render is 10 s of stereo floats, 3.5 MB
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int code = hostsim({homeFile("in.wav"), output, "--tail", "9"});
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, kExitFailed);
    EXPECT_EQ(err.str().rfind("hostsim: cannot write " + output + ": ", 0), 0u) << err.str();
    EXPECT_EQ(kxtest::readFile(output), "the old take");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.wav", "out.wav"}));
}

// Every entry at the input's name that is not a file is refused at once in the same
// words: a named pipe (which would wait for a writer that never comes), a socket
// (which cannot be opened at all) and a device node.
TEST_F(HsLongRenderTest, AnInputThatIsNoFileIsRefusedAtOnce) {
    struct Case {
        const char* name;
        bool (*make)(const std::string&);
    };
    const Case cases[] = {
        {"pipe.wav", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
        {"socket.wav", kxtest::makeSocketEntry},
        {"device.wav", kxtest::makeDeviceEntry},
    };
    for (const Case& c : cases) {
        const std::string entry = homeFile(c.name);
        if (!c.make(entry)) {
            ADD_FAILURE() << "cannot make " << entry;
            continue;
        }
        auto running = std::async(std::launch::async, [&] { return hostsim({entry, homeFile("out.wav")}); });
        if (running.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            // Let the run go on, so that the test ends.
            const int writer = ::open(entry.c_str(), O_WRONLY | O_NONBLOCK);
            ::close(writer);
            running.wait();
            ADD_FAILURE() << "hostsim waited on " << c.name;
        }
        EXPECT_EQ(running.get(), kExitFailed) << c.name;
        EXPECT_EQ(err.str(), "hostsim: " + entry + " is not a file\n");
        EXPECT_FALSE(std::filesystem::exists(homeFile("out.wav"))) << c.name;
    }
}

// The lines that name what was written count the frames in words and name the state.
TEST_F(HsLongRenderTest, TheLinesNamingWhatWasWrittenNameEveryOutput) {
    std::string error;
    ASSERT_TRUE(writeAudioFile(homeFile("in.wav"), steadyTone(1, 8000.0), &error)) << error;
    ASSERT_EQ(hostsim({homeFile("in.wav"), homeFile("out.wav"), "--plot", homeFile("p.png"), "--save-state",
                       homeFile("s.axhs")}),
              kExitOk)
        << err.str();
    EXPECT_EQ(out.str(), "wrote " + homeFile("out.wav") +
                             " (1 frame, 2 channels, 8000 Hz, 32-bit float); peak -inf dBFS, 0 samples beyond full "
                             "scale\nplot: " +
                             homeFile("p.png") + "\nstate: " + homeFile("s.axhs") + "\n");
}

// The plot gathered as the render streams takes every channel: a stereo file silent on
// its left and at half scale on its right draws its half-scale wave, in and out, in
// every column.
TEST_F(HsLongRenderTest, AStreamedPlotDrawsTheLouderChannelOfAStereoRender) {
    HsAudio audio;
    audio.sampleRate = 8000.0;
    audio.channels = {std::vector<float>(16000, 0.0f), std::vector<float>(16000, 0.5f)};
    std::string error;
    ASSERT_TRUE(writeAudioFile(homeFile("in.wav"), audio, &error)) << error;
    ASSERT_EQ(hostsim({homeFile("in.wav"), homeFile("out.wav"), "--quiet", "--plot", homeFile("p.png")}), kExitOk)
        << err.str();
    const hstest::Png png = hstest::readPng(homeFile("p.png"));
    ASSERT_EQ(png.width, 1600);
    // Half scale lies 40 pixels above each panel's middle (input 115, output 295).
    for (const int middle : {115, 295}) {
        int blank = 0;
        for (int x = 130; x < 1570; ++x) {
            const std::uint32_t pixel = png.at(x, middle - 35);
            blank += (pixel & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
        }
        EXPECT_EQ(blank, 0) << "the panel around " << middle;
    }
}
