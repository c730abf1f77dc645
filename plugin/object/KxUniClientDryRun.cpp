#include "KxUniClient.h"

void KxUniClient::fakeEngineRun()
{
    // The same two buffers serve as input and output: the engine works in place on silence.
    float left[kSubBlockFrames] = {};
    float right[kSubBlockFrames] = {};
    float* channels[2] = {left, right};
    myprocessReplacing(channels, channels, kSubBlockFrames);
}
