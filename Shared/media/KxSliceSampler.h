// A beat-slicing sampler of 16 slots. Each slot holds one audio file (shared with
// every other slot that loaded the same path), a window within it and up to 17
// slice markers; 16 voices play slices of the current slot. The slots store
// themselves in a chunk by path and find their files again when they moved.
//
// The editor's thread (loads, chunk reads, slicing, copy and paste) and the audio
// thread (process, trigger) meet through two atomic flags, never a lock: the
// editor raises loading, which makes the audio side skip its work, then waits
// (1 ms steps, at most 2000) for busy to fall; the audio side raises busy and only
// then looks at loading. Whatever the editor changes for the audio side it changes
// only between those two points.
#pragma once

#include "KxAudioFiles.h"
#include "KxChunkableClass.h"
#include "KxInitInterface.h"
#include "KxSliceSampleReader.h"

#include <atomic>
#include <cstdint>
#include <string>

class KxChunk;
class KxCopyHelper;
class KxSystemInfo;

// One loaded file, shared by the slots that loaded its path.
struct KxSliceAudioData {
    KxSliceAudioData() = default;
    ~KxSliceAudioData() { release(); }
    KxSliceAudioData(const KxSliceAudioData&) = delete;
    KxSliceAudioData& operator=(const KxSliceAudioData&) = delete;

    // [main thread] Frees both arrays; the entry is free afterwards.
    void release();
    bool isFree() const { return left == nullptr || useCount == 0; }

    std::string name; // the path it was loaded from; empty when free
    float* left = nullptr; // frames + 1 floats each, the last one 0
    float* right = nullptr;
    float rate = 0.0f; // file rate / 44100
    uint64_t frames = 0;
    int useCount = 0; // slots that refer to the entry
};

class KxSliceSampler : public KxChunkableClass, public KxInitInterface {
public:
    static constexpr int kSlots = 16;
    static constexpr int kMarkers = 17;
    static constexpr int kVoices = 16;
    static constexpr uint32_t kMagic = 1935958893u;
    static constexpr uint32_t kVersion = 4;
    static constexpr uint64_t kNoEntry = ~uint64_t{0};
    static constexpr uint64_t kUnsetEntry = 20;
    // Polls of 1 ms for the audio side before a change gives up.
    static constexpr int kWaitSteps = 2000;
    // What a frame of a loaded file takes in bytes: a float buffer for each side,
    // whatever the file's layout.
    static constexpr KxAudioFiles::FrameCost kFileFrameCost{4 + 4, 4 + 4};

    // [main thread] Allocates the two output blocks; registers with the context's
    // init modules unless noInitModule.
    KxSliceSampler(KxSystemInfo& context, unsigned long layer, bool noInitModule);
    ~KxSliceSampler() override;
    KxSliceSampler(const KxSliceSampler&) = delete;
    KxSliceSampler& operator=(const KxSliceSampler&) = delete;

    // --- loading [main thread] ---
    // Loads path (or the file the dialog picks) into slot (< 0: the current one).
    // quiet marks loads from a chunk or a search: no undo step, no slicing. False
    // when nothing was loaded; an empty path leaves the slot as it was.
    bool loadFile(const char* path, bool quiet, int slot, bool withDialog, unsigned char* = nullptr,
                  unsigned long = 0);
    // Searches folder, then the folders "presetuserpath100" to "103" name, for a file
    // whose name without extension equals fileName's, and loads it quietly.
    bool findAndLoadFile(std::string folder, std::string fileName, int slot);
    // The search of one folder tree.
    bool findAndLoadFile2(std::string folder, std::string fileName, int slot);

    // --- chunk and clipboard [main thread] ---
    // 1 success, 2 newer version, 3 wrong magic, a chunk cut short, or the audio
    // side still busy after 2 s.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;
    void reset(float) override {}
    void readMorphChunk(KxMorphChunk&) override {}
    void writeMorphChunk(KxChunk&, KxMorphChunk&) override {}
    // Sets the current slot's shown name.
    void setPresetName(const char* name) override;
    const char* getPresetNamePtr() override { return presetName.c_str(); }
    const char* getPresetFolderPtr() override { return nullptr; }
    void prepareWrite() override {}
    void doFullInit() override {}
    void doDimensionalInit() override {}
    void doDimensionalCopy(unsigned long row, unsigned long column) override;
    void doDimensionalPaste(unsigned long row, unsigned long column) override;
    void doDimensionalRandomize() override {}
    void doDimensionalLeftShift(unsigned long, unsigned long) override {}
    void doDimensionalRightShift(unsigned long, unsigned long) override {}
    void doDimensionalMutate() override {}
    void doDimensionalMorphReset() override {}
    // A new sampler (owned by the caller) holding a copy of the current slot in its slot 0.
    KxInitInterface* createClone() override;
    void clear(int) {}

