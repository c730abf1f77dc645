/*
 * Finds the lane a sound parameter belongs to by searching the destinations of the table's rows,
 * then a short list of extra ids.
 */
#include "KxLaneTable.h"

int KxLaneTable::laneOfSoundId(int paramId)
{
    if (paramId < kFirstSoundId || paramId > kLastSoundId)
        return -1;
    for (const KxLaneRow& row : rows)
        for (int k = 0; k < row.destinationCount; ++k)
            if (row.destinationIds[static_cast<std::size_t>(k)] == paramId)
                return static_cast<int>(row.lane);
    // The sound parameters that are no destination.
    switch (paramId) {
    // Phaser's row, for example, lists 50 and 52 to 55 but not 51.
    case 51: return static_cast<int>(KxLane::Phaser);
    case 65: return static_cast<int>(KxLane::Delay);
    case 71: return static_cast<int>(KxLane::Reverb);
    default: return -1;
    }
}
