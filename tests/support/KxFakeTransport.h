// A scripted host transport for tests: tempo, meter, position in quarter notes,
// playing, and a loop (cycle). A FakeHost with a transport attached answers the
// plug-in's time query from it, without recording the call or allocating, so a
// render loop can run under the allocation guard. The test moves it on after
// each block; renderThrough does both for a whole signal.
//
//   kxtest::FakeHost host;
//   kxtest::FakeTransport transport(44100.0, 120.0);
//   host.setTransport(&transport);
//   transport.setPlaying(true);
//   auto out = kxtest::renderThrough(plugin, transport, in, in, {64});
#pragma once

#include "KxSignals.h"
#include "VstTimeInfo.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class AudioEffect;

namespace kxtest {

class FakeTransport {
public:
    explicit FakeTransport(double sampleRate = 44100.0, double tempo = 120.0);

    void setSampleRate(double rate) { rate_ = rate; }
    void setTempo(double bpm) { tempo_ = bpm; }
    void setMeter(int numerator, int denominator);
    void setPosition(double ppq) { ppq_ = ppq; }
    void setPlaying(bool playing) { playing_ = playing; }
    // Loop between two positions in quarter notes; advance() wraps at its end.
    void setLoop(double startPpq, double endPpq);
    void clearLoop() { looping_ = false; }
    // The host answers the time query with null.
    void setNoRecord(bool none) { noRecord_ = none; }

    // Moves the position on by this many frames at the current tempo (only while
    // playing), jumping back by the loop's length when it crosses the loop's end.
    void advance(int frames);

    double position() const { return ppq_; }
    double tempo() const { return tempo_; }
    bool playing() const { return playing_; }
    double samplesPerBeat() const { return rate_ * 60.0 / tempo_; }

    // [audio thread] The record the host answers with (null when set so); filled
    // from the current state, no allocation.
    VstTimeInfo* answer();

    // Time queries answered so far.
    std::uint64_t queries() const { return queries_; }

private:
    double rate_;
    double tempo_;
    double ppq_ = 0.0;
    double samplePos_ = 0.0;
    int numerator_ = 4;
    int denominator_ = 4;
    bool playing_ = false;
    bool looping_ = false;
    double loopStart_ = 0.0;
    double loopEnd_ = 0.0;
    bool noRecord_ = false;
    std::uint64_t queries_ = 0;
    VstTimeInfo info_{};
};

// Renders a stereo signal through an effect in blocks whose sizes cycle through
// `blocks` (or come from `nextBlock` when given), advancing the transport after
// each block. Outputs are separate buffers from the inputs. `beforeBlock`, when
// given, runs before each block with the frame index the block starts at.
struct RenderResult {
    Signal left;
    Signal right;
};
RenderResult renderThrough(AudioEffect& effect, FakeTransport& transport, const Signal& inLeft,
                           const Signal& inRight, const std::vector<int>& blocks,
                           const std::function<void(size_t)>& beforeBlock = {});
// The loop itself, on caller buffers: allocates nothing beyond what the effect
// and the callbacks do, so a test can run it under the allocation guard.
void renderInto(AudioEffect& effect, FakeTransport& transport, float* inLeft, float* inRight,
                float* outLeft, float* outRight, size_t frames, const std::function<int()>& nextBlock,
                const std::function<void(size_t)>& beforeBlock = {});
// The same with block sizes drawn from a seeded generator, 1 .. maxBlock.
RenderResult renderRandomBlocks(AudioEffect& effect, FakeTransport& transport, const Signal& inLeft,
                                const Signal& inRight, int maxBlock, std::uint32_t seed);

} // namespace kxtest
