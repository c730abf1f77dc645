// The second engine of the Vinyl lane, a tape stop: a trigger records the input
// from that moment and plays it back at a speed that falls from normal to nearly
// nothing over a tempo-synchronised time along a power curve, darker and, in the
// last third, quieter as the tape slows.
#pragma once

#include "KxBufferEffect.h"
#include "KxDampedLowpass.h"

#include <cstdint>

class KxTapeFingerX : public KxBufferEffect {
public:
    enum Parameter : unsigned { kTime, kSlope, kTrigger, kParameterCount };

    // [main thread] Allocates its rings and registers for tempo news.
    KxTapeFingerX(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxTapeFingerX() override;

    void onBPMChange() override;                                  // [audio thread]
    void onSRATEChange() override;                                // [main thread] may allocate
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread]
    void setParameter(unsigned index, float value) override;      // [any thread]; the trigger: audio thread
    void setAttribute(int attribute, int value) override;         // [any thread]
    int getAttribute(int attribute) const override;
    void clock() override;                                        // [audio thread]
    void unprepare() override;                                    // [audio thread]
    void setdrywet(float amount) override;                        // [audio thread]
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;
    bool getBipolarDisplay(unsigned index) override;

    // [audio thread] Starts a stop, crossfading from the last output when one runs; returns 1.
    int internalprepare() override;

    float fadeStep = 0.0f, fade = 0.0f;  // weight of the held output after a retrigger
    float gainStep = 0.0f, gain = 1.0f;  // playback gain g
    float afterStopMode = 0.0f;      // 0: the wet signal is silent after the stop
    size_t writePosition = 0;
    float readPosition = 0.0f;
    uint32_t tickCounter = 0;
    float curve = 0.0f;              // (ticks / T) to the power e
    KxShared<float> exponent = 0.0f;           // e, set on whichever thread Slope arrives
    bool finished = false;
    KxArray<float> ringLeft, ringRight;
    KxDampedLowpass filterLeft, filterRight;
    float heldLeft = 0.0f, heldRight = 0.0f;
    KxShared<float> stopLength = 0.0f;         // T, in control ticks, set where Time arrives
    bool active = true;
    size_t ringLength = 0;

private:
    void sizeRings();
};
