#include "HsAudioFile.h"

#include "HsAudioFormat.h"
#include "HsAudioHeader.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace hostsim {
namespace {

constexpr sf_count_t kChunkFrames = 8192;

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// libsndfile stamps an RF64 file's peak chunk with the time of writing, and cannot be
// asked to leave the chunk out of that format: the stamp is cleared, so that the same
// render gives the same bytes. Through the file's own descriptor; false, with errno set,
// when it cannot.
bool clearPeakStamp(int descriptor) {
    off_t offset = 12;
    for (int i = 0; i < 16; ++i) {
        unsigned char chunk[8] = {};
        const ssize_t got = ::pread(descriptor, chunk, sizeof chunk, offset);
        if (got < 0) {
            return false;
        }
        if (got != sizeof chunk || std::memcmp(chunk, "data", 4) == 0) {
            return true;
        }
        const std::uint32_t size = static_cast<std::uint32_t>(chunk[4]) | static_cast<std::uint32_t>(chunk[5]) << 8 |
                                   static_cast<std::uint32_t>(chunk[6]) << 16 |
                                   static_cast<std::uint32_t>(chunk[7]) << 24;
        if (std::memcmp(chunk, "PEAK", 4) == 0 && size >= 8) {
            const unsigned char none[4] = {};
            return ::pwrite(descriptor, none, sizeof none, offset + 12) == static_cast<ssize_t>(sizeof none);
        }
        offset += 8 + static_cast<off_t>(size + (size & 1u));
    }
    return true;
}

// libsndfile's I/O on the writer's new file (HsAudioWriter::Sink), keeping the system's
// first refusal.
HsAudioWriter::Sink& sinkOf(void* user) { return *static_cast<HsAudioWriter::Sink*>(user); }

sf_count_t failed(HsAudioWriter::Sink& sink, sf_count_t result) {
    if (sink.error == 0) {
        sink.error = errno;
    }
    return result;
}

extern "C" sf_count_t sinkLength(void* user) {
    struct stat status {};
    return ::fstat(sinkOf(user).descriptor, &status) == 0 ? status.st_size : failed(sinkOf(user), -1);
}

extern "C" sf_count_t sinkSeek(sf_count_t offset, int whence, void* user) {
    const off_t at = ::lseek(sinkOf(user).descriptor, offset, whence);
    return at >= 0 ? at : failed(sinkOf(user), -1);
}

extern "C" sf_count_t sinkRead(void* into, sf_count_t count, void* user) {
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(sinkOf(user).descriptor, static_cast<char*>(into) + done,
                                   static_cast<std::size_t>(count - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failed(sinkOf(user), done);
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

extern "C" sf_count_t sinkWrite(const void* from, sf_count_t count, void* user) {
    return writeAll(sinkOf(user).descriptor, from, static_cast<std::size_t>(count)) ? count
                                                                                     : failed(sinkOf(user), 0);
}

extern "C" sf_count_t sinkTell(void* user) { return sinkSeek(0, SEEK_CUR, user); }

} // namespace

bool soundFileFormat(const std::string& path, HsBits bits, int& format, std::string* error) {
    const std::string ext = lowerExtension(path);
    int type = 0;
    HsBits chosen = bits;
    if (ext == ".wav") {
        type = SF_FORMAT_WAV;
        chosen = bits == HsBits::kByExtension ? HsBits::k32Float : bits;
    } else if (ext == ".aif" || ext == ".aiff") {
        type = SF_FORMAT_AIFF;
        chosen = bits == HsBits::kByExtension ? HsBits::k24 : bits;
    } else if (ext == ".flac") {
        type = SF_FORMAT_FLAC;
        chosen = bits == HsBits::kByExtension ? HsBits::k24 : bits;
        if (chosen == HsBits::k32Float) {
            setError(error, "FLAC holds no 32-bit float samples: " + path + " (use --bits 16 or 24)");
            return false;
        }
    } else {
        setError(error, "cannot tell the format of " + path + " (use .wav, .aif, .aiff or .flac)");
        return false;
    }
    format = type | (chosen == HsBits::k16 ? SF_FORMAT_PCM_16
                                           : chosen == HsBits::k24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
    return true;
}

std::size_t bytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    default:
        return 4;
    }
}

namespace {

// The bits of an integer sample of `format`; 0 for a float one.
int integerBitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 0;
    }
}

// The nearest of the `bits`-bit steps to `x` (full scale 1.0, 2^(bits-1) steps to it),
// as libsndfile takes an integer sample to write: in the top bits of an int. A half
// step goes away from zero, in double arithmetic that holds every float times a power of
// two exactly, so that no rounding mode or processor changes it. A value past the
// largest step (2^(bits-1) - 1 up, -2^(bits-1) down) is held at it and counted in
// `clipped`; NaN is silence. libsndfile's own float conversion in some releases drops
// the low bits instead of rounding, and in others rounds: this one is the same in
// every format and release.
int integerSample(float x, int bits, std::uint64_t& clipped) {
    if (std::isnan(x)) {
        return 0;
    }
    const double stepsPerUnit = std::ldexp(1.0, bits - 1);
    double step = std::round(static_cast<double>(x) * stepsPerUnit);
    if (step > stepsPerUnit - 1.0) {
        step = stepsPerUnit - 1.0;
        ++clipped;
    } else if (step < -stepsPerUnit) {
        step = -stepsPerUnit;
        ++clipped;
    }
    return static_cast<int>(static_cast<std::int64_t>(step) * (std::int64_t{1} << (32 - bits)));
}

} // namespace

