/*
 * Turns one time-effect sound value into everything derived from it. The raw value is stored
 * first, then a switch over the index scales or snaps it, hands the result to the lane's engine
 * and stores the numbers kept beside it. Each branch also picks a lane, and the refresh of that
 * lane's destinations comes last, once the new values are in place. Indices whose branch only
 * picks a lane go straight to that refresh.
 */
#include "KxUniClient.h"

#include "KxEffect.h"
#include "KxParameterMath.h"
#include "KxRelaxed.h"

#include <cmath>

using kxr::get;
using kxr::put;

void KxUniClient::sendToEngine(KxLane which, unsigned index, float value)
{
    // A lane without an engine drops the value here; the caller's stored and display values are
    // updated all the same.
    if (KxEffect* engine = laneEngines[static_cast<std::size_t>(which)])
        engine->setParameter(index, value);
}

void KxUniClient::setTimeEffectParameter(int index, float v)
{
    put(sound[static_cast<std::size_t>(index)].value, v);
    KxLane which;
    switch (index) {
    case 2:
        // Only 0.6 of the range is used: v = 1 sends 0.6 and displays 0.6 x 15 + 0.5 = 9.5, where
        // the Loop size reaches 15.5.
        sendToEngine(KxLane::XLoop, 0, v * 0.6f);
        put(xloopSizeDisplay, (v * 0.6f) * 15.0f + 0.5f);
        which = KxLane::XLoop;
        break;
    case 3: case 4: case 5:
        sendToEngine(KxLane::XLoop, static_cast<unsigned>(index - 2), v);
        which = KxLane::XLoop;
        break;
    case 6:
        which = KxLane::XLoop;
        break;
    case 7:
        sendToEngine(KxLane::Loop, 0, v);
        put(loopSizeDisplay, v * 15.0f + 0.5f);
        which = KxLane::Loop;
        break;
    case 8:
        // Indices 8 and 9 are crossed: 8 drives engine parameter 2 and 9 drives parameter 1, so an
        // index offset as in the Scratch lane would swap them.
        sendToEngine(KxLane::Loop, 2, v);
        which = KxLane::Loop;
        break;
    case 9:
        sendToEngine(KxLane::Loop, 1, v);
        which = KxLane::Loop;
        break;
    case 10:
        sendToEngine(KxLane::Loop, 3, v);
        // The time grows with v (0.5 gives 795 ms) but drops to 0 above 0.99.
        put(loopDecayMs, v > 0.99f ? 0.0f : v * 1500.0f + 45.0f);
        which = KxLane::Loop;
        break;
    case 11:
        which = KxLane::Loop;
        break;
    case 12:
        sendToEngine(KxLane::Scratch, 0, v);
        put(scratchSizeDisplay, v * 15.0f + 0.5f);
        which = KxLane::Scratch;
        break;
    case 13: case 14: case 15: case 16:
        sendToEngine(KxLane::Scratch, static_cast<unsigned>(index - 12), v);
        which = KxLane::Scratch;
        break;
    case 17:
        which = KxLane::Scratch;
        break;
    case 18: {
        // The factor just under 1000 keeps the size below 1: v = 1 gives trunc(999.99994) = 999,
        // so 0.999. Engine and display share this stepped size.
        const float size = std::trunc(v * 999.99994f) * 0.001f;
        put(reverseSizeQuantised, size);
        sendToEngine(KxLane::Reverse, 0, size);
        put(reverseSizeDisplay, size * 15.0f + 0.5f);
        which = KxLane::Reverse;
        break;
    }
    case 19:
        sendToEngine(KxLane::Reverse, 1, (v + 0.09f) * 0.9f);
        which = KxLane::Reverse;
        break;
    case 20:
        sendToEngine(KxLane::Reverse, 2, v);
        put(reverseDecayMs, v > 0.99f ? 0.0f : v * 1500.0f + 45.0f);
        which = KxLane::Reverse;
        break;
    case 21:
        which = KxLane::Reverse;
        break;
    case 22: {
        // The added 0.1 lets a value just short of an eighth reach it: 0.49 gives trunc(4.02) = 4,
        // so 0.5, while 0.48 gives trunc(3.94) = 3, so 0.375.
        const float snapped = std::trunc(8.0f * v + 0.1f) * 0.125f;
        put(stretchSpeedSnapped, snapped);
        const float speed = get(stretchSnap.stateF) == 0.0f ? v : snapped;
        put(stretchSpeedApplied, speed);
        sendToEngine(KxLane::Stretch, 0, speed);
        which = KxLane::Stretch;
        break;
    }
    case 23: case 24:
        sendToEngine(KxLane::Stretch, static_cast<unsigned>(index - 22), v);
        which = KxLane::Stretch;
        break;
    case 25:
        which = KxLane::Stretch;
        break;
    case 26: {
        const float speed = v * 0.75f;
        put(vinylSpeedScaled, speed);
        sendToEngine(KxLane::Vinyl, 0, speed);
        if (tapeEngine)
            tapeEngine->setParameter(0, speed);
        which = KxLane::Vinyl;
        break;
    }
    case 27:
        sendToEngine(KxLane::Vinyl, 1, v * 0.5f);
        which = KxLane::Vinyl;
        break;
    case 28:
        sendToEngine(KxLane::Vinyl, 2, v);
        if (tapeEngine)
            tapeEngine->setParameter(1, v);
        which = KxLane::Vinyl;
        break;
    case 29:
        which = KxLane::Vinyl;
        break;
    case 30: {
        const float tune = v * 0.565f + 0.194f;
        put(tonalTuneMapped, tune);
        sendToEngine(KxLane::Tonal, 0, tune);
        put(tonalTuneNorm, (tune - 0.194f) / get(tonalTuneSpan));
        which = KxLane::Tonal;
        break;
    }
    case 31: {
        const float feed = v * 0.5f + 0.5f;
        put(tonalFeedMapped, feed);
        // The engine gets the curved value, 0.5 to the power 0.8 = 0.574 at v = 0, while
        // tonalFeedNorm below is taken from the value before the curve.
        const float feedback = powf(feed, 0.8f);
        put(tonalFeedback, feedback);
        sendToEngine(KxLane::Tonal, 1, feedback);
        put(tonalFeedNorm, (feed - 0.5f) / get(tonalFeedSpan));
        which = KxLane::Tonal;
        break;
    }
    case 32: case 33:
        sendToEngine(KxLane::Tonal, static_cast<unsigned>(index - 30), v);
        which = KxLane::Tonal;
        break;
    case 34:
        // unit() holds the gain within 0.125 to 1 even for NaN or a value outside 0..1.
        put(tonalLevelGain, 0.125f + kxparam::unit(v) * 0.875f);
        put(tonalLevelDb, 20.0f * log10f(0.875f * v + 0.12500001f));
        which = KxLane::Tonal;
        break;
    default:
        which = KxLane::Tonal;
        break;
    }
    refreshDestinations(which);
}
