// The demo of `hostsim --demo`: a generated drum loop, a preset that switches
// several lanes over the sequence, and the loop rendered through the bundle
// with it; the files land side by side in one folder.
#pragma once

#include "HsOptions.h"
#include "HsPresetMaker.h"

#include <ostream>

namespace hostsim {

// The folder the demo writes into without --out-dir.
constexpr const char* kDemoFolder = "hostsim-demo";

// [main thread] An exit code of HsRun.h.
int runDemo(const HsOptions& options, std::ostream& out, std::ostream& err);

// The demo's preset: the lanes it switches and where.
HsPresetPlan demoPresetPlan();

} // namespace hostsim
