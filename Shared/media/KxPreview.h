// Plays a WAV or AIFF file for audition, for instance while browsing files:
// `play` loads the whole file, the owner's audio loop calls `process` until the
// file ends. With the "synced preview" option the file plays faster than
// recorded through a simple granular stretch whose speed fits the file's length
// to whole units of 88200 frames. The option lives in the settings store.
//
// `play` and `stop` replace the arrays `process` reads: the owner never calls
// them while `process` runs. `process` allocates and frees nothing; arrays
// a finished preview leaves are released by the next `play`, `stop` or the
// destructor.
#pragma once

#include "KxAudiofile.h"

#include <atomic>
#include <memory>

class KxPreview {
public:
    // The steps of the speed fitting, for a speed and a length in frames.
    struct SpeedFit {
        double t = 0.0;     // the length played at the raw speed, in frames
        double r = 0.0;     // that length in units of 88200 frames, rounded at 0.501
        double units = 0.0; // whole units (at least one half)
        float v = 0.0f;     // the fitted speed, above 0.5 and at most 1.0
    };
    static SpeedFit fitSpeed(float speed, int length);

    // [main thread] Reads the "synced preview" option.
    KxPreview();
    // [main thread] Stores the "synced preview" option.
    virtual ~KxPreview();
    KxPreview(const KxPreview&) = delete;
    KxPreview& operator=(const KxPreview&) = delete;

    // [main thread] 1 when the file loaded and the preview started, else 0 (a file
    // that cannot be opened leaves the previous one loaded).
    int play(const char* path);
    // [main thread] Unloads the file.
    void stop();
    // [audio thread] The next frames: written over the outputs, or added into them
    // when synced. No allocation.
    void process(float* left, float* right, int frames);
    // [audio thread] The granular renderer, adding into the outputs.
    void processgrain(float* left, float* right, int frames);
    // [main thread]
    void setspeed(float v);
    void calcspeed();
    // Streaming from disk is not offered: does nothing.
    void stream();

    bool isPlaying() const { return playing.load(std::memory_order_relaxed); }
    int getLength() const { return length; }

    bool synced = false;
    float speed = 0.75f;
    float grainStep = 1.0f;
    float position = 0.0f;
    float grainPhase = 0.0f;
    float phaseIncrement = 1.0f;
    float grainCountdown = 0.0f;
    float grainLength = 2662.0f;
    float readRate = 1.0f;
    float crossFadeLength = 2000.0f;
    float crossFadeGain = 1.0f;

private:
    // The file has played out: nothing more is read until the next play.
    void end();
    void release();

    KxAudiofile fileReader{44100};
    std::atomic<bool> playing{false};
    bool streaming = false;
    std::unique_ptr<float[]> left;
    std::unique_ptr<float[]> right;
    int length = 0;
};
