#include "KxUniClient.h"

#include "KxBlockPeak.h"
#include "KxEffect.h"
#include "KxExactAdvance.h"
#include "KxFinite.h"
#include "KxFlushToZero.h"
#include "KxFrameLoops.h"
#include "KxStereoPanAmp.h"
#include "KxRelaxed.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

using kxr::get;
using kxr::put;

namespace
{
constexpr VstInt32 kTimeQuery = 0x1e02;  // ppq position, tempo, bars, cycle
constexpr double kLowestTempo = 45.0;
constexpr double kWrapTolerance = 0.15;  // beats past the cycle end that still count as the wrap
constexpr double kResyncDistance = 0.5;  // beats between engine and host that force a jump
constexpr double kFarthestPosition = 1e9; // beats; a host position beyond it is garbage
constexpr VstInt32 kCycleFlags = kVstTransportCycleActive | kVstCyclePosValid;
constexpr int kVinylModeId = 474;

void writeSilence(float* x, int frames)
{
    if (x)
        std::fill_n(x, frames, 0.0f);
}


} // namespace

void KxUniClient::writeSilentBlock(float** outputs, int frames)
{
    writeSilence(outputs[0], frames);
    if (outputs[1] != outputs[0])
        writeSilence(outputs[1], frames);
    dcBlocker.clear();
}

void KxUniClient::holdBlock(float** outputs, int frames)
{
    midiHold.heldOut(frames, midiQueue);
    if (outputs)
        writeSilentBlock(outputs, frames);
}

void KxUniClient::myprocessReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    const int frames = std::max(0, static_cast<int>(sampleFrames));
    if (!outputs) {
        holdBlock(nullptr, frames);
        return;
    }
    const float* inL = inputs ? inputs[0] : nullptr;
    const float* inR = inputs && inputs[1] ? inputs[1] : inL;
    float* outL = outputs[0];
    float* outR = outputs[1] ? outputs[1] : outputs[0];
    if (!inL || !outL) {
        holdBlock(outputs, frames);
        return;
    }

    const bool silentInput = !kxAnyAtOrAbove(inL, inR, frames, silenceThreshold);
    if (!silentInput) {
        wake();
    }

    if (bypassState != hostBypass.load() && !bypassFading) {
        fadePosition = 0.0f;
        bypassFading = true;
    }
    if (bypassState || bypassFading)
        copyBypassDry(inL, inR, frames);

    if (programLoaderRunning.load() == 1) {
        // What the loader changes, the engine takes as news once it runs again.
        loaderWasRunning = true;
        holdBlock(outputs, frames);
        return;
    }
    if (!enterEngine()) {
        holdBlock(outputs, frames);
        return;
    }
    if (loaderWasRunning) {
        loaderWasRunning = false;
        noteEngineEdit();
    }
    const bool allNotesOff =
        allNotesOffRequested.load(std::memory_order_relaxed) && allNotesOffRequested.exchange(false);
    midiHold.resume(midiQueue, allNotesOff);

    const BlockTime time = readHostTime(frames);
    {
        KxFlushToZeroScope flushToZero;
        const bool sleeping = get(asleep);
        const bool midiOnly = exportMidiOnly.load();
        runFrames(inL, inR, outL, outR, frames, time, sleeping, midiOnly);
        // A sleeping engine runs no chain: its staged frames are dropped without a call.
        if (!midiOnly) {
            if (sleeping)
                subBlockCount = 0;
            else
                flushSubBlock(outL, outR, frames, sleeping);
        }
        finishBlock(outL, outR, frames, silentInput, sleeping);
    }
    midiHold.blockRan(midiQueue);
    leaveEngine();
}

void KxUniClient::copyBypassDry(const float* inL, const float* inR, int frames)
{
    // Frames beyond what the copies hold (their growth failed) are silence.
    const int n = std::min(frames, inputBufferFrames);
    for (int i = 0; i < n; ++i) {
        inputBufferLeft[static_cast<std::size_t>(i)] = kxFiniteOrZero(inL[i]);
        inputBufferRight[static_cast<std::size_t>(i)] = kxFiniteOrZero(inR[i]);
    }
}

double KxUniClient::usableTempo(double reported)
{
    return std::isfinite(reported) && reported > 0.0 ? std::max(reported, kLowestTempo) : 0.0;
}

