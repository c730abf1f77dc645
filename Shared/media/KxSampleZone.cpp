/*
 * Stores and restores a zone's fields in one fixed order, ending with the nested sample record.
 */
#include "KxSampleZone.h"

#include "KxChunk.h"

int KxSampleZone::read(KxChunk& chunk, bool skip) {
    int32_t values[6];
    for (int32_t& v : values) v = chunk.getInt();
    const float storedTune = chunk.getFloat();
    // Nothing is assigned before this check, so a failed read up to here leaves the zone
    // unchanged.
    if (chunk.hasError()) return kReadBadElement;
    if (!skip) {
        lowKey = values[0];
        highKey = values[1];
        lowVel = values[2];
        highVel = values[3];
        rootKey = values[4];
        reserved = values[5];
        tune = storedTune;
    }
    return sample.read(chunk, skip);
}

void KxSampleZone::write(KxChunk& chunk) {
    for (int32_t v : {lowKey, highKey, lowVel, highVel, rootKey, reserved}) chunk.addInt(v);
    chunk.addFloat(tune);
    sample.write(chunk);
}
