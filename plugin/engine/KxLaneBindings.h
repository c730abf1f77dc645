// The floats of one effect lane that the lane block and the page frame show, as the
// bindings their layout rows carry: the clear, bypass, rnd and record states, the List
// indices, the Smooth values and their milliseconds, and the sub-page switch's state.
#pragma once

#include "KxControlSpec.h"
#include "KxLaneTable.h"

struct KxLaneBindings
{
    KxBinding clear, bypass, record, subPage;
    KxBinding rndA, rndB, listA, listB, smoothA, smoothB, smoothMsA, smoothMsB;

    // [any thread] Constant data: usable while other tables are still being built.
    static const KxLaneBindings& of(KxLane lane);
};
