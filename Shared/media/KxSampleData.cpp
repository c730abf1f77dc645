/*
 * Loads, replaces and saves the 16-bit buffers of a sample record. Both load() forms build the new
 * buffers completely before they touch the record, so a failure on the way leaves the old sample
 * in place. The switch of pointers and counts then runs between beginReplace() and endReplace(),
 * which keep readers out. Names and firstZero are set outside that span.
 */
#include "KxSampleData.h"

#include "KxAudioFiles.h"
#include "KxAudiofile.h"
#include "KxPaths.h"
#include "KxPlainName.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

// x x 32767, truncated toward zero and saturated; NaN counts as an overload upwards,
// as in every other float-to-16-bit conversion of the library.
int16_t fileSampleToShort(float x) {
    // 0.5 gives 16383.5 and is stored as 16383; -1.5 gives -49150.5 and is held at -32768.
    const float v = x * 32767.0f;
    if (!(v <= 32767.0f)) return 32767;
    if (v < -32768.0f) return -32768;
    return static_cast<int16_t>(v);
}

// Largest frame count whose buffers (frames + 5 samples) an int still counts.
constexpr int32_t kMaxFrames = KxAudioFiles::kMaxFrames;

} // namespace

KxSampleData::KxSampleData() { kind = 1; }

KxSampleData::~KxSampleData() {
    beginReplace();
    freeBuffers();
    endReplace();
}

