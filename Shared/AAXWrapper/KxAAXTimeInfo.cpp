/*
 * Copies the host transport's state into a VST time record, first gathering all answers in locals
 * that hold usable defaults and then writing the record.
 */
#include "KxAAXTimeInfo.h"

namespace KxAAXTimeInfo {

void refresh(VstTimeInfo& info, const AAX_ITransport* transport) {
    if (transport == nullptr) {
        return;
    }
    double tempo = 120.0;
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    std::int64_t tickPosition = 0;
    std::uint32_t ticksPerQuarter = 0;
    bool playing = false;
    bool looping = false;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    transport->GetCurrentTempo(&tempo);
    transport->IsTransportPlaying(&playing);
    transport->GetCurrentMeter(&numerator, &denominator);
    transport->GetCurrentTickPosition(&tickPosition);
    transport->GetTicksPerQuarter(&ticksPerQuarter);
    transport->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd);

    // Loop ticks use the fixed scale whatever ticksPerQuarter says: 3840000 ticks become 4 quarter
    // notes. The positions are written even when no loop is active.
    info.cycleStartPos = static_cast<double>(loopStart) * kQuartersPerTick;
    info.cycleEndPos = static_cast<double>(loopEnd) * kQuartersPerTick;
    if (looping) {
        info.flags |= kVstCyclePosValid | kVstTransportCycleActive;
    } else {
        // Clearing the playing bit here has no lasting effect, since the test of playing below
        // sets or clears it in either case.
        info.flags &= ~(kVstTransportPlaying | kVstTransportCycleActive);
        info.flags |= kVstCyclePosValid;
    }
    if (playing) {
        info.flags |= kVstTransportPlaying;
    } else {
        info.flags &= ~kVstTransportPlaying;
    }
    info.tempo = tempo;
    info.timeSigNumerator = numerator;
    info.timeSigDenominator = denominator;
    // A position with no tick resolution has no meaning: it counts as the start.
    info.ppqPos = (tickPosition >= 1 && ticksPerQuarter != 0)
                      ? static_cast<double>(tickPosition) / static_cast<double>(ticksPerQuarter)
                      : 0.0;
}

} // namespace KxAAXTimeInfo
