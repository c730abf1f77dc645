// What the effects that record and replay their input share: the linear wet target
// they ramp once per control tick, the gate whose changes start and stop them, the
// tempo-listener registration that keeps their buffers sized to the tempo, and the
// sync-list knob (parameter 0) that chooses their lengths.
#pragma once

#include "KxArray.h"
#include "KxEffect.h"
#include "KxGate.h"
#include "KxRamp.h"
#include "KxRest.h"
#include "KxSystemInfo.h"
#include "KxWetRamp.h"

#include <string>
#include <vector>

class KxBufferEffect : public KxEffect {
public:
    bool needsClock() const override;
    void setdrywet(float amount) override;  // [audio thread] stores the linear wet target
    void clock() override;                  // [audio thread] the wet ramp, once per tick
    void fillParamMenu(unsigned index, std::vector<std::string>& entries) const override;
    float getNumSteps(unsigned index, int) const override;
    // [audio thread] Captures, or re-triggers a running effect; returns 1.
    virtual int internalprepare() = 0;
    // [audio thread] True when the engine's tick for a closed gate and no wet level
    // (setParameter(gateIndex, 0), clock(), setdrywet(0)) would change nothing: the
    // gate and its record are +0, so is the wet target, the wet ramp would keep its
    // level and step, and no sweep is open. Not for an effect whose clock() does more
    // than the wet ramp.
    bool atRest(unsigned gateIndex) const {
        return kxIsPositiveZero(gate.last) && kxIsPositiveZero(values[gateIndex].load()) &&
               kxIsPositiveZero(wetGain.load()) && wet.sweepLeft == 0 &&
               kxramp::holds(wet.current, wetGain.load(), wet.step, systemInfo->tickRecip, -1e-7f, wetSnapHigh_);
    }

    KxWetRamp wet;
    KxGate gate;

protected:
    // How parameter 0 picks from the sync list, and how its menu lists the entries.
    enum class SyncKnob {
        none,
        longestAtOne,  // knob 1 is entry 0; the menu lists the last entry first
        inListOrder,   // knob 0 is entry 0; the menu lists the first entry first
    };

    // [main thread] Registers with the context's tempo listeners when there are any.
    KxBufferEffect(int id, int parameterCount, KxSystemInfo& info, KxPowerSyncList* syncLists, float wetSnapHigh,
                   SyncKnob knob);
    ~KxBufferEffect() override;

    // [audio thread] A gate value: a change to 0 stops the effect, a change to any
    // other value captures or re-triggers it, an unchanged value does nothing.
    void takeGate(float value);
    // The sync-list entry knob value v selects, and its length in samples
    // (0 without a list).
    unsigned syncIndex(float v) const;
    int syncSamples(float v) const;
    // The name of the entry v selects, for parameter 0's value text.
    void syncText(float v, char* out) const;
    // [main thread] An array registered with the memory registry and aligned, n zeroed floats.
    static void prepareArray(KxArray<float>& array, KxMemoryManager* registry, size_t n);

private:
    float wetSnapHigh_;
    SyncKnob knob_;
};
