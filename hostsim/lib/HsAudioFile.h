// Audio files of hostsim, read and written through libsndfile: WAV, AIFF and
// FLAC. A render streams them a block at a time (HsAudioReader, HsAudioWriter), so
// that its memory does not grow with its length; whole files are held as one float
// vector per channel. A write follows the rule of every output (HsFiles.h).
#pragma once

#include "HsFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;
struct SF_INFO;

namespace hostsim {

// The sample rates hostsim renders at and writes, in whole hertz.
constexpr double kLowestRate = 1000.0;
constexpr double kHighestRate = 768000.0;
// The highest rate a FLAC file is written at (libsndfile's bound, from FLAC's).
constexpr double kHighestFlacRate = 655350.0;

// The sample format of an output file: by its extension, or chosen.
enum class HsBits { kByExtension, k16, k24, k32Float };

struct HsAudio {
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// An audio file read a block at a time, as a render plays it.
class HsAudioReader {
public:
    HsAudioReader();
    ~HsAudioReader();
    HsAudioReader(const HsAudioReader&) = delete;
    HsAudioReader& operator=(const HsAudioReader&) = delete;

    // [main thread] False, with the reason, as readAudioFile. Opening does not wait:
    // what is not a regular file (a named pipe, a device) is refused unread.
    bool open(const std::string& path, std::string* error, std::string* warning = nullptr);
    double sampleRate() const { return mSampleRate; }
    std::size_t channels() const { return mChannels; }
    std::int64_t frames() const { return mFrames; }

    // [main thread] The next `n` frames, one array of `n` per channel; past the end of
    // the file, silence. False, with the reason, when the file cannot be read on.
    bool read(float* const* channels, std::int64_t n, std::string* error);

    // What libsndfile reads: the file from its header on, past the ID3v2 tags in front
    // (`start`), at an offset of its own; and how far into it its reads have reached.
    struct Source {
        int descriptor = -1;
        std::int64_t start = 0;
        std::int64_t at = 0;
        std::int64_t reach = 0;
    };

private:
    void close();
    // Opens the file with libsndfile from its start.
    bool openFromStart(SF_INFO& info);

    std::string mPath;
    Source mSource;
    SNDFILE* mFile = nullptr;
    double mSampleRate = 0.0;
    std::size_t mChannels = 0;
    std::int64_t mFrames = 0;
    std::int64_t mPosition = 0;
    // The frames of libsndfile's last read, and how many of them were taken.
    std::vector<float> mInterleaved;
    std::int64_t mBuffered = 0;
    std::int64_t mBufferAt = 0;
};

// An audio file written a block at a time as the render runs: to a new file beside
// the one it replaces, put in place by finish(). Dropped before that (a failed write,
// a full disk, a render that stopped), it leaves the old file as it was.
class HsAudioWriter {
public:
    HsAudioWriter();
    ~HsAudioWriter();
    HsAudioWriter(const HsAudioWriter&) = delete;
    HsAudioWriter& operator=(const HsAudioWriter&) = delete;

    // [main thread] Starts a file of `frames` frames: a WAV whose audio is past what its
    // 32-bit sizes hold is written as RF64. False, with the reason, for what
    // audioOutputFault and writeAudioFile refuse.
    bool open(const std::string& path, HsBits bits, double sampleRate, std::size_t channels, std::int64_t frames,
              std::string* error);
    // [main thread] `n` frames, one array per channel.
    bool write(const float* const* channels, std::int64_t n, std::string* error);
    // [main thread] Closes the file and puts it in place once every frame is written:
    // complete() then putInPlace().
    bool finish(std::string* error);
    // [main thread] Closes the file once every frame is written, and keeps it beside the
    // file it replaces; false, with the reason, and nothing left behind, when it cannot.
    bool complete(std::string* error);
    // [main thread] Puts the completed file in place (HsPendingFile::commit).
    bool putInPlace(std::string* error);
    // The new file, from open on; completed, it can be put in place with others
    // (putInPlaceTogether).
    std::shared_ptr<HsPendingFile> file() const { return mPending; }
    // Whether the file is an RF64 one.
    bool longForm() const { return mLongForm; }
    // The samples written so far that an integer format could not hold and took its
    // full scale instead (they round past its largest step); a float file clips none.
    std::uint64_t clipped() const { return mClipped; }
    // [main thread] Before open: a WAV of more than `frames` frames is written as RF64,
    // in place of mostFramesOf's count (a check of the long form without gigabytes).
    void longFormPast(std::int64_t frames) { mLongFormPast = frames; }