KxUniClient::BlockTime KxUniClient::readHostTime(int frames)
{
    BlockTime time;
    time.tempo = systemInfo.bpm;
    const VstTimeInfo* info = exportRunning.load() ? timeInfo.get() : getTimeInfo(kTimeQuery);
    if (!info)
        return time;
    // A host that reports no usable tempo keeps the previous one.
    if (const double tempo = usableTempo(info->tempo); tempo > 0.0) {
        time.tempo = tempo;
        if (!hostTempoGiven.load(std::memory_order_relaxed))
            hostTempoGiven.store(true, std::memory_order_relaxed);
    }
    // A position that is no number (or lies centuries away) gives the engine nothing to
    // follow: it keeps its own, as without a record.
    const double ppq = info->ppqPos;
    if (!(std::fabs(ppq) <= kFarthestPosition))
        return time;

    const bool playing = (info->flags & kVstTransportPlaying) != 0;
    if ((!playing && !followHostPosition) || (playing && ppq < 0.0)) {
        systemInfo.songPositionD = 0.0;
        systemInfo.songPosition = 0.0f;
        if (get(systemInfo.transportRunning) != 0.0f) {
            put(systemInfo.transportRunning, 0.0f);
            deriveRunSource();
            deriveGlobalGate();
        }
        return time;
    }

    const double cycleStart = info->cycleStartPos;
    const double cycleEnd = info->cycleEndPos;
    const bool cycleActive = (info->flags & kCycleFlags) == kCycleFlags &&
                             std::fabs(cycleStart) <= kFarthestPosition &&
                             std::fabs(cycleEnd) <= kFarthestPosition;
    const bool justWrapped = cycleActive && ppq > cycleEnd && ppq - cycleEnd < kWrapTolerance;

    double& position = systemInfo.songPositionD;
    if (std::fabs(position - ppq) > kResyncDistance && !justWrapped && ppq >= 0.0) {
        position = ppq;
        systemInfo.songPosition = static_cast<float>(ppq);
    }
    double increment = 1.0 / static_cast<double>(systemInfo.samplesPerBeat);
    const double expectedEnd = ppq + increment * frames;
    if (cycleActive && ppq < cycleEnd && !justWrapped && cycleEnd <= expectedEnd) {
        time.loopEndInReach = true;
        time.loopEnd = static_cast<float>(cycleEnd);
        time.cycleStart = cycleStart;
    }
    // Meet the host at the end of the block instead of jumping.
    if (!justWrapped && frames > 0)
        increment = (expectedEnd - position) / frames;
    time.increment = increment;

    if (get(systemInfo.transportRunning) == 0.0f) {
        put(systemInfo.transportRunning, 1.0f);
        deriveRunSource();
        deriveGlobalGate();
        wake();
    }
    return time;
}

void KxUniClient::runFrames(const float* inL, const float* inR, float* outL, float* outR, int frames,
                            const BlockTime& time, bool sleeping, bool midiOnly)
{
    const int tickLength = systemInfo.tickLengthInt;
    double& position = systemInfo.songPositionD;
    int i = 0;
    while (i < frames) {
        if (systemInfo.tickCounter >= tickLength) {
            // A MIDI-only export wants the sequencer alone, and a sleeping engine runs no
            // chain: the staged frames are dropped without a call.
            if (midiOnly || sleeping)
                subBlockCount = 0;
            else
                flushSubBlock(outL, outR, i, sleeping);
            systemInfo.tickCounter = 0;
            deliverDueMidi();
            if (time.tempo != systemInfo.bpm)
                followHostTempo(time.tempo);
            controlTick();
        }
        int run = std::min(frames - i, tickLength - systemInfo.tickCounter);
        if (subBlockCount + run > kSubBlockFrames) {
            // Only a tick longer than the staging arrays gets here.
            flushSubBlock(outL, outR, i, sleeping);
            run = std::min(run, kSubBlockFrames);
        }
        // The input is staged before the output is cleared: a host may hand in one
        // buffer for both.
        if (!sleeping)
            stageInput(inL + i, inR + i, run);
        if (midiOnly || sleeping) {
            std::fill_n(outL + i, run, 0.0f);
            std::fill_n(outR + i, run, 0.0f);
        }
        // Locals: stores into the output buffers cannot alias them, so the position
        // stays in registers through the loop.
        double at = position;
        float song = systemInfo.songPosition;
        // Short of a loop end the run's additions can be taken at once (the positions
        // only grow, so the last one tells whether any reached the loop end).
        double end = 0.0;
        if (run > 0 && kxadvance::exactly(at, time.increment, run, end) &&
            !(time.loopEndInReach && static_cast<float>(end) >= time.loopEnd)) {
            at = end;
            song = static_cast<float>(at);
        } else {
            for (int j = 0; j < run; ++j) {
                at += time.increment;
                song = static_cast<float>(at);
                if (time.loopEndInReach && song >= time.loopEnd) {
                    at = time.cycleStart;
                    song = static_cast<float>(at);
                }
            }
        }
        position = at;
        systemInfo.songPosition = song;
        systemInfo.tickCounter += run;
        subBlockCount += run;
        i += run;
    }
}

