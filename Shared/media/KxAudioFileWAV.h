// RIFF WAVE files: the reader walks the chunks to "fmt " and "data" and takes the
// sample layout from the block alignment; the writer writes 16-bit stereo PCM
// after a fixed 44-byte header.
#pragma once

#include "KxAudioFileBase.h"

class KxAudioFileWAV : public KxAudioFileBase {
public:
    KxAudioFileWAV();

    // [main thread] The frame count, 0 on failure; text and rate are not used.
    unsigned openFile(const char* path, std::string* text, float samplerate) override;
    // [main thread] Creates the file and writes the header for frames at samplerate.
    bool writeFile(const char* path, unsigned frames, unsigned samplerate, unsigned sampleType) override;
    // [main thread] Writes the 44-byte 16-bit stereo header at the start of the file
    // and leaves the position at 44; the sample type is not used.
    bool writeHeader(unsigned frames, unsigned samplerate, unsigned sampleType) override;
    // [main thread] Reads the header of the open file: the frame count, 0 on failure.
    unsigned readHeader();
};
