#include "ExtendedAudioFile.h"

#include <samplerate.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

constexpr OSStatus kInvalidOperationOrder = -66565;
// Frames decoded from the file per step: the buffers stay small whatever the file.
constexpr sf_count_t kBlockFrames = 4096;
constexpr UInt32 kMaxClientChannels = 8;
// The band-limited converter: its pass band (90 % of the lower Nyquist frequency)
// holds what compressed files carry, and its stop band lies below 16-bit noise, at
// a fraction of the best converter's cost.
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;
// A converted length that is not known: the conversion ends where the file's data ends.
constexpr SInt64 kLengthUnknown = -1;

std::mutex registryLock;
std::unordered_set<const ExtAudioFileObject*>& registry() {
    static std::unordered_set<const ExtAudioFileObject*> open;
    return open;
}
long refused = 0;
std::atomic<long long> decoded{0};

} // namespace

struct ExtAudioFileObject {
    // The file as it was opened: every decoding of it, after a new client format too,
    // reads through this descriptor, whatever the path names by then.
    int fd = -1;
    SNDFILE* sf = nullptr;
    SF_INFO info{};
    AudioStreamBasicDescription client{};
    bool hasClient = false;
    SRC_STATE* converter = nullptr;
    double ratio = 1.0;
    // Client frames the whole file converts to (kLengthUnknown when the file declares
    // no usable length), and those handed out so far.
    SInt64 clientLength = 0;
    SInt64 delivered = 0;
    bool fileEnded = false;
    // No frame decoded since the file opened: reading starts at its first frame
    // without a seek, which some encodings (GSM 6.10, XI) cannot make.
    bool atStart = true;
    std::vector<float> fileBlock;  // file frames, file channels, interleaved
    std::vector<float> input;      // the same frames in client channels
    std::size_t inputFrames = 0, inputUsed = 0;
    std::vector<float> output;     // converted frames in client channels

    ~ExtAudioFileObject() {
        if (converter) src_delete(converter);
        if (sf) sf_close(sf);
        if (fd >= 0) ::close(fd);
    }

    // Starts decoding at the file's first frame: libsndfile reads the header again
    // through the descriptor (a seek back would not do: some encodings, GSM 6.10 and
    // XI among them, cannot seek). False when the file no longer decodes.
    bool decodeFromStart() {
        if (sf) sf_close(sf);
        sf = nullptr;
        info = SF_INFO{};
        if (lseek(fd, 0, SEEK_SET) != 0) return false;
        sf = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
        if (sf && info.channels >= 1 && info.samplerate >= 1 && info.frames >= 0) return true;
        if (sf) sf_close(sf);
        sf = nullptr;
        return false;
    }

    UInt32 channels() const { return client.mChannelsPerFrame; }

    // Decodes the next block of the file into input, mapped onto the client's
    // channels: a mono file reaches every channel, a wider one gives its first ones.
    void decodeBlock() {
        const auto fileChannels = static_cast<std::size_t>(info.channels);
        fileBlock.resize(static_cast<std::size_t>(kBlockFrames) * fileChannels);
        const sf_count_t got = sf ? sf_readf_float(sf, fileBlock.data(), kBlockFrames) : 0;
        atStart = false;
        inputFrames = got > 0 ? static_cast<std::size_t>(got) : 0;
        decoded += static_cast<long long>(inputFrames);
        inputUsed = 0;
        if (got < kBlockFrames) fileEnded = true;
        const std::size_t out = channels();
        input.assign(inputFrames * out, 0.0f);
        for (std::size_t f = 0; f < inputFrames; ++f)
            for (std::size_t c = 0; c < out; ++c) {
                if (fileChannels == 1) input[f * out + c] = fileBlock[f];
                else if (c < fileChannels) input[f * out + c] = fileBlock[f * fileChannels + c];
            }
    }

    // Up to want client frames, interleaved, into dst; the count made.
    std::size_t produce(float* dst, std::size_t want) {
        const std::size_t out = channels();
        std::size_t made = 0;
        while (made < want) {
            if (inputUsed == inputFrames && !fileEnded) decodeBlock();
            const std::size_t available = inputFrames - inputUsed;
            if (!converter) {
                if (available == 0) break;
                const std::size_t n = std::min(available, want - made);
                std::memcpy(dst + made * out, input.data() + inputUsed * out, n * out * sizeof(float));
                inputUsed += n;
                made += n;
                continue;
            }
            SRC_DATA data{};
            data.data_in = input.data() + inputUsed * out;
            data.input_frames = static_cast<long>(available);
            data.data_out = dst + made * out;
            data.output_frames = static_cast<long>(want - made);
            data.end_of_input = fileEnded ? 1 : 0;
            data.src_ratio = ratio;
            if (src_process(converter, &data) != 0) break;
            inputUsed += static_cast<std::size_t>(data.input_frames_used);
            made += static_cast<std::size_t>(data.output_frames_gen);
            // Everything fed and nothing more comes out: the file is done. A converter
            // that neither takes nor gives would otherwise hold the loop.
            if (data.output_frames_gen == 0 && (data.input_frames_used == 0 || (fileEnded && inputUsed == inputFrames)))
                break;
        }
        return made;
    }
};

