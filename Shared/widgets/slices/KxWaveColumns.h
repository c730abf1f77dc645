// The column rules that every waveform painter of the library shares: which
// extreme of a pixel column's samples stands for the column, and how the column
// is finished by the samples it covers (a plain line up to 32, a stroke to the
// centre up to 128, a mirrored envelope beyond). Main (GUI) thread only.
#pragma once

#include "CDrawContext.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

// Columns covering at most this many samples draw one line through them, and
// the painter adds a centre line.
inline constexpr float kKxWaveLineColumns = 32.0f;
// Columns covering more than this many samples are drawn mirrored about the centre.
inline constexpr float kKxWaveMirrorColumns = 128.0f;

// [main thread] Widens high and low (which start at 0) by the samples [from, to)
// read every step. Non-finite float samples count as 0.
template <class T>
void kxColumnExtremes(const T* samples, unsigned long from, unsigned long to, unsigned long step, T& high, T& low)
{
    if constexpr (std::is_floating_point_v<T>) {
        for (unsigned long i = from; i < to; i += step) {
            const T v = std::isfinite(samples[i]) ? samples[i] : T(0);
            high = std::max(high, v);
            low = std::min(low, v);
        }
    } else if (step == 1) {
        // Kept free of anything but the two comparisons, so long 16-bit runs vectorise.
        T h = high;
        T l = low;
        for (unsigned long i = from; i < to; ++i) {
            h = std::max(h, samples[i]);
            l = std::min(l, samples[i]);
        }
        high = h;
        low = l;
    } else {
        for (unsigned long i = from; i < to; i += step) {
            high = std::max(high, samples[i]);
            low = std::min(low, samples[i]);
        }
    }
}

// [main thread] The extreme that stands for a column: the larger magnitude of
// its largest and smallest value, the smallest on a tie.
inline float kxColumnPeak(float high, float low)
{
    return std::fabs(high) > std::fabs(low) ? high : low;
}

// [main thread] Finishes a column whose line has just reached x: to the row
// mirrored about the centre beyond kKxWaveMirrorColumns samples per column, to
// the centre row beyond kKxWaveLineColumns, else nothing.
inline void kxFinishColumn(CDrawContext* context, CCoord x, CCoord mirroredY, CCoord centreY, float samplesPerColumn)
{
    if (samplesPerColumn > kKxWaveMirrorColumns)
        context->lineTo(CPoint(x, mirroredY));
    else if (samplesPerColumn > kKxWaveLineColumns)
        context->lineTo(CPoint(x, centreY));
}
