#include "KxSamplerPlusData.h"

#include "KxAligned.h"
#include "KxAudioFiles.h"
#include "KxChunk.h"
#include "KxPaths.h"
#include "KxPlainName.h"
#include "KxRegularFile.h"
#include "KxReplaceFile.h"
#include "KxSampleCodec.h"
#include "KxWaitForAudio.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kWaitSteps = 2000;

// count elements of which only the last is cleared: the readers fill the rest, and
// clearing a whole minute first would touch every page twice.
template <class T>
T* allocateWithClearedEnd(uint64_t count)
{
    if (count == 0 || count > SIZE_MAX / sizeof(T) - 64)
        return nullptr;
    auto* p = static_cast<T*>(KxAlocAligned(static_cast<std::size_t>(count) * sizeof(T)));
    if (p)
        p[count - 1] = T();
    return p;
}

} // namespace

KxSamplerPlusData::KxSamplerPlusData()
{
    init(1);
}

KxSamplerPlusData::~KxSamplerPlusData()
{
    clear();
    releaseGrains();
}

void KxSamplerPlusData::releaseGrains()
{
    delete[] grains;
    delete[] grainCountdown;
    grains = nullptr;
    grainCountdown = nullptr;
    voices = 0;
}

void KxSamplerPlusData::init(int count)
{
    if (count < 1)
        return;
    releaseGrains();
    grains = new KxGrainReadPlov[static_cast<std::size_t>(count) * kGrainsPerVoice];
    grainCountdown = new int32_t[static_cast<std::size_t>(count)]();
    voices = count;
    resetGrains();
}

void KxSamplerPlusData::resetGrains()
{
    const auto length = static_cast<int32_t>(std::min<uint64_t>(frames, INT32_MAX));
    for (int g = 0; g < voices * kGrainsPerVoice; ++g) {
        KxGrainReadPlov& grain = grains[g];
        grain.active = false;
        grain.left = left;
        grain.right = right;
        grain.sampleLength = grain.sampleLength2 = length;
        grain.window.setWindowType(kKxWindowSine);
        grain.window.setSize(static_cast<unsigned>(length));
    }
    for (int v = 0; v < voices; ++v)
        grainCountdown[v] = 0;
}

bool KxSamplerPlusData::waitForPlayer()
{
    const bool wasReady = ready.exchange(false);
    if (!kxmedia::waitUntilLow(inUse, kWaitSteps)) {
        // The old data stay, and so does their playability.
        if (wasReady)
            ready.store(true);
        return false;
    }
    return true;
}

void KxSamplerPlusData::callNotify()
{
    if (notify != nullptr && notify->function != nullptr)
        notify->function(notify->argument);
}

void KxSamplerPlusData::clear()
{
    if (right != left)
        KxDeAlocAligned(right);
    KxDeAlocAligned(left);
    KxDeAlocAligned(left16);
    KxDeAlocAligned(right16);
    KxDeAlocAligned(periodStart);
    left = right = nullptr;
    left16 = right16 = nullptr;
    periodStart = nullptr;
    frames = playStart = playEnd = 0;
    // No grain may keep a pointer into what was just freed.
    if (grains != nullptr)
        resetGrains();
}

std::string KxSamplerPlusData::cachePathFor(const std::string& samplePath, const std::string& sampleName)
{
    if (!isPlainPathComponent(sampleName))
        return {};
    const std::size_t last = samplePath.find_last_of("/\\");
    const std::string folderPart = last == std::string::npos ? std::string() : samplePath.substr(0, last + 1);
    return folderPart + sampleName + ".kxaf";
}

bool KxSamplerPlusData::loadOrAnalyse(const std::string& cachePath)
{
    const uint64_t words = frames + 1;
    periodStart = allocateWithClearedEnd<uint32_t>(words);
    if (periodStart == nullptr)
        return false;
    if (cachePath.size() >= 2) {
        // A cache is someone else's bytes: only one of exactly the table's size whose
        // every word names a frame of this sample is taken.
        KxRegularFile cache;
        if (cache.open(cachePath.c_str()) && cache.size() == words * 4
            && cache.readAt(0, periodStart, static_cast<std::size_t>(words) * 4)
            && std::all_of(periodStart, periodStart + words, [this](uint32_t w) { return w <= frames; }))
            return true;
    }
    // Every word starts at 0, so what the analysis leaves unset (skipped silence, the
    // word past the last frame) is a valid start.
    std::memset(periodStart, 0, static_cast<std::size_t>(words) * 4);
    doYinAnalyse(left, periodStart, static_cast<unsigned long>(frames), static_cast<unsigned>(analysisMode),
                 static_cast<float>(sampleRate));
    // The cache is the library's own file in a folder that may come from others: written
    // only as a regular file at its name, or not at all (the table serves from memory).
    if (cachePath.size() >= 2)
        writeFileReplacing(cachePath, periodStart, static_cast<std::size_t>(words) * 4, KxReplaceTarget::OwnFile);
    return true;
}

