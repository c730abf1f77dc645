// The files a run will write, checked before a sample is rendered: no output is a
// file the run reads (the input, a preset, a state, the plug-in's bundle) nor
// another output, however the paths are spelled; each carries the extension of
// what it holds; and each can be written. Also the plug-in's path, which the
// outputs are checked against.
#pragma once

#include "HsOptions.h"

#include <string>

namespace hostsim {

// [main thread] kExitOk when every output may be written; otherwise the exit code
// (kExitBadUsage for names that collide, kExitFailed for an output that cannot be
// written as named) with the one line that says why in `refusal`.
int checkOutputs(const HsOptions& options, std::string* refusal);

// [main thread] Why `bundle` is no plug-in bundle: a file that is no shared library, a
// folder that holds no bundle's library. Empty otherwise, and for a path that does not
// exist (the loader names it).
std::string bundleFault(const std::string& bundle);

} // namespace hostsim
