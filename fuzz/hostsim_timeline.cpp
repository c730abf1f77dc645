// Draws a short hostsim run from arbitrary bytes (rate, length, block size, tempo, transport,
// the sequence, the start, notes, program changes, window edits, levels and automation:
// HsRandomRun), renders it through the product's bundle, and holds hostsim's timeline to the
// plug-in at the end of every block (the step under the play cursor, each lane's pattern and
// zone) and its plot to the sound: rendered again with the zones of the lane the bytes pick
// where they never play, the two outputs differ where the plot lights that lane as heard, and
// nowhere it does not. A disagreement is a finding, printed with the run's command line and
// where it first differs.
#include "HsRandomRun.h"
#include "KxFuzzSupport.h"
#include "host/AAXHostPlugin.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& home = kxfuzz::privateHome();
    // The bundle stays loaded from the first input on: the fuzzer counts its coverage in
    // the bundle's own memory, which closing the last session would unmap.
    static const auto kept = [] {
        std::string error;
        auto plugin = AAXHostPlugin::Load(KX_ZELVATREM_BUNDLE, &error);
        if (!plugin) {
            kxfuzz::finding(error.c_str());
        }
        return plugin;
    }();
    hstest::HsDraw draw(data, size);
    const hstest::HsRandomRun run = hstest::drawRun(draw);
    const hstest::HsRunCheck check = hstest::checkRun(run, KX_ZELVATREM_BUNDLE, home, false);
    if (!check.disagreement.empty()) {
        std::fprintf(stderr, "%s\n%s\n", hstest::commandLineText(run).c_str(), check.disagreement.c_str());
        kxfuzz::finding("hostsim's timeline and the plug-in disagree");
    }
    return 0;
}
