// A stereo multi-mode filter that its owner drives directly with a mode, a cutoff and
// a resonance for every block, instead of through effect parameters: 0 two-pole
// high-pass, 1 resonant band-pass, 2 four-pole low-pass (two state-variable stages),
// 3 comb resonator tuned to the cutoff, 4 four-pole ladder low-pass. The state-variable
// modes are tuned from the shared 11 x 11 grids; their coefficients and the comb delay
// move linearly across a block when the cutoff or the resonance change.
#pragma once

#include "KxArray.h"
#include "KxFilterTables.h"

#include <cstdint>

class KxSystemInfo;

// One channel of the four-pole ladder.
struct KxDirectLadderState {
    float y1 = 0.0f, y2 = 0.0f, y3 = 0.0f, y4 = 0.0f;
    float x = 0.0f, previousY1 = 0.0f, previousY2 = 0.0f, previousY3 = 0.0f;
};

// One channel of a state-variable stage.
struct KxDirectSvfState {
    float band = 0.0f, low = 0.0f, high = 0.0f;
};

// One channel of the comb's loop low-pass.
struct KxDirectLoopState {
    float v = 0.0f, previousV = 0.0f, y = 0.0f;
};

class KxDirectFilter {
public:
    enum Mode : int { kHighPass = 0, kBandPass = 1, kLowPass4 = 2, kComb = 3, kLadder = 4 };
    static constexpr uint32_t kBaseCombLength = 1600;

    // [main thread] Allocates and registers both comb buffers; ready in mode 0.
    explicit KxDirectFilter(KxSystemInfo& info);
    // [main thread] No context and no buffers: setSysinfo must follow before processing
    // (until then every block passes untouched).
    KxDirectFilter();
    KxDirectFilter(const KxDirectFilter&) = delete;
    KxDirectFilter& operator=(const KxDirectFilter&) = delete;
    virtual ~KxDirectFilter();

    // [main thread] Allocates the comb buffers on this context, then onSRATEChange().
    void setSysinfo(KxSystemInfo* info);
    // [main thread] Everything but the buffers back to the empty object's values.
    void contructorInit();
    // [main thread] May allocate: re-derives the rate-dependent values when the
    // context's rate differs from the one they were computed for.
    void onSRATEChange();

    // [audio thread] No allocation. Sets mode, cutoff and resonance, starts the ramps at
    // their coefficients and clears every state but the band-pass's.
    void prepare(int mode, float freq, float res);
    // [audio thread] No allocation. Filters both buffers in place (wet only); a changed
    // cutoff or resonance ramps the coefficients to reach the new ones at the last sample.
    void blockprocessWet(float* left, float* right, int n, int mode, float freq, float res);
    // [audio thread] No allocation. The stored mode on one buffer with the left channel's
    // state and the coefficients the last call left.
    void blockprocessRealMono(float* buffer, int n);
    // [audio thread] Mode 0 clears the high-pass state; other modes do nothing.
    void resetMode(int mode);
    // [audio thread] The target coefficients of that mode from the stored cutoff and
    // resonance.
    void calcFinalCoeff(int mode);

    // [any thread] A frequency argument above 1 is hertz; 0..1 is a knob value mapped
    // to 20 Hz .. 20 kHz. No number counts as knob 0.
    static float mapFrequency(float v);
    // [any thread] The resonance a mode stores: held to 0..1 (no number as 0), then
    // scaled by 0.9 in mode 0 and 0.75 in mode 2.
    static float scaleResonance(int mode, float res);
    // [any thread] The value of a grid cell by whole index (121 is the zero end cell).
    static float gridValue(const KxFilterCell* grid, int index) { return grid[index].value; }

    KxSystemInfo* context = nullptr;
    const KxFilterCell* dampingTable = nullptr;
    const KxFilterCell* frequencyTable = nullptr;
    KxDirectLadderState ladder[2];
    float ladderR = 0.0f, ladderP = 0.0f, ladderK = 0.0f;
    // Per-sample linear ramps of the coefficients in use.
    float valueA = 0.0f, stepA = 0.0f, valueB = 0.0f, stepB = 0.0f;
    int32_t mode = 0;
    float frequency = -1.0f;
    float resonance = -1.0f;
    float cachedSampleRate = 0.0f;
    float indexScale = 0.0f;
    float highPassF = 0.0f, highPassQ = 0.0f;
    KxDirectSvfState highPass[2];
    float highestFrequency = 0.0f;
    float lowestFrequency = 0.0f;
    float angleScale = 0.0f;
    float quarterTurn = 1.5707964f;
    float b0 = 0.0f, leftX1 = 0.0f, b1 = 0.0f, a1 = 0.0f, a2 = 0.0f, leftY2 = 0.0f, leftY1 = 0.0f;
    float rightX1 = 0.0f, rightY2 = 0.0f, rightY1 = 0.0f;
    float lowPassF = 0.0f, lowPassQ = 0.0f;
    // Stage 1 then stage 2, left channel first.
    KxDirectSvfState lowPass[2][2];
    float combFeedback = 0.0f;
    float combDelay = 0.0f;
    float samplesPerMs = 0.0f;
    uint32_t writeIndex = 0;
    uint32_t bufferLength = kBaseCombLength;
    KxArray<float> leftComb;
    float loopG = 0.0f, loopM = 0.0f, loopK = 0.0f;
    KxDirectLoopState leftLoop;
    KxArray<float> rightComb;
    KxDirectLoopState rightLoop;

private:
    void allocateCombs();
    // Ramps set to the stored targets of the mode, steps zero.
    void startRamps(int mode);
    void clearStates();
    void clearCombs();
    bool combsReady() const;
    // The comb delay as the buffers can hold it.
    float combReadDelay(float d) const;
    // One band-pass sample of a channel with its history.
    float bandPassStep(float x, float& x1, float& y1, float& y2) const;
    // One comb sample: the loop input written at slot, the slot rd read through the
    // loop low-pass.
    float combStep(float* buffer, uint32_t slot, uint32_t rd, float x, float fb, KxDirectLoopState& loop) const;
    // The SVF targets from the grids at resonance row position z.
    void gridTargets(float z, float column, float u, int farLimit, float& f, float& q) const;
};
