#include "KxUniClient.h"

#include "KxLaneControls.h"
#include "KxParameterMath.h"
#include "KxRelaxed.h"

#include <cmath>

using kxr::get;
using kxr::put;

namespace
{
enum : int
{
    kMouseAreaId = 500,
    kTempoId = 501,
    kPageId = 470,
    kAreaRowValue = 3,  // the lane area's vertical pointer position, 0 at the top
    kAreaHostValue = 2, // the float a mouse area shows the host
};
} // namespace

void KxUniClient::setAreaParameter(int index, float value)
{
    if (index == kTempoId) {
        put(tempoValue, value);
        put(tempoAreaValues[kAreaHostValue], value);
        const int i = kxparam::clampedIndex(6.0f * value, 5);
        put(tempoIndex, static_cast<float>(i));
        put(stepsPerBeat, stepsPerBeatTable[5 - i]);
        deriveStepClock();
        return;
    }
    if (index == kMouseAreaId) {
        put(mouseAreaValue, value);
        put(laneAreaRow, get(mouseAreaValues[kAreaRowValue]) * 13.999f + 1.0f);
        takeLaneSelection();
        return;
    }
    for (const KxLaneRow& row : KxLaneTable::rows) {
        if (row.zoneId != index)
            continue;
        const std::size_t slot = static_cast<std::size_t>(row.lane);
        put(laneRowSlots[slot], value * KxLaneControls::of(row.lane).rowWeight);
        float sum = 0.0f;
        for (const float& s : laneRowSlots)
            sum += get(s);
        put(laneRowSum, sum);
        if (sum != get(lastLaneRowSum)) {
            put(lastLaneRowSum, sum);
            if (sum > 0.0f)
                put(lastNonZeroLaneRowSum, sum);
        }
        takeLaneSelection();
        return;
    }
}

// Whichever source changed last, the lane rows or the lane area, picks the page.
void KxUniClient::takeLaneSelection()
{
    kxr::takeIfChanged(get(laneRowSum), rowSumSeen, laneSelection);
    kxr::takeIfChanged(get(laneAreaRow), areaRowSeen, laneSelection);
    float s = get(laneSelection);
    // Releasing a row (the sum back to 0) keeps the page of the row clicked last.
    if (!(s > 0.0f))
        s = get(lastNonZeroLaneRowSum);
    // Rows run 0..13; -1 (nothing chosen yet) selects every page.
    const float row = std::fmin(std::trunc(s - 1.0f), 13.0f);
    put(selectedLaneRow, row);
    const float page = row * 0.07692308f;
    if (page != get(lastSentLanePage)) {
        put(lastSentLanePage, page);
        setParameter(kPageId, page);
    }
    put(selectedLaneRowY, row * 18.0f);
}

void KxUniClient::deriveStepClock()
{
    const float step = get(systemInfo.samplesPerBeat) / get(stepsPerBeat);
    put(samplesPerStep, step);
    const float perTick = get(systemInfo.sampleRate) / step * get(tickSeconds);
    put(stepsPerTick, perTick);
    put(midiPhaseStep, perTick * get(heldNoteGate));
    const float swing = step * get(swingAmount);
    put(swingSamples, swing);
    put(swingDelayTicks, swing / get(twoTickSamples));
}
