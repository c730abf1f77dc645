// The extended audio file stand-in: opening by URL, the client format it accepts,
// reads bounded by the caller's buffers, rate conversion and disposal.
#include "ExtendedAudioFile.h"

#include "KxAudioFileFixtures.h"
#include "KxEncodedAudioFixtures.h"
#include "KxSignals.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <vector>

namespace {

// Describes packed 32-bit float samples. Bytes per frame count one buffer only: stereo takes 8
// when interleaved, but 4 when each channel has its own buffer.
AudioStreamBasicDescription floatFormat(double rate, UInt32 channels, bool nonInterleaved) {
    AudioStreamBasicDescription f{};
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | (nonInterleaved ? kAudioFormatFlagIsNonInterleaved : 0);
    f.mFramesPerPacket = 1;
    // Uncompressed audio has one frame per packet, so both sizes are the same.
    f.mBytesPerFrame = f.mBytesPerPacket = nonInterleaved ? 4 : 4 * channels;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return f;
}

class ExtAudioFileTest : public kxtest::TempHomeTest {
protected:
    // Goes from path to string to URL to file and leaves the result code in status, which tests
    // read after the call.
    ExtAudioFileRef open(const std::string& path) {
        CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, s, kCFURLPOSIXPathStyle, false);
        CFRelease(s);
        // Starts as a non-null value no open would give, so a handle left unwritten can be told
        // from one set to null.
        ExtAudioFileRef file = reinterpret_cast<ExtAudioFileRef>(1);
        status = ExtAudioFileOpenURL(url, &file);
        CFRelease(url);
        return file;
    }
    // Three channels, each its own constant: 0.25, -0.5, 0.75.
    std::string threeChannels(int frames) {
        const std::string path = homeFile("three.wav");
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 3;
        // Float samples keep the three constants exact, so the tests can compare them with
        // equality.
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<float> data;
        for (int i = 0; i < frames; ++i) data.insert(data.end(), {0.25f, -0.5f, 0.75f});
        sf_writef_float(sf, data.data(), frames);
        sf_close(sf);
        return path;
    }
    OSStatus status = 0;
};

TEST_F(ExtAudioFileTest, AFileTellsItsLengthAndFormatAndNothingElse) {
    kxtest::EncodedSine sine{kxtest::encodedFormatFor(".flac")};
    sine.frames = 1234;
    sine.rate = 22050;
    ASSERT_TRUE(kxtest::writeEncodedSine(homeFile("a.flac"), sine));
    ExtAudioFileRef file = open(homeFile("a.flac"));
    ASSERT_EQ(status, noErr);
    SInt64 frames = 0;
    // The size goes in as the room the caller has, so it is set again before each query.
    UInt32 size = sizeof frames;
    EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &frames), noErr);
    EXPECT_EQ(frames, 1234);
    AudioStreamBasicDescription f{};
    size = sizeof f;
    EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileDataFormat, &size, &f), noErr);
    EXPECT_EQ(f.mSampleRate, 22050.0);
    EXPECT_EQ(f.mChannelsPerFrame, 2u);
    // Four bytes cannot hold the 64-bit frame count.
    size = 4;
    EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &frames),
              kExtAudioFileError_InvalidPropertySize);
    size = sizeof f;
    EXPECT_EQ(ExtAudioFileGetProperty(file, 0x41424344, &size, &f), kExtAudioFileError_InvalidProperty);
    EXPECT_EQ(ExtAudioFileDispose(file), noErr);
}

