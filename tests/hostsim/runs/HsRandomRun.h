// Short hostsim runs drawn at random, each rendered through the plug-in's bundle and held to
// what hostsim's plot and timeline say, two ways. At the end of every block: the step under
// the window's play cursor (the swung step), and for every lane the pattern the engine read
// at its last control tick and whether it read a zone there, against the plot's lit row.
// And by the sound: the run is rendered a second time with one lane's zones moved to a
// pattern that never plays, and where the two outputs differ is held to where the plot
// lights that lane (HsRunSound). The draws cover the rate (outside the rates the plug-in
// takes too), the length, the block size (odd ones too), the tempo, the step rate, the loop
// bar, Swing, the host's loop, start and meter, a sequence that follows the transport or
// runs free under held notes, notes with pattern keys and lengths under PatternOctave, a
// preset or host state to start from, program changes among a small bank of programs that
// differ in each of these (PatternKeys among them), now and then one the plug-in queues
// behind a note sent just before it, with notes after it, all fourteen lanes with their switches,
// Mixes, dry levels and modulation tables aimed at the Mix, GlobalWet, the master level and
// bypass, edits in the window, and automation points and ramps of these. The tests draw from
// seeds, the fuzz target from its input's bytes.
#pragma once

#include "HsPresetMaker.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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

// A preset of the run (a program of its bank, or the one it starts from) and its description.
struct HsRandomProgram {
    hostsim::HsPresetPlan plan;
    std::string what;
};

struct HsRandomRun {
    double rate = 44100.0;
    std::int64_t frames = 0;
    // The options, without --plugin, the input, the output and the file of `start`.
    std::vector<std::string> options;
    // The programs of the bank, in the bank's order (program 0 first).
    std::vector<HsRandomProgram> bank;
    // What the render starts from in place of --zone: a preset (--preset), or the host
    // state a render of it saves (--state).
    std::optional<HsRandomProgram> start;
    bool startAsState = false;
    // The lane whose zones the second render moves to a pattern that never plays.
    KxLane probed = KxLane::Filter;
};

// A run drawn; the lane it probes is `probed` where given, else drawn too.
HsRandomRun drawRun(HsDraw& draw, std::optional<KxLane> probed = std::nullopt);

// The run with every zone of `lane` (its --zone options, its start and its bank's programs)
// moved to `pattern` (from 0).
HsRandomRun withZonesMoved(const HsRandomRun& run, KxLane lane, int pattern);

// The run as a hostsim command line, then its start and the programs of its bank, for a
// reader to render it again by hand.
std::string commandLineText(const HsRandomRun& run);

// Whether the run draws what decides whether the probed lane is heard besides its switch and
// its zones: GlobalWet at 0, or the Mix at 0 of a probed lane whose dry level may still act
// (set, in a program, or where a point or a ramp puts it).
bool hearingAtStake(const HsRandomRun& run);

struct HsRunCheck {
    // Empty when the timeline and the sound agree with the plug-in; else where they first
    // part, and why the run could not be checked when it could not.
    std::string disagreement;
    std::size_t blocks = 0;
};

// [main thread] Renders `run` through the bundle, with its input, outputs, start and bank
// written in `folder` and the bank the plug-in's preferences name (HOME must be a private
// one), and compares. `window`: the play cursor is read from the window's pixels as well as
// from the position the window draws it from, where the run edits nothing in the window.
// `heard`: the run is rendered a second time and held to the sound too.
HsRunCheck checkRun(const HsRandomRun& run, const std::string& bundle, const std::string& folder, bool window,
                    bool heard = true);

} // namespace hstest
