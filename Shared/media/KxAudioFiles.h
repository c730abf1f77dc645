// Owner of one audio file object: picks the WAV, AIFF or decoder kind by the last
// letter of the path and deletes the object it holds when replaced or destroyed.
// Callers reach the object through audioFile.
#pragma once

#include "KxAudioFileBase.h"

#include <cstdint>
#include <string>

class KxAudioFiles {
public:
    // The most frames a file may hand the loaders, whichever reader made the count:
    // each keeps up to five guard frames after the last, counted in an int.
    static constexpr int kMaxFrames = INT32_MAX - 5;

    KxAudioFiles() = default;
    ~KxAudioFiles();
    KxAudioFiles(const KxAudioFiles&) = delete;
    KxAudioFiles& operator=(const KxAudioFiles&) = delete;

    // [main thread] Replaces the held object by the kind the path's last letter picks
    // (f AIFF, v WAV, in either case; anything else the decoder) and opens the file:
    // its frame count or 0. The object stays held when the open fails. A file of more
    // than kMaxFrames frames is refused (0, file closed).
    int openFile(const char* path, std::string* text, float samplerate);
    // [main thread] Replaces the held object by a writer for a path ending in lower-case
    // v (WAV) or f (AIFF) and creates the file with its header; any other path leaves
    // the owner empty and answers false.
    bool writeFile(const char* path, unsigned frames, unsigned samplerate, unsigned sampleType);

    KxAudioFileBase* audioFile = nullptr;

private:
    void release();
};
