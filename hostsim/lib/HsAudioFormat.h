// What the audio files of hostsim share between their reading, writing and length
// rules: the libsndfile format written at a path, and its bytes per sample.
#pragma once

#include "HsAudioFile.h"

#include <cstddef>
#include <string>

namespace hostsim {

// The libsndfile format of `path` with `bits`; false, with the reason, when there is none.
bool soundFileFormat(const std::string& path, HsBits bits, int& format, std::string* error);
// The bytes of one sample of `format`.
std::size_t bytesPerSample(int format);
// Closes what libsndfile holds open, once; libsndfile's fault when the file could not be
// completed (its last header or its data not written), else 0.
int closeSoundFile(SNDFILE*& file);

} // namespace hostsim
