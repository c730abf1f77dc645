// The analysed sample that the voices of the granular player share: float copies
// of both channels, optional 16-bit copies, and for every frame the start of the
// pitch period it lies in, computed once and kept beside the sample in a ".kxaf"
// cache. It stores itself in a chunk as a path relative to the content folder and
// finds a moved sample again under the folders the user's preferences name.
//
// Loader and players meet through two atomic flags, never a lock: a player raises
// inUse and only then looks at ready; a loader lowers ready and then waits (1 ms
// steps, at most 2000) for inUse to fall, so no player can still be reading the
// buffers a loader replaces.
#pragma once

#include "KxAudioFiles.h"
#include "KxChunkableClass.h"
#include "KxGrainReadPlov.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class KxChunk;

// The owner's hook that hears of every load and setData.
struct KxSamplerPlusNotify {
    void (*function)(void*) = nullptr;
    void* argument = nullptr;
};

class KxSamplerPlusData : public KxChunkableClass {
public:
    static constexpr uint32_t kMagic = 0x736D7070u;
    static constexpr uint32_t kVersion = 2;
    static constexpr int kGrainsPerVoice = 16;
    // Header rates outside this span are refused (a rate of 0 would stall the analysis).
    static constexpr uint64_t kMinRate = 8000;
    static constexpr uint64_t kMaxRate = 768000;

    // [main thread] One voice, no data, name "Load Sample".
    KxSamplerPlusData();
    ~KxSamplerPlusData() override;
    KxSamplerPlusData(const KxSamplerPlusData&) = delete;
    KxSamplerPlusData& operator=(const KxSamplerPlusData&) = delete;

    // [main thread] Allocates. 16 inactive grain records per voice and one countdown
    // each; call before any voice renders.
    void init(int voices);
    // [main thread] Loads, analyses (or reads the analysis cache) and resets every grain;
    // true on success, and also when inactive (then only the file's size is taken).
    bool loadFile(const char* path, bool make16, KxChunk* chunk);
    // [main thread] Adopts buffers from the aligned allocator (freed with it later); no
    // analysis table and no 16-bit copies.
    void setData(float* left, float* right, unsigned frames, unsigned long rate);
    // [main thread] On loads the sample of path again; off releases the data (path kept).
    void setActive(bool on);
    // [main thread] What a frame of a loaded file takes in bytes: the float channels
    // (one buffer for a mono file), the two 16-bit copies when asked for, and the
    // analysis unless the mode has none: its table of period starts and the list of
    // the periods found, at least one for every sixth frame at the lowest rate, with
    // room to grow. An inactive sample is costed as the load it takes once active.
    KxAudioFiles::FrameCost fileFrameCost(bool make16) const;
    // [main thread] Frees both channels (once when shared), the 16-bit copies and the
    // analysis table; the grains forget the sample.
    void clear();

    // [main thread] The sample reference record: 1 success, 2 newer version, 3 wrong
    // magic or missing string, 0 when the file it names cannot be loaded.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;
    void reset(float) override {}
    void readMorphChunk(KxMorphChunk&) override {}
    void writeMorphChunk(KxChunk&, KxMorphChunk&) override {}
    void setPresetName(const char* text) override { name = text != nullptr ? text : ""; }
    const char* getPresetNamePtr() override { return name.c_str(); }
    const char* getPresetFolderPtr() override { return folder.c_str(); }
    void prepareWrite() override {}

    // [main thread] x x 32767, saturated at +-32767 and truncated toward zero (NaN
    // counts as an overload upwards): the library's one float-to-16-bit rule.
    static void Float32_To_Int16(short** out, float** in, unsigned long n);
    // [main thread] Loads the first file under folder (its sub-folders searched in
    // turn, links to folders not followed, at most 16 deep) whose name, without its
    // extension when byBaseName, equals name; analysis caches are skipped.
    bool findAndLoadFile(std::string folder, std::string name, bool byBaseName, KxChunk* chunk);
    // [main thread] findAndLoadFile by base name under the folder the preference key names.
    bool searchRecursiveInRegistryRelatedPaths(std::string key, std::string& baseName, KxChunk& chunk);

    // [main thread] The prefix a stored path is relative to: "contentpath" + "/Samples/",
    // or "Samples/" without that preference.
    static std::string samplesPrefix();
    // [main thread] The stored form of a sample path: the prefix removed from its start.
    static std::string storedPath(const std::string& path);
    // [main thread] The analysis cache beside a sample; "" when the sample's name could
    // not stand as a file name (the analysis then runs without a cache).
    static std::string cachePathFor(const std::string& samplePath, const std::string& sampleName);

    KxGrainReadPlov* grains = nullptr;
    int32_t* grainCountdown = nullptr;
    std::atomic<bool> inUse{false};
    std::atomic<bool> ready{false};
    int32_t voices = 0;
    uint64_t sampleRate = 0;
    uint64_t frames = 0;
    uint64_t playStart = 0;
    uint64_t playEnd = 0;
    float* left = nullptr;
    float* right = nullptr;
    int16_t* left16 = nullptr;
    int16_t* right16 = nullptr;
    std::string name = "Load Sample";
    std::string path;
    std::string folder;
    uint32_t* periodStart = nullptr;
    int32_t analysisMode = 0;
    KxSamplerPlusNotify* notify = nullptr;
    bool active = true;

private:
    // Lowers ready and waits for the player; false (ready restored) when it still
    // renders after 2000 ms.
    bool waitForPlayer();
    void callNotify();
    void resetGrains();
    void releaseGrains();
    // The analysis table from the cache when it is whole and sound, else computed
    // and cached anew. False only when the table cannot be allocated.
    bool loadOrAnalyse(const std::string& cachePath);
    bool loadRelative(const std::string& stored, KxChunk& chunk);
};

// The analysis' sizes at a rate: window W, block 2W, shortest lag L, silence level E.
struct KxYinSizes {
    unsigned long window;
    unsigned long block;
    unsigned long shortestLag;
    float silence;
};
KxYinSizes yinSizesFor(float rate);

// [main thread] The period analysis: for every frame, the index at which its pitch
// period (or unpitched run) starts; out holds frames words and is written only below
// frames. Mode bit 0 skips silent blocks, bit 1 spreads the period starts evenly;
// modes 4 and 5 write nothing.
void doYinAnalyse(float* x, uint32_t* out, unsigned long frames, unsigned mode, float rate);
