/*
 * Times registered processors on a shared input and prints one line for each pair and schedule.
 * runPeers reads the arguments and passes the pairs that match the filter to measure, which
 * settles both sides and then times them through run. For instruction counts the program starts
 * itself again under valgrind with --count; that child finds the pair by name, and countOne
 * switches collection on around the measured stretch. The parent then reads the total from
 * callgrind's output file. Pairs must therefore be registered before runPeers starts, in parent
 * and child alike.
 */
#include "KxPeerBench.h"

#include <valgrind/callgrind.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kxpeer {
namespace {

// The list is a local static, so it is built on first use and addPairs can run from another file's
// static initialiser, whatever the initialisation order.
std::vector<Pair>& registry() {
    static std::vector<Pair> pairs;
    return pairs;
}

// A xorshift generator. The state must start nonzero, since zero would stay zero for ever.
struct Random {
    std::uint32_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Noise at -12 dBFS with a drum click (a decaying 60 Hz burst) on every beat at 120 BPM.
struct Input {
    std::vector<float> left, right;
    explicit Input(size_t frames) : left(frames), right(frames) {
        Random r{0x2545F491u};
        const size_t beat = static_cast<size_t>(kRate / 2.0);
        for (size_t i = 0; i < frames; ++i) {
            // The factor is about 1 / 2^32, so a draw maps to 0..1, then to -1..1, then to a peak
            // of 0.25. Each channel takes its own draw, so the two differ.
            left[i] = (static_cast<float>(r.next()) * 2.3283064e-10f * 2.0f - 1.0f) * 0.25f;
            right[i] = (static_cast<float>(r.next()) * 2.3283064e-10f * 2.0f - 1.0f) * 0.25f;
            // Time since the last beat. A beat is 24000 frames, so frame 24480 is 480 frames in,
            // at 0.01 s. The click covers the first 3840 frames.
            const double t = static_cast<double>(i % beat) / kRate;
            if (t < 0.08) {
                const float click = static_cast<float>(0.7 * std::exp(-t * 60.0) * std::sin(2.0 * M_PI * 60.0 * t));
                left[i] += click;
                right[i] += click;
            }
        }
    }
};

class Blocks {
public:
    explicit Blocks(Schedule s) : schedule_(s) {}
    int next() {
        switch (schedule_) {
        case Schedule::Block64: return 64;
        case Schedule::Block512: return 512;
        // The largest size, 1024, is also the length of the callers' work buffers; raise both
        // together. The fixed seed gives each run the same sequence of sizes, so both sides of a
        // pair meet the same blocks.
        default: return 1 + static_cast<int>(random_.next() % 1024u);
        }
    }

private:
    Schedule schedule_;
    Random random_{20261214u};
};

// Runs `frames` of the input through the processor in the schedule's blocks; the input
// is copied into the work buffers block by block, as a host hands it in.
void run(Processor& p, const Input& in, Schedule s, size_t frames, std::vector<float>& l, std::vector<float>& r) {
    Blocks blocks(s);
    const bool silent = p.wantsSilence();
    const size_t span = in.left.size();
    size_t at = 0, from = 0;
    while (at < frames) {
        // The last block is cut short so that exactly the requested number of frames is processed.
        const size_t n = std::min<size_t>(static_cast<size_t>(blocks.next()), frames - at);
        // A block that would pass the end of the input starts again at its beginning, and the
        // remainder is skipped. With 4800 input frames and blocks of 512, nine blocks reach 4608
        // and the tenth restarts at 0. The input must be at least one full block long.
        if (from + n > span) from = 0;
        if (silent) {
            std::fill_n(l.begin(), n, 0.0f);
            std::fill_n(r.begin(), n, 0.0f);
        } else {
            std::copy_n(in.left.begin() + static_cast<long>(from), n, l.begin());
            std::copy_n(in.right.begin() + static_cast<long>(from), n, r.begin());
        }
        p.process(l.data(), r.data(), static_cast<int>(n));
        at += n;
        from += n;
    }
}

// Wall time of one run. It includes copying the input into the work buffers, which costs both
// sides the same.
double seconds(Processor& p, const Input& in, Schedule s, size_t frames, std::vector<float>& l, std::vector<float>& r) {
    const auto start = std::chrono::steady_clock::now();
    run(p, in, s, frames, l, r);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr Schedule kSchedules[] = {Schedule::Block64, Schedule::Block512, Schedule::Random};

struct Options {
    bool callgrind = false;
    double seconds = 4.0;
    int rounds = 5;
    std::string filter;
};

// The child under callgrind: half a second to settle, then two seconds counted.
int countOne(const Pair& pair, bool peer, Schedule s) {
    const Input in(static_cast<size_t>(kRate * 3));
    std::vector<float> l(1024), r(1024);
    auto p = peer ? pair.peer() : pair.ours();
    run(*p, in, s, static_cast<size_t>(kRate / 2), l, r);
    // Collection is off at the start, so this first toggle turns it on and the next turns it off.
    // Building the processor and settling it stay out of the count.
    CALLGRIND_TOGGLE_COLLECT;
    run(*p, in, s, static_cast<size_t>(kRate * 2), l, r);
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
}

// Instructions per stereo sample of one side, or -1 when callgrind could not run.
double instructionsPerSample(const Pair& pair, bool peer, Schedule s) {
    char self[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the byte held back provide it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1.0;
    std::string outName = (std::filesystem::temp_directory_path() / "kxpeer-callgrind-XXXXXX").string();
    // mkstemp writes the final name into the string itself and creates the file. Only the name is
    // needed, so the descriptor is closed.
    const int fd = mkstemp(outName.data());
    const char* outFile = outName.c_str();
    if (fd < 0) return -1.0;
    close(fd);
    const std::string outArg = std::string("--callgrind-out-file=") + outFile;
    const std::string schedule = std::to_string(static_cast<int>(s));
    std::vector<std::string> args = {"valgrind", "--tool=callgrind", "--quiet", "--collect-atstart=no",
                                     outArg, self, "--count", pair.name, peer ? "peer" : "ours", schedule};
    // These pointers refer into args, which must stay unchanged until the spawn call returns.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "valgrind", nullptr, nullptr, argv.data(), environ) != 0) {
        unlink(outFile);
        return -1.0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Stays at -1 if no total is found. If several lines match, the last one counts.
    double total = -1.0;
    std::ifstream file(outFile);
    std::string line;
    while (std::getline(file, line))
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
            total = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    unlink(outFile);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    // The divisor is the 96000 frames that countOne runs between its toggles, so the two must
    // change together. A total of 9600000 gives 100 per frame.
    return total < 0.0 ? -1.0 : total / (kRate * 2);
}

void measure(const Pair& pair, const Options& o) {
    const size_t frames = static_cast<size_t>(kRate * o.seconds);
    // At most ten seconds of input are generated; longer rounds loop over it. The 0.1 s minimum in
    // runPeers still gives 4800 frames, more than the largest block.
    const Input in(std::min(frames, static_cast<size_t>(kRate * 10)));
    std::vector<float> l(1024), r(1024);
    for (Schedule s : kSchedules) {
        // New processors for each schedule, so no state passes from one block size to the next.
        auto ours = pair.ours();
        auto peer = pair.peer ? pair.peer() : nullptr;
        // Settle: buffers met, gates open, tails grown.
        run(*ours, in, s, static_cast<size_t>(kRate), l, r);
        if (peer) run(*peer, in, s, static_cast<size_t>(kRate), l, r);
        double bestOurs = 1e9, bestPeer = 1e9;
        // The sides take turns, so a slow change in machine load touches both, and the least time
        // is the round least disturbed.
        for (int k = 0; k < o.rounds; ++k) {
            bestOurs = std::min(bestOurs, seconds(*ours, in, s, frames, l, r));
            if (peer) bestPeer = std::min(bestPeer, seconds(*peer, in, s, frames, l, r));
        }
        // For example, 0.0192 s over 192000 frames is 100 ns per sample and, for a 4 s round, 0.48
        // % of a core.
        std::printf("%-40s %-7s ours %8.2f ns/sample", pair.name.c_str(), scheduleName(s),
                    bestOurs / static_cast<double>(frames) * 1e9);
        if (peer)
            std::printf("  peer %8.2f ns/sample  time ratio %5.3f", bestPeer / static_cast<double>(frames) * 1e9,
                        bestOurs / bestPeer);
        else
            std::printf("  %6.3f %% of a core", 100.0 * bestOurs / o.seconds);
        // A processor without a peer (the whole engine) is judged by its share of a core,
        // which this machine's load moves; its instruction count repeats exactly, so it
        // is always given beside the time.
        if (!peer) {
            std::printf("  %7.1f Ir/frame", instructionsPerSample(pair, false, s));
        } else if (o.callgrind) {
            const double irOurs = instructionsPerSample(pair, false, s);
            std::printf("  ours %7.1f Ir/sample", irOurs);
            const double irPeer = instructionsPerSample(pair, true, s);
            std::printf("  peer %7.1f Ir/sample  Ir ratio %5.3f", irPeer, irOurs / irPeer);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

} // namespace

// The return value lets a namespace-scope constant be initialised by the call, which registers the
// pairs before main.
bool addPairs(std::vector<Pair> pairs) {
    for (Pair& p : pairs) registry().push_back(std::move(p));
    return true;
}

const char* scheduleName(Schedule s) {
    switch (s) {
    case Schedule::Block64: return "64";
    case Schedule::Block512: return "512";
    default: return "random";
    }
}

int runPeers(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The child's entry, with arguments in the order instructionsPerSample writes them: name,
        // side, schedule number. It returns at once, and a code of 2 for an unknown pair, absent
        // peer or bad schedule makes the parent report -1.
        if (a == "--count" && i + 3 < argc) {
            const std::string name = argv[i + 1];
            const bool peer = std::string(argv[i + 2]) == "peer";
            const int s = std::atoi(argv[i + 3]);
            for (const Pair& p : registry())
                if (p.name == name && (!peer || p.peer) && s >= 0 && s <= 2)
                    return countOne(p, peer, static_cast<Schedule>(s));
            return 2;
        }
        if (a == "--callgrind")
            o.callgrind = true;
        else if (a == "--seconds" && i + 1 < argc)
            o.seconds = std::max(0.1, std::atof(argv[++i]));
        else if (a == "--filter" && i + 1 < argc)
            o.filter = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--callgrind] [--seconds S] [--filter TEXT]\n", argv[0]);
            return 2;
        }
    }
    std::printf("48 kHz stereo; time: least of %d rounds of %.1f s; Ir: callgrind, 2 s after 0.5 s, the engine "
                "always, the pairs %s; -1: valgrind did not run\n",
                o.rounds, o.seconds, o.callgrind ? "too" : "when asked (--callgrind)");
    for (const Pair& p : registry())
        if (o.filter.empty() || p.name.find(o.filter) != std::string::npos) measure(p, o);
    return 0;
}

} // namespace kxpeer