// loading goes up before inUse is polled: in the other order a reader could enter between the test
// and the flag. The flag does not count, so a nested pair would let readers in at the inner
// endReplace().
void KxSampleData::beginReplace() {
    loading.exchange(true);
    while (inUse.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void KxSampleData::endReplace() { loading.exchange(false); }

void KxSampleData::freeBuffers() {
    delete[] left;
    delete[] right;
    left = nullptr;
    right = nullptr;
    capacity = 0;
}

void KxSampleData::clampLoop() {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // With 100 frames a marker at 250 becomes 100.
    loopStart = std::clamp(loopStart, 0, std::max(frames, 0));
    loopEnd = std::clamp(loopEnd, 0, std::max(frames, 0));
}

void KxSampleData::clear() {
    beginReplace();
    freeBuffers();
    frames = 0;
    framesF = 0.0f;
    firstZero = 0;
    endReplace();
    path = "empty";
    name = "empty";
}

bool KxSampleData::load(const char* filePath, ProgressCallback, void*) {
    if (filePath == nullptr) return false;
    KxAudioFiles files;
    const int n = files.openFile(filePath, nullptr, 44100.0f, kFileFrameCost);
    if (n <= 0 || n > kMaxFrames || files.audioFile == nullptr) return false;
    KxAudioFileBase& file = *files.audioFile;

    std::unique_ptr<float[]> fl(new (std::nothrow) float[static_cast<size_t>(n)]());
    std::unique_ptr<float[]> fr(new (std::nothrow) float[static_cast<size_t>(n)]());
    if (!fl || !fr) return false;
    float* lr[2] = {fl.get(), fr.get()};
    if (!file.getData(lr)) return false;

    std::unique_ptr<int16_t[]> newLeft(new (std::nothrow) int16_t[static_cast<size_t>(n) + 1]);
    std::unique_ptr<int16_t[]> newRight;
    const bool mono = file.isMono();
    if (!mono) newRight.reset(new (std::nothrow) int16_t[static_cast<size_t>(n) + 1]);
    if (!newLeft || (!mono && !newRight)) return false;
    for (int i = 0; i < n; ++i) newLeft[i] = fileSampleToShort(fl[i]);
    newLeft[n] = newLeft[0];
    if (newRight) {
        for (int i = 0; i < n; ++i) newRight[i] = fileSampleToShort(fr[i]);
        newRight[n] = newRight[0];
    }

    beginReplace();
    int16_t* oldLeft = left;
    int16_t* oldRight = right;
    left = newLeft.release();
    right = newRight.release();
    frames = n;
    framesF = static_cast<float>(n);
    capacity = n + 1;
    sampleRate = static_cast<float>(file.samplerate);
    endReplace();
    // Freed only after the switch: the wait in beginReplace() saw the last reader leave, and a
    // later one finds the new pointers.
    delete[] oldLeft;
    delete[] oldRight;

    path = filePath;
    name = getFileNameWithoutExtension(path);
    // The end marker goes to the new length while loopStart is kept and clamped: 5000 becomes 3000
    // in a file of 3000 frames.
    loopEnd = frames;
    clampLoop();
    findFirstZeroCross();
    loaded = true;
    return true;
}

bool KxSampleData::load(const short* leftIn, const short* rightIn, int frameCount, float rate) {
    if (leftIn == nullptr || frameCount < 1 || frameCount > kMaxFrames) return false;
    const size_t size = static_cast<size_t>(frameCount) + 5;
    // Copied before anything is freed: the source may be this record's own buffers.
    std::unique_ptr<int16_t[]> newLeft(new (std::nothrow) int16_t[size]());
    std::unique_ptr<int16_t[]> newRight;
    if (rightIn != nullptr) newRight.reset(new (std::nothrow) int16_t[size]());
    if (!newLeft || (rightIn != nullptr && !newRight)) return false;
    std::memcpy(newLeft.get(), leftIn, static_cast<size_t>(frameCount) * sizeof(int16_t));
    newLeft[frameCount] = newLeft[0];
    if (newRight) {
        std::memcpy(newRight.get(), rightIn, static_cast<size_t>(frameCount) * sizeof(int16_t));
        newRight[frameCount] = newRight[0];
    }

    const std::string keptPath = path;
    const std::string keptName = name;
    clear();
    path = keptPath;
    name = keptName;

    // clear() has already ended its own replacement, so the flag must be raised again; a reader in
    // between finds null buffers and 0 frames.
    beginReplace();
    left = newLeft.release();
    right = newRight.release();
    frames = frameCount;
    framesF = static_cast<float>(frameCount);
    capacity = frameCount + 5;
    sampleRate = rate;
    clampLoop();
    loaded = true;
    // Runs with loading still raised and firstZero at 0. A callback that calls clear() or load()
    // on this record would lower the flag too early.
    if (changeCallback != nullptr) changeCallback(this, changeUser);
    endReplace();
    findFirstZeroCross();
    return true;
}

int KxSampleData::save(const char* folder) {
    // The name may come from a stored record: it must not lead out of the folder.
    if (folder == nullptr || folder[0] == 0 || left == nullptr || frames < 1 || !isPlainPathComponent(name)) return 0;
    std::string target = folder;
    if (target.back() != '/') target += '/';
    target += name + ".wav";

    std::vector<float> data(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) data[static_cast<size_t>(i)] = left[i] * 3.0517578e-5f;
    // Converting a float outside the int range is undefined, so NaN, infinite and too large rates
    // are written as 44100, as are rates below 1. The upper bound is the largest float below 2^31.
    const bool rateFits = std::isfinite(sampleRate) && sampleRate >= 1.0f && sampleRate <= 2147483520.0f;
    KxAudiofile file(rateFits ? static_cast<int>(sampleRate) : 44100);
    if (file.openafwrite(target.c_str()) != 1) return 0;
    // Kept rather than tested at once, so that close() runs after a failed write too.
    const int written = file.writefloat(data.data(), data.data(), frames);
    // The close puts the file in place, and only a whole one.
    return file.close() == 1 && written == 1 ? 1 : 0;
}

float KxSampleData::getPlayPosition() const {
    // std::atomic_ref<float> needs a non-const object, hence the cast. Relaxed order suffices
    // because the position guards no other data.
    return std::atomic_ref<float>(const_cast<float&>(playPosition)).load(std::memory_order_relaxed);
}

void KxSampleData::setPlayPosition(float position) {
    std::atomic_ref<float>(playPosition).store(position, std::memory_order_relaxed);
}
