// The kind for every file that is neither WAV nor AIFF: formats the platform's
// audio-file service decodes, delivered as two float channels at the rate the
// caller asks for. Until that service is bound on this platform, no file opens
// through it: openFile answers 0 and getData false.
#pragma once

#include "KxAudioFileBase.h"

class KxAudioFileDecoder : public KxAudioFileBase {
public:
    KxAudioFileDecoder();

    // [main thread] Records the requested rate (whole Hz) and answers 0.
    unsigned openFile(const char* path, std::string* text, float samplerate) override;
    // The decoder writes nothing: false, no file created.
    bool writeFile(const char* path, unsigned frames, unsigned samplerate, unsigned sampleType) override;
    bool writeHeader(unsigned frames, unsigned samplerate, unsigned sampleType) override;
    // [main thread] False: no file is ever open.
    bool getData(float** lr) override;
};