namespace {

// The client frames a file of the declared length converts to. A streamed FLAC
// declares none (libsndfile reports SF_COUNT_MAX), and a damaged header anything:
// a length whose conversion would not fit in 64 bits is not known, never cut.
SInt64 convertedLength(sf_count_t declared, double ratio) {
    if (declared < 0 || declared == SF_COUNT_MAX) return kLengthUnknown;
    const double length = std::ceil(static_cast<double>(declared) * ratio);
    // 2^62 holds every real file and converts exactly.
    return length < 4611686018427387904.0 ? static_cast<SInt64>(length) : kLengthUnknown;
}

// A descriptor on path when it is a regular file, else -1. The open never waits (a
// named pipe without a writer would hold it for good), and the verdict is taken on
// the open descriptor, so a path turned into a pipe after any check is refused too.
int openRegularFile(const char* path) {
    int fd = -1;
    do {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isOpen(const ExtAudioFileObject* file) {
    std::lock_guard<std::mutex> lock(registryLock);
    return file && registry().count(file);
}

AudioStreamBasicDescription fileFormat(const SF_INFO& info) {
    AudioStreamBasicDescription f{};
    f.mSampleRate = info.samplerate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = static_cast<UInt32>(info.channels);
    f.mBytesPerFrame = f.mBytesPerPacket = 4 * f.mChannelsPerFrame;
    f.mBitsPerChannel = 32;
    return f;
}

bool reachableRate(double rate, const SF_INFO& info) {
    const double ratio = rate / info.samplerate;
    return std::isfinite(ratio) && ratio >= 1.0 / 256.0 && ratio <= 256.0;
}

OSStatus setClientFormat(ExtAudioFileObject& file, const AudioStreamBasicDescription& f) {
    constexpr AudioFormatFlags kKnown = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    if (f.mFormatID != kAudioFormatLinearPCM) return kExtAudioFileError_NonPCMClientFormat;
    const bool nonInterleaved = f.mFormatFlags & kAudioFormatFlagIsNonInterleaved;
    const UInt32 channels = f.mChannelsPerFrame;
    const UInt32 frameBytes = nonInterleaved ? 4 : 4 * channels;
    if ((f.mFormatFlags & ~kKnown) || !(f.mFormatFlags & kAudioFormatFlagIsFloat) || f.mBitsPerChannel != 32 ||
        f.mFramesPerPacket != 1 || channels == 0 || channels > kMaxClientChannels || f.mBytesPerFrame != frameBytes ||
        f.mBytesPerPacket != frameBytes)
        return kExtAudioFileError_InvalidDataFormat;
    if (!reachableRate(f.mSampleRate, file.info)) return kExtAudioFileError_InvalidDataFormat;
    // A new client format starts the reading again from the file's first frame. The
    // file may have changed in place since it was opened: what no longer decodes, or
    // no longer converts to this rate, can no longer be read in any format.
    if (!file.atStart) {
        file.atStart = true;
        file.inputFrames = file.inputUsed = 0;
        file.fileEnded = false;
        if (!file.decodeFromStart() || !reachableRate(f.mSampleRate, file.info)) {
            file.hasClient = false;
            return kAudioFileInvalidFileError;
        }
    }
    const double ratio = f.mSampleRate / file.info.samplerate;

    SRC_STATE* converter = nullptr;
    if (ratio != 1.0) {
        int error = 0;
        converter = src_new(kConverter, static_cast<int>(channels), &error);
        if (!converter) return kExtAudioFileError_InvalidDataFormat;
    }
    if (file.converter) src_delete(file.converter);
    file.converter = converter;
    file.ratio = ratio;
    file.client = f;
    file.hasClient = true;
    file.clientLength = convertedLength(file.info.frames, ratio);
    file.delivered = 0;
    file.fileEnded = false;
    file.atStart = true;
    file.inputFrames = file.inputUsed = 0;
    return noErr;
}

} // namespace

OSStatus ExtAudioFileOpenURL(CFURLRef inURL, ExtAudioFileRef* outExtAudioFile) {
    if (!outExtAudioFile) return paramErr;
    *outExtAudioFile = nullptr;
    std::vector<std::uint8_t> path(4096);
    if (!CFURLGetFileSystemRepresentation(inURL, true, path.data(), static_cast<CFIndex>(path.size()))) return paramErr;
    auto* file = new ExtAudioFileObject;
    file->fd = openRegularFile(reinterpret_cast<const char*>(path.data()));
    if (file->fd < 0) {
        delete file;
        return kAudioFileUnsupportedFileTypeError;
    }
    if (!file->decodeFromStart()) {
        delete file;
        return kAudioFileInvalidFileError;
    }
    {
        std::lock_guard<std::mutex> lock(registryLock);
        registry().insert(file);
    }
    *outExtAudioFile = file;
    return noErr;
}

OSStatus ExtAudioFileSetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID id, UInt32 size, const void* data) {
    if (!isOpen(file) || !data) return paramErr;
    if (id != kExtAudioFileProperty_ClientDataFormat) return kExtAudioFileError_InvalidProperty;
    if (size != sizeof(AudioStreamBasicDescription)) return kExtAudioFileError_InvalidPropertySize;
    AudioStreamBasicDescription format;
    std::memcpy(&format, data, sizeof format);
    return setClientFormat(*file, format);
}

OSStatus ExtAudioFileGetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID id, UInt32* size, void* data) {
    if (!isOpen(file) || !size || !data) return paramErr;
    if (id == kExtAudioFileProperty_FileLengthFrames) {
        if (*size < sizeof(SInt64)) return kExtAudioFileError_InvalidPropertySize;
        const SInt64 frames = file->info.frames;
        std::memcpy(data, &frames, sizeof frames);
        *size = sizeof(SInt64);
        return noErr;
    }
    if (id == kExtAudioFileProperty_FileDataFormat || id == kExtAudioFileProperty_ClientDataFormat) {
        if (*size < sizeof(AudioStreamBasicDescription)) return kExtAudioFileError_InvalidPropertySize;
        if (id == kExtAudioFileProperty_ClientDataFormat && !file->hasClient) return kInvalidOperationOrder;
        const AudioStreamBasicDescription f = id == kExtAudioFileProperty_FileDataFormat ? fileFormat(file->info)
                                                                                            : file->client;
        std::memcpy(data, &f, sizeof f);
        *size = sizeof f;
        return noErr;
    }
    return kExtAudioFileError_InvalidProperty;
}

