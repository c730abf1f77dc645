// engine/: the audio path - sequencer clock, lanes, envelopes, modulation, MIDI queue
// and notes, stutter.
//
// The step part of the control tick: which step of the sequence plays this tick,
// inside the loop-bar window, either following the host's song position or
// running free while a MIDI note is held; the swing that delays odd steps through
// a ring of past step positions; and the retrigger that flips the global gate
// when the sequence returns to its start.
#pragma once

#include "KxTruncate.h"

#include <cstdint>

// What one tick of the clock reads from the rest of the engine.
struct KxClockInput {
    float loopLo = 0.0f;          // the loop-bar lane's first zone
    float loopHi = 0.0f;
    bool freeRunning = false;     // rstMidi on: steps follow held MIDI notes
    float stepsPerBeat = 4.0f;
    double songPosition = 0.0;    // in beats
    float noNoteHeld = 1.0f;      // 1 while no MIDI note is held
    float ticksPerMs = 0.0f;
    float midiPhaseStep = 0.0f;   // steps per tick while a note is held
    float swingDelayTicks = 0.0f;
    float retriggerSwitch = 0.0f; // 0 or 1
};

// The swing ring: one step position per tick, its length and write position.
struct KxSwingRingView {
    float* data = nullptr;
    int size = 0;
    int* write = nullptr;
};

struct KxSequencerClock {
    static constexpr float kFlipLow = 0.9988f;
    static constexpr float kFlipHigh = 0.999999f;

    // [audio thread] One tick: loop window, release hold, free-running phase,
    // current step, swing and retrigger. Writes swungStep, the step every lane and
    // table reads this tick. True when the retrigger fires: the caller flips the
    // global gate's retrigger factor (flipped()), so every open lane sees a new
    // gate value while the level barely moves.
    bool tick(const KxClockInput& in, KxSwingRingView ring);

    // The other retrigger factor: 0.9988 becomes 0.999999, anything else 0.9988.
    static float flipped(float flipValue) { return flipValue == kFlipLow ? kFlipHigh : kFlipLow; }

    // [audio thread] The step as an index into a 128-step zone or table row.
    static constexpr int kLastStep = 127;
    static int stepIndex(float step) { return kxTruncateIndex(step, 0, kLastStep); }

    float loopStart = 0.0f;
    float loopEnd = 0.0f;
    float stepNow = 0.0f;
    float stepPrevious = 0.0f;
    float swungStep = 0.0f;
    float midiPhase = 0.0f;
    float noNoteHeldPrevious = 0.0f;
    float releaseHold = 0.0f;
    float releaseHoldCount = 0.0f;
    float releaseHoldStep = 0.0f;
    float releaseHoldPrevious = 0.0f;
    float retriggerPending = 0.0f;

private:
    float loopLength() const;
    void runReleaseHold(float noNoteHeld, float ticksPerMs);
    void swing(KxSwingRingView ring, float delayTicks);
};