// A streamed FLAC leaves its total-samples field 0, and libsndfile then reports the
// largest count there is: the file says its length is the largest count there is,
// and reads, at its own rate and converted, go on to the end of its frames.
TEST_F(ExtAudioFileTest, AFlacThatDeclaresNoLengthReadsToItsEnd) {
    kxtest::EncodedSine sine{kxtest::encodedFormatFor(".flac")};
    sine.frames = 6000;
    sine.rate = 22050;
    sine.channels = 1;
    sine.hz = 500.0;
    const std::string path = homeFile("streamed.flac");
    ASSERT_TRUE(kxtest::writeEncodedSine(path, sine));
    // Read before the length field is cleared, so this is the complete reference.
    kxtest::SndfileRead whole;
    ASSERT_TRUE(kxtest::readWithSndfile(path, whole));
    ASSERT_TRUE(kxtest::setFlacTotalSamples(path, 0));
    // The first rate is the file's own and needs no conversion; the second doubles it.
    for (double rate : {22050.0, 44100.0}) {
        SCOPED_TRACE(rate);
        ExtAudioFileRef file = open(path);
        ASSERT_EQ(status, noErr);
        SInt64 declared = 0;
        UInt32 size = sizeof declared;
        EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &declared), noErr);
        // Such a length cannot be used to size a buffer; the only way to the end is to read until
        // nothing comes.
        EXPECT_EQ(declared, INT64_MAX);
        const AudioStreamBasicDescription client = floatFormat(rate, 1, true);
        ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client), noErr);
        std::vector<float> got;
        for (;;) {
            float piece[1000];
            // Frame count and buffer list are both rewritten by a read with what was delivered, so
            // they are set up anew for each round.
            UInt32 frames = 1000;
            AudioBufferList list{1, {AudioBuffer{1, sizeof piece, piece}}};
            ASSERT_EQ(ExtAudioFileRead(file, &frames, &list), noErr);
            // The end of the file is no error: it is a successful read of zero frames.
            if (frames == 0) break;
            got.insert(got.end(), piece, piece + frames);
        }
        EXPECT_EQ(ExtAudioFileDispose(file), noErr);
        if (rate == 22050.0) {
            // Without conversion the samples must be identical, not just close.
            EXPECT_EQ(got, whole.left);
            continue;
        }
        // 6000 frames at twice the rate make 12000; ten either way are allowed for the converter's
        // ends.
        EXPECT_GE(got.size(), 11990u);
        EXPECT_LE(got.size(), 12010u);
        // Takes 8192 frames from 2048 on, ending at 10240 of about 12000, so the converter's start
        // and end do not disturb the measured level.
        const kxtest::Signal middle(got.begin() + 2048, got.begin() + 2048 + 8192);
        EXPECT_NEAR(kxtest::toneLevel(middle, 500.0, 44100.0), 0.5, 0.002);
    }
}

// libsndfile cannot seek in some encodings (GSM 6.10 in a WAV file here). A file
// read from its first frame needs no seek: its client format is taken and it reads
// whole; a second client format after a read starts it again from its first frame
// all the same, and it reads whole once more.
TEST_F(ExtAudioFileTest, AFileThatCannotSeekReadsFromItsStartAfterEveryClientFormat) {
    const std::string path = homeFile("gsm.wav");
    const kxtest::SndfileLayout gsm{"gsm", ".wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 0, 1.0f};
    ASSERT_TRUE(kxtest::writeWithSndfile(path, gsm, 640, 8000));
    kxtest::SndfileRead theirs;
    ASSERT_TRUE(kxtest::readWithSndfile(path, theirs));
    ExtAudioFileRef file = open(path);
    ASSERT_EQ(status, noErr);
    const AudioStreamBasicDescription client = floatFormat(8000, 1, true);
    // The second round sets the client format after the file has been read to its end, which is
    // what forces the restart.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client), noErr);
        // Ten frames more than the file holds, filled with 7: the read is asked for too much and
        // has to report the true count.
        std::vector<float> got(theirs.left.size() + 10, 7.0f);
        UInt32 frames = static_cast<UInt32>(got.size());
        AudioBufferList list{1, {AudioBuffer{1, frames * 4, got.data()}}};
        ASSERT_EQ(ExtAudioFileRead(file, &frames, &list), noErr);
        ASSERT_EQ(frames, theirs.left.size());
        got.resize(frames);
        EXPECT_EQ(got, theirs.left);
    }
    EXPECT_EQ(ExtAudioFileDispose(file), noErr);
}

