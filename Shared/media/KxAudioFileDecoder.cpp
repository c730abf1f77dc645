#include "KxAudioFileDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

unsigned KxAudioFileDecoder::openFile(const char* path, std::string*, float rate) {
    // One object reads one file; a file still held would be lost with its reference.
    release();
    numFrames = 0;
    framesDelivered = 0;
    samplerate = std::isfinite(rate) && rate >= 0.0f && rate < 4294967296.0f ? static_cast<unsigned>(rate) : 0;
    if (!path) return 0;

    CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8);
    if (!text) return 0;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, false);
    CFRelease(text);
    if (!url) return 0;
    const OSStatus opened = ExtAudioFileOpenURL(url, &extAudioFile);
    CFRelease(url);
    if (opened != noErr) {
        extAudioFile = nullptr;
        return 0;
    }

    AudioStreamBasicDescription client{};
    client.mSampleRate = static_cast<double>(rate);
    client.mFormatID = kAudioFormatLinearPCM;
    client.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    client.mBytesPerPacket = 4;
    client.mFramesPerPacket = 1;
    client.mBytesPerFrame = 4;
    client.mChannelsPerFrame = numChannels;
    client.mBitsPerChannel = 32;
    client.mReserved = 0;
    SInt64 fileFrames = 0;
    UInt32 size = sizeof fileFrames;
    AudioStreamBasicDescription fileFormat{};
    UInt32 formatSize = sizeof fileFormat;
    if (ExtAudioFileSetProperty(extAudioFile, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client) != noErr ||
        ExtAudioFileGetProperty(extAudioFile, kExtAudioFileProperty_FileLengthFrames, &size, &fileFrames) != noErr ||
        ExtAudioFileGetProperty(extAudioFile, kExtAudioFileProperty_FileDataFormat, &formatSize, &fileFormat) != noErr ||
        fileFrames < 0 || !(fileFormat.mSampleRate > 0.0)) {
        release();
        return 0;
    }
    // Converted upwards, the file yields more frames than it holds: the count asks
    // for room for all of them. A count beyond 32 bits is refused rather than cut.
    const double converted = std::ceil(static_cast<double>(fileFrames) * client.mSampleRate / fileFormat.mSampleRate);
    const double frames = std::max(static_cast<double>(fileFrames), converted);
    if (!(frames <= 4294967295.0)) {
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
    return ok;
}
