// Playing the current slot: the triggers, the audition of a slice and the block
// rendering. All of it runs on the audio thread: no allocation, no lock. Markers
// and windows may come from a hostile chunk, so a slice plays only when its markers
// rise and stay inside the file, and the window only when its start lies before
// its end.
#include "KxSliceSampler.h"

#include "KxFinite.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void KxSliceSampler::startAlone(int slot, uint64_t offset, uint64_t len, uint64_t index)
{
    const KxSliceAudioData& entry = audioEntries[audioIndex[slot]];
    for (KxSliceSampleReader& v : voices)
        v.active = false;
    KxSliceSampleReader& v = voices[0];
    v.start(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, false, entry.left + offset, entry.right + offset, len, *context,
            slotRate[slot]);
    // 40 samples up, the hold, 40 samples down.
    v.attackStep = 0.025f;
    v.releaseStep = -0.025f;
    v.gain = 1.0f;
    v.level = 0.0f;
    v.state = 0;
    v.holdCount = v.remaining > 80 ? v.remaining - 79 : 1;
    v.sliceIndex = index;
    activeVoices[0] = &v;
    activeCount = 1;
    ++voiceCounter;
}

void KxSliceSampler::trigger(unsigned long slice, float pitch, float attack, float release, float gain, float hold,
                             bool reverse, float length)
{
    // busy first, then loading: the editor side looks at them the other way round.
    busy.store(true);
    if (loading.load()) {
        busy.store(false);
        return;
    }
    const int slot = currentSlot.load();
    const uint64_t e = audioIndex[slot];
    if (!slotLoaded[slot].load() || e >= static_cast<uint64_t>(kSlots) || audioEntries[e].left == nullptr
        || audioEntries[e].right == nullptr) {
        busy.store(false);
        return;
    }
    const KxSliceAudioData& entry = audioEntries[e];
    const uint64_t frames = std::min(slotLength[slot], entry.frames);
    const uint64_t* const m = markers[slot];

    if (slice + 1 < markerCount[slot] && slice + 1 < static_cast<unsigned long>(kMarkers)) {
        const bool rising = m[slice] < m[slice + 1] && m[slice + 1] <= frames;
        const bool lengthUsable = length == -1.0f || (length >= 0.0f && length < 9.0e18f);
        if (wholePlaying == 1.0f || !rising || !lengthUsable) {
            busy.store(false);
            return;
        }
        if (choke)
            for (int k = 0; k < activeCount; ++k)
                activeVoices[k]->softQuit();
        KxSliceSampleReader* voice = nullptr;
        for (KxSliceSampleReader& v : voices)
            if (!v.active) {
                voice = &v;
                break;
            }
        if (voice == nullptr || activeCount >= kVoices) {
            busy.store(false);
            return;
        }
        uint64_t len = length != -1.0f ? static_cast<uint64_t>(length) : m[slice + 1] - m[slice] - 1;
        if (m[slice] + len >= frames)
            len = frames - m[slice] - 1;
        if (len > 200) {
            activeVoices[activeCount++] = voice;
            voice->start(pitch, attack, release, gain, hold, reverse, entry.left + m[slice], entry.right + m[slice],
                         len, *context, slotRate[slot]);
            voice->sliceIndex = slice;
            ++voiceCounter;
        }
    } else if (slice == 17) {
        for (KxSliceSampleReader& v : voices)
            v.active = false;
        activeCount = 0;
        if (wholePlaying != 1.0f) {
            const uint64_t start = slotStart[slot];
            const uint64_t end = std::min(slotEnd[slot], frames);
            if (start < end) {
                startAlone(slot, start, end - start, 17);
                wholePlaying = 1.0f;
            }
        } else {
            wholePlaying = 0.0f;
        }
    } else if (slice == 18) {
        for (KxSliceSampleReader& v : voices)
            v.softQuit();
    }
    busy.store(false);
}

void KxSliceSampler::retireVoice(int listIndex)
{
    for (int k = listIndex; k + 1 < activeCount; ++k)
        activeVoices[k] = activeVoices[k + 1];
    --activeCount;
    ++voiceCounter;
    if (wholePlaying == 1.0f)
        wholePlaying = 0.0f;
}

void KxSliceSampler::process()
{
    const auto block = static_cast<std::size_t>(context->blockSize > 0 ? context->blockSize : 0);
    if (outLeft == nullptr || outRight == nullptr)
        return;
    std::memset(outLeft, 0, block * sizeof(float));
    std::memset(outRight, 0, block * sizeof(float));
    busy.store(true);
    if (loading.load()) {
        busy.store(false);
        return;
    }
    if (stopRequested.exchange(false)) {
        for (KxSliceSampleReader& v : voices)
            v.active = false;
        activeCount = 0;
        wholePlaying = 0.0f;
    }

    if (pendingAudition.load() >= 0.0f) {
        const float wanted = pendingAudition.exchange(-1.0f);
        const int slot = currentSlot.load();
        const uint64_t e = audioIndex[slot];
        if (wanted >= 0.0f && wanted < static_cast<float>(markerCount[slot]) && slotLoaded[slot].load()
            && e < static_cast<uint64_t>(kSlots) && audioEntries[e].left != nullptr) {
            const auto j = static_cast<uint64_t>(wanted);
            const uint64_t frames = std::min(slotLength[slot], audioEntries[e].frames);
            const uint64_t* const m = markers[slot];
            // There is no slice after the last marker.
            if (j + 1 < markerCount[slot] && m[j] < m[j + 1] && m[j + 1] <= frames) {
                const uint64_t len = m[j + 1] - m[j] - 1;
                if (len > 0)
                    startAlone(slot, m[j], len, j);
            }
        }
    }

    const int n = static_cast<int>(block);
    const bool sounding = activeCount > 0;
    for (int k = 0; k < activeCount;) {
        if (activeVoices[k]->process(outLeft, outRight, n))
            ++k;
        else
            retireVoice(k);
    }
    // Loaded samples are finite, but nothing bounds their size: an interpolation near
    // the float limit, a gain or the sum of the voices can still overflow. What leaves
    // the sampler is finite.
    if (sounding) {
        kxKeepFinite(outLeft, block);
        kxKeepFinite(outRight, block);
    }
    busy.store(false);
}