void KxUniClient::stageInput(const float* inL, const float* inR, int frames)
{
    const std::size_t first = static_cast<std::size_t>(subBlockCount);
    // The parameter entry derives the follower's coefficients on whichever thread a
    // value arrives; each frame keeps the ones read when it is staged.
    const KxFollowerCoefficients c{kxr::get(filterDecayStep), kxr::get(filterAttackK), kxr::get(filterAttackA),
                                   kxr::get(filterAttackB)};
    float* louder = followerBacklog.reserve(frames, c, follower);
    kxStageCopies(inL, inR, subBlockWetL.data() + first, subBlockWetR.data() + first, subBlockDryL.data() + first,
                subBlockDryR.data() + first, louder, frames);
    followerBacklog.commit(frames);
}

void KxUniClient::flushSubBlock(float* outL, float* outR, int end, bool sleeping)
{
    const int n = subBlockCount;
    subBlockCount = 0;
    if (n <= 0 || sleeping)
        return;
    float* wetL = subBlockWetL.data();
    float* wetR = subBlockWetR.data();
    laneFramesRan += n;
    runEffectChain(wetL, wetR, n);

    // The staged frames are the n frames before `end`; frames staged in an earlier call
    // (only possible when a MIDI-only export stopped in between) have no place to go.
    const int skip = std::max(0, n - end);
    const int start = end - n + skip;
    const float wet = finalWetGain;
    const float dry = finalDryGain;
    // Each output sample takes its wet share, then its dry share, onto the +0 it starts
    // from (written here, the frame having been no other flush's); a mono host's one
    // buffer takes the left channel's.
    kxMixShares(outL + start, wetL + skip, subBlockDryL.data() + skip, wet, dry, n - skip);
    if (outR != outL)
        kxMixShares(outR + start, wetR + skip, subBlockDryR.data() + skip, wet, dry, n - skip);
}

void KxUniClient::finishBlock(float* outL, float* outR, int frames, bool silentInput, bool zeroOutput)
{
    const bool stereo = outR != outL;

    // Master level: a ramp over the block towards the gain the last tick set.
    const float target = masterRampTarget;
    const bool steadyGain = masterRamp == target;
    // A block of +0.0 stays one under a steady gain that is no negative number, through
    // a DC blocker at rest, and is silence to the sleep test: nothing to compute.
    zeroOutput = zeroOutput && steadyGain && std::isfinite(target) && !std::signbit(target) &&
                 dcBlocker.atRest() && silenceThreshold > 0.0f;
    if (steadyGain) {
        if (target != 1.0f && !zeroOutput) {
            for (int i = 0; i < frames; ++i)
                outL[i] *= target;
            if (stereo)
                for (int i = 0; i < frames; ++i)
                    outR[i] *= target;
        }
    } else if (frames > 0) {
        const float step = (target - masterRamp) / static_cast<float>(frames);
        float gain = masterRamp;
        for (int i = 0; i < frames; ++i) {
            gain += step;
            outL[i] *= gain;
            if (stereo)
                outR[i] *= gain;
        }
    }
    masterRamp = target;

    put(meterLeft, zeroOutput ? 0.0f : kxBlockPeak(outL, frames));
    put(meterRight, zeroOutput ? 0.0f : kxBlockPeak(outR, frames));

    if (!zeroOutput) {
        // The follower's waiting frames run in the blocker's loop: two independent
        // recurrences, each waiting on its own chain while the other's arithmetic runs.
        KxEnvelopeFollower f = follower;
        const KxFollowerCoefficients c = followerBacklog.coefficients;
        const float* waiting = followerBacklog.input.data();
        const int fed = std::min(followerBacklog.count, frames);
        if (!dcBlocker.processWithFollower(outL, outR, frames, f, c, waiting, fed))
            dcBlocker.process(outL, outR, frames, [&](int i) {
                if (i < fed)
                    f.feed(waiting[i], c.decay, c.k, c.a, c.b);
            });
        follower = f;
        followerBacklog.feed(follower, fed);
    } else {
        followerBacklog.feed(follower);
    }

    const float* held = noteHoldValue;
    if (silentInput && !noSleep && (!held || get(*held) == 0.0f)) {
        if (!zeroOutput &&
            kxAnyAtOrAbove(outL, outR, frames, silenceThreshold)) {
            wake();
        } else {
            put(silenceCounter, get(silenceCounter) + frames);
            if (get(silenceCounter) >= silenceWindow && !get(asleep)) {
                writeSilence(outL, frames);
                writeSilence(outR, frames);
                dcBlocker.clear();
                subBlockWetL.fill(0.0f);
                subBlockDryL.fill(0.0f);
                subBlockWetR.fill(0.0f);
                subBlockDryR.fill(0.0f);
                put(asleep, true);
            }
        }
    }

    runBypassFade(outL, stereo ? outR : nullptr, frames);
}

