#include "KxAudioFileDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The frames a file holds are counted this many at a time, through one scratch buffer.
constexpr UInt32 kCountPiece = 16384;

// Float PCM, one buffer per channel: the form every read of the decoder takes.
AudioStreamBasicDescription clientFormat(double rate, UInt32 channels) {
    AudioStreamBasicDescription client{};
    client.mSampleRate = rate;
    client.mFormatID = kAudioFormatLinearPCM;
    client.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    client.mBytesPerPacket = 4;
    client.mFramesPerPacket = 1;
    client.mBytesPerFrame = 4;
    client.mChannelsPerFrame = channels;
    client.mBitsPerChannel = 32;
    client.mReserved = 0;
    return client;
}

} // namespace

std::atomic<void (*)(const char*)> KxAudioFileDecoder::afterCount{nullptr};

KxAudioFileDecoder::KxAudioFileDecoder() {
    fileType = kDecoder;
    samplerate = 44100;
    numChannels = 2;
    sampleType = kStereo16;
    bitsPerSample = 16;
}

KxAudioFileDecoder::~KxAudioFileDecoder() { release(); }

void KxAudioFileDecoder::release() {
    if (extAudioFile) ExtAudioFileDispose(extAudioFile);
    extAudioFile = nullptr;
}

bool KxAudioFileDecoder::openPlatformFile(const char* path) {
    CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8);
    if (!text) return false;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, false);
    CFRelease(text);
    if (!url) return false;
    const OSStatus opened = ExtAudioFileOpenURL(url, &extAudioFile);
    CFRelease(url);
    if (opened != noErr) extAudioFile = nullptr;
    return extAudioFile != nullptr;
}

bool KxAudioFileDecoder::countFrames(double& fileRate, std::uint64_t& frames) {
    AudioStreamBasicDescription own{};
    UInt32 size = sizeof own;
    if (ExtAudioFileGetProperty(extAudioFile, kExtAudioFileProperty_FileDataFormat, &size, &own) != noErr ||
        !(own.mSampleRate > 0.0))
        return false;
    fileRate = own.mSampleRate;
    // At the file's own rate no conversion runs, and one channel is all a count needs.
    const AudioStreamBasicDescription one = clientFormat(fileRate, 1);
    if (ExtAudioFileSetProperty(extAudioFile, kExtAudioFileProperty_ClientDataFormat, sizeof one, &one) != noErr)
        return false;
    std::vector<float> scratch(kCountPiece);
    frames = 0;
    for (;;) {
        UInt32 n = kCountPiece;
        AudioBufferList list{1, {AudioBuffer{1, kCountPiece * 4, scratch.data()}}};
        if (ExtAudioFileRead(extAudioFile, &n, &list) != noErr) return false;
        if (n == 0) return true;
        frames += n;
        // A file longer than the caller takes is refused, never cut, and as soon as
        // the count passes the bound: a few hundred kilobytes of compressed silence
        // decode to billions of frames.
        if (frames > frameLimit) return false;
    }
}

unsigned KxAudioFileDecoder::openFile(const char* path, std::string*, float rate) {
    // One object reads one file; a file still held would be lost with its reference.
    release();
    numFrames = 0;
    framesDelivered = 0;
    countedFrames = 0;
    convertedFrames = 0.0;
    converting = false;
    samplerate = std::isfinite(rate) && rate >= 0.0f && rate < 4294967296.0f ? static_cast<unsigned>(rate) : 0;
    if (!path) return 0;

    // The length a header declares is the file's word, not a count of what it holds: a
    // streamed FLAC declares none and a damaged file anything, and the callers size their
    // buffers by numFrames. So the file is decoded once at its own rate to count its
    // frames, and the same platform file then reads them: what is read is what was
    // counted, also when the path names another file by then.
    double fileRate = 0.0;
    if (!openPlatformFile(path) || !countFrames(fileRate, countedFrames)) {
        release();
        return 0;
    }
    if (auto hook = afterCount.load()) hook(path);

    // Taking the client format starts the reading again from the first frame. A
    // platform that cannot tell the file's length refuses it; what it tells is not used.
    const AudioStreamBasicDescription client = clientFormat(static_cast<double>(rate), numChannels);
    SInt64 declared = 0;
    UInt32 size = sizeof declared;
    if (ExtAudioFileSetProperty(extAudioFile, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client) != noErr ||
        ExtAudioFileGetProperty(extAudioFile, kExtAudioFileProperty_FileLengthFrames, &size, &declared) != noErr) {
        release();
        return 0;
    }
    // Converted upwards, the file yields more frames than it holds: the count asks
    // for room for all of them. A count beyond what the caller takes is refused rather
    // than cut, and a file that decodes to nothing is refused as well.
    converting = client.mSampleRate != fileRate;
    convertedFrames = std::ceil(static_cast<double>(countedFrames) * client.mSampleRate / fileRate);
    const double frames = std::max(static_cast<double>(countedFrames), convertedFrames);
    if (!(frames >= 1.0 && frames <= static_cast<double>(frameLimit))) {
        release();
        return 0;
    }
    numFrames = static_cast<unsigned>(frames);
    return numFrames;
}

bool KxAudioFileDecoder::deliveredAsCounted(unsigned delivered) const {
    if (!converting) return delivered == countedFrames;
    // The converter ends its output up to a frame short of the converted length.
    const auto d = static_cast<double>(delivered);
    return d <= convertedFrames && d + 1.0 >= convertedFrames;
}

bool KxAudioFileDecoder::writeFile(const char*, unsigned, unsigned, unsigned) { return false; }

bool KxAudioFileDecoder::writeHeader(unsigned, unsigned, unsigned) { return false; }

bool KxAudioFileDecoder::getData(float** lr) {
    if (!extAudioFile || !lr || !lr[0] || !lr[1]) return false;
    // Read in pieces: a buffer's byte size is a 32-bit count, numFrames x 4 is not.
    constexpr unsigned kPiece = 1u << 20;
    struct TwoBuffers {
        UInt32 mNumberBuffers;
        AudioBuffer mBuffers[2];
    } list{};
    unsigned done = 0;
    bool ok = true;
    while (done < numFrames) {
        UInt32 frames = std::min(kPiece, numFrames - done);
        list.mNumberBuffers = 2;
        for (int c = 0; c < 2; ++c) list.mBuffers[c] = AudioBuffer{1, frames * 4, lr[c] + done};
        if (ExtAudioFileRead(extAudioFile, &frames, reinterpret_cast<AudioBufferList*>(&list)) != noErr) {
            ok = false;
            break;
        }
        if (frames == 0) break;
        done += frames;
    }
    // A frame after the buffers are full: the file grew under the open handle.
    if (ok && done == numFrames) {
        float more[2] = {};
        UInt32 frames = 1;
        list.mNumberBuffers = 2;
        for (int c = 0; c < 2; ++c) list.mBuffers[c] = AudioBuffer{1, 4, more + c};
        if (ExtAudioFileRead(extAudioFile, &frames, reinterpret_cast<AudioBufferList*>(&list)) != noErr || frames != 0)
            ok = false;
    }
    // The count sized the caller's buffers and names the length the loaders report: a
    // read that delivered other frames read another file, and is no read of this one.
    if (ok && !deliveredAsCounted(done)) ok = false;
    release();
    framesDelivered = done;
    // What the conversion did not deliver is silence, never what the buffers held.
    for (int c = 0; c < 2; ++c) {
        if (c == 1 && lr[1] == lr[0]) break;
        std::fill(lr[c] + done, lr[c] + numFrames, 0.0f);
    }
    keepFinite(lr, done);
    return ok;
}
