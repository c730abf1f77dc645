// What the sequencer of a render played and when: the lanes with their zones in
// every pattern, the patterns in the order they played, the step rate and the
// loop bar; and where the render sits on the host's transport. The notes and
// the plot both read it, so that they tell the same story.
#pragma once

#include "HsAutomation.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

constexpr int kSequenceStepCount = 32;
constexpr int kSequencePatternCount = 12;

// The steps (from 0) a lane's zones cover.
using HsSteps = std::array<bool, kSequenceStepCount>;

struct HsSequence {
    struct Lane {
        std::string name;
        // Its zones in each pattern.
        std::array<HsSteps, kSequencePatternCount> zones{};
        // The lane's switch is On, so that its zones switch its effect in.
        bool running = true;
        // Why the effect it switches in changes nothing, with the way out; empty when
        // nothing keeps it from being heard.
        std::string unheard;
        // Where its effect adds nothing (its Mix at 0) but its zones still change the level
        // of the signal: why, with the way to leave the level alone. Such a lane is heard.
        std::string levelOnly = {};
        // The master alone keeps it from being heard (`unheard` says why).
        bool heardButForMaster = false;
        bool operator==(const Lane&) const;
    };
    // A lane whose zones lie only in patterns that did not play.
    struct Elsewhere {
        std::string name;
        int pattern = 0;       // its first pattern with zones, from 0
        std::string howToPick; // how a run plays that pattern
        bool operator==(const Elsewhere&) const;
    };
    // Where a pattern starts to play: the render's first frame, or the frame of the
    // MIDI note or the automation point that picked it (of a note, the frame the plug-in
    // counts it from: HsTimedMidi).
    struct PatternStart {
        double frame = 0.0;
        int pattern = 0;  // from 0
        int key = -1;     // the note's key; -1 for the pattern the render started in
        // The name of the automated parameter that picked it; empty where a note did, and
        // for the pattern the render started in.
        std::string parameter = {};
        // The frame the note was sent at, where the plug-in took it later; -1: at `frame`.
        double sent = -1.0;
        bool picked() const { return key >= 0 || !parameter.empty(); }
        // The frame of what picked it, as it was sent.
        double sentAt() const { return sent >= 0.0 ? sent : frame; }
        bool operator==(const PatternStart&) const;
    };
    // In order of frame; the first at frame 0. A pattern a note or automation replaced
    // at the frame it started is not listed: it never played.
    std::vector<PatternStart> patterns{PatternStart{}};
    std::vector<Elsewhere> elsewhere;
    double stepsPerBeat = 4.0;
    // The step rate as the plug-in holds and counts it, where that differs from
    // stepsPerBeat: its list keeps 4/3 as 1.3333.
    std::optional<float> stepsPerBeatHeld = std::nullopt;
    int loopFirst = 0;
    int loopLast = kSequenceStepCount - 1;
    // Free-running: the sequence starts from the loop bar's first step when a
    // MIDI note is pressed and advances only while one is held; otherwise it
    // follows the host's song position.
    bool freeRunning = false;
    // The lanes with zones in a pattern that played.
    std::vector<Lane> lanes;
    // Why the master keeps every lane from being heard (each lane's `unheard` says the
    // same), with the way out; empty where it lets them be.
    std::string silenced = {};
    // The master silences them by its level at 0, which the plug-in takes at a tick and
    // ramps to over the whole audio block around that tick.
    bool silencedByLevel = false;

    // The pattern that plays at `frame`.
    int patternAt(double frame) const;
    // Whether any lane has a zone in `pattern`.
    bool holdsZones(int pattern) const;

    bool operator==(const HsSequence&) const;
};

// Where the plug-in's Swing took a value: it delays every odd step by the amount (the
// Swing to the power 0.9, in the plug-in's own single precision) times half a step's
// samples (it counts the delay in pairs of ticks and reads its ring back a tick an entry),
// from its first control tick at or after `frame`.
struct HsSwingPoint {
    double frame = 0.0;
    float amount = 0.0f;
    bool operator==(const HsSwingPoint&) const = default;
};

// The Swing over a state, in order of frame; the first amount also holds before its frame.
// Empty: no swing.
using HsSwing = std::vector<HsSwingPoint>;

// A span of a render in which one state of the effect played: a new one begins where a
// program is loaded, where a window event changes the effect's state, and where the host
// bypasses the plug-in or lets it play again.
struct HsStateSpan {
    // The first frame of the block the state took effect in; its sequence moves from the
    // plug-in's first control tick there.
    double from = 0.0;
    HsSequence sequence;
    // The host's Master Bypass: the plug-in passes its input through and no zone plays.
    bool bypassed = false;
    // The Swing as the state took effect, and where automation moved it while it played.
    HsSwing swing = {};
};

// In order of frame, the first from frame 0.
using HsStateSpans = std::vector<HsStateSpan>;

// The host's automation over one state of the effect: where the state took effect, the
// state as it stood then (which holds its automated parameters' values; empty: as it was
// left), and the points after those values up to where the next state took over.
struct HsStateAutomation {
    double from = 0.0;
    std::vector<unsigned char> tookEffect;
    // The points at or after `pointsFrom` and before `to` (frames) came while it played.
    double pointsFrom = 0.0;
    double to = 0.0;
    // The rate the plug-in counted at over the render (HsPlotTiming::pluginRate): its
    // glides last its ticks.
    double pluginRate = 44100.0;
    // The state the render started in, where this one took effect later (empty: this is
    // it): the glides the plug-in starts at its first tick go by its figures.
    std::vector<unsigned char> renderStart = {};
};