// The reference reads the file it opened: a file renamed over its path afterwards
// is not what it reads, at the first client format or a later one.
TEST_F(ExtAudioFileTest, AFileReadsAsItWasOpenedWhateverThePathNamesLater) {
    const std::string path = homeFile("a.flac");
    kxtest::EncodedSine sine{kxtest::encodedFormatFor(".flac")};
    sine.frames = 1234;
    sine.channels = 1;
    ASSERT_TRUE(kxtest::writeEncodedSine(path, sine));
    // The reference is read before the path is given to another file.
    kxtest::SndfileRead theirs;
    ASSERT_TRUE(kxtest::readWithSndfile(path, theirs));
    ExtAudioFileRef file = open(path);
    ASSERT_EQ(status, noErr);
    // Much shorter than the first file, so reading the wrong one would show in the length alone.
    sine.frames = 50;
    ASSERT_TRUE(kxtest::writeEncodedSine(homeFile("b.flac"), sine));
    // A rename replaces the name only; the file already open lives on under its descriptor.
    ASSERT_EQ(std::rename(homeFile("b.flac").c_str(), path.c_str()), 0);
    const AudioStreamBasicDescription client = floatFormat(sine.rate, 1, true);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client), noErr);
        std::vector<float> got(2000, 7.0f);
        UInt32 frames = 2000;
        AudioBufferList list{1, {AudioBuffer{1, frames * 4, got.data()}}};
        ASSERT_EQ(ExtAudioFileRead(file, &frames, &list), noErr);
        // Cut to what was delivered, so the comparison covers the length as well as the samples.
        got.resize(frames);
        EXPECT_EQ(got, theirs.left);
    }
    EXPECT_EQ(ExtAudioFileDispose(file), noErr);
}