void KxUniClient::runBypassFade(float* outL, float* outR, int frames)
{
    if (!bypassState && !bypassFading)
        return;
    const int held = std::min(frames, inputBufferFrames);
    const float* dryL = inputBufferLeft.get();
    const float* dryR = inputBufferRight.get();
    auto dryAt = [held](const float* dry, int i) { return i < held ? dry[i] : 0.0f; };
    auto copyDry = [&](int from) {
        for (int i = from; i < frames; ++i) {
            outL[i] = dryAt(dryL, i);
            if (outR)
                outR[i] = dryAt(dryR, i);
        }
    };
    if (bypassState && !bypassFading) {
        copyDry(0);
        return;
    }
    const float step = fadeStep;
    for (int i = 0; i < frames; ++i) {
        const float pos = fadePosition;
        if (!bypassState) {
            // Into bypass: from the processed signal to the dry input.
            if (pos >= 1.0f) {
                bypassState = true;
                bypassFading = false;
                copyDry(i);
                return;
            }
            outL[i] = outL[i] + (dryAt(dryL, i) - outL[i]) * pos;
            if (outR)
                outR[i] = outR[i] + (dryAt(dryR, i) - outR[i]) * pos;
        } else {
            // Out of bypass: from the dry input back to the processed signal.
            if (pos >= 1.0f) {
                bypassState = false;
                bypassFading = false;
                fadePosition = 1.0f;
                return;
            }
            outL[i] = dryAt(dryL, i) + (outL[i] - dryAt(dryL, i)) * pos;
            if (outR)
                outR[i] = dryAt(dryR, i) + (outR[i] - dryAt(dryR, i)) * pos;
        }
        fadePosition = pos + step;
    }
}

KxEffect* KxUniClient::vinylEngine()
{
    // Asked for at every tick and every sub-block: the mode's block is looked up once.
    static const KxSwitchKeysRow* const row = KxSwitchBlock::keysOf(kVinylModeId);
    const KxSwitchBlock* mode =
        row ? &switchBlocks[static_cast<std::size_t>(row - KxSwitchBlock::keyRows.data())] : nullptr;
    return mode && get(mode->index) != 0 ? tapeEngine : laneEngines[static_cast<std::size_t>(KxLane::Vinyl)];
}

void KxUniClient::runEffectChain(float* left, float* right, int frames)
{
    // X-Loop, Loop, Scratch, Reverse, Stretch, Vinyl, Tonal-Delay, the stutter's gain stage,
    // Crush, Filter, Phaser, Chorus, Delay, Reverb: the lanes' own order.
    for (std::size_t i = 0; i < KxLaneTable::kLaneCount; ++i) {
        const KxLane l = static_cast<KxLane>(i);
        KxEffect* engine = l == KxLane::Stutter ? stutterOutput.get()
                           : l == KxLane::Vinyl ? vinylEngine()
                                                : laneEngines[i];
        if (engine)
            engine->blockprocess(left, right, frames);
    }
}
