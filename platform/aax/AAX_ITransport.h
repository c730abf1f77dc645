// The host's transport as an effect queries it: tempo, meter, position in
// ticks, play state and loop. Implemented by the host. A query that fails
// answers an error and leaves its outputs untouched.
#pragma once

#include "AAX.h"

class AAX_ITransport {
public:
    // [any thread] must not allocate or lock.
    virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
    virtual AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const = 0;
    virtual AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const = 0;
    virtual AAX_Result GetTicksPerQuarter(std::uint32_t* ticks) const = 0;
    virtual AAX_Result GetCurrentLoopPosition(bool* looping, std::int64_t* startTick,
                                              std::int64_t* endTick) const = 0;

protected:
    ~AAX_ITransport() = default;
};
