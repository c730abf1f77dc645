#include "KxUniClient.h"

#include "KxMemoryManager.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace
{
// The record a live-set host of the maker's vendor code 8 expects with opcode 35.
struct KxAbletonInfo
{
    std::int32_t code;
    std::int32_t a;
    std::int64_t b;
    std::int32_t c;
};
} // namespace

void KxUniClient::suspend()
{
    memoryManager.resetMemory();
    noteEngineEdit();
}

void KxUniClient::resume()
{
    callHost(audioMasterWantMidi);
    dcBlocker.clear();
    const int wanted = getBlockSize();
    if (wanted > inputBufferFrames) {
        // The only allocation of the engine path. Without memory the old copies stay and
        // the frames beyond them cross-fade against silence.
        std::unique_ptr<float[]> left(new (std::nothrow) float[static_cast<std::size_t>(wanted)]());
        std::unique_ptr<float[]> right(new (std::nothrow) float[static_cast<std::size_t>(wanted)]());
        if (left && right) {
            inputBufferLeft = std::move(left);
            inputBufferRight = std::move(right);
            inputBufferFrames = wanted;
        }
    }
    noteEngineEdit();
    if (hostVendor == kKxHostAbleton) {
        KxAbletonInfo info{kVstFourCC('A', 'b', 'L', 'i'), 5, 4, 4};
        callHost(audioMasterVendorSpecific, 0, 0, &info, 0.0f);
    }
}

void KxUniClient::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    bool token = false;
    if (!hostEnters(token)) {
        // An export drives the engine itself; the host hears silence meanwhile.
        if (outputs && sampleFrames > 0) {
            for (int channel = 0; channel < 2; ++channel)
                if (outputs[channel])
                    std::fill_n(outputs[channel], sampleFrames, 0.0f);
        }
        return;
    }
    myprocessReplacing(inputs, outputs, sampleFrames);
    hostLeaves(token);
}