int closeSoundFile(SNDFILE*& file) {
    const int fault = file == nullptr ? 0 : sf_close(file);
    file = nullptr;
    return fault;
}

HsAudioWriter::HsAudioWriter() = default;

HsAudioWriter::~HsAudioWriter() { close(); }

void HsAudioWriter::close() { closeSoundFile(mFile); }

bool HsAudioWriter::open(const std::string& path, HsBits bits, double sampleRate, std::size_t channels,
                         std::int64_t frames, std::string* error) {
    close();
    mPending.reset();
    SF_INFO info{};
    if (!soundFileFormat(path, bits, info.format, error)) {
        return false;
    }
    if (channels == 0) {
        setError(error, "no audio to write to " + path);
        return false;
    }
    if (const std::string fault = audioOutputFault(path, bits, channels, frames, sampleRate); !fault.empty()) {
        setError(error, fault);
        return false;
    }
    // Readers of long WAV files expect RF64 past the 32-bit sizes.
    const std::int64_t most = mLongFormPast >= 0 ? mLongFormPast : mostFramesOf(path, bits, channels);
    mLongForm = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && most >= 0 && frames > most;
    if (mLongForm) {
        info.format = SF_FORMAT_RF64 | (info.format & SF_FORMAT_SUBMASK);
    }
    info.channels = static_cast<int>(channels);
    info.samplerate = static_cast<int>(std::lround(sampleRate));
    // libsndfile writes through the descriptor that made the new file, never by its name.
    mPending = std::make_shared<HsPendingFile>(path);
    if (!mPending->create(error)) {
        mPending.reset();
        return false;
    }
    mSink = Sink{mPending->descriptor(), 0};
    SF_VIRTUAL_IO io{sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};
    mFile = sf_open_virtual(&io, SFM_WRITE, &info, &mSink);
    if (mFile == nullptr) {
        setError(error, mPending->failure(writeFault()));
        mPending.reset();
        return false;
    }
    // A float file keeps what lies beyond full scale; integer samples are made here
    // (integerSample) and written as integers, which libsndfile neither scales nor clips.
    // No peak chunk: it carries the time of writing, and the same render must give the same bytes.
    sf_command(mFile, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    mChannels = channels;
    mFrames = frames;
    mWritten = 0;
    mClipped = 0;
    mIntegerBits = integerBitsOf(info.format);
    const std::size_t chunk = static_cast<std::size_t>(kChunkFrames) * channels;
    mInterleaved.assign(mIntegerBits > 0 ? 0 : chunk, 0.0f);
    mIntegers.assign(mIntegerBits > 0 ? chunk : 0, 0);
    return true;
}

bool HsAudioWriter::write(const float* const* channels, std::int64_t n, std::string* error) {
    if (mFile == nullptr || mWritten + n > mFrames) {
        setError(error, mPending ? mPending->failure("more frames than the file was opened for") : "no file open");
        return false;
    }
    for (std::int64_t from = 0; from < n; from += kChunkFrames) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kChunkFrames, n - from));
        // Frame by frame, one sample of each channel, in the form the file takes.
        auto interleave = [&](auto* into, auto sample) {
            for (std::size_t i = 0; i < count; ++i) {
                for (std::size_t c = 0; c < mChannels; ++c) {
                    into[i * mChannels + c] = sample(channels[c][static_cast<std::size_t>(from) + i]);
                }
            }
        };
        sf_count_t written = 0;
        if (mIntegerBits > 0) {
            interleave(mIntegers.data(),
                       [this](float x) { return integerSample(x, mIntegerBits, mClipped); });
            written = sf_writef_int(mFile, mIntegers.data(), static_cast<sf_count_t>(count));
        } else {
            interleave(mInterleaved.data(), [](float x) { return x; });
            written = sf_writef_float(mFile, mInterleaved.data(), static_cast<sf_count_t>(count));
        }
        if (written != static_cast<sf_count_t>(count)) {
            setError(error, mPending->failure(writeFault()));
            close();
            mPending.reset();
            return false;
        }
    }
    mWritten += n;
    return true;
}

