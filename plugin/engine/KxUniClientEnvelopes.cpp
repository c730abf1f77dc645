/*
 * Takes one parameter by its identifier and stores its raw value together with what the engine
 * derives from it. Global wet and swing are matched first; other identifiers are searched in the
 * lane rows, which cover glide, enable, release and attack. The first match ends the call, and an
 * identifier that matches nothing changes nothing.
 */
#include "KxUniClient.h"

#include "KxMixRoot.h"
#include "KxLaneControls.h"
#include "KxParameterMath.h"
#include "KxRelaxed.h"

#include <cmath>

using kxr::get;
using kxr::put;

namespace
{
constexpr int kGlobalWetId = 101;
constexpr int kSwingId = 116;
} // namespace

void KxUniClient::setEnvelopeParameter(int index, float value)
{
    if (index == kGlobalWetId) {
        put(globalWet, value);
        // The mix's gains stay those of 0..1 however far the stored value lies outside.
        const float mix = kxparam::unit(value);
        const float wetSqrt = kxparam::mixRoot(mix);
        put(globalWetSqrt, wetSqrt);
        // The power-law state is read at this moment, so the gains reflect a later switch only
        // once they are derived again.
        const bool equalPower = get(powerlaw.stateF) != 0.0f;
        put(wetGain, equalPower ? wetSqrt : mix);
        // Taken from the unlimited value and limited afterwards: 1.25 stores a dry value of -0.25
        // but a dry mix of 0.
        const float dry = 1.0f - value;
        put(globalDry, dry);
        const float dryMix = kxparam::unit(dry);
        const float drySqrt = kxparam::mixRoot(dryMix);
        put(globalDrySqrt, drySqrt);
        put(dryGain, equalPower ? drySqrt : dryMix);
        return;
    }
    if (index == kSwingId) {
        put(swingValue, value);
        // A negative or NaN swing has no power; it counts as no swing.
        const float amount = value > 0.0f ? std::pow(value, 0.9f) : 0.0f;
        put(swingAmount, amount);
        const float samples = amount * get(samplesPerStep);
        put(swingSamples, samples);
        // Expressed in units of two ticks, unlike the sample count stored above it.
        put(swingDelayTicks, samples / get(twoTickSamples));
        return;
    }
    for (const KxLaneRow& row : KxLaneTable::rows) {
        KxLaneState& l = lane(row.lane);
        if (index == row.smoothA || index == row.smoothB) {
            KxModSlot& slot = index == row.smoothA ? l.slotA : l.slotB;
            put(slot.glideValue, value);
            put(slot.glideMs, value * 1000.0f);
            return;
        }
        if (index == row.enableId) {
            kxr::putState(l.enable, value, kxparam::switchState(value));
            return;
        }
        if (index == row.releaseId || index == row.attackId) {
            const KxLaneControlRow& controls = KxLaneControls::of(row.lane);
            // The cube gives fine control over short times: 0.5 makes 125 ms and 1 makes 1000 ms.
            // The lane's offset goes only into the final time, so the cubic part stays available
            // without it.
            const float cubic = value * value * 1000.0f * value;
            if (index == row.releaseId) {
                put(l.releaseValue, value);
                put(l.releaseCubicMs, cubic);
                put(l.releaseMs, cubic + controls.releaseOffsetMs);
            } else {
                put(l.attackValue, value);
                put(l.attackCubicMs, cubic);
                put(l.attackMs, cubic + controls.attackOffsetMs);
            }
            return;
        }
    }
}
