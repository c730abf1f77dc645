// The per-instance engine context: host tempo and position, the sample rate with
// every constant derived from it, the control-tick length, the last MIDI state,
// the pitch tables and the instance's managers. The plug-in object embeds one and
// hands it by reference to every effect, zone handler and step table.
#pragma once

#include "ChordAnalyse.h"

#include "KxShared.h"

#include <atomic>
#include <cstdint>
#include <vector>

class KxMemoryManager;
class KxBPMChangeManager;
class KxUndoManager;
class KxInitInterface;
class KxPluginBase;

struct KxNoteEntry {
    float frequency;
    float difference; // to the next entry's frequency
};

struct KxSemitoneEntry {
    float ratio;
    float difference; // to the next entry's ratio (unset for the last entry)
};

class KxSystemInfo {
public:
    static constexpr float kMinSampleRate = 11050.0f;
    static constexpr float kMaxSampleRate = 196000.0f;
    static constexpr double kMaxTempo = 500.0; // tempos from here on are not adopted
    static constexpr int kNoteTableSize = 194;     // notes -36 .. 157
    static constexpr int kSemitoneTableSize = 257; // 2^(j/12), j = -128 .. 128

    // [main thread] Allocates.
    KxSystemInfo(int numVoices, KxMemoryManager* memoryManager,
                 KxBPMChangeManager* bpmChangeManager, KxUndoManager* undoManager);
    virtual ~KxSystemInfo();
    virtual void init() {}

    KxSystemInfo(const KxSystemInfo&) = delete;
    KxSystemInfo& operator=(const KxSystemInfo&) = delete;

    // [main thread] Re-derives every rate and tempo constant from sampleRate,
    // bpm and tickLength; does nothing (and answers false) while sampleRate
    // lies outside 11050 .. 196000 Hz.
    bool deriveRateConstants();
    // [main thread] Adopts a rate within 11050 .. 196000 Hz and re-derives;
    // any other rate (NaN included) leaves the context as it was.
    bool setSampleRate(float rate);
    // [audio thread] No allocation. Adopts a host tempo that differs from bpm and
    // is positive, finite and below 500, and recomputes the tempo constants.
    // Answers whether it was adopted: the caller then tells the tempo listeners.
    bool setTempo(double tempo);

    // [main thread] May allocate. No check for duplicates or null.
    void addInitModule(KxInitInterface* module);
    // [main thread] Removes the first entry equal to module, if any.
    void removeInitModule(KxInitInterface* module);

    std::uint32_t timeStamp;
    // The tempo follows the host on the audio thread; parameter intakes on other
    // threads derive lengths from it.
    KxShared<double> bpm = 120.0;
    KxShared<float> samplesPerBeat = 0.0f;
    KxShared<double> samplesPerBeatD = 0.0;
    float tickLength = 200.0f;
    int tickLengthInt = 200;
    int tickCounter = 0;
    float tickRecip = 0.005f;
    float sampleRate = 44100.0f;
    int sampleRateInt = 44100;
    int blockSize = 1024;
    float numVoices;
    float songPosition = 0.0f;
    double songPositionD = 0.0;
    KxShared<float> ticksPerBeat = 0.0f;
    KxShared<double> ticksPerBeatD = 0.0;
    int heldCount = 1;
    float firstNote = 0.0f;
    float activeVoices = 0.0f;
    float tickFlag = 1.0f;
    float programNumber = 0.0f;
    float transportRunning = 0.0f;
    float pitchBend = 0.0f;
    float rateFactor = 0.0f;
    float time1024 = 0.0f;
    float invSampleRate = 0.0f;
    float twoInvSampleRate = 0.0f;
    float twoPiInvSampleRate = 0.0f;
    float piInvSampleRate = 0.0f;
    float tickTime = 0.0f;
    float ticksPerMs = 0.0f;
    float samplesPerMs = 0.0f;
    float sampleRateOver2Pi = 0.0f;
    float time1024Copy = 1024.0f / 44100.0f;
    float lastNote = 0.0f;
    float lastFrequency = 0.0f;
    float lastVelocity = 0.0f;
    float retriggerCount = 0.0f;
    std::vector<int> voiceOrder;
    KxNoteEntry noteTable[kNoteTableSize] = {};
    KxSemitoneEntry semitoneTable[kSemitoneTableSize] = {};
    float controllers[128] = {};
    float* voiceBufferA = nullptr;
    float* voiceBufferB = nullptr;
    float* voiceNote = nullptr;
    float* voiceFrequency = nullptr;
    float* voiceVelocity = nullptr;
    float lastControllerValue = 0.0f;
    KxMemoryManager* memoryManager;
    KxBPMChangeManager* bpmChangeManager;
    KxUndoManager* undoManager;
    ChordAnalyse chordAnalyse;
    KxPluginBase* owner = nullptr;
    std::uint32_t instanceNumber;
    float randomLow = 0.0f;
    float randomHigh = 1.0f;
    float countWrap = -100.0f;
    std::vector<KxInitInterface*> initModules;
    // Raised by the parameter intake (audio or main thread), consumed by the
    // editor's idle on the main thread.
    std::atomic<bool> redrawRequest{false};
    bool sampleLoadFailed = false;
    // The lag-difference period detector's latest period in samples and its quality;
    // written only.
    float pitchPeriod = 0.0f;
    float pitchQuality = 0.0f;

private:
    void buildNoteTable();
    void buildSemitoneTable();
    void deriveTempoConstants(double samplesPerBeatExact);
};
