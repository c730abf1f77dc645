// One sample held in memory as 16-bit integers, mono or stereo, with loop points
// and the rate of its source. It loads itself from an audio file or from caller
// buffers, saves itself as a WAV file, stores itself in a chunk as a file
// reference or with its data, and offers the edits of a sample instrument.
//
// Buffers: left and right hold frames samples followed by guard samples that
// repeat the start, so an interpolating reader may read one sample past the end.
// Writers and readers of the buffers meet through two atomic flags, not a lock:
// a writer raises `loading` and waits until `inUse` is clear; a reader raises
// `inUse`, then backs off while `loading` is raised, and only then reads the
// buffer pointers. The edits (normalise, multiply, cross-fade, cuts at the end,
// marker moves) take no flag.
//
// Records come from files and host state: every count in them is bounded by the
// words present, loop points are held to the data, and the record's name enters
// a path only as a plain single component.
#pragma once

#include "KxAudioFiles.h"
#include "KxChunkableClass.h"

#include <atomic>
#include <cstdint>
#include <string>

class KxChunk;

class KxSampleData : public KxChunkableClass {
public:
    static constexpr uint32_t kMagic = 0xE6D0324Au;
    static constexpr int kVersion = 1;
    // Full scale that normalize(1.0) reaches: 0.99 of 32767.
    static constexpr float kNormalizeLevel = 32439.33f;
    // What a frame of a loaded file takes in bytes: two float channels read from the
    // file, and the 16-bit copy of each channel the file has.
    static constexpr KxAudioFiles::FrameCost kFileFrameCost{4 + 4 + 2, 4 + 4 + 2 + 2};

    using ChangeCallback = void (*)(KxSampleData* sample, void* user);
    using ProgressCallback = void (*)(float progress, void* user);

    // [main thread] Empty: "empty" names, no buffers, 44100 Hz.
    KxSampleData();
    // [main thread] Waits for a reader like every writer, then frees the buffers.
    ~KxSampleData() override;
    KxSampleData(const KxSampleData&) = delete;
    KxSampleData& operator=(const KxSampleData&) = delete;

    // [main thread] The sample record: 1 on success (also for an empty record),
    // 0 when the file a path record names cannot be loaded (its path is kept in
    // `path`), 3 when the record is cut short or its counts do not fit the words
    // left. With skip the record's words are consumed and nothing changes.
    int read(KxChunk& chunk, bool skip) override;
    // [main thread] The record in the path or the data form (`embedded`).
    void write(KxChunk& chunk) override;

    // [main thread] Loads an audio file (kept at its own rate): false when it cannot
    // be opened or read (the record is left as it was); only regular files are
    // opened. The progress callback is not called.
    virtual bool load(const char* filePath, ProgressCallback progress = nullptr, void* user = nullptr);
    // [main thread] Writes folder + "/" + name + ".wav" (16-bit stereo, the left
    // channel on both sides): 1 on success, 0 when nothing or not all was written,
    // and an old file of that name is then as it was. A name that is not a plain
    // file name component writes nothing.
    virtual int save(const char* folder);
    // [main thread] Frees the buffers; frames 0, names "empty". Loop points, flags
    // and rate stay.
    virtual void clear();
    // [main thread] Takes a copy of frameCount samples of the caller's channels
    // (right null for mono); the source may be this record's own buffers. Keeps
    // `path` and `name`; false (nothing changed) for a count below 1 or when memory
    // runs out.
    virtual bool load(const short* leftIn, const short* rightIn, int frameCount, float rate);

    // --- edits [main thread] ---
    // Scales so that the peak reaches level x 32439.33; silence stays.
    void normalize(float level);
    // The largest absolute sample of both channels (32768 for -32768); 0 when empty.
    float getMax() const;
    // Scales every sample and the first guard sample, saturating.
    void mult(float factor);
    // Moves the loop start, then the loop end, to the next rising zero crossing
    // after start and end; -1 means the marker's current position.
    void setLoop(int start, int end);
    // Moves the start (startMarker) or end marker to the next rising zero crossing
    // after from (-1: the marker), never past the other marker. Returns the marker.
    int nextZero(bool startMarker, int from);
    // Moves the marker to the last negative sample before a rise at or before from
    // (one sample before where nextZero lands); returns that index, 1 when there is
    // none, from itself when from < 1.
    int prevZero(bool startMarker, int from);
    // Stores the first rising zero crossing into firstZero.
    void findFirstZeroCross();
    // Removes n samples at the end / the start; only for 0 < n < frames.
    void cutEnd(int n);
    void cutStart(int n);
    // Cross-fades the loop end with the samples before the loop start over size
    // samples; when the loop does not allow it, shows a notice and changes nothing.
    void xfade(int size, int unused = 0);
    void autoAdjust(int&, int&) {}

    // [any thread] The play position in samples (-1 when none), polled by views.
    float getPlayPosition() const;
    void setPlayPosition(float position);

    std::string path = "empty";
    std::string name = "empty";
    ChangeCallback changeCallback = nullptr;
    void* changeUser = nullptr;
    int16_t* left = nullptr;
    int16_t* right = nullptr;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t frames = 0;
    int32_t firstZero = 0;
    float framesF = 0.0f;
    float sampleRate = 44100.0f;
    // Written by a player, read by views: through std::atomic_ref only.
    float playPosition = -1.0f;
    std::atomic<bool> loading{false};
    std::atomic<bool> inUse{false};
    bool embedded = false;
    bool writeEmpty = false;
    bool loopOn = false;
    bool loaded = false;

private:
    // The writer's side of the handshake.
    void beginReplace();
    void endReplace();
    // Frees both buffers (the caller holds `loading`).
    void freeBuffers();
    // Holds the loop points to 0 .. frames.
    void clampLoop();
    // Index of the first rising crossing i with from < i < frames, or -1.
    int risingCrossingAfter(int from) const;
    // Fills the four samples after the end from the loop start (loopOn) or the start.
    static void fillGuards(int16_t* data, int32_t count, int32_t loopFrom, bool fromLoop);
    // The data form after the seven leading words; 3 when it does not fit the chunk.
    int readEmbedded(KxChunk& chunk, int version, int32_t count);

    // Samples each buffer holds (frames plus guards): bounds every edit.
    int32_t capacity = 0;
};
