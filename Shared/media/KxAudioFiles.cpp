#include "KxAudioFiles.h"

#include "KxAudioFileAIFF.h"
#include "KxAudioFileDecoder.h"
#include "KxAudioFileWAV.h"
#include "KxSampleMemoryBudget.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

char lastLetter(const char* path) {
    const std::size_t n = std::strlen(path);
    return n ? path[n - 1] : '\0';
}

} // namespace

unsigned KxAudioFiles::framesWithinBudget(unsigned bytesPerFrame) {
    if (bytesPerFrame == 0) return static_cast<unsigned>(kMaxFrames);
    const std::uint64_t frames = KxSampleMemoryBudget::bytes() / bytesPerFrame;
    if (frames <= kGuardFrames) return 0;
    return static_cast<unsigned>(std::min<std::uint64_t>(frames - kGuardFrames, static_cast<std::uint64_t>(kMaxFrames)));
}

KxAudioFiles::~KxAudioFiles() { release(); }

void KxAudioFiles::release() {
    delete audioFile;
    audioFile = nullptr;
}

int KxAudioFiles::openFile(const char* path, std::string* text, float samplerate, FrameCost cost) {
    if (!path) return 0;
    release();
    const int letter = std::tolower(static_cast<unsigned char>(lastLetter(path)));
    if (letter == 'f') audioFile = new KxAudioFileAIFF;
    else if (letter == 'v') audioFile = new KxAudioFileWAV;
    else {
        // The decoder must decode a file to count it and delivers two channels
        // whatever the file holds: it stops once past what the caller has room for.
        auto* decoder = new KxAudioFileDecoder;
        decoder->frameLimit = framesWithinBudget(cost.stereo);
        audioFile = decoder;
    }
    const unsigned frames = audioFile->openFile(path, text, samplerate);
    // The count is answered as int and sizes the caller's buffers with their guard
    // frames: a file with more frames than they may take is refused rather than
    // reported short, since getData would fill numFrames frames.
    if (frames > framesWithinBudget(audioFile->isMono() ? cost.mono : cost.stereo)) {
        audioFile->closeFile();
        return 0;
    }
    return static_cast<int>(frames);
}

bool KxAudioFiles::writeFile(const char* path, unsigned frames, unsigned samplerate, unsigned sampleType) {
    if (!path) return false;
    release();
    const char letter = lastLetter(path);
    if (letter == 'v') audioFile = new KxAudioFileWAV;
    else if (letter == 'f') audioFile = new KxAudioFileAIFF;
    else return false;
    return audioFile->writeFile(path, frames, samplerate, sampleType);
}
