// An audio file read a block at a time, as a render plays it (HsAudioReader).
#include "HsAudioFile.h"

#include "HsAudioFormat.h"
#include "HsAudioHeader.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace hostsim {
namespace {

// libsndfile's FLAC decoder gives up at its first read of the file after a fault in the
// same call, and so gives different frames of a damaged file for different calls: the
// file is read in calls of this many frames only, the same when its frames are counted
// as when it is rendered.
constexpr sf_count_t kReadFrames = 8192;

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// libsndfile's words for a fault, as a part of hostsim's line: without its "Error : "
// in front and its full stop.
std::string libsndfileWords(std::string words) {
    constexpr std::string_view kFront = "Error : ";
    if (words.compare(0, kFront.size(), kFront) == 0) {
        words.erase(0, kFront.size());
    }
    if (!words.empty() && words.back() == '.') {
        words.pop_back();
    }
    return words;
}

// libsndfile's I/O on the reader's file (HsAudioReader::Source).
HsAudioReader::Source& sourceOf(void* user) { return *static_cast<HsAudioReader::Source*>(user); }

extern "C" sf_count_t sourceLength(void* user) {
    struct stat status {};
    const HsAudioReader::Source& source = sourceOf(user);
    return ::fstat(source.descriptor, &status) == 0 ? std::max<sf_count_t>(status.st_size - source.start, 0) : -1;
}

extern "C" sf_count_t sourceSeek(sf_count_t offset, int whence, void* user) {
    HsAudioReader::Source& source = sourceOf(user);
    const sf_count_t base = whence == SEEK_CUR ? source.at : whence == SEEK_END ? sourceLength(user) : 0;
    if (base < 0 || base + offset < 0) {
        return -1;
    }
    source.at = base + offset;
    return source.at;
}

extern "C" sf_count_t sourceRead(void* into, sf_count_t count, void* user) {
    HsAudioReader::Source& source = sourceOf(user);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(source.descriptor, static_cast<char*>(into) + done,
                                    static_cast<std::size_t>(count - done),
                                    static_cast<off_t>(source.start + source.at + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += got;
    }
    source.at += done;
    source.reach = std::max(source.reach, source.at);
    return done;
}

extern "C" sf_count_t sourceTell(void* user) { return sourceOf(user).at; }

} // namespace

HsAudioReader::HsAudioReader() = default;

HsAudioReader::~HsAudioReader() { close(); }

void HsAudioReader::close() {
    closeSoundFile(mFile);
    if (mSource.descriptor >= 0) {
        ::close(mSource.descriptor);
    }
    mSource = Source{};
}

bool HsAudioReader::openFromStart(SF_INFO& info) {
    closeSoundFile(mFile);
    mSource.at = 0;
    SF_VIRTUAL_IO io{sourceLength, sourceSeek, sourceRead, nullptr, sourceTell};
    info = SF_INFO{};
    mFile = sf_open_virtual(&io, SFM_READ, &info, &mSource);
    mBuffered = 0;
    mBufferAt = 0;
    return mFile != nullptr;
}

bool HsAudioReader::open(const std::string& path, std::string* error, std::string* warning) {
    close();
    mPath = path;
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    mSource.descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (mSource.descriptor < 0) {
        const int cause = errno;
        // A socket cannot be opened at all (ENXIO): it is refused as every other
        // entry that is not a file is.
        const bool special = cause != ENOENT && ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
                             !S_ISDIR(status.st_mode);
        setError(error, cause == ENOENT ? "no such file: " + path
                        : special       ? path + " is not a file"
                                        : "cannot read " + path + ": " + std::strerror(cause));
        return false;
    }
    if (::fstat(mSource.descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        close();
        setError(error, folder ? path + " is a folder, not an audio file" : path + " is not a file");
        return false;
    }
    ::fcntl(mSource.descriptor, F_SETFL, ::fcntl(mSource.descriptor, F_GETFL) & ~O_NONBLOCK);
    // libsndfile holds a rate in an int and refuses a larger one in words that name
    // neither the file nor the fault; such a file cannot be read at all, so --rate,
    // which renders other files' samples at its own rate, cannot render it either.
    const HsAudioHeader header = readAudioHeader(mSource.descriptor);
    // libsndfile is shown the file from its header on: through I/O of hostsim's own it
    // does not pass over the tags in front as it does in a file it opens itself.
    mSource.start = static_cast<std::int64_t>(header.start);
    if (const double most = std::numeric_limits<int>::max(); header.sampleRate > most) {
        close();
        setError(error, rateOutsideRange(path, header.sampleRate) + "; libsndfile opens no file above " +
                            hertzText(most) + " Hz, so it cannot be read even with --rate");
        return false;
    }
    SF_INFO info{};
    if (!openFromStart(info)) {
        close();
        // libsndfile's words for a header without a rate name neither the file nor the fault.
        const std::string fault = headerFault(header);
        setError(error, "cannot read " + path + ": " + (fault.empty() ? std::string(sf_strerror(nullptr)) : fault));
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        close();
        setError(error, path + " holds no usable audio");
        return false;
    }
    mSampleRate = info.samplerate;
    mChannels = static_cast<std::size_t>(info.channels);
    mFrames = info.frames;
    mPosition = 0;
    mInterleaved.assign(static_cast<std::size_t>(kReadFrames) * mChannels, 0.0f);
    // The length of a WAV or AIFF file of plain samples is what its audio chunk holds of
    // the file; other formats and encodings give what their header claims, which a cut
    // or streamed file may not hold: their frames are counted by decoding them once.
    const int type = info.format & SF_FORMAT_TYPEMASK;
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    const bool plainSamples = encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_U8 ||
                              encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_24 ||
                              encoding == SF_FORMAT_PCM_32 || encoding == SF_FORMAT_FLOAT ||
                              encoding == SF_FORMAT_DOUBLE;
    const bool lengthKnown = plainSamples &&
                             (type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX || type == SF_FORMAT_RF64 ||
                              type == SF_FORMAT_AIFF);
    // A decoder that fails in the audio (a FLAC file cut in the middle of a frame, or
    // damaged: "lost sync") has given what lies before, and at times goes on past a
    // damaged frame (as silence, or skipping it): what it gives is rendered, and the
    // warning says why. Where its reads stopped short of the file's end, or it gave
    // frames after the fault, the file holds more than it could decode: it is damaged; a
    // decoder that failed where the file's bytes ran out may have met a cut or damage.
    std::string failed;      // the decoder's words for its first fault
    bool wentOn = false;     // frames came after it
    bool ranOut = false;     // the decoder's reads reached the file's end
    if (!lengthKnown) {
        std::int64_t counted = 0;
        for (;;) {
            const sf_count_t got = sf_readf_float(mFile, mInterleaved.data(), kReadFrames);
            // libsndfile forgets a fault at its next call: each call's is looked at.
            const int fault = sf_error(mFile);
            wentOn = wentOn || (got > 0 && !failed.empty());
            if (fault != SF_ERR_NO_ERROR && failed.empty()) {
                failed = libsndfileWords(sf_error_number(fault));
            }
            if (got <= 0) {
                break;
            }
            counted += got;
        }
        ranOut = mSource.reach >= sourceLength(&mSource);
        if (counted == 0 && !failed.empty()) {
            close();
            setError(error, "cannot read " + path + ": it is " + (ranOut ? "cut short or damaged" : "damaged") + " (" +
                                failed + ")");
            return false;
        }
        // An encoding that cannot seek (a FLAC file its decoder failed in) is opened again.
        if (SF_INFO again{}; sf_seek(mFile, 0, SEEK_SET) != 0 && !openFromStart(again)) {
            close();
            setError(error, "cannot read " + path + ": it cannot be read again from its start");
            return false;
        }
        // A decoder of blocks gives the whole of the last one, where the frames the file
        // states end (it gives no block the file holds only a part of).
        if (header.padded && static_cast<std::uint64_t>(counted) > header.frames) {
            counted = static_cast<std::int64_t>(header.frames);
        }
        mFrames = counted;
    }
    // libsndfile counts what a cut file holds; the header still names the frames it had.
    const bool fewer = header.frames > static_cast<std::uint64_t>(mFrames);
    const bool claims = header.frames > 0 && header.frames >= static_cast<std::uint64_t>(mFrames);
    const std::string ofIts = " of its " + std::to_string(header.frames);
    const std::string counts = std::to_string(mFrames) + (fewer ? ofIts : "") +
                               " frames were read, and only those are rendered";
    if (warning == nullptr) {
        return true;
    }
    if (!failed.empty() && (wentOn || !ranOut)) {
        *warning = path + " is damaged (" + failed + "): " + std::to_string(mFrames) + (claims ? ofIts : "") +
                   " frames were read" + (fewer ? ", and only those are rendered" : "");
    } else if (!failed.empty()) {
        *warning = path + " is cut short or damaged (" + failed + "): " + counts;
    } else if (fewer) {
        *warning = path + " is shorter than its header claims: " + counts;
    }
    return true;
}

bool HsAudioReader::read(float* const* channels, std::int64_t n, std::string* error) {
    std::int64_t done = 0;
    while (done < n && mPosition < mFrames && mFile != nullptr) {
        if (mBufferAt == mBuffered) {
            const sf_count_t got = sf_readf_float(mFile, mInterleaved.data(), kReadFrames);
            if (got <= 0) {
                const int status = sf_error(mFile);
                setError(error, "cannot read " + mPath + ": " +
                                    (status != SF_ERR_NO_ERROR ? std::string(sf_error_number(status))
                                                               : "it ends after " + std::to_string(mPosition) +
                                                                     " of its " + std::to_string(mFrames) + " frames"));
                return false;
            }
            mBuffered = got;
            mBufferAt = 0;
        }
        const std::int64_t take = std::min({n - done, mBuffered - mBufferAt, mFrames - mPosition});
        for (std::size_t c = 0; c < mChannels; ++c) {
            for (std::int64_t i = 0; i < take; ++i) {
                channels[c][done + i] = mInterleaved[static_cast<std::size_t>(mBufferAt + i) * mChannels + c];
            }
        }
        mBufferAt += take;
        done += take;
        mPosition += take;
    }
    for (std::size_t c = 0; c < mChannels; ++c) {
        std::fill(channels[c] + done, channels[c] + n, 0.0f);
    }
    return true;
}

} // namespace hostsim
