// The files a run will write, checked before a sample is rendered: no output is a
// file the run reads (the input, a preset, a state, the plug-in's bundle) nor
// another output, however the paths are spelled; each carries the extension of
// what it holds; and each can be written. Also the plug-in's path, which the
// outputs are checked against.
#pragma once

#include "HsOptions.h"

#include <string>
#include <vector>

namespace hostsim {

// [main thread] kExitOk when every output may be written; otherwise the exit code
// (kExitBadUsage for names that collide and for another user's file, kExitFailed for
// an output that cannot be written as named) with the one line that says why in `refusal`.
// Under --demo the demo's own files (its loop and preset too, which it writes first)
// are checked and named as the demo's.
int checkOutputs(const HsOptions& options, std::string* refusal);

// [main thread] kExitOk when no output lies in a folder of the plug-in; otherwise
// checkOutputs' refusal for the first that does. For a run that must make folders for
// its outputs before checkOutputs can look at them.
int checkOutsidePlugin(const HsOptions& options, std::string* refusal);

// [main thread] `fault`, a write fault of the output that `option` ("OUTPUT",
// "--plot", "--editor", "--save-state") names at `path`, as the run says it: headed
// by the option the user gave ("--plot: cannot write ..."), bare for the render's
// file and the demo's own files.
std::string outputFault(const HsOptions& options, const std::string& option, const std::string& path,
                        const std::string& fault);

// [main thread] The places no output may lie in for the plug-in `plugin` names
// (--plugin: a bundle folder or its library, through links or ".." or not): the path
// itself, and the bundle folder (the nearest NAME.aaxplugin) that holds the library the
// loader opens for it, found along the path the loader is handed, with its folders
// resolved, and along the library's real path, the file the system maps (a library that
// no bundle holds is kept itself); and the folder before the Contents of the path the
// loader is handed, where the plug-in finds its pictures. An output lies in a place
// when insideFolder says so: also in any folder inside it, links followed.
std::vector<std::string> pluginPlaces(const std::string& plugin);

// [main thread] The library hostsim hands the loader for `plugin`: for a folder,
// Contents/x86_64-linux/NAME.so in it as `plugin` spells it, NAME being that of the
// folder the path leads to (a link to the bundle, "." inside it, ".." from its
// Contents); any other path as it stands.
std::string pluginLibrary(const std::string& plugin);

// [main thread] Why `bundle` is no plug-in bundle: a file that is no shared library, a
// folder that holds no bundle's library. Empty otherwise, and for a path that does not
// exist (the loader names it).
std::string bundleFault(const std::string& bundle);

} // namespace hostsim
