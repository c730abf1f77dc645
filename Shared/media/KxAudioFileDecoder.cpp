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
        // numFrames is a 32-bit count: a longer file is refused, never cut.
        if (frames > 0xFFFFFFFFu) return false;
    }
}

unsigned KxAudioFileDecoder::openFile(const char* path, std::string*, float rate) {
    // One object reads one file; a file still held would be lost with its reference.
    release();
    numFrames = 0;
    framesDelivered = 0;
    samplerate = std::isfinite(rate) && rate >= 0.0f && rate < 4294967296.0f ? static_cast<unsigned>(rate) : 0;
    if (!path) return 0;

    // The length a header declares is the file's word, not a count of what it holds: a
    // streamed FLAC declares none and a damaged file anything, and the callers size their
    // buffers by numFrames. So the file is decoded once at its own rate to count its
    // frames, and then opened afresh for the one read getData makes.
    std::uint64_t fileFrames = 0;
    double fileRate = 0.0;
    const bool counted = openPlatformFile(path) && countFrames(fileRate, fileFrames);
    release();
    if (!counted || !openPlatformFile(path)) return 0;

    const AudioStreamBasicDescription client = clientFormat(static_cast<double>(rate), numChannels);
    // A platform that cannot tell the file's length refuses it; what it tells is not used.
    SInt64 declared = 0;
    UInt32 size = sizeof declared;
    if (ExtAudioFileSetProperty(extAudioFile, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client) != noErr ||
        ExtAudioFileGetProperty(extAudioFile, kExtAudioFileProperty_FileLengthFrames, &size, &declared) != noErr) {
        release();
        return 0;
    }
    // Converted upwards, the file yields more frames than it holds: the count asks
    // for room for all of them. A count beyond 32 bits is refused rather than cut,
    // and a file that decodes to nothing is refused as well.
    const double converted = std::ceil(static_cast<double>(fileFrames) * client.mSampleRate / fileRate);
    const double frames = std::max(static_cast<double>(fileFrames), converted);
    if (!(frames >= 1.0 && frames <= 4294967295.0)) {
        release();
        return 0;
    }
    numFrames = static_cast<unsigned>(frames);
    return numFrames;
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
