// Short hostsim runs drawn at random, each rendered through the plug-in's bundle and held,
// at the end of every block, to what hostsim's timeline says the plug-in stands at: the
// step under its window's play cursor (the swung step), and for every lane the pattern and
// the zone the engine read at its last control tick and whether the lane is heard (switched
// on, its Mix above 0, the plug-in not bypassed by the host). The draws cover the rate, the
// block size (odd ones too), the tempo, the step rate, the loop bar, Swing, the host's loop,
// start and meter, a sequence that follows the transport or runs free under held notes,
// notes with pattern keys and lengths under PatternOctave, program changes among a small
// bank of programs that differ in each of these, and automation points and ramps of Swing,
// PatternKeys, lane switches, Mixes and Master Bypass. The tests draw from seeds, the fuzz
// target from its input's bytes.
#pragma once

#include "HsPresetMaker.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hstest {

// The choices of a draw: from a seed, or from bytes (zeros once they run out).
class HsDraw {
public:
    explicit HsDraw(std::uint64_t seed) : mState(seed) {}
    HsDraw(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

    // 0 to n - 1 (0 for n of 0 or 1).
    std::uint32_t below(std::uint32_t n);
    // True in `percent` of the draws.
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    // lo to hi (both whole numbers), evenly.
    int within(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::uint32_t>(hi - lo + 1))); }

private:
    std::uint32_t nextWord();
    std::uint64_t mState = 0;
    const std::uint8_t* mData = nullptr;
    std::size_t mSize = 0;
    std::size_t mAt = 0;
};

// A program of the run's bank, in the bank's order (program 0 first), and its description.
struct HsRandomProgram {
    hostsim::HsPresetPlan plan;
    std::string what;
};

struct HsRandomRun {
    double rate = 44100.0;
    std::int64_t frames = 0;
    // The options, without --plugin, the input and the output.
    std::vector<std::string> options;
    std::vector<HsRandomProgram> bank;
};

HsRandomRun drawRun(HsDraw& draw);

// The run as a hostsim command line, then the programs of its bank, for a reader to
// render it again by hand.
std::string commandLineText(const HsRandomRun& run);

struct HsRunCheck {
    // Empty when the timeline and the plug-in agree at every block's end; else where they
    // first part, and why the run could not be checked when it could not.
    std::string disagreement;
    std::size_t blocks = 0;
};

// [main thread] Renders `run` through the bundle, with its input, output and bank written
// in `folder` and the bank the plug-in's preferences name (HOME must be a private one), and
// compares. `window`: the play cursor is read from the window's pixels as well as from the
// position the window draws it from.
HsRunCheck checkRun(const HsRandomRun& run, const std::string& bundle, const std::string& folder, bool window);

} // namespace hstest