// A named pipe, a folder or a device is no audio file: the open refuses it at once,
// never waiting for a writer to the pipe. Should it wait, the pipe is opened for
// writing until it comes back, so the test fails instead of hanging.
TEST_F(ExtAudioFileTest, ANamedPipeOrAnotherNonRegularFileOpensNothingWithoutWaiting) {
    const std::string pipe = homeFile("pipe.flac");
    // An ordinary open for reading would block on a pipe that has no writer.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const long before = audiotoolbox::openFiles();
    for (const std::string& path : {pipe, home(), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        // Runs on its own thread so that the wait can have a time limit. The comma makes the open
        // finish before status is read, and get() hands the code over to this thread.
        auto opened = std::async(std::launch::async, [&] { return (open(path), status); });
        if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waited";
            while (opened.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
                // Opening for writing without blocking fails while no reader waits and otherwise
                // releases it. It is repeated until the open returns, because the future's
                // destructor would itself wait for the thread.
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        }
        EXPECT_EQ(opened.get(), kAudioFileUnsupportedFileTypeError);
    }
    // A refused open must not leave a file counted as open.
    EXPECT_EQ(audiotoolbox::openFiles(), before);
}

TEST_F(ExtAudioFileTest, AFileThatCannotBeDecodedOrFoundOpensNothing) {
    // The extension promises audio but the content is 300 equal letters, so the content has to
    // decide.
    ASSERT_TRUE(kxtest::writeFile(homeFile("junk.ogg"), std::string(300, 'j')));
    const long before = audiotoolbox::openFiles();
    EXPECT_NE((open(homeFile("junk.ogg")), status), noErr);
    EXPECT_NE((open(homeFile("absent.mp3")), status), noErr);
    // Not null beforehand, so the check below proves that a failed open clears the handle.
    ExtAudioFileRef file = reinterpret_cast<ExtAudioFileRef>(1);
    EXPECT_EQ(ExtAudioFileOpenURL(nullptr, &file), paramErr);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(audiotoolbox::openFiles(), before);
}

TEST_F(ExtAudioFileTest, OnlyFloatPcmAtAReachableRateIsAcceptedAsClientFormat) {
    ASSERT_TRUE(kxtest::writeEncodedSine(homeFile("b.flac"), {kxtest::encodedFormatFor(".flac")}));
    ExtAudioFileRef file = open(homeFile("b.flac"));
    ASSERT_EQ(status, noErr);
    struct Case {
        const char* name;
        AudioStreamBasicDescription format;
    };
    // Starts from a format that is accepted and changes one field, so a refusal can only come from
    // that field.
    auto with = [](auto change) {
        AudioStreamBasicDescription f = floatFormat(44100, 2, true);
        change(f);
        return f;
    };
    // "frame bytes" claims 8, which would fit interleaved stereo, while separate buffers hold 4
    // per frame. "rate too high" asks for 14.4 MHz.
    const Case cases[] = {
        {"not PCM", with([](auto& f) { f.mFormatID = 0x2E6D7033; })},
        {"integer", with([](auto& f) { f.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked; })},
        {"16 bits", with([](auto& f) { f.mBitsPerChannel = 16; })},
        {"no channels", with([](auto& f) { f.mChannelsPerFrame = 0; })},
        {"nine channels", with([](auto& f) { f.mChannelsPerFrame = 9; })},
        {"frame bytes", with([](auto& f) { f.mBytesPerFrame = 8; })},
        {"rate zero", with([](auto& f) { f.mSampleRate = 0; })},
        {"rate too high", with([](auto& f) { f.mSampleRate = 48000.0 * 300; })},
        {"rate not a number", with([](auto& f) { f.mSampleRate = NAN; })},
    };
    for (const Case& c : cases)
        EXPECT_NE(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof c.format, &c.format), noErr)
            << c.name;
    const AudioStreamBasicDescription good = floatFormat(44100, 2, true);
    // The structure takes 40 bytes, one double and eight 32-bit fields, so 39 is one short
    // although the content is good.
    EXPECT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, 39, &good),
              kExtAudioFileError_InvalidPropertySize);
    // The same format with its right size is taken, so the refusals before it have not spoiled the
    // file.
    EXPECT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof good, &good), noErr);
    ExtAudioFileDispose(file);
}

TEST_F(ExtAudioFileTest, AReadStaysInsideTheBuffersItIsGiven) {
    ExtAudioFileRef file = open(threeChannels(1000));
    ASSERT_EQ(status, noErr);
    float samples[2][100];
    // AudioBufferList declares room for one buffer, so a structure of the same layout with two is
    // passed through a cast.
    struct {
        UInt32 mNumberBuffers;
        AudioBuffer mBuffers[2];
    } list{2, {{1, 40 * 4, samples[0]}, {1, 100 * 4, samples[1]}}};
    auto* l = reinterpret_cast<AudioBufferList*>(&list);
    UInt32 frames = 100;
    EXPECT_EQ(ExtAudioFileRead(file, &frames, l), -66565);  // no client format yet
    const AudioStreamBasicDescription client = floatFormat(44100, 2, true);
    ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client), noErr);
    ASSERT_EQ(ExtAudioFileRead(file, &frames, l), noErr);
    // The smallest buffer sets the limit: 100 frames are asked for, but the first buffer holds 160
    // bytes, or 40 floats.
    EXPECT_EQ(frames, 40u);
    EXPECT_EQ(list.mBuffers[0].mDataByteSize, 160u);
    // The second buffer had room for 400 bytes; its size now tells how much was written.
    EXPECT_EQ(list.mBuffers[1].mDataByteSize, 160u);
    // The first two of three channels.
    EXPECT_EQ(samples[0][39], 0.25f);
    EXPECT_EQ(samples[1][39], -0.5f);
    // Two separate channels need two buffers, so a list with one is refused, as is a list whose
    // second buffer has no memory.
    list.mNumberBuffers = 1;
    EXPECT_EQ(ExtAudioFileRead(file, &frames, l), paramErr);
    list.mNumberBuffers = 2;
    list.mBuffers[1].mData = nullptr;
    EXPECT_EQ(ExtAudioFileRead(file, &frames, l), paramErr);
    ExtAudioFileDispose(file);
}

