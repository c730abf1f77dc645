// Owner of one audio file object: picks the WAV, AIFF or decoder kind by the last
// letter of the path and deletes the object it holds when replaced or destroyed.
// Callers reach the object through audioFile. A file is opened for reading only
// when the buffers its caller allocates for it fit the memory budget
// (KxSampleMemoryBudget).
#pragma once

#include "KxAudioFileBase.h"

#include <cstdint>
#include <string>

class KxAudioFiles {
public:
    // The most frames a file may hand the loaders, whichever reader made the count:
    // each keeps up to five guard frames after the last, counted in an int.
    static constexpr int kMaxFrames = INT32_MAX - 5;
    static constexpr unsigned kGuardFrames = 5;

    // What one frame of a file costs its reader in bytes, over every buffer it
    // allocates or fills for the file, by the layout the file is delivered in.
    struct FrameCost {
        unsigned mono;
        unsigned stereo;
    };
    // The calling order for reading: two float buffers, whatever the layout.
    static constexpr FrameCost kTwoFloatChannels{8, 8};

    // [any thread] The most frames a file may have when each costs bytesPerFrame and
    // the reader keeps kGuardFrames more: within the memory budget and kMaxFrames.
    static unsigned framesWithinBudget(unsigned bytesPerFrame);

    KxAudioFiles() = default;
    ~KxAudioFiles();
    KxAudioFiles(const KxAudioFiles&) = delete;
    KxAudioFiles& operator=(const KxAudioFiles&) = delete;

    // [main thread] Replaces the held object by the kind the path's last letter picks
    // (f AIFF, v WAV, in either case; anything else the decoder) and opens the file:
    // its frame count or 0. The object stays held when the open fails. A file of more
    // frames than framesWithinBudget gives for the caller's cost in its layout is
    // refused (0, file closed); the decoder stops counting once past them, so
    // refusing a file that decodes to billions of frames costs no more than decoding
    // the bound.
    int openFile(const char* path, std::string* text, float samplerate, FrameCost cost = kTwoFloatChannels);
    // [main thread] Replaces the held object by a writer for a path ending in lower-case
    // v (WAV) or f (AIFF) and creates the file with its header; any other path leaves
    // the owner empty and answers false.
    bool writeFile(const char* path, unsigned frames, unsigned samplerate, unsigned sampleType);

    KxAudioFileBase* audioFile = nullptr;

private:
    void release();
};
