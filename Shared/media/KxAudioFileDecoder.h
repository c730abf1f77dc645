// The kind for every file that is neither WAV nor AIFF: whatever the platform's
// extended audio-file service decodes (MP3, FLAC, Ogg, AIFC, …), delivered in one
// getData call as two float channels converted to the rate the caller asks for.
// It writes nothing.
#pragma once

#include "KxAudioFileBase.h"

#include "ExtendedAudioFile.h"

#include <atomic>
#include <cstdint>

class KxAudioFileDecoder : public KxAudioFileBase {
public:
    KxAudioFileDecoder();
    // [main thread] Releases a platform file still open (openFile without getData).
    ~KxAudioFileDecoder() override;

    // [main thread] Opens the file through the platform for two float channels at the
    // requested rate: numFrames, 0 on failure (no platform file held then). numFrames
    // is the count of the frames the file holds, found by decoding it (whatever its
    // header declares), or the converted count when that is larger, so buffers of
    // numFrames frames hold everything the conversion delivers and no more than the
    // data fill. A file that decodes to no frame, or to more than frameLimit, is
    // refused; the count stops once past frameLimit. The file is opened once: getData
    // reads it through the platform file that counted it.
    unsigned openFile(const char* path, std::string* text, float samplerate) override;
    // The decoder writes nothing: false, no file created.
    bool writeFile(const char* path, unsigned frames, unsigned samplerate, unsigned sampleType) override;
    bool writeHeader(unsigned frames, unsigned samplerate, unsigned sampleType) override;
    // [main thread] Reads the whole file into lr[0] and lr[1] (numFrames floats each),
    // sets framesDelivered and zeroes the frames after them; a sample that is not a
    // finite number arrives as 0. Releases the platform file, so a second call is
    // false. False on a read error, and when the read delivered other than the frames
    // counted (the file changed under the open handle); the file is released all the
    // same. No allocation of its own.
    bool getData(float** lr) override;

    ExtAudioFileRef extAudioFile = nullptr;
    // Frames the last getData delivered at the requested rate.
    unsigned framesDelivered = 0;
    // The most frames the caller takes (set before openFile); a file that decodes to
    // more is refused.
    unsigned frameLimit = 0xFFFFFFFFu;

    // Tests only: called with the path once a file's frames are counted and before
    // they are read, so a test can change the file in between. Null in use.
    static std::atomic<void (*)(const char* path)> afterCount;

private:
    void release();
    // Opens path through the platform into extAudioFile; false (none held) on failure.
    bool openPlatformFile(const char* path);
    // Reads the open platform file to its end at its own rate: its rate and the frames
    // it decodes to. False on a read error or a count beyond frameLimit.
    bool countFrames(double& fileRate, std::uint64_t& frames);
    // Whether a read that delivered delivered frames, with nothing after them, read
    // the frames the count found.
    bool deliveredAsCounted(unsigned delivered) const;

    // What the count found, and the frames a read at the requested rate makes of them.
    std::uint64_t countedFrames = 0;
    double convertedFrames = 0.0;
    bool converting = false;
};