TEST_F(ExtAudioFileTest, InterleavedAndSeparateBuffersDeliverTheSameConvertedFrames) {
    ASSERT_TRUE(kxtest::writeEncodedSine(homeFile("c.flac"), {kxtest::encodedFormatFor(".flac")}));
    std::vector<float> separate[2], interleaved;
    for (bool nonInterleaved : {true, false}) {
        ExtAudioFileRef file = open(homeFile("c.flac"));
        const AudioStreamBasicDescription client = floatFormat(44100, 2, nonInterleaved);
        ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client), noErr);
        // More than the converted file holds, so one read delivers all of it and reports 44100.
        UInt32 frames = 50000;
        if (nonInterleaved) {
            separate[0].resize(frames);
            separate[1].resize(frames);
            struct {
                UInt32 n;
                AudioBuffer b[2];
            } list{2, {{1, frames * 4, separate[0].data()}, {1, frames * 4, separate[1].data()}}};
            ASSERT_EQ(ExtAudioFileRead(file, &frames, reinterpret_cast<AudioBufferList*>(&list)), noErr);
        } else {
            interleaved.resize(2 * frames);
            // Interleaved data uses a single buffer of two channels, 8 bytes per frame.
            AudioBufferList list{1, {{2, frames * 8, interleaved.data()}}};
            ASSERT_EQ(ExtAudioFileRead(file, &frames, &list), noErr);
        }
        EXPECT_EQ(frames, 44100u);
        UInt32 more = 10;
        float tail[2][10];
        struct {
            UInt32 n;
            AudioBuffer b[2];
        } list{2, {{1, 40, tail[0]}, {1, 40, tail[1]}}};
        if (nonInterleaved) {
            // Reading on past the end succeeds and delivers nothing.
            EXPECT_EQ(ExtAudioFileRead(file, &more, reinterpret_cast<AudioBufferList*>(&list)), noErr);
            EXPECT_EQ(more, 0u);  // the end of the file
        }
        ExtAudioFileDispose(file);
    }
    // Frame i has its left sample at 2i and its right one at 2i + 1 in the interleaved buffer.
    for (size_t i = 0; i < 44100; ++i) {
        ASSERT_EQ(separate[0][i], interleaved[2 * i]) << i;
        ASSERT_EQ(separate[1][i], interleaved[2 * i + 1]) << i;
    }
}

TEST_F(ExtAudioFileTest, ADisposedFileIsRefusedEverywhere) {
    ASSERT_TRUE(kxtest::writeEncodedSine(homeFile("d.flac"), {kxtest::encodedFormatFor(".flac")}));
    ExtAudioFileRef file = open(homeFile("d.flac"));
    ASSERT_EQ(status, noErr);
    const long refused = audiotoolbox::refusedDisposals();
    EXPECT_EQ(ExtAudioFileDispose(file), noErr);
    // The handle's memory may be gone by now, so a stale handle has to be recognised before it is
    // used. The null below is refused and counted the same way, hence two.
    EXPECT_EQ(ExtAudioFileDispose(file), paramErr);
    EXPECT_EQ(ExtAudioFileDispose(nullptr), paramErr);
    EXPECT_EQ(audiotoolbox::refusedDisposals(), refused + 2);
    SInt64 frames = 0;
    UInt32 size = sizeof frames;
    // Queries refuse a disposed handle with the same code as a second disposal.
    EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &frames), paramErr);
}

} // namespace
