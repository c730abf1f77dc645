/*
 * Runs the base reverser's ring and segments with a silent first segment: internalprepare arms it,
 * and blockprocess mutes the output until the first boundary, where endSegment sets up the
 * playback.
 */
#include "KxReverserX2.h"

#include "KxSystemInfo.h"

#include <algorithm>

KxReverserX2::KxReverserX2(int id_, KxSystemInfo& info, KxPowerSyncList* lists) : KxReverserX(id_, info, lists) {}

void KxReverserX2::onBPMChange() {
    failed = 2;
    KxReverserX::onBPMChange();
    failed = 0;
}

int KxReverserX2::internalprepare() {
    // Returning before the base call leaves the segment under way and firstSegment as they are.
    if (playing) return 1;
    KxReverserX::internalprepare();
    firstSegment = true;
    return 1;
}

void KxReverserX2::blockprocess(float* left, float* right, int frames) {
    KxEqualPowerGains gains;
    if (!startBlock(left, right, frames, gains)) return;
    const KxReverseWindow shape = window;
    for (int j = 0; j < frames; ++j) {
        // Steps back one cell per sample, also during the silent segment; cell 0 is followed by
        // ringLength - 1.
        readPosition = readPosition == 0 ? ringLength - 1 : readPosition - 1;
        if (!firstSegment) {
            gains.advanceWet();
            const float g = gains.wet * shape.at(segmentCounter) * level;
            left[j] += ringLeft.data[readPosition] * g;
            right[j] += ringRight.data[readPosition] * g;
        }
        if (++segmentCounter < static_cast<uint32_t>(segmentLength)) {
            level = std::max(level + levelStep, 0.0f);
            continue;
        }
        // The first boundary starts the playback from the sample at hand, with the
        // length asked for by then.
        if (firstSegment) lengthChange = true;
        // lengthChange must be set before this call, and firstSegment cleared after it.
        endSegment(frames, j);
        firstSegment = false;
        // The decay starts over here, already one step from 1 and never below 0.
        level = std::max(1.0f + levelStep, 0.0f);
    }
    wet.gains = gains;
}
