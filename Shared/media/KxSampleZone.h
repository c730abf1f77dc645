// One key and velocity zone of a ROM instrument: the range of keys and velocities
// it answers, its root key and tuning, and the sample it plays. Zones live 32-byte
// aligned, like the library's other DSP objects.
#pragma once

#include "KxAligned.h"
#include "KxChunkableClass.h"
#include "KxSampleData.h"

#include <cstdint>

class KxSampleZone : public KxAligned, public KxChunkableClass {
public:
    // [main thread] Keys 0 .. 0, velocities 0 .. 127, root 0, tune 0, empty sample.
    KxSampleZone() { kind = 2; }
    ~KxSampleZone() override = default;

    // [main thread] Six ints and the tune, then the sample record: the sample's
    // result (1, 0 for a missing file, 3 for a record cut short).
    int read(KxChunk& chunk, bool skip) override;
    // [main thread] The zone record.
    void write(KxChunk& chunk) override;

    KxSampleData sample;
    int32_t lowKey = 0;
    int32_t highKey = 0;
    int32_t lowVel = 0;
    int32_t highVel = 127;
    int32_t rootKey = 0;
    int32_t reserved = 0;
    float tune = 0.0f;
    bool selected = false;
};
