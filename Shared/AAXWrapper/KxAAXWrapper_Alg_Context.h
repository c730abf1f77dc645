// The algorithm context record the host hands the render callbacks, one per
// instance: one pointer-sized field per field index the component description
// declares (field 5 is declared nowhere but keeps its place).
#pragma once

#include "AAX.h"
#include "AAX_CMidiPacket.h"

#include <cstdint>

class KxAAXWrapperParameters;

struct KxAAXWrapper_Alg_Context {
    std::int32_t* bypass; // 0: the master-bypass packet (not read)
    float** inputs; // 1: input channel buffers
    float** outputs; // 2: output channel buffers
    std::int32_t* bufferLength; // 3: samples in this call
    AAX_IMIDINode* midiNode; // 4: the local MIDI input
    void* reserved; // 5
    KxAAXWrapperParameters* const* wrapper; // 6: the port's 8 bytes, the packet "effc"
};

static_assert(AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, bypass) == 0, "field 0");
static_assert(AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, bufferLength) == 3, "field 3");
static_assert(AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, midiNode) == 4, "field 4");
static_assert(AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, wrapper) == 6, "field 6");
