// What the effects that record and replay their input share: the linear wet target
// they ramp once per control tick, the gate whose changes start and stop them (and
// the last tick they play on after a close), the tempo-listener registration that
// keeps their buffers sized to the tempo, and the sync-list knob (parameter 0) that
// chooses their lengths.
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
    // level and step, no sweep is open and no fade-out is under way. Not for an effect
    // whose clock() does more than the wet ramp.
    bool atRest(unsigned gateIndex) const {
        return kxIsPositiveZero(gate.last) && kxIsPositiveZero(values[gateIndex].load()) &&
               kxIsPositiveZero(wetGain.load()) && wet.sweepLeft == 0 && fade_ == Fade::none &&
               kxramp::holds(wet.current, wetGain.load(), wet.step, systemInfo->tickRecip, -1e-7f, wetSnapHigh_);
    }
    // [audio thread] Given atRest(): true when audio processed through whole ticks keeps
    // it so. With the wet step +0 the level stays at +0 and every sweep holds the gains.
    bool staysAtRest() const { return kxIsPositiveZero(wet.step); }
    // [audio thread] True from a close that finds the wet target at 0 but the wet level
    // still up, through the control tick whose ramp takes the level to 0. An effect that
    // stops when its gate closes plays on meanwhile, so that it leaves the sound at a
    // wet gain of 0 instead of cutting off at the last step of the lane's release.
    bool fadingOut() const { return fade_ != Fade::none; }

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
    // The engine closes the gate one tick after the lane's level, and so the wet
    // target, reached 0: at the close the wet level still stands at the release's last
    // step, and the clock() that follows ramps it to 0 over that tick.
    enum class Fade {
        none,
        closed,    // closed, the clock() of the closing tick still to come
        lastTick,  // the tick whose ramp ends at 0
    };
    // A fade-out needs a wet target of 0, which the next clock() ramps to within one
    // tick, and a wet level not yet there.
    bool fadeAhead() const { return wetGain.load() == 0.0f && !wet.silent(); }

    float wetSnapHigh_;
    SyncKnob knob_;
    Fade fade_ = Fade::none;
};
