// AIFF and AIFC files: the reader walks the chunks to "COMM" and "SSND", decodes
// the 80-bit extended sample rate and, in AIFC files, the compression type; the
// writer writes 16-bit stereo AIFF after a fixed 54-byte header.
#pragma once

#include "KxAudioFileBase.h"

class KxAudioFileAIFF : public KxAudioFileBase {
public:
    KxAudioFileAIFF();

    // [main thread] The frame count, 0 on failure; text and rate are not used.
    unsigned openFile(const char* path, std::string* text, float samplerate) override;
    // [main thread] Creates the file and writes the header for frames at samplerate.
    bool writeFile(const char* path, unsigned frames, unsigned samplerate, unsigned sampleType) override;
    // [main thread] Writes the 54-byte 16-bit stereo header at the start of the file
    // and leaves the position at 54; the sample type is not used.
    bool writeHeader(unsigned frames, unsigned samplerate, unsigned sampleType) override;
    // [main thread] Reads the header of the open file: the frame count, 0 on failure.
    unsigned readHeader();

    // [any thread] The rate in whole Hz of a 10-byte extended value; 0 outside 2 to
    // 2^30 - 1.
    static unsigned decodeSamplerate(unsigned char* ext);
    // [any thread] Writes the extended form of rate into ext[0..5] and leaves the other
    // bytes: the caller zeroes all ten first.
    static void encodeSamplerate(unsigned rate, unsigned char* ext);
};
