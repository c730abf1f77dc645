/*
 * Allocates, frees and silences the delay lines a Network points to, and turns control values into
 * coefficients. The manager's list of memory to reset follows each line's lifetime: a line is
 * added once zeroed and removed before it is freed. A refused line stays null in the owner's
 * array, which releaseLine and clear accept, while clearAhead needs every line present.
 */
#include "KxReverbNetwork.h"

#include "KxAligned.h"
#include "KxMemoryManager.h"

#include <cstddef>
#include <initializer_list>

namespace kxreverb {

float* allocateLine(KxMemoryManager* manager, int length) {
    const size_t bytes = sizeof(float) * static_cast<size_t>(length);
    float* line = KxAlocAlignedFloat(static_cast<size_t>(length));
    if (!line) return nullptr;
    std::memset(line, 0, bytes);
    if (manager) manager->addResetMemory(line, bytes);
    return line;
}

void releaseLine(KxMemoryManager* manager, float*& line) {
    if (!line) return;
    if (manager) manager->removeResetMemory(line);
    KxDeAlocAligned(line);
    line = nullptr;
}

// Size 0..1 gives a room of 0.7 to 0.98, so the comb feedback stays below 1 and the tail dies
// away; 0.5 gives 0.28 * 0.5 + 0.7 = 0.84.
bool applyControl(unsigned index, float value, KxShared<float>& room, KxShared<float>& wet, KxShared<float>& damp1,
                  KxShared<float>& width) {
    switch (index) {
    case 0:
        room = 0.28f * value + 0.7f;
        return false;
    case 1:
        wet = 3.0f * value;
        return true;
    case 2:
        damp1 = 0.4f * value;
        return true;
    case 3:
        width = value;
        return true;
    default:
        return false;
    }
}

bool allocateLines(const Network& left, const Network& right, KxMemoryManager* manager) {
    // The allocation stands left of &&, so it still runs after a refusal and each pointer ends up
    // either valid or null for releaseLines.
    bool complete = true;
    for (const Network* net : {&left, &right})
        for (int k = 0; k < kCombs; ++k) complete = (net->comb[k] = allocateLine(manager, net->combLength[k])) && complete;
    for (const Network* net : {&left, &right})
        for (int j = 0; j < kAllPasses; ++j)
            complete = (net->allPass[j] = allocateLine(manager, net->allPassLength[j])) && complete;
    return complete;
}

void releaseLines(const Network& left, const Network& right, KxMemoryManager* manager) {
    for (const Network* net : {&left, &right}) {
        for (int k = 0; k < kCombs; ++k) releaseLine(manager, net->comb[k]);
        for (int j = 0; j < kAllPasses; ++j) releaseLine(manager, net->allPass[j]);
    }
}

void Network::clear() const {
    for (int k = 0; k < kCombs; ++k) {
        if (comb[k]) std::memset(comb[k], 0, sizeof(float) * static_cast<size_t>(combLength[k]));
        combIndex[k] = 0;
        combStore[k] = 0.0f;
    }
    for (int j = 0; j < kAllPasses; ++j) {
        if (allPass[j]) std::memset(allPass[j], 0, sizeof(float) * static_cast<size_t>(allPassLength[j]));
        allPassIndex[j] = 0;
    }
}

// Advancing before clearing matches run(), so the cell cleared is the one run() would read next:
// in a line of 1116, index 1115 wraps to 0 and cell 0 is cleared.
void Network::clearAhead(int n) const {
    for (int k = 0; k < kCombs; ++k)
        for (int i = 0; i < n; ++i) {
            advance(combIndex[k], combLength[k]);
            comb[k][combIndex[k]] = 0.0f;
        }
    for (int j = 0; j < kAllPasses; ++j)
        for (int i = 0; i < n; ++i) {
            advance(allPassIndex[j], allPassLength[j]);
            allPass[j][allPassIndex[j]] = 0.0f;
        }
}

} // namespace kxreverb
