#include "KxAudioFiles.h"

#include "KxAudioFileAIFF.h"
#include "KxAudioFileDecoder.h"
#include "KxAudioFileWAV.h"

#include <cctype>
#include <cstring>

namespace {

char lastLetter(const char* path) {
    const std::size_t n = std::strlen(path);
    return n ? path[n - 1] : '\0';
}

} // namespace

KxAudioFiles::~KxAudioFiles() { release(); }

void KxAudioFiles::release() {
    delete audioFile;
    audioFile = nullptr;
}

int KxAudioFiles::openFile(const char* path, std::string* text, float samplerate) {
    if (!path) return 0;
    release();
    const int letter = std::tolower(static_cast<unsigned char>(lastLetter(path)));
    if (letter == 'f') audioFile = new KxAudioFileAIFF;
    else if (letter == 'v') audioFile = new KxAudioFileWAV;
    else audioFile = new KxAudioFileDecoder;
    const unsigned frames = audioFile->openFile(path, text, samplerate);
    // The count is answered as int and sizes the loaders' buffers with their guard
    // frames: a file with more frames is refused rather than reported short, since
    // getData would fill numFrames frames.
    if (frames > static_cast<unsigned>(kMaxFrames)) {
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
