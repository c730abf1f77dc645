// hostsim: the stand-in audio workstation. Loads the plug-in bundle through its
// entry functions and renders audio files through it (see --help).
#include "HsPluginSide.h"
#include "HsRun.h"

#include <iostream>

#ifndef HOSTSIM_DEFAULT_BUNDLE
#define HOSTSIM_DEFAULT_BUNDLE ""
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return hostsim::run(args, HOSTSIM_DEFAULT_BUNDLE, hostsim::pluginSide(), std::cout, std::cerr);
}
