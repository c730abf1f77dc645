#include "KxSamplerPlus.h"

#include "KxFinite.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <climits>

void KxSamplerPlus::init(int v, KxSystemInfo* info, KxSamplerPlusData* shared)
{
    voice = v;
    firstGrain = nextGrain = 16u * static_cast<uint64_t>(std::max(v, 0));
    system = info;
    data = shared;
    const int tick = info != nullptr ? std::max(info->tickLengthInt, 1) : 200;
    scratchLeft.aligned = scratchRight.aligned = true;
    scratchLeft.alloc(static_cast<std::size_t>(tick));
    scratchRight.alloc(static_cast<std::size_t>(tick));
}

void KxSamplerPlus::setPitch(double p)
{
    pitch = p >= 0.1 ? p : 0.1;
    if (data == nullptr || system == nullptr)
        return;
    const uint64_t rate = data->sampleRate;
    // A rate no file may carry (setData takes the caller's word) leaves the pitch alone.
    if (rate < KxSamplerPlusData::kMinRate || rate > KxSamplerPlusData::kMaxRate)
        return;
    if (static_cast<int64_t>(rate) != system->sampleRateInt)
        pitch *= static_cast<double>(static_cast<float>(rate) * system->invSampleRate);
}

bool KxSamplerPlus::bandValid() const
{
    return data != nullptr && voice >= 0 && voice < data->voices && data->grains != nullptr;
}

uint64_t KxSamplerPlus::usableGrains() const
{
    return std::min<uint64_t>(grainCount, KxSamplerPlusData::kGrainsPerVoice);
}

void KxSamplerPlus::startOneGrain()
{
    KxSamplerPlusData& d = *data;
    const uint64_t frames = d.frames;
    uint64_t a = std::min<uint64_t>(position, frames - 1);
    if (d.periodStart != nullptr)
        a = std::min<uint64_t>(d.periodStart[a], frames - 1);
    // Every frame a grain reads, and the one after it, lies inside the sample:
    // start + length < frames.
    const uint64_t length = grainLength;
    if (nextGrain < firstGrain || nextGrain >= firstGrain + usableGrains())
        nextGrain = firstGrain;
    KxGrainReadPlov& g = d.grains[nextGrain];
    if (!g.active && length < frames && length <= INT32_MAX) {
        const uint64_t s = std::min<uint64_t>(frames - length, a);
        if (s + length < frames) {
            g.window.setSize(static_cast<unsigned>(length));
            g.length = static_cast<int32_t>(length);
            g.increment = static_cast<double>(static_cast<float>(pitch));
            // Kept exact: a start rounded through single precision could move a grain
            // past the last frame of a long sample.
            g.start = static_cast<double>(s);
            g.phase = 0.0;
            g.active = true;
        }
    }
    if (++nextGrain >= firstGrain + usableGrains())
        nextGrain = firstGrain;
}

void KxSamplerPlus::startGrains(int n)
{
    int32_t& countdown = data->grainCountdown[voice];
    countdown -= n;
    if (countdown > 0 || data->frames == 0 || usableGrains() == 0)
        return;
    // A negative spacing would never bring the countdown back above 0.
    const float spacing = grainSpacing >= 0.0f ? std::min(grainSpacing, 1.0e9f) : 0.0f;
    do {
        startOneGrain();
        countdown = static_cast<int32_t>(static_cast<float>(countdown) + spacing + 1.0f);
    } while (countdown < 1);
}

void KxSamplerPlus::process(float* left, float* right, int n)
{
    if (!bandValid())
        return;
    KxSamplerPlusData& d = *data;
    // Raised before ready is looked at: a loader that lowers ready and then sees inUse
    // clear knows no render call can still reach the old buffers.
    d.inUse.store(true);
    if (!d.ready.load()) {
        d.inUse.store(false);
        return;
    }
    if (grainCount == 0) {
        if (position < d.frames && n >= 1) {
            std::fill_n(left, n, kxFiniteOrZero(d.left[position]));
            std::fill_n(right, n, kxFiniteOrZero(d.right[position]));
        }
        d.inUse.store(false);
        return;
    }
    const int piece = static_cast<int>(std::min<std::size_t>(scratchLeft.size, INT_MAX));
    for (int done = 0; done < n && piece > 0;) {
        const int m = std::min(piece, n - done);
        float* l = left + done;
        float* r = right + done;
        startGrains(m);
        bool any = false;
        for (uint64_t g = firstGrain; g < firstGrain + usableGrains(); ++g) {
            KxGrainReadPlov& grain = d.grains[g];
            if (!grain.active)
                continue;
            if (!any) {
                grain.blockProcess(l, r, m);
                any = true;
                continue;
            }
            grain.blockProcess(scratchLeft.data, scratchRight.data, m);
            for (int k = 0; k < m; ++k) {
                l[k] += scratchLeft.data[k];
                r[k] += scratchRight.data[k];
            }
        }
        if (!any) {
            std::fill_n(l, m, 0.0f);
            std::fill_n(r, m, 0.0f);
        } else {
            // Loaded samples are finite, but nothing bounds their size, and buffers
            // handed in through setData are the caller's: an interpolation between two
            // samples near the float limit, or the sum of the grains, can still
            // overflow. What leaves a voice is finite.
            kxKeepFinite(l, static_cast<std::size_t>(m));
            kxKeepFinite(r, static_cast<std::size_t>(m));
        }
        done += m;
    }
    d.inUse.store(false);
}

void KxSamplerPlus::processSampleNoReadyCheck(float* left, float* right)
{
    if (!bandValid())
        return;
    KxSamplerPlusData& d = *data;
    d.inUse.store(true);
    // Without the ready check at least an empty or size-only load must read nothing.
    if (d.left == nullptr || d.right == nullptr) {
        d.inUse.store(false);
        return;
    }
    if (grainCount == 0) {
        if (position < d.frames) {
            *left = kxFiniteOrZero(d.left[position]);
            *right = kxFiniteOrZero(d.right[position]);
        }
        d.inUse.store(false);
        return;
    }
    startGrains(1);
    float sumL = 0.0f, sumR = 0.0f;
    for (uint64_t g = firstGrain; g < firstGrain + usableGrains(); ++g) {
        KxGrainReadPlov& grain = d.grains[g];
        if (!grain.active)
            continue;
        float l = 0.0f, r = 0.0f;
        grain.blockProcess(&l, &r, 1);
        sumL += l;
        sumR += r;
    }
    *left = kxFiniteOrZero(sumL);
    *right = kxFiniteOrZero(sumR);
    d.inUse.store(false);
}
