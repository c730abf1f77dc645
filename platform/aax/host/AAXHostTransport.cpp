/*
 * Answers transport queries from the public fields and moves tickPosition forward. Each query
 * first tests its own bit in failing and, when that is set, returns an error without writing its
 * outputs. Advance changes only tickPosition.
 */
#include "host/AAXHostTransport.h"

#include <cmath>

AAX_Result AAXHostTransport::GetCurrentTempo(double* bpm) const {
    if (failing & kTempo) {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    *bpm = tempo;
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::IsTransportPlaying(bool* isPlaying) const {
    if (failing & kPlaying) {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    *isPlaying = playing;
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetCurrentMeter(std::int32_t* num, std::int32_t* den) const {
    if (failing & kMeter) {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    *num = numerator;
    *den = denominator;
    return AAX_SUCCESS;
}

// Rounds down, not toward zero, so a position of -0.5 answers -1.
AAX_Result AAXHostTransport::GetCurrentTickPosition(std::int64_t* ticks) const {
    if (failing & kTickPosition) {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    *ticks = static_cast<std::int64_t>(std::floor(tickPosition));
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetTicksPerQuarter(std::uint32_t* ticks) const {
    if (failing & kTicksPerQuarterQuery) {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    *ticks = ticksPerQuarter;
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetCurrentLoopPosition(bool* isLooping, std::int64_t* startTick,
                                                    std::int64_t* endTick) const {
    if (failing & kLoop) {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    *isLooping = looping;
    *startTick = loopStart;
    *endTick = loopEnd;
    return AAX_SUCCESS;
}

void AAXHostTransport::Advance(std::int32_t frames, double sampleRate) {
    if (!playing || frames <= 0 || !(sampleRate > 0.0) || !std::isfinite(tempo) || tempo <= 0.0) {
        return;
    }
    // At 48000 Hz and tempo 120, 480 frames last 0.01 s, or 0.02 quarters, which adds 19200 ticks.
    // The fixed kTicksPerQuarter is used, so a changed ticksPerQuarter does not alter the
    // movement.
    tickPosition += double(frames) / sampleRate * (tempo / 60.0) * double(kTicksPerQuarter);
    if (looping && loopEnd > loopStart && tickPosition >= double(loopEnd)) {
        const double length = double(loopEnd - loopStart);
        // The remainder also covers a block longer than the loop: with a loop from 960000 to
        // 1920000, position 3850000 becomes 970000.
        tickPosition = double(loopStart) + std::fmod(tickPosition - double(loopStart), length);
    }
}