    // --- slicing [main thread]; each meets the audio side through the hand-over ---
    // Markers at the transients of the current slot; the sensitivity (0..1) lowers
    // the thresholds.
    void doSensSlice(float sensitivity);
    // 17 markers at random places in the current slot's window.
    void doRandSlice();
    // 17 markers dividing the current slot's window evenly.
    void doMathSlice();
    // Sorts the current slot's 17 marker entries.
    void fixMarker();
    // [main thread] Makes slot current; slots from 16 on are ignored.
    void setYLayer(unsigned long slot);

    // The transient detector's four values at a sensitivity.
    struct SliceThresholds {
        float holdMs; // no new marker for this long; the envelope falls in twice this
        float lookBackMs; // the envelope is compared with its value this long ago
        float ratio; // it must exceed the earlier value this many times
        float rise; // and differ from it by more than this
    };
    static SliceThresholds sliceThresholds(float sensitivity);

    // --- playback [audio thread]: no allocation, no lock ---
    // Starts slice (0..16) of the current slot, the whole window (17) or fades every
    // voice out (18). attack, release and hold are fractions 0..1 of the slice;
    // length -1 plays up to the next marker, any other value that many samples.
    void trigger(unsigned long slice, float pitch, float attack, float release, float gain, float hold, bool reverse,
                 float length);
    // Renders one block of the context's block size into outLeft and outRight, every
    // sample a finite number.
    void process();

    // The clipboard of slot copies, shared by every sampler.
    static KxCopyHelper& clipboard();
    // [main thread] The folder "SamplesPath" names, with a "/" at its end; "" when unset.
    static std::string samplesFolder();

    // --- per slot ---
    uint64_t slotStart[kSlots] = {};
    uint64_t slotEnd[kSlots] = {};
    uint64_t slotLength[kSlots] = {};
    // Read by the audio side at any time, so a give-up can lower it while process runs.
    std::atomic<bool> slotLoaded[kSlots];
    uint64_t markers[kSlots][kMarkers] = {};
    uint64_t markerCount[kSlots] = {};
    uint64_t audioIndex[kSlots];
    float slotRate[kSlots];
    std::string slotName[kSlots];
    std::string slotPath[kSlots];
    std::string requestedPath[kSlots];
    unsigned char* embeddedData[kSlots] = {}; // not owned
    uint64_t embeddedSize[kSlots] = {};

    // --- shared ---
    // Written by the views, read by the audio side.
    std::atomic<int> currentSlot{0};
    std::atomic<uint64_t> changeCounter{1234};
    std::atomic<uint64_t> voiceCounter{431};
    KxSliceSampleReader voices[kVoices];
    KxSliceSampleReader* activeVoices[kVoices] = {};
    int activeCount = 0;
    KxSliceAudioData audioEntries[kSlots];
    float* outLeft = nullptr;
    float* outRight = nullptr;
    float wholePlaying = 0.0f;
    float sensitivity = 0.5f;
    float highlightedMarker = -1.0f;
    std::atomic<float> pendingAudition{-1.0f};
    std::atomic<bool> loading{false};
    std::atomic<bool> busy{false};
    // Raised when a change gave up waiting: the audio side stops every voice at its
    // next block, since the editor may not touch the voices while it plays them.
    std::atomic<bool> stopRequested{false};
    bool choke = false;
    std::string presetName;
    KxSystemInfo* context;

private:
    // Nested holds (a chunk read loads files) release the audio side once, at the end.
    int holdDepth = 0;

    // Raises loading and waits for the audio side to leave process; false (loading
    // lowered again) when it is still there after kWaitSteps polls.
    bool holdAudio();
    void releaseAudio();
    // Every voice silent and none listed.
    void stopVoices();
    // The slot lets go of its entry, which is freed when no slot uses it any more.
    void releaseEntry(int slot);
    // The slot's shared level value for the views.
    void publishMarkerCount();
    // Starts voice 0 alone over len samples from offset with the fixed envelope.
    void startAlone(int slot, uint64_t offset, uint64_t len, uint64_t sliceIndex);
    void retireVoice(int listIndex);
    // loadFile from step 5 on, with the audio side held.
    bool loadHeld(const std::string& path, bool quiet, int slot);
    // Opens and reads path into entry e; the file's frames, 0 on failure.
    uint64_t readInto(const std::string& path, int slot, KxSliceAudioData& e);
    // The stored path of slot, relative to the samples folder when it lies there.
    std::string storedPath(int slot) const;
    // The restore of one slot record's file; true when a file was loaded.
    bool restoreFile(const std::string& path, uint32_t version, int slot);
};