OSStatus ExtAudioFileRead(ExtAudioFileRef file, UInt32* ioNumberFrames, AudioBufferList* ioData) {
    if (!isOpen(file) || !ioNumberFrames || !ioData) return paramErr;
    if (!file->hasClient) return kInvalidOperationOrder;
    const UInt32 channels = file->channels();
    const bool nonInterleaved = file->client.mFormatFlags & kAudioFormatFlagIsNonInterleaved;
    const UInt32 buffers = nonInterleaved ? channels : 1;
    if (ioData->mNumberBuffers != buffers) return paramErr;
    // Never more frames than the smallest buffer holds.
    std::size_t want = *ioNumberFrames;
    for (UInt32 b = 0; b < buffers; ++b) {
        const AudioBuffer& buffer = ioData->mBuffers[b];
        if (!buffer.mData || buffer.mNumberChannels != (nonInterleaved ? 1 : channels)) return paramErr;
        want = std::min<std::size_t>(want, buffer.mDataByteSize / file->client.mBytesPerFrame);
    }
    // A converted file ends at its converted length, when that is known.
    const SInt64 left = file->converter && file->clientLength != kLengthUnknown
                            ? std::max<SInt64>(file->clientLength - file->delivered, 0)
                            : INT64_MAX;
    want = static_cast<std::size_t>(std::min<SInt64>(static_cast<SInt64>(want), left));

    std::size_t made = 0;
    std::vector<float>& chunk = file->output;
    while (made < want) {
        const std::size_t step = std::min<std::size_t>(want - made, kBlockFrames);
        chunk.resize(step * channels);
        const std::size_t got = file->produce(chunk.data(), step);
        for (UInt32 b = 0; b < buffers; ++b) {
            auto* dst = static_cast<float*>(ioData->mBuffers[b].mData);
            if (!nonInterleaved) {
                std::memcpy(dst + made * channels, chunk.data(), got * channels * sizeof(float));
                continue;
            }
            for (std::size_t f = 0; f < got; ++f) dst[made + f] = chunk[f * channels + b];
        }
        made += got;
        if (got < step) break;
    }
    file->delivered += static_cast<SInt64>(made);
    *ioNumberFrames = static_cast<UInt32>(made);
    for (UInt32 b = 0; b < buffers; ++b)
        ioData->mBuffers[b].mDataByteSize = static_cast<UInt32>(made * file->client.mBytesPerFrame);
    return noErr;
}

OSStatus ExtAudioFileDispose(ExtAudioFileRef file) {
    {
        std::lock_guard<std::mutex> lock(registryLock);
        if (!file || !registry().count(file)) {
            ++refused;
            return paramErr;
        }
        registry().erase(file);
    }
    delete file;
    return noErr;
}

namespace audiotoolbox {

long openFiles() {
    std::lock_guard<std::mutex> lock(registryLock);
    return static_cast<long>(registry().size());
}

long refusedDisposals() {
    std::lock_guard<std::mutex> lock(registryLock);
    return refused;
}

long long framesDecoded() { return decoded.load(); }

} // namespace audiotoolbox
