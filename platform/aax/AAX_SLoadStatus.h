// What an effect that loads programs on a thread of its own tells its host
// through GetCustomData(kAAX_LoadStatusType, ...): whether a load is still
// running, and which program numbers it answers. A live host renders on
// regardless (the effect stays silent while it loads); an offline render hands
// a program change over in a call of no frames ahead of the block at its
// frame and asks until the load is over before it renders that block, so that
// the bounce comes out the same every time. The effect's audio path never
// waits: the waiting is the host's.
#pragma once

#include "AAX.h"

#include <cstdint>

constexpr AAX_CTypeID kAAX_LoadStatusType = AAX_FourCC('l', 'o', 'a', 'd');

struct AAX_SLoadStatus {
    std::int32_t loading = 0;       // 1 while a program load runs
    std::int32_t programCount = -1; // program changes 0..programCount-1 load something; -1: unknown
};
