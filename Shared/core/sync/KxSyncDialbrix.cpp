/*
 * Turns a knob value into a sample count or a display text for the same mode. Modes 0 and 1 pick
 * an entry from a predefined list, mode 2 computes a free time and mode 4 a linear sweep. Text and
 * sample count share pick() and sweepSamples(), so a change there affects both.
 */
#include "KxSyncDialbrix.h"

#include "DefSyncListCreator.h"
#include "KxSystemInfo.h"
#include "KxTruncate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

char s_textMode2[32];
char s_textMode4[32];

// Entry trunc((countF - 1) x v + 0.5), kept inside the list for knob values
// outside 0..1 and NaN.
const KxSyncEntry* pick(const KxSyncList* list, float v)
{
    // An unbuilt list has no entries; callers turn the null into 0 samples or the text ".".
    if (!list->entries || list->count == 0)
        return nullptr;
    // With 7 entries and v = 0.5 this is 6 x 0.5 + 0.5 = 3.5, so index 3. Adding 0.5 rounds to the
    // nearest entry.
    const int i = kxTruncateIndex((list->countF - 1.0f) * v + 0.5f, 0, static_cast<int>(list->count) - 1);
    return &list->entries[i];
}

std::uint32_t noteSamples(const KxSyncList* list, const KxSystemInfo& info, float v)
{
    const KxSyncEntry* e = pick(list, v);
    return e ? kxTruncate<std::uint32_t>(info.samplesPerBeatD * e->beats) : 0;
}

// Mode 4 sweeps linearly from a half note (a) to 10 ms (b).
double sweepSamples(const KxSystemInfo& info, float v)
{
    const KxSyncList* halfNotes = getSyncListSmallHalfTo128Straight();
    const double beats = halfNotes->count ? halfNotes->entries[0].beats : 0.0;
    const double a = static_cast<double>(kxTruncate<std::uint32_t>(info.samplesPerBeatD * beats));
    const double b = static_cast<double>(kxTruncate<std::uint32_t>(info.sampleRate * 0.01f));
    // With a = 44100 and b = 441, v = 0.5 gives 22270.5, truncated to 22270.
    return std::trunc((b - a) * v + a);
}

const char* formatMs(char* out, std::size_t size, double ms)
{
    // 750 gives "750 ms", 1500 gives "1.50 s" and 12000 gives "12.0 s".
    if (ms < 1000.0)
        std::snprintf(out, size, "%3.0f ms", ms);
    else if (ms >= 10000.0)
        std::snprintf(out, size, "%2.1f s", ms * 0.001);
    else
        std::snprintf(out, size, "%2.2f s", ms * 0.001);
    return out;
}

} // namespace

std::uint32_t getSamplesForSyncModeDialbrix(unsigned mode, const KxSystemInfo& info, float v)
{
    switch (mode) {
    case 0:
        return noteSamples(getSyncListSmallHalfTo128Straight(), info, v);
    case 1:
        return noteSamples(getSyncListHalfTo128StraightWithTP(), info, v);
    case 2:
        // The lower limit of 2 ms keeps the length from reaching 0 at v = 1; the text of mode 2
        // has the same limit.
        return std::max(kxTruncate<std::uint32_t>((1.0f - v) * info.sampleRate),
                        kxTruncate<std::uint32_t>(info.sampleRate * 0.002f));
    case 4:
        return kxTruncate<std::uint32_t>(sweepSamples(info, v));
    default:
        return 0;
    }
}

const char* getTextForSyncModeDialbrix(unsigned mode, float v, const KxSystemInfo* info)
{
    switch (mode) {
    case 0:
    case 1: {
        const KxSyncEntry* e =
            pick(mode == 0 ? getSyncListSmallHalfTo128Straight() : getSyncListHalfTo128StraightWithTP(), v);
        return e ? e->name : ".";
    }
    case 2:
        return formatMs(s_textMode2, sizeof s_textMode2, std::max(1000.0f - 1000.0f * v, 2.0f));
    case 4:
        // Only this mode needs info for its text, so the others accept null.
        if (!info)
            return ".";
        // At the start of the sweep the length is the half note itself, so its name is shown
        // instead of a time.
        if (v == 0.0f) {
            const KxSyncEntry* e = pick(getSyncListSmallHalfTo128Straight(), 0.0f);
            return e ? e->name : ".";
        }
        return formatMs(s_textMode4, sizeof s_textMode4, sweepSamples(*info, v) * 1000.0 / info->sampleRate);
    default:
        return ".";
    }
}