// A MIDI message as sent: status and two data bytes.
using HsMidiMessage = std::array<unsigned char, 3>;

// A MIDI message at the frame of the render the plug-in counts it from: the frame it was
// sent at, or, where it waited behind a program load, the frame that load ended before
// (midiTakenFrom), and then `sent` is the frame it was sent at (else -1).
struct HsTimedMidi {
    double frame = 0.0;
    HsMidiMessage message{};
    double sent = -1.0;
};

// What picks the patterns over a render: the notes and the automation points, each in
// order and at its frame, from the effect's state as the render started.
struct HsPatternPicks {
    std::vector<HsTimedMidi> midi;
    HsAutomation automation;
    std::vector<unsigned char> startState; // empty: the state the sequence is read from
    // The states that took over from the one before as the render went on (a program
    // loaded, an edit, the host's bypass), each from the first frame of the block it took
    // effect in and as it took effect: the patterns go on from what each brings. They
    // need the start state.
    struct Load {
        double frame = 0.0;
        std::vector<unsigned char> state;
    };
    std::vector<Load> loads;
    // The render's end (frames): a point there comes after the last block and picks nothing
    // that plays.
    double end = std::numeric_limits<double>::infinity();
};

// A span of frames [from, to).
struct HsFrameSpan {
    double from = 0.0;
    double to = 0.0;
};

// The plug-in takes a host's tempo below kLowestTempo as kLowestTempo, and one of
// kUntakenTempo or more not at all: it keeps the tempo it held, kStartTempo from its start
// or the one a restored state brought.
constexpr double kLowestTempo = 45.0;
constexpr double kUntakenTempo = 500.0;
constexpr double kStartTempo = 120.0;

// The plug-in takes a host's sample rate from kPluginLowestRate to kPluginHighestRate Hz;
// under any other it keeps kStartRate for its own figures (the samples of a beat, of a
// step, of a millisecond), while its ticks stay 64 frames of the host's.
constexpr double kPluginLowestRate = 11050.0;
constexpr double kPluginHighestRate = 196000.0;
constexpr double kStartRate = 44100.0;

// [any thread] The plug-in's control ticks a millisecond at the rate it counts at
// (`pluginRate`), in its own single precision.
float pluginTicksPerMs(double pluginRate);
// [any thread] The rate the plug-in counts at under the host's `rate`, in its own single
// precision.
double pluginRateAt(double rate);
// [any thread] Whether the plug-in keeps the tempo it held under the host's `tempo`.
bool tempoKept(double tempo);
// [any thread] The tempo the plug-in holds under the host's `tempo`, having held `kept`
// before the host told it one.
double tempoTaken(double tempo, double kept);

// A run of a render's audio blocks: `frames` each from `from` on, up to where the next run
// begins (which cuts the last one short) or the render ends.
struct HsBlockRun {
    double from = 0.0;
    int frames = 512;
    bool operator==(const HsBlockRun&) const = default;
};

// Where the render sits in musical time.
struct HsPlotTiming {
    double sampleRate = 44100.0;
    double tempo = 120.0; // the host's: its transport moves at it
    double startBeats = 0.0;
    // Where a MIDI note is held, in order, from the frame the plug-in counts its press from
    // to the one it counts its release from (HsTimedMidi).
    std::vector<HsFrameSpan> notesHeld;
    // The render's audio blocks: `blockFrames` each from the first frame, then as each of
    // `blockRuns` gives from its frame on, in order (an automation point, a window event or
    // a program change begins a block at its frame and cuts the one before short). The
    // plug-in reads the host's position at the start of each block and meets it at the
    // end, and takes a note at one of its ticks counted from the first tick of the block
    // that brings it (or, behind a program load, of the block after the load).
    int blockFrames = 512;
    std::vector<HsBlockRun> blockRuns = {};
    bool playing = true;                // the host's transport runs
    // The host's loop, in quarter notes, when it has one: the position returns to its
    // start wherever it reaches its end.
    std::optional<double> loopStartBeats = std::nullopt;
    std::optional<double> loopEndBeats = std::nullopt;
    // The host's meter: only the plot's bars and beats follow it; the sequence counts quarter notes.
    int meterNumerator = 4;
    int meterDenominator = 4;
    // The tempo the plug-in held before the render: it moves at it through the first
    // block (it takes the host's at its first tick, after reading the host's time), and
    // keeps it under a host tempo it does not take.
    double keptTempo = kStartTempo;
    // Where a program load cleared the plug-in's memory, its swing ring with it, in order:
    // the block the program was loaded before (an odd step read back from earlier reads 0).
    std::vector<double> memoryCleared = {};
    // The frames over which the plug-in crosses from its output to its input once the host
    // bypasses it, as the plug-in side measured them at the host's rate (0: at once).
    double bypassFadeFrames = 0.0;

    // The tempo the plug-in holds over the render: it paces a free-running sequence.
    double heldTempo() const { return tempoTaken(tempo, keptTempo); }
    // The sample rate the plug-in counts at, in its single precision.
    double pluginRate() const;
};

} // namespace hostsim