KxAudioFiles::FrameCost KxSamplerPlusData::fileFrameCost(bool make16) const
{
    const bool analysed = analysisMode != 4 && analysisMode != 5;
    const unsigned mono = 4 + (make16 ? 2 + 2 : 0) + (analysed ? 4 + 2 : 0);
    return {mono, mono + 4};
}

bool KxSamplerPlusData::loadFile(const char* file, bool make16, KxChunk* chunk)
{
    if (file == nullptr || file[0] == 0)
        return false;
    if (!waitForPlayer())
        return false;

    path = file;
    const std::string baseName = getFileNameWithoutExtension(path);
    name = baseName;
    folder = getFolderName(path);
    const std::string cachePath = cachePathFor(path, baseName);

    clear();
    KxAudioFiles files;
    const int count = files.openFile(file, nullptr, 44100.0f, fileFrameCost(make16));
    if (count <= 0 || files.audioFile == nullptr) {
        name = "not found:" + baseName;
        return false;
    }
    const uint64_t rate = files.audioFile->samplerate;
    if (rate < kMinRate || rate > kMaxRate)
        return false;
    frames = static_cast<uint64_t>(count);
    playEnd = frames;
    playStart = 0;
    sampleRate = rate;

    if (!active) {
        callNotify();
        return true;
    }

    // One zeroed frame past the end, so no reader ever meets undefined memory.
    left = allocateWithClearedEnd<float>(frames + 1);
    right = files.audioFile->isMono() ? left : allocateWithClearedEnd<float>(frames + 1);
    if (make16) {
        left16 = allocateWithClearedEnd<int16_t>(frames + 1);
        right16 = allocateWithClearedEnd<int16_t>(frames + 1);
    }
    float* lr[2] = {left, right};
    if (left == nullptr || right == nullptr || (make16 && (left16 == nullptr || right16 == nullptr))
        || !files.audioFile->getData(lr)) {
        clear();
        name = "!!" + baseName;
        return false;
    }

    if (analysisMode != 4 && analysisMode != 5) {
        if (frames <= (sampleRate / 14700) * 1216 || !loadOrAnalyse(cachePath)) {
            clear();
            return false;
        }
    }
    if (make16) {
        short* out[2] = {left16, right16};
        float* in[2] = {left, right};
        Float32_To_Int16(out, in, static_cast<unsigned long>(frames));
    }
    resetGrains();
    if (chunk != nullptr && chunk->collectFileReferences)
        chunk->userList1.push_back(path);
    ready.store(true);
    callNotify();
    return true;
}

void KxSamplerPlusData::setData(float* newLeft, float* newRight, unsigned count, unsigned long rate)
{
    if (!waitForPlayer())
        return;
    // Buffers handed back in again are kept, not freed under the new owner.
    if (newLeft != nullptr && (newLeft == left || newLeft == right || newRight == left || newRight == right)) {
        if (left != newLeft && left != newRight)
            KxDeAlocAligned(left);
        if (right != left && right != newLeft && right != newRight)
            KxDeAlocAligned(right);
        left = right = nullptr;
    }
    clear();
    if (newLeft == nullptr || count == 0)
        return;
    left = newLeft;
    right = newRight != nullptr ? newRight : newLeft;
    frames = count;
    playEnd = count;
    playStart = 0;
    sampleRate = rate;
    resetGrains();
    callNotify();
    ready.store(true);
}

void KxSamplerPlusData::setActive(bool on)
{
    if (on == active)
        return;
    if (on) {
        active = true;
        const std::string again = path;
        loadFile(again.c_str(), false, nullptr);
    } else if (waitForPlayer()) {
        active = false;
        clear();
    }
}

void KxSamplerPlusData::Float32_To_Int16(short** out, float** in, unsigned long n)
{
    for (int c = 0; c < 2; ++c)
        for (unsigned long i = 0; i < n; ++i)
            out[c][i] = kxsample::toSample16(in[c][i]);
}