    // Where libsndfile's writes go: the new file's descriptor, and the system's first
    // refusal, which libsndfile does not always pass on (a FLAC file's last block and
    // header are written as it closes, and a failure there goes unreported).
    struct Sink {
        int descriptor = -1;
        int error = 0;
    };

private:
    void close();
    // The reason a write failed: the system's, else libsndfile's.
    std::string writeFault() const;

    std::shared_ptr<HsPendingFile> mPending;
    Sink mSink;
    SNDFILE* mFile = nullptr;
    std::size_t mChannels = 0;
    std::int64_t mFrames = 0;
    std::int64_t mWritten = 0;
    bool mLongForm = false;
    std::int64_t mLongFormPast = -1;
    std::uint64_t mClipped = 0;
    // An integer format's samples, as libsndfile takes them to write: each float's
    // nearest step, shifted to the top of an int.
    int mIntegerBits = 0;
    std::vector<float> mInterleaved;
    std::vector<int> mIntegers;
};

// The most frames a file at `path` (by its extension) holds in its plain form at
// `bits` and `channels`: a WAV or an AIFF file keeps its sizes in 32 bits. -1 for a
// format that holds as many as a render can have.
std::int64_t mostFramesOf(const std::string& path, HsBits bits, std::size_t channels);
// Why a render of `frames` frames at `sampleRate` cannot be written at `path`: an AIFF
// file past its 4 GiB, with the longest render it holds and the formats that hold it
// at that rate; empty when it can (a WAV past 4 GiB is written as RF64).
std::string audioLengthFault(const std::string& path, HsBits bits, std::size_t channels, std::int64_t frames,
                             double sampleRate);
// Why a render at `sampleRate` cannot be written at `path`: a FLAC file above
// kHighestFlacRate, with the formats that hold it; empty when it can.
std::string audioRateFault(const std::string& path, HsBits bits, double sampleRate);
// Why a render cannot be written at `path`: audioRateFault's fault, else
// audioLengthFault's; empty when it can.
std::string audioOutputFault(const std::string& path, HsBits bits, std::size_t channels, std::int64_t frames,
                             double sampleRate);

// [main thread] false, with the reason in `error`, when the file is missing,
// unreadable or not audio. A WAV, AIFF or FLAC file that holds fewer frames than its
// header names is read as far as it goes, and `warning` says so; so is a file its
// decoder fails in (a FLAC file cut inside a frame, or damaged), which `warning` names
// as damaged where the decoder stopped short of the file's end or went on past the
// fault. A WAV coded in blocks gives the frames its fact chunk states, without the
// decoder's padding of its last block. The file's rate may lie outside the rates
// hostsim renders at (rateOutsideRange names it); one above 2147483647 Hz, which
// libsndfile cannot open, is refused, saying so.
bool readAudioFile(const std::string& path, HsAudio& audio, std::string* error, std::string* warning = nullptr);
// [main thread] The format follows the extension: .wav (32-bit float by
// default), .aif or .aiff (24-bit), .flac (24-bit); `bits` chooses another
// sample format. An integer sample is the float's nearest step (a half step
// away from zero), held at full scale, NaN as silence: the same in every
// format. False, with the reason, for another extension, a format the file
// type cannot hold or a failed write; an existing file is then left as it was.
bool writeAudioFile(const std::string& path, const HsAudio& audio, std::string* error,
                    HsBits bits = HsBits::kByExtension);
// [main thread] writeAudioFile's file, written whole beside the file it replaces and
// not yet put in place; null, with the reason, when it cannot be written.
std::shared_ptr<HsPendingFile> writeAudioBeside(const std::string& path, const HsAudio& audio, std::string* error,
                                                HsBits bits = HsBits::kByExtension);
// [main thread] What writeAudioFile would refuse for the name alone: an unknown
// extension, a sample format the type cannot hold.
bool checkAudioFormat(const std::string& path, HsBits bits, std::string* error);
// [main thread] What writeAudioFile would refuse, found before anything is
// rendered: checkAudioFormat's faults, a folder that is missing or not writable,
// a path that is a folder.
bool checkAudioOutput(const std::string& path, HsBits bits, std::string* error);
// "PATH is at RATE Hz, outside 1000 to 768000 Hz", or empty for a rate hostsim
// renders at.
std::string rateOutsideRange(const std::string& path, double rate);
// A rate as hostsim prints it: every digit of a whole number of hertz ("2147483647").
std::string hertzText(double rate);
// "16-bit", "24-bit", "32-bit float" for what writeAudioFile writes at `path`.
std::string sampleFormatName(const std::string& path, HsBits bits);

} // namespace hostsim
