#include "KxAudioFileDecoder.h"

#include <cmath>

KxAudioFileDecoder::KxAudioFileDecoder() {
    fileType = kDecoder;
    samplerate = 44100;
    numChannels = 2;
    sampleType = kStereo16;
    bitsPerSample = 16;
}

unsigned KxAudioFileDecoder::openFile(const char*, std::string*, float rate) {
    samplerate = std::isfinite(rate) && rate >= 0.0f && rate < 4294967296.0f ? static_cast<unsigned>(rate) : 0;
    return 0;
}

bool KxAudioFileDecoder::writeFile(const char*, unsigned, unsigned, unsigned) { return false; }

bool KxAudioFileDecoder::writeHeader(unsigned, unsigned, unsigned) { return false; }

bool KxAudioFileDecoder::getData(float**) { return false; }