bool HsAudioWriter::finish(std::string* error) { return complete(error) && putInPlace(error); }

bool HsAudioWriter::complete(std::string* error) {
    if (mFile == nullptr || !mPending) {
        setError(error, "no file open");
        return false;
    }
    // libsndfile reports some failures of its last writes (at close) as a fault of its
    // own and others not at all: the system's refusal, when there was one, says why.
    const int unclosed = closeSoundFile(mFile);
    std::string reason;
    if (mSink.error != 0) {
        reason = std::strerror(mSink.error);
    } else if (unclosed != 0) {
        reason = "the file could not be completed" +
                 (unclosed > 0 ? std::string(": ") + sf_error_number(unclosed) : std::string());
    } else if (mWritten != mFrames) {
        reason = std::to_string(mWritten) + " of " + std::to_string(mFrames) + " frames were written";
    } else if (mLongForm && !clearPeakStamp(mSink.descriptor)) {
        reason = std::strerror(errno);
    }
    if (!reason.empty()) {
        setError(error, mPending->failure(reason));
        mPending.reset();
        return false;
    }
    if (!mPending->seal(error)) {
        mPending.reset();
        return false;
    }
    return true;
}

std::string HsAudioWriter::writeFault() const {
    if (mSink.error != 0) {
        return std::strerror(mSink.error);
    }
    return mFile != nullptr ? sf_strerror(mFile) : sf_strerror(nullptr);
}

bool HsAudioWriter::putInPlace(std::string* error) {
    if (mFile != nullptr || !mPending) {
        setError(error, "no file completed");
        return false;
    }
    const bool committed = mPending->commit(error);
    mPending.reset();
    return committed;
}

bool readAudioFile(const std::string& path, HsAudio& audio, std::string* error, std::string* warning) {
    HsAudioReader reader;
    if (!reader.open(path, error, warning)) {
        return false;
    }
    HsAudio read;
    read.sampleRate = reader.sampleRate();
    read.channels.assign(reader.channels(), std::vector<float>(static_cast<std::size_t>(reader.frames())));
    std::vector<float*> pointers;
    for (auto& channel : read.channels) {
        pointers.push_back(channel.data());
    }
    if (!reader.read(pointers.data(), reader.frames(), error)) {
        return false;
    }
    audio = std::move(read);
    return true;
}

std::shared_ptr<HsPendingFile> writeAudioBeside(const std::string& path, const HsAudio& audio, std::string* error,
                                                HsBits bits) {
    HsAudioWriter writer;
    std::vector<const float*> pointers;
    for (const auto& channel : audio.channels) {
        pointers.push_back(channel.data());
    }
    const auto frames = static_cast<std::int64_t>(audio.frames());
    if (writer.open(path, bits, audio.sampleRate, audio.channels.size(), frames, error) &&
        writer.write(pointers.data(), frames, error) && writer.complete(error)) {
        return writer.file();
    }
    return nullptr;
}

bool writeAudioFile(const std::string& path, const HsAudio& audio, std::string* error, HsBits bits) {
    const auto file = writeAudioBeside(path, audio, error, bits);
    return file && file->commit(error);
}

bool checkAudioFormat(const std::string& path, HsBits bits, std::string* error) {
    int format = 0;
    return soundFileFormat(path, bits, format, error);
}

bool checkAudioOutput(const std::string& path, HsBits bits, std::string* error) {
    return checkAudioFormat(path, bits, error) && checkWritable(path, error);
}

std::string rateOutsideRange(const std::string& path, double rate) {
    if (rate >= kLowestRate && rate <= kHighestRate) {
        return {};
    }
    return path + " is at " + hertzText(rate) + " Hz, outside " + hertzText(kLowestRate) + " to " +
           hertzText(kHighestRate) + " Hz";
}

std::string hertzText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", rate);
    return text;
}

std::string sampleFormatName(const std::string& path, HsBits bits) {
    int format = 0;
    if (!soundFileFormat(path, bits, format, nullptr)) {
        return {};
    }
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return "16-bit";
    case SF_FORMAT_PCM_24:
        return "24-bit";
    default:
        return "32-bit float";
    }
}

} // namespace hostsim
