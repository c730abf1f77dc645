// The host's scripted transport: tempo, meter, tick position, play state and
// loop as the test or the stand-in host sets them, answered to the effect's
// queries. While playing, each render call moves the position on by the
// block's length at the tempo, wrapping inside an active loop. Single queries
// can be made to fail. Set it between render calls (or from the thread that
// renders).
#pragma once

#include "AAX_ITransport.h"

class AAXHostTransport final : public AAX_ITransport {
public:
    // The host's resolution.
    static constexpr std::uint32_t kTicksPerQuarter = 960000;

    // Bits of `failing`: the queries that answer an error.
    enum Query : unsigned {
        kTempo = 1u << 0,
        kPlaying = 1u << 1,
        kMeter = 1u << 2,
        kTickPosition = 1u << 3,
        kTicksPerQuarterQuery = 1u << 4,
        kLoop = 1u << 5,
    };

    double tempo = 120.0;
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    double tickPosition = 0.0;
    std::uint32_t ticksPerQuarter = kTicksPerQuarter; // as answered; 0 is answered too
    bool playing = false;
    bool looping = false;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    unsigned failing = 0;

    // [audio thread] must not allocate or lock.
    AAX_Result GetCurrentTempo(double* bpm) const override;
    AAX_Result IsTransportPlaying(bool* isPlaying) const override;
    AAX_Result GetCurrentMeter(std::int32_t* num, std::int32_t* den) const override;
    AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const override;
    AAX_Result GetTicksPerQuarter(std::uint32_t* ticks) const override;
    AAX_Result GetCurrentLoopPosition(bool* isLooping, std::int64_t* startTick, std::int64_t* endTick) const override;

    // [audio thread] moves the position on by `frames` at `sampleRate` while
    // playing; with an active loop (end after start) a position that reaches
    // the end goes back by the loop's length.
    void Advance(std::int32_t frames, double sampleRate);
    void SetPositionInQuarters(double quarters) { tickPosition = quarters * double(kTicksPerQuarter); }
    double PositionInQuarters() const { return tickPosition / double(kTicksPerQuarter); }
};
