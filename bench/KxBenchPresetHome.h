// A private HOME for a preset bench: a fresh folder in the system's temporary folder with
// the library set up as the product sets it and "Presets/" as the preset folder; removed
// with everything in it when the bench is done.
#pragma once

#include "KxLIB.h"
#include "KxRegistry.h"
#include "KxScratchFolder.h"

#include <cstdlib>
#include <string>

struct KxBenchPresetHome {
    explicit KxBenchPresetHome(const char* name) : folder(std::string("kx-bench-") + name), root(folder.path()) {
        setenv("HOME", root.c_str(), 1);
        KxLIB::setApplicationName("Zelvatrem");
        KxLIB::setPresetVersion(9);
        presets = root + "/Presets/";
        setkeyvalue("presetpath0", presets.c_str());
    }
    KxBenchPresetHome(const KxBenchPresetHome&) = delete;
    KxBenchPresetHome& operator=(const KxBenchPresetHome&) = delete;
    kxtest::ScratchFolder folder;
    std::string root;
    std::string presets; // with its "/" at the end
};
