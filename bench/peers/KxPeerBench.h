// The side-by-side harness of the peer benchmarks: our processor and an open-source one
// of its class get the same stereo input (noise with drum clicks, 48 kHz) in the same host
// block schedule (64, 512, or seeded random sizes 1..1024), in one process. It prints
// the ratio of their times (least of several rounds) and, when asked, the instructions
// per stereo sample of each, counted by callgrind in a child process of this program
// (this machine's virtual processors offer no hardware counters; callgrind's counts
// repeat exactly). A processor without a peer always gets its count.
//
//   bench_peers [--callgrind] [--seconds S] [--filter TEXT]
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kxpeer {

inline constexpr double kRate = 48000.0;

// One processor under measurement: a host block of stereo audio, in place.
class Processor {
public:
    virtual ~Processor() = default;
    virtual void process(float* left, float* right, int frames) = 0;
    // The processor wants silence, not the common input (an engine that should sleep).
    virtual bool wantsSilence() const { return false; }
};

using Factory = std::function<std::unique_ptr<Processor>()>;

struct Pair {
    std::string name;   // "Reverb: juce::Reverb"
    Factory ours;
    Factory peer;       // empty: ours alone, reported as the share of a core it takes
};

// Registers the pairs of one file; call from a static initialiser.
bool addPairs(std::vector<Pair> pairs);

// The host block schedules.
enum class Schedule { Block64, Block512, Random };
const char* scheduleName(Schedule s);

// Runs the program (see the comment at the top).
int runPeers(int argc, char** argv);

} // namespace kxpeer
