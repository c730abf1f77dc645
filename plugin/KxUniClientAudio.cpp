/*
 * Fills the first two output channels with zeros, ignoring the input and skipping null channel
 * pointers.
 */
#include "KxUniClient.h"

#include <algorithm>

void KxUniClient::processReplacing(float**, float** outputs, VstInt32 sampleFrames)
{
    if (!outputs || sampleFrames <= 0)
        return;
    for (int channel = 0; channel < 2; ++channel)
        if (outputs[channel])
            std::fill_n(outputs[channel], sampleFrames, 0.0f);
}
